// Trevanto's goal rules read frame to frame from its drawing and the world's ball, for the check
// `expect trevanto goals` (and so for `always expect trevanto goals`): what the drawing of one
// frame must show given the frame before it.
//
//  - a white outline on quadrant Q, and the ball inside Q's detection box in the next frame (the
//    outline still on Q): that frame shows the goal: green outline, SCORE!, one goal more;
//  - the ball outside Q's box: no goal (white, the same count);
//  - while the outline stays green on one quadrant the count does not rise (a goal counts once),
//    but for a new goal in the frame its reset is due (the reset and the ball still in the new
//    target's box fall between two frames);
//  - the outline turns white again in the first frame at or after goal_reset_time from the goal
//    (the variable's value in the goal's frame), neither before nor after;
//  - SCORE! is drawn exactly when the outline is green;
//  - the new target after a reset is one of the quadrants allowed at the goal (whitelist_quadrant_1..4
//    in the goal's frame; all four when none is);
//  - back in a practice mode from another: the drill starts again, the scoreboard counts from 0
//    (a goal still green from before leaving is not counted again).
//
// These are Trevanto's readings (drawing_observer.h), named as such: a plugin that draws no outline
// or scoreboard meets none of the rules' conditions, so nothing is checked for it.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "arena/session/drawing_observer.h"
#include "arena/world/game_mode.h"
#include "host/types.h"

namespace arena {

struct GoalRuleFrame {
    SessionView view;
    GameMode mode = GameMode::Freeplay;
    std::optional<Vector> ball;
    double time = 0.0;                                    // game seconds
    int resetTimeMs = 4000;                               // goal_reset_time in this frame
    std::array<bool, 4> allowed{true, true, true, true};  // whitelist_quadrant_1..4 in this frame
};

// The last goal shown: when, and when its reset is due.
struct GoalRuleState {
    bool pending = false;
    double goalTime = 0.0, due = 0.0;
    std::array<bool, 4> allowed{true, true, true, true};  // the quadrants the next target may be
};

// Whether the ball's centre lies in quadrant `q`'s detection box (the quadrant widened by 50 units
// on every side, 50 to 100 units behind the mouth; bounds inclusive).
bool insideDetectionBox(int q, Vector ball);

// What rule `cur` breaks after `prev`; empty when none. `state` follows the goals shown.
std::string goalRuleBroken(const GoalRuleFrame& prev, const GoalRuleFrame& cur, GoalRuleState& state);

}  // namespace arena
