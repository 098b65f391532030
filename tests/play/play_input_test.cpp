// `arena play` driven with real X input: a virtual display of the test's own, xdotool events, and
// the session's state file to wait on. The report written on exit is the evidence.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "arena/world/canvas.h"
#include "support/play_fixture.h"
#include "support/play_reports.h"
#include "support/settings_layout.h"
#include "support/temp_dir.h"

namespace {

using test_support::cameraOf;
using test_support::hasEvent;
using test_support::LivePlay;
using test_support::TempDir;
using test_support::VirtualDisplay;
using test_support::WidgetRect;
using Json = nlohmann::json;

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

// Where the settings header and the practice switch are, the header opened between the two.
struct SettingsWidgets {
    WidgetRect header{}, enable{};
    std::string error;
};
SettingsWidgets measureSettings(const std::string& config) {
    SettingsWidgets out;
    test_support::SettingsLayout layout({kWidth, kHeight}, config);
    if (!layout.locate("Settings", out.header) || !layout.driver()->setHeaderOpen("Settings", true) ||
        !layout.locate("Enable Shooting Practice", out.enable))
        out.error = layout.error();
    return out;
}

class PlayInputTest : public ::testing::Test {
protected:
    TempDir dir;
};

// A player opens the settings window with its key, switches practice on by clicking the checkbox,
// closes the window and shoots at the outlined quadrant with a mouse click: the variable changes and
// the goal is counted.
TEST_F(PlayInputTest, SettingsClickThenShotAtTheTargetCountsAGoal) {
    const std::string config = dir.file("trevanto.cfg");
    std::ofstream(config) << "shooting_enabled \"0\"\n";
    const std::string layoutConfig = dir.file("layout.cfg");
    std::filesystem::copy_file(config, layoutConfig);
    SettingsWidgets layout = measureSettings(layoutConfig);
    ASSERT_TRUE(layout.error.empty()) << layout.error;

    VirtualDisplay display(kWidth, kHeight, dir.file("xvfb.log"));
    ASSERT_TRUE(display.ready()) << "Xvfb did not start (is it installed? scripts/install-deps)";
    const std::string report = dir.file("report.json");
    LivePlay play(display, dir.file("state.json"),
                  {"--module", TREVANTO_MODULE_PATH, "--size", "1280x720", "--config", config, "--report", report,
                   "--exit-after", "150"},
                  dir.file("play.log"));

    ASSERT_TRUE(play.waitForWindow()) << play.log();
    ASSERT_EQ(play.last()["state"]["variables"]["shooting_enabled"], false);
    ASSERT_TRUE(play.moveTo(kWidth * 0.5f, kHeight * 0.5f));

    // F2 opens the settings window; Dear ImGui shows a new window from its second frame on.
    ASSERT_TRUE(play.key("F2"));
    ASSERT_TRUE(play.waitFor([](const Json& s) { return s["state"]["settingsOpen"] == true; })) << play.log();
    ASSERT_TRUE(play.waitFrames(3));
    ASSERT_TRUE(play.clickAt(layout.header.cx(), layout.header.cy()));
    ASSERT_TRUE(play.waitFrames(3));
    ASSERT_TRUE(play.clickAt(layout.enable.x0 + 10.0f, layout.enable.cy()));
    ASSERT_TRUE(play.waitFor([](const Json& s) { return s["state"]["variables"]["shooting_enabled"] == true; }))
        << "the click on \"Enable Shooting Practice\" did not switch practice on\n"
        << play.log();

    // Close the window again, so that the click on the net reaches the game.
    ASSERT_TRUE(play.key("F2"));
    ASSERT_TRUE(play.waitFor([](const Json& s) {
        return s["state"]["settingsOpen"] == false && s["state"]["target"].is_number() && s["state"]["goals"] == 0;
    })) << play.log();
    const int target = play.last()["state"]["target"].get<int>();
    arena::Projector projector(cameraOf(play.last()), {kWidth, kHeight});
    Vector2F aim = projector.projectF(arena::quadrantCentre(target));
    ASSERT_TRUE(aim.X > 0 && aim.X < kWidth && aim.Y > 0 && aim.Y < kHeight);
    ASSERT_TRUE(play.clickAt(aim.X, aim.Y));
    ASSERT_TRUE(play.waitFor([](const Json& s) { return s["state"]["goals"] == 1; }))
        << "no goal after the shot\n"
        << play.last().dump(1) << play.log();

    ASSERT_TRUE(play.key("ctrl+q"));
    ASSERT_TRUE(play.process().wait(30.0)) << "the session did not end on Ctrl+Q";
    EXPECT_EQ(play.process().exitCode(), 0) << play.log();

    std::ifstream in(report);
    Json r = Json::parse(in, nullptr, false);
    ASSERT_TRUE(r.is_object()) << "no report";
    EXPECT_TRUE(hasEvent(r, "change", "shooting_enabled 1")) << r["timeline"].dump(1);
    EXPECT_TRUE(hasEvent(r, "goal", "SCORE!")) << r["timeline"].dump(1);
    EXPECT_EQ(r["final"]["goals"], 1);
    EXPECT_EQ(r["final"]["shots"], 1);
    EXPECT_EQ(r["final"]["variables"]["shooting_enabled"], true);  // typed, as `arena run` writes it
    EXPECT_GT(r["frameTimes"]["interval"]["frames"].get<int>(), 0);
}

}  // namespace

namespace {

// A plugin developer rebuilds the module while playing: the session runs the new build, and what
// was set at the console stays.
TEST_F(PlayInputTest, WatchedModuleReplacedDuringTheSessionRunsWithTheValuesKept) {
    const std::string module = dir.file("Trevanto.so");
    std::filesystem::copy_file(TREVANTO_MODULE_PATH, module);
    VirtualDisplay display(kWidth, kHeight, dir.file("xvfb.log"));
    ASSERT_TRUE(display.ready()) << "Xvfb did not start (is it installed? scripts/install-deps)";
    const std::string report = dir.file("report.json");
    LivePlay play(display, dir.file("state.json"),
                  {"--module", module, "--size", "1280x720", "--watch", "--report", report, "--exit-after", "150"},
                  dir.file("play.log"));
    ASSERT_TRUE(play.waitFor([](const Json& s) {
        return s["frame"].get<int>() >= 3 && s["window"].get<unsigned long>() != 0 && s["state"]["scoreboard"] == true;
    })) << play.log();
    ASSERT_TRUE(play.moveTo(kWidth * 0.25f, kHeight * 0.25f));

    // F6 opens the console with the keyboard on its input line.
    ASSERT_TRUE(play.key("F6"));
    ASSERT_TRUE(play.waitFor([](const Json& s) { return s["state"]["consoleOpen"] == true; })) << play.log();
    ASSERT_TRUE(play.waitFrames(3));
    ASSERT_TRUE(play.type("show_scoreboard 0"));
    ASSERT_TRUE(play.key("Return"));
    ASSERT_TRUE(play.waitFor([](const Json& s) {
        return s["state"]["variables"]["show_scoreboard"] == false && s["state"]["scoreboard"] == false;
    })) << "the console line did not reach the plugin\n"
        << play.log();

    // A rebuild rewrites the module file in place.
    {
        std::ifstream in(TREVANTO_MODULE_PATH, std::ios::binary);
        std::ofstream out(module, std::ios::binary | std::ios::trunc);
        out << in.rdbuf();
    }
    ASSERT_TRUE(play.waitFor([](const Json& s) { return s["state"]["modules"][0]["loads"] == 2; }))
        << "the changed module was not reloaded\n"
        << play.last().dump(1);
    ASSERT_TRUE(play.waitFrames(3));
    const Json& after = play.last()["state"];
    EXPECT_EQ(after["modules"][0]["loaded"], true);
    EXPECT_EQ(after["variables"]["show_scoreboard"], false);
    EXPECT_EQ(after["scoreboard"], false) << "the new plugin object follows the kept value";
    EXPECT_EQ(after["target"], 1) << "the new build draws its outline";

    ASSERT_TRUE(play.key("ctrl+q"));
    ASSERT_TRUE(play.process().wait(30.0));
    EXPECT_EQ(play.process().exitCode(), 0) << play.log();
    std::ifstream in(report);
    Json r = Json::parse(in, nullptr, false);
    ASSERT_TRUE(r.is_object());
    EXPECT_TRUE(hasEvent(r, "command", "show_scoreboard 0"));
    EXPECT_TRUE(hasEvent(r, "log", "Trevanto.so changed"));
    int loads = 0;
    for (const Json& e : r["timeline"]) loads += e["kind"] == "log" && e["text"] == "Plugin loaded!";
    EXPECT_EQ(loads, 2);
}

// Errors at start: one clear line on standard error, exit status 2, no crash and no window left.
struct StartError {
    const char* name;
    std::vector<std::string> args;  // after `arena play`
    bool display;                   // run on a virtual display (false: none at all)
    bool glx;                       // the display offers OpenGL
    const char* says;               // part of the message
    int lines;                      // lines of output
};
void PrintTo(const StartError& e, std::ostream* os) { *os << e.name; }

class PlayInputStartError : public ::testing::TestWithParam<StartError> {
protected:
    TempDir dir;
};

TEST_P(PlayInputStartError, ExitsWithStatusTwoAndSaysWhy) {
    const StartError& c = GetParam();
    std::vector<std::string> argv = {"env",         "-u",   "DISPLAY",      "-u", "WAYLAND_DISPLAY",
                                     ARENA_COMMAND, "play", "--exit-after", "5"};
    for (std::string a : c.args) {
        if (a == "MODULE") a = TREVANTO_MODULE_PATH;
        if (a == "MISSING") a = dir.file("missing.so");
        if (a == "NOWHERE") a = dir.file("no-such-folder/session.scn");
        if (a == "DIR") a = dir.path.string();
        argv.push_back(a);
    }
    std::unique_ptr<VirtualDisplay> display;
    std::vector<std::string> env;
    if (c.display) {
        display = std::make_unique<VirtualDisplay>(kWidth, kHeight, dir.file("xvfb.log"), c.glx);
        ASSERT_TRUE(display->ready());
        argv.erase(argv.begin() + 1, argv.begin() + 3);  // keep DISPLAY
        env = test_support::sessionEnvironment(display->env());
    }
    const std::string output = dir.file("output.txt");
    EXPECT_EQ(test_support::runCommand(argv, env, 60.0, output), 2);
    std::ifstream in(output);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find(c.says), std::string::npos) << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), c.lines) << text;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlayInputStartError,
    ::testing::Values(
        StartError{"NoDisplay", {"--module", "MODULE"}, false, false, "xvfb-run", 1},
        StartError{"NoOpenGL", {"--module", "MODULE"}, true, false, "OpenGL", 1},
        StartError{"UnreadableModule", {"--module", "MISSING"}, false, false, "cannot read the module", 1},
        StartError{"BadSize", {"--size", "12x9000"}, false, false, "--size: must be WxH", 2},
        // A recording that could not be written at the end would lose the session: refused first.
        StartError{"RecordIntoAMissingFolder",
                   {"--module", "MODULE", "--record", "NOWHERE"},
                   false,
                   false,
                   "no-such-folder does not exist",
                   1},
        StartError{"RecordOverAFolder",
                   {"--module", "MODULE", "--record", "DIR"},
                   false,
                   false,
                   "is a directory; name the scenario file to write",
                   1},
        StartError{"RecordWhileAScenarioPlays",
                   {"demo", "--module", "MODULE", "--record", "NOWHERE"},
                   false,
                   false,
                   "it cannot record while a SCENARIO plays",
                   1}),
    [](const ::testing::TestParamInfo<StartError>& info) { return std::string(info.param.name); });

}  // namespace
