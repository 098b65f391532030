// The fixed names of the files a session writes into its output folder. They are written by the one
// writer, writeFileAtomically (base/files.h).
#pragma once

namespace arena {

inline constexpr const char* kReportName = "report.json";
inline constexpr const char* kContactSheetName = "contact-sheet.png";
inline constexpr const char* kPageName = "index.html";  // the run's page, made from its report

}  // namespace arena
