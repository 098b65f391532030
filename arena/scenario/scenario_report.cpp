// The report: report.json, everything a run found, for people and for tools.
//
// Index
//  - reportJson                   a finished run; refusalReportJson: a run that never began;
//                                 inProgressReportJson: a run that has begun and not ended;
//                                 unfinishedReportJson: a run whose process ended first
//  - removeEarlierOutputs         what an earlier run listed in its report, and nothing else
//
// Texts in the report come from outside (scenario lines, console input, plugin log lines, file
// names) and need not be UTF-8; JSON must be. Invalid bytes become U+FFFD when the report is dumped.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "arena/base/files.h"
#include "arena/scenario/scenario_runner.h"
#include "arena/scenario/video_recorder.h"
#include "arena/session/output_files.h"
#include "arena/session/report_writer.h"
#include "arena/session/versions.h"

namespace arena {

using reporting::Json;
using reporting::rounded;

namespace {

// Readers check this before they rely on a field. 2: timeline in execution order with lines,
// check times, relative snapshot files, skipped steps, problems, versions, module hash, timings.
constexpr int kSchemaVersion = 2;

using reporting::dump;

// What every report starts with: which arena ran what, how.
Json header(const std::string& scenarioFile, const RunOptions& options) {
    Json report;
    report["schemaVersion"] = kSchemaVersion;
    report["arena"] = {{"version", arenaVersion()}, {"imgui", imguiVersion()}};
    report["commandLine"] = options.commandLine;
    report["scenario"] = scenarioFile;
    report["module"] = options.modulePath;
    if (!options.moreModulePaths.empty()) report["modules"] = allModules(options);
    report["size"] = {options.size.X, options.size.Y};
    report["fps"] = options.fps;
    return report;
}

}  // namespace

std::string reportJson(const std::string& scenarioFile, const RunOptions& options, const RunResult& result) {
    Json report = header(scenarioFile, options);
    report["status"] = result.finished ? "finished" : "did not finish";
    report["moduleSha256"] = result.moduleSha256;
    report["passed"] = result.exitCode == 0;
    report["exitCode"] = result.exitCode;
    report["seed"] = result.seed ? Json(*result.seed) : Json();
    report["seedFrom"] = result.seedFrom;
    report["repeatable"] = result.seed ? Json(result.notRepeatable.empty()) : Json();
    if (!result.notRepeatable.empty()) report["notRepeatable"] = result.notRepeatable;
    if (!result.repeat.empty()) report["repeat"] = result.repeat;
    if (!result.watch.empty()) report["watch"] = result.watch;
    report["frames"] = result.frames;
    report["time"] = rounded(result.time);
    report["wallSeconds"] = rounded(result.wallSeconds);
    const TimeSummary& frameTimes = result.pluginFrameSeconds;
    Json& perFrame = report["pluginFrameSeconds"];
    if (frameTimes.count() == 0) {
        perFrame = {{"median", nullptr}, {"max", nullptr}};
    } else {
        perFrame = {{"median", frameTimes.percentile(0.5)}, {"max", frameTimes.greatest()}};
    }
    report["problems"] = result.problems;
    report["warnings"] = result.warnings;
    report["consoleDropped"] = {{"lines", result.consoleDropped}, {"bytes", result.consoleDroppedBytes}};
    report["contactSheet"] = result.contactSheetFile.empty() ? Json() : Json(kContactSheetName);
    if (options.video)
        report["video"] = result.videoFile.empty()
                              ? Json()
                              : Json{{"file", result.videoFile}, {"fps", options.videoFps}, {"frames", result.videoFrames}};

    Json& snapshots = report["snapshots"] = Json::array();
    for (const SnapshotInfo& s : result.snapshots)
        snapshots.push_back({{"name", s.name}, {"file", s.file}, {"time", rounded(s.time)}, {"frame", s.frame},
                             {"caption", s.caption}, {"checks", s.checks}, {"failed", s.failed}});

    Json& expectations = report["expectations"] = Json::array();
    for (const ExpectResult& r : result.expectations) {
        Json check = {{"line", r.line}, {"step", r.source}, {"kind", r.step ? "step" : "expect"},
                      {"time", rounded(r.time)}, {"passed", r.passed}, {"detail", r.detail}};
        if (r.skipped) check["skipped"] = true;
        if (r.golden) {
            const GoldenResult& g = *r.golden;
            const PictureDifference& d = g.difference;
            auto file = [](const std::string& f) { return f.empty() ? Json() : Json(f); };
            check["golden"] = {{"golden", g.golden},
                               {"actual", file(g.actual)},
                               {"expected", file(g.expected)},
                               {"diff", file(g.diff)},
                               {"update", file(g.update)},
                               {"pixels", d.pixels},
                               {"largestDifference", d.largest},
                               {"box", d.pixels ? Json{d.box.x, d.box.y, d.box.width, d.box.height} : Json()}};
        }
        expectations.push_back(std::move(check));
    }

    Json& skipped = report["skipped"] = Json::array();
    for (const SkippedStep& s : result.skipped) skipped.push_back({{"line", s.line}, {"step", s.source}});

    report["timeline"] = reporting::timelineJson(result.timeline, true);
    report["final"] = reporting::finalJson(result.end, true);
    return dump(report);
}

std::string checkedReportJson(const std::string& scenarioFile, const RunOptions& options, const RunResult& result,
                              const std::vector<std::string>& outputs) {
    Json report = reporting::parse(reportJson(scenarioFile, options, result));
    report["status"] = "in progress";
    report["passed"] = false;
    report["exitCode"] = nullptr;
    report["outputs"] = outputs;
    return dump(report);
}

std::string refusalReportJson(const std::string& scenarioFile, const RunOptions& options, const std::string& why) {
    Json report = header(scenarioFile, options);
    report["status"] = "refused";
    report["passed"] = false;
    report["exitCode"] = 2;
    report["refused"] = why;
    report["snapshots"] = Json::array();
    report["expectations"] = Json::array();
    report["timeline"] = Json::array();
    return dump(report);
}

std::string inProgressReportJson(const std::string& scenarioFile, const RunOptions& options,
                                 const std::vector<std::string>& outputs) {
    Json report = header(scenarioFile, options);
    report["status"] = "in progress";
    report["passed"] = false;
    report["exitCode"] = nullptr;
    report["problems"] = Json::array();
    report["warnings"] = Json::array();
    report["outputs"] = outputs;
    report["snapshots"] = Json::array();
    report["expectations"] = Json::array();
    report["timeline"] = Json::array();
    return dump(report);
}

std::string unfinishedReportJson(const std::string& earlier, const std::string& scenarioFile,
                                 const RunOptions& options, const std::string& what) {
    Json report = reporting::parse(earlier);
    if (report.is_discarded() || !report.is_object() || !report.contains("scenario"))
        report = Json::parse(inProgressReportJson(scenarioFile, options, {}));
    report["status"] = "did not finish";
    report["passed"] = false;
    report["exitCode"] = 1;
    if (!report["problems"].is_array()) report["problems"] = Json::array();
    report["problems"].push_back(what);
    return dump(report);
}

std::vector<std::string> removeEarlierOutputs(const std::string& outDir) {
    namespace fs = std::filesystem;
    std::vector<std::string> removed;
    const fs::path dir(outDir);
    std::error_code ec;
    if (!fs::is_regular_file(dir / kReportName, ec)) return removed;
    std::string text;
    if (!readWholeFile((dir / kReportName).string(), text)) return removed;
    const Json report = reporting::parse(text);
    if (report.is_discarded() || !report.is_object() || !report.contains("snapshots") || !report.contains("scenario"))
        return removed;  // not an arena report: nothing here is known to be ours
    std::vector<std::string> names;
    for (const Json& s : report["snapshots"])
        if (s.is_object() && s.contains("file") && s["file"].is_string()) names.push_back(s["file"].get<std::string>());
    // A failed golden check left the golden's copy and the difference picture beside its snapshot.
    if (report.contains("expectations") && report["expectations"].is_array())
        for (const Json& e : report["expectations"])
            if (e.is_object() && e.contains("golden") && e["golden"].is_object())
                for (const char* key : {"expected", "diff"})
                    if (e["golden"].contains(key) && e["golden"][key].is_string())
                        names.push_back(e["golden"][key].get<std::string>());
    // A run that did not finish names every file it may have written.
    if (report.contains("outputs") && report["outputs"].is_array())
        for (const Json& o : report["outputs"])
            if (o.is_string()) names.push_back(o.get<std::string>());
    // A schema 1 report does not name the contact sheet, but every run with snapshots wrote one.
    if (!report.contains("contactSheet") ? !names.empty() : report["contactSheet"].is_string())
        names.push_back(kContactSheetName);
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
