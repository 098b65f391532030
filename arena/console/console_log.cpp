// The console's log: the history with its time source, and the echo on stdout.
#include "arena/console/console_log.h"

#include <cstdio>
#include <utility>

#include "arena/base/text.h"

namespace arena {

void ConsoleLog::markRefused(std::size_t entry) {
    if (entry >= dropped_ && entry - dropped_ < history_.size()) history_[entry - dropped_].refused = true;
}

void ConsoleLog::add(PluginId owner, const std::string& text, LogEntry::Kind kind) {
    double t = now_ ? now_() : 0.0;
    history_.push_back(LogEntry{kind, owner, text, t});
    bytes_ += text.size();
    // Trimmed in batches (a quarter over the bound), so that a flood costs no more than its copy.
    if (history_.size() > kLogKeepLines + kLogKeepLines / 4 || bytes_ > kLogKeepBytes + kLogKeepBytes / 4) {
        std::size_t drop = 0, dropBytes = 0;
        while (drop + 1 < history_.size() &&
               (history_.size() - drop > kLogKeepLines || bytes_ - dropBytes > kLogKeepBytes)) {
            dropBytes += history_[drop].text.size();
            ++drop;
        }
        history_.erase(history_.begin(), history_.begin() + static_cast<std::ptrdiff_t>(drop));
        bytes_ -= dropBytes;
        dropped_ += drop;
        droppedBytes_ += dropBytes;
    }
    // A closed output (`arena run ... | head`) ends the echo, not the session.
    if (echo_ && std::ferror(stdout)) echo_ = false;
    if (echo_) {
        const char* tag = kind == LogEntry::Kind::Error     ? "error: "
                          : kind == LogEntry::Kind::Command ? "> "
                          : kind == LogEntry::Kind::Change  ? "set "
                                                            : "";
        if (owner == kArenaOwner) std::printf("[%9.3f] [arena] %s%s\n", t, tag, forTerminal(text).c_str());
        else std::printf("[%9.3f] [plugin %d] %s%s\n", t, owner, tag, forTerminal(text).c_str());
        std::fflush(stdout);
    }
}

void ConsoleLog::setTimeSource(std::function<double()> now) {
    now_ = now ? std::move(now) : [] { return 0.0; };
}

}  // namespace arena
