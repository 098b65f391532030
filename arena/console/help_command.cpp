// The console's `help`. Everything it shows is read from the console as it is now, so that a
// variable a plugin registered a moment ago and a command a session added are listed too.
#include "arena/console/help_command.h"

#include "arena/console/value_text.h"

namespace arena {

namespace {

using value_text::quotedValue;
using value_text::shown;

std::string commandLine(const Console& console, const std::string& name) {
    const std::string* usage = console.commandUsage(name);
    return usage && !usage->empty() ? *usage : name + ": a command (it gives no usage)";
}

std::string variableLine(const Console& console, const std::string& name) {
    const CvarSpec* spec = console.spec(name);
    std::string line = name + " = " + quotedValue(console.value(name));
    if (!spec) return line;
    line += " (default " + quotedValue(spec->defaultValue) + ")";
    if (!spec->description.empty()) line += ": " + spec->description;
    return line;
}

}  // namespace

std::string help(Console& console, const std::vector<std::string>& args) {
    if (args.size() > 1) return std::string("usage: ") + kHelpUsage;
    if (args.size() == 1) {
        const std::string& name = args[0];
        if (console.commandUsage(name)) console.log(kArenaOwner, commandLine(console, name));
        else if (console.spec(name)) console.log(kArenaOwner, variableLine(console, name));
        else return "help: no command or variable is called " + shown(name) + " (help lists them)";
        return {};
    }
    console.log(kArenaOwner, "Commands:");
    for (const std::string& name : console.commandNames()) console.log(kArenaOwner, "  " + commandLine(console, name));
    const std::vector<std::string> names = console.names();
    console.log(kArenaOwner, names.empty() ? std::string("No variables yet (a plugin registers its own when it loads)")
                                           : "Variables (NAME shows the value, NAME VALUE sets it):");
    for (const std::string& name : names) console.log(kArenaOwner, "  " + variableLine(console, name));
    return {};
}

}  // namespace arena
