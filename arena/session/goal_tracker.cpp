// Goals and targets from frame to frame.
#include "arena/session/goal_tracker.h"

#include <string>

namespace arena {

// Compares each view with the previous one in last_, so frames must come once each and in order.
std::vector<TimelineEvent> GoalTracker::see(const SessionView& view, double time) {
    std::vector<TimelineEvent> events;
    // Tested before the goal below, so a goal's newTargetDue_ takes effect from the next frame. An
    // unclear target, 0, leaves knownTarget_ alone.
    if (view.target != 0 && (view.target != knownTarget_ || (newTargetDue_ && !view.outlineScored))) {
        TimelineEvent e;
        e.time = time;
        e.kind = "target";
        e.quadrant = view.target;
        e.text = "target quadrant " + std::to_string(view.target);
        events.push_back(std::move(e));
        knownTarget_ = view.target;
        newTargetDue_ = false;
    }
    // An unreadable count, -1, in either frame falls back to banner and outline. A count that
    // drops, say 3 to 0, is no goal.
    const bool counted = view.scoreboard && last_.scoreboard && view.goals >= 0 && last_.goals >= 0;
    const bool goal = counted ? view.goals > last_.goals
                              : (view.banner && !last_.banner) ||
                                    (view.outlineScored && last_.target != 0 && !last_.outlineScored);
    if (goal) {
        newTargetDue_ = true;
        TimelineEvent e;
        e.time = time;
        e.kind = "goal";
        e.quadrant = view.target;
        e.goals = view.goals;
        e.text = std::string(PluginDrawing::kBanner) + (view.goals >= 0 ? " goals " + std::to_string(view.goals) : "");
        events.push_back(std::move(e));
    }
    last_ = view;
    return events;
}

}  // namespace arena
