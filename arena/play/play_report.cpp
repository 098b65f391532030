// What a live session leaves behind.
//
// Index
//  - FrameTimes
//  - helpers           frame-time and module summaries, the final state
//  - moduleNotices
//  - playStateJson
//  - playFinal, playReport
//  - unfinishedPlayReport
#include "arena/play/play_report.h"

#include "arena/base/host_state.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>

#include "arena/core/arena.h"
#include "arena/play/hot_reload.h"
#include "arena/session/report_writer.h"

namespace arena {

// --- FrameTimes ---------------------------------------------------------------------------------

FrameTimes::Summary FrameTimes::summarise(const TimeSummary& seconds) {
    Summary s;
    s.frames = seconds.count();
    // TimeSummary holds seconds and the summary milliseconds, hence the factor of 1000: a median
    // of 0.0167 s becomes 16.7. The percentile argument is a fraction, so 0.99 and not 99.
    s.medianMs = seconds.percentile(0.5) * 1000.0;
    s.p99Ms = seconds.percentile(0.99) * 1000.0;
    s.worstMs = seconds.greatest() * 1000.0;
    return s;
}

// --- helpers ------------------------------------------------------------------------------------

namespace {

using reporting::Json;
using reporting::rounded;

// Goes through summarise, then cuts each time to two decimals for the report: 16.6667 ms becomes
// 1666.67, rounds to 1667 and ends as 16.67. The frame count passes through as it is.
FrameSummaryMs frameSummary(const TimeSummary& seconds) {
    const FrameTimes::Summary s = FrameTimes::summarise(seconds);
    auto ms = [](double v) { return std::round(v * 100.0) / 100.0; };
    // The braces fill FrameSummaryMs by position, so its fields have to stay in this order: count,
    // median, 99th percentile, worst.
    return {s.frames, ms(s.medianMs), ms(s.p99Ms), ms(s.worstMs)};
}

// The modules the session knows, loaded or not, with how often each has loaded.
std::vector<ReportFinal::Module> modulesOf(Arena& arena, const HotReload& modules) {
    std::vector<ReportFinal::Module> list;
    for (const ReloadableModule& m : modules.modules()) {
        ReportFinal::Module p;
        p.file = m.source;
        // An id of 0 means not loaded. The counts and the last error below are copied either way,
        // so a module that never loaded still reports why.
        p.loaded = m.id != 0;
        p.loads = m.loads;
        p.failures = m.failures;
        p.error = m.lastError;
        // The arena is asked only for a non-zero id. Where it knows no such plugin, the entry
        // keeps its file and counts, and its id, name, version and copy stay at their defaults.
        if (const LoadedPlugin* lp = m.id ? arena.plugin(m.id) : nullptr) {
            p.id = lp->id;
            p.name = lp->displayName;
            p.version = lp->version;
            p.copy = m.copy;
        }
        list.push_back(std::move(p));
    }
    return list;
}

}  // namespace

// --- moduleNotices ------------------------------------------------------------------------------

std::vector<std::string> moduleNotices(const HotReload& modules) {
    std::vector<std::string> notices;
    for (const ReloadableModule& m : modules.modules()) {
        // A module that is loaded gives no notice even when it has a last error, and one that is
        // not loaded gives none until it has an error to show.
        if (m.id || m.lastError.empty()) continue;
        std::string why = m.lastError;
        // The loader's message starts "Cannot load FILE ...: "; the notice names the file itself.
        const std::string lead = "Cannot load " + m.source;
        // rfind from position 0 tests only for a prefix. The search for ": " starts behind the
        // file name, so a colon inside the path is not taken for the end of the lead; without a
        // later ": " the message stays whole.
        if (why.rfind(lead, 0) == 0)
            if (const std::size_t colon = why.find(": ", lead.size()); colon != std::string::npos)
                why = why.substr(colon + 2);
        constexpr std::size_t kLongest = 110;
        // The limit includes the dots: a longer reason keeps its first 107 bytes and gets three
        // dots, 110 in all.
        if (why.size() > kLongest) why = why.substr(0, kLongest - 3) + "...";
        notices.push_back(std::filesystem::path(m.source).filename().string() + " is not loaded: " + why);
    }
    return notices;
}

// --- playStateJson ------------------------------------------------------------------------------

std::string playStateJson(Arena& arena, const HotReload& modules, const PlayRecord& record) {
    Json state;
    state["frame"] = arena.frameNumber();
    state["time"] = rounded(arena.time());
    state["size"] = {arena.options().canvasSize.X, arena.options().canvasSize.Y};
    state["window"] = record.windowId;
    state["watching"] = modules.watching();
    // Dropped lines count too, so the total does not fall when the console discards old ones: 200
    // dropped and 1000 kept give 1200.
    state["logLines"] = arena.console().logDropped() + arena.console().history().size();
    state["seed"] = arena.randomSeed() ? Json(*arena.randomSeed()) : Json();
    const ScenarioProgress& p = record.scenario;
    // Without a scenario the key is there with an empty value. "passed" is false while the
    // scenario still plays, even with no failed check, so a reader needs "done" to tell playing
    // from failed.
    state["scenario"] = p.file.empty() ? Json() : Json{{"file", p.file},
                                                       {"done", p.done},
                                                       {"checks", p.checks},
                                                       {"failed", p.failed},
                                                       {"passed", p.done && p.failed == 0},
                                                       {"last", p.line}};
    state["notices"] = moduleNotices(modules);
    state["state"] = reporting::finalJson(playFinal(arena, modules, record));
    return reporting::dump(state, 1);
}

// --- playFinal, playReport ----------------------------------------------------------------------

ReportFinal playFinal(Arena& arena, const HotReload& modules, const PlayRecord& r) {
    // The camera's name needs both the session's choice and the world's camera mode, since a
    // script or plugin can set the latter.
    ReportFinal final = finalOf(captureFinal(arena, r.last, shownCameraName(r.camera, arena.world().cameraMode)));
    final.mode = modeName(arena.world().mode);  // the status line's word for it
    ReportFinal::Live live;
    live.scoreboard = r.last.scoreboard;
    live.consoleOpen = r.consoleOpen;
    live.variablesOpen = r.variablesOpen;
    live.helpOpen = r.helpOpen;
    live.gameInputBlocked = r.gameInputBlocked;
    live.shotSpeed = r.speed;
    live.shots = r.shots;
    // Reads both the HotReload list and the arena's loaded plugins, so runPlay calls playFinal
    // before it resets the modules.
    live.modules = modulesOf(arena, modules);
    final.live = std::move(live);
    return final;
}

// Takes no HotReload, which lets runPlay call it after the modules are gone; what depended on them
// arrives in `final`.
Report playReport(Arena& arena, ReportFinal final, const PlayRecord& record, const PlayOptions& options) {
    Report report;
    report.kind = Report::Kind::Play;
    report.ran = true;
    report.module = options.modulePath;
    report.size = options.size;
    report.frames = arena.frameNumber();
    report.time = arena.time();
    report.seed = arena.randomSeed();
    // Left unset when no scenario was played, so that the report does not show one with zero
    // checks.
    if (!record.scenario.file.empty()) report.played = record.scenario;
    report.wallSeconds = record.wallSeconds;
    report.slowedFrames = record.slowedFrames;
    report.renderer = record.renderer;
    report.vsync = record.vsync;
    report.refreshHz = record.refreshHz;
    // Intervals count pictures shown and work counts frames run, so the two counts can differ when
    // a scenario skips pictures.
    report.intervals = frameSummary(record.times.interval);
    report.work = frameSummary(record.times.work);
    report.consoleDroppedLines = arena.console().logDropped();
    report.consoleDroppedBytes = arena.console().logDroppedBytes();
    // The console is read at this call, not when `final` was taken, which is how lines logged
    // during unloading get in.
    report.timeline = withConsoleHistory(arena, record.timeline);
    report.final = std::move(final);
    // What plugins changed of the process the host shares with them (put back by the host); a fork
    // is among the problems.
    report.warnings = hostStateWarnings();
    report.problems = hostStateFaults();
    return report;
}

// --- unfinishedPlayReport -----------------------------------------------------------------------

Report unfinishedPlayReport(const std::string& reportFile, const PlayOptions& options, const std::string& scenarioPath,
                            const std::string& what) {
    std::optional<Report> report = reportFile.empty() ? std::nullopt : readReportFile(reportFile);
    // A report of another kind at this path is not this session's and is dropped like an
    // unreadable one; a new one is then built from the command line.
    if (!report || report->kind != Report::Kind::Play) {
        report = Report();
        report->kind = Report::Kind::Play;
        report->module = options.modulePath;
        report->size = options.size;
        report->seed = options.seed;  // a drawn seed is the session's alone
        // Only the file is known here, so the progress keeps its default counts.
        if (!scenarioPath.empty()) {
            report->played = ScenarioProgress();
            report->played->file = scenarioPath;
        }
    }
    // By now `report` holds a value on both paths, read or built, so it can be dereferenced.
    markUnfinished(*report, what);
    // The recording keeps what happened up to the end, without its end mark.
    report->recording = options.recordPath;
    return *report;
}

}  // namespace arena
