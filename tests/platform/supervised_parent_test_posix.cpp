// A supervised run whose parent is killed outright (kill -9: no chance to pass anything on): the
// run's process is not left behind unwatched, playing on with nobody to judge it; it is ended too,
// and its report stays what its start wrote, a run in progress, never a pass.
#include <gtest/gtest.h>

#include <signal.h>

#include <fstream>
#include <string>

#include "support/files.h"
#include "support/play_fixture.h"
#include "support/temp_dir.h"

namespace {

using test_support::pause;
using test_support::Process;
using test_support::realSeconds;

TEST(SupervisedParentPosix, ARunWhoseParentIsKilledEndsWithIt) {
    test_support::TempDir dir;
    const std::string scenario = dir.file("long.scn"), out = dir.file("out");
    std::ofstream(scenario) << "mode freeplay\nwait 3600\nexpect goals 0\n";
    Process arena({ARENA_COMMAND, "run", scenario, "--module", TREVANTO_MODULE_PATH, "--out", out, "--size", "320x180",
                   "--timeout", "600"},
                  {}, dir.file("output"));
    ASSERT_TRUE(arena.started());
    // The run's process, once it plays its scenario (its first timeline line is out).
    pid_t run = 0;
    for (const double until = realSeconds() + 60.0; realSeconds() < until; pause(0.05)) {
        run = test_support::childOf(arena.pid());
        if (run && test_support::readFile(dir.file("output")).find("[0.00 s] mode freeplay") != std::string::npos)
            break;
    }
    ASSERT_NE(run, 0) << test_support::readFile(dir.file("output"));
    ::kill(arena.pid(), SIGKILL);
    ASSERT_TRUE(arena.wait(10.0));
    const bool ended = test_support::waitUntilEnded(run, 60.0);
    if (!ended) ::kill(run, SIGKILL);
    ASSERT_TRUE(ended) << "the run's process outlived its parent";
    EXPECT_EQ(test_support::readJson(out + "/report.json")["status"], "in progress");
}

}  // namespace
