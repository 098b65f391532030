// The console's log: every line logged, command typed, value changed and error, each with who and
// when, and its echo on stdout.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "arena/console/console.h"

namespace arena {

class ConsoleLog {
public:
    void add(PluginId owner, const std::string& text, LogEntry::Kind kind);
    const std::vector<LogEntry>& history() const { return history_; }
    void setTimeSource(std::function<double()> now);  // null: every entry at 0
    void setEcho(bool echo) { echo_ = echo; }         // also print entries to stdout

private:
    std::vector<LogEntry> history_;
    std::function<double()> now_ = [] { return 0.0; };
    bool echo_ = false;
};

}  // namespace arena
