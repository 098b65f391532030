// `arena play --record`: a live session driven with real X input (xdotool at a person's pace, a slow
// renderer) is written as a scenario, and `arena run` plays it back to the same goals and targets
// at the same game times and to the same final state.
//
// Index
//  - measureLayout    where the settings page's widgets are, after the same clicks, in an arena of
//                     the session's size
//  - PlayRecordTest   the recorded session and its replay
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "arena/console/value_text.h"
#include "arena/world/canvas.h"
#include "support/files.h"
#include "support/play_fixture.h"
#include "support/play_reports.h"
#include "support/settings_layout.h"
#include "support/temp_dir.h"

namespace {

using test_support::cameraOf;
using test_support::goalsAndTargets;
using test_support::LivePlay;
using test_support::TempDir;
using test_support::VirtualDisplay;
using test_support::WidgetRect;
using Json = nlohmann::json;
using test_support::readFile;
using test_support::readJson;

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

// --- measureLayout -------------------------------------------------------------------------------

// The clicks the person makes, in order, and where each widget is at that moment: the GUI driver
// makes the same changes between the measurements.
struct Layout {
    WidgetRect settingsHeader, enable, slider, textColourR, quadrantsHeader, topLeft, topRight;
    std::string error;
};

Layout measureLayout(const std::string& config) {
    Layout out;
    test_support::SettingsLayout layout({kWidth, kHeight}, config);
    arena::GuiDriver* driver = layout.driver();
    const bool ok = driver && layout.locate("Settings", out.settingsHeader) &&
                    driver->setHeaderOpen("Settings", true) && layout.locate("Enable Shooting Practice", out.enable) &&
                    driver->click("Enable Shooting Practice") && layout.locate("##goal_reset_time", out.slider) &&
                    driver->typeInto("##goal_reset_time", "2000") && layout.locate("Text Color/##X", out.textColourR) &&
                    driver->setColourChannel("Text Color", 0, 10) &&
                    layout.locate("Show Only Certain Quadrants?", out.quadrantsHeader) &&
                    driver->setHeaderOpen("Show Only Certain Quadrants?", true) &&
                    layout.locate("Top Left", out.topLeft) && driver->click("Top Left") &&
                    layout.locate("Top Right", out.topRight);
    if (!ok) out.error = layout.error();
    return out;
}

class PlayRecordTest : public ::testing::Test {
protected:
    TempDir dir;
};

// A person with a seeded session switches practice on in the settings window, shortens the reset
// time, colours the scoreboard's text, leaves the bottom two quadrants in the whitelist (opening and
// closing its header), moves to the net camera,
// scores twice, marks the moment with F12 and types a console line. The recording names every
// widget by its path, and `arena run` plays it back to the same goals and targets at the same game
// times and to the same final state.
TEST_F(PlayRecordTest, ALiveSessionReplaysToTheSameGoalsTargetsAndFinalState) {
    const std::string config = dir.file("trevanto.cfg");
    std::ofstream(config) << "shooting_enabled \"0\"\n";
    const std::string layoutConfig = dir.file("layout.cfg");
    std::filesystem::copy_file(config, layoutConfig);
    const Layout layout = measureLayout(layoutConfig);
    ASSERT_TRUE(layout.error.empty()) << layout.error;

    VirtualDisplay display(kWidth, kHeight, dir.file("xvfb.log"));
    ASSERT_TRUE(display.ready()) << "Xvfb did not start (is it installed? scripts/install-deps)";
    const std::string recording = dir.file("session.scn");
    const std::string liveReport = dir.file("live.json");
    LivePlay play(display, dir.file("state.json"),
                  {"--module", TREVANTO_MODULE_PATH, "--size", "1280x720", "--config", config, "--report", liveReport,
                   "--record", recording, "--seed", "4242", "--exit-after", "240"},
                  dir.file("play.log"), test_support::kSlowRenderer);
    ASSERT_TRUE(play.waitForWindow()) << play.log();
    auto var = [](const char* name, Json value) {
        return [=](const Json& s) { return s["state"]["variables"][name] == value; };
    };
    // A click where the mouse has rested for a few frames, as a person's does.
    auto click = [&](WidgetRect p) {
        return play.moveTo(p.cx(), p.cy()) && play.waitFrames(4) && play.xdotool({"click", "1"});
    };
    auto ctrlClickAndType = [&](WidgetRect p, const std::string& text) {
        return play.moveTo(p.cx(), p.cy()) && play.waitFrames(4) &&
               play.xdotool({"keydown", "ctrl", "click", "1", "keyup", "ctrl"}) && play.waitFrames(3) &&
               play.type(text, 80) && play.key("Return");
    };

    ASSERT_TRUE(play.moveTo(kWidth * 0.5f, kHeight * 0.5f));
    ASSERT_TRUE(play.key("F2"));
    ASSERT_TRUE(play.waitFor([](const Json& s) { return s["state"]["settingsOpen"] == true; })) << play.log();
    ASSERT_TRUE(play.waitFrames(3));
    ASSERT_TRUE(click(layout.settingsHeader) && play.waitFrames(6));
    ASSERT_TRUE(click(layout.enable));
    ASSERT_TRUE(play.waitFor(var("shooting_enabled", true))) << "the click did not switch practice on\n" << play.log();
    ASSERT_TRUE(play.waitFrames(6));
    ASSERT_TRUE(ctrlClickAndType(layout.slider, "2000"));
    ASSERT_TRUE(play.waitFor(var("goal_reset_time", 2000))) << play.last().dump(1);
    ASSERT_TRUE(play.waitFrames(6));
    ASSERT_TRUE(ctrlClickAndType(layout.textColourR, "10"));
    ASSERT_TRUE(play.waitFor([](const Json& s) {
        return s["state"]["variables"]["scoreboard_text_color"].get<std::string>().rfind("#0A", 0) == 0;
    })) << play.last().dump(1);
    ASSERT_TRUE(play.waitFrames(6));
    ASSERT_TRUE(click(layout.quadrantsHeader) && play.waitFrames(6));
    ASSERT_TRUE(click(layout.topLeft));
    ASSERT_TRUE(play.waitFor(var("whitelist_quadrant_1", false))) << play.last().dump(1);
    ASSERT_TRUE(play.waitFrames(6));
    ASSERT_TRUE(click(layout.topRight));
    ASSERT_TRUE(play.waitFor(var("whitelist_quadrant_2", false))) << play.last().dump(1);
    ASSERT_TRUE(play.waitFrames(6));
    ASSERT_TRUE(click(layout.quadrantsHeader) && play.waitFrames(6));
    ASSERT_TRUE(play.key("F2"));
    ASSERT_TRUE(play.waitFor([](const Json& s) { return s["state"]["settingsOpen"] == false; }));

    // The net camera (C twice: free, then net), and two goals on the target outlined.
    ASSERT_TRUE(play.key("c") && play.waitFrames(2) && play.key("c"));
    ASSERT_TRUE(play.waitFor([](const Json& s) { return s["state"]["camera"]["mode"] == "net"; }))
        << play.last().dump(1);
    // The first target is the top left; after it the seed picks among the bottom two, which the
    // whitelist leaves.
    for (int goal = 1; goal <= 2; ++goal) {
        ASSERT_TRUE(play.waitFor([goal](const Json& s) {
            const Json& t = s["state"]["target"];
            return t.is_number() && (goal == 1 ? t == 1 : t == 3 || t == 4) && s["state"]["goals"] == goal - 1 &&
                   s["state"]["banner"] == false;
        })) << play.last().dump(1);
        const int target = play.last()["state"]["target"].get<int>();
        arena::Projector projector(cameraOf(play.last()), {kWidth, kHeight});
        const Vector2F aim = projector.projectF(arena::quadrantCentre(target));
        ASSERT_TRUE(play.moveTo(aim.X, aim.Y) && play.waitFrames(2) && play.xdotool({"click", "1"}));
        ASSERT_TRUE(play.waitFor([goal](const Json& s) { return s["state"]["goals"] == goal; }))
            << "no goal after shot " << goal << "\n"
            << play.last().dump(1);
        // The ball back to kick-off: left in the net, it would score again on the next target there.
        ASSERT_TRUE(play.key("r") && play.waitFrames(3));
    }
    // The target after the second goal, once the banner has gone.
    ASSERT_TRUE(play.waitFor([](const Json& s) {
        return s["state"]["goals"] == 2 && s["state"]["banner"] == false && s["state"]["target"].is_number();
    })) << play.last().dump(1);
    ASSERT_TRUE(play.waitFrames(3) && play.key("F12") && play.waitFrames(3));

    ASSERT_TRUE(play.key("F6"));
    ASSERT_TRUE(play.waitFor([](const Json& s) { return s["state"]["consoleOpen"] == true; }) && play.waitFrames(3));
    ASSERT_TRUE(play.type("show_ball_to_net_line 1", 80) && play.key("Return"));
    ASSERT_TRUE(play.waitFor(var("show_ball_to_net_line", true))) << play.log();
    ASSERT_TRUE(play.key("F6") && play.waitFrames(10));
    ASSERT_TRUE(play.key("ctrl+q"));
    ASSERT_TRUE(play.process().wait(60.0)) << "the session did not end on Ctrl+Q";
    ASSERT_EQ(play.process().exitCode(), 0) << play.log();

    // The recording names the widgets by their paths and holds the shots exactly.
    const std::string scn = readFile(recording);
    for (const char* line : {"\ngui instant on\n",
                             "\nconsole shooting_enabled 0\n",
                             "\nsettings open",
                             "\ngui header Settings open\n",
                             "\ngui click \"Enable Shooting Practice\"\n",
                             "\ngui set ##goal_reset_time 2000\n",
                             "\ngui colour \"Text Color\" R 10\n",
                             "\ngui header \"Show Only Certain Quadrants?\" closed\n",
                             "\ngui header \"Show Only Certain Quadrants?\" open\n",
                             "\ngui click \"Top Left\"\n",
                             "\ngui click \"Top Right\"\n",
                             "\nsettings close\n",
                             "\ncamera fixed ",
                             "\nshoot 0 0 ",
                             "\nsnapshot mark1 ",
                             "\nconsole show_ball_to_net_line 1\n",
                             "\n# goals 2: the scoreboard lies outside this canvas",
                             "\nexpect target ",
                             "\nexpect var whitelist_quadrant_1 0\n",
                             "\nexpect var goal_reset_time 2000\n"})
        EXPECT_NE(scn.find(line), std::string::npos) << "no line \"" << line << "\" in the recording:\n" << scn;
    EXPECT_EQ(scn.find("could not be named"), std::string::npos) << scn;
    EXPECT_LT(scn.find("\nseed 4242\n"), scn.find("\nmode ")) << "the seed comes before every other step\n" << scn;

    // The replay: every expectation holds, and goals and targets come at the same game times.
    const std::string out = dir.file("replay");
    const int status = test_support::runCommand({ARENA_COMMAND, "run", recording, "--size", "1280x720", "--out", out,
                                                 "--quiet", "--timeout", "300"},
                                                {}, 400.0, dir.file("run.log"));
    EXPECT_EQ(status, 0) << readFile(dir.file("run.log")) << "\n" << scn;
    const Json live = readJson(liveReport);
    const Json replay = readJson(out + "/report.json");
    ASSERT_TRUE(live.is_object() && replay.is_object());
    const std::vector<std::string> liveEvents = goalsAndTargets(live), replayEvents = goalsAndTargets(replay);
    EXPECT_GE(liveEvents.size(), 5u) << "two goals, the targets before, between and after them:\n"
                                     << testing::PrintToString(liveEvents) << "\n"
                                     << play.log();
    EXPECT_EQ(replayEvents, liveEvents);
    EXPECT_EQ(replay["final"]["goals"], live["final"]["goals"]);
    EXPECT_EQ(replay["final"]["target"], live["final"]["target"]);
    EXPECT_EQ(replay["time"], live["time"]);
    EXPECT_EQ(replay["seed"], 4242);
    EXPECT_EQ(live["seed"], 4242);
    // Both hold the final state in one form: booleans and whole numbers typed.
    EXPECT_EQ(replay["final"]["variables"], live["final"]["variables"]);
    // The events are in the recording with their times.
    EXPECT_NE(scn.find("\nexpect event goal at "), std::string::npos) << scn;
    EXPECT_NE(scn.find("\nexpect event net at "), std::string::npos) << scn;

    // The same session with a reset delay half a second longer (as a build whose delay differs
    // would have): the targets after the goals come late, and the replay says when each came.
    std::string slower = scn;
    const std::string set = "\ngui set ##goal_reset_time 2000\n", check = "\nexpect var goal_reset_time 2000\n";
    ASSERT_NE(slower.find(set), std::string::npos);
    slower.replace(slower.find(set), set.size(), "\ngui set ##goal_reset_time 2500\n");
    for (std::size_t at = slower.find(check); at != std::string::npos; at = slower.find(check))
        slower.replace(at, check.size(), "\n");
    const std::string slowerPath = dir.file("slower.scn");
    std::ofstream(slowerPath) << slower;
    const std::string slowerOut = dir.file("slower-replay");
    EXPECT_EQ(test_support::runCommand({ARENA_COMMAND, "run", slowerPath, "--size", "1280x720", "--out", slowerOut,
                                        "--quiet", "--timeout", "300"},
                                       {}, 400.0, dir.file("slower.log")),
              1)
        << readFile(dir.file("slower.log"));
    const Json slowerReport = readJson(slowerOut + "/report.json");
    ASSERT_TRUE(slowerReport.is_object());
    int lateTargets = 0;
    for (const Json& e : slowerReport["expectations"]) {
        if (e["passed"] == true) continue;
        const std::string source = e["step"].get<std::string>(), detail = e["detail"].get<std::string>();
        if (source.rfind("expect event target at ", 0) == 0 && detail.find("the recording had a target") == 0 &&
            detail.find("; this run had a target") != std::string::npos)
            ++lateTargets;
    }
    EXPECT_GE(lateTargets, 1) << slowerReport["expectations"].dump(1);
}

}  // namespace
