// A run's outputs made from its report: report.json, the page beside it (index.html) and --junit.
// Whichever process writes them, this is how they are written: all from one typed Report.
//
// Which process writes which output:
//
// | the run...                            | writes                              | where                    |
// |---------------------------------------|-------------------------------------|--------------------------|
// | begins (the supervised child)         | report "in progress"                | ScriptDriver::beginOutputs |
// | ends (the supervised child)           | report, page, --junit               | ScriptDriver::writeOutputs |
// | is ended by its module (child's guard)| report "did not finish", page, --junit | ScriptDriver::endedBy |
// | is refused (the child's command)      | report "refused" and page where the folder is there, --junit | runRunCommand, runScenario |
// | dies any other way (the parent)       | report "did not finish", page, --junit | superviseRun          |
// | is one of a folder run (the parent)   | summary.json, the folder's page, --junit | runFolder           |
// | is one of several merged (arena merge)| the folders, summary.json, the page, --junit | mergeFolderRuns   |
//
// A live session (`arena play`) writes its --report itself when it ends or its guard ends it, and
// the parent writes "did not finish" when its process ended first (supervisePlay).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "arena/session/report.h"

namespace arena {

struct RunOutputPaths {
    std::string outDir;     // report.json and index.html; empty: neither
    std::string junitPath;  // --junit FILE; empty: none
};

// Writes report.json and the page made from `report` into paths.outDir, then the JUnit file (one
// testsuite, named after the scenario). Each file written is told to `say` ("arena: report -> F");
// returns why each one that could not be written failed (empty: all were).
std::vector<std::string> writeRunOutputs(const Report& report, const RunOutputPaths& paths,
                                         const std::function<void(const std::string&)>& say);

// --junit of one scenario (at `scenarioPath`, its outputs in `outDir`) from its report as it stands
// (none: the run left no report), a testsuite named after the scenario's file; `seconds` is the
// wall time of a run without a report. Says where it went, or "arena: FAILED: --junit: why", on
// `say`; false when the file cannot be written.
bool writeRunJunit(const std::optional<Report>& report, const std::string& scenarioPath, const std::string& outDir,
                   const std::string& file, double seconds, const std::function<void(const std::string&)>& say);

}  // namespace arena
