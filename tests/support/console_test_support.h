// Small helpers the console tests share.
#pragma once

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "arena/console/console.h"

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

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void writeFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// The names of the entries in `folder`.
inline std::set<std::string> namesIn(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// Whether `text` is a whole save of the killed-saver tests' config: the padding, then `n`, then the end.
inline bool isWholeSaverConfig(const std::string& text, const std::string& padding) {
    return text.rfind("pad \"" + padding + "\"\nn \"", 0) == 0 && text.back() == '\n';
}

inline const LogEntry* lastError(const Console& console) {
    for (auto it = console.history().rbegin(); it != console.history().rend(); ++it)
        if (it->kind == LogEntry::Kind::Error) return &*it;
    return nullptr;
}

}  // namespace console_test
