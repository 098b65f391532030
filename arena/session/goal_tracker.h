// Goals and targets as the plugin's drawing shows them, frame after frame: the one place where
// what a frame shows becomes goal and target events, for `arena run` and `arena play` alike.
//
// A target is announced when the outline first shows, when it moves to another quadrant, and when
// it turns white again after a goal (the next target may be the same quadrant).
//
// A goal is a frame that shows one the frame before did not. Where the scoreboard shows in both
// frames, its count says so: it rises. Otherwise the banner appears or the white outline turns
// green. So a build whose banner reads otherwise still has its goals counted where the scoreboard
// or the outline shows them, and a banner that comes back with the ball (it is drawn only while
// there is a ball) is not a second goal while the scoreboard shows the count stayed.
#pragma once

#include <vector>

#include "arena/session/drawing_observer.h"
#include "arena/session/timeline.h"

namespace arena {

class GoalTracker {
public:
    // Takes one frame's view; returns the events it adds (a target, then a goal), at `time`.
    std::vector<TimelineEvent> see(const SessionView& view, double time);

    int target() const { return knownTarget_; }  // the last target announced, 0: none yet

private:
    SessionView last_;
    int knownTarget_ = 0;
    bool newTargetDue_ = false;  // a goal was seen: the next white outline is the next target
};

}  // namespace arena
