// Scenarios end to end: the parser's refusals, sessions with the real module checked by their own
// `expect` lines (pixels included), and the `arena` command.
//
// Index
//  - ScenarioParse     bad lines refused with file:line and what is wrong; the shipped scripts parse
//  - ScenarioObserve   target and goals read from canvas calls alone
//  - ScenarioRun       sessions whose expectations must hold (outline, modes, scoreboard, ball)
//  - ArenaCommand      exit codes, refusals on stderr, pictures and report on disk
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "arena/core/arena.h"
#include "arena/world/canvas.h"
#include "arena/picture/renderer.h"
#include "arena/scenario/scenario.h"
#include "module_tools.h"
#include "temp_dir.h"
#include "readable.h"

namespace {

namespace fs = std::filesystem;

// --- ScenarioParse ------------------------------------------------------------------------------

struct Refusal {
    const char* script;
    int line;               // the line the first message must name (0: the file itself)
    const char* message;    // a part of the first message
};
// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of Refusal. Without it a failing case would be shown as the raw bytes of the struct. The texts
// go through readable() because some scripts hold control bytes that should not reach a terminal.
void PrintTo(const Refusal& r, std::ostream* os) {
    *os << "line " << r.line << ": " << test_support::readable(r.message) << ", for " << test_support::readable(r.script, 24);
}

// Holds no state; it exists to give the parameterised suite its name and its parameter type.
class ScenarioParse : public testing::TestWithParam<Refusal> {};

// Each case has to be refused, and its first message has to begin with the place and contain the
// expected reason. Later messages are not looked at here, so a script with several faults needs
// its expected one first.
TEST_P(ScenarioParse, RefusesWithFileLineAndReason) {
    const Refusal& r = GetParam();
    arena::Scenario s;
    std::vector<std::string> errors;
    EXPECT_FALSE(arena::parseScenario(r.script, "bad.scn", s, errors));
    // Must stop the test when the list is empty, since the lines below index errors[0].
    ASSERT_FALSE(errors.empty());
    std::string where = r.line ? "bad.scn:" + std::to_string(r.line) + ": " : "bad.scn: ";
    // rfind with start position 0 can match at index 0 alone, so this is a "begins with" test that
    // does not search the rest of the message.
    EXPECT_EQ(errors[0].rfind(where, 0), 0u) << errors[0];
    EXPECT_NE(errors[0].find(r.message), std::string::npos) << errors[0];
}

// Most cases break one rule each, so the first message is unambiguous. Where time matters the
// expected text carries the sum: after "at 5" and "wait 1" the script stands at 6 s, so "at 5.5"
// lies in its past. A new rule in the parser gets its case here. Hex escapes in C++ swallow every
// following hex digit, so check the character after one when adding a script with raw bytes.
INSTANTIATE_TEST_SUITE_P(
    BadLines, ScenarioParse,
    testing::Values(
        Refusal{"jump 1 2", 1, "unknown step \"jump\""},
        Refusal{"mode freeplay\nball 1 2", 2, "missing ball Z (usage: ball X Y Z | ball none)"},
        Refusal{"ball 0 0 10", 1, "the ball would be in the ground"},
        Refusal{"ball 0 zero 93", 1, "ball Y must be a number, not \"zero\""},
        Refusal{"mode arcade", 1, "mode must be freeplay, training or other"},
        Refusal{"at 5\nwait 1\nat 5.5", 3, "lies before the time the script has already reached (6 s)"},
        Refusal{"wait -1", 1, "must not be negative"},
        Refusal{"wait 1 2", 1, "unexpected \"2\""},
        Refusal{"wait goal max 0", 1, "max must be above 0"},
        Refusal{"shoot 0 0 93 to 0 5120 300 speed 100", 1, "speed 100 cannot reach the target; it needs at least"},
        Refusal{"shoot 0 0 93 to target speed 300", 1, "cannot reach every quadrant"},
        Refusal{"shoot 0 0 93 0 5120 300 speed 2000", 1, "expected \"to\" after the spot"},
        Refusal{"shoot 0 0 93 to 0 0 500 speed 2000", 1, "straight above or below"},
        Refusal{"camera orbit", 1, "camera must be ball or fixed"},
        Refusal{"camera fixed 1 2 3 look 1 2 3", 1, "cannot look at its own location"},
        Refusal{"camera ball fov 200", 1, "fov must lie between 1 and 170"},
        Refusal{"console", 1, "missing command"},
        Refusal{"settings opened", 1, "settings must be open or close"},
        Refusal{"gui click \"Top Left", 1, "unterminated \"quoted text\""},
        Refusal{"gui header \"Settings\" half", 1, "header state must be open or closed"},
        Refusal{"gui colour \"Text Color\" Q 3", 1, "channel must be R, G, B or A"},
        Refusal{"gui colour \"Text Color\" A 300", 1, "channel value must be 0 to 255"},
        Refusal{"gui wiggle \"Top Left\"", 1, "unknown GUI action"},
        Refusal{"snapshot \"a b\"", 1, "snapshot name must be 1 to 64 letters"},
        Refusal{"snapshot a\nwait 1\nsnapshot a", 3, "snapshot \"a\" is taken twice"},
        Refusal{"snapshot contact-sheet", 1, "snapshot name \"contact-sheet\" is reserved for the contact sheet"},
        Refusal{"expect pixel 1 2 #FFFFFF", 1, "expect pixel needs a snapshot before it"},
        Refusal{"snapshot a\nexpect pixel 1 2 #FFFFFF over b", 2, "no snapshot of that name"},
        Refusal{"snapshot a\nexpect pixel 1 2 #GG0000", 2, "colour must be #RRGGBB or #RRGGBBAA"},
        Refusal{"snapshot a\nexpect pixel 1 2 #FFFFFF tol 999", 2, "tolerance must be 0 to 255"},
        Refusal{"expect target 7", 1, "quadrant must be 1, 2, 3 or 4"},
        Refusal{"expect goals many", 1, "goal count must be a whole number, not \"many\""},
        Refusal{"expect no txt \"SCORE!\"", 1, "expected \"no text\""},
        Refusal{"expect weather sunny", 1, "unknown expectation \"weather\""},
        Refusal{"# only a comment\n\n", 0, "the scenario has no steps"},
        Refusal{"\xEF\xBB\xBF# a byte-order mark, then only a comment\n", 0, "the scenario has no steps"},
        // What the script says is quoted visibly: a stray byte-order mark, bytes that are not UTF-8,
        // terminal control sequences.
        Refusal{"wait 1\n\xEF\xBB\xBFmode other", 2, "unknown step \"\\u{FEFF}mode\""},
        Refusal{"mode caf\xE9\x1B[2J", 1, "not \"caf\\xE9\\x1B[2J\""}));

TEST(ScenarioParseAll, ReportsEveryBadLineNotOnlyTheFirst) {
    arena::Scenario s;
    std::vector<std::string> errors;
    EXPECT_FALSE(arena::parseScenario("mode freeplay\njump\nwait 1\nball 1\n", "x.scn", s, errors));
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].rfind("x.scn:2: ", 0), 0u);
    EXPECT_EQ(errors[1].rfind("x.scn:4: ", 0), 0u);
}

// Covers a script saved by a Windows editor: three mark bytes in front and CR LF at the line ends.
// The stored source has to be plain "mode freeplay", so neither the mark nor the carriage return
// may survive in it.
TEST(ScenarioParseAll, AByteOrderMarkAtTheStartIsSkipped) {
    arena::Scenario s;
    std::vector<std::string> errors;
    // The streamed errors[0] is evaluated only when the assertion fails, so the empty list of a
    // successful parse is not indexed.
    ASSERT_TRUE(arena::parseScenario("\xEF\xBB\xBFmode freeplay\r\nwait 1\r\n", "bom.scn", s, errors)) << errors[0];
    ASSERT_EQ(s.steps.size(), 2u);
    EXPECT_EQ(s.steps[0].kind, arena::Step::Kind::Mode);
    EXPECT_EQ(s.steps[0].source, "mode freeplay");
}

// The word is a million bytes long, yet the message must stay under 300: it quotes the beginning
// and gives the full length instead of the rest.
TEST(ScenarioParseAll, AHugeWordIsQuotedCut) {
    arena::Scenario s;
    std::vector<std::string> errors;
    EXPECT_FALSE(arena::parseScenario("mode " + std::string(1'000'000, 'x') + "\n", "big.scn", s, errors));
    ASSERT_EQ(errors.size(), 1u);
    // The failure text is cut as well; otherwise a regression would put the whole megabyte into
    // the test log.
    EXPECT_LT(errors[0].size(), 300u) << errors[0].substr(0, 300);
    EXPECT_NE(errors[0].find("xxx... (1000000 bytes)\""), std::string::npos) << errors[0];
}

// Of 100000 bad lines the first ten are reported one by one, and one closing message counts the
// rest: 100000 - 10 = 99990. That makes eleven entries, so memory and output stay small for a
// hopeless file.
TEST(ScenarioParseAll, ManyBadLinesGiveTheFirstFewAndTheCount) {
    std::string script;
    for (int i = 0; i < 100'000; ++i) script += "jump\n";
    arena::Scenario s;
    std::vector<std::string> errors;
    EXPECT_FALSE(arena::parseScenario(script, "bad.scn", s, errors));
    ASSERT_EQ(errors.size(), static_cast<size_t>(arena::kRefusalsShown) + 1);
    EXPECT_EQ(errors[0].rfind("bad.scn:1: unknown step", 0), 0u) << errors[0];
    EXPECT_EQ(errors[arena::kRefusalsShown - 1].rfind("bad.scn:10: ", 0), 0u);
    EXPECT_EQ(errors.back(), "bad.scn: 99990 more bad lines not shown (100000 in all)");
}

// What loadScenario refuses before reading a byte, and why it could not read the rest.
TEST(ScenarioLoad, OnlyARegularFileOfASaneSizeIsRead) {
    // Removed with everything in it when the test ends, so the files below need no clean-up.
    test_support::TempDir dir;
    // Returns the single message of a refused load. For any other number of messages it returns a
    // text such as "(0 messages)", which makes the caller's comparison fail readably instead of
    // indexing an empty list. ASSERT macros cannot be used here because they return void.
    auto refusal = [](const std::string& path) {
        arena::Scenario s;
        std::vector<std::string> errors;
        EXPECT_FALSE(arena::loadScenario(path, s, errors)) << path;
        return errors.size() == 1 ? errors[0] : "(" + std::to_string(errors.size()) + " messages)";
    };
    // A directory can be opened on some systems and fails only on reading, so it gets a message of
    // its own.
    EXPECT_EQ(refusal(dir.path.string()), dir.path.string() + ": is a directory, not a scenario file");
    // Devices and pipes: scenario_load_test_posix.cpp.
    EXPECT_EQ(refusal(dir.file("missing.scn")), dir.file("missing.scn") + ": cannot read the scenario: No such file or directory");
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before the next line uses it.
    std::ofstream(dir.file("plain")) << "mode freeplay\n";
    // A regular file stands where the path needs a folder. The system's wording for that differs
    // between platforms, hence the constant from the test helpers.
    EXPECT_EQ(refusal(dir.file("plain") + "/x.scn"),
              dir.file("plain") + "/x.scn: cannot read the scenario: " + test_support::kFileInPathMessage);

    // Used twice: first written over the limit, then rewritten to exactly the limit.
    const std::string big = dir.file("big.scn");
    {
        // Binary mode keeps \n as one byte on every platform; the exact sizes below depend on it.
        // The block closes the stream, so the size on disk is final before it is checked.
        std::ofstream out(big, std::ios::binary);
        out << "mode freeplay\n" << std::string(arena::kMaxScenarioBytes, '#') << "\n";
    }
    // The first line with its newline is 14 bytes, then come kMaxScenarioBytes of '#', then one
    // newline: the limit plus 15. The limit is spelled out as 1048576 so that a changed constant
    // is noticed here.
    EXPECT_EQ(refusal(big), big + ": is " + std::to_string(arena::kMaxScenarioBytes + 15) +
                                " bytes; a scenario file may have at most 1048576 bytes");
    // Just at the limit is fine.
    {
        std::ofstream out(big, std::ios::binary);
        // "mode freeplay\n#" is 15 bytes and the final newline is one more, so limit - 16 spaces
        // fill the file to exactly the limit. The '#' turns the padding into a comment, leaving
        // one valid step.
        out << "mode freeplay\n#" << std::string(arena::kMaxScenarioBytes - 16, ' ') << "\n";
    }
    arena::Scenario s;
    std::vector<std::string> errors;
    EXPECT_TRUE(arena::loadScenario(big, s, errors)) << (errors.empty() ? "" : errors[0]);
}

// The character '#' plays three parts in this script: it begins a comment, begins a colour and
// stands as plain text inside quotes. Confusing them would cut a colour off a console command or a
// caption in half.
TEST(ScenarioParseAll, CommentsQuotesAndColoursAreToldApart) {
    arena::Scenario s;
    std::vector<std::string> errors;
    // Two levels of escaping meet in the third line: C++ turns \\\" into \", and the scenario
    // parser turns that into a bare quote, so the stored text is: Show "Only" This.
    const char* script =
        "# a comment line\n"
        "console scoreboard_color #FF000080   # trailing comment\n"
        "gui click \"Show \\\"Only\\\" This\"\n"
        "snapshot one \"a caption # with a hash\"\n"
        "expect pixel world 1 2 3 not #00FF00 over one tol 10 within 2\n";
    ASSERT_TRUE(arena::parseScenario(script, "ok.scn", s, errors)) << errors[0];
    ASSERT_EQ(s.steps.size(), 4u);
    EXPECT_EQ(s.steps[0].text, "scoreboard_color #FF000080");
    EXPECT_EQ(s.steps[1].text, "Show \"Only\" This");
    EXPECT_EQ(s.steps[2].value, "a caption # with a hash");
    // Refers into s.steps, so the vector must not grow while it is in use.
    const arena::Expectation& e = s.steps[3].expect;
    EXPECT_TRUE(e.world);
    EXPECT_TRUE(e.negate);
    EXPECT_EQ(e.over, "one");
    EXPECT_EQ(e.tolerance, 10);
    EXPECT_EQ(e.within, 2);
    // Channels are kept on a scale of 0 to 255, not 0 to 1: the FF of #00FF00 arrives as 255.
    EXPECT_FLOAT_EQ(e.colour.G, 255.0f);
    EXPECT_EQ(s.steps[3].line, 5);
}

// Looks at the top level of the folder and skips files with another extension. The non-fatal check
// lets one run report every script that no longer parses, not just the first.
TEST(ScenarioParseAll, ShippedScenariosParse) {
    for (const auto& entry : fs::directory_iterator(SCENARIO_DIR)) {
        if (entry.path().extension() != ".scn") continue;
        arena::Scenario s;
        std::vector<std::string> errors;
        EXPECT_TRUE(arena::loadScenario(entry.path().string(), s, errors))
            << entry.path() << ": " << (errors.empty() ? "" : errors[0]);
    }
}

// --- ScenarioObserve ----------------------------------------------------------------------------

arena::CanvasCall Line(Vector2F a, Vector2F b, LinearColor colour) {
    // Value-initialised, so the fields a line does not use are zero or empty rather than
    // indeterminate.
    arena::CanvasCall c{};
    c.kind = arena::CanvasCall::Kind::DrawLineWidth;
    c.start = a;
    c.end = b;
    c.width = 3.0f;
    c.color = colour;
    return c;
}

// Feeds hand-made line calls to observe(), without a module. The target has to be derived from
// where the lines lie on the screen, and whether it was scored from their colour.
TEST(ScenarioObserve, TargetIsTheQuadrantWhoseEdgesTheOutlineFollows) {
    // Stands in the pitch at the height of the goal's middle and looks straight at the goal plane
    // y = 5120.
    arena::Camera camera = arena::lookAt({0, 3000, 300}, {0, 5120, 300});
    arena::Projector p(camera, {1920, 1080});
    // Turns a point of the goal plane, given as x and height, into canvas coordinates with the
    // same projector observe() gets. With a different one the lines would not coincide with the
    // quadrant edges.
    auto at = [&](float x, float z) { return p.projectF({x, 5120, z}); };
    // White is the waiting outline, green the scored one; the third colour belongs to the aiming
    // line.
    const LinearColor white{255, 255, 255, 255}, green{0, 255, 0, 255}, arc{168, 172, 186, 255};
    // Quadrant 3's outline, the edge on x = 0 shared with quadrant 4 included.
    std::vector<arena::CanvasCall> calls = {Line(at(0, 300), at(-880, 300), white), Line(at(-880, 300), at(-880, 0), white),
                                            Line(at(-880, 0), at(0, 0), white), Line(at(0, 0), at(0, 300), white)};
    // The four lines close the rectangle x -880 to 0, z 0 to 300. Its right-hand edge in x is also
    // an edge of quadrant 4, so a match on one edge cannot decide; the other three settle it as
    // quadrant 3.
    arena::SessionView v = arena::observe(calls, p);
    EXPECT_EQ(v.target, 3);
    EXPECT_FALSE(v.outlineScored);
    // Only the shared edge: either quadrant could be meant.
    v = arena::observe({Line(at(0, 0), at(0, 300), green)}, p);
    // 0 stands for "no target recognised"; the quadrants themselves are 1 to 4.
    EXPECT_EQ(v.target, 0);
    // Arc-coloured lines are the aiming line, not the outline.
    for (auto& c : calls) c.color = arc;
    // Same geometry, different colour: position alone must not make a target, or the aiming line
    // could be taken for an outline when it runs along an edge.
    EXPECT_EQ(arena::observe(calls, p).target, 0);
    // The loop variable is a reference, so the stored calls themselves are recoloured and then
    // observed again.
    for (auto& c : calls) c.color = green;
    v = arena::observe(calls, p);
    EXPECT_EQ(v.target, 3);
    EXPECT_TRUE(v.outlineScored);
}

// The numbers are taken back out of the drawn strings: "Goals: 12" gives 12, and "Timer: 1m 5s"
// gives the text after its label. The default camera will do, since these texts are placed on the
// canvas and not in the world.
TEST(ScenarioObserve, ScoreboardAndBannerFromTheirTexts) {
    arena::Projector p(arena::Camera{}, {1920, 1080});
    arena::CanvasCall goals{}, timer{}, banner{};
    goals.kind = timer.kind = banner.kind = arena::CanvasCall::Kind::DrawString;
    goals.text = "Goals: 12";
    timer.text = "Timer: 1m 5s";
    banner.text = "SCORE!";
    // Timer before goals on purpose: the result must not depend on the order in which the texts
    // were drawn.
    arena::SessionView v = arena::observe({timer, goals}, p);
    EXPECT_TRUE(v.scoreboard);
    EXPECT_EQ(v.goals, 12);
    EXPECT_EQ(v.timer, "1m 5s");
    EXPECT_FALSE(v.banner);
    v = arena::observe({banner}, p);
    EXPECT_TRUE(v.banner);
    EXPECT_FALSE(v.scoreboard);
    // -1 means no scoreboard was seen, which keeps it apart from a scoreboard that shows 0 goals.
    EXPECT_EQ(v.goals, -1);
    // A frame without any call is valid input and gives an empty view.
    EXPECT_EQ(arena::observe({}, p).calls, 0u);
}

// --- ScenarioRun --------------------------------------------------------------------------------

// Whole scenarios run through the arena, pictures included.
class ScenarioRun : public testing::Test {};

arena::RunResult RunScript(const std::string& script, Vector2 size, double fps = 120.0) {
    arena::Scenario s;
    std::vector<std::string> errors;
    // Not an ASSERT, because the function returns a value. A script that fails to parse is
    // therefore reported here and the run still goes ahead with the steps in s.
    EXPECT_TRUE(arena::parseScenario(script, "test.scn", s, errors)) << (errors.empty() ? "" : errors[0]);
    arena::RunOptions o;
    o.size = size;
    o.fps = fps;
    o.modulePath = TREVANTO_MODULE_PATH;
    return arena::runScenario(s, o);
}

// A run without a single expectation counts as a failure here, so a script whose checks went
// missing cannot pass unnoticed. Each broken expectation is then listed with its line and detail.
void ExpectAllHeld(const arena::RunResult& r) {
    EXPECT_EQ(r.exitCode, 0) << r.error;
    EXPECT_FALSE(r.expectations.empty());
    for (const arena::ExpectResult& e : r.expectations)
        EXPECT_TRUE(e.passed) << "line " << e.line << ": " << e.source << " -- " << e.detail;
}

// The points lie on quadrant 1's edges, x 0 to 880 and z 300 to 600: (440, 600) is the middle of
// the upper edge and (880, 450) the middle of the outer one. The colour is checked before the shot
// and again in the frame of the goal. The closing "not white" check shows that the green replaced
// the white instead of being drawn beside it.
TEST_F(ScenarioRun, OutlineIsWhileWaitingAndGreenInTheGoalsFrame) {
    arena::RunResult r = RunScript(R"(
        mode freeplay
        camera fixed 0 3400 300 look 0 5120 300
        ball 0 3000 93
        wait 0.1
        snapshot waiting
        expect target 1
        expect pixel world 440 5120 600 #FFFFFF tol 40 within 1
        expect pixel world 880 5120 450 #FFFFFF tol 40 within 1
        expect pixel world 0 5120 450 not #00FF00 tol 80 within 2
        shoot 0 3000 93 to target speed 1900
        wait goal max 3
        snapshot goal
        expect text "SCORE!"
        expect goals 1
        expect pixel world 800 5120 600 #00FF00 tol 60 within 1
        expect pixel world 0 5120 560 #00FF00 tol 60 within 1
        expect pixel world 800 5120 300 #00FF00 tol 60 within 1
        expect pixel world 800 5120 600 not #FFFFFF tol 40 within 2
    )", {1920, 1080});  // the banner and the scoreboard need the full canvas
    ExpectAllHeld(r);
    // Both lists must have two entries before they are indexed below.
    ASSERT_EQ(r.snapshots.size(), 2u);
    ASSERT_EQ(r.thumbnails.size(), 2u);  // only what the contact sheet needs is kept
    // Thumbnails are 600 pixels wide and keep the proportions: 600 * 1080 / 1920 = 337.5, rounded
    // up to 338.
    EXPECT_EQ(r.thumbnails[0].width, 600);
    EXPECT_EQ(r.thumbnails[0].height, 338);
    // The goal's own frame: the first frame that showed the banner.
    ASSERT_GE(r.timeline.size(), 1u);
    // Several events share the timeline, so the goal is looked up by its kind and not by a fixed
    // index.
    auto goal = std::find_if(r.timeline.begin(), r.timeline.end(), [](const arena::TimelineEvent& e) { return e.kind == "goal"; });
    ASSERT_NE(goal, r.timeline.end());
    EXPECT_EQ(goal->quadrant, 1);
    EXPECT_EQ(goal->goals, 1);
    // `wait goal` ends in the very frame of the goal and a snapshot takes no game time, so both
    // times are equal to the last digit. A snapshot one frame late would be about 0.0083 s off.
    EXPECT_DOUBLE_EQ(goal->time, r.snapshots[1].time);
}

// The same point, (880, 450) on the goal plane, must lack white in the first mode and show it in
// training. The second half proves that the first looked at the right place, and also that a
// change of mode brings the drawing back.
TEST_F(ScenarioRun, NothingFromThePluginOutsideThePracticeModes) {
    arena::RunResult r = RunScript(R"(
        mode other
        camera fixed 0 3400 300 look 0 5120 300
        ball 0 3000 93
        wait 0.2
        snapshot other
        expect nothing drawn
        expect pixel world 440 5120 600 not #FFFFFF tol 40 within 1
        expect pixel world 880 5120 450 not #FFFFFF tol 40 within 1
        mode training
        wait 0.1
        snapshot training
        expect target 1
        expect pixel world 880 5120 450 #FFFFFF tol 40 within 1
        expect text "Goals: 0"
    )", {1920, 1080});
    ExpectAllHeld(r);
}

// `over plain` blends the given colour over the same pixel of the earlier snapshot and compares
// the result. Alpha CC is 204/255 = 0.8, so black leaves a fifth of what was there. With alpha 00
// the pixel must be unchanged: (1625, 385) lies just left of the rectangle and (1635, 505) just
// below it. This needs a still scene, hence the fixed camera. After each console change a short
// wait lets frames with the new setting be drawn before the snapshot.
TEST_F(ScenarioRun, ScoreboardBackgroundIsBlendedInsideItsRectangleOnly) {
    // The scoreboard sits at fixed pixels of a 1920 x 1080 canvas. (1745, 440) lies on the diagonal
    // where its two triangles meet: no seam may show there.
    arena::RunResult r = RunScript(R"(
        mode freeplay
        camera fixed 0 3400 300 look 0 5120 300
        ball 0 3000 93
        console scoreboard_show_background 0
        wait 0.2
        snapshot plain
        console scoreboard_show_background 1
        wait 0.02
        snapshot dark
        expect pixel 1635 385 #000000CC over plain tol 3
        expect pixel 1855 495 #000000CC over plain tol 3
        expect pixel 1745 440 #000000CC over plain tol 3
        expect pixel 1625 385 #00000000 over plain tol 1
        expect pixel 1635 505 #00000000 over plain tol 1
        console scoreboard_color #FF000080
        wait 0.02
        snapshot red
        expect pixel 1635 385 #FF000080 over plain tol 3
        expect var scoreboard_color #FF000080
    )", {1920, 1080});
    ExpectAllHeld(r);
}

// Where the line of sight crosses the ball's plane decides what is hidden. Towards z = 300 it has
// climbed to 95 + 205 * 600 / 2120 = 153 at y = 3600, about 62 above the ball's centre, so it runs
// through the ball. Towards z = 600 it is at about 238, well over the ball. The points at x = 40
// and 840 pass about 113 to the side. So the lower edge has a gap in the middle and is intact at
// both ends.
TEST_F(ScenarioRun, OutlineStopsAtTheBallsDisc) {
    // Low camera, ball in front of the middle of the target's lower edge (z = 300).
    arena::RunResult r = RunScript(R"(
        mode freeplay
        camera fixed 440 3000 95 look 440 5120 300
        ball 440 3600 91.25
        wait 0.05
        snapshot ball
        expect target 1
        expect pixel world 440 5120 300 not #FFFFFF tol 25 within 1
        expect pixel world 840 5120 300 #FFFFFF tol 40 within 1
        expect pixel world 40 5120 300 #FFFFFF tol 40 within 1
        expect pixel world 440 5120 600 #FFFFFF tol 40 within 1
    )", {1920, 1080});
    ExpectAllHeld(r);
}

// Separates two kinds of failure. An expectation that does not hold is recorded and the script
// goes on; a step that cannot be carried out is recorded too, but ends the script. Both give exit
// code 1.
TEST_F(ScenarioRun, FailedExpectationsAreNamedAndAFailedStepStopsTheRun) {
    arena::RunResult r = RunScript(R"(
        mode freeplay
        ball 0 3000 93
        wait 0.1
        expect goals 5
        expect var goal_reset_time 4000
        expect var no_such_variable 1
        gui click "No Such Checkbox"
        console no_such_command
        expect goals 0
    )", {1920, 1080});
    EXPECT_EQ(r.exitCode, 1);
    // Three expectations plus the failed click, which is entered in the same list. The two steps
    // after it appear in r.skipped instead.
    ASSERT_EQ(r.expectations.size(), 4u);
    EXPECT_FALSE(r.expectations[0].passed);
    EXPECT_EQ(r.expectations[0].line, 5);
    // The step flag tells a failed expectation from a failed step in this shared list.
    EXPECT_FALSE(r.expectations[0].step);
    EXPECT_EQ(r.expectations[0].detail, "the scoreboard shows Goals: 0");
    // Expectations take no game time, so neighbours carry the same time.
    EXPECT_DOUBLE_EQ(r.expectations[0].time, r.expectations[1].time);
    // Slightly below the 0.1 s waited, so that rounding in the summed frame times does not matter.
    EXPECT_GT(r.expectations[0].time, 0.09);
    // Holds because 4000 is the variable's default in the module and nothing has changed it.
    EXPECT_TRUE(r.expectations[1].passed);
    EXPECT_EQ(r.expectations[2].detail, "no console variable \"no_such_variable\"");
    // A failed expectation goes on; a failed step does not: what follows is skipped.
    EXPECT_EQ(r.expectations[3].line, 8);
    EXPECT_FALSE(r.expectations[3].passed);
    EXPECT_TRUE(r.expectations[3].step);
    ASSERT_EQ(r.skipped.size(), 2u);
    EXPECT_EQ(r.skipped[0].line, 9);
    EXPECT_EQ(r.skipped[0].source, "console no_such_command");
    EXPECT_EQ(r.skipped[1].line, 10);
    // Searches from the end, so it finds the last skipped event; its line must be that of the
    // script's last step.
    auto lastSkipped = std::find_if(r.timeline.rbegin(), r.timeline.rend(), [](const arena::TimelineEvent& e) { return e.kind == "skipped"; });
    ASSERT_NE(lastSkipped, r.timeline.rend());
    EXPECT_EQ(lastSkipped->line, 10);
}

// The checkbox sits under a header nested inside "Settings", and only the outer one is opened. The
// message has to list what can be clicked now and say which header to open first.
TEST_F(ScenarioRun, AWidgetNotFoundListsWhatIsShownAndTheClosedHeaderThatHoldsIt) {
    arena::RunResult r = RunScript(R"(
        mode freeplay
        settings open
        gui header "Settings" open
        gui click "Top Left"
    )", {1920, 1080});
    EXPECT_EQ(r.exitCode, 1);
    ASSERT_EQ(r.expectations.size(), 1u);
    const std::string& why = r.expectations[0].detail;
    // The pieces are looked for one by one, and the widget IDs only up to their "0x", so neither
    // the order of the list nor the ID values are fixed by this test.
    EXPECT_NE(why.find("widget \"Top Left\" is not shown on the settings page \"Shooting By Quon\"; shown: "), std::string::npos) << why;
    EXPECT_NE(why.find("\"Enable Shooting Practice\" (0x"), std::string::npos) << why;
    EXPECT_NE(why.find("\"##goal_reset_time\" (0x"), std::string::npos) << why;
    EXPECT_NE(why.find("\"Show Only Certain Quadrants?\" (header, 0x"), std::string::npos) << why;
    EXPECT_NE(why.find("it is inside the closed header \"Show Only Certain Quadrants?\" (open it first)"), std::string::npos) << why;
}

TEST_F(ScenarioRun, GuiListNamesTheShownWidgetsByTheirPaths) {
    arena::RunResult r = RunScript(R"(
        mode freeplay
        gui list
        settings open
        gui header "Settings" open
        gui list
    )", {1920, 1080});
    // Before the page is open there is nothing to list: the step fails and stops the run.
    EXPECT_EQ(r.exitCode, 1);
    ASSERT_EQ(r.expectations.size(), 1u);
    EXPECT_EQ(r.expectations[0].line, 3);
    EXPECT_NE(r.expectations[0].detail.find("no settings page was drawn"), std::string::npos) << r.expectations[0].detail;

    r = RunScript(R"(
        mode freeplay
        settings open
        gui header "Settings" open
        gui list
    )", {1920, 1080});
    EXPECT_EQ(r.exitCode, 0) << r.error;
    // The widgets are reported as timeline events of kind "widget"; here their texts are gathered
    // to be searched.
    std::vector<std::string> listed;
    for (const arena::TimelineEvent& e : r.timeline)
        if (e.kind == "widget") {
            EXPECT_EQ(e.line, 5);
            listed.push_back(e.text);
        }
    // Compares beginnings, so the ID that follows "0x" does not have to be known.
    auto has = [&](const std::string& start) {
        return std::any_of(listed.begin(), listed.end(), [&](const std::string& t) { return t.rfind(start, 0) == 0; });
    };
    EXPECT_TRUE(has("\"Enable Shooting Practice\" (0x"));
    EXPECT_TRUE(has("\"##goal_reset_time\" (0x"));
    EXPECT_TRUE(has("\"Show Only Certain Quadrants?\" (header, 0x"));
    EXPECT_FALSE(has("\"Top Left\""));  // inside a closed header
}

// The module draws at fixed places made for 1920 x 1080, so at 1280 x 720 its texts land outside.
// Drawn is not the same as shown: `expect text` must fail and `expect no text` must hold, and the
// failures must say where the text went. `wait goal` still succeeds, because a goal does not
// depend on the banner being visible.
TEST_F(ScenarioRun, TextOffTheCanvasIsNotShown) {
    // The scoreboard and the banner sit at fixed pixels of a 1920 x 1080 canvas.
    arena::RunResult r = RunScript(R"(
        mode freeplay
        camera fixed 0 3400 300 look 0 5120 300
        ball 0 3000 93
        wait 0.1
        expect goals 0
        expect text "Goals: 0"
        expect no text "Goals: 0"
        shoot 0 3000 93 to target speed 1900
        wait goal max 3
        expect text "SCORE!"
    )", {1280, 720});
    EXPECT_EQ(r.exitCode, 1);
    // Two checks of the scoreboard, one negated, and one of the banner; the shot and the wait
    // succeed and add nothing.
    ASSERT_EQ(r.expectations.size(), 4u);
    EXPECT_FALSE(r.expectations[0].passed);
    EXPECT_EQ(r.expectations[0].detail.find("the scoreboard says Goals: 0, but \"Goals: 0\" is drawn at (1650, 450)"), 0u)
        << r.expectations[0].detail;
    EXPECT_NE(r.expectations[0].detail.find("outside the 1280x720 canvas"), std::string::npos) << r.expectations[0].detail;
    EXPECT_FALSE(r.expectations[1].passed);
    EXPECT_TRUE(r.expectations[2].passed);  // not shown: `expect no text` holds
    EXPECT_FALSE(r.expectations[3].passed);
    EXPECT_NE(r.expectations[3].detail.find("\"SCORE!\" is drawn at (1370, 990)"), std::string::npos) << r.expectations[3].detail;
    // Partly off the canvas is not shown either.
    r = RunScript("mode freeplay\nball 0 3000 93\nwait 0.1\nexpect text \"Goals: 0\"\n", {1700, 1080});
    // At 1700 pixels wide the text begins at x = 1650, inside the canvas, but runs over the right
    // edge. A viewer could not read it in full, so it counts as not shown.
    ASSERT_EQ(r.expectations.size(), 1u);
    EXPECT_FALSE(r.expectations[0].passed);
    EXPECT_NE(r.expectations[0].detail.find("partly outside the 1700x1080 canvas"), std::string::npos) << r.expectations[0].detail;
}

// With no plugin drawing in this mode, the four checks try one message each: a single pixel that
// is wrong, the closest match in an area, a negated check that holds, and a negated check that
// cannot hold because a tolerance of 255 accepts every colour.
TEST_F(ScenarioRun, PixelFailuresSayWhatWasFoundAndWhere) {
    arena::RunResult r = RunScript(R"(
        mode other
        camera fixed 0 3400 300 look 0 5120 300
        ball none
        wait 0.1
        snapshot pitch
        expect pixel 10 10 #FF00FF
        expect pixel 10 10 #FF00FF within 3
        expect pixel 10 10 not #FF00FF within 3
        expect pixel 4 4 not #000000 tol 255 within 2
    )", {320, 180});
    ASSERT_EQ(r.expectations.size(), 4u);
    EXPECT_FALSE(r.expectations[0].passed);
    // The colour found is not spelled out, so a change to how the pitch looks does not break the
    // test.
    EXPECT_EQ(r.expectations[0].detail.find("pixel (10, 10) is #"), 0u) << r.expectations[0].detail;
    EXPECT_NE(r.expectations[0].detail.find(", wanted #FF00FF (off by "), std::string::npos) << r.expectations[0].detail;
    EXPECT_FALSE(r.expectations[1].passed);
    EXPECT_NE(r.expectations[1].detail.find("the closest to #FF00FF within 3 is #"), std::string::npos) << r.expectations[1].detail;
    EXPECT_NE(r.expectations[1].detail.find(" at ("), std::string::npos) << r.expectations[1].detail;
    EXPECT_TRUE(r.expectations[2].passed) << r.expectations[2].detail;
    // Every colour is within 255: the pixel nearest to the point is the one that makes it fail.
    EXPECT_FALSE(r.expectations[3].passed);
    EXPECT_EQ(r.expectations[3].detail.find("pixel (4, 4) within 2 of (4, 4) is #"), 0u) << r.expectations[3].detail;
    EXPECT_NE(r.expectations[3].detail.find("too close to #000000"), std::string::npos) << r.expectations[3].detail;
}

TEST_F(ScenarioRun, TimelineInTheOrderThingsHappenedWithTheirLines) {
    arena::RunResult r = RunScript(R"(
        mode freeplay
        camera fixed 0 3400 300 look 0 5120 300
        console whitelist_quadrant_2 0
        console whitelist_quadrant_3 0
        console whitelist_quadrant_4 0
        console goal_reset_time 1000
        ball 0 3000 93
        wait 0.1
        shoot 0 3000 93 to target speed 1900
        wait goal max 3
        wait 1.2
        console goal_reset_time
        snapshot after
        expect target 1
    )", {640, 360});
    ExpectAllHeld(r);
    std::vector<std::string> seen;
    for (const arena::TimelineEvent& e : r.timeline) seen.push_back(e.kind + " " + std::to_string(e.line));
    // The load's log line comes before the first step; the answer to line 13 before the snapshot.
    ASSERT_GE(r.timeline.size(), 3u);
    EXPECT_EQ(r.timeline[0].kind, "log");
    EXPECT_EQ(r.timeline[0].text, "Plugin loaded!");
    EXPECT_EQ(r.timeline[0].line, 0);
    // Gives the index of the first event of a kind whose text contains the given part, or the
    // timeline's size when there is none. Check for the latter before using it as an index.
    auto at = [&](const std::string& kind, const std::string& text) {
        return std::find_if(r.timeline.begin(), r.timeline.end(), [&](const arena::TimelineEvent& e) {
                   return e.kind == kind && e.text.find(text) != std::string::npos;
               }) - r.timeline.begin();
    };
    const auto answer = at("log", "goal_reset_time = ");
    ASSERT_LT(answer, static_cast<long>(r.timeline.size()));
    EXPECT_EQ(r.timeline[answer].line, 13);
    EXPECT_LT(answer, at("snapshot", "after"));
    // Equal times are allowed, since several events can fall into one frame; going backwards is
    // not.
    for (size_t i = 1; i < r.timeline.size(); ++i) EXPECT_LE(r.timeline[i - 1].time, r.timeline[i].time) << i;
    // Only quadrant 1 is allowed: the next target is the same quadrant, and is announced again.
    int targets = 0;
    for (const arena::TimelineEvent& e : r.timeline)
        if (e.kind == "target") {
            ++targets;
            EXPECT_EQ(e.quadrant, 1);
        }
    // One announcement at the start and one after the reset. Comparing quadrant numbers alone
    // would miss the second, as both are 1.
    EXPECT_EQ(targets, 2);
}

// Sets up its own options because RunScript has no time limit. The limit is measured in real time,
// while `wait 3600` asks for game time, so the run is cut off in the middle of a step.
TEST_F(ScenarioRun, TimeLimitStopsTheRunWithItsReason) {
    arena::Scenario s;
    std::vector<std::string> errors;
    ASSERT_TRUE(arena::parseScenario("mode freeplay\nwait 3600\nexpect goals 0\n", "long.scn", s, errors));
    arena::RunOptions o;
    o.size = {320, 180};
    o.modulePath = TREVANTO_MODULE_PATH;
    o.timeoutSeconds = 2.0;  // an hour of game time takes far longer than that
    arena::RunResult r = arena::runScenario(s, o);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_LT(r.time, 3600.0);
    ASSERT_EQ(r.problems.size(), 1u);
    EXPECT_NE(r.problems[0].find("the run took longer than its time limit of 2.0 s (wall clock); stopped at line "),
              std::string::npos)
        << r.problems[0];
    // The expectation after the endless wait has to be reported as skipped, not dropped, so a
    // reader can see it was not checked.
    ASSERT_FALSE(r.skipped.empty());
    EXPECT_EQ(r.skipped.back().line, 3);
}

// A plugin's exceptions fail the run, also those from onUnload and deleteMe, which happen before
// the result is final.
// A sheet of one picture is narrower than its heading: the sheet widens, so the verdict and the
// counts are not cut off at its right edge.
TEST_F(ScenarioRun, ContactSheetIsWideEnoughForItsHeading) {
    // No scenario is run: the arena is here for its GUI context, which the renderer and the
    // sheet's text both need.
    arena::Arena sim;
    std::string error;
    std::unique_ptr<arena::Renderer> renderer = arena::Renderer::create(sim.gui(), {640, 360}, &error);
    ASSERT_TRUE(renderer) << error;
    arena::Image thumb;
    thumb.width = 600;
    thumb.height = 338;
    // Four bytes for each pixel, all 200: an even light grey that stands out from the background.
    thumb.rgba.assign(static_cast<size_t>(thumb.width) * thumb.height * 4, 200);
    arena::ContactSheet description;
    description.title = "scenarios/a-rather-long-name.scn";
    description.passed = false;
    description.counts = "0 of 3 checks passed, 2 steps skipped";
    // Holds a pointer to thumb, not a copy, so thumb has to live until the sheet is made.
    description.pictures.push_back({&thumb, "only", "", 0.5, 1, 1});

    const arena::Image sheet = arena::makeContactSheet(*renderer, sim.gui(), description);
    // 600 for the picture plus 16 on either side gives 632. The sheet must be wider than that
    // because the long title, the verdict and the counts do not fit.
    ASSERT_GT(sheet.width, 632);  // the grid alone: one 600-pixel picture and its margins
    // The heading's band: its last lit pixel keeps a margin from the right edge.
    int lastLit = -1;
    // Finds the rightmost lit pixel in rows 10 to 49, the band of the heading. A pixel counts as
    // lit when its red or its green is above 100.
    for (int y = 10; y < 50; ++y)
        for (int x = 0; x < sheet.width; ++x)
            if (sheet.pixel(x, y).r > 100 || sheet.pixel(x, y).g > 100) lastLit = std::max(lastLit, x);
    // Shows that the heading really extends past the plain grid width; without this the margin
    // check below would prove little.
    EXPECT_GT(lastLit, 632);
    EXPECT_LT(lastLit, sheet.width - 8);
}

struct FailingModule {
    // File name without folder and suffix; the test adds both.
    const char* name;
    // A part of the problem text the run must report, without the plugin's name in front.
    const char* problem;
};
// Prints a failing case as name and text instead of the bytes of two pointers.
void PrintTo(const FailingModule& m, std::ostream* os) { *os << m.name << ": " << test_support::readable(m.problem); }

// Stateless, like ScenarioParse; the parameter picks the fixture module to load.
class ScenarioPluginErrors : public testing::TestWithParam<FailingModule> {};

// The script itself holds nothing that can fail, so exit code 1 has to come from the plugin. The
// problem must appear in the result and in the progress output, both times with the plugin's name
// in front.
TEST_P(ScenarioPluginErrors, FailTheRunAndAreNamed) {
    arena::Scenario s;
    std::vector<std::string> errors;
    ASSERT_TRUE(arena::parseScenario("mode freeplay\nwait 0.1\n", "plain.scn", s, errors));
    arena::RunOptions o;
    o.size = {320, 180};
    o.modulePath = std::string(FIXTURE_MODULE_DIR) + "/" + GetParam().name + MODULE_SUFFIX;
    std::ostringstream progress;
    // A plain pointer: the stream has to outlive the run, so it is declared before it.
    o.progress = &progress;
    arena::RunResult r = arena::runScenario(s, o);
    EXPECT_EQ(r.exitCode, 1) << r.error;
    const std::string want = GetParam().problem;
    // Searches the whole list, because one module can cause several problems: throwing_unload is
    // expected to give two.
    const bool named = std::any_of(r.problems.begin(), r.problems.end(), [&want](const std::string& p) {
        return p.find(want) != std::string::npos && p.rfind("Loader Fixture: ", 0) == 0;
    });
    EXPECT_TRUE(named) << testing::PrintToString(r.problems);
    EXPECT_NE(progress.str().find("arena: FAILED: Loader Fixture: " + want), std::string::npos) << progress.str();
}

// throwing_unload is used twice with different texts, and GoogleTest requires unique test names,
// so the name function appends the index.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, ScenarioPluginErrors,
    testing::Values(FailingModule{"throwing_drawable", "A drawable threw: the fixture cannot draw"},
                    FailingModule{"throwing_unload", "onUnload threw: the fixture cannot unload"},
                    FailingModule{"throwing_unload", "the module still holds its plugin object after deleteMe"}),
    [](const testing::TestParamInfo<FailingModule>& info) {
        return std::string(info.param.name) + "_" + std::to_string(info.index);
    });

// Waits run whole frames: at 1 frame/s `wait 0.01` ends at 1 s, so a later `at 0.5` lies in the
// past when it is reached. It fails with its line instead of doing nothing, and like every failed
// step it stops the run.
TEST_F(ScenarioRun, AnAtThatGameTimeHasPassedFailsWithItsLine) {
    // The parser cannot catch this: by its count the script has reached 0.01 s, and 0.5 lies after
    // that. Only the frame length of 1 s pushes the real time to 1.0, past the wanted moment.
    arena::RunResult r = RunScript(R"(
        mode other
        wait 0.01
        at 0.5
        at 3
        expect nothing drawn
    )", {320, 180}, 1.0);
    EXPECT_EQ(r.exitCode, 1);
    ASSERT_EQ(r.expectations.size(), 1u);
    EXPECT_EQ(r.expectations[0].line, 4);
    EXPECT_FALSE(r.expectations[0].passed);
    EXPECT_EQ(r.expectations[0].detail,
              "at 0.500 s lies in the past: game time is already 1.000 s (frames are 1.000 s long)");
    EXPECT_EQ(r.skipped.size(), 2u);
    EXPECT_DOUBLE_EQ(r.time, 1.0);
}

// The clicks switch quadrants 1, 2 and 4 off and leave 3. The target on show is still 1, although
// it is now forbidden, until the goal is scored and the reset time has passed; then 3 is the one
// choice left, so the result does not depend on chance.
TEST_F(ScenarioRun, WhitelistChangedOnThePageTakesEffectAtTheNextGoal) {
    arena::RunResult r = RunScript(R"(
        mode freeplay
        camera fixed 0 3400 300 look 0 5120 300
        console goal_reset_time 1000
        ball 0 3000 93
        settings open
        gui header "Settings" open
        gui header "Show Only Certain Quadrants?" open
        gui click "Top Left"
        gui click "Top Right"
        gui click "Bottom Left"
        settings close
        expect var whitelist_quadrant_1 0
        expect var whitelist_quadrant_3 true
        wait 0.1
        expect target 1
        shoot 0 3000 93 to target speed 1900
        wait goal max 3
        wait 1.2
        expect target 3
        expect goals 1
    )", {1920, 1080});
    ExpectAllHeld(r);
}

// --- ArenaCommand -------------------------------------------------------------------------------

#ifdef ARENA_COMMAND

class ArenaCommand : public testing::Test {
protected:
    // Arguments written as on a command line: words, '...' around a path that may hold spaces.
    int RunLine(const std::string& line) {
        // Splits the line at spaces outside quotes: run 'a b.scn' --fps 0 becomes four words, the
        // second being a b.scn. There is no escape for a quote inside a path.
        std::vector<std::string> words;
        std::string word;
        bool inWord = false, quoted = false;
        for (char c : line) {
            // The quote itself is dropped. Setting inWord makes '' an empty word instead of
            // nothing.
            if (c == '\'' ) { quoted = !quoted; inWord = true; continue; }
            if (c == ' ' && !quoted) {
                // Several spaces in a row add no empty words, because inWord is false after the
                // first.
                if (inWord) words.push_back(word);
                word.clear();
                inWord = false;
                continue;
            }
            word += c;
            inWord = true;
        }
        // The last word has no space after it and would be lost without this.
        if (inWord) words.push_back(word);
        return Run(words);
    }
    // Sends both output streams to files in the test's folder, where Read() picks them up, and
    // returns the exit code. Arguments go as separate words, so paths with spaces need no quoting
    // here.
    int Run(const std::vector<std::string>& args) {
        return test_support::RunProgram(ARENA_COMMAND, args, (dir / "stdout").string(), (dir / "stderr").string());
    }
    // In text mode: a Windows program ends the lines it prints with CR LF.
    std::string Read(const std::string& name) {
        // A file that does not exist reads as an empty text, so a missing output shows up as a
        // failed search and not as an error here.
        std::ifstream in(dir / name);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Binary, so scripts and reports reach the disk byte for byte. The file is closed when the
    // statement ends, before the program is started.
    void Write(const std::string& name, const std::string& text) { std::ofstream(dir / name, std::ios::binary) << text; }
    // Must stay above dir: members are initialised in the order of declaration, and dir is copied
    // from this one's path.
    test_support::TempDir temp;
    const fs::path dir = temp.path;
};

TEST_F(ArenaCommand, HelpAndBadUsage) {
    EXPECT_EQ(Run({"--help"}), 0);
    EXPECT_NE(Read("stdout").find("SCENARIO REQUIRED"), std::string::npos) << Read("stdout");
    EXPECT_NE(Read("stdout").find("--size WxH=1920x1080"), std::string::npos);
    EXPECT_EQ(Run({}), 2);
    EXPECT_EQ(Run({"fly", "x.scn"}), 2);
    EXPECT_NE(Read("stderr").find("unknown command \"fly\""), std::string::npos);
    EXPECT_EQ(Run({"run"}), 2);
    EXPECT_NE(Read("stderr").find("SCENARIO is required"), std::string::npos);
    EXPECT_EQ(RunLine("run x.scn --size 10x10"), 2);
    EXPECT_EQ(RunLine("run x.scn --fps fast"), 2);
    EXPECT_NE(Read("stderr").find("--fps: must be a number, not \"fast\""), std::string::npos) << Read("stderr");
    EXPECT_EQ(RunLine("run x.scn --fps 0"), 2);
    EXPECT_NE(Read("stderr").find("--fps: must be from 1 to 2000, not 0"), std::string::npos) << Read("stderr");
    EXPECT_EQ(RunLine("--version"), 0);
    EXPECT_EQ(Read("stdout").rfind("arena 1.", 0), 0u) << Read("stdout");
    EXPECT_NE(Read("stdout").find("(Dear ImGui 1.86)"), std::string::npos) << Read("stdout");
    EXPECT_EQ(RunLine("run x.scn --colour red"), 2);
    EXPECT_NE(Read("stderr").find("not expected: red --colour"), std::string::npos) << Read("stderr");
}

// Refusals come before the run starts, so no output folder may appear. The message names the
// script by the path given on the command line, followed by the line.
TEST_F(ArenaCommand, RefusedScenarioNamesFileAndLineAndRunsNothing) {
    Write("bad.scn", "mode freeplay\nshoot 0 0 93 to 0 5120 300 speed 50\n");
    EXPECT_EQ(Run({"run", (dir / "bad.scn").string(), "--out", (dir / "out").string()}), 2);
    EXPECT_NE(Read("stderr").find((dir / "bad.scn").string() + ":2: speed 50 cannot reach"), std::string::npos) << Read("stderr");
    EXPECT_FALSE(fs::exists(dir / "out"));
    EXPECT_EQ(RunLine("run '" + (dir / "missing.scn").string() + "'"), 2);
    Write("ok.scn", "mode freeplay\n");
    EXPECT_EQ(RunLine("run '" + (dir / "ok.scn").string() + "' --module /nonexistent/Trevanto.so"), 2);
    // The newline is part of the comparison, so the first line of stderr has to be exactly this
    // message with nothing added.
    EXPECT_EQ(Read("stderr").rfind("arena: Cannot load /nonexistent/Trevanto.so: no such file\n", 0), 0u) << Read("stderr");
}

// The old report says "passed": true. If it stayed, the refused run would look like a success to
// anything that reads the folder. The picture it lists goes with it; mine.txt is not listed and
// must be left alone.
TEST_F(ArenaCommand, RefusedRunReplacesAnEarlierReportAndLeavesOtherFiles) {
    const fs::path out = dir / "out";
    fs::create_directories(out);
    Write("out/old.png", "x");
    Write("out/mine.txt", "kept");
    Write("out/report.json", R"({"scenario": "old.scn", "passed": true, "snapshots": [{"file": "old.png"}]})");
    Write("bad.scn", "jump\n");
    EXPECT_EQ(RunLine("run '" + (dir / "bad.scn").string() + "' --out '" + out.string() + "'"), 2);
    const auto report = nlohmann::json::parse(Read("out/report.json"));
    EXPECT_EQ(report["passed"], false);
    EXPECT_EQ(report["exitCode"], 2);
    EXPECT_NE(report["refused"].get<std::string>().find("unknown step \"jump\""), std::string::npos) << report.dump();
    EXPECT_FALSE(fs::exists(out / "old.png"));
    EXPECT_EQ(Read("out/mine.txt"), "kept");
}

// A bare name without extension is looked up in the folder of shipped scenarios. The short limit
// cuts the demo off early, so this also covers what the command prints for a run that is stopped:
// exit code 1, the reason and the skipped lines.
TEST_F(ArenaCommand, RunsAShippedScenarioByNameWithinATimeLimit) {
    EXPECT_EQ(RunLine("run demo --timeout 0.5 --out '" + (dir / "out").string() + "'"), 1);
    EXPECT_NE(Read("stdout").find("arena: running " + (fs::path(SCENARIO_DIR) / "demo.scn").string()), std::string::npos)
        << Read("stdout");
    EXPECT_NE(Read("stdout").find("longer than its time limit of 0.5 s (wall clock)"), std::string::npos) << Read("stdout");
    EXPECT_NE(Read("stdout").find("arena: skipped line "), std::string::npos) << Read("stdout");
    EXPECT_EQ(RunLine("run no_such_scenario"), 2);
    EXPECT_NE(Read("stderr").find("no_such_scenario"), std::string::npos) << Read("stderr");
}

TEST_F(ArenaCommand, EchoesWhatThePluginSaysUnlessQuiet) {
    Write("talk.scn", "mode freeplay\nconsole goal_reset_time\nconsole no_such_thing\n");
    const std::string run = "run '" + (dir / "talk.scn").string() + "' --size 320x180";
    EXPECT_EQ(RunLine(run), 1);
    // Kept in a variable because several positions are compared in the same text, and the next run
    // replaces the output.
    const std::string said = Read("stdout");
    EXPECT_NE(said.find("[0.00 s] Shooting by Quon: Plugin loaded!"), std::string::npos) << said;
    EXPECT_NE(said.find("arena: goal_reset_time = \"4000\""), std::string::npos) << said;
    EXPECT_NE(said.find("arena: error: Unknown command or variable \"no_such_thing\""), std::string::npos) << said;
    // The module is loaded before the first step, so its greeting has to come before the echo of
    // that step.
    EXPECT_LT(said.find("Plugin loaded!"), said.find("console goal_reset_time"));
    EXPECT_EQ(RunLine(run + " --quiet"), 1);
    EXPECT_EQ(Read("stdout").find("Plugin loaded!"), std::string::npos) << Read("stdout");
    EXPECT_NE(Read("stdout").find("FAILED line 3: console no_such_thing"), std::string::npos) << Read("stdout");
}

TEST_F(ArenaCommand, ReportThatIsAFolderIsALostWrite) {
    Write("ok.scn", "mode freeplay\nwait 0.1\nexpect goals 0\n");
    // Creates a folder under the very name the report needs, so the file cannot be put there.
    fs::create_directories(dir / "out" / "report.json");
    EXPECT_EQ(RunLine("run '" + (dir / "ok.scn").string() + "' --size 320x180 --out '" + (dir / "out").string() + "'"), 1);
    EXPECT_NE(Read("stdout").find("arena: FAILED: cannot write " + (dir / "out" / "report.json").string() + ": it is a directory"),
              std::string::npos)
        << Read("stdout");
}

// The byte E9 on its own is not valid UTF-8, and JSON must be. Each such byte is to be replaced by
// U+FFFD, the bytes EF BF BD, in the caption as well as in the text of the failed step.
TEST_F(ArenaCommand, ReportIsValidUtf8WhateverTheTextsHold) {
    Write("latin1.scn", "mode freeplay\nwait 0.1\nsnapshot one \"caf\xe9\"\nconsole caf\xe9\n");
    EXPECT_EQ(RunLine("run '" + (dir / "latin1.scn").string() + "' --size 320x180 --out '" + (dir / "out").string() + "'"), 1)
        << Read("stderr");
    const std::string text = Read("out/report.json");
    const auto report = nlohmann::json::parse(text);  // throws on invalid UTF-8
    EXPECT_EQ(report["snapshots"][0]["caption"], "caf\xef\xbf\xbd");
    EXPECT_EQ(report["expectations"][0]["step"], "console caf\xef\xbf\xbd");
    // Written through a temporary file: none is left behind.
    for (const auto& entry : fs::directory_iterator(dir / "out"))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
}

// The earlier report decides what may be deleted: stale.png is listed in it and goes, photo.png is
// not and stays, though both are pictures in the same folder.
TEST_F(ArenaCommand, RemovesWhatAnEarlierRunWroteAndNothingElse) {
    const fs::path out = dir / "out";
    fs::create_directories(out);
    Write("out/stale.png", "x");
    Write("out/photo.png", "mine");
    // Lists the file by its full path, whereas the refused-run test uses a bare name; both forms
    // must be understood.
    const nlohmann::json earlier = {{"scenario", "old.scn"},
                                    {"snapshots", nlohmann::json::array({{{"file", (out / "stale.png").string()}}})}};
    Write("out/report.json", earlier.dump());
    Write("one.scn", "mode freeplay\nwait 0.1\nsnapshot fresh\n");
    EXPECT_EQ(RunLine("run '" + (dir / "one.scn").string() + "' --size 320x180 --out '" + out.string() + "'"), 0) << Read("stdout");
    EXPECT_FALSE(fs::exists(out / "stale.png"));
    EXPECT_EQ(Read("out/photo.png"), "mine");
    EXPECT_TRUE(fs::exists(out / "fresh.png"));
    EXPECT_NE(Read("stdout").find("removed " + (out / "stale.png").string() + " (from an earlier run)"), std::string::npos);
}

// A cut module would crash the system loader (SIGBUS): refused before it is mapped, exit 2.
TEST_F(ArenaCommand, ACutModuleIsRefusedBeforeItIsMapped) {
    Write("ok.scn", "mode freeplay\nwait 0.1\n");
    fs::copy_file(TREVANTO_MODULE_PATH, dir / "cut.so");
    // Keeps the first 100000 bytes, so the beginning of the file still looks like a module and the
    // missing end has to be noticed.
    fs::resize_file(dir / "cut.so", 100'000);
    EXPECT_EQ(Run({"run", (dir / "ok.scn").string(), "--out", (dir / "out").string(), "--module", (dir / "cut.so").string()}),
              2);
    EXPECT_NE(Read("stderr").find("it is cut short"), std::string::npos) << Read("stderr");
}

// Settings that could not be kept fail the run, on the terminal and in the exit status; the file is
// left as it was.
TEST_F(ArenaCommand, ASettingsFileThatCannotBeWrittenFailsTheRun) {
    // Changes a variable so that there is something to save at the end.
    Write("change.scn", "mode freeplay\nconsole goal_reset_time 2500\nwait 0.1\n");
    Write("settings.cfg", "goal_reset_time \"3000\"\n");
    // Replaces all permissions with read-only ones, so the file can be loaded but not written.
    fs::permissions(dir / "settings.cfg", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EXPECT_EQ(RunLine("run '" + (dir / "change.scn").string() + "' --out '" + (dir / "out").string() + "' --size 320x180 --config '" +
                  (dir / "settings.cfg").string() + "'"),
              1);
    // Searches both streams together, as the test does not fix which of them carries the message.
    EXPECT_NE((Read("stdout") + Read("stderr")).find("Cannot save settings to " + (dir / "settings.cfg").string() +
                                                     ": the file is read-only"),
              std::string::npos)
        << Read("stdout") << Read("stderr");
    EXPECT_EQ(Read("settings.cfg"), "goal_reset_time \"3000\"\n");
}

// Checks a complete successful run, from the pictures on disk to the fields of the report. The
// ball lies behind the camera, so it cannot cover the outline that `expect target` reads.
TEST_F(ArenaCommand, WritesSnapshotsContactSheetAndReport) {
    Write("ok.scn",
          "mode freeplay\nball 3000 0 93\ncamera fixed 0 3400 300 look 0 5120 300\nwait 0.2\nsnapshot first \"First\"\n"
          "console show_ball_to_net_line 1\nwait 0.1\nsnapshot second\nexpect target 1\n");
    const std::string out = (dir / "out").string();
    EXPECT_EQ(Run({"run", (dir / "ok.scn").string(), "--out", out, "--size", "320x180", "--fps", "60", "--config",
                   (dir / "settings.cfg").string()}),
              0)
        << Read("stderr");
    EXPECT_TRUE(fs::exists(dir / "out" / "first.png"));
    EXPECT_TRUE(fs::exists(dir / "out" / "second.png"));
    EXPECT_TRUE(fs::exists(dir / "out" / "contact-sheet.png"));
    const auto report = nlohmann::json::parse(Read("out/report.json"));
    EXPECT_EQ(report["passed"], true);
    EXPECT_EQ(report["fps"], 60.0);
    EXPECT_EQ(report["snapshots"].size(), 2u);
    // The script set this with 1, yet the report must say true, while goal_reset_time below stays
    // a number.
    EXPECT_EQ(report["final"]["variables"]["show_ball_to_net_line"], true);  // one spelling for switches
    EXPECT_EQ(report["final"]["variables"]["whitelist_quadrant_1"], true);
    EXPECT_EQ(report["final"]["variables"]["goal_reset_time"], 4000);
    EXPECT_EQ(report["final"]["target"], 1);
    // The timeline names who did what: the arena's console change and the plugin's log line.
    bool change = false, log = false;
    // |= collects over the whole timeline, so a later event that does not match cannot undo an
    // earlier match.
    for (const auto& event : report["timeline"]) {
        change |= event["kind"] == "change" && event["by"] == "arena" && event["text"] == "show_ball_to_net_line 1";
        log |= event["kind"] == "log" && event["by"] == "Shooting by Quon" && event["text"] == "Plugin loaded!";
    }
    EXPECT_TRUE(change) << report.dump(2);
    EXPECT_TRUE(log) << report.dump(2);
    // What a reader needs to trust and reproduce it.
    EXPECT_EQ(report["schemaVersion"], 2);
    EXPECT_EQ(report["arena"]["imgui"], "1.86");
    EXPECT_FALSE(report["arena"]["version"].get<std::string>().empty());
    // A SHA-256 digest has 32 bytes, written as 64 hex digits.
    EXPECT_EQ(report["moduleSha256"].get<std::string>().size(), 64u);
    EXPECT_EQ(report["commandLine"][1], "run");
    EXPECT_GT(report["wallSeconds"].get<double>(), 0.0);
    EXPECT_GT(report["pluginFrameSeconds"]["median"].get<double>(), 0.0);
    EXPECT_GE(report["pluginFrameSeconds"]["max"].get<double>(), report["pluginFrameSeconds"]["median"].get<double>());
    EXPECT_EQ(report["snapshots"][0]["file"], "first.png");  // relative to the report
    EXPECT_EQ(report["contactSheet"], "contact-sheet.png");
    EXPECT_EQ(report["expectations"][0]["line"], 9);
    // 0.2 s and 0.1 s of waiting add up to 0.3. The tolerance of 0.02 allows for one frame, which
    // lasts 0.0167 s at 60 frames/s.
    EXPECT_NEAR(report["expectations"][0]["time"].get<double>(), 0.3, 0.02);
    // The expectation follows the second snapshot, so it is counted there.
    EXPECT_EQ(report["snapshots"][1]["checks"], 1);
    EXPECT_EQ(report["snapshots"][1]["failed"], 0);
    EXPECT_NE(Read("stdout").find("snapshot first"), std::string::npos);
    // A failing expectation: exit 1, named on stdout.
    Write("fail.scn", "mode other\nwait 0.1\nexpect target 2\n");
    // Outside the practice modes no outline is drawn, so no target can be read and the expectation
    // is bound to fail.
    EXPECT_EQ(Run({"run", (dir / "fail.scn").string(), "--out", out, "--size", "320x180"}), 1);
    EXPECT_NE(Read("stdout").find("FAILED line 3: expect target 2"), std::string::npos) << Read("stdout");
}

#endif

}  // namespace
