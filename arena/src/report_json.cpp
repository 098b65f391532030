// The pieces every report.json of the arena shares.
#include "report_json.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace arena::reporting {

std::string ownerName(const Arena& arena, PluginId id) {
    if (id == kArenaOwner) return "arena";
    if (const LoadedPlugin* p = arena.plugin(id)) return p->displayName;
    return "plugin " + std::to_string(id);
}

std::vector<TimelineEvent> withConsoleHistory(Arena& arena, const std::vector<TimelineEvent>& observed) {
    std::vector<TimelineEvent> fromConsole;
    for (const LogEntry& l : arena.console().history()) {
        TimelineEvent e;
        e.time = l.time;
        e.by = ownerName(arena, l.owner);
        e.text = l.text;
        switch (l.kind) {
        case LogEntry::Kind::Log: e.kind = "log"; break;
        case LogEntry::Kind::Command: e.kind = "command"; break;
        case LogEntry::Kind::Change: e.kind = "change"; break;
        case LogEntry::Kind::Error: e.kind = "error"; break;
        }
        fromConsole.push_back(e);
    }
    std::vector<TimelineEvent> merged;
    merged.reserve(observed.size() + fromConsole.size());
    std::merge(observed.begin(), observed.end(), fromConsole.begin(), fromConsole.end(), std::back_inserter(merged),
               [](const TimelineEvent& a, const TimelineEvent& b) { return a.time < b.time; });
    return merged;
}

Json timelineJson(const std::vector<TimelineEvent>& timeline) {
    Json events = Json::array();
    for (const TimelineEvent& e : timeline) {
        Json event{{"time", rounded(e.time)}, {"kind", e.kind}};
        if (!e.by.empty()) event["by"] = e.by;
        if (e.line) event["line"] = e.line;
        if (e.kind == "goal" || e.kind == "target") event["quadrant"] = e.quadrant;
        if (e.kind == "goal" && e.goals >= 0) event["goals"] = e.goals;
        event["text"] = e.text;
        events.push_back(std::move(event));
    }
    return events;
}

Json finalJson(Arena& arena, const SessionView& last, const std::string& cameraMode) {
    const World& w = arena.world();
    Json final;
    final["mode"] = w.mode == GameMode::Freeplay ? "freeplay" : w.mode == GameMode::CustomTraining ? "training" : "other";
    final["gameEvent"] = w.hasGameEvent;
    final["ball"] = w.ball ? Json{{"location", vec(w.ball->location)}, {"velocity", vec(w.ball->velocity)}} : Json();
    final["camera"] = {{"mode", cameraMode},
                       {"location", vec(w.camera.location)},
                       {"rotation", {w.camera.rotation.Pitch, w.camera.rotation.Yaw, w.camera.rotation.Roll}},
                       {"fov", w.camera.fov}};
    final["goals"] = last.goals >= 0 ? Json(last.goals) : Json();
    final["target"] = last.target ? Json(last.target) : Json();
    final["timer"] = last.timer.empty() ? Json() : Json(last.timer);
    final["banner"] = last.banner;
    final["settingsOpen"] = arena.gui().settingsOpen();
    Json& plugins = final["plugins"] = Json::array();
    for (const LoadedPlugin* p : arena.plugins())
        plugins.push_back({{"name", p->displayName}, {"class", p->className}, {"version", p->version}});
    Json& variables = final["variables"] = Json::object();
    for (const std::string& name : arena.console().names()) variables[name] = arena.console().value(name);
    return final;
}

}  // namespace arena::reporting
