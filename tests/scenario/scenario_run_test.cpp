// Scenarios run through the arena's C++ API with the real module, for what the run records: the
// snapshots kept, recorded frame lengths, the widget list, the timeline, the time limit, the contact
// sheet, the seed; a plugin's exceptions. Whole scenarios whose checks must simply hold are files in
// tests/scenarios/, run as one folder run (FolderRunPosix.ProjectScenariosPassAsOneFolderRun).
//
// Index
//  - ScenarioRun              what a run records and keeps
//  - ScenarioRunPluginErrors  a plugin's exceptions fail the run and are named (table)
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "arena/console/value_text.h"
#include "arena/core/arena.h"
#include "arena/picture/contact_sheet.h"
#include "arena/picture/renderer.h"
#include "arena/scenario/scenario_runner.h"
#include "arena/session/frame_length.h"
#include "support/readable.h"
#include "support/scenario_script.h"

namespace {

using test_support::ExpectAllHeld;
using test_support::RunScript;

// --- ScenarioRun --------------------------------------------------------------------------------

class ScenarioRun : public testing::Test {};

// What the outline looks like before and in the goal's frame is checked by the project's scenarios
// (tests/scenarios/outline-goal.scn); here, what the run keeps of it.
TEST_F(ScenarioRun, TheGoalsSnapshotIsTheGoalsOwnFrameAndOnlyThumbnailsAreKept) {
    arena::RunResult r = RunScript(R"(
        mode freeplay
        camera fixed 0 3400 300 look 0 5120 300
        ball 0 3000 93
        wait 0.1
        snapshot waiting
        shoot 0 3000 93 to target speed 1900
        wait goal max 3
        snapshot goal
        expect goals 1
    )",
                                   {1920, 1080});  // the scoreboard needs the full canvas
    ExpectAllHeld(r);
    ASSERT_EQ(r.snapshots.size(), 2u);
    ASSERT_EQ(r.thumbnails.size(), 2u);  // only what the contact sheet needs is kept
    EXPECT_EQ(r.thumbnails[0].width, 600);
    EXPECT_EQ(r.thumbnails[0].height, 338);
    // The goal's own frame: the first frame that showed the banner.
    ASSERT_GE(r.timeline.size(), 1u);
    auto goal = std::find_if(r.timeline.begin(), r.timeline.end(),
                             [](const arena::TimelineEvent& e) { return e.kind == "goal"; });
    ASSERT_NE(goal, r.timeline.end());
    EXPECT_EQ(goal->quadrant, 1);
    EXPECT_EQ(goal->goals, 1);
    EXPECT_DOUBLE_EQ(goal->time, r.snapshots[1].time);
}

// What a recording of a live session relies on: `frames` runs frames of exactly the lengths given
// (the same game time, summed the same way), and with `gui instant on` settings-window steps run
// between two plugin frames without spending game time or calling a drawable; a camera placed by
// its exact rotation keeps it.
TEST_F(ScenarioRun, RecordedFramesAndInstantGuiStepsSpendExactlyTheRecordedTime) {
    arena::RunResult r = RunScript(R"(
        camera fixed 0 3400 300 rotation -1200 16384 0 fov 80
        frames 10000 20000 16667
        gui instant on
        settings open
        gui header "Settings" open
        gui click "Show Scoreboard"
        gui set "##goal_reset_time" 2500
        expect var show_scoreboard 0
        expect var goal_reset_time 2500
        frames 3
        expect var show_scoreboard 0
    )",
                                   {1280, 720});
    ExpectAllHeld(r);
    EXPECT_EQ(r.frames, 4) << "the GUI steps ran no plugin frame";
    double sum = 0.0;
    for (int us : {10000, 20000, 16667}) sum += arena::frameSeconds(us);
    int guiSteps = 0;
    for (const arena::TimelineEvent& e : r.timeline)
        if (e.kind == "step" && (e.text.rfind("gui ", 0) == 0 || e.text.rfind("settings", 0) == 0)) {
            EXPECT_EQ(e.time, sum) << e.text;
            ++guiSteps;
        }
    EXPECT_EQ(guiSteps, 5);
    ASSERT_EQ(r.expectations.size(), 3u);
    EXPECT_EQ(r.expectations[1].time, sum) << "no game time passed in the GUI steps";
    sum += arena::frameSeconds(3);
    EXPECT_EQ(r.time, sum) << "the same sum, bit for bit, as a live session's clock";
    EXPECT_EQ(r.end.world.camera.rotation.Pitch, -1200);
    EXPECT_EQ(r.end.world.camera.rotation.Yaw, 16384);
    EXPECT_EQ(r.end.world.camera.fov, 80.0f);
}

TEST_F(ScenarioRun, GuiListNamesTheShownWidgetsByTheirPaths) {
    arena::RunResult r = RunScript(R"(
        mode freeplay
        gui list
        settings open
        gui header "Settings" open
        gui list
    )",
                                   {1920, 1080});
    // Before the page is open there is nothing to list: the step fails and stops the run.
    EXPECT_EQ(r.exitCode, 1);
    ASSERT_EQ(r.expectations.size(), 1u);
    EXPECT_EQ(r.expectations[0].line, 3);
    EXPECT_NE(r.expectations[0].detail.find("no settings page was drawn"), std::string::npos)
        << r.expectations[0].detail;

    r = RunScript(R"(
        mode freeplay
        settings open
        gui header "Settings" open
        gui list
    )",
                  {1920, 1080});
    EXPECT_EQ(r.exitCode, 0) << r.error;
    std::vector<std::string> listed;
    for (const arena::TimelineEvent& e : r.timeline)
        if (e.kind == "widget") {
            EXPECT_EQ(e.line, 5);
            listed.push_back(e.text);
        }
    auto has = [&](const std::string& start) {
        return std::any_of(listed.begin(), listed.end(), [&](const std::string& t) { return t.rfind(start, 0) == 0; });
    };
    EXPECT_TRUE(has("\"Enable Shooting Practice\" (0x"));
    EXPECT_TRUE(has("\"##goal_reset_time\" (0x"));
    EXPECT_TRUE(has("\"Show Only Certain Quadrants?\" (header, 0x"));
    EXPECT_FALSE(has("\"Top Left\""));  // inside a closed header
    // Every part of a colour editor: its four number fields and its swatch.
    for (const char* part : {"##X", "##Y", "##Z", "##W", "##ColorButton"})
        EXPECT_TRUE(has(std::string("\"Text Color/") + part + "\" (0x")) << part;
    // Listing looks without playing: the step costs the game no more than the frame that ends it.
    double listedAt = -1.0, stepAt = -1.0;
    for (const arena::TimelineEvent& e : r.timeline) {
        if (e.kind == "step" && e.text == "gui list") stepAt = e.time;
        if (e.kind == "widget") listedAt = e.time;
    }
    ASSERT_GE(stepAt, 0.0);
    EXPECT_LE(listedAt - stepAt, 1.5 / 120.0);
}

// `gui list ranges`: each field's ends, found by pushing it past them, and everything as it was
// afterwards (the same variables as after a plain listing: no checkbox toggled, every field typed
// back).
TEST_F(ScenarioRun, GuiListRangesFindsEachFieldsEndsAndLeavesEveryValueAsItWas) {
    const auto listing = [](const std::string& list) {
        return RunScript("mode freeplay\nsettings open\ngui header \"Settings\" open\n"
                         "gui header \"Show Only Certain Quadrants?\" open\n" +
                             list + "\n",
                         {1920, 1080});
    };
    const arena::RunResult plain = listing("gui list"), ranged = listing("gui list ranges");
    ASSERT_EQ(ranged.exitCode, 0) << ranged.error;
    std::vector<std::string> listed;
    for (const arena::TimelineEvent& e : ranged.timeline)
        if (e.kind == "widget") listed.push_back(e.text);
    const auto has = [&](const std::string& start) {
        return std::any_of(listed.begin(), listed.end(), [&](const std::string& t) { return t.rfind(start, 0) == 0; });
    };
    EXPECT_TRUE(has("\"##goal_reset_time\" (range 1000..10000, 0x"));
    for (const char* part : {"##X", "##Y", "##Z", "##W"})  // a colour editor's channels are drags of 0..255
        EXPECT_TRUE(has(std::string("\"Text Color/") + part + "\" (range 0..255, 0x")) << part;
    EXPECT_TRUE(has("\"Enable Shooting Practice\" (0x"));  // a checkbox: no field
    EXPECT_TRUE(has("\"Top Left\" (0x"));
    EXPECT_TRUE(has("\"Text Color/##ColorButton\" (0x"));
    EXPECT_TRUE(has("\"Settings\" (header, 0x"));
    // A colour the plugin wrote again is spelled its way (with its alpha), but is the same colour.
    ASSERT_EQ(plain.end.variables.size(), ranged.end.variables.size());
    for (std::size_t i = 0; i < plain.end.variables.size(); ++i) {
        const std::string &was = plain.end.variables[i].value, &is = ranged.end.variables[i].value;
        LinearColor a, b;
        if (arena::parseColour(was, a) && arena::parseColour(is, b)) {
            EXPECT_TRUE(a.R == b.R && a.G == b.G && a.B == b.B && a.A == b.A) << was << " and " << is;
        } else {
            EXPECT_EQ(is, was) << plain.end.variables[i].name;
        }
    }
}

// A field without ends (an input of whole numbers) is a field all the same; a slider's ends are
// its own, not a console variable's.
TEST_F(ScenarioRun, GuiListRangesTellsAFieldWithoutEndsFromASlider) {
    arena::Scenario s;
    std::vector<std::string> errors;
    ASSERT_TRUE(arena::parseScenario("settings open\ngui list ranges\n", "test.scn", s, errors));
    arena::RunOptions o;
    o.size = {1920, 1080};
    o.modulePath = std::string(FIXTURE_MODULE_DIR) + "/explore_slider" + MODULE_SUFFIX;
    const arena::RunResult r = arena::runScenario(s, o);
    ASSERT_EQ(r.exitCode, 0) << r.error;
    std::string listed;
    for (const arena::TimelineEvent& e : r.timeline)
        if (e.kind == "widget") listed += e.text + "\n";
    EXPECT_NE(listed.find("\"Trap width\" (range 0..100, 0x"), std::string::npos) << listed;
    EXPECT_NE(listed.find("\"Trap count\" (field, 0x"), std::string::npos) << listed;
    EXPECT_NE(listed.find("\"Show the width\" (0x"), std::string::npos) << listed;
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
    )",
                                   {640, 360});
    ExpectAllHeld(r);
    std::vector<std::string> seen;
    for (const arena::TimelineEvent& e : r.timeline) seen.push_back(e.kind + " " + std::to_string(e.line));
    // The load's log line comes before the first step; the answer to line 13 before the snapshot.
    ASSERT_GE(r.timeline.size(), 3u);
    EXPECT_EQ(r.timeline[0].kind, "log");
    EXPECT_EQ(r.timeline[0].text, "Plugin loaded!");
    EXPECT_EQ(r.timeline[0].line, 0);
    auto at = [&](const std::string& kind, const std::string& text) {
        return std::find_if(r.timeline.begin(), r.timeline.end(),
                            [&](const arena::TimelineEvent& e) {
                                return e.kind == kind && e.text.find(text) != std::string::npos;
                            }) -
               r.timeline.begin();
    };
    const auto answer = at("log", "goal_reset_time = ");
    ASSERT_LT(answer, static_cast<long>(r.timeline.size()));
    EXPECT_EQ(r.timeline[answer].line, 13);
    EXPECT_LT(answer, at("snapshot", "after"));
    for (size_t i = 1; i < r.timeline.size(); ++i) EXPECT_LE(r.timeline[i - 1].time, r.timeline[i].time) << i;
    // Only quadrant 1 is allowed: the next target is the same quadrant, and is announced again.
    int targets = 0;
    for (const arena::TimelineEvent& e : r.timeline)
        if (e.kind == "target") {
            ++targets;
            EXPECT_EQ(e.quadrant, 1);
        }
    EXPECT_EQ(targets, 2);
}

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
    ASSERT_FALSE(r.skipped.empty());
    EXPECT_EQ(r.skipped.back().line, 3);
}

// A sheet of one picture is narrower than its heading: the sheet widens, so the verdict and the
// counts are not cut off at its right edge.
// A picture's checks are counted as the heading counts them: the passes, whether or not one failed.
TEST(ContactSheetMark, CountsThePassesInBothVerdicts) {
    struct Case {
        int checks, failed;
        const char* mark;
    };
    for (const Case& c : {Case{4, 0, "ok, 4 of 4 passed"}, Case{15, 4, "FAILED, 11 of 15 passed"},
                          Case{1, 1, "FAILED, 0 of 1 passed"}, Case{0, 0, ""}}) {
        arena::ContactSheet::Picture p;
        p.checks = c.checks;
        p.failed = c.failed;
        EXPECT_EQ(arena::checksMark(p), c.mark) << c.checks << " checks, " << c.failed << " failed";
    }
}

TEST_F(ScenarioRun, ContactSheetIsWideEnoughForItsHeading) {
    arena::Arena sim;
    std::string error;
    std::unique_ptr<arena::Renderer> renderer = arena::Renderer::create(sim.gui(), {640, 360}, &error);
    ASSERT_TRUE(renderer) << error;
    arena::Image thumb;
    thumb.width = 600;
    thumb.height = 338;
    thumb.rgba.assign(static_cast<size_t>(thumb.width) * thumb.height * 4, 200);
    arena::ContactSheet description;
    description.title = "scenarios/a-rather-long-name.scn";
    description.passed = false;
    description.counts = "0 of 3 checks passed, 2 steps skipped";
    description.pictures.push_back({&thumb, "only", "", 0.5, 1, 1});

    const arena::Image sheet = arena::makeContactSheet(*renderer, sim.gui(), description);
    ASSERT_GT(sheet.width, 632);  // the grid alone: one 600-pixel picture and its margins
    // The heading's band: its last lit pixel keeps a margin from the right edge.
    int lastLit = -1;
    for (int y = 10; y < 50; ++y)
        for (int x = 0; x < sheet.width; ++x)
            if (sheet.pixel(x, y).r > 100 || sheet.pixel(x, y).g > 100) lastLit = std::max(lastLit, x);
    EXPECT_GT(lastLit, 632);
    EXPECT_LT(lastLit, sheet.width - 8);
}

// Eight goals, each aimed at the target the plugin shows; the targets they lead to are the draws.
std::string SeededScript(const std::string& seedLine, const std::string& last = "expect goals 8") {
    std::string script = seedLine + "\nmode freeplay\ncamera fixed 0 3400 300 look 0 5120 300\n"
                                    "console goal_reset_time 300\nball 0 3000 93\nwait 0.1\n";
    for (int goal = 0; goal < 8; ++goal)
        script += "shoot 0 3000 93 to target speed 1900\nwait goal max 3\nball 0 3000 93\nwait 0.5\n";
    return script + last + "\n";
}

arena::RunResult RunSeeded(const std::string& script, std::optional<std::uint32_t> seed, std::string* report) {
    arena::Scenario s;
    std::vector<std::string> errors;
    EXPECT_TRUE(arena::parseScenario(script, "seeded.scn", s, errors)) << (errors.empty() ? "" : errors[0]);
    arena::RunOptions o;
    o.size = {1920, 1080};  // where the scoreboard is on the canvas
    o.modulePath = TREVANTO_MODULE_PATH;
    o.seed = seed;
    o.commandLine = {"arena", "run", "seeded.scn", "--seed", "17", "--out", "it's here"};
    arena::RunResult r = arena::runScenario(s, o);
    nlohmann::json json = nlohmann::json::parse(arena::reportText(arena::runReport(s.file, o, r)));
    // What the machine's speed and the clock change, and nothing else.
    json.erase("wallSeconds");
    json.erase("pluginFrameSeconds");
    json.erase("startedAt");
    for (nlohmann::json& check : json["expectations"]) check.erase("wallSeconds");
    *report = json.dump(2);
    return r;
}

std::vector<int> TargetsOf(const arena::RunResult& r) {
    std::vector<int> targets;
    for (const arena::TimelineEvent& e : r.timeline)
        if (e.kind == "target") targets.push_back(e.quadrant);
    return targets;
}

// The scenario's seed makes two runs the same; --seed overrides it; without either, the drawn seed
// is in the result and a failed run's repeat command, which runs it again with the same targets.
TEST_F(ScenarioRun, OneSeedMakesTwoRunsTheSameAndADrawnSeedRepeatsThem) {
    std::string first, second;
    const arena::RunResult a = RunSeeded(SeededScript("seed 99"), std::nullopt, &first);
    const arena::RunResult b = RunSeeded(SeededScript("seed 99"), std::nullopt, &second);
    ExpectAllHeld(a);
    EXPECT_EQ(a.seed, std::optional<std::uint32_t>(99u));
    EXPECT_EQ(a.seedFrom, "scenario");
    EXPECT_EQ(first, second);
    EXPECT_NE(first.find("\"seed\": 99"), std::string::npos);
    const std::vector<int> targets = TargetsOf(a);
    EXPECT_GE(targets.size(), 8u);
    EXPECT_TRUE(a.repeat.empty());  // it passed

    // The flag wins over the scenario's line.
    std::string flagged;
    const arena::RunResult c = RunSeeded(SeededScript("seed 99"), 5u, &flagged);
    EXPECT_EQ(c.seed, std::optional<std::uint32_t>(5u));
    EXPECT_EQ(c.seedFrom, "--seed");
    EXPECT_NE(TargetsOf(c), targets);

    // No seed anywhere: one is drawn; the failed run says how to run it again, and that run draws
    // the same targets.
    std::string drawnReport, repeatedReport;
    const arena::RunResult drawn = RunSeeded(SeededScript("", "expect goals 9"), std::nullopt, &drawnReport);
    EXPECT_EQ(drawn.exitCode, 1);
    ASSERT_TRUE(drawn.seed.has_value());
    EXPECT_EQ(drawn.seedFrom, "drawn");
    const std::string seedWords = "--seed " + std::to_string(*drawn.seed);
#ifdef _WIN32
    EXPECT_EQ(drawn.repeat, "arena run seeded.scn --out \"it's here\" " + seedWords);
#else
    EXPECT_EQ(drawn.repeat, "arena run seeded.scn --out 'it'\\''s here' " + seedWords);
#endif
    EXPECT_NE(drawnReport.find("\"repeat\": "), std::string::npos);
    const arena::RunResult repeated = RunSeeded(SeededScript("", "expect goals 9"), drawn.seed, &repeatedReport);
    EXPECT_EQ(TargetsOf(repeated), TargetsOf(drawn));
    EXPECT_EQ(repeated.timeline.size(), drawn.timeline.size());
}

// --- ScenarioRunPluginErrors --------------------------------------------------------------------

// A plugin's exceptions fail the run, also those from onUnload and deleteMe, which happen before
// the result is final.
struct FailingModule {
    const char* name;
    const char* problem;
};
void PrintTo(const FailingModule& m, std::ostream* os) { *os << m.name << ": " << test_support::readable(m.problem); }

class ScenarioRunPluginErrors : public testing::TestWithParam<FailingModule> {};

TEST_P(ScenarioRunPluginErrors, FailTheRunAndAreNamed) {
    arena::Scenario s;
    std::vector<std::string> errors;
    ASSERT_TRUE(arena::parseScenario("mode freeplay\nwait 0.1\n", "plain.scn", s, errors));
    arena::RunOptions o;
    o.size = {320, 180};
    o.modulePath = std::string(FIXTURE_MODULE_DIR) + "/" + GetParam().name + MODULE_SUFFIX;
    std::ostringstream progress;
    o.progress = &progress;
    arena::RunResult r = arena::runScenario(s, o);
    EXPECT_EQ(r.exitCode, 1) << r.error;
    const std::string want = GetParam().problem;
    const bool named = std::any_of(r.problems.begin(), r.problems.end(), [&want](const std::string& p) {
        return p.find(want) != std::string::npos && p.rfind("Loader Fixture: ", 0) == 0;
    });
    EXPECT_TRUE(named) << testing::PrintToString(r.problems);
    EXPECT_NE(progress.str().find("arena: FAILED: Loader Fixture: " + want), std::string::npos) << progress.str();
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, ScenarioRunPluginErrors,
    testing::Values(FailingModule{"throwing_drawable", "A drawable threw: the fixture cannot draw"},
                    FailingModule{"throwing_unload", "onUnload threw: the fixture cannot unload"},
                    FailingModule{"throwing_unload", "the module still holds its plugin object after deleteMe"}),
    [](const testing::TestParamInfo<FailingModule>& info) {
        return std::string(info.param.name) + "_" + std::to_string(info.index);
    });

}  // namespace

// A reload is a fresh plugin object: the goal count and a pending reset go (the ball is taken out of
// the net first, or the fresh target 1 would count it), the variables stay; the same session played
// twice draws the same, step for step.
TEST_F(ScenarioRun, PluginReloadStartsAFreshPluginThatKeepsTheVariables) {
    const std::string script = R"(
seed 3
mode freeplay
console goal_reset_time 1000
wait 0.1
shoot 0 3000 93 to target speed 2000
wait goal max 3
expect goals 1
ball 0 0 93
plugin reload
wait 0.5
expect goals 0
expect var goal_reset_time 1000
expect no text SCORE!
)";
    const arena::RunResult r = RunScript(script, {1920, 1080});
    ExpectAllHeld(r);
    const arena::RunResult again = RunScript(script, {1920, 1080});
    ASSERT_EQ(r.drawing.size(), again.drawing.size());
    for (std::size_t i = 0; i < r.drawing.size(); ++i) {
        EXPECT_EQ(r.drawing[i].line, again.drawing[i].line);
        EXPECT_EQ(r.drawing[i].digest, again.drawing[i].digest) << "line " << r.drawing[i].line;
        EXPECT_EQ(r.drawing[i].texts, again.drawing[i].texts);
    }
}
