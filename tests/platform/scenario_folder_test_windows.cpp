// The project's own scenarios on Windows: each folder (arena/scenarios, tests/scenarios) as one folder
// run of the Windows arena, as a user there would run them. Every scenario passes; each golden check
// is skipped with its reason, since the committed goldens were drawn on Linux and this system has
// none of its own; every other check is judged and holds.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "support/files.h"
#include "support/module_tools.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

struct ScenarioFolder {
    const char* name;
    const char* folder;
};

void PrintTo(const ScenarioFolder& f, std::ostream* os) { *os << f.folder; }

class ScenarioFoldersWindows : public testing::TestWithParam<ScenarioFolder> {
protected:
    test_support::TempDir temp;
    const fs::path dir = temp.path;
};

TEST_P(ScenarioFoldersWindows, PassAsOneFolderRunWithLinuxGoldensSkipped) {
    // In this system's own form (Z:\work\...): a word that starts with "/" reads as an option here.
    const fs::path folder = fs::absolute(GetParam().folder).make_preferred(), out = dir / "out";
    const std::string stdoutFile = (dir / "stdout").string(), stderrFile = (dir / "stderr").string();
    // Wine starts processes slowly: a generous limit per scenario and for the whole folder.
    EXPECT_EQ(test_support::RunProgram(ARENA_COMMAND,
                                       {"run", folder.string(), "--out", out.string(), "-j", "2", "--timeout", "300"},
                                       stdoutFile, stderrFile, 900),
              0)
        << test_support::readFile(stdoutFile) << test_support::readFile(stderrFile);
    std::set<std::string> files;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".scn") files.insert(entry.path().stem().string());
    ASSERT_FALSE(files.empty()) << folder;

    const nlohmann::json summary = test_support::readJson(out / "summary.json");
    ASSERT_TRUE(summary.is_object()) << test_support::readFile(stdoutFile);
    EXPECT_EQ(summary["total"], files.size());
    EXPECT_EQ(summary["passed"], files.size());
    std::set<std::string> reported;
    for (const auto& s : summary["scenarios"]) {
        const std::string name = s["name"];
        reported.insert(name);
        EXPECT_EQ(s["verdict"], "PASSED") << name << ": " << s.value("firstFailure", nlohmann::json()).dump();
        const nlohmann::json report = test_support::readJson(out / name / "report.json");
        ASSERT_TRUE(report.is_object()) << name;
        int judged = 0;
        for (const auto& e : report["expectations"]) {
            const std::string step = e["step"];
            if (step.rfind("expect golden ", 0) == 0) {
                EXPECT_TRUE(e.value("skipped", false)) << name << ": " << step << " was judged by a Linux golden";
                EXPECT_NE(e.dump().find("skipped on windows"), std::string::npos) << name << ": " << e.dump();
            } else {
                EXPECT_EQ(e["passed"], true) << name << ": " << e.dump();
                ++judged;
            }
        }
        EXPECT_GT(judged, 0) << name << " judges nothing on Windows";
    }
    EXPECT_EQ(reported, files);
}

INSTANTIATE_TEST_SUITE_P(Project, ScenarioFoldersWindows,
                         testing::Values(ScenarioFolder{"Shipped", SCENARIO_DIR},
                                         ScenarioFolder{"Tests", TESTS_SOURCE_DIR "/scenarios"}),
                         [](const testing::TestParamInfo<ScenarioFolder>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
