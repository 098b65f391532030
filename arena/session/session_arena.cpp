// The arena a session plays in.
#include "arena/session/session_arena.h"

#include "arena/picture/painter.h"

namespace arena {

ArenaOptions sessionArenaOptions(const SessionSettings& settings, std::uint32_t seed, bool seedRequired) {
    ArenaOptions o;
    o.canvasSize = settings.size;
    o.framesPerSecond = settings.fps;
    o.configPath = settings.configPath;
    o.recordCanvas = true;    // the session reads goals and targets from what the plugin draws
    o.simulatedClock = true;  // one clock: the plugin's steady clock, timeouts and physics read game time
    o.randomSeed = seed;
    o.seedRequired = seedRequired;
    return o;
}

std::unique_ptr<Arena> makeSessionArena(const ArenaOptions& options) {
    auto arena = std::make_unique<Arena>(options);
    Arena& a = *arena;
    a.paintWorld = [&a](ImDrawList& drawList, const Projector& projector) {
        paintWorld(drawList, projector, a.world());
    };
    return arena;
}

}  // namespace arena
