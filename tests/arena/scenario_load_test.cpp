// Scenario files read from disk: what loadScenario refuses before reading a byte (folders, files
// too big), and why it could not read the rest. Devices and pipes:
// tests/platform/scenario_load_test_posix.cpp.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "arena/language/scenario.h"
#include "support/module_tools.h"
#include "support/temp_dir.h"

namespace {

TEST(ScenarioLoad, OnlyARegularFileOfASaneSizeIsRead) {
    test_support::TempDir dir;
    auto refusal = [](const std::string& path) {
        arena::Scenario s;
        std::vector<std::string> errors;
        EXPECT_FALSE(arena::loadScenario(path, s, errors)) << path;
        return errors.size() == 1 ? errors[0] : "(" + std::to_string(errors.size()) + " messages)";
    };
    EXPECT_EQ(refusal(dir.path.string()), dir.path.string() + ": is a directory, not a scenario file");
    // Devices and pipes: scenario_load_test_posix.cpp.
    EXPECT_EQ(refusal(dir.file("missing.scn")),
              dir.file("missing.scn") + ": cannot read the scenario: No such file or directory");
    std::ofstream(dir.file("plain")) << "mode freeplay\n";
    EXPECT_EQ(refusal(dir.file("plain") + "/x.scn"),
              dir.file("plain") + "/x.scn: cannot read the scenario: " + test_support::kFileInPathMessage);

    const std::string big = dir.file("big.scn");
    {
        std::ofstream out(big, std::ios::binary);
        out << "mode freeplay\n" << std::string(arena::kMaxScenarioBytes, '#') << "\n";
    }
    EXPECT_EQ(refusal(big), big + ": is " + std::to_string(arena::kMaxScenarioBytes + 15) +
                                " bytes; a scenario file may have at most 1048576 bytes");
    // Just at the limit is fine.
    {
        std::ofstream out(big, std::ios::binary);
        out << "mode freeplay\n#" << std::string(arena::kMaxScenarioBytes - 16, ' ') << "\n";
    }
    arena::Scenario s;
    std::vector<std::string> errors;
    EXPECT_TRUE(arena::loadScenario(big, s, errors)) << (errors.empty() ? "" : errors[0]);
}

}  // namespace
