// The console's log: every line logged, command typed, value changed and error, each with who and
// when, and its echo on stdout. It keeps the latest lines within a bound (a plugin that logs a flood
// in one frame must not fill the memory), and counts what it dropped.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "arena/console/console.h"

namespace arena {

// What the log keeps at most: the latest kLogKeepLines entries and kLogKeepBytes of their text.
inline constexpr std::size_t kLogKeepLines = 10000;
inline constexpr std::size_t kLogKeepBytes = 4u << 20;

class ConsoleLog {
public:
    void add(PluginId owner, const std::string& text, LogEntry::Kind kind);
    // Marks entry number `entry` (counted from the first ever added) as a refused command, if it is
    // still kept.
    void markRefused(std::size_t entry);
    // The entries kept, oldest first; history()[i] is entry number dropped() + i of all ever added.
    const std::vector<LogEntry>& history() const { return history_; }
    std::size_t dropped() const { return dropped_; }            // the oldest entries no longer kept
    std::size_t droppedBytes() const { return droppedBytes_; }  // their text
    void setTimeSource(std::function<double()> now);            // null: every entry at 0
    void setEcho(bool echo) { echo_ = echo; }                   // also print entries to stdout

private:
    std::vector<LogEntry> history_;
    std::function<double()> now_ = [] { return 0.0; };
    bool echo_ = false;
    std::size_t bytes_ = 0;  // text kept in history_
    std::size_t dropped_ = 0, droppedBytes_ = 0;
};

}  // namespace arena
