// Shooting practice through the arena with the real module: the mode gate, the drill, goal
// detection, the banner, goal handling and the next target.
//
// Index
//  - PluginPracticeModeGate     nothing outside freeplay and custom training; the drill resets
//                               there
//  - PluginPracticeDrill        starts with the first practice frame that has a ball
//  - PluginPracticeDetectionBox inclusive bounds, only the target's box counts
//  - PluginPracticeGoal         counted once, green outline and banner in the goal's own frame
//  - PluginPracticeNextTarget   whitelist, reset after goal_reset_time, leaving practice during the
//                               delay
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>

#include "support/plugin_fixture.h"
#include "support/readable.h"

namespace {

using plugin_test::ExactArena;
using plugin_test::Kind;
using plugin_test::PluginArena;
using plugin_test::SameColor;

// Ball positions inside each quadrant's detection box, well clear of the others' boxes.
const Vector kInQuadrant[5] = {
    {}, {440.0f, 5200.0f, 450.0f}, {-440.0f, 5200.0f, 450.0f}, {-440.0f, 5200.0f, 150.0f}, {440.0f, 5200.0f, 150.0f}};
// Y = 0 is far short of the slab from 5170 to 5220 behind the net, so a frame with the ball here
// counts no goal whatever the target is.
const Vector kKickoff{0.0f, 0.0f, 93.0f};

// --- PluginPracticeModeGate -------------------------------------------------------------------
class PluginPracticeModeGate : public PluginArena {};

// Both optional drawings, the aiming line and the scoreboard background, are switched on first, so
// the empty canvas in the other mode covers them as well as the outline and the texts.
TEST_F(PluginPracticeModeGate, OutsidePracticeModesNothingIsDrawnAndTheDrillResets) {
    Set("show_ball_to_net_line", "1");
    Set("scoreboard_show_background", "1");
    // Written straight into the object so that the drop to 0 below can only come from the drill's
    // reset; a count that was still 0 would prove nothing.
    plugin->goalCount = 4;
    sim.frame();
    ASSERT_TRUE(plugin->drillStarted);
    ASSERT_FALSE(sim.canvasCalls().empty());

    sim.world().mode = arena::GameMode::Other;
    sim.frame();
    EXPECT_TRUE(sim.canvasCalls().empty());
    EXPECT_FALSE(plugin->drillStarted);
    EXPECT_EQ(plugin->goalCount, 0);
    // Exact equality works because the clock is the arena's simulated one and stands still between
    // the frame and this check. It shows that the start time is set to the current frame outside
    // practice modes, not left at its old value.
    EXPECT_EQ(plugin->drillStartTime, std::chrono::steady_clock::now());

    // Custom training is a practice mode too: a new drill starts with the first frame.
    sim.world().mode = arena::GameMode::CustomTraining;
    sim.frame();
    EXPECT_TRUE(plugin->drillStarted);
    EXPECT_FALSE(Calls(Kind::DrawLineWidth).empty());
    // The scoreboard background is made of two triangles, so this shows that the scoreboard is
    // back along with the outline.
    EXPECT_EQ(Calls(Kind::FillTriangle).size(), 2u);
}

TEST_F(PluginPracticeModeGate, PracticeOffDrawsOnlyTheAimingLine) {
    Set("shooting_enabled", "0");
    sim.frame();
    EXPECT_TRUE(sim.canvasCalls().empty());  // no outline, no scoreboard
    EXPECT_FALSE(plugin->drillStarted);

    // The aiming line has its own switch and does not depend on shooting_enabled. The outline uses
    // the same draw call, so the colour check in the loop is what tells the two apart.
    Set("show_ball_to_net_line", "1");
    sim.frame();
    const auto lines = Calls(Kind::DrawLineWidth);
    EXPECT_FALSE(lines.empty());
    for (const auto& line : lines) EXPECT_TRUE(SameColor(line.color, plugin_test::kArcColor));
    EXPECT_TRUE(Texts().empty());
}

// --- PluginPracticeDrill ----------------------------------------------------------------------
class PluginPracticeDrill : public PluginArena {};

TEST_F(PluginPracticeDrill, StartsWithTheFirstFrameThatHasABall) {
    sim.world().hasGameEvent = false;
    sim.frame();
    EXPECT_FALSE(plugin->drillStarted);
    // The scoreboard does not need a ball; no outline without one.
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Timer: 0m 0s", "Goals: 0"}));
    EXPECT_TRUE(Calls(Kind::DrawLineWidth).empty());

    // The second way to have no ball: the game event exists but holds none. The drill must wait
    // for the ball itself, not just for the event.
    sim.world().hasGameEvent = true;
    sim.world().ball.reset();
    sim.frame();
    EXPECT_FALSE(plugin->drillStarted);

    sim.world().placeBall(kKickoff);
    sim.frame();
    ASSERT_TRUE(plugin->drillStarted);
    const auto started = plugin->drillStartTime;
    EXPECT_EQ(started, std::chrono::steady_clock::now());  // this frame's time
    EXPECT_EQ(Calls(Kind::DrawLineWidth).size(), 8u);

    // Later frames with a ball must not take the start time again, or the timer would stay at
    // zero.
    sim.frames(30);
    EXPECT_EQ(plugin->drillStartTime, started);
}

// Unlike leaving the practice modes, which clears the drill, switching practice off on the console
// leaves drillStarted and the start time as they were, so the timer goes on from the same start.
TEST_F(PluginPracticeDrill, ConsoleSwitchOffKeepsTheDrillRunning) {
    sim.frame();
    ASSERT_TRUE(plugin->drillStarted);
    const auto started = plugin->drillStartTime;
    Set("shooting_enabled", "0");
    sim.frames(10);
    EXPECT_TRUE(plugin->drillStarted);
    EXPECT_EQ(plugin->drillStartTime, started);
}

// --- PluginPracticeDetectionBox ---------------------------------------------------------------
struct BoxCase {
    // Also becomes the test's name through the lambda at the end of the table, so it must be
    // unique there and hold only characters gtest accepts in a name.
    const char* name;
    int target;
    Vector ball;
    bool goal;
};
// gtest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// BoxCase; failures then print the case's name instead of its raw bytes.
void PrintTo(const BoxCase& c, std::ostream* os) { *os << c.name; }

// ExactArena already brings in testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class PluginPracticeDetectionBox : public ExactArena, public testing::WithParamInterface<BoxCase> {};

TEST_P(PluginPracticeDetectionBox, CountsOnlyInsideTheTargetsBox) {
    const BoxCase& c = GetParam();
    plugin->targetQuadrant = c.target;
    FrameWithBallAt(c.ball);
    // Some cases miss a bound by a single float step, so even a tiny movement before detection
    // would test another position. Y is a number in each case, including the NaN one, so the
    // comparison is valid.
    ASSERT_EQ(sim.world().ball->location.Y, c.ball.Y) << "the ball moved before the drawable";
    EXPECT_EQ(plugin->goalCount, c.goal ? 1 : 0);
    EXPECT_EQ(plugin->goalScored, c.goal ? 1 : 0);
}

// Target 1's box runs from -50 to 930 in X, 5170 to 5220 in Y and 250 to 650 in Z: the quadrant's
// own 0 to 880 and 300 to 600, widened by 50 on each side. nextafter gives the closest float
// beyond a bound. The widened boxes overlap around the goal's centre (0, 300), which is why that
// point counts for each of the four targets, while X = -400 lies in target 2's box alone.
INSTANTIATE_TEST_SUITE_P(
    Bounds, PluginPracticeDetectionBox,
    testing::Values(BoxCase{"UpperCornerInclusive", 1, {930.0f, 5220.0f, 650.0f}, true},
                    BoxCase{"LowerCornerInclusive", 1, {-50.0f, 5170.0f, 250.0f}, true},
                    BoxCase{"JustInFrontOfTheSlab", 1, {440.0f, std::nextafter(5170.0f, 0.0f), 450.0f}, false},
                    BoxCase{"JustBehindTheSlab", 1, {440.0f, std::nextafter(5220.0f, 6000.0f), 450.0f}, false},
                    BoxCase{"JustAboveTheBox", 1, {440.0f, 5200.0f, std::nextafter(650.0f, 1000.0f)}, false},
                    BoxCase{"JustPastThePost", 1, {std::nextafter(930.0f, 1000.0f), 5200.0f, 450.0f}, false},
                    BoxCase{"OnlyInQuadrantTwosBox", 1, {-400.0f, 5200.0f, 450.0f}, false},
                    BoxCase{"InTheGoalMouthNotBehindIt", 1, {440.0f, 5120.0f, 450.0f}, false},
                    BoxCase{"CentreCountsForTarget1", 1, {0.0f, 5200.0f, 300.0f}, true},
                    BoxCase{"CentreCountsForTarget2", 2, {0.0f, 5200.0f, 300.0f}, true},
                    BoxCase{"CentreCountsForTarget3", 3, {0.0f, 5200.0f, 300.0f}, true},
                    BoxCase{"CentreCountsForTarget4", 4, {0.0f, 5200.0f, 300.0f}, true},
                    BoxCase{"BelowGroundInclusive", 4, {880.0f, 5200.0f, -50.0f}, true},
                    BoxCase{"QuadrantZeroDetectsNothing", 0, {0.0f, 5200.0f, 300.0f}, false},
                    BoxCase{"QuadrantFiveDetectsNothing", 5, {0.0f, 5200.0f, 300.0f}, false},
                    BoxCase{"NaNIsNeverInside", 1, {NAN, 5200.0f, 450.0f}, false}),
    [](const testing::TestParamInfo<BoxCase>& info) { return std::string(info.param.name); });

// --- PluginPracticeGoal -----------------------------------------------------------------------
class PluginPracticeGoal : public ExactArena {};

TEST_F(PluginPracticeGoal, GreenOutlineAndBannerInTheGoalsOwnFrame) {
    FrameWithBallAt(kKickoff);
    auto lines = Calls(Kind::DrawLineWidth);
    // Four edges, each drawn once from either end, give eight calls.
    ASSERT_EQ(lines.size(), 8u);
    for (const auto& line : lines) EXPECT_TRUE(SameColor(line.color, plugin_test::kWhite));
    EXPECT_TRUE(Texts() == (std::vector<std::string>{"Timer: 0m 0s", "Goals: 0"}));

    // Detection has to come before the outline within a frame; the other way round, these eight
    // lines would still be white.
    FrameWithBallAt(kInQuadrant[1]);
    EXPECT_EQ(plugin->goalCount, 1);
    lines = Calls(Kind::DrawLineWidth);
    ASSERT_EQ(lines.size(), 8u);
    for (const auto& line : lines) EXPECT_TRUE(SameColor(line.color, plugin_test::kGreen));
    const auto strings = Calls(Kind::DrawString);
    ASSERT_FALSE(strings.empty());
    const auto& banner = strings.front();  // drawn by the target step, before the scoreboard
    EXPECT_EQ(banner.text, "SCORE!");
    EXPECT_EQ(banner.xScale, 5.0f);
    EXPECT_EQ(banner.yScale, 5.0f);
    EXPECT_EQ(banner.position.X, 1370);
    EXPECT_EQ(banner.position.Y, 990);
    EXPECT_TRUE(SameColor(banner.color, plugin_test::kGreen));
    EXPECT_EQ(strings.back().text, "Goals: 1");
}

TEST_F(PluginPracticeGoal, OutlineIsDrawnEdgeByEdgeFromBothEnds) {
    plugin->targetQuadrant = 3;
    FrameWithBallAt(kKickoff);
    const auto lines = Calls(Kind::DrawLineWidth);
    ASSERT_EQ(lines.size(), 8u);
    // Corners of quadrant 3 in drawing order, closing on the first.
    const Vector corners[4] = {{0, 5120, 300}, {-880, 5120, 300}, {-880, 5120, 0}, {0, 5120, 0}};
    const arena::Projector& projector = sim.projector();
    for (int edge = 0; edge < 4; ++edge) {
        const Vector2F from = projector.projectF(corners[edge]);
        const Vector2F to = projector.projectF(corners[(edge + 1) % 4]);
        const auto& forward = lines[2 * edge];
        const auto& backward = lines[2 * edge + 1];
        EXPECT_EQ(forward.width, 3.0f);
        EXPECT_NEAR(forward.start.X, from.X, 0.01f);
        EXPECT_NEAR(forward.start.Y, from.Y, 0.01f);
        EXPECT_NEAR(forward.end.X, to.X, 0.01f);
        EXPECT_NEAR(forward.end.Y, to.Y, 0.01f);
        EXPECT_NEAR(backward.start.X, to.X, 0.01f);
        EXPECT_NEAR(backward.end.X, from.X, 0.01f);
    }
}

TEST_F(PluginPracticeGoal, CountedOnceWhileTheBallStays) {
    // The 200 frames have to fit into the default delay of 4000 ms. A reset in between would clear
    // goalScored, and the ball, still in place, could be counted again.
    for (int i = 0; i < 200; ++i) FrameWithBallAt(kInQuadrant[1]);
    EXPECT_EQ(plugin->goalCount, 1);
    EXPECT_EQ(plugin->goalScored, 1);
    EXPECT_EQ(Texts().front(), "SCORE!");
    EXPECT_EQ(sim.scheduler().pending(id), 1u);  // one reset, not one per frame
}

TEST_F(PluginPracticeGoal, WhileScoredAFrameWithoutBallShowsNoBanner) {
    FrameWithBallAt(kInQuadrant[1]);
    ASSERT_EQ(plugin->goalScored, 1);
    sim.world().ball.reset();
    sim.frame();
    EXPECT_TRUE(Calls(Kind::DrawLineWidth).empty());
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Timer: 0m 0s", "Goals: 1"}));
    // The scored state outlasts the frame without a ball, so the banner returns with the ball,
    // even though it is now outside the box.
    FrameWithBallAt(kKickoff);
    EXPECT_EQ(Texts().front(), "SCORE!");
}

TEST_F(PluginPracticeGoal, BannerFollowsTheColourForAnyQuadrant) {
    plugin->targetQuadrant = 5;
    // Only the colour is set: no goal is counted, and quadrant 5 has neither a box nor an outline.
    // The banner therefore depends on the target's colour alone.
    plugin->targetColor = plugin->scoredTargetColor;
    FrameWithBallAt(kKickoff);
    EXPECT_TRUE(Calls(Kind::DrawLineWidth).empty());  // no outline for quadrant 5
    ASSERT_FALSE(Texts().empty());
    EXPECT_EQ(Texts().front(), "SCORE!");
}

// --- PluginPracticeNextTarget -----------------------------------------------------------------
class PluginPracticeNextTarget : public PluginArena {
protected:
    // Runs frames with the ball held at `where` until the reset has run; returns the frames.
    int FramesUntilReset(Vector where, int limit = 2000) {
        // Call this with a goal pending; otherwise goalScored is already 0 and the first frame
        // returns 1. Keep `where` outside the detection boxes, or a new goal could set the flag
        // again before it is checked. The result is -1 when the limit runs out, so callers test
        // for more than 0.
        for (int i = 1; i <= limit; ++i) {
            FrameWithBallAt(where);
            if (plugin->goalScored == 0) return i;
        }
        return -1;
    }
};

TEST_F(PluginPracticeNextTarget, OnlyQuadrantThreeAllowedLeadsToThree) {
    Set("goal_reset_time", "100");
    Set("whitelist_quadrant_1", "false");
    Set("whitelist_quadrant_2", "0");
    Set("whitelist_quadrant_4", "false");
    FrameWithBallAt(kInQuadrant[1]);
    ASSERT_EQ(plugin->goalCount, 1);
    // The whitelist is read at the goal: changing it now does not change this reset.
    Set("whitelist_quadrant_3", "false");
    // If the list were read when the reset runs, 2 would be the only candidate and the check for 3
    // would fail.
    Set("whitelist_quadrant_2", "true");
    ASSERT_GT(FramesUntilReset(kKickoff), 0);
    EXPECT_EQ(plugin->targetQuadrant, 3);

    Set("whitelist_quadrant_2", "false");
    Set("whitelist_quadrant_3", "true");
    // The current target stays a candidate: with 3 alone allowed, each reset leads from 3 back to
    // 3. These five goals and the first one make the 6 checked below.
    for (int round = 0; round < 5; ++round) {
        FrameWithBallAt(kInQuadrant[3]);
        ASSERT_EQ(plugin->goalScored, 1);
        ASSERT_GT(FramesUntilReset(kKickoff), 0);
        EXPECT_EQ(plugin->targetQuadrant, 3);
    }
    EXPECT_EQ(plugin->goalCount, 6);
}

TEST_F(PluginPracticeNextTarget, NoneAllowedMeansAllFour) {
    Set("goal_reset_time", "10");
    for (int n = 1; n <= 4; ++n) Set("whitelist_quadrant_" + std::to_string(n), "0");
    bool seen[5] = {};
    for (int round = 0; round < 60; ++round) {
        // The target changes from round to round, so the ball has to follow it to score.
        FrameWithBallAt(kInQuadrant[plugin->targetQuadrant]);
        ASSERT_EQ(plugin->goalScored, 1);
        ASSERT_GT(FramesUntilReset(kKickoff), 0);
        // Both range checks must stop the test here, because the value indexes seen now and
        // kInQuadrant in the next round.
        ASSERT_GE(plugin->targetQuadrant, 1);
        ASSERT_LE(plugin->targetQuadrant, 4);
        seen[plugin->targetQuadrant] = true;
    }
    // 60 fair draws miss a quadrant with probability about 4 * (3/4)^60, below 1e-7.
    EXPECT_TRUE(seen[1] && seen[2] && seen[3] && seen[4]);
    // Falling back to all four quadrants applies to the draw only; the variables keep the player's
    // "0".
    for (int n = 1; n <= 4; ++n) EXPECT_EQ(sim.console().value("whitelist_quadrant_" + std::to_string(n)), "0");
}

TEST_F(PluginPracticeNextTarget, ResetRunsAfterGoalResetTimeOfSimulatedTime) {
    Set("goal_reset_time", "1500");
    FrameWithBallAt(kInQuadrant[1]);
    ASSERT_EQ(plugin->goalScored, 1);
    const double scoredAt = sim.time();
    // The delay is taken at the goal: a later change does not move it.
    Set("goal_reset_time", "9000");
    ASSERT_GT(FramesUntilReset(kKickoff), 0);
    const double delay = sim.time() - scoredAt;
    // The reset may not run early and may be late by at most 1/120 s, so the delay lies between
    // 1.5 and about 1.5083 s. The 1e-9 absorbs rounding in the summed time.
    EXPECT_GE(delay, 1.5 - 1e-9);
    EXPECT_LE(delay, 1.5 + 1.0 / 120.0 + 1e-9);
    EXPECT_TRUE(SameColor(plugin->targetColor, plugin_test::kWhite));
    EXPECT_EQ(plugin->goalCount, 1);
    // Waiting again: white outline, no banner.
    FrameWithBallAt(kKickoff);
    // Calling front() on an empty vector is undefined, so the test has to stop here if nothing was
    // written.
    ASSERT_FALSE(Texts().empty());
    EXPECT_NE(Texts().front(), "SCORE!");
    for (const auto& line : Calls(Kind::DrawLineWidth)) EXPECT_TRUE(SameColor(line.color, plugin_test::kWhite));
}

TEST_F(PluginPracticeNextTarget, LeavingFreeplayDuringTheDelayResetsTheDrillNotTheReset) {
    Set("goal_reset_time", "500");
    FrameWithBallAt(kInQuadrant[1]);
    ASSERT_EQ(plugin->goalCount, 1);
    sim.world().mode = arena::GameMode::Other;
    sim.frame();
    EXPECT_EQ(plugin->goalCount, 0);
    EXPECT_FALSE(plugin->drillStarted);
    EXPECT_EQ(plugin->goalScored, 1);  // the pending reset is not touched
    // Enough frames to outlast the 500 ms, since 500 / 70 is only about 7.1 ms a frame. The reset
    // still runs outside practice modes and picks a valid target, though nothing is drawn.
    sim.frames(70);
    EXPECT_EQ(plugin->goalScored, 0);
    EXPECT_TRUE(SameColor(plugin->targetColor, plugin_test::kWhite));
    EXPECT_GE(plugin->targetQuadrant, 1);
    EXPECT_LE(plugin->targetQuadrant, 4);
    EXPECT_TRUE(sim.canvasCalls().empty());

    // Back in freeplay the first frame with a ball starts a new drill, and the goal scored before
    // leaving is not restored.
    sim.world().mode = arena::GameMode::Freeplay;
    FrameWithBallAt(kKickoff);
    EXPECT_TRUE(plugin->drillStarted);
    EXPECT_EQ(plugin->goalCount, 0);
}

}  // namespace
