// After a goal in `arena play` the ball is taken out of the net and put back at kick-off, as the
// game does: shot by a person with real input on a slow renderer, it counts once, however the next
// target falls; the recording says so, and `arena run` replays it to the same count.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "arena/world/canvas.h"
#include "arena/world/world.h"
#include "support/files.h"
#include "support/module_tools.h"
#include "support/play_fixture.h"
#include "support/play_reports.h"
#include "support/temp_dir.h"

namespace {

using test_support::cameraOf;
using test_support::kSlowRenderer;
using test_support::LivePlay;
using test_support::TempDir;
using test_support::VirtualDisplay;
using Json = nlohmann::json;

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

class PlayAfterGoalTest : public ::testing::Test {
protected:
    TempDir dir;
};

// The first target is the top left; a ball shot into it drops into the bottom left, the only
// quadrant left for the next target. Left lying there it would score again as that target comes.
TEST_F(PlayAfterGoalTest, ABallShotIntoTheNetCountsOnceAndTheReplayAgrees) {
    const std::string config = dir.file("trevanto.cfg");
    std::ofstream(config) << "goal_reset_time \"1500\"\nwhitelist_quadrant_1 \"0\"\nwhitelist_quadrant_2 \"0\"\n"
                             "whitelist_quadrant_3 \"0\"\n";
    VirtualDisplay display(kWidth, kHeight, dir.file("xvfb.log"));
    ASSERT_TRUE(display.ready()) << "Xvfb did not start (is it installed? scripts/install-deps)";
    const std::string recording = dir.file("session.scn");
    LivePlay play(display, dir.file("state.json"),
                  {"--module", TREVANTO_MODULE_PATH, "--size", "1280x720", "--config", config, "--seed", "5",
                   "--record", recording, "--exit-after", "150"},
                  dir.file("play.log"), kSlowRenderer);
    ASSERT_TRUE(play.waitForWindow()) << play.log();
    ASSERT_TRUE(play.moveTo(kWidth * 0.5f, kHeight * 0.5f));
    // The net camera (C twice: free, then net), and a shot at the outline.
    ASSERT_TRUE(play.key("c") && play.waitFrames(2) && play.key("c"));
    ASSERT_TRUE(play.waitFor([](const Json& s) {
        return s["state"]["camera"]["mode"] == "net" && s["state"]["target"] == 1 && s["state"]["goals"] == 0;
    })) << play.last().dump(1);
    arena::Projector projector(cameraOf(play.last()), {kWidth, kHeight});
    const Vector2F aim = projector.projectF(arena::quadrantCentre(1));
    ASSERT_TRUE(play.moveTo(aim.X, aim.Y) && play.waitFrames(2) && play.xdotool({"click", "1"}));
    ASSERT_TRUE(play.waitFor([](const Json& s) { return s["state"]["goals"] == 1; })) << play.last().dump(1);
    const double goalTime = play.last()["time"].get<double>();
    // Well past the next target (1.5 s after the goal) and the ball's return.
    ASSERT_TRUE(play.waitFor([goalTime](const Json& s) { return s["time"].get<double>() > goalTime + 3.5; }, 90.0))
        << play.last().dump(1);
    const Json& after = play.last()["state"];
    EXPECT_EQ(after["goals"], 1) << "the ball left in the net scored again";
    EXPECT_EQ(after["target"], 4);
    ASSERT_TRUE(after["ball"].is_object());
    EXPECT_EQ(after["ball"]["location"][1].get<double>(), 0.0) << "the ball is not back at kick-off";
    ASSERT_TRUE(play.key("ctrl+q"));
    ASSERT_TRUE(play.process().wait(60.0)) << play.log();
    ASSERT_EQ(play.process().exitCode(), 0) << play.log();

    const std::string scn = test_support::readFile(recording);
    EXPECT_NE(scn.find("\nball after goal kickoff\n"), std::string::npos) << scn;
    const std::string out = dir.file("replay");
    EXPECT_EQ(test_support::RunProgram(ARENA_COMMAND,
                                       {"run", recording, "--size", "1280x720", "--module", TREVANTO_MODULE_PATH,
                                        "--out", out, "--quiet"},
                                       dir.file("run.out"), dir.file("run.err")),
              0)
        << test_support::readFile(dir.file("run.out")) << test_support::readFile(dir.file("run.err"));
    const Json report = test_support::readJson(out + "/report.json");
    EXPECT_EQ(report["final"]["goals"], 1) << report["final"].dump(1);
}

}  // namespace
