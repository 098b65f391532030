// Another author's plugin in the arena (tests/fixtures/ball_trail.cpp): white and green lines on
// the goal mouth's edges, a trail, a count that begins like the scoreboard's, a speed readout. The
// arena reads no goals or targets from it; the ball in the net is the game's own event for any
// plugin; text checks can fail both ways on what it draws.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "arena/scenario/scenario_runner.h"
#include "support/scenario_script.h"

namespace {

const std::string kBallTrail = std::string(FIXTURE_MODULE_DIR) + "/ball_trail" + MODULE_SUFFIX;

arena::RunResult RunWith(const std::string& module, const std::string& script) {
    arena::Scenario s;
    std::vector<std::string> errors;
    EXPECT_TRUE(arena::parseScenario(script, "other.scn", s, errors)) << (errors.empty() ? "" : errors[0]);
    arena::RunOptions o;
    o.size = {1920, 1080};
    o.modulePath = module;
    return arena::runScenario(s, o);
}

std::vector<arena::TimelineEvent> EventsOf(const arena::RunResult& r, const std::string& kind) {
    std::vector<arena::TimelineEvent> found;
    for (const arena::TimelineEvent& e : r.timeline)
        if (e.kind == kind) found.push_back(e);
    return found;
}

// A shot into the lower right quadrant, seen from in front of the net.
const char* kShotIntoQuadrant3 = R"(
    mode freeplay
    camera fixed 0 3400 300 look 0 5120 300
    wait 0.2
    shoot 0 3000 93 to -440 5120 150 speed 2500
)";

TEST(OtherPlugin, ItsLinesAndCountMakeNoGoalsOrTargetsButTheNetIsTheGames) {
    const arena::RunResult r = RunWith(kBallTrail, std::string(kShotIntoQuadrant3) + "wait net max 3\nwait 2\n");
    EXPECT_EQ(r.exitCode, 0) << r.error;
    EXPECT_TRUE(EventsOf(r, "goal").empty());
    EXPECT_TRUE(EventsOf(r, "target").empty());
    EXPECT_EQ(r.end.last.target, 0);
    EXPECT_EQ(r.end.last.goals, -1);
    const std::vector<arena::TimelineEvent> nets = EventsOf(r, "net");
    ASSERT_EQ(nets.size(), 1u);
    EXPECT_EQ(nets[0].quadrant, 3);
}

TEST(OtherPlugin, WaitGoalFailsAndPointsToWaitNet) {
    const arena::RunResult r = RunWith(kBallTrail, std::string(kShotIntoQuadrant3) + "wait goal max 3\n");
    EXPECT_EQ(r.exitCode, 1);
    ASSERT_FALSE(r.expectations.empty());
    const arena::ExpectResult& failed = r.expectations.back();
    EXPECT_FALSE(failed.passed);
    EXPECT_NE(failed.detail.find("no goal within 3.00 s"), std::string::npos) << failed.detail;
    EXPECT_NE(failed.detail.find("`wait net`"), std::string::npos) << failed.detail;
    EXPECT_NE(failed.detail.find("the ball went into the net at"), std::string::npos) << failed.detail;
}

TEST(OtherPlugin, WaitNetFailsWhenTheBallStaysOut) {
    const arena::RunResult r = RunWith(kBallTrail, "mode freeplay\nball 0 0 93\nwait net max 1\n");
    EXPECT_EQ(r.exitCode, 1);
    ASSERT_FALSE(r.expectations.empty());
    EXPECT_EQ(r.expectations.back().detail, "the ball did not go into the net within 1.00 s");
}

// With Trevanto the net and the goal come together, in the quadrant the outline shows.
TEST(GameEvents, WithTrevantoTheNetComesWithTheGoalInTheTargetsQuadrant) {
    const arena::RunResult r = RunWith(TREVANTO_MODULE_PATH, R"(
        mode freeplay
        camera fixed 0 3400 300 look 0 5120 300
        wait 0.2
        shoot 0 3000 93 to target speed 2500
        wait net max 3
        wait goal max 1
        expect goals 1
    )");
    test_support::ExpectAllHeld(r);
    const std::vector<arena::TimelineEvent> nets = EventsOf(r, "net"), goals = EventsOf(r, "goal");
    ASSERT_EQ(nets.size(), 1u);
    ASSERT_EQ(goals.size(), 1u);
    EXPECT_EQ(nets[0].quadrant, goals[0].quadrant);
    EXPECT_LE(nets[0].time, goals[0].time);
}

// Each check, and whether it holds with Ball Trail's "Speed: 0 uu/s" and "Goals: 0 of 5" on screen.
struct TextCase {
    const char* check;
    bool holds;
    const char* detailHas;  // a part of what the result says
};
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.check; }

class TextChecks : public testing::TestWithParam<TextCase> {};

TEST_P(TextChecks, FailBothWaysAndSayWhatWasDrawn) {
    const TextCase& c = GetParam();
    const arena::RunResult r = RunWith(kBallTrail,
                                       std::string("mode freeplay\nball 0 0 93\nwait 0.1\n") + c.check + "\n");
    ASSERT_EQ(r.expectations.size(), 1u) << r.error;
    const arena::ExpectResult& e = r.expectations[0];
    EXPECT_EQ(e.passed, c.holds) << e.detail;
    EXPECT_NE(e.detail.find(c.detailHas), std::string::npos) << e.detail;
}

INSTANTIATE_TEST_SUITE_P(
    DrawnByAnotherPlugin, TextChecks,
    testing::Values(TextCase{"expect text \"Speed:\"", false,
                             "the last frame drew \"Goals: 0 of 5\", \"Speed: 0 uu/s\""},
                    TextCase{"expect text \"Speed: 0 uu/s\"", true, "by Ball Trail"},
                    TextCase{"expect text contains \"of 5\"", true, "\"Goals: 0 of 5\" is drawn at"},
                    TextCase{"expect text matches \"Speed: [0-9]+ uu/s\"", true, "\"Speed: 0 uu/s\" is drawn at"},
                    TextCase{"expect text matches \"Speed\"", false, "the last frame drew"},
                    TextCase{"expect no text \"Speed:\"", true, "but \"Speed: 0 uu/s\" (Ball Trail) contains it"},
                    TextCase{"expect no text contains \"Speed:\"", false,
                             "the last frame drew \"Goals: 0 of 5\", \"Speed: 0 uu/s\""},
                    TextCase{"expect no text matches \"Goals: [0-9]+ of 5\"", false, "\"Goals: 0 of 5\" is drawn at"},
                    TextCase{"expect no text contains \"SCORE\"", true, "the last frame drew"}));

}  // namespace
