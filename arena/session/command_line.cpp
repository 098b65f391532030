// The one builder of `arena` command lines.
#include "arena/session/command_line.h"

#include <charconv>

#include "arena/platform/platform.h"

namespace arena {

// Collects a command line as a flat list of raw words, in which an option is two neighbouring
// entries, its name and then its value. Each builder method edits that list and returns the same
// object, so calls chain and words stand in call order. Quoting happens only in text().
std::string numberWord(double value) {
    char text[32];
    // to_chars writes no terminating zero, so the returned end pointer bounds the string.
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;  // the shortest exact form, C locale
    return std::string(text, end);
}

std::string sizeWord(Vector2 size) { return std::to_string(size.X) + "x" + std::to_string(size.Y); }

CommandLine& CommandLine::word(std::string word) {
    words_.push_back(std::move(word));
    return *this;
}

CommandLine& CommandLine::option(const std::string& name, std::string value) {
    words_.push_back(name);
    words_.push_back(std::move(value));
    return *this;
}

CommandLine& CommandLine::option(const std::string& name, double value) { return option(name, numberWord(value)); }

CommandLine& CommandLine::seed(std::uint32_t seed) { return option("--seed", std::to_string(seed)); }

CommandLine& CommandLine::without(const std::string& name) {
    std::vector<std::string> kept;
    for (std::size_t i = 0; i < words_.size(); ++i) {
        const std::string& w = words_[i];
        // Word 0 is the program's name and stays even if it equals `name`.
        if (i > 0 && w == name) {
            ++i;  // and its value
            continue;
        }
        // The "=" belongs to the match: without it, dropping --fps would also drop a longer option
        // such as --fpsx=1.
        if (i > 0 && w.rfind(name + "=", 0) == 0) continue;
        kept.push_back(w);
    }
    words_ = std::move(kept);
    return *this;
}

CommandLine& CommandLine::settings(const SessionSettings& s, bool modules) {
    if (modules)
        for (const std::string& m : allModules(s)) option("--module", m);
    if (s.fps != kDefaultFps) option("--fps", s.fps);
    if (s.size.X != kDefaultSize.X || s.size.Y != kDefaultSize.Y) option("--size", sizeWord(s.size));
    if (!s.configPath.empty()) option("--config", s.configPath);
    return *this;
}

std::string CommandLine::text() const {
    std::string line;
    for (const std::string& w : words_) line += (line.empty() ? "" : " ") + platform::commandWord(w);
    return line;
}

}  // namespace arena
