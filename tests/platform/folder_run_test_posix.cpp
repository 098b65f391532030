// Folder runs and JUnit through the `arena` command as a process: a scenario per child, the summary,
// clashing names, bad arguments, SIGTERM; the JUnit file read back by a strict XML parser (expat).
//
// Index
//  - FolderRunPosix passing, failing and clashing scenarios in one run; bad arguments; a stop by
//                   SIGTERM; the progress line on a terminal
//  - ScenarioFolders  the project's own scenarios (arena/scenarios, tests/scenarios), each folder as
//                     one folder run: all passing, every snapshot checked against its golden (table)
//  - JunitSingle  one scenario: a failed golden's three pictures attached; hostile text escaped
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "arena/platform/platform.h"
#include "support/files.h"
#include "support/junit_reader.h"
#include "support/junit_schema.h"
#include "support/module_tools.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using test_support::Junit;
using test_support::ParseJunit;
using test_support::Suite;
using test_support::Testcase;

// --- FolderRunPosix -----------------------------------------------------------------------------

class FolderRunPosix : public testing::Test {
protected:
    int Run(const std::vector<std::string>& args) {
        return test_support::RunProgram(ARENA_COMMAND, args, (dir / "stdout").string(), (dir / "stderr").string());
    }
    void Write(const fs::path& file, const std::string& text) {
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }
    std::string Read(const std::string& name) { return test_support::readFile(dir / name); }
    test_support::TempDir temp;
    const fs::path dir = temp.path;
};

const char* const kPasses = "mode freeplay\nconsole goal_reset_time 100\nwait 0.1\nexpect var goal_reset_time 100\n";
// In a process of its own it sees the default again, whatever ran before.
const char* const kFresh = "mode freeplay\nwait 0.1\nexpect var goal_reset_time 4000\nexpect log \"Plugin loaded!\"\n";
const char* const kFails = "mode freeplay\nwait 0.1\nexpect goals 3\n";

TEST_F(FolderRunPosix, RunsEachScenarioInItsOwnProcessAndSumsThemUp) {
    Write(dir / "suite" / "a-passes.scn", kPasses);
    Write(dir / "suite" / "b-fresh.scn", kFresh);
    Write(dir / "suite" / "c-fails.scn", kFails);
    Write(dir / "suite" / "notes.txt", "not a scenario");
    Write(dir / "other" / "a-passes.scn", kPasses);
    const fs::path out = dir / "out";
    EXPECT_EQ(Run({"run", (dir / "suite").string(), (dir / "other" / "a-passes.scn").string(), "--out", out.string(),
                   "-j", "2", "--size", "320x180", "--junit", (out / "junit.xml").string()}),
              1)
        << Read("stderr");
    const std::string printed = Read("stdout");
    EXPECT_EQ(printed.find('\r'), std::string::npos) << "no progress line without a terminal";
    EXPECT_NE(printed.find("PASSED   a-passes  1 of 1 checks"), std::string::npos) << printed;
    EXPECT_NE(printed.find("PASSED   a-passes-2  1 of 1 checks"), std::string::npos) << printed;
    EXPECT_NE(printed.find("FAILED   c-fails  0 of 1 checks"), std::string::npos) << printed;
    EXPECT_NE(printed.find("line 3: expect goals 3 -- the scoreboard"), std::string::npos) << printed;
    EXPECT_NE(printed.find("arena: 3 of 4 scenarios passed"), std::string::npos) << printed;
    EXPECT_NE(printed.find("arena: to run c-fails again: " ARENA_COMMAND " run " +
                           (dir / "suite" / "c-fails.scn").string() + " --out " + (out / "c-fails").string()),
              std::string::npos)
        << printed;

    const nlohmann::json summary = test_support::readJson(out / "summary.json");
    ASSERT_TRUE(summary.is_object()) << Read("stdout");
    EXPECT_EQ(summary["total"], 4);
    EXPECT_EQ(summary["passed"], 3);
    EXPECT_EQ(summary["jobs"], 2);
    std::map<std::string, nlohmann::json> byName;
    for (const auto& s : summary["scenarios"]) byName[s["name"]] = s;
    ASSERT_EQ(byName.size(), 4u) << summary.dump(2);
    EXPECT_EQ(byName["b-fresh"]["verdict"], "PASSED");
    EXPECT_EQ(byName["c-fails"]["verdict"], "FAILED");
    EXPECT_EQ(byName["c-fails"]["checks"], nlohmann::json({{"passed", 0}, {"total", 1}}));
    EXPECT_EQ(byName["c-fails"]["report"], "c-fails/report.json");
    EXPECT_GT(byName["c-fails"]["wallSeconds"].get<double>(), 0.0);
    EXPECT_EQ(byName["a-passes-2"]["scenario"], (dir / "other" / "a-passes.scn").string());
    for (const char* name : {"a-passes", "a-passes-2", "b-fresh", "c-fails"}) {
        const nlohmann::json report = test_support::readJson(out / name / "report.json");
        EXPECT_EQ(report["status"], "finished") << name;
        EXPECT_EQ(report["size"], nlohmann::json({320, 180})) << "the run's options reach every child";
        EXPECT_TRUE(fs::is_regular_file(out / name / "index.html")) << "every scenario has its page";
    }
    // The folder's page: every scenario, linking to its own page.
    const std::string page = Read("out/index.html");
    EXPECT_NE(page.find("3 of 4 scenarios passed"), std::string::npos) << page;
    for (const char* name : {"a-passes", "a-passes-2", "b-fresh", "c-fails"})
        EXPECT_NE(page.find(std::string("href=\"") + name + "/index.html\""), std::string::npos) << name;

    const Junit j = ParseJunit(Read("out/junit.xml"));
    ASSERT_TRUE(j.wellFormed) << j.error;
    EXPECT_EQ(test_support::JenkinsSchemaProblems(Read("out/junit.xml")), std::vector<std::string>{});
    ASSERT_EQ(j.suites.size(), 4u);
    std::map<std::string, Suite> suites;
    for (const Suite& s : j.suites) suites[s.attributes.at("name")] = s;
    EXPECT_EQ(suites["c-fails"].attributes["tests"], "1");
    EXPECT_EQ(suites["c-fails"].attributes["failures"], "1");
    EXPECT_EQ(suites["c-fails"].cases.at(0).name, "expect goals 3") << "named by the check's own words";
    EXPECT_EQ(suites["c-fails"].cases.at(0).message.rfind("line 3: ", 0), 0u) << "the line is in the message";
    EXPECT_EQ(suites["c-fails"].cases.at(0).outcome, "failure");
    EXPECT_NE(suites["c-fails"].cases.at(0).message.find("the scoreboard"), std::string::npos);
    EXPECT_EQ(suites["b-fresh"].attributes["failures"], "0");
    EXPECT_EQ(suites["b-fresh"].cases.size(), 2u);
    EXPECT_NE(suites["b-fresh"].out.find("Shooting by Quon: Plugin loaded!"), std::string::npos)
        << suites["b-fresh"].out;
}

// --- ScenarioFolders ----------------------------------------------------------------------------

// The project's own scenarios, as CI runs them: each folder as one folder run, a testsuite per file,
// every check passing, every snapshot checked against its committed golden. The shipped ones
// (arena/scenarios: the demo) and the tests' (tests/scenarios: whole scenarios whose checks must
// hold).
struct ScenarioFolder {
    const char* name;
    const char* folder;
};

void PrintTo(const ScenarioFolder& f, std::ostream* os) { *os << f.folder; }

class ScenarioFolders : public FolderRunPosix, public testing::WithParamInterface<ScenarioFolder> {};

TEST_P(ScenarioFolders, PassAsOneFolderRunAgainstTheirGoldens) {
    const fs::path folder = GetParam().folder, out = dir / "out";
    // A generous limit per scenario: a sanitized build on a busy 2-core machine is many times slower.
    EXPECT_EQ(Run({"run", folder.string(), "--out", out.string(), "-j", "2", "--timeout", "300", "--junit",
                   (out / "junit.xml").string()}),
              0)
        << Read("stdout") << Read("stderr");
    std::set<std::string> files;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".scn") files.insert(entry.path().stem().string());
    ASSERT_FALSE(files.empty()) << folder;

    const nlohmann::json summary = test_support::readJson(out / "summary.json");
    ASSERT_TRUE(summary.is_object()) << Read("stdout");
    EXPECT_EQ(summary["total"], files.size());
    EXPECT_EQ(summary["passed"], files.size());
    std::map<std::string, int> checks;
    for (const auto& s : summary["scenarios"]) {
        const std::string name = s["name"];
        EXPECT_EQ(s["verdict"], "PASSED") << name << ": " << s.value("firstFailure", nlohmann::json()).dump();
        EXPECT_EQ(s["checks"]["passed"], s["checks"]["total"]) << name;
        EXPECT_GT(s["checks"]["total"].get<int>(), 0) << name << " checks nothing";
        checks[name] = s["checks"]["total"].get<int>();
        // A snapshot is a picture someone looks at: each one is judged whole by its golden.
        const nlohmann::json report = test_support::readJson(out / name / "report.json");
        ASSERT_TRUE(report.is_object()) << name;
        for (const auto& snapshot : report["snapshots"]) {
            const std::string golden = "expect golden " + snapshot["name"].get<std::string>();
            bool checked = false;
            for (const auto& e : report["expectations"]) {
                const std::string step = e["step"];
                if (step == golden || step.rfind(golden + " ", 0) == 0)
                    checked = e["passed"] == true && !e.value("skipped", false);
            }
            EXPECT_TRUE(checked) << name << ": snapshot " << snapshot["name"] << " has no passing " << golden;
        }
    }
    EXPECT_EQ(checks.size(), files.size());

    const Junit j = ParseJunit(Read("out/junit.xml"));
    ASSERT_TRUE(j.wellFormed) << j.error;
    std::set<std::string> suites;
    for (const Suite& s : j.suites) {
        const std::string name = s.attributes.at("name");
        suites.insert(name);
        EXPECT_EQ(s.attributes.at("tests"), std::to_string(checks[name])) << name;
        EXPECT_EQ(s.attributes.at("failures"), "0") << name;
        EXPECT_EQ(s.attributes.at("errors"), "0") << name;
        EXPECT_EQ(s.attributes.at("skipped"), "0") << name << ": Linux checks every golden";
    }
    EXPECT_EQ(j.suites.size(), files.size()) << "one testsuite per file";
    EXPECT_EQ(suites, files);
}

INSTANTIATE_TEST_SUITE_P(Project, ScenarioFolders,
                         testing::Values(ScenarioFolder{"Shipped", SCENARIO_DIR},
                                         ScenarioFolder{"Tests", TESTS_SOURCE_DIR "/scenarios"}),
                         [](const testing::TestParamInfo<ScenarioFolder>& info) {
                             return std::string(info.param.name);
                         });

// On a terminal (a pseudo-terminal of `script`'s): every progress line counts each scenario once,
// as done or as running, never both; none is drawn before the first scenario starts.
TEST_F(FolderRunPosix, OnATerminalTheProgressLineCountsEachScenarioOnce) {
    Write(dir / "suite" / "a.scn", kPasses);
    Write(dir / "suite" / "b.scn", kFresh);
    auto quoted = [](const std::string& word) {
        std::string q = "'";
        for (char c : word) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return q + "'";
    };
    const std::string command = quoted(ARENA_COMMAND) + " run " + quoted((dir / "suite").string()) + " --out " +
                                quoted((dir / "out").string()) + " -j 2 --size 320x180";
    ASSERT_EQ(test_support::RunProgram("/usr/bin/script", {"-q", "-e", "-c", command, "/dev/null"},
                                       (dir / "stdout").string(), (dir / "stderr").string()),
              0)
        << Read("stdout") << Read("stderr");
    const std::string said = Read("stdout");
    ASSERT_NE(said.find("2 of 2 scenarios passed"), std::string::npos) << said;
    int lines = 0;
    for (std::size_t at = said.find("arena: "); at != std::string::npos; at = said.find("arena: ", at + 1)) {
        int done = 0, total = 0, running = 0;
        if (std::sscanf(said.c_str() + at, "arena: %d of %d done, %d running", &done, &total, &running) != 3) continue;
        ++lines;
        EXPECT_EQ(total, 2);
        EXPECT_LE(done + running, total) << said.substr(at, 60);
        EXPECT_GT(done + running, 0) << "a progress line before the first scenario started";
    }
    EXPECT_GT(lines, 0) << "no progress line on a terminal\n" << said;
}

TEST_F(FolderRunPosix, BadArgumentsAreRefusedWithTwo) {
    fs::create_directories(dir / "empty");
    Write(dir / "empty" / "readme.txt", "no scenarios here");
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{(dir / "empty").string()}, "a folder without scenarios"},
        {{(dir / "nosuch.scn").string(), (dir / "empty").string()}, "no such file or folder"},
    };
    for (const auto& [inputs, says] : cases) {
        std::vector<std::string> args = {"run"};
        args.insert(args.end(), inputs.begin(), inputs.end());
        args.insert(args.end(), {"--out", (dir / "out").string()});
        EXPECT_EQ(Run(args), 2) << says;
        EXPECT_NE(Read("stderr").find(says), std::string::npos) << Read("stderr");
        EXPECT_FALSE(fs::exists(dir / "out" / "summary.json"));
    }
}

TEST_F(FolderRunPosix, SigtermStopsTheChildrenWritesWhatFinishedAndEndsAsTheSignal) {
    Write(dir / "suite" / "a-quick.scn", kPasses);
    Write(dir / "suite" / "b-long.scn", "mode freeplay\nwait 86400\nexpect goals 0\n");
    const fs::path out = dir / "out";
    arena::platform::Child run;
    arena::platform::ChildOptions co;
    co.stdoutPath = (dir / "stdout").string();
    co.stderrPath = (dir / "stderr").string();
    std::string why;
    ASSERT_TRUE(arena::platform::startChild({ARENA_COMMAND, "run", (dir / "suite").string(), "--out", out.string(),
                                             "-j", "2", "--size", "320x180"},
                                            co, run, &why))
        << why;
    const pid_t pid = static_cast<pid_t>(run.id);
    // The quick one finishes while the long one runs: the folder run says so once its process has
    // ended (its report is written a little before, and a slow build takes its time to exit).
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (Read("stdout").find("PASSED   a-quick") == std::string::npos && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ::kill(pid, SIGTERM);
    arena::platform::ChildEnd end;
    if (!arena::platform::waitChild(run, 60000, end)) {
        arena::platform::killChild(run);
        FAIL() << "the folder run did not end after SIGTERM";
    }
    EXPECT_FALSE(end.exited);
    EXPECT_EQ(end.signal, SIGTERM);
    const nlohmann::json summary = test_support::readJson(out / "summary.json");
    ASSERT_TRUE(summary.is_object()) << Read("stdout");
    std::map<std::string, std::string> verdicts;
    for (const auto& s : summary["scenarios"]) verdicts[s["name"]] = s["verdict"];
    EXPECT_EQ(verdicts["a-quick"], "PASSED");
    EXPECT_EQ(verdicts["b-long"], "STOPPED");
    // The stopped child is gone: its report was written at its start and never finished.
    EXPECT_EQ(test_support::readJson(out / "b-long" / "report.json")["status"], "in progress");
}

// --- JunitSingle --------------------------------------------------------------------------------

TEST_F(FolderRunPosix, JunitForOneScenarioAttachesAFailedGoldensPicturesAndEscapesHostileText) {
    // A scenario line carrying markup, a CDATA end, an escape character and a byte that is not UTF-8.
    Write(dir / "hostile.scn", "seed 1\nmode freeplay\nwait 0.1\nsnapshot shot\nexpect golden shot\n"
                               "expect log \"<script>]]>\x1b[31m\xff\"\n");
    const fs::path out = dir / "out";
    EXPECT_EQ(Run({"run", (dir / "hostile.scn").string(), "--out", out.string(), "--size", "320x180", "--junit",
                   (dir / "junit.xml").string()}),
              1);
    const std::string xml = Read("junit.xml");
    const Junit j = ParseJunit(xml);
    ASSERT_TRUE(j.wellFormed) << j.error << "\n" << xml;
    EXPECT_EQ(test_support::JenkinsSchemaProblems(xml), std::vector<std::string>{}) << "hostile text within the schema";
    ASSERT_EQ(j.suites.size(), 1u);
    const Suite& s = j.suites[0];
    EXPECT_EQ(s.attributes.at("name"), "hostile");
    EXPECT_EQ(s.attributes.at("tests"), "2");
    EXPECT_EQ(s.attributes.at("failures"), "2");
    ASSERT_EQ(s.cases.size(), 2u);
    EXPECT_EQ(s.cases[0].name, "expect golden shot");
    EXPECT_NE(s.cases[0].message.find("there is no golden picture"), std::string::npos);
    // The report holds U+FFFD for the byte that is not UTF-8; the escape character is written out.
    EXPECT_NE(s.cases[1].name.find("<script>]]>\\x1B[31m\xEF\xBF\xBD"), std::string::npos) << s.cases[1].name;

    // Now with a golden that differs: the three pictures are attached, by absolute path.
    ASSERT_EQ(Run({"run", (dir / "hostile.scn").string(), "--out", out.string(), "--size", "320x180",
                   "--update-goldens"}),
              1);
    // Replace the golden with a picture from another camera.
    Write(dir / "later.scn",
          "seed 1\nmode freeplay\ncamera fixed 0 3400 300 look 0 5120 300\nwait 0.1\nsnapshot shot\n");
    ASSERT_EQ(Run({"run", (dir / "later.scn").string(), "--out", (dir / "later").string(), "--size", "320x180"}), 0);
    fs::copy_file(dir / "later" / "shot.png", dir / "hostile.goldens" / "shot.png",
                  fs::copy_options::overwrite_existing);
    EXPECT_EQ(Run({"run", (dir / "hostile.scn").string(), "--out", out.string(), "--size", "320x180", "--junit",
                   (dir / "junit.xml").string()}),
              1);
    const Junit again = ParseJunit(Read("junit.xml"));
    ASSERT_TRUE(again.wellFormed) << again.error;
    const Testcase& golden = again.suites.at(0).cases.at(0);
    EXPECT_EQ(golden.outcome, "failure");
    EXPECT_NE(golden.message.find("pixels differ"), std::string::npos) << golden.message;
    for (const char* picture : {"shot.png", "shot.expected.png", "shot.diff.png"}) {
        const std::string line = "[[ATTACHMENT|" + (out / picture).string() + "]]";
        EXPECT_NE(golden.out.find(line), std::string::npos) << golden.out;
        EXPECT_TRUE(fs::exists(out / picture)) << picture;
    }
}

}  // namespace
