// The files a session writes: names, the one way they are written, and the report of a run that
// has begun and not finished.
//
// Index
//  - kReportName, kContactSheetName   the fixed names in an output folder
//  - writeFileAtomically              the old file or the new one, never a part
//  - outputFileProblem, sameFile      checks of an output path before a session begins
//  - reportInProgress                 the report.json a run keeps saying "in progress" until it ends
//  - markReportFailed                 rewrite that report as a run that did not finish
#pragma once

#include <string>

namespace arena {

inline constexpr const char* kReportName = "report.json";
inline constexpr const char* kContactSheetName = "contact-sheet.png";

// Writes `text` to `file` through a temporary file beside it, flushed to disk, and a rename
// (platform::replaceFile), so that readers see the old file or the new one, never a part. False
// with "cannot write FILE: why" in *why (when given).
bool writeFileAtomically(const std::string& file, const std::string& text, std::string* why);

// Why `file` cannot be written as an output, or empty: it is a directory, a FIFO or a device (a
// FIFO would hold the session until a reader comes), or it (or a file beside it, which an atomic
// write needs) cannot be created or opened for writing. Checked by creating or opening it; a file
// that did not exist is removed again.
std::string outputFileProblem(const std::string& file);

// Whether two paths name one file: the same path once made absolute and normal (the file need not
// exist yet), or the same file on disk (links).
bool sameFile(const std::string& a, const std::string& b);

// The report.json of the run in progress in this process ("" when none): set when a run has written
// its "in progress" report, cleared when it has written its final one. Safe from any thread.
void setReportInProgress(const std::string& file);
std::string reportInProgress();

// Rewrites the report of the run in progress (see above) as a run that did not finish: "status"
// becomes "did not finish", "passed" false, "exitCode" `exitCode`, and `message` is added to its
// "problems" and kept as "ended". Everything else the report held stays. For code that ends the
// process early (an exit the module causes); not for signal handlers (it allocates and writes a
// file). True when there is no run in progress; false when the report could not be rewritten.
bool markReportFailed(const std::string& message, int exitCode = 1);
// The same for the report at `file`; false with why in *why (when given).
bool markReportFailed(const std::string& file, const std::string& message, int exitCode, std::string* why);

}  // namespace arena
