// A run's outputs made from its report.
#include "arena/scenario/run_outputs.h"

#include <filesystem>

#include "arena/base/files.h"
#include "arena/scenario/junit_report.h"
#include "arena/scenario/run_page.h"
#include "arena/session/output_files.h"

namespace arena {

namespace {

// One scenario's JUnit file; why it could not be written, or empty.
std::string writeJunit(const std::optional<Report>& report, const std::string& scenarioPath, const std::string& outDir,
                       const std::string& file, double seconds) {
    // A missing report is passed on as it is, so junitXml still gets a suite with a name, a folder
    // and the wall time to tell of the run.
    JunitSuite suite;
    // The suite is called by the file name without folder or extension: "scenarios/aim.txt" gives
    // "aim".
    suite.name = std::filesystem::path(scenarioPath).stem().string();
    suite.folder = outDir;
    suite.report = report;
    suite.seconds = seconds;
    std::string why;
    return writeFileAtomically(file, junitXml({suite}), &why) ? std::string() : "--junit: " + why;
}

}  // namespace

// The report and its page form one step and the JUnit file another: a failure is collected and the
// work goes on, so a full list of reasons comes back and --junit is still tried when the folder
// could not be written.
std::vector<std::string> writeRunOutputs(const Report& report, const RunOutputPaths& paths,
                                         const std::function<void(const std::string&)>& say) {
    std::vector<std::string> failed;
    std::string why;
    if (!paths.outDir.empty()) {
        const std::filesystem::path dir(paths.outDir);
        const std::string file = (dir / kReportName).string();
        if (writeReport(file, report, &why)) {
            say("arena: report -> " + file);
            // The page tells what the report says: none where the report could not be written.
            const std::string page = (dir / kPageName).string();
            if (writeFileAtomically(page, runPageHtml(report), &why)) say("arena: page -> " + page);
            else failed.push_back(why);
        } else {
            failed.push_back(why);
        }
    }
    // This does not depend on the report having been written, since the suite is made from the
    // Report in memory and not from the file.
    if (!paths.junitPath.empty()) {
        if (const std::string problem = writeJunit(report, report.scenario, paths.outDir, paths.junitPath,
                                                   report.wallSeconds);
            problem.empty())
            say("arena: JUnit -> " + paths.junitPath);
        else failed.push_back(problem);
    }
    return failed;
}

// Unlike writeRunOutputs it takes the scenario's path on its own, because without a report there
// is nothing else to name the suite by.
bool writeRunJunit(const std::optional<Report>& report, const std::string& scenarioPath, const std::string& outDir,
                   const std::string& file, double seconds, const std::function<void(const std::string&)>& say) {
    const std::string problem = writeJunit(report, scenarioPath, outDir, file, seconds);
    say(problem.empty() ? "arena: JUnit -> " + file : "arena: FAILED: " + problem);
    return problem.empty();
}

}  // namespace arena
