// A run's outputs made from its report.
#include "arena/scenario/run_outputs.h"

#include <filesystem>

#include "arena/scenario/junit_report.h"
#include "arena/scenario/run_page.h"
#include "arena/session/output_files.h"

namespace arena {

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
    if (!paths.junitPath.empty()) {
        JunitSuite suite;
        suite.name = std::filesystem::path(report.scenario).stem().string();
        suite.folder = paths.outDir;
        suite.report = report;
        suite.seconds = report.wallSeconds;
        if (writeFileAtomically(paths.junitPath, junitXml({suite}), &why)) say("arena: JUnit -> " + paths.junitPath);
        else failed.push_back("--junit: " + why);
    }
    return failed;
}

}  // namespace arena
