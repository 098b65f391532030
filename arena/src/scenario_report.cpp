// The report: report.json, everything a run found, for people and for tools.
//
// Index
//  - ScenarioSession::ownerName             "arena" or the plugin's name
//  - ScenarioSession::mergeConsoleHistory   the console's history joins the timeline
//  - ScenarioSession::reportJson
#include <algorithm>
#include <cmath>
#include <iterator>

#include <nlohmann/json.hpp>

#include "scenario_session.h"

namespace arena {

// Keeps keys in the order written, so the report reads top to bottom like the run.
using Json = nlohmann::ordered_json;

namespace {

// Four decimals are plenty for game time in a report, and keep it readable.
double rounded(double v) { return std::round(v * 1e4) / 1e4; }
Json vec(Vector v) { return Json::array({rounded(v.X), rounded(v.Y), rounded(v.Z)}); }

}  // namespace

std::string ScenarioSession::ownerName(PluginId id) const {
    if (id == kArenaOwner) return "arena";
    if (const LoadedPlugin* p = arena->plugin(id)) return p->displayName;
    return "plugin " + std::to_string(id);
}

// The console's history joins the observed events, in time order (stable: steps before what
// they caused within the same instant).
void ScenarioSession::mergeConsoleHistory() {
    std::vector<TimelineEvent> fromConsole;
    for (const LogEntry& l : arena->console().history()) {
        TimelineEvent e;
        e.time = l.time;
        e.by = ownerName(l.owner);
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
    merged.reserve(result.timeline.size() + fromConsole.size());
    std::merge(result.timeline.begin(), result.timeline.end(), fromConsole.begin(), fromConsole.end(),
               std::back_inserter(merged), [](const TimelineEvent& a, const TimelineEvent& b) { return a.time < b.time; });
    result.timeline = std::move(merged);
}

std::string ScenarioSession::reportJson() const {
    const World& w = arena->world();
    Json report;
    report["scenario"] = scenario.file;
    report["module"] = options.modulePath;
    report["size"] = {options.size.X, options.size.Y};
    report["fps"] = options.fps;
    report["passed"] = result.exitCode == 0;
    report["frames"] = result.frames;
    report["time"] = rounded(result.time);

    Json& snapshots = report["snapshots"] = Json::array();
    for (const SnapshotInfo& s : result.snapshots)
        snapshots.push_back({{"name", s.name}, {"file", s.file}, {"time", rounded(s.time)},
                             {"frame", s.frame}, {"caption", s.caption}});

    Json& expectations = report["expectations"] = Json::array();
    for (const ExpectResult& r : result.expectations)
        expectations.push_back({{"line", r.line}, {"step", r.source}, {"passed", r.passed}, {"detail", r.detail}});

    Json& timeline = report["timeline"] = Json::array();
    for (const TimelineEvent& e : result.timeline) {
        Json event{{"time", rounded(e.time)}, {"kind", e.kind}};
        if (!e.by.empty()) event["by"] = e.by;
        if (e.line) event["line"] = e.line;
        if (e.kind == "goal" || e.kind == "target") event["quadrant"] = e.quadrant;
        if (e.kind == "goal" && e.goals >= 0) event["goals"] = e.goals;
        event["text"] = e.text;
        timeline.push_back(std::move(event));
    }

    Json& final = report["final"];
    final["mode"] = w.mode == GameMode::Freeplay ? "freeplay" : w.mode == GameMode::CustomTraining ? "training" : "other";
    final["gameEvent"] = w.hasGameEvent;
    final["ball"] = w.ball ? Json{{"location", vec(w.ball->location)}, {"velocity", vec(w.ball->velocity)}} : Json();
    final["camera"] = {{"mode", w.cameraMode == CameraMode::Ball ? "ball" : "fixed"},
                       {"location", vec(w.camera.location)},
                       {"rotation", {w.camera.rotation.Pitch, w.camera.rotation.Yaw, w.camera.rotation.Roll}},
                       {"fov", w.camera.fov}};
    final["goals"] = last.goals >= 0 ? Json(last.goals) : Json();
    final["target"] = last.target ? Json(last.target) : Json();
    final["timer"] = last.timer.empty() ? Json() : Json(last.timer);
    final["banner"] = last.banner;
    final["settingsOpen"] = arena->gui().settingsOpen();
    Json& plugins = final["plugins"] = Json::array();
    for (const LoadedPlugin* p : arena->plugins())
        plugins.push_back({{"name", p->displayName}, {"class", p->className}, {"version", p->version}});
    Json& variables = final["variables"] = Json::object();
    for (const std::string& name : arena->console().names()) variables[name] = arena->console().value(name);
    return report.dump(2) + "\n";
}

}  // namespace arena
