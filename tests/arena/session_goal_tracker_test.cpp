// The goal tracker on the real module's drawing: goals and targets as `arena run` and `arena play`
// both record them, also when what the plugin draws differs from this build's (another banner
// text, no scoreboard, the outline out of view).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "arena/core/arena.h"
#include "arena/session/drawing_observer.h"
#include "arena/session/goal_tracker.h"

namespace {

using arena::CanvasCall;
using arena::TimelineEvent;

constexpr Vector kKickoff{0.0f, 0.0f, 93.0f};

// A quadrant's detection box: 80 units behind the mouth, level with the quadrant's centre.
Vector InBox(int quadrant) {
    Vector c = arena::quadrantCentre(quadrant);
    c.Y = 5200.0f;
    return c;
}

struct TrackerCase {
    const char* name;
    bool renameBanner;         // the build says "GOAL!" where this one says "SCORE!"
    bool scoreboard;           // show_scoreboard
    bool netInView;            // the camera sees the outline
    int goals;                 // goal events expected
    std::vector<int> targets;  // target events expected, in order
};

class SessionGoalTracker : public testing::TestWithParam<TrackerCase> {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_NE(sim.load(TREVANTO_MODULE_PATH, &error), 0) << error;
        const TrackerCase& c = GetParam();
        ASSERT_EQ(sim.console().set("goal_reset_time", "1000"), "");
        ASSERT_EQ(sim.console().set("show_scoreboard", c.scoreboard ? "1" : "0"), "");
        // Only quadrant 3 comes next: every target after a goal is the same quadrant again.
        for (int q : {1, 2, 4}) ASSERT_EQ(sim.console().set("whitelist_quadrant_" + std::to_string(q), "0"), "");
        sim.world().camera = c.netInView ? arena::lookAt({0, 3400, 300}, {0, 5120, 300})
                                         : arena::lookAt({0, 0, 300}, {0, -5000, 300});
    }

    // One frame with the ball at `where` (none when null), observed as the session observes it.
    void Frame(const Vector* where) {
        if (where) sim.world().placeBall(*where);
        else sim.world().ball.reset();
        sim.frame();
        std::vector<CanvasCall> calls = sim.canvasCalls();
        if (GetParam().renameBanner)
            for (CanvasCall& c : calls)
                if (c.kind == CanvasCall::Kind::DrawString && c.text == "SCORE!") c.text = "GOAL!";
        for (TimelineEvent& e : tracker.see(arena::observe(calls, sim.projector()), sim.time()))
            events.push_back(std::move(e));
    }

    arena::Arena sim;
    arena::GoalTracker tracker;
    std::vector<TimelineEvent> events;
};

TEST_P(SessionGoalTracker, CountsEachGoalOnceAndEveryNewTarget) {
    const TrackerCase& c = GetParam();
    Frame(&kKickoff);
    int quadrant = tracker.target() ? tracker.target() : 1;  // the plugin starts on quadrant 1
    for (int round = 0; round < 3; ++round) {
        const Vector box = InBox(quadrant);
        Frame(&box);
        // The ball goes and comes back while the goal is shown: the banner comes back with it.
        Frame(nullptr);
        Frame(&box);
        for (int i = 0; i < 125; ++i) Frame(&kKickoff);  // past the reset's 1 s
        quadrant = 3;
    }
    std::vector<int> targets;
    int goals = 0;
    for (const TimelineEvent& e : events) {
        if (e.kind == "target") targets.push_back(e.quadrant);
        if (e.kind == "goal") ++goals;
    }
    EXPECT_EQ(goals, c.goals);
    EXPECT_EQ(targets, c.targets);
}

INSTANTIATE_TEST_SUITE_P(Drawings, SessionGoalTracker,
                         testing::Values(TrackerCase{"AsDrawn", false, true, true, 3, {1, 3, 3, 3}},
                                         TrackerCase{"OtherBanner", true, true, true, 3, {1, 3, 3, 3}},
                                         TrackerCase{"OtherBannerNoScoreboard", true, false, true, 3, {1, 3, 3, 3}},
                                         TrackerCase{"OtherBannerOutlineOutOfView", true, true, false, 3, {}}),
                         [](const testing::TestParamInfo<TrackerCase>& info) { return std::string(info.param.name); });

}  // namespace
