// The game's own events.
#include "arena/session/world_events.h"

#include <string>

namespace arena {

// Turns each net entry taken from the world into one timeline event, in the order received;
// entries taken together share the caller's time, and none yields an empty list.
std::vector<TimelineEvent> takeWorldEvents(World& world, double time) {
    std::vector<TimelineEvent> events;
    for (int quadrant : world.takeNetEntries()) {
        TimelineEvent e;
        e.time = time;
        e.kind = kNetEvent;
        e.by = "game";
        e.quadrant = quadrant;
        e.text = "ball in the net, quadrant " + std::to_string(quadrant);
        events.push_back(std::move(e));
    }
    return events;
}

}  // namespace arena
