// `arena explore` as a process: the real module holds over a few sessions; plugins with a planted
// bug (a crash that needs custom training and one setting value; the same at a value inside a
// variable's bounds or a slider's range; a read of the wall clock) are found, shrunk to a handful
// of steps, and the shrunk scenario fails `arena run` the same way.
//
// Index
//  - ExploreFinds      one row per planted bug: what explore says, failing.scn, report.json
//  - ExploreHolds      the real module over a few sessions; the JUnit file
//  - ExploreUsage      --help, bad options
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/module_tools.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using test_support::RunProgram;
using test_support::TempDir;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string Fixture(const std::string& name) { return std::string(FIXTURE_MODULE_DIR) + "/" + name + MODULE_SUFFIX; }

struct Explored {
    int status = -1;
    std::string out, err;
    Json report;
    std::string failing;  // failing.scn
};

Explored Explore(const TempDir& dir, const std::string& module, std::vector<std::string> extra = {}) {
    const fs::path out = fs::path(dir.path) / "explore";
    std::vector<std::string> args = {"explore", "--module", module, "--out", out.string(), "-j", "2"};
    args.insert(args.end(), extra.begin(), extra.end());
    Explored e;
    const std::string so = (fs::path(dir.path) / "stdout.txt").string(),
                      se = (fs::path(dir.path) / "stderr.txt").string();
    e.status = RunProgram(ARENA_COMMAND, args, so, se);
    e.out = ReadFile(so);
    e.err = ReadFile(se);
    e.report = Json::parse(ReadFile(out / "report.json"), nullptr, false);
    e.failing = ReadFile(out / "failing.scn");
    return e;
}

// Steps in a scenario: its lines that are neither comments, checks nor the seed.
int StepsIn(const std::string& scenario) {
    std::istringstream in(scenario);
    int n = 0;
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#' && line.rfind("seed ", 0) != 0 && line.rfind("expect ", 0) != 0) ++n;
    return n;
}

// Exploring starts a supervised run per session, many side by side. Under Wine those starts fail
// now and then when the machine is busy ("cannot start arena.exe", a probe run that leaves no
// report), and how far a wall-clock reading shrinks follows the machine's pace: the explorer's
// verdicts are held on Linux, its options everywhere.
#ifdef _WIN32
#define SKIP_UNDER_WINE() \
    GTEST_SKIP() << "exploring is held on Linux: process starts under Wine fail when the machine is busy"
#else
#define SKIP_UNDER_WINE() (void)0
#endif

// --- ExploreFinds -------------------------------------------------------------------------------

struct Planted {
    const char* name;
    const char* fixture;
    const char* kind;            // what explore calls the failure
    const char* shrunkMustHold;  // a step the shrunk scenario cannot do without
    const char* runSays;         // what `arena run failing.scn` says
};
void PrintTo(const Planted& p, std::ostream* os) { *os << p.name; }

class ExploreFinds : public testing::TestWithParam<Planted> {};

TEST_P(ExploreFinds, ShrinksToAHandfulOfStepsThatFailArenaRunTheSameWay) {
    SKIP_UNDER_WINE();
    const Planted& p = GetParam();
    TempDir dir;
    const Explored e = Explore(dir, Fixture(p.fixture), {"--runs", "300", "--seed", "1"});
    ASSERT_EQ(e.status, 1) << e.out << e.err;
    EXPECT_NE(e.out.find(std::string("arena: ") + p.kind + ": "), std::string::npos) << e.out;
    EXPECT_NE(e.out.find("arena: FAILED"), std::string::npos) << e.out;
    ASSERT_TRUE(e.report.is_object()) << e.out;
    EXPECT_FALSE(e.report.value("passed", true));
    ASSERT_TRUE(e.report.contains("failure"));
    EXPECT_EQ(e.report["failure"].value("kind", ""), p.kind);
    EXPECT_LE(e.report["failure"].value("stepsAfter", 99), 4);
    EXPECT_LE(StepsIn(e.failing), 4) << e.failing;
    EXPECT_NE(e.failing.find(p.shrunkMustHold), std::string::npos) << e.failing;
    EXPECT_NE(e.failing.find("\nseed "), std::string::npos) << e.failing;

    // The shrunk scenario, run on its own, fails the same way.
    const fs::path file = fs::path(dir.path) / "explore" / "failing.scn";
    const std::string so = (fs::path(dir.path) / "run.out").string(), se = (fs::path(dir.path) / "run.err").string();
    const int status = RunProgram(ARENA_COMMAND,
                                  {"run", file.string(), "--module", Fixture(p.fixture), "--out",
                                   (fs::path(dir.path) / "again").string()},
                                  so, se);
    EXPECT_EQ(status, 1);
    EXPECT_NE((ReadFile(so) + ReadFile(se)).find(p.runSays), std::string::npos) << ReadFile(so) << ReadFile(se);
    // The failing run's own folder holds its page and report.
    EXPECT_TRUE(fs::exists(fs::path(dir.path) / "explore" / "failing" / "index.html"));
}

INSTANTIATE_TEST_SUITE_P(Bugs, ExploreFinds,
                         testing::Values(Planted{"CrashInOneModeAtOneSetting", "explore_crash", "crash",
                                                 "console crash_level ", "the run did not finish"},
                                         Planted{"WallClock", "explore_clock", "not repeatable", "shoot ",
                                                 "expect text"},
                                         // Values inside bounds that neither the bounds themselves,
                                         // nor the value at load nor the edges reach.
                                         Planted{"CrashInsideAVariablesBounds", "explore_depth", "crash",
                                                 "console trap_depth 10.", "the run did not finish"},
                                         Planted{"CrashInsideASlidersRange", "explore_slider", "crash",
                                                 "gui set \"Trap width\" ", "the run did not finish"}),
                         [](const testing::TestParamInfo<Planted>& info) { return std::string(info.param.name); });

// --- ExploreHolds -------------------------------------------------------------------------------

TEST(ExploreHolds, TheRealModuleOverAFewSessions) {
    SKIP_UNDER_WINE();
    TempDir dir;
    const std::string junit = (fs::path(dir.path) / "explore.xml").string();
    const Explored e = Explore(dir, TREVANTO_MODULE_PATH, {"--runs", "12", "--steps", "12", "--junit", junit});
    ASSERT_EQ(e.status, 0) << e.out << e.err;
    EXPECT_NE(e.out.find("arena: 12 sessions,"), std::string::npos) << e.out;
    ASSERT_TRUE(e.report.is_object());
    EXPECT_TRUE(e.report.value("passed", false));
    EXPECT_EQ(e.report.value("sessions", 0), 12);
    EXPECT_EQ(e.report.value("variables", 0), 12);  // the plugin's twelve console variables
    EXPECT_GT(e.report.value("widgets", 0), 5);     // the settings page's widgets, headers opened
    EXPECT_TRUE(e.failing.empty());
    EXPECT_NE(ReadFile(junit).find("<testsuite"), std::string::npos);
}

// --- ExploreSpec --------------------------------------------------------------------------------

// The project's own spec: the practice rules as always-checks hold for the real module (CI plays
// a bounded number of sessions; bench/explore_runs.sh plays 300).
TEST(ExploreSpec, TheProjectsSpecHoldsForTheRealModule) {
    SKIP_UNDER_WINE();
    TempDir dir;
    // In this system's own form (Z:\work\... under Wine, where a word that starts with "/" is an option).
    const std::string spec = fs::absolute(PROJECT_SOURCE "/arena/explore/practice.explore").make_preferred().string();
    const Explored e = Explore(dir, TREVANTO_MODULE_PATH, {spec, "--runs", "40"});
    ASSERT_EQ(e.status, 0) << e.out << e.err;
    EXPECT_NE(e.out.find("(23 actions)"), std::string::npos) << e.out;
    EXPECT_NE(e.out.find("arena: 40 sessions,"), std::string::npos) << e.out;
}

// An always-check that fails is shrunk with SPEC's checks kept, and failing.scn fails arena run
// on that check.
TEST(ExploreSpec, AFailedAlwaysCheckShrinksAndFailsArenaRun) {
    SKIP_UNDER_WINE();
    TempDir dir;
    const fs::path spec = fs::path(dir.path) / "drawing.explore";
    std::ofstream(spec) << "always when outside expect nothing drawn\n"
                           "explore 1 mode freeplay|other\n"
                           "explore 3 wait 0.01..1\n"
                           "explore 1 console crash_level 0..3\n";
    const Explored e = Explore(dir, Fixture("explore_crash"), {spec.string(), "--runs", "50"});
    ASSERT_EQ(e.status, 1) << e.out << e.err;
    ASSERT_TRUE(e.report.is_object());
    EXPECT_EQ(e.report["failure"].value("kind", ""), "check");
    EXPECT_NE(e.failing.find("always when outside expect nothing drawn\n"), std::string::npos) << e.failing;
    EXPECT_NE(e.failing.find("mode other\n"), std::string::npos) << e.failing;
    EXPECT_LE(StepsIn(e.failing), 4) << e.failing;  // the check, the mode, a wait (and the camera)
    const fs::path file = fs::path(dir.path) / "explore" / "failing.scn";
    const std::string so = (fs::path(dir.path) / "run.out").string(), se = (fs::path(dir.path) / "run.err").string();
    EXPECT_EQ(RunProgram(ARENA_COMMAND,
                         {"run", file.string(), "--module", Fixture("explore_crash"), "--out",
                          (fs::path(dir.path) / "again").string()},
                         so, se),
              1);
    EXPECT_NE(ReadFile(so).find(": always when outside expect nothing drawn -- after line"), std::string::npos)
        << ReadFile(so);
    // The real module draws nothing outside practice: the same file passes with it (shrinking left
    // out the fixture's own variable, which the failure does not need).
    EXPECT_EQ(e.failing.find("crash_level"), std::string::npos) << e.failing;
    EXPECT_EQ(RunProgram(ARENA_COMMAND, {"run", file.string(), "--out", (fs::path(dir.path) / "real").string()}, so,
                         se),
              0)
        << ReadFile(so);
}

// --- ExploreUsage -------------------------------------------------------------------------------

TEST(ExploreUsage, HelpAndBadOptions) {
    TempDir dir;
    const std::string so = (fs::path(dir.path) / "o").string(), se = (fs::path(dir.path) / "e").string();
    EXPECT_EQ(RunProgram(ARENA_COMMAND, {"explore", "--help"}, so, se), 0);
    EXPECT_NE(ReadFile(so).find("--runs"), std::string::npos);
    EXPECT_NE(ReadFile(so).find("failing.scn"), std::string::npos);
    EXPECT_EQ(RunProgram(ARENA_COMMAND, {"explore", "--runs", "0"}, so, se), 2);
    EXPECT_NE(ReadFile(se).find("arena explore --help"), std::string::npos);
    EXPECT_EQ(RunProgram(ARENA_COMMAND,
                         {"explore", "--module", (fs::path(dir.path) / "none.so").string(), "--out",
                          (fs::path(dir.path) / "x").string()},
                         so, se),
              2);
    EXPECT_NE(ReadFile(so).find("arena: "), std::string::npos);
}

}  // namespace
