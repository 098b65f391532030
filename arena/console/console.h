// The arena's console: variables, commands and the log, as every loaded plugin sees them.
//
// Index
//  - CvarSpec             what a registration says
//  - LogEntry             one line of the console's history
//  - Console              variables (text values, typed reads, bindings), commands, log, config
//
// CvarKind (how the console reads a variable's text) and the typed reads parseBool, parseInt,
// parseColour and formatColour are in value_text.h, which this file includes.
//
// Values are text. Typed reads: "1"/"true" are true and "0"/"false" false; decimal integers;
// colours "#RRGGBB" (opaque) and "#RRGGBBAA" on the 0..255 scale. A variable's kind decides what
// console input it accepts: Colour when its default starts with '#', Bool when its default is
// "true"/"false" or it is bound to a bool cell, Int when its default is a decimal integer or it is
// bound to an int cell, Text otherwise. A plugin's setValue is never refused (it knows its own types).
//
// Every plugin reaches the console through its own view (attach), so that what it hands the console
// (bindings, commands) can be dropped when it is unloaded while the variables and values stay.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "arena/base/host_calls.h"
#include "arena/base/plugin_id.h"
#include "arena/console/value_text.h"
#include "host/host_api.h"

namespace arena {

struct CvarSpec {
    std::string name;
    std::string defaultValue;
    std::string description;
    bool searchable = true;
    bool hasMin = false;
    float min = 0.0f;
    bool hasMax = false;
    float max = 0.0f;
    bool saveToCfg = false;
};

struct LogEntry {
    enum class Kind { Log, Command, Change, Error };
    Kind kind;
    PluginId owner;        // who logged, sent the command or changed the variable
    std::string text;      // Change: "NAME VALUE"
    double time;           // simulated seconds (see setTimeSource)
    bool refused = false;  // Command: the console refused the line (its error follows it)
};

class Console {
public:
    // Handler result: empty on success, else the message to show. Arguments exclude the name.
    using CommandHandler = std::function<std::string(const std::vector<std::string>& args)>;
    using ChangeHook = std::function<void(const std::string& name, const std::string& value)>;

    // Variables registered with saveToCfg are kept in configPath (empty: nothing is kept) and
    // restored when registered again. Lines that do not parse are reported and skipped.
    explicit Console(std::string configPath = "");
    ~Console();
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    // --- plugins
    // The plugin's view. It stays valid for the console's lifetime (a module's static handle may
    // outlive the plugin); after detach it still answers, but binds nothing new.
    host::CVarManagerApi* attach(PluginId owner);
    void detach(PluginId owner);  // drops its bindings and commands; variables and values stay
    // Forgets the variables that `owner` created (for a load that failed half-way). Handles to
    // them stay valid but reach nothing the console lists or saves.
    void removeVariables(PluginId owner);

    // --- variables
    // An existing name returns the existing variable and keeps its value.
    host::CVarApi* registerCvar(PluginId owner, const CvarSpec& spec);
    host::CVarApi* find(const std::string& name);  // null if unknown (arena-side view)
    const CvarSpec* spec(const std::string& name) const;
    CvarKind kind(const std::string& name) const;
    std::vector<std::string> names() const;            // registration order
    std::string value(const std::string& name) const;  // "" if unknown
    PluginId creator(const std::string& name) const;   // who registered it first (kArenaOwner if unknown)
    // As typed at the console: refused (message returned, old value kept) when the name is unknown
    // or the text does not parse for the variable's kind. Empty result on success.
    std::string set(const std::string& name, const std::string& text, PluginId by = kArenaOwner);
    void onChange(ChangeHook hook);

    // --- commands and input
    // `usage` is what `help NAME` shows: "NAME ARGS: what it does".
    void registerCommand(const std::string& name, CommandHandler handler, PluginId owner = kArenaOwner,
                         std::string usage = {});
    std::vector<std::string> commandNames() const;                   // sorted
    const std::string* commandUsage(const std::string& name) const;  // null when no such command
    // One console line: "NAME" logs the value, "NAME VALUE" sets it, "COMMAND ARGS..." runs the
    // command. Refusals are logged as errors. Returns true on success.
    bool execute(const std::string& line, PluginId from = kArenaOwner);

    // --- log
    void log(PluginId owner, const std::string& text, LogEntry::Kind kind = LogEntry::Kind::Log);
    // Logs a line as an error under its plugin's id: what the plugin boundary reports through.
    std::function<void(PluginId, const std::string&)> errorLog();
    // The latest entries (kLogKeepLines, kLogKeepBytes in console_log.h); history()[i] is entry
    // number logDropped() + i of all ever logged.
    const std::vector<LogEntry>& history() const;
    std::size_t logDropped() const;       // entries dropped from the front to keep within the bound
    std::size_t logDroppedBytes() const;  // their text
    // How many times the plugin looked a variable up by name: every read or write of a variable
    // that is not bound to a cell starts with one.
    std::size_t lookups(PluginId owner) const;
    // The plugins' calls on their views and handles also go to `log` while it is on (null: none).
    void traceInto(HostCallLog* log);
    void setTimeSource(std::function<double()> now);
    void setEcho(bool echo);  // also print log lines to stdout

    // --- config file
    const std::string& configPath() const;
    void saveConfig();  // also called after every change of a saved variable
    // Every failure to read or to save the config file, as logged ("Cannot read settings from ...",
    // "Cannot save settings to ..."). A file that exists but cannot be read is never written. A run
    // whose settings were not kept must say so and fail.
    const std::vector<std::string>& configErrors() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace arena
