// Console input: the command table, and tokenising and running one console line (a command, or a
// variable read or set).
#pragma once

#include <map>
#include <string>
#include <vector>

#include "arena/console/console.h"
#include "arena/console/console_log.h"
#include "arena/console/variable_store.h"

namespace arena {

class Commands {
public:
    Commands(ConsoleLog& log, VariableStore& variables) : log_(log), variables_(variables) {}
    Commands(const Commands&) = delete;
    Commands& operator=(const Commands&) = delete;

    // `usage`: what `help NAME` shows ("togglemenu KEY: ..."). A null handler is ignored.
    void add(const std::string& name, Console::CommandHandler handler, PluginId owner, std::string usage = {});
    void drop(PluginId owner);                                // every command `owner` registered
    std::vector<std::string> names() const;                   // sorted
    const std::string* usage(const std::string& name) const;  // null when no such command
    // One console line: "NAME" logs the value, "NAME VALUE" sets it, "COMMAND ARGS..." runs the
    // command. Refusals are logged as errors. Returns true on success.
    bool execute(const std::string& line, PluginId from);

private:
    bool run(const std::string& line, PluginId from);

    struct Command {
        PluginId owner;
        Console::CommandHandler handler;
        std::string usage;
    };

    ConsoleLog& log_;
    VariableStore& variables_;
    std::map<std::string, Command, std::less<>> commands_;
};

}  // namespace arena
