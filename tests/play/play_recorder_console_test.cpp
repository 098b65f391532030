// What the recorder writes of the console, and that `arena run` replays it as it happened: a line
// the console refused is part of the session, not a step that stops the replay; a plugin's own
// change after the frame (a reload's onLoad) is not the settings window's, even right after a click.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "arena/core/arena.h"
#include "arena/play/play_controls.h"
#include "arena/play/play_recorder.h"
#include "arena/scenario/scenario_runner.h"
#include "arena/session/drawing_observer.h"
#include "arena/session/frame_length.h"
#include "arena/session/gui_driver.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace {

constexpr Vector2 kSize{320, 180};
constexpr int kFrameMicros = 10000;

// A live session in which a person types console lines, recorded to `path`. The session (and its
// module) is gone when this returns, before a replay loads the module again.
void RecordConsoleLines(const std::string& path, const std::vector<std::string>& lines) {
    arena::ArenaOptions ao;
    ao.canvasSize = kSize;
    arena::Arena a(ao);
    std::string why;
    ASSERT_TRUE(a.load(TREVANTO_MODULE_PATH, &why)) << why;
    arena::PlayControls controls(a.world(), kSize);
    arena::PlayRecorder recorder(a, path, {TREVANTO_MODULE_PATH}, kSize);
    ASSERT_TRUE(recorder.start(controls, &why)) << why;
    // A frame as the live session runs it, with the recorder around it.
    auto frame = [&] {
        recorder.beforeFrame();
        a.frame(arena::frameSeconds(kFrameMicros), false);
        recorder.frameRan(kFrameMicros);
        recorder.afterFrame();
        recorder.frameDone();
    };
    frame();
    for (const std::string& line : lines) {
        a.console().execute(line);
        for (int i = 0; i < 3; ++i) frame();
    }
    ASSERT_TRUE(recorder.finish(arena::observe(a.canvasCalls(), a.projector()), &why)) << why;
}

TEST(PlayRecorderConsole, RefusedLinesAreRecordedAsRefusedAndTheReplayGoesOnPastThem) {
    test_support::TempDir dir;
    const std::string path = dir.file("session.scn");
    // A typo, an unknown name, then lines the console takes: what a person types at the console.
    RecordConsoleLines(path, {"goal_reset_time 25x0", "no_such_thing", "goal_reset_time 2500", "show_dot_on_ball 1"});
    ASSERT_FALSE(testing::Test::HasFatalFailure());

    const std::string scn = test_support::readFile(path);
    for (const char* line : {"\nconsole-refused goal_reset_time 25x0\n", "\nconsole-refused no_such_thing\n",
                             "\nconsole goal_reset_time 2500\n", "\nconsole show_dot_on_ball 1\n"})
        EXPECT_NE(scn.find(line), std::string::npos) << "no line \"" << line + 1 << "\" in\n" << scn;

    arena::Scenario scenario;
    std::vector<std::string> errors;
    ASSERT_TRUE(arena::loadScenario(path, scenario, errors)) << (errors.empty() ? "" : errors.front());
    arena::RunOptions o;
    o.size = kSize;
    o.modulePath = TREVANTO_MODULE_PATH;
    const arena::RunResult r = arena::runScenario(scenario, o);
    EXPECT_EQ(r.exitCode, 0) << r.error << testing::PrintToString(r.problems);
    EXPECT_TRUE(r.skipped.empty()) << r.skipped.size() << " steps skipped, from line " << r.skipped.front().line;
    for (const arena::ExpectResult& e : r.expectations) EXPECT_TRUE(e.passed) << e.source << " -- " << e.detail;
}

// The live loop reads the console twice a frame: after the frame, where a change may be the settings
// window's (an item was active in it), and after the watched modules were polled, where none is.
TEST(PlayRecorderConsole, APluginsChangeAfterTheFrameIsNotTakenForTheSettingsWindows) {
    test_support::TempDir dir;
    const std::string path = dir.file("session.scn");
    {
        arena::ArenaOptions ao;
        ao.canvasSize = {1280, 720};
        arena::Arena a(ao);
        std::string why;
        ASSERT_TRUE(a.load(TREVANTO_MODULE_PATH, &why)) << why;
        arena::PlayControls controls(a.world(), ao.canvasSize);
        arena::PlayRecorder recorder(a, path, {TREVANTO_MODULE_PATH}, ao.canvasSize);
        ASSERT_TRUE(recorder.start(controls, &why)) << why;
        arena::GuiDriver driver(a);
        ASSERT_TRUE(driver.openSettingsPage()) << driver.lastError();
        driver.frames(2);
        ASSERT_TRUE(driver.setHeaderOpen("Settings", true)) << driver.lastError();
        // The frame in which the click on the checkbox was released: its item is the frame's.
        ASSERT_TRUE(driver.click("Enable Shooting Practice")) << driver.lastError();
        recorder.frameRan(kFrameMicros);
        recorder.afterFrame();
        // What a module reloaded by the watch sets in its onLoad, after that frame.
        ASSERT_EQ(a.console().set("goal_reset_time", "2500", a.plugins().front()->id), "");
        recorder.frameDone();
        ASSERT_TRUE(recorder.finish(arena::observe(a.canvasCalls(), a.projector()), &why)) << why;
    }
    const std::string scn = test_support::readFile(path);
    EXPECT_NE(scn.find("\nexpect var goal_reset_time 2500\n"), std::string::npos) << scn;
    EXPECT_EQ(scn.find("set goal_reset_time"), std::string::npos) << scn;
    EXPECT_EQ(scn.find("console goal_reset_time"), std::string::npos) << scn;
    EXPECT_EQ(scn.find("gui set"), std::string::npos) << scn;
}

}  // namespace
