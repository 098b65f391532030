// `arena play` in a person's hands, with real X input: the console takes what is typed into it
// (never the game), the plugin's timer keeps to game time on a slow renderer, a module that failed
// to load says so outside the console, and the report holds what unloading said.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/files.h"
#include "support/play_fixture.h"
#include "support/temp_dir.h"

namespace {

using test_support::kSlowRenderer;
using test_support::LivePlay;
using test_support::TempDir;
using test_support::VirtualDisplay;
using Json = nlohmann::json;
using test_support::readJson;

bool sessionReady(const Json& s) {
    return s["frame"].get<int>() >= 3 && s["window"].get<unsigned long>() != 0 && s["state"]["scoreboard"] == true;
}

class PlaySessionTest : public ::testing::Test {
protected:
    TempDir dir;
};

// Open, close and open the console again, then type two commands at an ordinary speed on a slow
// renderer: both arrive whole, and not one key reaches the game (the text holds b, c, m and r, the
// ball, camera, mode and kick-off keys).
TEST_F(PlaySessionTest, ConsoleReopenedTakesTwoCommandsTypedAtOrdinarySpeed) {
    VirtualDisplay display(1920, 1080, dir.file("xvfb.log"));
    ASSERT_TRUE(display.ready()) << "Xvfb did not start (is it installed? scripts/install-deps)";
    const std::string report = dir.file("report.json");
    LivePlay play(display, dir.file("state.json"), {"--size", "1920x1080", "--report", report, "--exit-after", "240"},
                  dir.file("play.log"), kSlowRenderer);
    ASSERT_TRUE(play.waitFor(sessionReady)) << play.log();
    ASSERT_TRUE(play.moveTo(960, 300));
    for (bool open : {true, false, true}) {
        ASSERT_TRUE(play.key("F6"));
        ASSERT_TRUE(play.waitFor([open](const Json& s) { return s["state"]["consoleOpen"] == open; })) << play.log();
    }
    ASSERT_TRUE(play.waitFrames(2));
    const int linesBefore = play.last()["logLines"].get<int>();
    ASSERT_TRUE(play.type("show_dot_on_ball 1", 80));
    ASSERT_TRUE(play.key("Return"));
    ASSERT_TRUE(play.type("goal_reset_time 5000", 80));
    ASSERT_TRUE(play.key("Return"));
    // Each line gets its command and an answer in the log: a change, or an error.
    ASSERT_TRUE(
        play.waitFor([linesBefore](const Json& s) { return s["logLines"].get<int>() >= linesBefore + 4; }, 120.0))
        << play.log();
    const bool arrived = play.last()["state"]["variables"]["show_dot_on_ball"] == true &&
                         play.last()["state"]["variables"]["goal_reset_time"] == 5000;
    ASSERT_TRUE(play.key("ctrl+q"));
    ASSERT_TRUE(play.process().wait(60.0));
    const Json r = readJson(report);
    ASSERT_TRUE(r.is_object()) << play.log();
    std::string said;
    for (const Json& e : r["timeline"])
        if (e["kind"] == "command" || e["kind"] == "error") said += e["text"].get<std::string>() + "\n";
    EXPECT_TRUE(arrived) << "the console received:\n" << said;
    EXPECT_EQ(said, "show_dot_on_ball 1\ngoal_reset_time 5000\n");
    const Json& final = r["final"];
    EXPECT_EQ(final["mode"], "freeplay");
    EXPECT_EQ(final["camera"]["mode"], "ball");
    EXPECT_TRUE(final["ball"].is_object()) << "the ball was removed: a key reached the game";
}

// On a renderer too slow for real time, the session slows down as a whole: the plugin's timer
// ("Timer: 0m 7s") counts game time, as its timeouts and the physics do, never the wall clock.
TEST_F(PlaySessionTest, PluginTimerKeepsToGameTimeOnASlowRenderer) {
    VirtualDisplay display(1920, 1080, dir.file("xvfb.log"));
    ASSERT_TRUE(display.ready()) << "Xvfb did not start (is it installed? scripts/install-deps)";
    const std::string report = dir.file("report.json");
    LivePlay play(display, dir.file("state.json"), {"--size", "1920x1080", "--report", report, "--exit-after", "8"},
                  dir.file("play.log"), kSlowRenderer);
    ASSERT_TRUE(play.process().wait(120.0)) << play.log();
    EXPECT_EQ(play.process().exitCode(), 0) << play.log();
    const Json r = readJson(report);
    ASSERT_TRUE(r.is_object()) << play.log();
    const double gameTime = r["time"].get<double>();
    int minutes = -1, seconds = -1;
    ASSERT_EQ(std::sscanf(r["final"]["timer"].get<std::string>().c_str(), "%dm %ds", &minutes, &seconds), 2);
    const int shown = minutes * 60 + seconds;
    // The drill starts with the first frame, at most a tenth of a second of game time in.
    EXPECT_LE(shown, static_cast<int>(std::floor(gameTime))) << r.dump(1);
    EXPECT_GE(shown, static_cast<int>(std::floor(gameTime - 0.2))) << r.dump(1);
    EXPECT_LE(gameTime, r["wallTime"].get<double>() + 0.2);
    if (gameTime < r["wallTime"].get<double>() - 0.5) {
        EXPECT_GT(r["slowedFrames"].get<int>(), 0) << r.dump(1);
    }
}

// A rebuild that does not load leaves the session without the plugin: the line above the status
// line says so and why, naming the user's file, without the console being opened.
TEST_F(PlaySessionTest, AFailedReloadIsShownOutsideTheConsole) {
    const std::string module = dir.file("Trevanto.so");
    std::filesystem::copy_file(TREVANTO_MODULE_PATH, module);
    VirtualDisplay display(1280, 720, dir.file("xvfb.log"));
    ASSERT_TRUE(display.ready()) << "Xvfb did not start (is it installed? scripts/install-deps)";
    LivePlay play(display, dir.file("state.json"),
                  {"--module", module, "--size", "1280x720", "--watch", "--exit-after", "120"}, dir.file("play.log"));
    ASSERT_TRUE(play.waitFor(sessionReady)) << play.log();
    EXPECT_TRUE(play.last()["notices"].empty());
    {
        // A build cut short, as a linker killed half-way leaves it.
        std::ifstream in(TREVANTO_MODULE_PATH, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::ofstream out(module, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), 3000);
    }
    ASSERT_TRUE(play.waitFor([](const Json& s) { return s["state"]["modules"][0]["failures"] == 1; })) << play.log();
    const Json& state = play.last();
    EXPECT_EQ(state["state"]["modules"][0]["loaded"], false);
    const std::string error = state["state"]["modules"][0]["error"].get<std::string>();
    EXPECT_EQ(error.rfind("Cannot load " + module + " (loaded from its copy ", 0), 0u) << error;
    ASSERT_EQ(state["notices"].size(), 1u) << state.dump(1);
    const std::string notice = state["notices"][0].get<std::string>();
    EXPECT_EQ(notice.rfind("Trevanto.so is not loaded: it is cut short", 0), 0u) << notice;
    EXPECT_EQ(state["state"]["consoleOpen"], false);
    ASSERT_TRUE(play.key("ctrl+q"));
    ASSERT_TRUE(play.process().wait(30.0));
}

// The report is written once the modules are unloaded: what onUnload throws is in its timeline, and
// its final state is the session's before the unload.
TEST_F(PlaySessionTest, TheReportHoldsWhatUnloadingSaid) {
    VirtualDisplay display(640, 480, dir.file("xvfb.log"));
    ASSERT_TRUE(display.ready()) << "Xvfb did not start (is it installed? scripts/install-deps)";
    const std::string report = dir.file("report.json");
    LivePlay play(display, dir.file("state.json"),
                  {"--size", "640x480", "--module", FIXTURE_MODULE_DIR "/throwing_unload" MODULE_SUFFIX, "--report",
                   report, "--exit-after", "1"},
                  dir.file("play.log"));
    ASSERT_TRUE(play.process().wait(90.0)) << play.log();
    EXPECT_EQ(play.process().exitCode(), 0) << play.log();
    const Json r = readJson(report);
    ASSERT_TRUE(r.is_object()) << play.log();
    bool said = false;
    for (const Json& e : r["timeline"])
        said = said || e["text"].get<std::string>().find("the fixture cannot unload") != std::string::npos;
    EXPECT_TRUE(said) << r["timeline"].dump(1);
    EXPECT_EQ(r["final"]["modules"][0]["loaded"], true) << r["final"].dump(1);
}

}  // namespace
