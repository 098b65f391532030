// The pieces every report.json of the arena shares (`arena run`'s and `arena play`'s): the
// timeline with the console's history merged in, and the final state of the session. Private to
// the arena library.
//
// Index
//  - rounded, vec          numbers as reports print them
//  - ownerName             "arena" or the plugin's name
//  - withConsoleHistory    the console's history joins the observed events, in time order
//  - timelineJson          the "timeline" array
//  - finalJson             the "final" object: world, camera, what the plugin shows, plugins, variables
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "arena/arena.h"
#include "arena/scenario.h"

namespace arena::reporting {

// Keeps keys in the order written, so a report reads top to bottom like the session.
using Json = nlohmann::ordered_json;

// Four decimals are plenty for game time in a report, and keep it readable.
inline double rounded(double v) { return std::round(v * 1e4) / 1e4; }
inline Json vec(Vector v) { return Json::array({rounded(v.X), rounded(v.Y), rounded(v.Z)}); }

std::string ownerName(const Arena& arena, PluginId id);
// Stable: events observed before what the console logged at the same instant.
std::vector<TimelineEvent> withConsoleHistory(Arena& arena, const std::vector<TimelineEvent>& observed);
Json timelineJson(const std::vector<TimelineEvent>& timeline);
// `cameraMode` names the camera ("ball", "fixed", ...).
Json finalJson(Arena& arena, const SessionView& last, const std::string& cameraMode);

}  // namespace arena::reporting
