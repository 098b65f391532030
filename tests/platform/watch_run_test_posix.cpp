// `arena run --watch` as an author uses it (docs/arena-run.md#watch-mode): the run, an edit of the
// scenario while it watches, the run again with the line that says why, and Ctrl-C, which ends the
// watch with the status of the last run (here a failed one, after a first that passed). A folder is
// watched the same way and runs again only the scenario that changed.
//
// Every wait is for a line of output, bounded generously; no verdict depends on how fast it comes.
//
// Index
//  - WatchRunPosix.AnEditRunsTheScenarioAgainAndCtrlCEndsWithTheLastStatus
//  - WatchRunPosix.AFolderRunsOnlyTheScenarioThatChanged
//  - WatchRunPosix.AGoldenRunsItsScenarioAgainAndTheModuleRunsEveryOne
//  - WatchRunPosix.AModuleAScenarioNamesRunsThatScenarioAgain
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/files.h"
#include "support/play_fixture.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using test_support::pause;
using test_support::Process;
using test_support::readFile;
using test_support::realSeconds;

// A ceiling for each single wait, not for a whole test. A passing test leaves its waits as soon as
// the line appears, so only a failing one pays for it.
constexpr double kBoundSeconds = 120.0;

// Counts occurrences that do not overlap, since each search starts behind the last match. `part`
// must not be empty: the search would then find the same place for ever.
std::size_t count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

// Waits until `file` holds `part` `times` times, the process ends, or the bound passes.
bool waitFor(Process& arena, const std::string& file, const std::string& part, std::size_t times = 1) {
    // The whole file is read again at every turn, so `times` is a total since the process started,
    // not a number of new lines. A caller waiting for the next run asks for one more than it has
    // already seen.
    for (const double until = realSeconds() + kBoundSeconds; realSeconds() < until; pause(0.05)) {
        if (count(readFile(file), part) >= times) return true;
        // The process may write its last lines and end between the read above and this check. Once
        // it has ended nothing more comes, so one last read decides.
        if (!arena.running()) return count(readFile(file), part) >= times;
    }
    return false;
}

// Replaces what the file held. The temporary stream closes at the end of the statement, so the
// text is on file before the test goes on to wait for its effect.
void Write(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

const char* const kPasses = "mode freeplay\nwait 0.1\nexpect goals 0\n";
// Differs from kPasses in more than the expected digit: the comment line takes the file from 38
// bytes to 80, so its size changes too.
const char* const kFails = "mode freeplay\nwait 0.1\n# now it asks for a goal that never comes\nexpect goals 1\n";

TEST(WatchRunPosix, AnEditRunsTheScenarioAgainAndCtrlCEndsWithTheLastStatus) {
    test_support::TempDir dir;
    const fs::path scenario = dir.path / "practice.scn";
    Write(scenario, kPasses);
    const std::string output = dir.file("output");
    Process arena({ARENA_COMMAND, "run", scenario.string(), "--module", TREVANTO_MODULE_PATH, "--out", dir.file("out"),
                   "--quiet", "--watch"},
                  {}, output);
    ASSERT_TRUE(arena.started());
    const std::string watching = "arena: watching the module, the scenario and its goldens for changes";
    // This line follows a finished run, so seeing it n times means that n runs have reported.
    // Waiting for it before the edit also keeps the edit from falling into the first run.
    ASSERT_TRUE(waitFor(arena, output, watching)) << readFile(output);
    EXPECT_EQ(count(readFile(output), "arena: PASSED"), 1u) << readFile(output);

    Write(scenario, kFails);
    ASSERT_TRUE(waitFor(arena, output, watching, 2)) << readFile(output);
    const std::string said = readFile(output);
    EXPECT_NE(said.find("arena: " + scenario.string() + " changed: running it again\n"), std::string::npos) << said;
    EXPECT_NE(said.find("arena: FAILED"), std::string::npos) << said;
    // find() gives the first match. The first run passed, so the first FAILED belongs to the
    // second run and the two positions can be compared.
    EXPECT_LT(said.find("running it again"), said.find("arena: FAILED")) << "the line comes before the run";
    EXPECT_EQ(said.find("--watch"), std::string::npos) << "the line to run it again is of one run\n" << said;

    arena.signal(SIGINT);
    ASSERT_TRUE(arena.wait(kBoundSeconds)) << readFile(output);
    // No end signal means that the process handled SIGINT and left by itself; one killed by the
    // signal would have no exit status to check below.
    EXPECT_EQ(arena.endSignal(), 0);
    EXPECT_EQ(arena.exitCode(), 1) << "the last run failed\n" << readFile(output);
    EXPECT_NE(readFile(output).find("arena: the watch ended; the last run's exit status: 1\n"), std::string::npos)
        << readFile(output);
}

TEST(WatchRunPosix, AFolderRunsOnlyTheScenarioThatChanged) {
    test_support::TempDir dir;
    const fs::path folder = dir.path / "scenarios";
    fs::create_directory(folder);
    Write(folder / "first.scn", kPasses);
    Write(folder / "second.scn", kPasses);
    const std::string output = dir.file("output");
    // With two scenarios at once either may finish first, so the checks below count lines and
    // never compare the order of the two.
    Process arena({ARENA_COMMAND, "run", folder.string(), "--module", TREVANTO_MODULE_PATH, "--out", dir.file("out"),
                   "-j", "2", "--watch"},
                  {}, output);
    ASSERT_TRUE(arena.started());
    const std::string watching = "arena: watching the module, 2 scenarios and their goldens for changes";
    ASSERT_TRUE(waitFor(arena, output, watching)) << readFile(output);
    EXPECT_NE(readFile(output).find("arena: 2 of 2 scenarios passed"), std::string::npos) << readFile(output);

    // The added comment changes the file but not what it asks for, so the second run passes too
    // and the status at the end is 0.
    Write(folder / "second.scn", std::string(kPasses) + "# a comment\n");
    ASSERT_TRUE(waitFor(arena, output, watching, 2)) << readFile(output);
    const std::string said = readFile(output);
    EXPECT_NE(said.find("arena: " + (folder / "second.scn").string() + " changed: running it again\n"),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("arena: running 1 scenario"), std::string::npos) << said;
    // The summary is of the second run alone: 1 of 1, where the first run said 2 of 2.
    EXPECT_NE(said.find("arena: 1 of 1 scenario passed"), std::string::npos) << said;
    EXPECT_EQ(count(said, "PASSED   first"), 1u) << "the scenario that did not change ran once\n" << said;
    EXPECT_EQ(count(said, "PASSED   second"), 2u) << said;

    arena.signal(SIGINT);
    ASSERT_TRUE(arena.wait(kBoundSeconds)) << readFile(output);
    EXPECT_EQ(arena.exitCode(), 0) << readFile(output);
}

// A file put into one scenario's goldens folder runs that scenario again; a module rebuilt (here its
// copy, touched) runs every scenario again.
TEST(WatchRunPosix, AGoldenRunsItsScenarioAgainAndTheModuleRunsEveryOne) {
    test_support::TempDir dir;
    // The module is a copy because the test changes its time further down; the built module, which
    // other tests load, stays as it is.
    const fs::path folder = dir.path / "scenarios", module = dir.path / "module.so";
    fs::create_directory(folder);
    // The folder is there, empty, before the watch starts, so what the watch has to notice is a
    // new file in it. It pairs with first.scn by its stem.
    fs::create_directory(folder / "first.goldens");
    fs::copy_file(TREVANTO_MODULE_PATH, module);
    Write(folder / "first.scn", kPasses);
    Write(folder / "second.scn", kPasses);
    const std::string output = dir.file("output");
    Process arena({ARENA_COMMAND, "run", folder.string(), "--module", module.string(), "--out", dir.file("out"), "-j",
                   "2", "--watch"},
                  {}, output);
    ASSERT_TRUE(arena.started());
    const std::string watching = "arena: watching the module, 2 scenarios and their goldens for changes";
    ASSERT_TRUE(waitFor(arena, output, watching)) << readFile(output);

    // The text is no real image, and need not be: the scenario only waits and counts goals, so it
    // is expected to pass again.
    Write(folder / "first.goldens" / "shot.png", "a golden to come");
    ASSERT_TRUE(waitFor(arena, output, watching, 2)) << readFile(output);
    std::string said = readFile(output);
    EXPECT_NE(said.find("arena: the goldens of " + (folder / "first.scn").string() + " changed: running it again\n"),
              std::string::npos)
        << said;
    EXPECT_EQ(count(said, "PASSED   first"), 2u) << said;
    EXPECT_EQ(count(said, "PASSED   second"), 1u) << said;

    // Five seconds on from the file's own time, so the change shows even where file times are
    // coarse. The bytes stay the same: the new time alone must set off the run.
    fs::last_write_time(module, fs::last_write_time(module) + std::chrono::seconds(5));
    ASSERT_TRUE(waitFor(arena, output, watching, 3)) << readFile(output);
    said = readFile(output);
    EXPECT_NE(said.find("arena: the module " + module.string() + " changed: running every scenario again\n"),
              std::string::npos)
        << said;
    // Three runs for first (start, golden, module) and two for second (start, module).
    EXPECT_EQ(count(said, "PASSED   first"), 3u) << said;
    EXPECT_EQ(count(said, "PASSED   second"), 2u) << said;

    // SIGTERM here, where the other tests send SIGINT: it too must end the watch with the last
    // run's status.
    arena.signal(SIGTERM);
    ASSERT_TRUE(arena.wait(kBoundSeconds)) << readFile(output);
    EXPECT_EQ(arena.exitCode(), 0) << readFile(output);
}

// Without --module each scenario runs with the modules its own `module` lines name: a change to one
// of those runs again only the scenarios that name it.
TEST(WatchRunPosix, AModuleAScenarioNamesRunsThatScenarioAgain) {
    test_support::TempDir dir;
    const fs::path folder = dir.path / "scenarios", module = folder / "own.so";
    fs::create_directory(folder);
    fs::copy_file(TREVANTO_MODULE_PATH, module);
    // The name has no folder, and own.so lies beside the scenario, not where the test runs. The
    // message checked below gives the full path it must resolve to.
    Write(folder / "first.scn", std::string("module own.so\n") + kPasses);
    // Names the built module by its path. Its contents equal those of own.so, so only the path
    // tells which scenario a change belongs to.
    Write(folder / "second.scn", std::string("module ") + TREVANTO_MODULE_PATH + "\n" + kPasses);
    const std::string output = dir.file("output");
    Process arena({ARENA_COMMAND, "run", folder.string(), "--out", dir.file("out"), "-j", "2", "--watch"}, {}, output);
    ASSERT_TRUE(arena.started());
    // Two scenarios, though the folder holds three files: own.so must not be taken for one. The
    // line says "the module" even with two of them named.
    const std::string watching = "arena: watching the module, 2 scenarios and their goldens for changes";
    ASSERT_TRUE(waitFor(arena, output, watching)) << readFile(output);
    EXPECT_NE(readFile(output).find("arena: 2 of 2 scenarios passed"), std::string::npos) << readFile(output);

    fs::last_write_time(module, fs::last_write_time(module) + std::chrono::seconds(5));
    ASSERT_TRUE(waitFor(arena, output, watching, 2)) << readFile(output);
    const std::string said = readFile(output);
    // It ends in "running it again", not in "running every scenario again" as for a module given
    // by --module.
    EXPECT_NE(said.find("arena: the module " + module.string() + " changed: running it again\n"), std::string::npos)
        << said;
    EXPECT_EQ(count(said, "PASSED   first"), 2u) << said;
    EXPECT_EQ(count(said, "PASSED   second"), 1u) << "the scenario with another module ran once\n" << said;

    arena.signal(SIGINT);
    ASSERT_TRUE(arena.wait(kBoundSeconds)) << readFile(output);
    EXPECT_EQ(arena.exitCode(), 0) << readFile(output);
}

}  // namespace
