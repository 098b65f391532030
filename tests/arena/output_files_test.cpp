// The files a session writes: the report of a run in progress, and two paths that name one file. (Output checks with FIFOs and devices are in
// platform/arena_outputs_test_posix.cpp.)
//
// Index
//  - OutputFilesReport    inProgressReport
//  - OutputFilesSameFile  one file under two names (relative and absolute, links), two files
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "arena/base/files.h"
#include "arena/scenario/scenario_runner.h"
#include "arena/session/output_files.h"
#include "support/files.h"
#include "support/module_tools.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using test_support::readJson;

// --- OutputFilesReport --------------------------------------------------------------------------

// The report a run writes at its start: in progress, not passed, and listing what the run may write
// so that the next run removes it even if this one never ends.
TEST(OutputFilesReport, AReportInProgressSaysSoAndListsTheRunsOutputs) {
    test_support::TempDir dir;
    const std::string file = dir.file("report.json");
    arena::RunOptions options;
    options.modulePath = "plugin.so";
    options.commandLine = {"arena", "run", "x.scn"};
    ASSERT_TRUE(arena::writeReport(file, arena::inProgressReport("x.scn", options, {"a.png"}), nullptr));
    const Json report = readJson(file);
    EXPECT_EQ(report["status"], "in progress");
    EXPECT_EQ(report["passed"], false);
    EXPECT_EQ(report["scenario"], "x.scn");
    EXPECT_EQ(report["outputs"], Json::array({"a.png"})) << "the next run removes them";
}

// --- OutputFilesSameFile ------------------------------------------------------------------------

TEST(OutputFilesSameFile, OneFileUnderTwoNamesAndTwoFiles) {
    test_support::TempDir dir;
    std::ofstream(dir.path / "a.cfg") << "a";
    const fs::path here = fs::current_path();
    fs::current_path(dir.path);
    EXPECT_TRUE(arena::sameFile("a.cfg", dir.file("a.cfg")));
    EXPECT_TRUE(arena::sameFile("./sub/../b.json", dir.file("b.json"))) << "a file not written yet";
    fs::current_path(here);
    std::string why;
    if (test_support::MakeSymbolicLink("a.cfg", dir.file("link.cfg"), &why)) {
        EXPECT_TRUE(arena::sameFile(dir.file("link.cfg"), dir.file("a.cfg")));
    }
    EXPECT_FALSE(arena::sameFile(dir.file("a.cfg"), dir.file("b.cfg")));
    EXPECT_FALSE(arena::sameFile("", dir.file("a.cfg")));
}

}  // namespace
