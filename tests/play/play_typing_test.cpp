// Typing in the live window on a slow renderer: what a scenario's GUI steps type, and a person's
// Ctrl+A, replace a field's text instead of adding to it.
//
// Index
//  - PlayTypingTest   `gui set` played live; Ctrl+A let go early at the console
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "support/play_fixture.h"
#include "support/temp_dir.h"

namespace {

using test_support::kSlowRenderer;
using test_support::LivePlay;
using test_support::TempDir;
using test_support::VirtualDisplay;
using Json = nlohmann::json;

class PlayTypingTest : public ::testing::Test {
protected:
    TempDir dir;
};

// Two values typed one after the other into the reset-time slider: the second replaces the first
// ("25003000" when the select-all before typing is lost). The page's title is written as people
// remember it.
TEST_F(PlayTypingTest, GuiSetPlayedLiveReplacesTheFieldsText) {
    const std::string script = dir.file("typing.scn");
    std::ofstream(script) << "settings open \"Shooting by Quon\"\n"
                             "gui header Settings open\n"
                             "gui set ##goal_reset_time 2500\n"
                             "gui set ##goal_reset_time 3000\n"
                             "expect var goal_reset_time 3000\n";
    VirtualDisplay display(1280, 720, dir.file("xvfb.log"));
    ASSERT_TRUE(display.ready()) << "Xvfb did not start (is it installed? scripts/install-deps)";
    LivePlay play(display, dir.file("state.json"),
                  {script, "--exit", "--module", TREVANTO_MODULE_PATH, "--size", "1280x720", "--exit-after", "120"},
                  dir.file("play.log"), kSlowRenderer);
    ASSERT_TRUE(play.process().wait(150.0)) << play.log();
    EXPECT_EQ(play.process().exitCode(), 0) << play.log();
    EXPECT_NE(play.log().find("ok     line 5: expect var goal_reset_time 3000"), std::string::npos) << play.log();
    // The session's last line gives the time between pictures shown, not between the scenario's
    // frames (120 a second of game time, most of them never shown on a slow renderer).
    const std::string log = play.log();
    const std::size_t at = log.find("pictures shown, one every ");
    ASSERT_NE(at, std::string::npos) << log;
    EXPECT_GE(std::stod(log.substr(at + std::string("pictures shown, one every ").size())), 1000.0 / 120.0)
        << log.substr(at);
}

// A person's Ctrl+A as it is often pressed: Ctrl down, then A, Ctrl let go before A. On a slow
// frame the A and the Ctrl's release arrive together; the select-all must survive it, so that
// Backspace clears the line and the next line typed is taken whole.
TEST_F(PlayTypingTest, CtrlALetGoEarlySelectsTheWholeConsoleLine) {
    VirtualDisplay display(1280, 720, dir.file("xvfb.log"));
    ASSERT_TRUE(display.ready()) << "Xvfb did not start (is it installed? scripts/install-deps)";
    LivePlay play(display, dir.file("state.json"),
                  {"--module", TREVANTO_MODULE_PATH, "--size", "1280x720", "--exit-after", "150"}, dir.file("play.log"),
                  kSlowRenderer);
    ASSERT_TRUE(play.waitForWindow()) << play.log();
    ASSERT_TRUE(play.moveTo(640, 360));
    ASSERT_TRUE(play.key("F6"));
    ASSERT_TRUE(play.waitFor([](const Json& s) { return s["state"]["consoleOpen"] == true; }) && play.waitFrames(3));
    ASSERT_TRUE(play.type("goal_reset_time 1234", 80) && play.waitFrames(2));
    ASSERT_TRUE(play.xdotool({"keydown", "ctrl"}) && play.waitFrames(2));
    // No delay between the two (xdotool's default is 12 ms), so that they come in one frame.
    ASSERT_TRUE(play.xdotool(
                    {"keydown", "--delay", "0", "a", "keyup", "--delay", "0", "ctrl", "sleep", "0.08", "keyup", "a"}) &&
                play.waitFrames(3));
    ASSERT_TRUE(play.key("BackSpace") && play.waitFrames(2));
    ASSERT_TRUE(play.type("goal_reset_time 3000", 80) && play.key("Return"));
    EXPECT_TRUE(play.waitFor([](const Json& s) { return s["state"]["variables"]["goal_reset_time"] == 3000; }, 20.0))
        << "the line was not replaced whole\n"
        << play.log();
    ASSERT_TRUE(play.key("ctrl+q"));
    ASSERT_TRUE(play.process().wait(30.0)) << play.log();
    EXPECT_EQ(play.process().exitCode(), 0) << play.log();
}

}  // namespace
