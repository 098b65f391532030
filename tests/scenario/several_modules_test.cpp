// Several modules side by side, as the real host loads plugins: in the order given, unloaded in
// reverse; who drew and said what is told apart; a scenario names its own modules (`module PATH`,
// relative to the scenario file) unless the run names them, and a folder run honours each
// scenario's own.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "arena/scenario/scenario_runner.h"
#include "support/module_tools.h"
#include "support/scenario_script.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

const std::string kBallTrail = std::string(FIXTURE_MODULE_DIR) + "/ball_trail" + MODULE_SUFFIX;

arena::Scenario Parse(const std::string& script, const std::string& file) {
    arena::Scenario s;
    std::vector<std::string> errors;
    EXPECT_TRUE(arena::parseScenario(script, file, s, errors)) << (errors.empty() ? "" : errors[0]);
    return s;
}

// The index in the timeline of the first event of `kind` whose text contains `text`; -1: none.
int IndexOf(const arena::RunResult& r, const std::string& kind, const std::string& text) {
    for (std::size_t i = 0; i < r.timeline.size(); ++i)
        if (r.timeline[i].kind == kind && r.timeline[i].text.find(text) != std::string::npos)
            return static_cast<int>(i);
    return -1;
}

TEST(SeveralModules, LoadSideBySideInOrderEachReadAsItselfAndUnloadInReverse) {
    arena::RunOptions o;
    o.modulePath = TREVANTO_MODULE_PATH;
    o.moreModulePaths = {kBallTrail};
    const arena::RunResult r = arena::runScenario(Parse(R"(
        mode freeplay
        camera fixed 0 3400 300 look 0 5120 300
        wait 0.2
        expect text "Goals: 0"
        expect text contains "Speed:"
        expect target 1
    )",
                                                        "two.scn"),
                                                  o);
    test_support::ExpectAllHeld(r);
    ASSERT_EQ(r.end.plugins.size(), 2u);
    EXPECT_EQ(r.end.plugins[0].name, "Shooting by Quon");
    EXPECT_EQ(r.end.plugins[1].name, "Ball Trail");
    // Who said it: each plugin's log line is its own.
    const int trevanto = IndexOf(r, "log", "Plugin loaded!"), trail = IndexOf(r, "log", "Ball Trail loaded");
    ASSERT_GE(trevanto, 0);
    ASSERT_GE(trail, 0);
    EXPECT_LT(trevanto, trail);
    EXPECT_EQ(r.timeline[trevanto].by, "Shooting by Quon");
    EXPECT_EQ(r.timeline[trail].by, "Ball Trail");
    // Who drew it: the text check names the plugin.
    EXPECT_NE(r.expectations[1].detail.find("by Ball Trail"), std::string::npos) << r.expectations[1].detail;
}

TEST(SeveralModules, AScenarioNamesItsOwnModuleRelativeToItselfAndTheRunOverridesIt) {
    test_support::TempDir temp;
    fs::create_directories(temp.path / "plugins");
    fs::copy_file(kBallTrail, temp.path / "plugins" / (std::string("ball_trail") + MODULE_SUFFIX));
    const std::string script = std::string("module plugins/ball_trail") + MODULE_SUFFIX +
                               "\nmode freeplay\nwait 0.1\nexpect text contains \"Speed:\"\n";
    const std::string file = (temp.path / "own.scn").string();
    arena::RunOptions o;
    o.modulePath = TREVANTO_MODULE_PATH;
    test_support::ExpectAllHeld(arena::runScenario(Parse(script, file), o));
    o.modulesGiven = true;  // --module: Trevanto alone, so the check fails
    const arena::RunResult overridden = arena::runScenario(Parse(script, file), o);
    EXPECT_EQ(overridden.exitCode, 1);
}

#ifdef ARENA_COMMAND
// The command line: --module twice; a folder run whose scenarios name different modules.
TEST(SeveralModules, TheCommandTakesModuleTwiceAndAFolderRunHonoursEachScenariosOwn) {
    test_support::TempDir temp;
    const fs::path dir = temp.path;
    std::ofstream(dir / "both.scn")
        << "mode freeplay\nwait 0.1\nexpect text \"Goals: 0\"\nexpect text contains \"Speed:\"\n";
    const std::vector<std::string> both = {"run",      (dir / "both.scn").string(), "--out",    (dir / "out").string(),
                                           "--module", TREVANTO_MODULE_PATH,        "--module", kBallTrail};
    EXPECT_EQ(test_support::RunProgram(ARENA_COMMAND, both, (dir / "stdout").string(), (dir / "stderr").string()), 0);

    fs::create_directories(dir / "folder");
    fs::copy_file(kBallTrail, dir / "folder" / (std::string("ball_trail") + MODULE_SUFFIX));
    std::ofstream(dir / "folder" / "trail.scn")
        << "module ball_trail" << MODULE_SUFFIX
        << "\nmode freeplay\nwait 0.1\nexpect text contains \"Speed:\"\nexpect no text contains \"Timer:\"\n";
    std::ofstream(dir / "folder" / "trevanto.scn")
        << "mode freeplay\nwait 0.1\nexpect text \"Goals: 0\"\nexpect no text contains \"Speed:\"\n";
    const std::vector<std::string> folder = {"run", (dir / "folder").string(), "--out", (dir / "folder-out").string()};
    EXPECT_EQ(test_support::RunProgram(ARENA_COMMAND, folder, (dir / "stdout").string(), (dir / "stderr").string()), 0)
        << std::ifstream(dir / "stdout").rdbuf();
}
#endif

}  // namespace
