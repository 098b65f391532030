// The arena a session plays in.
#include "arena/session/session_arena.h"

#include "arena/picture/painter.h"

namespace arena {

ArenaOptions sessionArenaOptions(const SessionArena& session) {
    ArenaOptions o;
    o.canvasSize = session.size;
    o.framesPerSecond = session.fps;
    o.configPath = session.configPath;
    o.recordCanvas = true;    // the session reads goals and targets from what the plugin draws
    o.simulatedClock = true;  // one clock: the plugin's steady clock, timeouts and physics read game time
    o.randomSeed = session.seed;
    o.seedRequired = session.seedRequired;
    return o;
}

std::unique_ptr<Arena> makeSessionArena(const ArenaOptions& options) {
    auto arena = std::make_unique<Arena>(options);
    Arena& a = *arena;
    a.paintWorld = [&a](ImDrawList& drawList, const Projector& projector) { paintWorld(drawList, projector, a.world()); };
    return arena;
}

}  // namespace arena
