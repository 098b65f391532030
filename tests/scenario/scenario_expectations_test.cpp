// What a scenario says when something does not hold: failed expectations named with their lines, a
// failed step that stops the run, a widget not found, text off the canvas, pixels not as wanted,
// an `at` already in the past.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "arena/scenario/scenario_runner.h"
#include "support/scenario_script.h"

namespace {

using test_support::RunScript;

TEST(ScenarioExpectations, FailedExpectationsAreNamedAndAFailedStepStopsTheRun) {
    arena::RunResult r = RunScript(R"(
        mode freeplay
        ball 0 3000 93
        wait 0.1
        expect goals 5
        expect var goal_reset_time 4000
        expect var no_such_variable 1
        gui click "No Such Checkbox"
        console no_such_command
        expect goals 0
    )",
                                   {1920, 1080});
    EXPECT_EQ(r.exitCode, 1);
    ASSERT_EQ(r.expectations.size(), 4u);
    EXPECT_FALSE(r.expectations[0].passed);
    EXPECT_EQ(r.expectations[0].line, 5);
    EXPECT_FALSE(r.expectations[0].step);
    EXPECT_EQ(r.expectations[0].detail, "the scoreboard shows Goals: 0");
    EXPECT_DOUBLE_EQ(r.expectations[0].time, r.expectations[1].time);
    EXPECT_GT(r.expectations[0].time, 0.09);
    EXPECT_TRUE(r.expectations[1].passed);
    EXPECT_EQ(r.expectations[2].detail, "no console variable \"no_such_variable\"");
    // A failed expectation goes on; a failed step does not: what follows is skipped.
    EXPECT_EQ(r.expectations[3].line, 8);
    EXPECT_FALSE(r.expectations[3].passed);
    EXPECT_TRUE(r.expectations[3].step);
    ASSERT_EQ(r.skipped.size(), 2u);
    EXPECT_EQ(r.skipped[0].line, 9);
    EXPECT_EQ(r.skipped[0].source, "console no_such_command");
    EXPECT_EQ(r.skipped[1].line, 10);
    auto lastSkipped = std::find_if(r.timeline.rbegin(), r.timeline.rend(),
                                    [](const arena::TimelineEvent& e) { return e.kind == "skipped"; });
    ASSERT_NE(lastSkipped, r.timeline.rend());
    EXPECT_EQ(lastSkipped->line, 10);
}

TEST(ScenarioExpectations, AWidgetNotFoundListsWhatIsShownAndTheClosedHeaderThatHoldsIt) {
    arena::RunResult r = RunScript(R"(
        mode freeplay
        settings open
        gui header "Settings" open
        gui click "Top Left"
    )",
                                   {1920, 1080});
    EXPECT_EQ(r.exitCode, 1);
    ASSERT_EQ(r.expectations.size(), 1u);
    const std::string& why = r.expectations[0].detail;
    EXPECT_NE(why.find("widget \"Top Left\" is not shown on the settings page \"Shooting By Quon\"; shown: "),
              std::string::npos)
        << why;
    EXPECT_NE(why.find("\"Enable Shooting Practice\" (0x"), std::string::npos) << why;
    EXPECT_NE(why.find("\"##goal_reset_time\" (0x"), std::string::npos) << why;
    EXPECT_NE(why.find("\"Show Only Certain Quadrants?\" (header, 0x"), std::string::npos) << why;
    EXPECT_NE(why.find("it is inside the closed header \"Show Only Certain Quadrants?\" (open it first)"),
              std::string::npos)
        << why;
}

// A click on a switch must switch the variable named, and a check of another variable says what the
// click changed instead; a plain check with no click before it fails, an `always` one holds.
TEST(ScenarioExpectations, AClickSwitchesTheVariableNamedOrSaysWhatItChanged) {
    arena::RunResult r = RunScript(R"(
        mode freeplay
        settings open
        always expect click "Top Right" switches whitelist_quadrant_2
        gui header "Settings" open
        gui header "Show Only Certain Quadrants?" open
        gui click "Top Left"
        expect click "Top Left" switches whitelist_quadrant_1
        expect click "Top Left" switches whitelist_quadrant_2
        wait 0.1
        expect click "Top Left" switches whitelist_quadrant_1
    )",
                                   {1920, 1080});
    EXPECT_EQ(r.exitCode, 1);
    ASSERT_EQ(r.expectations.size(), 4u);
    EXPECT_TRUE(r.expectations[0].passed) << r.expectations[0].detail;
    EXPECT_NE(r.expectations[0].detail.find("switched whitelist_quadrant_1"), std::string::npos)
        << r.expectations[0].detail;
    EXPECT_FALSE(r.expectations[1].passed);
    EXPECT_NE(r.expectations[1].detail.find("left whitelist_quadrant_2 at"), std::string::npos)
        << r.expectations[1].detail;
    EXPECT_NE(r.expectations[1].detail.find("it changed whitelist_quadrant_1"), std::string::npos)
        << r.expectations[1].detail;
    EXPECT_FALSE(r.expectations[2].passed);
    EXPECT_EQ(r.expectations[2].detail, "no `gui click \"Top Left\"` in the step before");
    EXPECT_EQ(r.expectations[3].line, 4);
    EXPECT_TRUE(r.expectations[3].passed) << r.expectations[3].detail;
}

TEST(ScenarioExpectations, TextOffTheCanvasIsNotShown) {
    // The scoreboard and the banner sit at fixed pixels of a 1920 x 1080 canvas.
    arena::RunResult r = RunScript(R"(
        mode freeplay
        camera fixed 0 3400 300 look 0 5120 300
        ball 0 3000 93
        wait 0.1
        expect goals 0
        expect text "Goals: 0"
        expect no text "Goals: 0"
        shoot 0 3000 93 to target speed 1900
        wait goal max 3
        expect text "SCORE!"
    )",
                                   {1280, 720});
    EXPECT_EQ(r.exitCode, 1);
    ASSERT_EQ(r.expectations.size(), 4u);
    EXPECT_FALSE(r.expectations[0].passed);
    EXPECT_EQ(r.expectations[0].detail.find("the scoreboard says Goals: 0, but \"Goals: 0\" is drawn at (1650, 450)"),
              0u)
        << r.expectations[0].detail;
    EXPECT_NE(r.expectations[0].detail.find("outside the 1280x720 canvas"), std::string::npos)
        << r.expectations[0].detail;
    EXPECT_FALSE(r.expectations[1].passed);
    EXPECT_TRUE(r.expectations[2].passed);  // not shown: `expect no text` holds
    EXPECT_FALSE(r.expectations[3].passed);
    EXPECT_NE(r.expectations[3].detail.find("\"SCORE!\" is drawn at (1370, 990)"), std::string::npos)
        << r.expectations[3].detail;
    // Partly off the canvas is not shown either.
    r = RunScript("mode freeplay\nball 0 3000 93\nwait 0.1\nexpect text \"Goals: 0\"\n", {1700, 1080});
    ASSERT_EQ(r.expectations.size(), 1u);
    EXPECT_FALSE(r.expectations[0].passed);
    EXPECT_NE(r.expectations[0].detail.find("partly outside the 1700x1080 canvas"), std::string::npos)
        << r.expectations[0].detail;
}

TEST(ScenarioExpectations, PixelFailuresSayWhatWasFoundAndWhere) {
    arena::RunResult r = RunScript(R"(
        mode other
        camera fixed 0 3400 300 look 0 5120 300
        ball none
        wait 0.1
        snapshot pitch
        expect pixel 10 10 #FF00FF
        expect pixel 10 10 #FF00FF within 3
        expect pixel 10 10 not #FF00FF within 3
        expect pixel 4 4 not #000000 tol 255 within 2
    )",
                                   {320, 180});
    ASSERT_EQ(r.expectations.size(), 4u);
    EXPECT_FALSE(r.expectations[0].passed);
    EXPECT_EQ(r.expectations[0].detail.find("pixel (10, 10) is #"), 0u) << r.expectations[0].detail;
    EXPECT_NE(r.expectations[0].detail.find(", wanted #FF00FF (off by "), std::string::npos)
        << r.expectations[0].detail;
    EXPECT_FALSE(r.expectations[1].passed);
    EXPECT_NE(r.expectations[1].detail.find("the closest to #FF00FF within 3 is #"), std::string::npos)
        << r.expectations[1].detail;
    EXPECT_NE(r.expectations[1].detail.find(" at ("), std::string::npos) << r.expectations[1].detail;
    EXPECT_TRUE(r.expectations[2].passed) << r.expectations[2].detail;
    // Every colour is within 255: the pixel nearest to the point is the one that makes it fail.
    EXPECT_FALSE(r.expectations[3].passed);
    EXPECT_EQ(r.expectations[3].detail.find("pixel (4, 4) within 2 of (4, 4) is #"), 0u) << r.expectations[3].detail;
    EXPECT_NE(r.expectations[3].detail.find("too close to #000000"), std::string::npos) << r.expectations[3].detail;
}

// Waits run whole frames: at 1 frame/s `wait 0.01` ends at 1 s, so a later `at 0.5` lies in the
// past when it is reached. It fails with its line instead of doing nothing, and like every failed
// step it stops the run.
TEST(ScenarioExpectations, AnAtThatGameTimeHasPassedFailsWithItsLine) {
    arena::RunResult r = RunScript(R"(
        mode other
        wait 0.01
        at 0.5
        at 3
        expect nothing drawn
    )",
                                   {320, 180}, 1.0);
    EXPECT_EQ(r.exitCode, 1);
    ASSERT_EQ(r.expectations.size(), 1u);
    EXPECT_EQ(r.expectations[0].line, 4);
    EXPECT_FALSE(r.expectations[0].passed);
    EXPECT_EQ(r.expectations[0].detail,
              "at 0.500 s lies in the past: game time is already 1.000 s (frames are 1.000 s long)");
    EXPECT_EQ(r.skipped.size(), 2u);
    EXPECT_DOUBLE_EQ(r.time, 1.0);
}

}  // namespace
