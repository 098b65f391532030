// The JSON beneath the report (report.h): numbers as reports print them, the timeline and the final
// state as JSON (also for `arena play`'s state file), text out and back in.
//
// Index
//  - Json, rounded, vec    numbers as reports print them, keys in the order written
//  - timelineJson          the "timeline" array
//  - finalJson             the "final" object
//  - dump                  a report as text, always valid UTF-8
//  - parse                 a report read back, keys in their order, in time linear in its size
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "arena/session/report.h"
#include "arena/session/timeline.h"

namespace arena {
namespace reporting {

// Keeps keys in the order written, so a report reads top to bottom like the session.
using Json = nlohmann::ordered_json;

// Four decimals are plenty for game time in a report, and keep it readable.
inline double rounded(double v) { return std::round(v * 1e4) / 1e4; }
inline Json vec(Vector v) { return Json::array({rounded(v.X), rounded(v.Y), rounded(v.Z)}); }

// `withLines`: every entry names the scenario line that was running (0: none).
Json timelineJson(const std::vector<TimelineEvent>& timeline, bool withLines = false);

// Switches are JSON booleans whichever way the console spells them ("1", "true"), whole numbers
// numbers, every other value its console text.
Json finalJson(const ReportFinal& state);

// A report as text: invalid UTF-8 in any string becomes U+FFFD (JSON must be UTF-8).
inline std::string dump(const Json& report, int indent = 2) {
    return report.dump(indent, ' ', false, Json::error_handler_t::replace) + "\n";
}

// `text` as JSON, keys in the order they stand (a key given twice keeps its first place and its
// last value, as ordered_json's own parser does); a discarded value when it is not JSON. Unlike
// Json::parse, whose objects look every key up among those before it, this stays linear in the
// number of keys: a report of 300,000 console variables is read in a moment, not in minutes.
Json parse(const std::string& text);

}  // namespace reporting
}  // namespace arena
