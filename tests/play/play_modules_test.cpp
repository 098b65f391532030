// `arena play` with several modules: a scenario's own `module` lines, and --module given twice,
// load each plugin beside the others; both draw in the live window and both are in the report.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/module_tools.h"
#include "support/play_fixture.h"
#include "support/play_reports.h"
#include "support/temp_dir.h"

namespace {

using test_support::kSlowRenderer;
using test_support::LivePlay;
using test_support::TempDir;
using test_support::VirtualDisplay;
using Json = nlohmann::json;

// Starting from std::string lets the macro-supplied string literals be joined with +.
const std::string kBallTrail = std::string(FIXTURE_MODULE_DIR) + "/ball_trail" + MODULE_SUFFIX;
// No module line here, so each test decides how the plugins get loaded.
const char* const kChecks = "mode freeplay\nwait 0.2\nexpect text \"Goals: 0\"\nexpect text contains \"Speed:\"\n";

// Keeps the report's order, and the tests compare the whole list, so a missing, extra or swapped
// plugin fails them. The report must hold final.plugins: a const Json cannot add a missing key on
// lookup.
std::vector<std::string> PluginNames(const Json& report) {
    std::vector<std::string> names;
    for (const Json& p : report["final"]["plugins"]) names.push_back(p["name"].get<std::string>());
    return names;
}

struct PlayModulesTest : testing::Test {
    TempDir dir;
    // Plays `script` with `args` to its end; the session's report.
    Json PlayToTheEnd(const std::string& script, std::vector<std::string> args) {
        // Declared before the session, so it is destroyed after it and the session never outlives
        // its display.
        VirtualDisplay display(1280, 720, dir.file("xvfb.log"));
        // EXPECT rather than ASSERT throughout, because a fatal assertion cannot be used in a
        // function that returns a value.
        EXPECT_TRUE(display.ready()) << "Xvfb did not start";
        const std::string report = dir.file("report.json");
        // The script and shared options go ahead of the caller's, giving for instance: script,
        // --exit, ..., --module A, --module B.
        args.insert(args.begin(), {script, "--exit", "--report", report, "--size", "1920x1080", "--exit-after", "100"});
        LivePlay play(display, dir.file("state.json"), args, dir.file("play.log"), kSlowRenderer);
        // The report is written on exit, so the process must have ended before it is read.
        EXPECT_TRUE(play.process().wait(100.0)) << play.log();
        EXPECT_EQ(play.process().exitCode(), 0) << play.log();
        return test_support::readJson(report);
    }
};

TEST_F(PlayModulesTest, AScenariosOwnModulesLoadSideBySide) {
    const std::string script = dir.file("two.scn");
    // The module lines precede the checks, so both plugins are asked for before any text is
    // expected.
    std::ofstream(script) << "module " << TREVANTO_MODULE_PATH << "\nmodule " << kBallTrail << "\n" << kChecks;
    const Json report = PlayToTheEnd(script, {});
    EXPECT_EQ(PluginNames(report), (std::vector<std::string>{"Shooting by Quon", "Ball Trail"})) << report.dump(1);
}

TEST_F(PlayModulesTest, ModuleGivenTwiceLoadsBoth) {
    const std::string script = dir.file("checks.scn");
    std::ofstream(script) << kChecks;
    const Json report = PlayToTheEnd(script, {"--module", TREVANTO_MODULE_PATH, "--module", kBallTrail});
    EXPECT_EQ(PluginNames(report), (std::vector<std::string>{"Shooting by Quon", "Ball Trail"})) << report.dump(1);
}

}  // namespace
