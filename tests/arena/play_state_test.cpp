// What a live session's state file and report say of the game, in the words its status line uses.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "arena/core/arena.h"
#include "arena/play/hot_reload.h"
#include "arena/play/play_controls.h"
#include "arena/play/play_report.h"

namespace {

// The M key cycles the modes; each shows in --state and in the report as the status line says it.
TEST(PlayState, ModeIsNamedAsTheStatusLineNamesIt) {
    arena::Arena a;
    arena::HotReload modules(a);
    arena::PlayControls controls(a.world(), a.options().canvasSize);
    arena::PlayRecord record;
    arena::PlayOptions options;
    struct Case {
        arena::GameMode mode;
        const char* word;
    };
    for (Case c : {Case{arena::GameMode::CustomTraining, "custom training"}, Case{arena::GameMode::Other, "match"},
                   Case{arena::GameMode::Freeplay, "freeplay"}}) {
        controls.nextMode(0.0);  // the M key
        ASSERT_EQ(a.world().mode, c.mode);
        EXPECT_EQ(arena::modeName(c.mode), std::string(c.word));
        a.frame();
        const nlohmann::json state = nlohmann::json::parse(arena::playStateJson(a, modules, record));
        EXPECT_EQ(state["state"]["mode"], c.word);
        const nlohmann::json report = nlohmann::json::parse(
            arena::reportText(arena::playReport(a, arena::playFinal(a, modules, record), record, options)));
        EXPECT_EQ(report["final"]["mode"], c.word);
    }
}

// A scenario that places a fixed camera while the player's camera is the ball camera: the status
// line names the camera that stands there.
TEST(PlayState, StatusLineNamesTheCameraThatStandsThere) {
    using arena::CameraMode;
    using arena::PlayCamera;
    struct Case {
        PlayCamera player;
        CameraMode world;
        const char* shown;
    };
    for (Case c : {Case{PlayCamera::Ball, CameraMode::Ball, "ball"}, Case{PlayCamera::Ball, CameraMode::Fixed, "fixed"},
                   Case{PlayCamera::Free, CameraMode::Fixed, "free"}, Case{PlayCamera::Net, CameraMode::Fixed, "net"}})
        EXPECT_EQ(std::string(arena::shownCameraName(c.player, c.world)), c.shown)
            << arena::cameraName(c.player) << " camera, world " << arena::cameraModeName(c.world);
}

}  // namespace
