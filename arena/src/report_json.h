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
// A console entry's kind as the timeline spells it: log, command, change, error.
const char* logKindName(LogEntry::Kind kind);
// Stable: events observed before what the console logged at the same instant.
std::vector<TimelineEvent> withConsoleHistory(Arena& arena, const std::vector<TimelineEvent>& observed);
// `withLines`: every entry names the scenario line that was running (0: none).
Json timelineJson(const std::vector<TimelineEvent>& timeline, bool withLines = false);

// The session's state at its end, captured while the plugin is still loaded.
struct FinalState {
    World world;
    SessionView last;
    std::string cameraMode;  // "ball", "fixed", ...
    bool settingsOpen = false;
    std::vector<RunResult::Plugin> plugins;
    std::vector<RunResult::Variable> variables;
};
FinalState captureFinal(Arena& arena, const SessionView& last, const std::string& cameraMode);
// `typed`: switches are JSON booleans whichever way the console spells them ("1", "true"), integers
// numbers; otherwise every value is its console text.
Json finalJson(const FinalState& state, bool typed = false);
inline Json finalJson(Arena& arena, const SessionView& last, const std::string& cameraMode) {
    return finalJson(captureFinal(arena, last, cameraMode));
}

// A report as text: invalid UTF-8 in any string becomes U+FFFD (JSON must be UTF-8).
inline std::string dump(const Json& report, int indent = 2) {
    return report.dump(indent, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace arena::reporting
