// The arena a session plays in, set up alike for `arena run` and `arena play`: canvas calls
// recorded (goals and targets are read from what the plugin draws), the simulated clock, the
// random device's seed, and the world painted beneath the plugins' drawing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "arena/core/arena.h"

namespace arena {

struct SessionArena {
    Vector2 size{1920, 1080};
    double fps = 120.0;       // a scripted frame's rate (a live frame measures its own length)
    std::string configPath;   // empty: settings are not kept
    std::uint32_t seed = 0;
    bool seedRequired = false;  // a seed asked for is kept, or the module is refused
};

// The options of such an arena, for a caller to add its own (a font) before making it.
ArenaOptions sessionArenaOptions(const SessionArena& session);
// The arena, its world painted.
std::unique_ptr<Arena> makeSessionArena(const ArenaOptions& options);

}  // namespace arena
