// The tests' own runner of programs: a program that does not end is killed at its time limit, so a
// hanging test fails instead of holding up the whole run.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "support/files.h"
#include "support/module_tools.h"
#include "support/temp_dir.h"

namespace {

TEST(RunProgramPosix, AProgramPastItsTimeLimitIsKilledAndItsErrorsSaySo) {
    test_support::TempDir temp;
    const std::string out = (temp.path / "stdout").string(), err = (temp.path / "stderr").string();
    // -1 and the line are the kill's (a sleep that ran out would have exited 0): no clock reading.
    EXPECT_EQ(test_support::RunProgram("/bin/sleep", {"60"}, out, err, 1), -1);
    EXPECT_NE(test_support::readFile(err).find("killed after 1 s, still running"), std::string::npos);
    // Within its limit a program's own exit code comes back, and nothing is added to its errors.
    EXPECT_EQ(test_support::RunProgram("/bin/sh", {"-c", "echo said >&2; exit 3"}, out, err, 60), 3);
    EXPECT_EQ(test_support::readFile(err), "said\n");
}

}  // namespace
