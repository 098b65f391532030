// Goals and targets as the plugin's drawing shows them, frame after frame: the one place where
// what a frame shows becomes goal and target events, for `arena run` and `arena play` alike.
//
// A target is announced when the outline first shows, when it moves to another quadrant, and when
// it turns white again after a goal (the next target may be the same quadrant). A goal is a frame
// that shows one the frame before did not: the banner appears, the white outline turns green, or
// the scoreboard's count rises. Any one of them is enough, so a build whose banner reads otherwise,
// or whose scoreboard is off, still has its goals counted; the plugin shows all three in one frame,
// so a goal is counted once.
#pragma once

#include <vector>

#include "arena/session/drawing_observer.h"
#include "arena/session/timeline.h"

namespace arena {

class GoalTracker {
public:
    // Takes one frame's view; returns the events it adds (a target, then a goal), at `time`.
    std::vector<TimelineEvent> see(const SessionView& view, double time);

    const SessionView& last() const { return last_; }  // the last frame seen
    int target() const { return knownTarget_; }          // the last target announced, 0: none yet

private:
    SessionView last_;
    int knownTarget_ = 0;
    bool newTargetDue_ = false;  // a goal was seen: the next white outline is the next target
};

}  // namespace arena
