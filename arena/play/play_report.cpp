// What a live session leaves behind.
//
// Index
//  - FrameTimes
//  - helpers           frame-time and module summaries, the final state
//  - moduleNotices
//  - playStateJson
//  - playFinalJson, playReportJson
//  - unfinishedPlayReportJson
#include "arena/play/play_report.h"

#include "arena/base/host_state.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "arena/core/arena.h"
#include "arena/play/hot_reload.h"
#include "arena/session/report_writer.h"

namespace arena {

// --- FrameTimes ---------------------------------------------------------------------------------

FrameTimes::Summary FrameTimes::summarise(const TimeSummary& seconds) {
    Summary s;
    s.frames = seconds.count();
    s.medianMs = seconds.percentile(0.5) * 1000.0;
    s.p99Ms = seconds.percentile(0.99) * 1000.0;
    s.worstMs = seconds.greatest() * 1000.0;
    return s;
}

// --- helpers ------------------------------------------------------------------------------------

namespace {

using reporting::Json;
using reporting::rounded;

Json frameJson(const FrameTimes::Summary& s) {
    auto ms = [](double v) { return std::round(v * 100.0) / 100.0; };
    return {{"frames", s.frames}, {"medianMs", ms(s.medianMs)}, {"p99Ms", ms(s.p99Ms)}, {"worstMs", ms(s.worstMs)}};
}

// The modules the session knows, loaded or not, with how often each has loaded.
Json modulesJson(Arena& arena, const HotReload& modules) {
    Json list = Json::array();
    for (const ReloadableModule& m : modules.modules()) {
        Json p{{"file", m.source}, {"loaded", m.id != 0}, {"loads", m.loads}, {"failures", m.failures}};
        if (!m.lastError.empty()) p["error"] = m.lastError;
        if (const LoadedPlugin* lp = m.id ? arena.plugin(m.id) : nullptr) {
            p["id"] = lp->id;
            p["name"] = lp->displayName;
            p["version"] = lp->version;
            p["copy"] = m.copy;
        }
        list.push_back(std::move(p));
    }
    return list;
}

// The final state as `arena run` reports it (the mode in the status line's words), and what only a
// live session has.
Json finalJson(Arena& arena, const HotReload& modules, const PlayRecord& r) {
    Json final = reporting::finalJson(captureFinal(arena, r.last, cameraName(r.camera)));
    final["mode"] = modeName(arena.world().mode);  // the status line's word for it
    final["scoreboard"] = r.last.scoreboard;
    final["consoleOpen"] = r.consoleOpen;
    final["variablesOpen"] = r.variablesOpen;
    final["helpOpen"] = r.helpOpen;
    final["gameInputBlocked"] = r.gameInputBlocked;
    final["shotSpeed"] = r.speed;
    final["shots"] = r.shots;
    final["modules"] = modulesJson(arena, modules);
    return final;
}

}  // namespace

// --- moduleNotices ------------------------------------------------------------------------------

std::vector<std::string> moduleNotices(const HotReload& modules) {
    std::vector<std::string> notices;
    for (const ReloadableModule& m : modules.modules()) {
        if (m.id || m.lastError.empty()) continue;
        std::string why = m.lastError;
        // The loader's message starts "Cannot load FILE ...: "; the notice names the file itself.
        const std::string lead = "Cannot load " + m.source;
        if (why.rfind(lead, 0) == 0)
            if (const std::size_t colon = why.find(": ", lead.size()); colon != std::string::npos) why = why.substr(colon + 2);
        constexpr std::size_t kLongest = 110;
        if (why.size() > kLongest) why = why.substr(0, kLongest - 3) + "...";
        notices.push_back(std::filesystem::path(m.source).filename().string() + " is not loaded: " + why);
    }
    return notices;
}

// A scenario played in the session; null when there was none.
Json scenarioJson(const ScenarioProgress& p) {
    if (p.file.empty()) return Json();
    return {{"file", p.file}, {"done", p.done}, {"checks", p.checks}, {"failed", p.failed},
            {"passed", p.done && p.failed == 0}, {"last", p.line}};
}

// --- playStateJson ------------------------------------------------------------------------------

std::string playStateJson(Arena& arena, const HotReload& modules, const PlayRecord& record) {
    Json state;
    state["frame"] = arena.frameNumber();
    state["time"] = rounded(arena.time());
    state["size"] = {arena.options().canvasSize.X, arena.options().canvasSize.Y};
    state["window"] = record.windowId;
    state["watching"] = modules.watching();
    state["logLines"] = arena.console().logDropped() + arena.console().history().size();
    state["seed"] = arena.randomSeed() ? Json(*arena.randomSeed()) : Json();
    state["scenario"] = scenarioJson(record.scenario);
    state["notices"] = moduleNotices(modules);
    state["state"] = finalJson(arena, modules, record);
    return reporting::dump(state, 1);
}

// --- playReportJson -----------------------------------------------------------------------------

Json playFinalJson(Arena& arena, const HotReload& modules, const PlayRecord& record) {
    return finalJson(arena, modules, record);
}

std::string playReportJson(Arena& arena, Json final, const PlayRecord& record, const PlayOptions& options) {
    Json report;
    report["session"] = "play";
    report["module"] = options.modulePath;
    report["size"] = {options.size.X, options.size.Y};
    report["frames"] = arena.frameNumber();
    report["time"] = rounded(arena.time());
    report["seed"] = arena.randomSeed() ? Json(*arena.randomSeed()) : Json();
    report["scenario"] = scenarioJson(record.scenario);
    report["wallTime"] = rounded(record.wallSeconds);
    report["slowedFrames"] = record.slowedFrames;
    report["renderer"] = record.renderer;
    report["vsync"] = record.vsync;
    report["refreshHz"] = record.refreshHz;
    report["frameTimes"] = {{"interval", frameJson(FrameTimes::summarise(record.times.interval))},
                            {"work", frameJson(FrameTimes::summarise(record.times.work))}};

    report["consoleDropped"] = {{"lines", arena.console().logDropped()}, {"bytes", arena.console().logDroppedBytes()}};
    report["timeline"] = reporting::timelineJson(withConsoleHistory(arena, record.timeline));
    report["final"] = std::move(final);
    // What plugins changed of the process the host shares with them (put back by the host); a fork
    // is among the problems.
    report["warnings"] = hostStateWarnings();
    if (const std::vector<std::string> faults = hostStateFaults(); !faults.empty()) report["problems"] = faults;
    return reporting::dump(report);
}

// --- unfinishedPlayReportJson -------------------------------------------------------------------

std::string unfinishedPlayReportJson(const std::string& earlier, const PlayOptions& options,
                                     const std::string& scenarioPath, const std::string& what) {
    Json report = reporting::parse(earlier);
    if (report.is_discarded() || !report.is_object() || report.value("session", "") != "play") {
        report = Json::object();
        report["session"] = "play";
        report["module"] = options.modulePath;
        report["size"] = {options.size.X, options.size.Y};
        report["seed"] = options.seed ? Json(*options.seed) : Json();  // a drawn seed is the session's alone
        report["scenario"] = scenarioPath.empty() ? Json() : Json{{"file", scenarioPath}};
        report["timeline"] = Json::array();
        report["final"] = Json();
    }
    report["status"] = "did not finish";
    report["passed"] = false;
    report["exitCode"] = 1;
    if (!report["problems"].is_array()) report["problems"] = Json::array();
    report["problems"].push_back(what);
    // The recording keeps what happened up to the end, without its end mark.
    report["recording"] = options.recordPath.empty() ? Json() : Json(options.recordPath);
    return reporting::dump(report);
}

}  // namespace arena
