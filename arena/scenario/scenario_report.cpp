// A run's report (session/report.h) as each stage of the run makes it, and the files an earlier
// run's report names.
//
// Index
//  - runReport                    a finished run; refusalReport: a run that never began;
//                                 inProgressReport: a run that has begun and not ended;
//                                 unfinishedReport: a run whose process ended first
//  - removeEarlierOutputs         what an earlier run listed in its report, and nothing else
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "arena/platform/platform.h"
#include "arena/scenario/scenario_runner.h"
#include "arena/scenario/video_recorder.h"
#include "arena/session/output_files.h"
#include "arena/session/versions.h"

namespace arena {

namespace {

// What every report starts with: which arena ran what, how.
Report header(const std::string& scenarioFile, const RunOptions& options, ReportStatus status,
              const std::string& startedAt = platform::utcTimestamp()) {
    Report report;
    report.startedAt = startedAt;
    report.hostname = platform::hostName();
    report.status = status;
    report.arenaVersion = arenaVersion();
    report.imguiVersion = imguiVersion();
    report.commandLine = options.commandLine;
    report.scenario = scenarioFile;
    report.module = options.modulePath;
    if (!options.moreModulePaths.empty()) report.modules = allModules(options);
    report.size = options.size;
    report.fps = options.fps;
    return report;
}

}  // namespace

Report runReport(const std::string& scenarioFile, const RunOptions& options, const RunResult& result) {
    Report report = header(scenarioFile, options, result.finished ? ReportStatus::Finished : ReportStatus::DidNotFinish,
                           result.startedAt);
    report.ran = true;
    report.moduleSha256 = result.moduleSha256;
    report.passed = result.exitCode == 0;
    report.exitCode = result.exitCode;
    report.seed = result.seed;
    report.seedFrom = result.seedFrom;
    report.notRepeatable = result.notRepeatable;
    report.repeat = result.repeat;
    report.watch = result.watch;
    report.frames = result.frames;
    report.time = result.time;
    report.wallSeconds = result.wallSeconds;
    if (result.pluginFrameSeconds.count() > 0) {
        report.pluginFrameMedian = result.pluginFrameSeconds.percentile(0.5);
        report.pluginFrameMax = result.pluginFrameSeconds.greatest();
    }
    report.problems = result.problems;
    report.warnings = result.warnings;
    report.drawing = result.drawing;
    report.consoleDroppedLines = result.consoleDropped;
    report.consoleDroppedBytes = result.consoleDroppedBytes;
    report.contactSheet = result.contactSheetFile.empty() ? std::string() : kContactSheetName;
    report.videoAsked = options.video;
    report.videoFile = result.videoFile;
    report.videoFps = options.videoFps;
    report.videoFrames = result.videoFrames;
    report.snapshots = result.snapshots;
    report.expectations = result.expectations;
    report.skipped = result.skipped;
    report.timeline = result.timeline;
    report.final = finalOf(result.end);
    return report;
}

Report checkedReport(const std::string& scenarioFile, const RunOptions& options, const RunResult& result,
                     const std::vector<std::string>& outputs) {
    Report report = runReport(scenarioFile, options, result);
    report.status = ReportStatus::InProgress;
    report.passed = false;
    report.exitCode.reset();
    report.outputs = outputs;
    return report;
}

Report refusalReport(const std::string& scenarioFile, const RunOptions& options, const std::string& why) {
    Report report = header(scenarioFile, options, ReportStatus::Refused);
    report.exitCode = 2;
    report.refused = why;
    return report;
}

Report inProgressReport(const std::string& scenarioFile, const RunOptions& options,
                        const std::vector<std::string>& outputs) {
    Report report = header(scenarioFile, options, ReportStatus::InProgress);
    report.outputs = outputs;
    return report;
}

Report unfinishedReport(const std::string& reportFile, const std::string& scenarioFile, const RunOptions& options,
                        const std::string& what) {
    std::optional<Report> report = readReportFile(reportFile);
    if (!report || !isRunReport(*report)) report = inProgressReport(scenarioFile, options, {});
    markUnfinished(*report, what);
    return *report;
}

std::vector<std::string> removeEarlierOutputs(const std::string& outDir) {
    namespace fs = std::filesystem;
    std::vector<std::string> removed;
    const fs::path dir(outDir);
    std::error_code ec;
    if (!fs::is_regular_file(dir / kReportName, ec)) return removed;
    const std::optional<Report> report = readReportFile((dir / kReportName).string());
    if (!report || !isRunReport(*report)) return removed;  // not an arena report: nothing here is known to be ours
    std::vector<std::string> names;
    for (const SnapshotInfo& s : report->snapshots)
        if (!s.file.empty()) names.push_back(s.file);
    // A failed golden check left the golden's copy and the difference picture beside its snapshot.
    for (const ExpectResult& e : report->expectations)
        if (e.golden)
            for (const std::string& name : {e.golden->expected, e.golden->diff})
                if (!name.empty()) names.push_back(name);
    // A run that did not finish names every file it may have written.
    if (report->outputs) names.insert(names.end(), report->outputs->begin(), report->outputs->end());
    // A schema 1 report does not name the contact sheet, but every run with snapshots wrote one.
    if (report->schemaVersion < 2 ? !names.empty() : !report->contactSheet.empty()) names.push_back(kContactSheetName);
    // The page is made from the report: an old page would tell an old run's verdict.
    names.push_back(kPageName);
    for (const std::string& recorded : names) {
        // Only a plain file name in the folder itself (a schema 1 report holds "DIR/NAME.png").
        const fs::path name = fs::path(recorded).filename();
        // Only names this arena writes (pictures, the page, the video): a report planted in the
        // folder must not make the run delete anything else of the folder's.
        const bool ours = name.extension() == ".png" || name == kPageName || name == kVideoName ||
                          name == std::string(kVideoName) + ".part";
        if (name.empty() || name == "." || name == ".." || !ours) continue;
        const fs::path file = dir / name;
        const fs::file_status st = fs::symlink_status(file, ec);
        if (ec || !(fs::is_regular_file(st) || fs::is_symlink(st))) continue;
        if (fs::remove(file, ec)) removed.push_back(name.string());
    }
    return removed;
}

}  // namespace arena
