// The arena a session plays in, set up alike for `arena run` and `arena play`: canvas calls
// recorded (goals and targets are read from what the plugin draws), the simulated clock, the
// random device's seed, and the world painted beneath the plugins' drawing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "arena/core/arena.h"
#include "arena/session/session_settings.h"

namespace arena {

// The options of such an arena for `settings`, with the random device's `seed` (`seedRequired`: a
// seed asked for is kept, or the module is refused), for a caller to add its own (a font) before
// making it.
ArenaOptions sessionArenaOptions(const SessionSettings& settings, std::uint32_t seed, bool seedRequired);
// The arena, its world painted.
std::unique_ptr<Arena> makeSessionArena(const ArenaOptions& options);

}  // namespace arena
