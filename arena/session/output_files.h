// The files a session writes: names, the one way they are written, and checks of an output path.
//
// Index
//  - kReportName, kContactSheetName, kPageName   the fixed names in an output folder
//  - writeFileAtomically              the old file or the new one, never a part
//  - outputFileProblem, sameFile      checks of an output path before a session begins
#pragma once

#include <string>

namespace arena {

inline constexpr const char* kReportName = "report.json";
inline constexpr const char* kContactSheetName = "contact-sheet.png";
inline constexpr const char* kPageName = "index.html";  // the run's page, made from its report

// Writes `text` to `file` through a temporary file beside it, flushed to disk, and a rename
// (platform::replaceFile), so that readers see the old file or the new one, never a part. A link at
// `file` is replaced by the file, not followed (output_link.h). False with "cannot write FILE: why"
// in *why (when given).
bool writeFileAtomically(const std::string& file, const std::string& text, std::string* why);

// Why `file` cannot be written as an output, or empty: it is a directory, a FIFO or a device (a
// FIFO would hold the session until a reader comes), or it (or a file beside it, which an atomic
// write needs) cannot be created or opened for writing. Checked by creating or opening it; a file
// that did not exist is removed again.
std::string outputFileProblem(const std::string& file);

// Whether two paths name one file: the same path once made absolute and normal (the file need not
// exist yet), or the same file on disk (links).
bool sameFile(const std::string& a, const std::string& b);

}  // namespace arena
