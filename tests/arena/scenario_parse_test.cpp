// Scenario scripts parsed: bad lines refused with file:line and what is wrong, every bad line
// reported (the first few and the count), comments, quotes and colours told apart, the shipped
// scenarios parse, and every kind of step written reads back as the same step.
//
// Index
//  - ScenarioParse      one bad line each: the first message names its line and what is wrong (table)
//  - ScenarioParseAll   whole scripts: several bad lines, byte-order mark, huge words, quoting, the
//                       shipped scenarios
//  - ScenarioRoundTrip  each kind of step and expectation read, written (as a recording writes it)
//                       and read back the same (table); the table covers every kind
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "arena/language/scenario.h"
#include "arena/language/scenario_words.h"
#include "support/readable.h"

namespace {

namespace fs = std::filesystem;

// --- ScenarioParse ------------------------------------------------------------------------------

struct Refusal {
    const char* script;
    int line;             // the line the first message must name (0: the file itself)
    const char* message;  // a part of the first message
};
void PrintTo(const Refusal& r, std::ostream* os) {
    *os << "line " << r.line << ": " << test_support::readable(r.message) << ", for "
        << test_support::readable(r.script, 24);
}

class ScenarioParse : public testing::TestWithParam<Refusal> {};

TEST_P(ScenarioParse, RefusesWithFileLineAndReason) {
    const Refusal& r = GetParam();
    arena::Scenario s;
    std::vector<std::string> errors;
    EXPECT_FALSE(arena::parseScenario(r.script, "bad.scn", s, errors));
    ASSERT_FALSE(errors.empty());
    std::string where = r.line ? "bad.scn:" + std::to_string(r.line) + ": " : "bad.scn: ";
    EXPECT_EQ(errors[0].rfind(where, 0), 0u) << errors[0];
    EXPECT_NE(errors[0].find(r.message), std::string::npos) << errors[0];
}

INSTANTIATE_TEST_SUITE_P(
    BadLines, ScenarioParse,
    testing::Values(
        Refusal{"jump 1 2", 1, "unknown step \"jump\""},
        Refusal{"always expect golden a", 1, "pixel and golden checks need a snapshot"},
        Refusal{"always when sometimes expect nothing drawn", 1, "a condition is practice, outside"},
        Refusal{"always when practice", 1, "expected \"expect\""},
        Refusal{"expect click \"Top Left\" whitelist_quadrant_1", 1, "expected \"switches\""},
        Refusal{"expect click \"Top Left\" switches", 1, "variable name"},
        Refusal{"explore 0 wait 1", 1, "weight must be 1 to 1000"}, Refusal{"explore 2", 1, "missing the action"},
        Refusal{"explore 2 wait -5..-1", 1, "the action \"wait -5\""},
        Refusal{"explore 2 expect goals 1..3", 1, "not a check or another explore line"},
        Refusal{"explore 2 jump 1|2", 1, "the action \"jump 1\": unknown step"},
        Refusal{"mode freeplay\nseed 3", 2, "seed must come before every other step"},
        Refusal{"seed 3\nseed 4", 2, "the seed is already given on line 1"},
        Refusal{"seed 4294967296", 1, "the seed must be a whole number from 0 to 4294967295, not \"4294967296\""},
        Refusal{"seed -1", 1, "the seed must be a whole number from 0 to 4294967295"},
        Refusal{"seed", 1, "missing seed (usage: seed N"}, Refusal{"seed 1 2", 1, "unexpected \"2\""},
        Refusal{"mode freeplay\nball 1 2", 2,
                "missing ball Z (usage: ball X Y Z | ball none | ball after goal kickoff|stays)"},
        Refusal{"ball after goal respawn", 1, "after a goal the ball goes back to kickoff or stays, not \"respawn\""},
        Refusal{"ball after shot kickoff", 1, "expected \"goal\" after \"after\""},
        Refusal{"ball after goal kickoff now", 1, "unexpected \"now\""},
        Refusal{"console-refused", 1, "missing command"}, Refusal{"ball 0 0 10", 1, "the ball would be in the ground"},
        Refusal{"ball 0 zero 93", 1, "ball Y must be a number, not \"zero\""},
        Refusal{"mode arcade", 1, "mode must be freeplay, training or other"},
        Refusal{"at 5\nwait 1\nat 5.5", 3, "lies before the time the script has already reached (6 s)"},
        Refusal{"wait -1", 1, "must not be negative"}, Refusal{"wait 1 2", 1, "unexpected \"2\""},
        Refusal{"wait goal max 0", 1, "max must be above 0"}, Refusal{"wait net max 0", 1, "max must be above 0"},
        Refusal{"wait net 3", 1, "unexpected \"3\""},
        Refusal{"expect event save at 1", 1, "the event must be goal, target or net, not \"save\""},
        Refusal{"expect event goal 1.5", 1, "expected \"at\" and the game time"},
        Refusal{"expect event net at 1 quadrant 5", 1, "quadrant must be 1, 2, 3 or 4"},
        Refusal{"expect event net at -1", 1, "seconds must be 0 or more"},
        Refusal{"gui list Settings", 1, "gui list lists the settings page, or a window named as \"//TITLE\""},
        Refusal{"gui list //", 1, "not \"//\""}, Refusal{"gui list ranges //Trail", 1, "unexpected \"//Trail\""},
        Refusal{"gui list //Trail all", 1, "unexpected \"all\""},
        Refusal{"expect text matches \"(unclosed\"", 1, "not a regular expression"},
        Refusal{"expect no text matches \"(a)\\\\1\"", 1, "not a regular expression"},
        Refusal{"expect text matches \"(a{100}){200}\"", 1, "bounded repeats"},
        Refusal{"expect text contains \"a\" b", 1, "unexpected \"b\""},
        Refusal{"wait 1\nmodule a.so", 2, "module must come before every other step"},
        Refusal{"module a.so\nseed 2\nmodule ./b.so\nmodule a.so\nwait 1", 4, "already named on line 1"},
        Refusal{"module \"\"\nwait 1", 1, "the module path is empty"},
        Refusal{"module", 1, "missing module path (usage: module PATH"},
        Refusal{"shoot 0 0 93 to 0 5120 300 speed 100", 1, "speed 100 cannot reach the target; it needs at least"},
        Refusal{"shoot 0 0 93 to target speed 300", 1, "cannot reach every quadrant"},
        Refusal{"shoot 0 0 93 0 5120 300 speed 2000", 1, "expected \"to\" after the spot"},
        Refusal{"shoot 0 0 93 to 0 0 500 speed 2000", 1, "straight above or below"},
        Refusal{"camera orbit", 1, "camera must be ball or fixed"},
        Refusal{"camera fixed 1 2 3 look 1 2 3", 1, "cannot look at its own location"},
        Refusal{"camera ball fov 200", 1, "fov must lie between 1 and 170"},
        Refusal{"camera fixed 1 2 3 rotation 0 16384", 1, "missing roll"},
        Refusal{"camera fixed 1 2 3 rotation 0 99999 0", 1, "rotation units must lie between -65536 and 65536"},
        Refusal{"frames", 1, "missing frame lengths"},
        Refusal{"frames 16667 0", 1, "a frame lasts 1 to 100000 microseconds"},
        Refusal{"frames 16667 16.5", 1, "frame length must be a whole number, not \"16.5\""},
        Refusal{"frames 100000 100000 100000\nat 0.2", 2, "lies before the time the script has already reached"},
        Refusal{"gui instant maybe", 1, "instant must be on or off"}, Refusal{"console", 1, "missing command"},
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
        Refusal{"mode caf\xE9\x1B[2J", 1, "not \"caf\\xE9\\x1B[2J\""},
        // A recording cut before its end mark: where it ends, and that it was cut.
        Refusal{"# A live session recorded by arena play --record x.scn.\nmode freeplay\nframes 8333 8333\n", 3,
                "the recording was cut here: it has no end mark"},
        Refusal{"# A live session recorded by arena play --record x.scn.\nmode freeplay\nwait 1", 3,
                "the recording was cut here"}));

// A recording with its end mark plays; the mark matters only in a file that starts as a recording.
// Quoted words read \n as a line break, as the console does, so any value a recording holds parses.
TEST(ScenarioParseAll, AWholeRecordingAndLineBreaksInQuotedWords) {
    arena::Scenario s;
    std::vector<std::string> errors;
    EXPECT_TRUE(arena::parseScenario("# A live session recorded by arena play --record x.scn.\nmode freeplay\n"
                                     "expect var some_text \"two\\nlines \\\\n\"\n# The end of the recording.\n",
                                     "x.scn", s, errors))
        << errors.at(0);
    ASSERT_EQ(s.steps.size(), 2u);
    EXPECT_EQ(s.steps[1].expect.value, "two\nlines \\n");
    EXPECT_TRUE(arena::parseScenario("# notes\nmode freeplay\nwait 1\n", "plain.scn", s, errors));
}

TEST(ScenarioParseAll, ReportsEveryBadLineNotOnlyTheFirst) {
    arena::Scenario s;
    std::vector<std::string> errors;
    EXPECT_FALSE(arena::parseScenario("mode freeplay\njump\nwait 1\nball 1\n", "x.scn", s, errors));
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].rfind("x.scn:2: ", 0), 0u);
    EXPECT_EQ(errors[1].rfind("x.scn:4: ", 0), 0u);
}

TEST(ScenarioParseAll, AByteOrderMarkAtTheStartIsSkipped) {
    arena::Scenario s;
    std::vector<std::string> errors;
    ASSERT_TRUE(arena::parseScenario("\xEF\xBB\xBFmode freeplay\r\nwait 1\r\n", "bom.scn", s, errors)) << errors[0];
    ASSERT_EQ(s.steps.size(), 2u);
    EXPECT_EQ(s.steps[0].kind, arena::Step::Kind::Mode);
    EXPECT_EQ(s.steps[0].source, "mode freeplay");
}

TEST(ScenarioParseAll, AHugeWordIsQuotedCut) {
    arena::Scenario s;
    std::vector<std::string> errors;
    EXPECT_FALSE(arena::parseScenario("mode " + std::string(1'000'000, 'x') + "\n", "big.scn", s, errors));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_LT(errors[0].size(), 300u) << errors[0].substr(0, 300);
    EXPECT_NE(errors[0].find("xxx... (1000000 bytes)\""), std::string::npos) << errors[0];
}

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

TEST(ScenarioParseAll, CommentsQuotesAndColoursAreToldApart) {
    arena::Scenario s;
    std::vector<std::string> errors;
    const char* script = "# a comment line\n"
                         "console scoreboard_color #FF000080   # trailing comment\n"
                         "gui click \"Show \\\"Only\\\" This\"\n"
                         "snapshot one \"a caption # with a hash\"\n"
                         "expect pixel world 1 2 3 not #00FF00 over one tol 10 within 2\n";
    ASSERT_TRUE(arena::parseScenario(script, "ok.scn", s, errors)) << errors[0];
    ASSERT_EQ(s.steps.size(), 4u);
    EXPECT_EQ(s.steps[0].text, "scoreboard_color #FF000080");
    EXPECT_EQ(s.steps[1].text, "Show \"Only\" This");
    EXPECT_EQ(s.steps[2].value, "a caption # with a hash");
    const arena::Expectation& e = s.steps[3].expect;
    EXPECT_TRUE(e.world);
    EXPECT_TRUE(e.negate);
    EXPECT_EQ(e.over, "one");
    EXPECT_EQ(e.tolerance, 10);
    EXPECT_EQ(e.within, 2);
    EXPECT_FLOAT_EQ(e.colour.G, 255.0f);
    EXPECT_EQ(s.steps[3].line, 5);
}

// The shipped scenarios and the tests' own (which FolderRunPosix runs where a folder run can).
TEST(ScenarioParseAll, ProjectScenariosParse) {
    for (const fs::path& folder : {fs::path(SCENARIO_DIR), fs::path(TESTS_SOURCE_DIR) / "scenarios"}) {
        int found = 0;
        for (const auto& entry : fs::directory_iterator(folder)) {
            if (entry.path().extension() != ".scn") continue;
            ++found;
            arena::Scenario s;
            std::vector<std::string> errors;
            EXPECT_TRUE(arena::loadScenario(entry.path().string(), s, errors))
                << entry.path() << ": " << (errors.empty() ? "" : errors[0]);
        }
        EXPECT_GT(found, 0) << folder;
    }
}

// --- ScenarioRoundTrip --------------------------------------------------------------------------

struct RoundTrip {
    const char* line;     // as a person may write it
    const char* written;  // as the writer writes it: the format recordings keep
};
void PrintTo(const RoundTrip& r, std::ostream* os) { *os << test_support::readable(r.line); }

// Every field the reader fills, but where the line came from. Floats compare bit for bit: a replay
// runs the same physics only with the same floats.
std::vector<std::tuple<int, int, int, int>> masks(const arena::Expectation& e) {
    std::vector<std::tuple<int, int, int, int>> out;
    for (const arena::PixelRect& m : e.masks) out.emplace_back(m.x, m.y, m.width, m.height);
    return out;
}

auto fields(const arena::Step& s) {
    const arena::Expectation& e = s.expect;
    return std::make_tuple(s.kind, s.seconds, s.mode, s.on, s.a.X, s.a.Y, s.a.Z, s.b.X, s.b.Y, s.b.Z, s.rotationGiven,
                           s.rotation.Pitch, s.rotation.Yaw, s.rotation.Roll, s.micros, s.speed, s.toTarget, s.fov,
                           s.text, s.value, s.channel, s.channelValue, e.what, e.number, e.name, e.value, e.world, e.x,
                           e.y, e.point.X, e.point.Y, e.point.Z, e.negate, e.colour.R, e.colour.G, e.colour.B,
                           e.colour.A, e.over, e.tolerance, e.within, e.maxPixels, masks(e), e.match, e.at);
}

// The last step of `line` read after a snapshot (pixel checks need one before them).
arena::Step readLast(const std::string& line) {
    arena::Scenario s;
    std::vector<std::string> errors;
    EXPECT_TRUE(arena::parseScenario("snapshot earlier\n" + line + "\n", "trip.scn", s, errors))
        << (errors.empty() ? "" : errors[0]);
    return s.steps.empty() ? arena::Step{} : s.steps.back();
}

const RoundTrip kRoundTrips[] = {
    {"at 2.5", "at 2.500000000"},
    {"wait 0.1", "wait 0.100000000"},
    {"wait goal", "wait goal"},
    {"wait goal max 3", "wait goal max 3.000000000"},
    {"frames 16667 16666 1 100000", "frames 16667 16666 1 100000"},
    {"mode freeplay", "mode freeplay"},
    {"mode training", "mode training"},
    {"mode other", "mode other"},
    {"event on", "event on"},
    {"event off", "event off"},
    {"ball 0.1 -3000.25 93", "ball 0.100000001 -3000.25 93"},
    {"ball none", "ball none"},
    {"ball after goal kickoff", "ball after goal kickoff"},
    {"ball after goal stays", "ball after goal stays"},
    {"shoot 0 3000 93 to 0 5120 300 speed 1900.7", "shoot 0 3000 93 to 0 5120 300 speed 1900.69995"},
    {"shoot 0 3000 93 to target speed 1900", "shoot 0 3000 93 to target speed 1900"},
    {"camera ball", "camera ball fov 90"},
    {"camera ball fov 110.3", "camera ball fov 110.300003"},
    {"camera fixed 0 3400 300 look 0 5120 300", "camera fixed 0 3400 300 look 0 5120 300 fov 90"},
    {"camera fixed 1 2 3 rotation -512 16384 0 fov 80", "camera fixed 1 2 3 rotation -512 16384 0 fov 80"},
    {"console   trevanto_enabled \"1\"  # on", "console trevanto_enabled \"1\""},
    {"console togglemenu trevanto", "console togglemenu trevanto"},
    {"console-refused helpp  me", "console-refused helpp  me"},
    {"settings open", "settings open"},
    {"settings open \"Shooting by Quon\"", "settings open \"Shooting by Quon\""},
    {"settings close", "settings close"},
    {"gui header \"Aiming line\" open", "gui header \"Aiming line\" open"},
    {"gui header Scoreboard closed", "gui header Scoreboard closed"},
    {"gui click \"Show \\\"Only\\\" This \\\\\"", "gui click \"Show \\\"Only\\\" This \\\\\""},
    {"gui click ##goal_reset_time", "gui click ##goal_reset_time"},
    {"gui set \"##goal_reset_time\" \"\"", "gui set ##goal_reset_time \"\""},
    {"gui set Speed \"#\"", "gui set Speed \"#\""},
    {"gui set Name \"two\\nlines\"", "gui set Name \"two\\nlines\""},
    {"gui colour \"Text Color\" R 10", "gui colour \"Text Color\" R 10"},
    {"gui color \"Text Color\" G 0", "gui colour \"Text Color\" G 0"},
    {"gui colour \"Text Color\" B 255", "gui colour \"Text Color\" B 255"},
    {"gui colour \"Text Color\" A 128", "gui colour \"Text Color\" A 128"},
    {"gui close-window trevanto", "gui close-window trevanto"},
    {"gui list", "gui list"},
    {"plugin reload", "plugin reload"},
    {"always when outside expect nothing drawn", "always when outside expect nothing drawn"},
    {"always   when practice when shooting_enabled=1 expect text \"Goals: 0\"",
     "always when practice when shooting_enabled=1 expect text \"Goals: 0\""},
    {"always expect var goal_reset_time 4000", "always expect var goal_reset_time 4000"},
    {"explore 3 wait 0.05..5", "explore 3 wait 0.05..5"},
    {"explore 2 console whitelist_quadrant_1..4 0|1", "explore 2 console whitelist_quadrant_1..4 0|1"},
    {"explore 5 shoot random speed 1500..3000", "explore 5 shoot random speed 1500..3000"},
    {"gui list \"//Hello Window\"", "gui list \"//Hello Window\""},
    {"gui list //Trail", "gui list //Trail"},
    {"gui list ranges", "gui list ranges"},
    {"gui list \"//Hello Window\" ranges", "gui list \"//Hello Window\" ranges"},
    {"gui click \"//Hello Window/Greeting colour/##X\"", "gui click \"//Hello Window/Greeting colour/##X\""},
    {"gui instant on", "gui instant on"},
    {"gui instant off", "gui instant off"},
    {"snapshot goal", "snapshot goal"},
    {"snapshot mark1 \"Marked with F12 at 1.00 s\"", "snapshot mark1 \"Marked with F12 at 1.00 s\""},
    {"expect goals 3", "expect goals 3"},
    {"expect target 4", "expect target 4"},
    {"expect var trevanto_text_color #FF000080", "expect var trevanto_text_color #FF000080"},
    {"expect var name \"two words\"", "expect var name \"two words\""},
    {"expect log \"Shooting by Quon: loaded\"", "expect log \"Shooting by Quon: loaded\""},
    {"expect command \"goal_reset 3\"", "expect command \"goal_reset 3\""},
    {"expect text SCORE!", "expect text SCORE!"},
    {"expect no text \"Goals: 1\"", "expect no text \"Goals: 1\""},
    {"expect text contains \"Speed:\"", "expect text contains Speed:"},
    {"expect no text contains \"Goals: \"", "expect no text contains \"Goals: \""},
    {"expect text matches \"Speed: [0-9]+ uu/s\"", "expect text matches \"Speed: [0-9]+ uu/s\""},
    {"expect no text matches Goals:.*", "expect no text matches Goals:.*"},
    {"expect text contains", "expect text contains"},
    {"expect no text matches", "expect no text matches"},
    {"wait net", "wait net"},
    {"expect event goal at 3.25 quadrant 2", "expect event goal at 3.250000000 quadrant 2"},
    {"expect event net at 0.008333", "expect event net at 0.008333000"},
    {"expect event target at 12.000001000 quadrant 4", "expect event target at 12.000001000 quadrant 4"},
    {"wait net max 2.5", "wait net max 2.500000000"},
    {"expect nothing drawn", "expect nothing drawn"},
    {"expect trevanto goals", "expect trevanto goals"},
    {"expect click \"Top Left\" switches whitelist_quadrant_1",
     "expect click \"Top Left\" switches whitelist_quadrant_1"},
    {"expect click \"Enable Shooting Practice\" switches shooting_enabled",
     "expect click \"Enable Shooting Practice\" switches shooting_enabled"},
    {"expect pixel 10 20 #FFFFFF", "expect pixel 10 20 #FFFFFFFF"},
    {"expect pixel 10 20 not #00FF0080 over earlier tol 40 within 2",
     "expect pixel 10 20 not #00FF0080 over earlier tol 40 within 2"},
    {"expect pixel world 440 5120 600.5 #FFFFFF tol 8 within 1",
     "expect pixel world 440 5120 600.5 #FFFFFFFF within 1"},
    {"expect golden earlier", "expect golden earlier"},
    {"expect golden earlier tol 3 max-pixels 20 mask 0 0 100 50 mask 1650 400 180 30",
     "expect golden earlier tol 3 max-pixels 20 mask 0 0 100 50 mask 1650 400 180 30"},
};

class ScenarioRoundTrip : public testing::TestWithParam<RoundTrip> {};

TEST_P(ScenarioRoundTrip, WrittenStepReadsBackTheSame) {
    const RoundTrip& r = GetParam();
    const arena::Step read = readLast(r.line);
    const std::string written = arena::writeStep(read);
    EXPECT_EQ(written, r.written);
    const arena::Step again = readLast(written);
    EXPECT_TRUE(fields(again) == fields(read)) << written;
    // The written line is the writer's own form: written again, it does not change.
    EXPECT_EQ(arena::writeStep(again), written);
}

INSTANTIATE_TEST_SUITE_P(EveryKind, ScenarioRoundTrip, testing::ValuesIn(kRoundTrips));

TEST(ScenarioRoundTripAll, TheTableHoldsEveryKindOfStepAndExpectation) {
    std::set<arena::Step::Kind> kinds;
    std::set<arena::Expectation::What> expectations;
    for (const RoundTrip& r : kRoundTrips) {
        const arena::Step s = readLast(r.line);
        kinds.insert(s.kind);
        if (s.kind == arena::Step::Kind::Expect) expectations.insert(s.expect.what);
    }
    for (const auto& step : arena::scenario_words::kSteps)
        EXPECT_TRUE(kinds.count(step.key)) << "no round trip for \"" << step.words << "\"";
    for (const auto& e : arena::scenario_words::kExpectations)
        EXPECT_TRUE(expectations.count(e.key)) << "no round trip for \"expect " << e.words << "\"";
}

TEST(ScenarioRoundTripAll, TextChecksTellHowFromWhatFollows) {
    using M = arena::Expectation::TextMatch;
    EXPECT_EQ(readLast("expect text contains").expect.match, M::Exact);
    EXPECT_EQ(readLast("expect text contains").expect.value, "contains");
    EXPECT_EQ(readLast("expect text contains x").expect.match, M::Contains);
    EXPECT_EQ(readLast("expect no text matches \"a|b\"").expect.match, M::Matches);
    EXPECT_EQ(readLast("expect no text matches \"a|b\"").expect.what, arena::Expectation::What::NoText);
}

// `module PATH` lines are the scenario's own modules, kept apart from its steps in their order,
// each relative to the scenario's folder; the writer's line reads back as the same module.
TEST(ScenarioRoundTripAll, ModulesReadBackRelativeToTheScenario) {
    arena::Scenario s;
    std::vector<std::string> errors;
    const std::string text = "# two plugins\nmodule ../build/Trail.so\nseed 4\n" +
                             arena::writeModule("my plugins/B.so") + "\nwait 1\n";
    ASSERT_TRUE(arena::parseScenario(text, "/work/scn/two.scn", s, errors)) << errors[0];
    ASSERT_EQ(s.modules.size(), 2u);
    EXPECT_EQ(s.modules[0].line, 2);
    EXPECT_EQ(s.modules[1].path, "my plugins/B.so");
    EXPECT_EQ(s.steps.size(), 1u);
    EXPECT_EQ(s.seed, 4u);
    const std::vector<std::string> paths = arena::scenarioModulePaths(s);
    ASSERT_EQ(paths.size(), 2u);
    EXPECT_EQ(fs::path(paths[0]), fs::path("/work/build/Trail.so"));
    EXPECT_EQ(fs::path(paths[1]), fs::path("/work/scn/my plugins/B.so"));
}

TEST(ScenarioRoundTripAll, TheSeedReadsBack) {
    for (std::uint32_t seed : {0u, 7u, 4294967295u}) {
        arena::Scenario s;
        std::vector<std::string> errors;
        ASSERT_TRUE(arena::parseScenario(arena::writeSeed(seed) + "\nwait 1\n", "seed.scn", s, errors)) << errors[0];
        EXPECT_EQ(s.seed, seed);
    }
}

}  // namespace

// --- ExploreActions -----------------------------------------------------------------------------

// A chooser that always takes the last alternative and the high end, and a fixed shot.
struct LastChoice : arena::ActionChooser {
    int alternative(int count) override { return count - 1; }
    double within(double, double hi, bool) override { return hi; }
    std::string shot() override { return "1 2000 93 to 100 5120 200"; }
};

TEST(ExploreActions, ChoicesInUnquotedWordsOnly) {
    LastChoice last;
    EXPECT_EQ(arena::expandAction("console whitelist_quadrant_1..4 0|1", nullptr), "console whitelist_quadrant_1 0");
    EXPECT_EQ(arena::expandAction("console whitelist_quadrant_1..4 0|1", &last), "console whitelist_quadrant_4 1");
    EXPECT_EQ(arena::expandAction("wait 0.05..5", &last), "wait 5.000");
    EXPECT_EQ(arena::expandAction("wait 0.05..5", nullptr), "wait 0.050");
    EXPECT_EQ(arena::expandAction("shoot random speed 1500..3000", &last),
              "shoot 1 2000 93 to 100 5120 200 speed 3000");
    EXPECT_EQ(arena::expandAction("gui set \"a|b 1..2\" 3..4", &last), "gui set \"a|b 1..2\" 4");
    EXPECT_EQ(arena::expandAction("ball random 0 93", &last), "ball random 0 93");  // `random` is a shot's only
}
