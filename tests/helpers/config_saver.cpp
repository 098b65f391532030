// Saves the config file named on its command line over and over — each save a new value of `n` after
// 20 KB of padding, so that a save takes a while — until it is killed. The Windows config tests kill
// it in the middle of saves (the POSIX tests fork a saver instead).
#include <string>

#include "arena/console/console.h"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    arena::Console console(argv[1]);
    auto variable = [&](const char* name, std::string value) {
        arena::CvarSpec spec;
        spec.name = name;
        spec.defaultValue = std::move(value);
        spec.saveToCfg = true;
        console.registerCvar(1, spec);
    };
    variable("pad", std::string(20000, 'x'));
    variable("n", "0");
    for (long i = 0;; ++i) console.execute("n " + std::to_string(i));
}
