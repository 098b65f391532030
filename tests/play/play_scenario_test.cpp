// `arena play SCENARIO` in a real window on a slow renderer: the scenario's steps drive the session
// at real speed, its checks show on screen and on the terminal, its goals and targets are those of
// `arena run` with the same seed, and then the session is the person's (or ends with --exit, its
// exit status the verdict).
//
// Index
//  - PlayScenarioTest   a passing scenario played and exited; a failing one handed to the person
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/module_tools.h"
#include "support/play_fixture.h"
#include "support/play_reports.h"
#include "support/temp_dir.h"

namespace {

using test_support::goalsAndTargets;
using test_support::kSlowRenderer;
using test_support::LivePlay;
using test_support::TempDir;
using test_support::VirtualDisplay;
using Json = nlohmann::json;
using test_support::readFile;
using test_support::readJson;

// Three goals at the targets the plugin shows (quadrants 1, 2 and 3 with this seed), the settings page opened and a switch clicked on it.
const char* const kScript = R"(seed 2
mode freeplay
camera fixed 0 3400 300 look 0 5120 300
console goal_reset_time 300
ball 0 3000 93
wait 0.2
shoot 0 3000 93 to target speed 1900
wait goal max 3
ball 0 3000 93
wait 0.5
shoot 0 3000 93 to target speed 1900
wait goal max 3
ball 0 3000 93
wait 0.5
settings open
gui header "Settings" open
gui header "Extra Features" open
gui click "Show Ball to Net Line"
settings close
shoot 0 3000 93 to target speed 1900
wait goal max 3
ball 0 3000 93
wait 0.5
expect goals 3
expect var show_ball_to_net_line true
)";

class PlayScenarioTest : public ::testing::Test {
protected:
    TempDir dir;
};

// Played live and exited at its end: exit 0, every check shown passing, the same goals and targets
// at the same game times as `arena run` of the same script, and a screenshot of the window.
TEST_F(PlayScenarioTest, PlaysLiveWithTheTargetsOfArenaRunAndExitsWithItsVerdict) {
    const std::string script = dir.file("three-goals.scn");
    std::ofstream(script) << kScript;
    const std::string runOut = dir.file("run");
    ASSERT_EQ(test_support::RunProgram(ARENA_COMMAND, {"run", script, "--out", runOut}, dir.file("run.stdout"),
                                       dir.file("run.stderr")),
              0)
        << readFile(dir.file("run.stdout")) << readFile(dir.file("run.stderr"));
    const Json run = readJson(runOut + "/report.json");
    ASSERT_TRUE(run.is_object());
    EXPECT_EQ(run["seed"], 2);

    VirtualDisplay display(1920, 1080, dir.file("xvfb.log"));
    ASSERT_TRUE(display.ready()) << "Xvfb did not start (is it installed? scripts/install-deps)";
    const std::string report = dir.file("play-report.json");
    const std::string picture = dir.file("live.png");
    LivePlay play(display, dir.file("state.json"),
                  {script, "--exit", "--report", report, "--screenshot", picture, "--exit-after", "100"},
                  dir.file("play.log"), kSlowRenderer);
    // While it plays, the state says so.
    EXPECT_TRUE(play.waitFor([](const Json& s) { return s["scenario"].is_object() && s["frame"].get<int>() > 5; }))
        << play.log();
    EXPECT_EQ(play.last()["scenario"]["done"], false) << play.last().dump(1);
    ASSERT_TRUE(play.process().wait(100.0)) << play.log();
    EXPECT_EQ(play.process().exitCode(), 0) << play.log();
    const std::string log = play.log();
    EXPECT_NE(log.find("arena play: seed 2\n"), std::string::npos) << log;
    EXPECT_NE(log.find("ok     line 24: expect goals 3"), std::string::npos) << log;
    EXPECT_NE(log.find("ok     line 25: expect var show_ball_to_net_line true"), std::string::npos) << log;
    EXPECT_NE(log.find("three-goals.scn: PASSED"), std::string::npos) << log;
    const Json live = readJson(report);
    ASSERT_TRUE(live.is_object()) << log;
    EXPECT_EQ(live["seed"], 2);
    EXPECT_EQ(live["scenario"]["done"], true);
    EXPECT_EQ(live["scenario"]["checks"], 2);
    EXPECT_EQ(live["scenario"]["failed"], 0);
    EXPECT_EQ(live["scenario"]["passed"], true);
    const std::vector<std::string> timeline = goalsAndTargets(live, 3);
    EXPECT_EQ(timeline.size(), 7u);  // the first target, then three goals and the target after each
    EXPECT_EQ(timeline, goalsAndTargets(run, 3));
    // Real speed: the game time it played took at least as long on the wall clock.
    EXPECT_GE(live["wallTime"].get<double>(), live["time"].get<double>() - 0.1);
    EXPECT_TRUE(std::filesystem::file_size(picture) > 0);
}

// A failing check shows on screen and on the terminal with the command that plays it again; when
// the scenario ends the session is the person's: the game keys work again, and closing the window
// ends it normally.
TEST_F(PlayScenarioTest, AFailedCheckIsShownAndTheSessionIsHandedToThePerson) {
    const std::string script = dir.file("fails.scn");
    std::ofstream(script) << "mode freeplay\nball 0 3000 93\nwait 0.3\nexpect goals 2\nexpect target 1\n";
    VirtualDisplay display(1280, 720, dir.file("xvfb.log"));
    ASSERT_TRUE(display.ready()) << "Xvfb did not start (is it installed? scripts/install-deps)";
    LivePlay play(display, dir.file("state.json"), {script, "--seed", "9", "--size", "1280x720", "--exit-after", "100"},
                  dir.file("play.log"), kSlowRenderer);
    ASSERT_TRUE(play.waitFor([](const Json& s) { return s["scenario"].is_object() && s["scenario"]["done"] == true; }))
        << play.log();
    const Json done = play.last();
    EXPECT_EQ(done["scenario"]["checks"], 2);
    EXPECT_EQ(done["scenario"]["failed"], 1);
    EXPECT_EQ(done["scenario"]["passed"], false);
    // The failure stays on screen after the check that passed later.
    EXPECT_EQ(done["scenario"]["last"].get<std::string>().rfind("FAILED line 4: expect goals 2 -- ", 0), 0u)
        << done.dump(1);
    const std::string log = play.log();
    EXPECT_NE(log.find("FAILED line 4: expect goals 2"), std::string::npos) << log;
    EXPECT_NE(log.find("to run it again: "), std::string::npos) << log;
    EXPECT_NE(log.find(" --seed 9"), std::string::npos) << log;
    // The session is the person's: the mode key (m) changes the mode, which no step does.
    ASSERT_EQ(done["state"]["mode"], "freeplay");
    ASSERT_TRUE(play.key("m"));
    ASSERT_TRUE(play.waitFor([](const Json& s) { return s["state"]["mode"] != "freeplay"; })) << play.log();
    ASSERT_TRUE(play.key("ctrl+q"));
    ASSERT_TRUE(play.process().wait(30.0)) << play.log();
    EXPECT_EQ(play.process().exitCode(), 0) << play.log();
}

}  // namespace
