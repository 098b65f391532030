// A session's timeline: what happened, in order, for `arena run` and `arena play` alike.
//
// Index
//  - TimelineEvent        one entry
//  - logKindName          a console entry's kind as the timeline spells it
//  - timelineEventOf      a console entry as a timeline entry
//  - withConsoleHistory   the console's history joins the observed events, in time order
#pragma once

#include <string>
#include <vector>

#include "arena/console/console.h"

namespace arena {

class Arena;

struct TimelineEvent {
    double time = 0.0;
    std::string kind;  // step, goal, target, net, command, change, log, error, snapshot, failure, skipped, widget
    std::string text;  // step source, command, log line, change "NAME VALUE", failure detail
    std::string by;    // who sent/changed/logged: "arena" or the plugin's name
    int line = 0;      // the scenario line that was running (0: loading or unloading)
    int quadrant = 0;  // goal, target, net
    int goals = -1;    // goal: the scoreboard's count when shown
};

// log, command, change, error.
const char* logKindName(LogEntry::Kind kind);

// The entry with its time, kind, text and who said it (owner names: session/owner_names.h).
TimelineEvent timelineEventOf(const Arena& arena, const LogEntry& entry);

// Stable: events observed before what the console logged at the same instant.
std::vector<TimelineEvent> withConsoleHistory(const Arena& arena, const std::vector<TimelineEvent>& observed);

}  // namespace arena
