// The game's own events on the timeline: what the world did, whatever the plugins draw.
//
// A `net` event is the ball going into the net (World::takeNetEntries), with the quadrant of the
// mouth it went in by, numbered as the target outline's quadrants are. It is the fact a scenario
// can wait for with any plugin; goals and targets (goal_tracker.h) are what Trevanto's drawing shows.
#pragma once

#include <vector>

#include "arena/session/timeline.h"
#include "arena/world/world.h"

namespace arena {

inline constexpr const char* kNetEvent = "net";

// The entries into the net since the last call, as timeline events at `time` (the frame's end).
std::vector<TimelineEvent> takeWorldEvents(World& world, double time);

}  // namespace arena
