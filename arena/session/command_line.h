// The one builder of `arena` command lines: the repeat, watch and accept lines a run prints, and the
// words every child of a folder run gets. Numbers are written in one form (the shortest that reads
// back exactly), words quoted for a POSIX shell where they need it.
//
// Index
//  - numberWord     2.5, 0.1, 120: the shortest exact form
//  - sizeWord       "1280x720"
//  - CommandLine    words, options, the settings a session was made with, the text
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "arena/session/session_settings.h"

namespace arena {

std::string numberWord(double value);
std::string sizeWord(Vector2 size);

class CommandLine {
public:
    CommandLine() = default;
    explicit CommandLine(std::vector<std::string> words) : words_(std::move(words)) {}

    CommandLine& word(std::string word);
    CommandLine& option(const std::string& name, std::string value);
    CommandLine& option(const std::string& name, double value);  // numberWord
    CommandLine& seed(std::uint32_t seed);                       // --seed N
    // Drops `name` with its value, and `name=VALUE`, wherever they stand after the program's name.
    CommandLine& without(const std::string& name);
    // The settings of a session that are not the defaults (--seed aside): --module for each module
    // (unless `modules` is false); --fps, --size, --config when they are not the default.
    CommandLine& settings(const SessionSettings& settings, bool modules = true);

    bool empty() const { return words_.empty(); }
    const std::vector<std::string>& words() const { return words_; }
    // One line to paste into a shell.
    std::string text() const;

private:
    std::vector<std::string> words_;
};

}  // namespace arena
