// `arena run` as a real process with a module that asks for more than any real plugin would: any
// amount of drawing in one frame, in a drawable and in a settings page, a string longer than the
// canvas draws, 300,000 console variables; and a run whose pictures cannot fit in memory, refused
// at its start.
//
// Index
//  - running        the command with MISBEHAVE set, bounded in time; its output and report
//  - UnboundedAsks  the table: the ask -> no abort, the run finishes and passes, what it says
//  - PictureMemory  snapshots that later checks read, at 8192x8192: refused at the start, in one line
//
// The module is tests/fixtures/misbehaving.cpp (its "unbounded asks").
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/files.h"
#include "support/misbehaving_module.h"
#include "support/play_fixture.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using test_support::Process;
using test_support::readFile;
using test_support::readJson;

#ifdef ARENA_COMMAND

// --- running -------------------------------------------------------------------------------------

const std::string& kModule = test_support::kMisbehavingModule;
// Seconds any one command may take before the test gives up: a sanitized build on a slow machine
// takes its time over 300,000 variables. Speed itself is measured in bench/.
constexpr double kBound = 240.0;

bool timelineSays(const Json& report, const std::string& text) {
    for (const Json& e : report["timeline"])
        if (e.value("text", "").find(text) != std::string::npos) return true;
    return false;
}

// --- UnboundedAsks -------------------------------------------------------------------------------

struct AskCase {
    const char* order;   // MISBEHAVE
    const char* script;  // the scenario
    const char* said;    // in the report's timeline; null: nothing in particular
};

std::ostream& operator<<(std::ostream& o, const AskCase& c) { return o << c.order; }

constexpr const char* kDrawn = "wait 0.25\nsnapshot drawn\n";

const AskCase kAskCases[] = {
    // Past 65,535 vertices in one draw list: the canvas's and a settings window's.
    {"lines@drawable", kDrawn, nullptr},
    {"strings@drawable", kDrawn, nullptr},
    {"strings@settings", "settings open \"Misbehaving\"\nwait 0.25\nsnapshot drawn\n", nullptr},
    // Past what one string may draw: drawn up to the bound, and said once.
    {"longstring@drawable", kDrawn,
     "the canvas drew only the first 16000 bytes of a string of 100000 bytes; longer strings are cut the same way, said once"},
    // The report and the page hold them all.
    {"variables@onload", "wait 0.25\n", nullptr},
};

class UnboundedAsks : public testing::TestWithParam<AskCase> {};

TEST_P(UnboundedAsks, TheRunFinishesAndPasses) {
    const AskCase& c = GetParam();
    test_support::TempDir temp;
    const fs::path out = temp.path / "out", script = temp.path / "asks.scn";
    std::ofstream(script) << c.script;
    Process p({ARENA_COMMAND, "run", script.string(), "--module", kModule, "--out", out.string(), "--timeout", "200"},
              {std::string("MISBEHAVE=") + c.order}, (temp.path / "output").string());
    ASSERT_TRUE(p.wait(kBound)) << c.order << " did not end";
    const std::string output = readFile(temp.path / "output");
    EXPECT_EQ(p.endSignal(), 0) << output;
    EXPECT_EQ(p.exitCode(), 0) << output;
    EXPECT_NE(output.find("arena: PASSED"), std::string::npos) << output;
    const Json report = readJson(out / "report.json");
    ASSERT_TRUE(report.is_object()) << output;
    EXPECT_EQ(report["status"], "finished") << output;
    EXPECT_EQ(report["passed"], true) << output;
    if (c.said) {
        EXPECT_TRUE(timelineSays(report, c.said)) << report["timeline"].dump(1);
        // Once, however many frames drew it.
        int times = 0;
        for (const Json& e : report["timeline"]) times += e.value("text", "").find(c.said) != std::string::npos;
        EXPECT_EQ(times, 1);
    }
    if (std::string(c.order) == "variables@onload") {
        const Json& variables = report["final"]["variables"];
        ASSERT_TRUE(variables.is_object());
        EXPECT_TRUE(variables.contains("misbehaving_0"));
        EXPECT_TRUE(variables.contains("misbehaving_299999"));
        EXPECT_GE(variables.size(), 300'000u);
        EXPECT_NE(readFile(out / "index.html").find("misbehaving_299999"), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(Asks, UnboundedAsks, testing::ValuesIn(kAskCases),
                         [](const testing::TestParamInfo<AskCase>& info) {
                             return test_support::orderName(info.param.order);
                         });

// --- PictureMemory -------------------------------------------------------------------------------

// Twenty snapshots that later checks blend over, each 8192x8192 (256 MiB): more than a run may use
// on any machine. Refused before the module loads, with an earlier report replaced by the refusal.
TEST(PictureMemory, ARunWhosePicturesCannotFitIsRefusedAtItsStart) {
    test_support::TempDir temp;
    const fs::path out = temp.path / "out", script = temp.path / "big.scn";
    {
        std::ofstream s(script);
        for (int i = 0; i < 20; ++i) s << "snapshot s" << i << "\n";
        for (int i = 0; i < 20; ++i) s << "expect pixel 1 1 #000000 over s" << i << " tol 255\n";
    }
    fs::create_directories(out);
    std::ofstream(out / "report.json")
        << R"({"scenario": "earlier", "snapshots": [], "status": "finished", "passed": true})";
    Process p({ARENA_COMMAND, "run", script.string(), "--module", kModule, "--out", out.string(), "--size",
               "8192x8192"},
              {"MISBEHAVE=none@drawable"}, (temp.path / "output").string());
    ASSERT_TRUE(p.wait(60.0)) << "the refusal did not end";
    const std::string output = readFile(temp.path / "output");
    EXPECT_EQ(p.exitCode(), 2) << output;
    const std::string why = "the run's pictures would take 6.2 GB (23 pictures of 8192x8192 at once, 20 of them "
                            "snapshots later checks read), more than the 4.3 GB a run may use";
    EXPECT_NE(output.find("arena: " + why), std::string::npos) << output;
    EXPECT_EQ(output.find("misbehaving"), std::string::npos) << "the module was loaded: " << output;
    const Json report = readJson(out / "report.json");
    ASSERT_TRUE(report.is_object()) << output;
    EXPECT_EQ(report["status"], "refused");
    EXPECT_NE(report.value("refused", "").find(why), std::string::npos) << report.dump(1);
    EXPECT_FALSE(fs::exists(out / "s0.png"));
}

#endif  // ARENA_COMMAND

}  // namespace
