// The settings a session is made with, one struct for `arena run` and `arena play`: the module, the
// canvas, the frame rate, the settings file, the seed and the command line as given. RunOptions and
// PlayOptions add what is theirs alone; the command lines that repeat, watch or hand on a run are
// built from these (command_line.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/types.h"

namespace arena {

inline constexpr Vector2 kDefaultSize{1920, 1080};
inline constexpr double kDefaultFps = 120.0;

struct SessionSettings {
    std::string modulePath;
    // Modules loaded after modulePath, side by side in this order (unloaded in reverse), as the
    // real host loads several plugins.
    std::vector<std::string> moreModulePaths;
    // The modules were named on the command line (--module): they override a scenario's `module`
    // lines. Otherwise a scenario that names modules runs with those.
    bool modulesGiven = false;
    Vector2 size = kDefaultSize;           // the canvas: the pictures of a run, the window of play
    double fps = kDefaultFps;              // a scripted frame's rate, frames per second of game time
    std::string configPath;                // empty: settings are not kept
    std::optional<std::uint32_t> seed;     // --seed: overrides the scenario's; none there either: drawn
    std::vector<std::string> commandLine;  // argv as given: the report's, and what a repeat starts from
};

// modulePath, then moreModulePaths.
inline std::vector<std::string> allModules(const SessionSettings& s) {
    std::vector<std::string> all{s.modulePath};
    all.insert(all.end(), s.moreModulePaths.begin(), s.moreModulePaths.end());
    return all;
}

}  // namespace arena
