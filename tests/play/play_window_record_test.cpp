// A plugin's own window in a live session: a person opens it with `togglemenu KEY` (typed in the
// console) and clicks its widgets with real X input; the recording names them by "//TITLE/" paths,
// and `arena run` plays them back to the same state.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "arena/core/arena.h"
#include "arena/session/gui_driver.h"
#include "support/files.h"
#include "support/play_fixture.h"
#include "support/temp_dir.h"

namespace {

using test_support::LivePlay;
using test_support::TempDir;
using test_support::VirtualDisplay;
using Json = nlohmann::json;
using test_support::readFile;

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
const char* const kCheckbox = "//Hello Window/Show the greeting";

// Where the window's checkbox is once the window is open, in an arena of the session's size: the
// layout is Dear ImGui's, the same there and in the live session.
bool measureCheckbox(float rect[4], std::string& why) {
    arena::ArenaOptions o;
    o.canvasSize = {kWidth, kHeight};
    arena::Arena a(o);
    if (!a.load(HELLO_PLUGIN_PATH, &why)) return false;
    a.console().execute("togglemenu hello");
    arena::GuiDriver driver(a);
    driver.frames(3);
    if (driver.locate(kCheckbox, rect)) return true;
    why = driver.lastError();
    return false;
}

TEST(PlayWindowRecord, ClicksInAPluginsWindowAreRecordedByWindowPathAndReplay) {
    float box[4];
    std::string why;
    ASSERT_TRUE(measureCheckbox(box, why)) << why;
    TempDir dir;
    VirtualDisplay display(kWidth, kHeight, dir.file("xvfb.log"));
    ASSERT_TRUE(display.ready()) << "Xvfb did not start (is it installed? scripts/install-deps)";
    const std::string recording = dir.file("window.scn");
    LivePlay play(display, dir.file("state.json"),
                  {"--module", HELLO_PLUGIN_PATH, "--size", "1280x720", "--record", recording, "--exit-after", "120"},
                  dir.file("play.log"), test_support::kSlowRenderer);
    ASSERT_TRUE(play.waitForWindow()) << play.log();
    auto var = [](const char* name, Json value) {
        return [=](const Json& s) { return s["state"]["variables"][name] == value; };
    };
    // The console: the window opens, the console closes again.
    ASSERT_TRUE(play.moveTo(kWidth * 0.5f, kHeight * 0.5f) && play.key("F6"));
    ASSERT_TRUE(play.waitFor([](const Json& s) { return s["state"]["consoleOpen"] == true; }) && play.waitFrames(3));
    ASSERT_TRUE(play.type("togglemenu hello", 80) && play.key("Return") && play.waitFrames(3));
    ASSERT_TRUE(play.key("F6"));
    ASSERT_TRUE(play.waitFor([](const Json& s) { return s["state"]["consoleOpen"] == false; }) && play.waitFrames(6));
    // A click on the window's checkbox, where the mouse has rested a few frames.
    ASSERT_TRUE(play.moveTo((box[0] + box[2]) * 0.5f, (box[1] + box[3]) * 0.5f) && play.waitFrames(6) &&
                play.xdotool({"click", "1"}));
    ASSERT_TRUE(play.waitFor(var("hello_enabled", false))) << "the click did not untick the greeting\n" << play.log();
    ASSERT_TRUE(play.waitFrames(40));
    ASSERT_TRUE(play.key("ctrl+q"));
    ASSERT_TRUE(play.process().wait(60.0)) << "the session did not end on Ctrl+Q";
    ASSERT_EQ(play.process().exitCode(), 0) << play.log();

    const std::string scn = readFile(recording);
    EXPECT_NE(scn.find("\nconsole togglemenu hello\n"), std::string::npos) << scn;
    EXPECT_NE(scn.find("\ngui click \"//Hello Window/Show the greeting\"\n"), std::string::npos) << scn;
    EXPECT_NE(scn.find("\nexpect var hello_enabled 0\n"), std::string::npos) << scn;
    const int status = test_support::runCommand({ARENA_COMMAND, "run", recording, "--size", "1280x720", "--module",
                                                 HELLO_PLUGIN_PATH, "--out", dir.file("replay"), "--quiet"},
                                                {}, 200.0, dir.file("run.log"));
    EXPECT_EQ(status, 0) << readFile(dir.file("run.log")) << "\n" << scn;
}

}  // namespace
