// Small helpers the console tests share.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

#include "arena/console.h"

namespace console_test {

using arena::Console;
using arena::CvarSpec;
using arena::LogEntry;

inline CvarSpec spec(const std::string& name, const std::string& value, bool save = false) {
    CvarSpec s;
    s.name = name;
    s.defaultValue = value;
    s.saveToCfg = save;
    return s;
}

// A file that cannot be opened reads as an empty string, the same as an empty file.
inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The temporary stream closes at the end of the statement, so the text is on disk for the next
// reader; earlier content is replaced.
inline void writeFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Walks from the newest entry back. The pointer refers to an entry inside the history, so use it
// before running more commands.
inline const LogEntry* lastError(const Console& console) {
    for (auto it = console.history().rbegin(); it != console.history().rend(); ++it)
        if (it->kind == LogEntry::Kind::Error) return &*it;
    return nullptr;
}

}  // namespace console_test
