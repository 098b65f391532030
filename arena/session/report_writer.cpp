// What every report.json of the arena shares.
//
// Index
//  - timelineJson
//  - finalJson
#include "arena/session/report_writer.h"

namespace arena {

namespace reporting {

// --- timelineJson -------------------------------------------------------------------------------

Json timelineJson(const std::vector<TimelineEvent>& timeline, bool withLines) {
    Json events = Json::array();
    for (const TimelineEvent& e : timeline) {
        Json event{{"time", rounded(e.time)}, {"kind", e.kind}};
        if (withLines || e.line) event["line"] = e.line;
        if (!e.by.empty()) event["by"] = e.by;
        if (e.kind == "goal" || e.kind == "target") event["quadrant"] = e.quadrant;
        if (e.kind == "goal" && e.goals >= 0) event["goals"] = e.goals;
        event["text"] = e.text;
        events.push_back(std::move(event));
    }
    return events;
}

// --- finalJson ----------------------------------------------------------------------------------

Json finalJson(const FinalState& s, bool typed) {
    const World& w = s.world;
    const SessionView& last = s.last;
    Json final;
    final["mode"] = gameModeWords(w.mode).word;
    final["gameEvent"] = w.hasGameEvent;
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
    Json& plugins = final["plugins"] = Json::array();
    for (const FinalState::Plugin& p : s.plugins)
        plugins.push_back({{"name", p.name}, {"class", p.className}, {"version", p.version}});
    Json& variables = final["variables"] = Json::object();
    for (const FinalState::Variable& v : s.variables) {
        bool on = false;
        int number = 0;
        if (typed && v.kind == CvarKind::Bool && parseBool(v.value, on)) variables[v.name] = on;
        else if (typed && v.kind == CvarKind::Int && parseInt(v.value, number)) variables[v.name] = number;
        else variables[v.name] = v.value;
    }
    return final;
}

}  // namespace reporting
}  // namespace arena
