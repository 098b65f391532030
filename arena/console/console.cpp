// The arena's console: variables, bindings, commands, log and the config file.
//
// Index
//  - typed reads        parseBool, parseInt, parseColour, formatColour and the lenient readers
//  - Impl               variables, per-plugin handles and views, commands, hooks, history
//  - assignment         the one place a value changes: bindings, history, hooks, config
//  - config file        parsing (broken lines reported and kept verbatim), atomic saving
//  - console input      tokenising and running one line
//  - Console            the public face, forwarding to Impl
//
// Every plugin gets its own view and its own handle per variable, both tagged with its id, so that
// everything it handed the console (bindings, commands) can be dropped when it goes. Views and
// handles are never freed before the console: a module's static copy of its console handle may
// outlive the plugin object, and a stale pointer into freed memory would be worse than a few bytes.
#include "arena/console/console.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "arena/platform/platform.h"
#include "arena/core/text.h"

namespace arena {

// --- typed reads ------------------------------------------------------------------------------

namespace {

bool equalsNoCase(const std::string& text, const char* word) {
    std::size_t n = std::strlen(word);
    if (text.size() != n) return false;
    for (std::size_t i = 0; i < n; ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != word[i]) return false;
    }
    return true;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool parseFloatText(const std::string& text, float& out) {
    const char* first = text.data();
    const char* last = first + text.size();
    if (first != last && *first == '+') ++first;
    if (first == last) return false;
    auto [ptr, ec] = std::from_chars(first, last, out);
    return ec == std::errc() && ptr == last;
}

// Lenient reads for plugins: a value a plugin stored in another shape still reads sensibly
// ("1.0" as true, "true" as 1), and text that means nothing reads as zero.
bool readBool(const std::string& text) {
    bool b;
    if (parseBool(text, b)) return b;
    int i;
    if (parseInt(text, i)) return i != 0;
    float f;
    if (parseFloatText(text, f)) return f != 0.0f && !std::isnan(f);
    return false;
}

int readInt(const std::string& text) {
    int i;
    if (parseInt(text, i)) return i;
    bool b;
    if (parseBool(text, b)) return b ? 1 : 0;
    float f;
    if (parseFloatText(text, f)) {
        // Truncate like a cast would, but never outside int's range (that cast is undefined).
        if (std::isnan(f)) return 0;
        if (f >= 2147483647.0f) return 2147483647;
        if (f <= -2147483648.0f) return -2147483647 - 1;
        return static_cast<int>(f);
    }
    return 0;
}

float readFloat(const std::string& text) {
    float f;
    if (parseFloatText(text, f)) return f;
    bool b;
    if (parseBool(text, b)) return b ? 1.0f : 0.0f;
    return 0.0f;
}

std::string formatFloat(float value) {
    char buffer[64];
    auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (ec != std::errc()) return "0";
    return std::string(buffer, ptr);
}

const char* kindWord(CvarKind kind) {
    switch (kind) {
        case CvarKind::Bool: return "a switch (1, 0, true or false)";
        case CvarKind::Int: return "a whole number";
        case CvarKind::Colour: return "a colour (#RRGGBB or #RRGGBBAA)";
        case CvarKind::Text: return "text";
    }
    return "text";
}

std::string quotedValue(const std::string& value) {
    std::string out = "\"";
    for (char c : value) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else {
            out += c;
        }
    }
    out += '"';
    return out;
}

// Outside text inside a message: escaped where it is not plain printable UTF-8, cut when long.
std::string shown(std::string_view text) { return "\"" + visible(text) + "\""; }

// The character (all its bytes when it is well-formed UTF-8, else the one byte) at `pos`.
std::string_view firstCharacter(std::string_view text, std::size_t pos) {
    return text.substr(pos, std::max<std::size_t>(1, utf8SequenceLength(text, pos)));
}

std::string trim(const std::string& text) {
    std::size_t b = text.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    std::size_t e = text.find_last_not_of(" \t\r\n");
    return text.substr(b, e - b + 1);
}

bool isNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '.' || c == '-';
}

// Reads a double-quoted text starting at text[pos] == '"'. On success pos is past the closing quote.
bool readQuoted(const std::string& text, std::size_t& pos, std::string& out) {
    out.clear();
    for (std::size_t i = pos + 1; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\\' && i + 1 < text.size()) {
            char n = text[++i];
            out += n == 'n' ? '\n' : n;
        } else if (c == '"') {
            pos = i + 1;
            return true;
        } else {
            out += c;
        }
    }
    return false;
}

}  // namespace

bool parseBool(const std::string& text, bool& out) {
    if (text == "1" || equalsNoCase(text, "true")) {
        out = true;
        return true;
    }
    if (text == "0" || equalsNoCase(text, "false")) {
        out = false;
        return true;
    }
    return false;
}

bool parseInt(const std::string& text, int& out) {
    const char* first = text.data();
    const char* last = first + text.size();
    if (first != last && *first == '+') ++first;
    if (first == last) return false;
    int value = 0;
    auto [ptr, ec] = std::from_chars(first, last, value, 10);
    if (ec != std::errc() || ptr != last) return false;
    out = value;
    return true;
}

bool parseColour(const std::string& text, LinearColor& out) {
    if ((text.size() != 7 && text.size() != 9) || text[0] != '#') return false;
    float channels[4] = {0.0f, 0.0f, 0.0f, 255.0f};
    for (std::size_t i = 1, c = 0; i < text.size(); i += 2, ++c) {
        int hi = hexDigit(text[i]), lo = hexDigit(text[i + 1]);
        if (hi < 0 || lo < 0) return false;
        channels[c] = static_cast<float>(hi * 16 + lo);
    }
    out = LinearColor{channels[0], channels[1], channels[2], channels[3]};
    return true;
}

std::string formatColour(LinearColor colour) {
    auto byte = [](float v) {
        if (!(v > 0.0f)) return 0;  // also NaN
        if (v >= 255.0f) return 255;
        return static_cast<int>(std::lround(v));
    };
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "#%02X%02X%02X%02X", byte(colour.R), byte(colour.G),
                  byte(colour.B), byte(colour.A));
    return buffer;
}

// --- Impl -------------------------------------------------------------------------------------

struct Console::Impl {
    struct Variable;

    // One plugin's (or the arena's) handle on one variable.
    class Handle final : public host::CVarApi {
    public:
        Handle(Impl& console, Variable& variable, PluginId owner)
            : console_(console), variable_(variable), owner_(owner) {}
        PluginId owner() const { return owner_; }

        std::string name() override {
            note(HostCall::Kind::ReadCvar, "name");
            return variable_.spec.name;
        }
        std::string description() override {
            note(HostCall::Kind::ReadCvar, "description");
            return variable_.spec.description;
        }
        std::string stringValue() override {
            note(HostCall::Kind::ReadCvar, "string");
            return variable_.value;
        }
        bool boolValue() override {
            note(HostCall::Kind::ReadCvar, "bool");
            return readBool(variable_.value);
        }
        int intValue() override {
            note(HostCall::Kind::ReadCvar, "int");
            return readInt(variable_.value);
        }
        float floatValue() override {
            note(HostCall::Kind::ReadCvar, "float");
            return readFloat(variable_.value);
        }
        LinearColor colorValue() override {
            note(HostCall::Kind::ReadCvar, "color");
            LinearColor c{};
            parseColour(variable_.value, c);
            return c;
        }
        void setString(const std::string& value) override {
            note(HostCall::Kind::WriteCvar, "string");
            console_.assign(variable_, value, owner_);
        }
        void setInt(int value) override {
            note(HostCall::Kind::WriteCvar, "int");
            console_.assign(variable_, std::to_string(value), owner_);
        }
        void setFloat(float value) override {
            note(HostCall::Kind::WriteCvar, "float");
            console_.assign(variable_, formatFloat(value), owner_);
        }
        void setColor(LinearColor value) override {
            note(HostCall::Kind::WriteCvar, "color");
            console_.assign(variable_, formatColour(value), owner_);
        }
        void bindTo(std::shared_ptr<bool> cell) override {
            note(HostCall::Kind::BindCvar, "bool");
            if (!cell || console_.detached.count(owner_)) return;
            variable_.boundBool = true;
            *cell = readBool(variable_.value);
            variable_.boolCells.push_back({owner_, std::move(cell)});
        }
        void bindTo(std::shared_ptr<int> cell) override {
            note(HostCall::Kind::BindCvar, "int");
            if (!cell || console_.detached.count(owner_)) return;
            variable_.boundInt = true;
            *cell = readInt(variable_.value);
            variable_.intCells.push_back({owner_, std::move(cell)});
        }

    private:
        Impl& console_;
        Variable& variable_;
        PluginId owner_;
        void note(HostCall::Kind kind, const char* what) {
            if (console_.trace) console_.trace->addMade([&] { return HostCall(kind, {}, variable_.spec.name, what); });
        }
    };

    struct Variable {
        CvarSpec spec;
        PluginId createdBy = kArenaOwner;
        std::string value;
        // Sticky: a variable once bound to a bool cell keeps taking only switch values at the console.
        bool boundBool = false;
        bool boundInt = false;
        struct BoolCell { PluginId owner; std::shared_ptr<bool> cell; };
        struct IntCell { PluginId owner; std::shared_ptr<int> cell; };
        std::vector<BoolCell> boolCells;
        std::vector<IntCell> intCells;
        std::vector<std::unique_ptr<Handle>> handles;
    };

    class View final : public host::CVarManagerApi {
    public:
        View(Impl& console, PluginId owner) : console_(console), owner_(owner) {}
        void log(const std::string& text) override {
            if (console_.trace) console_.trace->addMade([&] { return HostCall(HostCall::Kind::Log, {}, text); });
            console_.log(owner_, text, LogEntry::Kind::Log);
        }
        host::CVarApi* registerCvar(const std::string& name, const std::string& defaultValue,
                                    const std::string& description, bool searchable, bool hasMin,
                                    float min, bool hasMax, float max, bool saveToCfg) override {
            if (console_.trace) console_.trace->addMade([&] { return HostCall(HostCall::Kind::RegisterCvar, {}, name); });
            CvarSpec spec{name, defaultValue, description, searchable, hasMin, min,
                          hasMax, max,  saveToCfg};
            return console_.registerCvar(owner_, spec);
        }
        host::CVarApi* getCvar(const std::string& name) override {
            if (console_.trace) console_.trace->addMade([&] { return HostCall(HostCall::Kind::GetCvar, {}, name); });
            ++console_.lookups[owner_];
            return console_.handleFor(name, owner_);
        }
        // The `log` flag only decides what a real console echoes; the arena records every command.
        void executeCommand(const std::string& command, bool) override {
            if (console_.trace) console_.trace->addMade([&] { return HostCall(HostCall::Kind::ExecuteCommand, {}, command); });
            console_.execute(command, owner_);
        }

    private:
        Impl& console_;
        PluginId owner_;
    };

    struct Command {
        PluginId owner;
        CommandHandler handler;
    };

    std::map<PluginId, std::size_t> lookups;  // getCvar calls per plugin
    HostCallLog* trace = nullptr;             // what plugins call, while a test has it on

    // One line of the config file: an entry, or text kept verbatim (blank, comment, broken).
    struct ConfigLine {
        bool entry = false;
        std::string raw;
        std::string name;
        std::string value;
        int lineNumber = 0;
    };

    std::string configPath;
    std::vector<std::unique_ptr<Variable>> variables;  // registration order
    std::map<std::string, Variable*, std::less<>> byName;
    std::vector<std::unique_ptr<Variable>> forgotten;  // removed, but handles may still point here
    std::map<PluginId, std::unique_ptr<View>> views;
    std::set<PluginId> detached;
    std::map<std::string, Command, std::less<>> commands;
    std::deque<ChangeHook> hooks;  // a deque: a hook may add a hook while hooks run
    std::vector<LogEntry> history;
    std::function<double()> now = [] { return 0.0; };
    bool echo = false;
    std::vector<ConfigLine> config;
    bool configUnreadable = false;     // it exists but could not be read: never written
    std::vector<std::string> configErrors;
    bool configByteOrderMark = false;  // it started with one: so does what is saved
    std::string configLineEnd = "\n"; // the first line's ending, for lines the console adds

    Variable* findVariable(const std::string& name) const {
        auto it = byName.find(name);
        return it == byName.end() ? nullptr : it->second;
    }

    Handle* handleOf(Variable& v, PluginId owner) {
        for (auto& h : v.handles)
            if (h->owner() == owner) return h.get();
        v.handles.push_back(std::make_unique<Handle>(*this, v, owner));
        return v.handles.back().get();
    }

    host::CVarApi* handleFor(const std::string& name, PluginId owner) {
        Variable* v = findVariable(name);
        return v ? handleOf(*v, owner) : nullptr;
    }

    static CvarKind kindOf(const Variable& v) {
        const std::string& d = v.spec.defaultValue;
        if (!d.empty() && d[0] == '#') return CvarKind::Colour;
        if (v.boundBool || equalsNoCase(d, "true") || equalsNoCase(d, "false")) return CvarKind::Bool;
        int i;
        if (v.boundInt || parseInt(d, i)) return CvarKind::Int;
        return CvarKind::Text;
    }

    // What console input must look like for this variable; empty when `text` fits.
    static std::string refusal(const Variable& v, const std::string& text) {
        CvarKind kind = kindOf(v);
        bool ok = true;
        bool b;
        int i = 0;
        LinearColor c;
        switch (kind) {
            case CvarKind::Bool: ok = parseBool(text, b); break;
            case CvarKind::Int: ok = parseInt(text, i); break;
            case CvarKind::Colour: ok = parseColour(text, c); break;
            case CvarKind::Text: break;
        }
        if (!ok)
            return "Invalid value " + shown(text) + " for " + v.spec.name + ": expected " +
                   kindWord(kind);
        if (kind == CvarKind::Int) {
            if (v.spec.hasMin && static_cast<float>(i) < v.spec.min)
                return "Invalid value " + shown(text) + " for " + v.spec.name + ": below its minimum " +
                       formatFloat(v.spec.min);
            if (v.spec.hasMax && static_cast<float>(i) > v.spec.max)
                return "Invalid value " + shown(text) + " for " + v.spec.name + ": above its maximum " +
                       formatFloat(v.spec.max);
        }
        return {};
    }

    // --- log

    void log(PluginId owner, const std::string& text, LogEntry::Kind kind) {
        double t = now ? now() : 0.0;
        history.push_back(LogEntry{kind, owner, text, t});
        if (echo) {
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

    // --- variables

    host::CVarApi* registerCvar(PluginId owner, const CvarSpec& spec) {
        if (Variable* existing = findVariable(spec.name)) {
            // Same name again (a reload, or a second plugin): the first registration's value and
            // description stand. A later request to keep it in the config is honoured.
            if (spec.saveToCfg && !existing->spec.saveToCfg) {
                existing->spec.saveToCfg = true;
                restoreOrAppend(*existing);
            }
            return handleOf(*existing, owner);
        }
        auto v = std::make_unique<Variable>();
        v->spec = spec;
        v->createdBy = owner;
        v->value = spec.defaultValue;
        Variable* raw = v.get();
        variables.push_back(std::move(v));
        byName.emplace(spec.name, raw);
        if (spec.saveToCfg) restoreOrAppend(*raw);
        return handleOf(*raw, owner);
    }

    void removeVariables(PluginId owner) {
        for (auto it = variables.begin(); it != variables.end();) {
            if ((*it)->createdBy == owner) {
                byName.erase((*it)->spec.name);
                (*it)->boolCells.clear();
                (*it)->intCells.clear();
                forgotten.push_back(std::move(*it));
                it = variables.erase(it);
            } else {
                ++it;
            }
        }
    }

    // --- assignment

    void writeCells(Variable& v) {
        if (v.boolCells.empty() && v.intCells.empty()) return;
        bool b = readBool(v.value);
        int i = readInt(v.value);
        for (auto& c : v.boolCells) *c.cell = b;
        for (auto& c : v.intCells) *c.cell = i;
    }

    // The one place a value changes. Cells are written even when the text stays the same, so that a
    // cell a plugin edited by hand follows the variable again.
    void assign(Variable& v, const std::string& text, PluginId by) {
        bool changed = v.value != text;
        if (changed) v.value = text;
        writeCells(v);
        if (!changed) return;
        log(by, v.spec.name + " " + v.value, LogEntry::Kind::Change);
        for (std::size_t i = 0; i < hooks.size(); ++i) hooks[i](v.spec.name, v.value);
        if (v.spec.saveToCfg && byName.count(v.spec.name)) save();
    }

    std::string set(const std::string& name, const std::string& text, PluginId by) {
        Variable* v = findVariable(name);
        if (!v) return "Unknown variable \"" + name + "\"";
        std::string why = refusal(*v, text);
        if (!why.empty()) return why;
        assign(*v, text, by);
        return {};
    }

    // --- config file

    // Reads the config file. Anything but "there is none" that keeps it from being read makes the
    // console leave the file alone from then on: saving over a file it could not read would lose
    // whatever the file holds.
    void loadConfig() {
        config.clear();
        configUnreadable = false;
        if (configPath.empty()) return;
        std::string text;
        if (std::string why = readConfigFile(text); !why.empty()) {
            if (why != kNotFound) {
                configUnreadable = true;
                configFailure("Cannot read settings from " + configPath + ": " + why +
                              "; the file is left as it is and changes are not saved");
            }
            return;
        }
        // Editors on the game's platform start a text file with a byte-order mark; it is kept.
        configByteOrderMark = skipByteOrderMark(text);
        std::istringstream in(text);
        std::string line;
        int number = 0;
        while (std::getline(in, line)) {
            ++number;
            // `raw` keeps every byte of the line but its '\n' (a CR too), so that it is written back
            // exactly; parsing trims the CR away.
            if (number == 1) configLineEnd = !line.empty() && line.back() == '\r' ? "\r\n" : "\n";
            ConfigLine cl;
            cl.raw = line;
            cl.lineNumber = number;
            std::string why = parseConfigLine(line, cl);
            if (!why.empty())
                log(kArenaOwner, configPath + ":" + std::to_string(number) + ": " + why + "; line skipped",
                    LogEntry::Kind::Error);
            config.push_back(std::move(cl));
        }
    }

    // A failure to read or save the file: logged and kept for configErrors, once per reason (a
    // read-only file would otherwise say so at every change).
    void configFailure(const std::string& message) {
        if (!configErrors.empty() && configErrors.back() == message) return;
        configErrors.push_back(message);
        log(kArenaOwner, message, LogEntry::Kind::Error);
    }

    static constexpr const char* kNotFound = "not found";

    // The whole file into `text`; returns why it cannot be read (kNotFound when there is none).
    std::string readConfigFile(std::string& text) const {
        std::error_code ec;
        const auto status = std::filesystem::status(configPath, ec);
        if (status.type() == std::filesystem::file_type::not_found) return kNotFound;
        if (ec) return ec.message();
        if (status.type() == std::filesystem::file_type::directory) return "it is a directory";
        if (status.type() != std::filesystem::file_type::regular) return "it is not a regular file";
        errno = 0;
        std::FILE* file = std::fopen(configPath.c_str(), "rb");
        if (!file) return errno == ENOENT ? kNotFound : std::strerror(errno);
        char chunk[16384];
        std::size_t n = 0;
        while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) text.append(chunk, n);
        const bool failed = std::ferror(file) != 0;
        const int err = errno;
        std::fclose(file);
        if (failed) return err ? std::strerror(err) : "read error";
        return {};
    }

    // Fills `cl` for an entry; returns why the line is broken, or empty (entry, blank or comment).
    static std::string parseConfigLine(const std::string& line, ConfigLine& cl) {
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

    // A saved variable takes the config's value when it fits; otherwise it gets a line of its own.
    void restoreOrAppend(Variable& v) {
        if (configPath.empty()) return;
        const ConfigLine* found = nullptr;
        for (const auto& cl : config)
            if (cl.entry && cl.name == v.spec.name) found = &cl;  // the last one wins
        if (!found) {
            ConfigLine cl;
            cl.entry = true;
            cl.name = v.spec.name;
            cl.value = v.value;
            config.push_back(std::move(cl));
            return;
        }
        if (!fitsAtRegistration(v, found->value)) {
            log(kArenaOwner,
                configPath + ":" + std::to_string(found->lineNumber) + ": " + shown(found->value) +
                    " is not " + kindWord(kindOf(v)) + " for " + v.spec.name + "; default kept",
                LogEntry::Kind::Error);
            return;
        }
        v.value = found->value;
        writeCells(v);
    }

    // At registration a switch may still look like a number (its bool binding comes next), so a
    // number variable also takes "true"/"false" from the config.
    static bool fitsAtRegistration(const Variable& v, const std::string& text) {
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

    // Rewrites the whole file through a temporary file and rename, so that a crash mid-write never
    // leaves a truncated config behind. Lines the console does not own are kept as they were.
    void save() {
        if (configPath.empty() || configUnreadable) return;
        std::string text;
        for (const auto& cl : config) {
            Variable* v = cl.entry ? findVariable(cl.name) : nullptr;
            // A rewritten entry keeps its line's ending; a new one takes the file's.
            const std::string end = cl.raw.empty() ? configLineEnd : cl.raw.back() == '\r' ? "\r\n" : "\n";
            if (v && v->spec.saveToCfg)
                text += cl.name + " " + quotedValue(v->value) + end;
            else
                text += cl.raw.empty() && cl.entry ? cl.name + " " + quotedValue(cl.value) + end : cl.raw + "\n";
        }
        if (configByteOrderMark) text.insert(0, kByteOrderMark);
        if (std::string why; !platform::replaceFile(configPath, text, &why))
            configFailure("Cannot save settings to " + configPath + ": " + why);
    }

    // --- console input

    // Splits on blanks; "double quoted" words may hold blanks. False on an unclosed quote.
    static bool tokenise(const std::string& line, std::vector<std::string>& words) {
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
            words.push_back(std::move(word));
        }
        return true;
    }

    bool execute(const std::string& line, PluginId from) {
        log(from, line, LogEntry::Kind::Command);
        std::vector<std::string> words;
        if (!tokenise(line, words)) {
            log(from, "Missing closing quote in " + shown(line), LogEntry::Kind::Error);
            return false;
        }
        if (words.empty()) return true;
        const std::string& name = words[0];
        if (auto it = commands.find(name); it != commands.end()) {
            std::vector<std::string> args(words.begin() + 1, words.end());
            // Copy: the handler may register or replace commands while it runs.
            CommandHandler handler = it->second.handler;
            std::string message;
            try {
                message = handler(args);
            } catch (const std::exception& e) {
                message = name + " failed: " + e.what();
            } catch (...) {
                message = name + " failed with an unknown exception";
            }
            if (message.empty()) return true;
            log(from, message, LogEntry::Kind::Error);
            return false;
        }
        Variable* v = findVariable(name);
        if (!v) {
            log(from, "Unknown command or variable " + shown(name), LogEntry::Kind::Error);
            return false;
        }
        if (words.size() == 1) {
            log(from, name + " = " + quotedValue(v->value), LogEntry::Kind::Log);
            return true;
        }
        std::string value = words[1];
        for (std::size_t i = 2; i < words.size(); ++i) value += " " + words[i];
        std::string why = set(name, value, from);
        if (why.empty()) return true;
        log(from, why + "; " + name + " stays " + quotedValue(v->value), LogEntry::Kind::Error);
        return false;
    }
};

// --- Console ----------------------------------------------------------------------------------

Console::Console(std::string configPath) : impl_(std::make_unique<Impl>()) {
    impl_->configPath = std::move(configPath);
    impl_->loadConfig();
}

Console::~Console() = default;

host::CVarManagerApi* Console::attach(PluginId owner) {
    impl_->detached.erase(owner);
    auto& view = impl_->views[owner];
    if (!view) view = std::make_unique<Impl::View>(*impl_, owner);
    return view.get();
}

void Console::detach(PluginId owner) {
    if (owner != kArenaOwner) impl_->detached.insert(owner);
    for (auto& v : impl_->variables) {
        std::erase_if(v->boolCells, [owner](const auto& c) { return c.owner == owner; });
        std::erase_if(v->intCells, [owner](const auto& c) { return c.owner == owner; });
    }
    std::erase_if(impl_->commands, [owner](const auto& c) { return c.second.owner == owner; });
}

void Console::removeVariables(PluginId owner) { impl_->removeVariables(owner); }

host::CVarApi* Console::registerCvar(PluginId owner, const CvarSpec& spec) {
    return impl_->registerCvar(owner, spec);
}

host::CVarApi* Console::find(const std::string& name) { return impl_->handleFor(name, kArenaOwner); }

const CvarSpec* Console::spec(const std::string& name) const {
    auto* v = impl_->findVariable(name);
    return v ? &v->spec : nullptr;
}

CvarKind Console::kind(const std::string& name) const {
    auto* v = impl_->findVariable(name);
    return v ? Impl::kindOf(*v) : CvarKind::Text;
}

std::vector<std::string> Console::names() const {
    std::vector<std::string> out;
    out.reserve(impl_->variables.size());
    for (const auto& v : impl_->variables) out.push_back(v->spec.name);
    return out;
}

std::string Console::value(const std::string& name) const {
    auto* v = impl_->findVariable(name);
    return v ? v->value : std::string();
}

PluginId Console::creator(const std::string& name) const {
    auto* v = impl_->findVariable(name);
    return v ? v->createdBy : kArenaOwner;
}

std::string Console::set(const std::string& name, const std::string& text, PluginId by) {
    return impl_->set(name, text, by);
}

void Console::onChange(ChangeHook hook) {
    if (hook) impl_->hooks.push_back(std::move(hook));
}

void Console::registerCommand(const std::string& name, CommandHandler handler, PluginId owner) {
    if (!handler) return;
    impl_->commands[name] = Impl::Command{owner, std::move(handler)};
}

std::vector<std::string> Console::commandNames() const {
    std::vector<std::string> out;
    out.reserve(impl_->commands.size());
    for (const auto& c : impl_->commands) out.push_back(c.first);
    return out;
}

bool Console::execute(const std::string& line, PluginId from) { return impl_->execute(line, from); }

void Console::log(PluginId owner, const std::string& text, LogEntry::Kind kind) {
    impl_->log(owner, text, kind);
}

const std::vector<LogEntry>& Console::history() const { return impl_->history; }

void Console::traceInto(HostCallLog* log) { impl_->trace = log; }

std::size_t Console::lookups(PluginId owner) const {
    const auto it = impl_->lookups.find(owner);
    return it == impl_->lookups.end() ? 0 : it->second;
}

void Console::setTimeSource(std::function<double()> now) {
    impl_->now = now ? std::move(now) : [] { return 0.0; };
}

void Console::setEcho(bool echo) { impl_->echo = echo; }

const std::string& Console::configPath() const { return impl_->configPath; }

void Console::saveConfig() { impl_->save(); }

const std::vector<std::string>& Console::configErrors() const { return impl_->configErrors; }

}  // namespace arena
