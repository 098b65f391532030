// What a live session leaves behind.
//
// Index
//  - FrameTimes
//  - helpers           owner names, rounding, the console's history as timeline events
//  - playStateJson
//  - playReportJson
//  - writeFileAtomically
#include "arena/play_report.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "arena/arena.h"
#include "arena/play_modules.h"

namespace arena {

using Json = nlohmann::ordered_json;

// --- FrameTimes ---------------------------------------------------------------------------------

FrameTimes::Summary FrameTimes::summarise(std::vector<double> seconds) {
    // The samples arrive by value because sorting reorders them; the caller's recording stays in
    // frame order. With no samples the summary returns with frames at 0 and its other fields at
    // their defaults.
    Summary s;
    s.frames = seconds.size();
    if (seconds.empty()) return s;
    std::sort(seconds.begin(), seconds.end());
    // Nearest rank: the result is a measured sample, never an average of two. For 10 samples, p =
    // 0.5 gives k = 5 and the fifth smallest, while p = 0.99 gives ceil(9.9) = 10, so p99 equals
    // the worst frame. The clamp keeps the 1-based rank inside the vector before 1 is subtracted.
    auto rank = [&](double p) {
        std::size_t k = static_cast<std::size_t>(std::ceil(p * static_cast<double>(seconds.size())));
        return seconds[std::clamp<std::size_t>(k, 1, seconds.size()) - 1] * 1000.0;
    };
    s.medianMs = rank(0.5);
    s.p99Ms = rank(0.99);
    s.worstMs = seconds.back() * 1000.0;
    return s;
}

// --- helpers ------------------------------------------------------------------------------------

std::string ownerName(const Arena& arena, PluginId id) {
    if (id == kArenaOwner) return "arena";
    // An id for which the arena returns no plugin still gets a readable label, such as "plugin 7".
    if (const LoadedPlugin* p = arena.plugin(id)) return p->displayName;
    return "plugin " + std::to_string(id);
}

namespace {

// The scale sets the decimals kept: with the default 1e4, 1.23456 becomes 12346 / 1e4 = 1.2346.
double rounded(double v, double scale = 1e4) { return std::round(v * scale) / scale; }
Json vec(Vector v) { return Json::array({rounded(v.X), rounded(v.Y), rounded(v.Z)}); }

const char* modeWord(GameMode m) {
    return m == GameMode::Freeplay ? "freeplay" : m == GameMode::CustomTraining ? "training" : "other";
}

// Times are already in milliseconds here, and a scale of 100 keeps two decimals: 16.6667 is
// written as 16.67.
Json frameJson(const FrameTimes::Summary& s) {
    return {{"frames", s.frames},
            {"medianMs", rounded(s.medianMs, 100)},
            {"p99Ms", rounded(s.p99Ms, 100)},
            {"worstMs", rounded(s.worstMs, 100)}};
}

Json pluginsJson(Arena& arena, const PlayModules& modules) {
    Json list = Json::array();
    for (const PlayModule& m : modules.modules()) {
        Json p{{"file", m.source}, {"loaded", m.id != 0}, {"loads", m.loads}, {"failures", m.failures}};
        // A module that is not loaded has id 0 and keeps only its file and counters. The identity
        // fields need a plugin the arena can still look up, so a reader must treat them as
        // optional.
        if (const LoadedPlugin* lp = m.id ? arena.plugin(m.id) : nullptr) {
            p["id"] = lp->id;
            p["name"] = lp->displayName;
            p["class"] = lp->className;
            p["version"] = lp->version;
            p["copy"] = m.copy;
        }
        list.push_back(std::move(p));
    }
    return list;
}

// Shared by the state and the report, so a key added or changed here shows up in both outputs.
Json finalJson(Arena& arena, const PlayModules& modules, const PlayRecord& r) {
    const World& w = arena.world();
    const SessionView& last = r.last;
    Json final;
    final["mode"] = modeWord(w.mode);
    final["gameEvent"] = w.hasGameEvent;
    final["ball"] = w.ball ? Json{{"location", vec(w.ball->location)}, {"velocity", vec(w.ball->velocity)}} : Json();
    // Full precision for the camera: a script projects world points with it.
    final["camera"] = {{"mode", cameraName(r.camera)},
                       {"location", {w.camera.location.X, w.camera.location.Y, w.camera.location.Z}},
                       {"rotation", {w.camera.rotation.Pitch, w.camera.rotation.Yaw, w.camera.rotation.Roll}},
                       {"fov", w.camera.fov}};
    // An empty Json is written as null, meaning there is no value. A count of 0 goals stays the
    // number 0, since only negative counts become null, whereas a target of 0 does become null.
    final["goals"] = last.goals >= 0 ? Json(last.goals) : Json();
    final["target"] = last.target ? Json(last.target) : Json();
    final["timer"] = last.timer.empty() ? Json() : Json(last.timer);
    final["banner"] = last.banner;
    final["scoreboard"] = last.scoreboard;
    final["settingsOpen"] = arena.gui().settingsOpen();
    final["consoleOpen"] = r.consoleOpen;
    final["variablesOpen"] = r.variablesOpen;
    final["helpOpen"] = r.helpOpen;
    final["gameInputBlocked"] = r.gameInputBlocked;
    final["shotSpeed"] = r.speed;
    final["shots"] = r.shots;
    final["plugins"] = pluginsJson(arena, modules);
    // Ordered JSON objects store their members in a vector, so adding another key to final could
    // leave this reference dangling. Keep the variables as the last key, or finish using the
    // reference first. Starting from an explicit object gives {} rather than null when there are
    // no variables.
    Json& variables = final["variables"] = Json::object();
    for (const std::string& name : arena.console().names()) variables[name] = arena.console().value(name);
    return final;
}

}  // namespace

// --- playStateJson ------------------------------------------------------------------------------

std::string playStateJson(Arena& arena, const PlayModules& modules, const PlayRecord& record) {
    Json state;
    state["frame"] = arena.frameNumber();
    state["time"] = rounded(arena.time());
    state["size"] = {arena.options().canvasSize.X, arena.options().canvasSize.Y};
    state["window"] = record.windowId;
    state["watching"] = modules.watching();
    // Only the number of history entries goes into the state; their text appears in the report's
    // timeline.
    state["logLines"] = arena.console().history().size();
    state["state"] = finalJson(arena, modules, record);
    return state.dump(1) + "\n";
}

// --- playReportJson -----------------------------------------------------------------------------

std::string playReportJson(Arena& arena, const PlayModules& modules, const PlayRecord& record,
                           const PlayOptions& options) {
    // The console's history joins the observed events in time order.
    std::vector<TimelineEvent> timeline;
    std::vector<TimelineEvent> fromConsole;
    for (const LogEntry& l : arena.console().history()) {
        TimelineEvent e;
        e.time = l.time;
        e.by = ownerName(arena, l.owner);
        e.text = l.text;
        // Any kind other than the three tested is written as "error", so a new kind of log entry
        // needs its own branch here.
        e.kind = l.kind == LogEntry::Kind::Log       ? "log"
                 : l.kind == LogEntry::Kind::Command ? "command"
                 : l.kind == LogEntry::Kind::Change  ? "change"
                                                     : "error";
        fromConsole.push_back(std::move(e));
    }
    // std::merge needs both inputs already sorted by time and does not sort them itself. On equal
    // times it takes from the first range first, so an observed event at 2.0 s precedes a console
    // line at 2.0 s. Swapping the ranges would reverse that.
    std::merge(record.timeline.begin(), record.timeline.end(), fromConsole.begin(), fromConsole.end(),
               std::back_inserter(timeline), [](const TimelineEvent& a, const TimelineEvent& b) { return a.time < b.time; });

    Json report;
    report["session"] = "play";
    report["module"] = options.modulePath;
    report["size"] = {options.size.X, options.size.Y};
    report["frames"] = arena.frameNumber();
    report["time"] = rounded(arena.time());
    report["wallTime"] = rounded(record.wallSeconds, 1e3);
    report["renderer"] = record.renderer;
    report["vsync"] = record.vsync;
    report["refreshHz"] = record.refreshHz;
    // Each list is summarised separately, so the median or worst of one need not come from the
    // same frame as that of the other.
    report["frameTimes"] = {{"interval", frameJson(FrameTimes::summarise(record.times.interval))},
                            {"work", frameJson(FrameTimes::summarise(record.times.work))}};

    // This reference points into report, so the loop must finish before "final" is added below,
    // which may move the stored members. An empty timeline is written as [].
    Json& events = report["timeline"] = Json::array();
    for (const TimelineEvent& e : timeline) {
        // Rounding happens after the merge, so the order rests on full-precision times even where
        // two events print the same time.
        Json event{{"time", rounded(e.time)}, {"kind", e.kind}};
        if (!e.by.empty()) event["by"] = e.by;
        if (e.kind == "goal" || e.kind == "target") event["quadrant"] = e.quadrant;
        // The default of -1 means no count was shown, and the key is then left out rather than
        // written as a negative number.
        if (e.kind == "goal" && e.goals >= 0) event["goals"] = e.goals;
        event["text"] = e.text;
        events.push_back(std::move(event));
    }
    report["final"] = finalJson(arena, modules, record);
    return report.dump(2) + "\n";
}

// --- writeFileAtomically ------------------------------------------------------------------------

bool writeFileAtomically(const std::string& path, const std::string& text, std::string* error) {
    // The temporary file sits beside the target, so the rename stays in one folder and the target
    // is replaced only once the text has been written.
    const std::string temp = path + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << text;
        // Output is buffered, so flushing before the test lets a failed write, such as on a full
        // disk, show in the stream's state. The scope then closes the file before it is renamed.
        out.flush();
        if (!out) {
            if (error) *error = "cannot write " + temp;
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temp, path, ec);
    if (ec) {
        // Reusing ec overwrites the rename's error, which is why the message names only the path
        // and gives no system reason.
        std::filesystem::remove(temp, ec);
        if (error) *error = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace arena
