// Fuzzes console input: every line of the input is typed at a console that holds variables of each
// kind (two of them bound to cells) and one command. Nothing crashes, a refusal keeps the old value,
// and a variable only ever holds text of its kind, which its cell follows.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "arena/console/console.h"

namespace {

arena::CvarSpec spec(const char* name, const char* value) {
    arena::CvarSpec s;
    s.name = name;
    s.defaultValue = value;
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    arena::Console console;
    auto enabled = std::make_shared<bool>(false);
    auto number = std::make_shared<int>(0);
    console.registerCvar(1, spec("shooting_enabled", "1"))->bindTo(enabled);
    console.registerCvar(1, spec("goal_reset_time", "4000"))->bindTo(number);
    console.registerCvar(1, spec("scoreboard_color", "#000000CC"));
    console.registerCvar(1, spec("whitelist_quadrant_1", "true"));
    console.registerCvar(1, spec("caption", "text"));
    int calls = 0;
    console.registerCommand("togglemenu", [&calls](const std::vector<std::string>& args) {
        ++calls;
        return args.size() == 1 ? std::string() : std::string("togglemenu takes one window name");
    });

    std::size_t start = 0;
    while (start <= input.size()) {
        std::size_t end = input.find('\n', start);
        if (end == std::string::npos) end = input.size();
        const std::string line = input.substr(start, end - start);
        const std::string before = console.value("goal_reset_time");
        const bool ok = console.execute(line);
        if (!ok && console.value("goal_reset_time") != before) std::abort();
        start = end + 1;
    }

    bool b = false;
    int i = 0;
    LinearColor c{};
    if (!arena::parseBool(console.value("shooting_enabled"), b) || b != *enabled) std::abort();
    if (!arena::parseInt(console.value("goal_reset_time"), i) || i != *number) std::abort();
    if (!arena::parseColour(console.value("scoreboard_color"), c)) std::abort();
    if (!arena::parseBool(console.value("whitelist_quadrant_1"), b)) std::abort();
    return 0;
}
