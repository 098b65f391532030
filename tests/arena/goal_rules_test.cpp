// Trevanto's goal rules frame to frame (arena/scenario/goal_rules.h), from pairs of frames as the
// drawing observer reads them: each row a frame before, a frame after, and the rule broken (or none).
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>

#include "arena/scenario/goal_rules.h"

namespace {

using arena::GameMode;
using arena::GoalRuleFrame;
using arena::GoalRuleState;

// A frame showing the outline on `target` (0: none), green or white, and the scoreboard's count
// (-1: no scoreboard).
GoalRuleFrame Shown(double time, int target, bool green, int goals, std::optional<Vector> ball, int resetMs = 4000) {
    GoalRuleFrame f;
    f.time = time;
    f.view.target = target;
    f.view.outlineScored = green;
    // The banner follows the outline, so a frame built here agrees with itself; a row that wants
    // them to differ has to change the field afterwards.
    f.view.banner = green;
    f.view.scoreboard = goals >= 0;
    f.view.goals = goals;
    f.ball = ball;
    f.resetTimeMs = resetMs;
    return f;
}

const Vector kInOne{440.0f, 5200.0f, 450.0f};  // in quadrant 1's box only
const Vector kOnPitch{0.0f, 3000.0f, 93.0f};

// The state is what earlier frames left behind, such as a reset still waiting; {} starts a row
// with the defaults.
struct Pair {
    const char* name;
    GoalRuleFrame before, after;
    GoalRuleState state;
    const char* broken;  // a part of what is said; "" when no rule is broken
};
// GoogleTest finds this by argument type and prints a row's name when it fails, instead of the
// bytes of the struct.
void PrintTo(const Pair& p, std::ostream* os) { *os << p.name; }

// In order: a reset is waiting, the goal fell at 0.0 s, and the reset is due at the given time.
// The goal's time shows up in a message expected below, "the goal at 0.000000 s".
GoalRuleState PendingUntil(double due) { return {true, 0.0, due}; }
// A reset waiting, with only quadrant `q` allowed at the goal.
GoalRuleState PendingOnly(double due, int q) {
    GoalRuleState s{true, 0.0, due};
    // Index 0 is quadrant 1, so q = 2 gives {false, true, false, false}.
    s.allowed = {q == 1, q == 2, q == 3, q == 4};
    return s;
}
// A frame outside practice: no target, no outline and no scoreboard, only the ball.
GoalRuleFrame InOther(double time) {
    GoalRuleFrame f = Shown(time, 0, false, -1, kOnPitch);
    f.mode = GameMode::Other;
    return f;
}
// A frame whose whitelist allows only `q` (0: none allowed).
GoalRuleFrame Allowing(GoalRuleFrame f, int q) {
    f.allowed = {q == 1, q == 2, q == 3, q == 4};
    return f;
}

class GoalRules : public testing::TestWithParam<Pair> {};

TEST_P(GoalRules, SayWhatAFrameBreaks) {
    // A copy, because goalRuleBroken updates the state it is given and the parameter is const.
    Pair p = GetParam();
    const std::string said = arena::goalRuleBroken(p.before, p.after, p.state);
    // An empty text is found in every string, so rows that break no rule need an exact comparison;
    // with find alone they would pass whatever was said.
    if (std::string(p.broken).empty()) EXPECT_EQ(said, "");
    else EXPECT_NE(said.find(p.broken), std::string::npos) << said;
}

// Frames are about 0.01 s apart, and a waiting reset is due at 5.0 in nearly every row that has
// one. White at 5.0 is on time, since the due moment itself counts, and white at 4.01 is early.
// Green at 5.0 and still green at 5.01 is late, unless the ball is in the box and the count goes
// up, which is a new goal. The last argument turns each row's name into its test name, so names
// must be unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Frames, GoalRules,
    testing::Values(Pair{"GoalOnEntry", Shown(1.0, 1, false, 0, kOnPitch), Shown(1.01, 1, true, 1, kInOne), {}, ""},
                    Pair{"NoGoalOnEntry",
                         Shown(1.0, 1, false, 0, kOnPitch),
                         Shown(1.01, 1, false, 0, kInOne),
                         {},
                         "no goal is shown"},
                    Pair{"GoalWithoutTheBall",
                         Shown(1.0, 1, false, 0, kOnPitch),
                         Shown(1.01, 1, true, 1, kOnPitch),
                         {},
                         "with the ball outside its box"},
                    Pair{"TwoGoalsAtOnce",
                         Shown(1.0, 1, false, 0, kOnPitch),
                         Shown(1.01, 1, true, 2, kInOne),
                         {},
                         "from Goals: 0 to Goals: 2 with one goal scored"},
                    Pair{"CountedTwiceWhileGreen", Shown(1.0, 1, true, 1, kInOne), Shown(1.01, 1, true, 2, kInOne),
                         PendingUntil(5.0), "while the outline stayed green"},
                    Pair{"GreenWhileTheResetWaits", Shown(1.0, 1, true, 1, kInOne), Shown(1.01, 1, true, 1, kInOne),
                         PendingUntil(5.0), ""},
                    Pair{"BannerWithWhite",
                         Shown(1.0, 1, false, 0, kOnPitch),
                         [] {
                             GoalRuleFrame f = Shown(1.01, 1, false, 0, kOnPitch);
                             // Set after the call, as Shown ties the banner to the outline and
                             // would give false here.
                             f.view.banner = true;
                             return f;
                         }(),
                         {},
                         "SCORE! is drawn beside a white outline"},
                    Pair{"ResetOnTime", Shown(4.99, 1, true, 1, kOnPitch), Shown(5.0, 3, false, 1, kOnPitch),
                         PendingUntil(5.0), ""},
                    Pair{"ResetEarly", Shown(4.0, 1, true, 1, kOnPitch), Shown(4.01, 3, false, 1, kOnPitch),
                         PendingUntil(5.0), "before the reset was due"},
                    Pair{"ResetLate", Shown(5.0, 1, true, 1, kOnPitch), Shown(5.01, 1, true, 1, kOnPitch),
                         PendingUntil(5.0), "still green at 5.01"},
                    Pair{"ANewGoalAsTheResetComes", Shown(4.99, 1, true, 1, kInOne), Shown(5.0, 1, true, 2, kInOne),
                         PendingUntil(5.0), ""},
                    Pair{"BackInPracticeANewCount",
                         [] {
                             GoalRuleFrame f = Shown(1.0, 0, false, -1, kOnPitch);
                             // Coming from outside practice, the next frame belongs to a new
                             // drill, so a count of 3 with a white outline is refused. The rows
                             // further down accept 0, or 1 when the ball is in the box in that
                             // first frame.
                             f.mode = GameMode::Other;
                             return f;
                         }(),
                         Shown(1.01, 1, false, 3, kOnPitch),
                         {},
                         "not a new drill's count"},
                    Pair{"ResetToAQuadrantNotAllowed", Shown(4.99, 1, true, 1, kOnPitch),
                         Shown(5.0, 3, false, 1, kOnPitch), PendingOnly(5.0, 2),
                         "the next target is quadrant 3, not one allowed at the goal (2)"},
                    Pair{"ResetToTheQuadrantAllowed", Shown(4.99, 1, true, 1, kOnPitch),
                         Shown(5.0, 2, false, 1, kOnPitch), PendingOnly(5.0, 2), ""},
                    Pair{"ResetWithTheBallInANewTargetNotAllowed", Shown(4.99, 1, true, 1, kInOne),
                         Shown(5.0, 1, true, 2, kInOne), PendingOnly(5.0, 4), "not one allowed at the goal (4)"},
                    Pair{"BackInPracticeAGoalFromBeforeLeavingNotCounted", InOther(2.0),
                         Shown(2.01, 1, true, 1, kOnPitch), PendingUntil(5.0),
                         "(the goal at 0.000000 s was before leaving)"},
                    Pair{"BackInPracticeAGoalFromBeforeLeavingStillGreen", InOther(2.0),
                         Shown(2.01, 1, true, 0, kOnPitch), PendingUntil(5.0), ""},
                    Pair{"BackInPracticeAGoalInTheFirstFrame", InOther(2.0), Shown(2.01, 1, true, 1, kInOne), {}, ""}),
    [](const testing::TestParamInfo<Pair>& info) { return std::string(info.param.name); });

// The quadrants allowed are those of the goal's frame; none allowed means all four.
TEST(GoalRulesState, AGoalKeepsTheQuadrantsAllowedInItsFrame) {
    // One state goes through both calls, as it would from frame to frame: the first call records
    // the goal, the second judges the reset against what was recorded.
    GoalRuleState state;
    // Called for what it writes into the state; the 3 is the whitelist of the frame in which the
    // goal falls.
    arena::goalRuleBroken(Shown(1.0, 1, false, 0, kOnPitch), Allowing(Shown(1.5, 1, true, 1, kInOne), 3), state);
    EXPECT_EQ(state.allowed, (std::array<bool, 4>{false, false, true, false}));
    // Changed while the reset waits: the goal's quadrants still decide.
    EXPECT_NE(arena::goalRuleBroken(Shown(5.4, 1, true, 1, kOnPitch), Allowing(Shown(5.5, 1, false, 1, kOnPitch), 1),
                                    state)
                  .find("not one allowed at the goal (3)"),
              std::string::npos);
    // A fresh state, so that nothing recorded above can decide the result.
    GoalRuleState none;
    // With 0 the whitelist is four times false, yet the state is expected to hold four times true;
    // copied as it is, it would leave no quadrant for the next target.
    arena::goalRuleBroken(Shown(1.0, 1, false, 0, kOnPitch), Allowing(Shown(1.5, 1, true, 1, kInOne), 0), none);
    EXPECT_EQ(none.allowed, (std::array<bool, 4>{true, true, true, true}));
}

TEST(GoalRulesState, AGoalSetsTheResetDueAfterGoalResetTime) {
    GoalRuleState state;
    // The ball enters the box as the outline turns green and the count goes from 0 to 1, so no
    // rule is broken and the state alone shows the goal.
    EXPECT_EQ(arena::goalRuleBroken(Shown(1.0, 1, false, 0, kOnPitch), Shown(1.5, 1, true, 1, kInOne, 1500), state),
              "");
    EXPECT_TRUE(state.pending);
    // 1500 ms after a goal at 1.5 s makes 3.0. The delay is written as a float widened to double;
    // 1.5 is exact in both, so the sum is too.
    EXPECT_DOUBLE_EQ(state.due, 1.5 + static_cast<double>(1.5f));
    // Zero or less: due at once, so the next frame is white again.
    GoalRuleState now;
    // A delay of -20 ms counts as none: the reset is due at 1.5, the goal's own time, and not at
    // 1.48.
    arena::goalRuleBroken(Shown(1.0, 1, false, 0, kOnPitch), Shown(1.5, 1, true, 1, kInOne, -20), now);
    EXPECT_DOUBLE_EQ(now.due, 1.5);
}

}  // namespace
