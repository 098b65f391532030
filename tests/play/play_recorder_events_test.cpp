// A recording asserts what happened: the goal, target and net events of the live session are in it
// with their game times, and `arena run` of it checks that each comes again, in order, within one
// frame. A replay whose reset delay differs (a console setting the recording does not hold) fails
// with both times, where the checks at the end alone would still pass.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "arena/core/arena.h"
#include "arena/play/play_controls.h"
#include "arena/play/play_recorder.h"
#include "arena/scenario/scenario_runner.h"
#include "arena/session/drawing_observer.h"
#include "arena/session/frame_length.h"
#include "arena/session/goal_tracker.h"
#include "arena/session/world_events.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace {

using test_support::readFile;

constexpr Vector2 kSize{640, 360};
constexpr int kFrameMicros = 10000;

// A live session's arena and recorder, its frames as the live loop runs them, the goals, targets
// and the ball in the net told to the recorder as the session tells it.
struct Session {
    explicit Session(const std::string& path)
        : arena(options()), controls(arena.world(), kSize), recorder(arena, path, {TREVANTO_MODULE_PATH}, kSize) {
        loaded = arena.load(TREVANTO_MODULE_PATH, &why);
    }
    static arena::ArenaOptions options() {
        arena::ArenaOptions ao;
        ao.canvasSize = kSize;
        ao.randomSeed = 77;
        return ao;
    }
    void frames(int count) {
        for (int i = 0; i < count; ++i) {
            recorder.beforeFrame();
            arena.frame(arena::frameSeconds(kFrameMicros), false);
            last = arena::observe(arena.canvasCalls(), arena.projector());
            std::vector<arena::TimelineEvent> events = tracker.see(last, arena.time());
            for (arena::TimelineEvent& e : arena::takeWorldEvents(arena.world(), arena.time())) events.push_back(e);
            recorder.frameRan(kFrameMicros);
            for (const arena::TimelineEvent& e : events) recorder.happened(e);
            recorder.afterFrame();
            recorder.frameDone();
        }
    }
    // A click on the target quadrant's centre, as a person aims.
    bool shootAtTarget() {
        const Vector2F at = arena.projector().projectF(arena::quadrantCentre(last.target));
        recorder.beforeAction();
        const bool shot = controls.shootAt(at.X, at.Y, arena.time());
        recorder.afterAction(controls, shot);
        return shot;
    }

    arena::Arena arena;
    arena::PlayControls controls;
    arena::PlayRecorder recorder;
    arena::GoalTracker tracker;
    arena::SessionView last;
    bool loaded = false;
    std::string why;
};

int count(const std::string& text, const std::string& word) {
    int n = 0;
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
    return n;
}

TEST(RecordedEvents, TheReplayChecksEachEventComesAgainAtItsTime) {
    test_support::TempDir dir;
    const std::string path = dir.file("session.scn");
    {
        Session s(path);
        ASSERT_TRUE(s.loaded) << s.why;
        ASSERT_TRUE(s.recorder.start(s.controls, &s.why)) << s.why;
        s.frames(20);
        ASSERT_NE(s.last.target, 0);
        ASSERT_TRUE(s.shootAtTarget());
        s.frames(700);  // the goal, and the next target 4 s later
        ASSERT_TRUE(s.recorder.finish(s.last, &s.why)) << s.why;
    }
    const std::string recording = readFile(path);
    EXPECT_EQ(count(recording, "\nexpect event target at "), 2) << recording;
    EXPECT_EQ(count(recording, "\nexpect event goal at "), 1) << recording;
    EXPECT_EQ(count(recording, "\nexpect event net at "), 1) << recording;

    arena::Scenario scenario;
    std::vector<std::string> errors;
    ASSERT_TRUE(arena::loadScenario(path, scenario, errors)) << errors.front();
    arena::RunOptions o;
    o.size = kSize;
    o.modulePath = TREVANTO_MODULE_PATH;
    const arena::RunResult same = arena::runScenario(scenario, o);
    EXPECT_EQ(same.exitCode, 0) << same.error << recording;
    for (const arena::ExpectResult& e : same.expectations) EXPECT_TRUE(e.passed) << e.source << " -- " << e.detail;

    // The reset half a second longer: the same goal and final state, but the next target late.
    const std::string config = dir.file("slower.cfg");
    std::ofstream(config) << "goal_reset_time \"4500\"\n";
    o.configPath = config;
    const arena::RunResult slower = arena::runScenario(scenario, o);
    EXPECT_EQ(slower.exitCode, 1);
    std::vector<const arena::ExpectResult*> failed;
    for (const arena::ExpectResult& e : slower.expectations)
        if (!e.passed) failed.push_back(&e);
    ASSERT_EQ(failed.size(), 1u) << "only the second target's time tells the replay apart";
    EXPECT_EQ(failed[0]->source.rfind("expect event target at ", 0), 0u) << failed[0]->source;
    EXPECT_NE(failed[0]->detail.find("the recording had a target (quadrant "), std::string::npos) << failed[0]->detail;
    EXPECT_NE(failed[0]->detail.find("; this run had a target (quadrant "), std::string::npos)
        << failed[0]->detail << readFile(path);
}

}  // namespace
