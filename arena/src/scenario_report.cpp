// The report: report.json, everything a run found, for people and for tools.
//
// Index
//  - ScenarioSession::ownerName             "arena" or the plugin's name
//  - ScenarioSession::mergeConsoleHistory   the console's history joins the timeline
//  - ScenarioSession::reportJson
#include "report_json.h"
#include "scenario_session.h"

namespace arena {

using reporting::Json;
using reporting::rounded;

std::string ScenarioSession::ownerName(PluginId id) const { return reporting::ownerName(*arena, id); }

// The console's history joins the observed events, in time order (stable: steps before what
// they caused within the same instant).
void ScenarioSession::mergeConsoleHistory() { result.timeline = reporting::withConsoleHistory(*arena, result.timeline); }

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

    report["timeline"] = reporting::timelineJson(result.timeline);
    report["final"] = reporting::finalJson(*arena, last, w.cameraMode == CameraMode::Ball ? "ball" : "fixed");
    return report.dump(2) + "\n";
}

}  // namespace arena
