// A folder run's summary, typed: summary.json, the folder's page and the JUnit file of every
// scenario, written the same way by a folder run and by `arena merge`.
//
// Index
//  - FolderEntry, FolderSummary   what summary.json holds
//  - summaryText, readSummaryFile the one writer and the one reader
//  - writeFolderOutputs           summary.json, index.html and --junit
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "arena/session/report.h"

namespace arena {

inline constexpr const char* kSummaryName = "summary.json";

struct FolderEntry {
    std::string name;                 // the JUnit suite's name
    std::string folder;               // its folder in the output folder (a folder run names it as the scenario)
    std::string scenario;             // the scenario file
    bool ran = false;                 // false: "NOT RUN" (the folder run was stopped first)
    std::string verdict = "NOT RUN";  // PASSED, FAILED, REFUSED, CRASHED, STOPPED, NOT RUN
    std::string status;               // the report's status, or "no report"
    int exitCode = 1;
    int checksPassed = 0, checksTotal = 0;
    double wallSeconds = 0.0;
    bool hasReport = false;  // "report": NAME/report.json, else null
    std::string firstFailure;
    std::string repeat;  // the command line that runs it again (a scenario that did not pass)
    bool passed() const { return verdict == "PASSED"; }
};

struct FolderSummary {
    int schemaVersion = 1;
    std::vector<std::string> commandLine;
    int jobs = 1;
    std::string shard;                // "I/N" of a sharded run; empty: the whole list
    std::vector<std::string> merged;  // `arena merge`: the folders it joined
    double wallSeconds = 0.0;
    std::vector<FolderEntry> scenarios;
    int passedCount() const;
    bool allPassed() const { return passedCount() == static_cast<int>(scenarios.size()); }
};

std::string summaryText(const FolderSummary& summary);
// The summary in `file`; none when it cannot be read or is not a summary (with why in *why).
std::optional<FolderSummary> readSummaryFile(const std::string& file, std::string* why);

// Writes `outDir`/summary.json, the folder's page and (when `junitPath` is given) the JUnit file, a
// suite per scenario from `reports` (by position; none: the scenario left no report). Each file
// written is told to `say`; returns why each that could not be written failed.
std::vector<std::string> writeFolderOutputs(const FolderSummary& summary,
                                            const std::vector<std::optional<Report>>& reports,
                                            const std::string& outDir, const std::string& junitPath,
                                            const std::function<void(const std::string&)>& say);

}  // namespace arena
