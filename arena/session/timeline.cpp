// A session's timeline.
#include "arena/session/timeline.h"

#include <algorithm>
#include <iterator>

#include "arena/core/arena.h"
#include "arena/session/owner_names.h"

namespace arena {

// Turns console entries into timeline events, spelling their kind and owner as text, and merges
// the console's history with the observed events by time into a new list, leaving both sources
// unchanged.
const char* logKindName(LogEntry::Kind kind) {
    switch (kind) {
        case LogEntry::Kind::Log: return "log";
        case LogEntry::Kind::Command: return "command";
        case LogEntry::Kind::Change: return "change";
        case LogEntry::Kind::Error: return "error";
    }
    return "log";
}

TimelineEvent timelineEventOf(const Arena& arena, const LogEntry& entry) {
    // The line, quadrant and goals fields keep their defaults (0, 0 and -1).
    TimelineEvent e;
    e.time = entry.time;
    e.by = ownerName(arena, entry.owner);
    e.text = entry.text;
    e.kind = logKindName(entry.kind);
    return e;
}

std::vector<TimelineEvent> withConsoleHistory(const Arena& arena, const std::vector<TimelineEvent>& observed) {
    const std::vector<LogEntry>& history = arena.console().history();
    std::vector<TimelineEvent> fromConsole;
    fromConsole.reserve(history.size());
    for (const LogEntry& l : history) fromConsole.push_back(timelineEventOf(arena, l));
    std::vector<TimelineEvent> merged;
    merged.reserve(observed.size() + fromConsole.size());
    // Nothing here sorts, so both lists must already ascend by time. On a tie the first range
    // wins: observed 1, 2 and console 2, 3 give observed 1, observed 2, console 2, console 3.
    std::merge(observed.begin(), observed.end(), fromConsole.begin(), fromConsole.end(), std::back_inserter(merged),
               [](const TimelineEvent& a, const TimelineEvent& b) { return a.time < b.time; });
    return merged;
}

}  // namespace arena
