// The console's log: the history with its time source, and the echo on stdout.
#include "arena/console/console_log.h"

#include <cstdio>
#include <utility>

namespace arena {

void ConsoleLog::add(PluginId owner, const std::string& text, LogEntry::Kind kind) {
    double t = now_ ? now_() : 0.0;
    history_.push_back(LogEntry{kind, owner, text, t});
    if (echo_) {
        const char* tag = kind == LogEntry::Kind::Error     ? "error: "
                          : kind == LogEntry::Kind::Command ? "> "
                          : kind == LogEntry::Kind::Change  ? "set "
                                                            : "";
        if (owner == kArenaOwner)
            std::printf("[%9.3f] [arena] %s%s\n", t, tag, text.c_str());
        else
            std::printf("[%9.3f] [plugin %d] %s%s\n", t, owner, tag, text.c_str());
        std::fflush(stdout);
    }
}

void ConsoleLog::setTimeSource(std::function<double()> now) {
    now_ = now ? std::move(now) : [] { return 0.0; };
}

}  // namespace arena
