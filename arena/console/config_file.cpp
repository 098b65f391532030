// The config file: reading and parsing it, restore-or-append at registration, atomic saving, and the
// failures to read or save it.
//
// Index
//  - reading        load, readFile, parseLine (broken lines reported and kept verbatim), failure
//  - registration   restoreOrAppend
//  - saving         save, through a temporary file and rename
#include "arena/console/config_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string_view>
#include <utility>

#include "arena/base/files.h"
#include "arena/base/text.h"
#include "arena/console/value_text.h"
#include "arena/platform/platform.h"

namespace arena {

using value_text::kindWord;
using value_text::quotedValue;
using value_text::readQuoted;
using value_text::shown;
using value_text::trim;

namespace {

constexpr const char* kNotFound = "not found";
constexpr const char* kNotText = "it is not a text file (it holds NUL bytes), so it is not taken as a settings file";

bool isNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
           c == '-';
}

// The character (all its bytes when it is well-formed UTF-8, else the one byte) at `pos`.
std::string_view firstCharacter(std::string_view text, std::size_t pos) {
    return text.substr(pos, std::max<std::size_t>(1, utf8SequenceLength(text, pos)));
}

// At registration a switch may still look like a number (its bool binding comes next), so a
// number variable also takes "true"/"false" from the config.
bool fitsAtRegistration(const Variable& v, const std::string& text) {
    bool b;
    int i;
    LinearColor c;
    switch (kindOf(v)) {
        case CvarKind::Colour: return parseColour(text, c);
        case CvarKind::Bool: return parseBool(text, b);
        case CvarKind::Int: return parseInt(text, i) || parseBool(text, b);
        case CvarKind::Text: return true;
    }
    return true;
}

}  // namespace

ConfigFile::ConfigFile(std::string path, ConsoleLog& log, const VariableStore& variables)
    : log_(log), variables_(variables), path_(std::move(path)) {
    load();
}

// --- reading

// Reads the config file. Anything but "there is none" that keeps it from being read makes the
// console leave the file alone from then on: saving over a file it could not read would lose
// whatever the file holds.
void ConfigFile::load() {
    lines_.clear();
    unreadable_ = false;
    if (path_.empty()) return;
    std::string text;
    if (std::string why = readFile(text); !why.empty()) {
        if (why != kNotFound) {
            unreadable_ = true;
            problem_ = why;
            failure("Cannot read settings from " + path_ + ": " + why +
                    "; the file is left as it is and changes are not saved");
        }
        return;
    }
    // Editors on the game's platform start a text file with a byte-order mark; it is kept.
    byteOrderMark_ = skipByteOrderMark(text);
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        // `raw` keeps every byte of the line but its '\n' (a CR too), so that it is written back
        // exactly; parsing trims the CR away.
        if (number == 1) lineEnd_ = !line.empty() && line.back() == '\r' ? "\r\n" : "\n";
        ConfigLine cl;
        cl.raw = line;
        cl.lineNumber = number;
        std::string why = parseLine(line, cl);
        if (!why.empty())
            log_.add(kArenaOwner, path_ + ":" + std::to_string(number) + ": " + why + "; line skipped",
                     LogEntry::Kind::Error);
        lines_.push_back(std::move(cl));
    }
}

// A failure to read or save the file: logged and kept for errors(), once per reason (a read-only
// file would otherwise say so at every change).
void ConfigFile::failure(const std::string& message) {
    if (!errors_.empty() && errors_.back() == message) return;
    errors_.push_back(message);
    log_.add(kArenaOwner, message, LogEntry::Kind::Error);
}

// The whole file into `text`; returns why it cannot be read (kNotFound when there is none).
std::string ConfigFile::readFile(std::string& text) const {
    std::error_code ec;
    const auto status = std::filesystem::status(path_, ec);
    if (status.type() == std::filesystem::file_type::not_found) return kNotFound;
    if (ec) return ec.message();
    if (status.type() == std::filesystem::file_type::directory) return "it is a directory";
    if (status.type() != std::filesystem::file_type::regular) return "it is not a regular file";
    std::string why;
    if (!readWholeFile(path_, text, &why)) return why == "no such file" ? kNotFound : why;
    // A settings file is text; a NUL byte says this is something else (a module, a picture), which
    // a save would destroy.
    if (text.find('\0') != std::string::npos) return kNotText;
    return {};
}

std::string settingsFileProblem(const std::string& path) {
    if (path.empty()) return {};
    ConsoleLog log;
    VariableStore variables(log);
    ConfigFile file(path, log, variables);
    if (!file.errors().empty()) return file.problem_;
    // A settings file holds settings (NAME "VALUE", as the host writes them) and comments only.
    // Anything else is another kind of file (a scenario, a script), which the lines a save appends
    // would damage: it is refused whole, and nothing is written to it.
    for (const ConfigFile::ConfigLine& line : file.lines_) {
        const std::string t = trim(line.raw);
        if (t.empty() || t.rfind("//", 0) == 0) continue;
        const std::size_t blank = t.find_first_of(" \t");
        const std::string value = blank == std::string::npos ? std::string() : trim(t.substr(blank));
        if (!line.entry || value.empty() || value[0] != '"')
            return "it is not a settings file: line " + std::to_string(line.lineNumber) + ", " + shown(t) +
                   ", is neither a setting nor a comment";
    }
    return {};
}

// Fills `cl` for an entry; returns why the line is broken, or empty (entry, blank or comment).
std::string ConfigFile::parseLine(const std::string& line, ConfigLine& cl) {
    std::string t = trim(line);
    if (t.empty() || t.rfind("//", 0) == 0) return {};
    std::size_t pos = 0;
    while (pos < t.size() && isNameChar(t[pos])) ++pos;
    if (pos == 0) return "expected a variable name, found " + shown(firstCharacter(t, 0));
    std::string name = t.substr(0, pos);
    if (pos == t.size()) return "no value after " + name;
    if (t[pos] != ' ' && t[pos] != '\t')
        return "unexpected " + shown(firstCharacter(t, pos)) + " after the name " + shown(t.substr(0, pos));
    while (pos < t.size() && (t[pos] == ' ' || t[pos] == '\t')) ++pos;
    std::string value;
    if (t[pos] == '"') {
        if (!readQuoted(t, pos, value)) return "missing closing quote";
        std::string rest = trim(t.substr(pos));
        if (!rest.empty() && rest.rfind("//", 0) != 0) return "text after the closing quote";
    } else {
        value = t.substr(pos);
    }
    cl.entry = true;
    cl.name = std::move(name);
    cl.value = std::move(value);
    return {};
}

// --- registration

void ConfigFile::restoreOrAppend(Variable& v) {
    if (path_.empty()) return;
    const ConfigLine* found = nullptr;
    for (const auto& cl : lines_)
        if (cl.entry && cl.name == v.spec.name) found = &cl;  // the last one wins
    if (!found) {
        ConfigLine cl;
        cl.entry = true;
        cl.name = v.spec.name;
        cl.value = v.value;
        lines_.push_back(std::move(cl));
        return;
    }
    if (!fitsAtRegistration(v, found->value)) {
        log_.add(kArenaOwner,
                 path_ + ":" + std::to_string(found->lineNumber) + ": " + shown(found->value) + " is not " +
                     kindWord(kindOf(v)) + " for " + v.spec.name + "; default kept",
                 LogEntry::Kind::Error);
        return;
    }
    v.value = found->value;
    writeCells(v);
}

// --- saving

// Rewrites the whole file through a temporary file and rename, so that a crash mid-write never
// leaves a truncated config behind. Lines the console does not own are kept as they were.
void ConfigFile::save() {
    if (path_.empty() || unreadable_) return;
    std::string text;
    for (const auto& cl : lines_) {
        const Variable* v = cl.entry ? variables_.find(cl.name) : nullptr;
        // A rewritten entry keeps its line's ending; a new one takes the file's.
        const std::string end = cl.raw.empty() ? lineEnd_ : cl.raw.back() == '\r' ? "\r\n" : "\n";
        if (v && v->spec.saveToCfg) text += cl.name + " " + quotedValue(v->value) + end;
        else text += cl.raw.empty() && cl.entry ? cl.name + " " + quotedValue(cl.value) + end : cl.raw + "\n";
    }
    if (byteOrderMark_) text.insert(0, kByteOrderMark);
    if (std::string why; !platform::replaceFile(path_, text, &why))
        failure("Cannot save settings to " + path_ + ": " + why);
}

}  // namespace arena
