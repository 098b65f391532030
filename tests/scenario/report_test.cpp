// The typed report: a real run's and a live session's report read back and written again say the
// same, at every stage of a run; the page and JUnit made from the session's value are those made
// from the file; the live report holds the final state in the run's form.
//
// Index
//  - ReportRoundTrip   a table of a run's stages: written, read, written again
//  - ReportLive        `arena play`'s report: read back, typed variables, camera words
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "arena/core/arena.h"
#include "arena/play/hot_reload.h"
#include "arena/play/play_controls.h"
#include "arena/play/play_report.h"
#include "arena/scenario/junit_report.h"
#include "arena/scenario/run_page.h"
#include "arena/scenario/scenario_runner.h"
#include "arena/session/report_writer.h"
#include "support/temp_dir.h"

namespace {

// A run with a bit of everything a report holds: snapshots, a check that holds and two that fail (a
// golden among them, with no golden to compare with), a goal, a console change, a plugin's log.
const char* const kScript = R"(seed 5
mode freeplay
camera fixed 0 3400 300 look 0 5120 300
console shooting_enabled 1
console goal_reset_time 2000
wait 0.5
snapshot start
expect var goal_reset_time 2000
expect goals 3
expect golden start
shoot 0 4000 93 to target speed 1500
wait 2
snapshot after
)";

struct Stage {
    const char* name;
    std::function<arena::Report(const arena::Report& finished, const arena::RunOptions&)> make;
};

class ReportRoundTrip : public testing::TestWithParam<Stage> {
protected:
    static void SetUpTestSuite() {
        dir_ = new test_support::TempDir;
        options_ = new arena::RunOptions;
        options_->size = {640, 360};
        options_->modulePath = TREVANTO_MODULE_PATH;
        options_->outDir = dir_->file("out");
        options_->goldensDir = dir_->file("goldens");
        options_->commandLine = {"arena", "run", "round.scn", "--out", options_->outDir};
        arena::Scenario s;
        std::vector<std::string> errors;
        ASSERT_TRUE(arena::parseScenario(kScript, "round.scn", s, errors)) << (errors.empty() ? "" : errors[0]);
        const arena::RunResult result = arena::runScenario(s, *options_);
        ASSERT_EQ(result.exitCode, 1) << result.error;
        finished_ = new arena::Report(arena::runReport(s.file, *options_, result));
    }
    static void TearDownTestSuite() {
        delete finished_;
        delete options_;
        delete dir_;
    }
    static test_support::TempDir* dir_;
    static arena::RunOptions* options_;
    static arena::Report* finished_;
};
test_support::TempDir* ReportRoundTrip::dir_ = nullptr;
arena::RunOptions* ReportRoundTrip::options_ = nullptr;
arena::Report* ReportRoundTrip::finished_ = nullptr;

TEST_P(ReportRoundTrip, ReadBackItIsWrittenAsBeforeAndMakesTheSamePageAndJunit) {
    ASSERT_NE(finished_, nullptr);
    const arena::Report report = GetParam().make(*finished_, *options_);
    const std::string text = arena::reportText(report);
    const std::optional<arena::Report> read = arena::readReport(text);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(arena::reportText(*read), text);
    EXPECT_EQ(read->status, report.status);
    EXPECT_EQ(arena::runPageHtml(*read), arena::runPageHtml(report)) << "the page is the report's, read back or not";
    arena::JunitSuite fromSession{"round", options_->outDir, report, 0.0};
    arena::JunitSuite fromFile{"round", options_->outDir, *read, 0.0};
    EXPECT_EQ(arena::junitXml({fromFile}), arena::junitXml({fromSession}));
}

arena::Report unfinished(arena::Report r) {
    arena::markUnfinished(r, "the run did not finish: its process was ended by SIGKILL during scenario line 9");
    return r;
}

const Stage kStages[] = {
    {"finished", [](const arena::Report& f, const arena::RunOptions&) { return f; }},
    {"refused",
     [](const arena::Report&, const arena::RunOptions& o) {
         return arena::refusalReport("round.scn", o, "round.scn:3: unknown step \"jump\"");
     }},
    {"inProgress",
     [](const arena::Report&, const arena::RunOptions& o) {
         return arena::inProgressReport("round.scn", o, {"start.png", "contact-sheet.png"});
     }},
    {"unfinishedInProgress",
     [](const arena::Report&, const arena::RunOptions& o) {
         return unfinished(arena::inProgressReport("round.scn", o, {"start.png"}));
     }},
    {"unfinishedAfterItsReport", [](const arena::Report& f, const arena::RunOptions&) { return unfinished(f); }},
};

INSTANTIATE_TEST_SUITE_P(Stages, ReportRoundTrip, testing::ValuesIn(kStages),
                         [](const testing::TestParamInfo<Stage>& info) { return std::string(info.param.name); });

// The report the run wrote to disk is the report of the session: the reader gives back what the
// writer was given, field by field where readers rely on them.
TEST_F(ReportRoundTrip, TheFileOnDiskIsTheSessionsReport) {
    ASSERT_NE(finished_, nullptr);
    const std::optional<arena::Report> onDisk = arena::readReportFile(options_->outDir + "/report.json");
    ASSERT_TRUE(onDisk.has_value());
    EXPECT_EQ(onDisk->status, arena::ReportStatus::Finished);
    EXPECT_FALSE(onDisk->passed);
    EXPECT_EQ(onDisk->exitCode, 1);
    ASSERT_EQ(onDisk->expectations.size(), 3u);
    EXPECT_TRUE(onDisk->expectations[0].passed);
    EXPECT_FALSE(onDisk->expectations[1].passed);
    ASSERT_TRUE(onDisk->expectations[2].golden.has_value());
    EXPECT_EQ(onDisk->snapshots.size(), 2u);
    EXPECT_EQ(onDisk->seed, 5u);
    ASSERT_TRUE(onDisk->final.has_value());
    EXPECT_EQ(onDisk->final->cameraMode, "fixed");
    const arena::CheckTally tally = arena::checkTally(onDisk->expectations);
    EXPECT_EQ(tally.checks, 3);
    EXPECT_EQ(tally.passed, 1);
    EXPECT_EQ(std::string(arena::reportVerdict(*onDisk)), "FAILED");
}

// --- ReportLive ---------------------------------------------------------------------------------

// A live session's report, with the module loaded: read back and written again it says the same;
// its variables are typed as `arena run` types them, and its camera is named as the run names it.
TEST(ReportLive, HoldsTheFinalStateInTheRunsFormAndReadsBack) {
    arena::Arena a;
    arena::HotReload modules(a);
    std::string why;
    ASSERT_TRUE(modules.load(TREVANTO_MODULE_PATH, &why)) << why;
    a.world().cameraMode = arena::CameraMode::Fixed;  // a scenario placed a fixed camera
    a.frame();
    arena::PlayRecord record;
    record.scenario.file = "round.scn";
    arena::PlayOptions options;
    options.modulePath = TREVANTO_MODULE_PATH;
    const arena::Report report = arena::playReport(a, arena::playFinal(a, modules, record), record, options);
    const std::string text = arena::reportText(report);
    const std::optional<arena::Report> read = arena::readReport(text);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->kind, arena::Report::Kind::Play);
    EXPECT_EQ(arena::reportText(*read), text);

    const nlohmann::json live = nlohmann::json::parse(text);
    const arena::FinalState runs = arena::captureFinal(a, {}, arena::cameraModeName(a.world().cameraMode));
    const nlohmann::json run = nlohmann::json::parse(arena::reporting::finalJson(arena::finalOf(runs)).dump());
    EXPECT_EQ(live["final"]["variables"], run["variables"]);
    EXPECT_EQ(live["final"]["variables"]["goal_reset_time"], 4000) << "whole numbers are numbers";
    EXPECT_TRUE(live["final"]["variables"]["whitelist_quadrant_1"].is_boolean()) << "switches are booleans";
    EXPECT_EQ(live["final"]["camera"]["mode"], run["camera"]["mode"]);
    EXPECT_EQ(live["final"]["camera"]["mode"], "fixed");
    EXPECT_EQ(live["status"], "finished");

    const arena::Report cut = arena::unfinishedPlayReport("", options, "round.scn", "its process was ended by SIGKILL");
    const std::string cutText = arena::reportText(cut);
    EXPECT_EQ(arena::reportText(*arena::readReport(cutText)), cutText);
    EXPECT_EQ(nlohmann::json::parse(cutText)["status"], "did not finish");
}

}  // namespace
