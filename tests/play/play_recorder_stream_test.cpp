// The recording is written as the session goes: what a session did is in the file at the end of
// each frame's turn, so that a session that ends in any way leaves it (cut: `arena run` refuses it
// and says where), and a session that ends normally only adds its closing lines to it.
//
// Index
//  - Session                 a live session's arena and recorder, its frames as the loop runs them
//  - PlayRecorderStream      the file while the session runs, cut, then whole; links; a failing file
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "arena/core/arena.h"
#include "arena/play/play_controls.h"
#include "arena/play/play_recorder.h"
#include "arena/scenario/scenario_runner.h"
#include "arena/session/drawing_observer.h"
#include "arena/session/frame_length.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using test_support::readFile;

constexpr Vector2 kSize{320, 180};
constexpr int kFrameMicros = 10000;

// --- Session -------------------------------------------------------------------------------------

struct Session {
    explicit Session(const std::string& path)
        : arena(options()), controls(arena.world(), kSize), recorder(arena, path, {TREVANTO_MODULE_PATH}, kSize) {
        loaded = arena.load(TREVANTO_MODULE_PATH, &why);
    }
    static arena::ArenaOptions options() {
        arena::ArenaOptions ao;
        ao.canvasSize = kSize;
        return ao;
    }
    // A frame's turn as the live loop takes it, with the recorder around it.
    void frames(int count) {
        for (int i = 0; i < count; ++i) {
            recorder.beforeFrame();
            arena.frame(arena::frameSeconds(kFrameMicros), false);
            recorder.frameRan(kFrameMicros);
            recorder.afterFrame();
            recorder.frameDone();
        }
    }
    bool finish() { return recorder.finish(arena::observe(arena.canvasCalls(), arena.projector()), &why); }

    arena::Arena arena;
    arena::PlayControls controls;
    arena::PlayRecorder recorder;
    bool loaded = false;
    std::string why;
};

int lineCount(const std::string& text) {
    return static_cast<int>(std::count(text.begin(), text.end(), '\n')) + (text.empty() || text.back() == '\n' ? 0 : 1);
}

int occurrences(const std::string& text, const std::string& word) {
    int n = 0;
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + word.size())) ++n;
    return n;
}

// `arena run`'s reading of a recording: refused with why, or accepted.
std::vector<std::string> refusals(const std::string& path) {
    arena::Scenario scenario;
    std::vector<std::string> errors;
    arena::loadScenario(path, scenario, errors);
    return errors;
}

// --- PlayRecorderStream --------------------------------------------------------------------------

TEST(PlayRecorderStream, TheFileHoldsWhatHappenedAsItGoesAndTheEndOnlyAddsToIt) {
    test_support::TempDir dir;
    const std::string path = dir.file("session.scn");
    Session s(path);
    ASSERT_TRUE(s.loaded) << s.why;
    ASSERT_TRUE(s.recorder.start(s.controls, &s.why)) << s.why;

    // The start is there before the first frame.
    std::string file = readFile(path);
    for (const char* line :
         {"# A live session recorded by arena play --record", "\nmode ", "\ngui instant on\n", "\ncamera "})
        EXPECT_NE(file.find(line), std::string::npos) << "no \"" << line << "\" at the start:\n" << file;

    // Every frame that ran, at the end of its turn; a console line after the frame it followed.
    s.frames(20);
    file = readFile(path);
    EXPECT_EQ(occurrences(file, " 10000"), 20) << file;
    s.arena.console().execute("show_dot_on_ball 1");
    s.frames(3);
    const std::string cut = readFile(path);
    EXPECT_NE(cut.find("\nconsole show_dot_on_ball 1\n"), std::string::npos) << cut;
    EXPECT_EQ(occurrences(cut, " 10000"), 23) << cut;
    EXPECT_EQ(cut.find(arena::kRecordingEnd), std::string::npos) << cut;

    // Cut as it stands: refused, naming its last line.
    const std::vector<std::string> refused = refusals(path);
    ASSERT_FALSE(refused.empty()) << cut;
    EXPECT_NE(refused.front().find(path + ":" + std::to_string(lineCount(cut)) + ": the recording was cut here"),
              std::string::npos)
        << refused.front();

    // A normal end adds the closing lines to what was written.
    ASSERT_TRUE(s.finish()) << s.why;
    const std::string whole = readFile(path);
    EXPECT_EQ(whole.compare(0, cut.size(), cut), 0) << "the end rewrote what was written:\n" << whole;
    EXPECT_NE(whole.find("\nexpect var show_dot_on_ball 1\n# The end of the recording.\n"), std::string::npos) << whole;
    EXPECT_TRUE(refusals(path).empty()) << refusals(path).front();
}

TEST(PlayRecorderStream, AWholeRecordingReplaysToItsOwnChecks) {
    test_support::TempDir dir;
    const std::string path = dir.file("session.scn");
    {
        Session s(path);
        ASSERT_TRUE(s.loaded) << s.why;
        ASSERT_TRUE(s.recorder.start(s.controls, &s.why)) << s.why;
        s.frames(5);
        s.arena.console().execute("show_dot_on_ball 1");
        s.frames(40);  // more than a `frames` line holds
        s.arena.console().execute("goal_reset_time 2500");
        s.frames(2);
        ASSERT_TRUE(s.finish()) << s.why;
    }
    arena::Scenario scenario;
    std::vector<std::string> errors;
    ASSERT_TRUE(arena::loadScenario(path, scenario, errors)) << errors.front();
    arena::RunOptions o;
    o.size = kSize;
    o.modulePath = TREVANTO_MODULE_PATH;
    const arena::RunResult r = arena::runScenario(scenario, o);
    EXPECT_EQ(r.exitCode, 0) << r.error << testing::PrintToString(r.problems) << readFile(path);
    EXPECT_GE(r.expectations.size(), 2u) << readFile(path);
    for (const arena::ExpectResult& e : r.expectations) EXPECT_TRUE(e.passed) << e.source << " -- " << e.detail;
}

TEST(PlayRecorderStream, ALinkPlantedAtThePathIsReplacedNotFollowed) {
    test_support::TempDir dir;
    const std::string path = dir.file("session.scn"), victim = dir.file("notes.md");
    std::ofstream(victim) << "mine\n";
    fs::create_symlink(victim, path);
    Session s(path);
    ASSERT_TRUE(s.loaded) << s.why;
    ASSERT_TRUE(s.recorder.start(s.controls, &s.why)) << s.why;
    s.frames(2);
    ASSERT_TRUE(s.finish()) << s.why;
    EXPECT_EQ(readFile(victim), "mine\n");
    EXPECT_FALSE(fs::is_symlink(fs::symlink_status(path)));
    EXPECT_NE(readFile(path).find(arena::kRecordingEnd), std::string::npos);
}

// A file that takes no bytes (a full disk): the session is told at its start, with the path and why.
TEST(PlayRecorderStream, AFileThatCannotBeWrittenIsRefusedAtTheStart) {
    if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full here";
    Session s("/dev/full");
    ASSERT_TRUE(s.loaded) << s.why;
    EXPECT_FALSE(s.recorder.start(s.controls, &s.why));
    EXPECT_NE(s.why.find("--record /dev/full: cannot write it: "), std::string::npos) << s.why;
    EXPECT_FALSE(s.finish());
}

}  // namespace
