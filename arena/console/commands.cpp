// Console input: the command table, tokenising a line, and running it.
#include "arena/console/commands.h"

#include <exception>
#include <utility>

#include "arena/console/value_text.h"

namespace arena {

using value_text::quotedValue;
using value_text::readQuoted;
using value_text::shown;

namespace {

// Splits on blanks; "double quoted" words may hold blanks. False on an unclosed quote.
bool tokenise(const std::string& line, std::vector<std::string>& words) {
    // A quote counts only at the start of a word: `say "a b" c` gives three words, but `a"b c"`
    // splits into `a"b` and `c"`. Both branches must move `pos` past what they read, or the loop
    // would not end.
    std::size_t pos = 0;
    while (pos < line.size()) {
        if (line[pos] == ' ' || line[pos] == '\t' || line[pos] == '\r' || line[pos] == '\n') {
            ++pos;
            continue;
        }
        std::string word;
        if (line[pos] == '"') {
            if (!readQuoted(line, pos, word)) return false;
        } else {
            std::size_t end = line.find_first_of(" \t\r\n", pos);
            if (end == std::string::npos) end = line.size();
            word = line.substr(pos, end - pos);
            pos = end;
        }
        // Empty quoted words are kept, so `NAME ""` has two words and sets an empty value where
        // `NAME` alone reads it.
        words.push_back(std::move(word));
    }
    return true;
}

}  // namespace

void Commands::add(const std::string& name, Console::CommandHandler handler, PluginId owner, std::string usage) {
    if (!handler) return;
    commands_[name] = Command{owner, std::move(handler), std::move(usage)};
}

const std::string* Commands::usage(const std::string& name) const {
    const auto it = commands_.find(name);
    return it == commands_.end() ? nullptr : &it->second.usage;
}

void Commands::drop(PluginId owner) {
    std::erase_if(commands_, [owner](const auto& c) { return c.second.owner == owner; });
}

std::vector<std::string> Commands::names() const {
    std::vector<std::string> out;
    out.reserve(commands_.size());
    for (const auto& c : commands_) out.push_back(c.first);
    return out;
}

bool Commands::execute(const std::string& line, PluginId from) {
    // The line's entry is marked when refused: a recording of the session writes it as refused, so
    // that its replay sends it and goes on, as the live session did.
    const std::size_t entry = log_.dropped() + log_.history().size();
    log_.add(from, line, LogEntry::Kind::Command);
    if (run(line, from)) return true;
    log_.markRefused(entry);
    return false;
}

bool Commands::run(const std::string& line, PluginId from) {
    std::vector<std::string> words;
    if (!tokenise(line, words)) {
        log_.add(from, "Missing closing quote in " + shown(line), LogEntry::Kind::Error);
        return false;
    }
    if (words.empty()) return true;
    const std::string& name = words[0];
    if (auto it = commands_.find(name); it != commands_.end()) {
        std::vector<std::string> args(words.begin() + 1, words.end());
        // Copy: the handler may register or replace commands while it runs.
        Console::CommandHandler handler = it->second.handler;
        std::string message;
        try {
            message = handler(args);
        } catch (const std::exception& e) {
            message = name + " failed: " + e.what();
        } catch (...) {
            message = name + " failed with an unknown exception";
        }
        if (message.empty()) return true;
        log_.add(from, message, LogEntry::Kind::Error);
        return false;
    }
    Variable* v = variables_.find(name);
    if (!v) {
        log_.add(from, "Unknown command or variable " + shown(name), LogEntry::Kind::Error);
        return false;
    }
    if (words.size() == 1) {
        log_.add(from, name + " = " + quotedValue(v->value), LogEntry::Kind::Log);
        return true;
    }
    std::string value = words[1];
    for (std::size_t i = 2; i < words.size(); ++i) value += " " + words[i];
    std::string why = variables_.set(name, value, from);
    if (why.empty()) return true;
    log_.add(from, why + "; " + name + " stays " + quotedValue(v->value), LogEntry::Kind::Error);
    return false;
}

}  // namespace arena
