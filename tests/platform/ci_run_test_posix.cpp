// `arena run` as CI uses it: the worked examples of ci.md ("Choosing what runs", "Several CI
// machines", "In GitHub Actions") run as written, their output held against what the page
// shows; the JUnit file checked against the Jenkins schema's rules; --quiet's few lines.
//
// Index
//  - helpers            a page's examples: commands, files they write, the output they show
//  - CiWorkedExamples   every example of the page, run in a folder of its own (table)
//  - CiJunit            names that survive an edit, times that add up, a refusal in its suite
//  - CiQuiet            a passing run in at most five lines; a failing one adds what failed
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/files.h"
#include "support/junit_reader.h"
#include "support/junit_schema.h"
#include "support/module_tools.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// --- helpers ------------------------------------------------------------------------------------

// One example: the block after `<!-- worked example: NAME -->`. "$ " starts a command; the lines
// after `$ cat > FILE` are that file; the lines after any other command are what it prints, "..."
// standing for what differs from run to run (times, seeds, this machine's paths).
struct Example {
    std::string name;
    struct Command {
        std::string line;
        std::string file, text;  // `cat > FILE`
        std::vector<std::string> shows;
    };
    std::vector<Command> commands;
};

std::vector<Example> examplesOf(const std::string& page) {
    std::vector<Example> examples;
    std::istringstream in(test_support::readFile(page));
    std::string line;
    const std::string marker = "<!-- worked example: ";
    while (std::getline(in, line)) {
        if (line.rfind(marker, 0) != 0) continue;
        Example e;
        e.name = line.substr(marker.size(), line.find(" -->") - marker.size());
        std::getline(in, line);  // the opening fence
        while (std::getline(in, line) && line.rfind("```", 0) != 0) {
            if (line.rfind("$ ", 0) == 0) {
                Example::Command c;
                c.line = line.substr(2);
                if (c.line.rfind("cat > ", 0) == 0) c.file = c.line.substr(6);
                e.commands.push_back(c);
            } else if (!e.commands.empty()) {
                Example::Command& c = e.commands.back();
                if (!c.file.empty()) c.text += line + "\n";
                else c.shows.push_back(line);
            }
        }
        examples.push_back(std::move(e));
    }
    return examples;
}

// A line of the page as a pattern: itself, "..." matching anything.
std::regex patternOf(const std::string& shown) {
    std::string p;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        if (shown.compare(i, 3, "...") == 0) {
            p += ".*";
            i += 2;
        } else if (std::string("\\^$.|?*+()[]{}").find(shown[i]) != std::string::npos) {
            p += std::string("\\") + shown[i];
        } else {
            p += shown[i];
        }
    }
    return std::regex(p);
}

std::string quoted(const std::string& word) {
    std::string q = "'";
    for (char c : word) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Runs a command of the page in `dir`, `arena` being this build's; its output, stdout then stderr.
std::string runAsShown(const std::string& line, const fs::path& dir) {
    std::string words = line;
    std::string env = "unset GITHUB_ACTIONS; ";
    const std::string github = "GITHUB_ACTIONS=true ";
    if (words.rfind(github, 0) == 0) {
        env += "export GITHUB_ACTIONS=true; ";
        words = words.substr(github.size());
    }
    EXPECT_EQ(words.rfind("arena ", 0), 0u) << line;
    const std::string command = "cd " + quoted(dir.string()) + " && " + env + "exec " + quoted(ARENA_COMMAND) +
                                words.substr(5);
    test_support::RunProgram("/bin/sh", {"-c", command}, (dir / ".stdout").string(), (dir / ".stderr").string());
    return test_support::readFile(dir / ".stdout") + test_support::readFile(dir / ".stderr");
}

// --- CiWorkedExamples ---------------------------------------------------------------------------

class CiWorkedExamples : public testing::TestWithParam<std::string> {};

TEST_P(CiWorkedExamples, RunAsWrittenAndSayWhatThePageShows) {
    const std::vector<Example> examples = examplesOf(DOCS_DIR "/ci.md");
    const Example* example = nullptr;
    for (const Example& e : examples)
        if (e.name == GetParam()) example = &e;
    ASSERT_NE(example, nullptr) << "ci.md has no worked example \"" << GetParam() << "\"";
    test_support::TempDir temp;
    // The examples run in a checkout: its tests/scenarios, copied (nothing is written beside the
    // sources).
    fs::create_directories(temp.path / "tests");
    fs::copy(TESTS_SOURCE_DIR "/scenarios", temp.path / "tests" / "scenarios", fs::copy_options::recursive);
    for (const Example::Command& c : example->commands) {
        SCOPED_TRACE(c.line);
        if (!c.file.empty()) {
            std::ofstream(temp.path / c.file) << c.text;
            continue;
        }
        const std::string said = runAsShown(c.line, temp.path);
        std::istringstream lines(said);
        std::string got;
        std::size_t next = 0;
        while (next < c.shows.size() && std::getline(lines, got))
            if (std::regex_match(got, patternOf(c.shows[next]))) ++next;
        EXPECT_EQ(next, c.shows.size()) << "the page shows \"" << (next < c.shows.size() ? c.shows[next] : "")
                                        << "\" (its lines in this order); the command said:\n"
                                        << said;
    }
    if (GetParam() == "shards") {
        // The merge's JUnit holds every scenario once, within the schema's rules.
        const std::string xml = test_support::readFile(temp.path / "merged" / "junit.xml");
        EXPECT_EQ(test_support::JenkinsSchemaProblems(xml), std::vector<std::string>{}) << xml;
        std::size_t scenarios = 0;
        for (const auto& entry : fs::directory_iterator(TESTS_SOURCE_DIR "/scenarios"))
            scenarios += entry.path().extension() == ".scn" ? 1 : 0;
        EXPECT_EQ(test_support::ParseJunit(xml).suites.size(), scenarios);
        const nlohmann::json summary = nlohmann::json::parse(
            test_support::readFile(temp.path / "merged" / "summary.json"));
        EXPECT_EQ(summary["total"], scenarios);
        EXPECT_EQ(summary["merged"], nlohmann::json::array({"shard-1", "shard-2"}));
        for (const auto& s : summary["scenarios"])
            EXPECT_TRUE(fs::exists(temp.path / "merged" / s["folder"].get<std::string>() / "report.json"));
    }
}

INSTANTIATE_TEST_SUITE_P(Page, CiWorkedExamples, testing::Values("choosing", "shards", "github"));

// --- CiJunit ------------------------------------------------------------------------------------

class CiRun : public testing::Test {
protected:
    int Run(const std::vector<std::string>& args) {
        return test_support::RunProgram(ARENA_COMMAND, args, (dir / "stdout").string(), (dir / "stderr").string());
    }
    void Write(const std::string& name, const std::string& text) {
        fs::create_directories((dir / name).parent_path());
        std::ofstream(dir / name, std::ios::binary) << text;
    }
    std::string Read(const std::string& name) { return test_support::readFile(dir / name); }
    test_support::TempDir temp;
    const fs::path dir = temp.path;
};

// Testcases are named by the checks' words, unique within a suite; each says its line in its
// message; their times add up to the suite's; the suite says when and where; a refused scenario's
// suite holds the refusal; all within the Jenkins schema's rules.
TEST_F(CiRun, JunitSurvivesAnEditAndHoldsTheRefusal) {
    Write("suite/checks.scn", "mode freeplay\nwait 0.1\nexpect goals 0\nwait 0.1\nexpect goals 0\nexpect goals 5\n");
    Write("suite/bad.scn", "mode freeplay\njump 3\nwait 0.1\nfly away\n");
    Write("suite/sub/deeper.scn", "mode freeplay\nwait 0.1\nexpect var goal_reset_time 4000\n");
    Write("suite/deeper.goldens/ignored.scn", "not a scenario folder\n");
    EXPECT_EQ(Run({"run", (dir / "suite").string(), "--out", (dir / "out").string(), "-j", "2", "--size", "320x180",
                   "--junit", (dir / "junit.xml").string()}),
              1)
        << Read("stderr");
    const std::string xml = Read("junit.xml");
    EXPECT_EQ(test_support::JenkinsSchemaProblems(xml), std::vector<std::string>{}) << xml;
    const test_support::Junit j = test_support::ParseJunit(xml);
    ASSERT_EQ(j.suites.size(), 3u) << "subfolders are searched, *.goldens folders not\n" << xml;
    std::map<std::string, test_support::Suite> suites;
    for (const test_support::Suite& s : j.suites) suites[s.attributes.at("name")] = s;

    const test_support::Suite& checks = suites["checks"];
    ASSERT_EQ(checks.cases.size(), 3u) << xml;
    EXPECT_EQ(checks.cases[0].name, "expect goals 0");
    EXPECT_EQ(checks.cases[1].name, "expect goals 0 (2)");
    EXPECT_EQ(checks.cases[2].name, "expect goals 5");
    EXPECT_EQ(checks.cases[2].outcome, "failure");
    EXPECT_EQ(checks.cases[2].message.rfind("line 6: ", 0), 0u) << checks.cases[2].message;
    EXPECT_TRUE(
        std::regex_match(checks.attributes.at("timestamp"), std::regex("[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9:]{8}")));
    EXPECT_FALSE(checks.attributes.at("hostname").empty());
    EXPECT_NE(xml.find("<failure type=\"expect goals\" message=\"line 6: "), std::string::npos) << xml;

    const test_support::Suite& bad = suites["bad"];
    ASSERT_EQ(bad.cases.size(), 1u) << xml;
    EXPECT_EQ(bad.cases[0].name, "the run");
    EXPECT_EQ(bad.cases[0].outcome, "error");
    EXPECT_NE(xml.find("<error type=\"refused\""), std::string::npos) << xml;
    EXPECT_NE(bad.cases[0].message.find("bad.scn:2:"), std::string::npos) << "the refusal's file and line";
    EXPECT_NE(bad.cases[0].text.find("bad.scn:4:"), std::string::npos) << "every line the reader refused\n"
                                                                       << bad.cases[0].text;
    EXPECT_NE(bad.cases[0].text.find("jump"), std::string::npos) << bad.cases[0].text;
}

// The schema's rules catch what they are there for: a file that breaks them is named.
TEST(CiJunitSchema, TheRulesFindWhatBreaksThem) {
    struct Case {
        const char* xml;
        const char* problem;
    };
    for (
        const Case& c : std::vector<Case>{
            {"<testsuites><testsuite tests=\"0\"/></testsuites>", "lacks the required attribute name"},
            {"<testsuites><testsuite name=\"a\" tests=\"1\"><testcase name=\"x\" line=\"3\"/></testsuite></testsuites>",
             "attribute line is not allowed"},
            {"<testsuites><testsuite name=\"a\" tests=\"2\"><testcase name=\"x\"/></testsuite></testsuites>",
             "tests=\"2\" but it holds 1"},
            {"<testsuites><testsuite name=\"a\" tests=\"2\"><testcase name=\"x\"/><testcase name=\"x\"/></testsuite></testsuites>",
             "two testcases are named"},
            {"<testsuites><testsuite name=\"a\" tests=\"1\" time=\"1.000\"><testcase name=\"x\" time=\"0.500\"/></testsuite></testsuites>",
             "is not its testcases' times added up"},
            {"<testsuites><testsuite name=\"a\" tests=\"1\"><testcase name=\"x\"><failure/><skipped/></testcase></testsuite></testsuites>",
             "out of order"},
            {"<testsuites><testsuite name=\"a\" tests=\"1\" timestamp=\"yesterday\"><testcase name=\"x\"/></testsuite></testsuites>",
             "is not ISO 8601"},
        }) {
        const std::vector<std::string> problems = test_support::JenkinsSchemaProblems(c.xml);
        bool found = false;
        for (const std::string& p : problems) found = found || p.find(c.problem) != std::string::npos;
        EXPECT_TRUE(found) << c.xml << " should break: " << c.problem;
    }
}

// --- CiQuiet ------------------------------------------------------------------------------------

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST_F(CiRun, QuietSaysTheVerdictAndWhereTheOutputsAreAndWhatFailed) {
    // The demo: 33 checks, a hundred lines without --quiet; and a rerun in its folder, which
    // removes what the first run wrote in one line.
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(Run({"run", "demo", "--out", (dir / "demo").string(), "--quiet"}), 0) << Read("stderr");
        const std::vector<std::string> lines = linesOf(Read("stdout"));
        EXPECT_LE(lines.size(), 5u) << Read("stdout");
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), "arena: PASSED");
        EXPECT_NE(Read("stdout").find("arena: outputs in " + (dir / "demo").string() + "/: "), std::string::npos)
            << Read("stdout");
    }
    ASSERT_EQ(Run({"run", "demo", "--out", (dir / "demo").string()}), 0);
    std::size_t removed = 0;
    for (const std::string& line : linesOf(Read("stdout"))) removed += line.find("arena: removed ") == 0;
    EXPECT_EQ(removed, 1u) << "one line with a count\n" << Read("stdout");

    Write("fails.scn", "mode freeplay\nwait 0.1\nexpect goals 0\nexpect goals 2\n");
    ASSERT_EQ(Run({"run", (dir / "fails.scn").string(), "--out", (dir / "fails").string(), "--quiet"}), 1);
    const std::vector<std::string> lines = linesOf(Read("stdout"));
    EXPECT_LE(lines.size(), 6u) << Read("stdout");
    EXPECT_EQ(lines.back(), "arena: FAILED");
    EXPECT_NE(Read("stdout").find("arena: FAILED line 4: expect goals 2"), std::string::npos) << Read("stdout");
    EXPECT_NE(Read("stdout").find("arena: to run it again: "), std::string::npos) << Read("stdout");
    EXPECT_EQ(Read("stdout").find("line 3"), std::string::npos) << "a check that held is not said\n" << Read("stdout");
}

// A folder run on a terminal: the progress line is cleared before the summary, so the verdict is
// the last thing on the screen.
TEST_F(CiRun, OnATerminalTheVerdictIsTheLastLine) {
    Write("suite/a.scn", "mode freeplay\nwait 0.1\nexpect goals 0\n");
    Write("suite/b.scn", "mode freeplay\nwait 0.1\nexpect goals 3\n");
    const std::string command = quoted(ARENA_COMMAND) + " run " + quoted((dir / "suite").string()) + " --out " +
                                quoted((dir / "out").string()) + " -j 2 --size 320x180";
    test_support::RunProgram("/usr/bin/script", {"-q", "-e", "-c", command, "/dev/null"}, (dir / "stdout").string(),
                             (dir / "stderr").string());
    std::string said = Read("stdout");
    // What a terminal shows last: after the last line feed, a carriage return and "erase the line"
    // leave nothing of the progress line.
    while (!said.empty() && (said.back() == '\n' || said.back() == '\r')) said.pop_back();
    const std::size_t last = said.rfind('\n');
    std::string shown = said.substr(last == std::string::npos ? 0 : last + 1);
    const std::size_t erased = shown.rfind("\r\x1b[K");
    if (erased != std::string::npos) shown = shown.substr(erased + 4);
    EXPECT_EQ(shown, "arena: FAILED") << said;
}

}  // namespace
