// The pieces every report.json of the arena shares.
#include "report_json.h"

#include "arena/platform.h"

#include <algorithm>
#include <filesystem>
#include <cmath>
#include <iterator>

namespace arena::reporting {

// The switch has no default, so a compiler that warns about unhandled enumerators can point at a
// kind added later. The return after it serves only a value outside the four listed, which then
// reads as a plain log line.
const char* logKindName(LogEntry::Kind kind) {
    switch (kind) {
    case LogEntry::Kind::Log: return "log";
    case LogEntry::Kind::Command: return "command";
    case LogEntry::Kind::Change: return "change";
    case LogEntry::Kind::Error: return "error";
    }
    return "log";
}

// An id that is neither the arena's own nor found among the plugins still yields a label built
// from its number: id 7 gives "plugin 7".
std::string ownerName(const Arena& arena, PluginId id) {
    if (id == kArenaOwner) return "arena";
    if (const LoadedPlugin* p = arena.plugin(id)) return p->displayName;
    return "plugin " + std::to_string(id);
}

// Console entries carry no scenario line, goal count or quadrant, so those fields keep the
// defaults of TimelineEvent. The observed list is left as it was; the caller gets a new one.
std::vector<TimelineEvent> withConsoleHistory(Arena& arena, const std::vector<TimelineEvent>& observed) {
    std::vector<TimelineEvent> fromConsole;
    for (const LogEntry& l : arena.console().history()) {
        TimelineEvent e;
        e.time = l.time;
        e.by = ownerName(arena, l.owner);
        e.text = l.text;
        e.kind = logKindName(l.kind);
        fromConsole.push_back(e);
    }
    std::vector<TimelineEvent> merged;
    merged.reserve(observed.size() + fromConsole.size());
    // Merging needs both lists already in ascending time; nothing here sorts them. With observed
    // times 1, 3 and console times 1, 2 the result is observed 1, console 1, console 2, observed
    // 3.
    std::merge(observed.begin(), observed.end(), fromConsole.begin(), fromConsole.end(), std::back_inserter(merged),
               [](const TimelineEvent& a, const TimelineEvent& b) { return a.time < b.time; });
    return merged;
}

Json timelineJson(const std::vector<TimelineEvent>& timeline, bool withLines) {
    Json events = Json::array();
    for (const TimelineEvent& e : timeline) {
        Json event{{"time", rounded(e.time)}, {"kind", e.kind}};
        // A line number of 0 is left out unless withLines asks for it on every entry.
        if (withLines || e.line) event["line"] = e.line;
        if (!e.by.empty()) event["by"] = e.by;
        if (e.kind == "goal" || e.kind == "target") event["quadrant"] = e.quadrant;
        // A negative count means the number is not known, so the key is left out rather than
        // written as -1.
        if (e.kind == "goal" && e.goals >= 0) event["goals"] = e.goals;
        event["text"] = e.text;
        events.push_back(std::move(event));
    }
    return events;
}

// Copies what finalJson needs out of the arena, so the JSON can be built later from the FinalState
// alone.
FinalState captureFinal(Arena& arena, const SessionView& last, const std::string& cameraMode) {
    FinalState s;
    s.world = arena.world();
    s.last = last;
    s.cameraMode = cameraMode;
    s.settingsOpen = arena.gui().settingsOpen();
    for (const LoadedPlugin* p : arena.plugins()) s.plugins.push_back({p->displayName, p->className, p->version});
    for (const std::string& name : arena.console().names())
        s.variables.push_back({name, arena.console().value(name), arena.console().kind(name)});
    return s;
}

Json finalJson(const FinalState& s, bool typed) {
    const World& w = s.world;
    const SessionView& last = s.last;
    Json final;
    final["mode"] = w.mode == GameMode::Freeplay ? "freeplay" : w.mode == GameMode::CustomTraining ? "training" : "other";
    final["gameEvent"] = w.hasGameEvent;
    // A missing ball becomes JSON null, so the key is present either way. The goals, target and
    // timer below follow the same rule, with a negative count, quadrant 0 and empty text standing
    // for "not shown".
    final["ball"] = w.ball ? Json{{"location", vec(w.ball->location)}, {"velocity", vec(w.ball->velocity)}} : Json();
    final["camera"] = {{"mode", s.cameraMode},
                       {"location", vec(w.camera.location)},
                       {"rotation", {w.camera.rotation.Pitch, w.camera.rotation.Yaw, w.camera.rotation.Roll}},
                       {"fov", w.camera.fov}};
    final["goals"] = last.goals >= 0 ? Json(last.goals) : Json();
    final["target"] = last.target ? Json(last.target) : Json();
    final["timer"] = last.timer.empty() ? Json() : Json(last.timer);
    final["banner"] = last.banner;
    final["settingsOpen"] = s.settingsOpen;
    // Fill this array before adding another key to final: ordered_json keeps its members in a
    // vector, so a later insertion may move them and leave this reference dangling.
    Json& plugins = final["plugins"] = Json::array();
    for (const RunResult::Plugin& p : s.plugins)
        plugins.push_back({{"name", p.name}, {"class", p.className}, {"version", p.version}});
    Json& variables = final["variables"] = Json::object();
    for (const RunResult::Variable& v : s.variables) {
        bool on = false;
        int number = 0;
        // A value that does not parse as its declared kind falls through to the last branch and is
        // written as its console text, so no variable is dropped. Colours and texts take that
        // branch even when typed is set.
        if (typed && v.kind == CvarKind::Bool && parseBool(v.value, on)) variables[v.name] = on;
        else if (typed && v.kind == CvarKind::Int && parseInt(v.value, number)) variables[v.name] = number;
        else variables[v.name] = v.value;
    }
    return final;
}

}  // namespace arena::reporting

namespace arena {

// Shared by every report the arena writes.
bool writeFileAtomically(const std::string& file, const std::string& text, std::string* why) {
    std::error_code ec;
    std::string reason;
    // The error_code overload keeps a failed lookup from throwing; it then counts as "not a
    // directory" and replaceFile gets to try and supply the reason.
    if (std::filesystem::is_directory(file, ec)) reason = "it is a directory";
    else if (platform::replaceFile(file, text, &reason)) return true;
    if (why) *why = "cannot write " + file + ": " + reason;
    return false;
}

}  // namespace arena
