// The files a session writes: names, and the one way they are written.
//
// Index
//  - kReportName, kContactSheetName   the fixed names in an output folder
//  - writeFileAtomically              the old file or the new one, never a part
#pragma once

#include <string>

namespace arena {

inline constexpr const char* kReportName = "report.json";
inline constexpr const char* kContactSheetName = "contact-sheet.png";

// Writes `text` to `file` through a temporary file beside it, flushed to disk, and a rename
// (platform::replaceFile), so that readers see the old file or the new one, never a part. False
// with "cannot write FILE: why" in *why (when given).
bool writeFileAtomically(const std::string& file, const std::string& text, std::string* why);

}  // namespace arena
