// Scenario files on POSIX systems: a device or a named pipe is refused before it is opened (reading
// /dev/zero would never end; opening a pipe would wait for a writer).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "arena/language/scenario.h"
#include "support/temp_dir.h"

namespace {

std::string refusal(const std::string& path) {
    arena::Scenario s;
    std::vector<std::string> errors;
    EXPECT_FALSE(arena::loadScenario(path, s, errors)) << path;
    return errors.size() == 1 ? errors[0] : "(" + std::to_string(errors.size()) + " messages)";
}

TEST(ScenarioLoadPosix, ADeviceOrAPipeIsRefusedUnread) {
    const std::string kind = ": is not a regular file (a device, a pipe or a socket); a scenario is a text file";
    EXPECT_EQ(refusal("/dev/zero"), "/dev/zero" + kind);
    test_support::TempDir dir;
    const std::string pipe = dir.file("pipe.scn");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_EQ(refusal(pipe), pipe + kind);
}

}  // namespace
