// The files a session writes: the report of a run in progress and its rewrite as a run that did not
// finish, and two paths that name one file. (Output checks with FIFOs and devices are in
// platform/arena_outputs_test_posix.cpp.)
//
// Index
//  - OutputFilesReport    inProgressReportJson, setReportInProgress, markReportFailed
//  - OutputFilesSameFile  one file under two names (relative and absolute, links), two files
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "arena/scenario/scenario.h"
#include "arena/session/output_files.h"
#include "support/module_tools.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

Json readJson(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return Json::parse(in, nullptr, false);
}

// --- OutputFilesReport --------------------------------------------------------------------------

// The call that code ending the process early makes: the report of the run in progress says the run
// did not finish and why, and keeps what it held; with no run in progress nothing is written.
TEST(OutputFilesReport, AReportInProgressIsRewrittenAsARunThatDidNotFinish) {
    test_support::TempDir dir;
    const std::string file = dir.file("report.json");
    arena::RunOptions options;
    options.modulePath = "plugin.so";
    options.commandLine = {"arena", "run", "x.scn"};
    ASSERT_TRUE(arena::writeFileAtomically(file, arena::inProgressReportJson("x.scn", options, {"a.png"}), nullptr));
    Json report = readJson(file);
    EXPECT_EQ(report["status"], "in progress");
    EXPECT_EQ(report["passed"], false);

    arena::setReportInProgress({});
    EXPECT_TRUE(arena::markReportFailed("nothing to say"));
    EXPECT_EQ(readJson(file), report) << "no run in progress: nothing written";

    arena::setReportInProgress(file);
    EXPECT_EQ(arena::reportInProgress(), file);
    EXPECT_TRUE(arena::markReportFailed("the plugin ended the process (exit 0) in onLoad", 1));
    arena::setReportInProgress({});
    report = readJson(file);
    EXPECT_EQ(report["status"], "did not finish");
    EXPECT_EQ(report["passed"], false);
    EXPECT_EQ(report["exitCode"], 1);
    EXPECT_EQ(report["ended"], "the plugin ended the process (exit 0) in onLoad");
    EXPECT_EQ(report["problems"], Json::array({"the plugin ended the process (exit 0) in onLoad"}));
    EXPECT_EQ(report["scenario"], "x.scn");
    EXPECT_EQ(report["outputs"], Json::array({"a.png"})) << "the next run still removes them";

    // A report that is not one (cut short by the crash) is replaced by one that says what it can.
    std::ofstream(file, std::ios::trunc) << "{\"scen";
    std::string why;
    EXPECT_TRUE(arena::markReportFailed(file, "the plugin aborted", 1, &why)) << why;
    EXPECT_EQ(readJson(file)["status"], "did not finish");
    EXPECT_FALSE(arena::markReportFailed(dir.file("no/such/folder/report.json"), "x", 1, &why));
    EXPECT_NE(why.find("cannot write"), std::string::npos) << why;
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
    if (test_support::MakeSymbolicLink("a.cfg", dir.file("link.cfg"), &why))
        EXPECT_TRUE(arena::sameFile(dir.file("link.cfg"), dir.file("a.cfg")));
    EXPECT_FALSE(arena::sameFile(dir.file("a.cfg"), dir.file("b.cfg")));
    EXPECT_FALSE(arena::sameFile("", dir.file("a.cfg")));
}

}  // namespace
