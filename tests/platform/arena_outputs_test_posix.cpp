// What `arena run` and `arena play` write and print, as processes: the report says "in progress"
// from the run's first moment (a run killed mid-way leaves that, never an earlier verdict), files
// that options name are checked before anything runs, a closed output does not cost the outputs,
// and what plugins and scripts say reaches the terminal escaped and bounded.
//
// Index
//  - helpers                 a bounded run of the command, with its output in a file or a closed pipe
//  - ArenaOutputsPosix       run: the report in progress; options that name one file; settings files
//                            that are not text; a closed output; planted links and reports; escapes;
//                            a flood; a 1 MB step
//  - ArenaOutputsPosix       play: every output checked at start, named with its option
//  - OutputFilesChecksPosix  outputFileProblem: folders, FIFOs, devices, missing folders, files that
//                            are fine
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "arena/base/files.h"
#include "arena/session/output_files.h"
#include "support/files.h"
#include "support/play_fixture.h"  // Process, realSeconds, pause
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using test_support::Process;
using test_support::readFile;
using test_support::readJson;

// --- outputFileProblem --------------------------------------------------------------------------

TEST(OutputFilesChecksPosix, WhatCannotBeWrittenIsNamedAndWhatCanIsLeftAsItWas) {
    test_support::TempDir dir;
    fs::create_directories(dir.path / "folder");
    std::ofstream(dir.path / "existing.json") << "kept";
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
    EXPECT_EQ(arena::outputFileProblem(dir.file("folder")), "it is a directory");
    EXPECT_EQ(arena::outputFileProblem(dir.file("fifo")), "it is a FIFO, not a regular file");
    EXPECT_EQ(arena::outputFileProblem("/dev/zero"), "it is not a regular file");
    EXPECT_NE(arena::outputFileProblem(dir.file("missing/report.json")), "");
    EXPECT_NE(arena::outputFileProblem(dir.file("existing.json/report.json")), "");
    EXPECT_EQ(arena::outputFileProblem(dir.file("existing.json")), "");
    EXPECT_EQ(arena::outputFileProblem(dir.file("new.json")), "");
    std::ifstream in(dir.path / "existing.json");
    std::string text;
    in >> text;
    EXPECT_EQ(text, "kept");
    EXPECT_FALSE(fs::exists(dir.path / "new.json")) << "a file made by the check is removed again";
    EXPECT_FALSE(fs::exists(dir.path / "new.json.saving"));
}

#ifdef ARENA_COMMAND

// --- helpers ------------------------------------------------------------------------------------

// Runs `arena ARGS` with its standard output a pipe whose reading end is already closed (what
// `arena run ... | head` becomes once head has read its lines); stderr goes to `errFile`. The exit
// code, -1 for a signal, -2 when it did not end within `seconds` (then it is killed).
int runIntoClosedPipe(const std::vector<std::string>& args, const std::string& errFile, double seconds) {
    std::vector<char*> argv{const_cast<char*>(ARENA_COMMAND)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int fds[2];
    if (::pipe(fds) != 0) return -3;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (err < 0 || ::dup2(fds[1], 1) < 0 || ::dup2(err, 2) < 0) ::_exit(127);
        ::signal(SIGPIPE, SIG_DFL);  // as a shell starts a command
        ::execv(ARENA_COMMAND, argv.data());
        ::_exit(127);
    }
    ::close(fds[0]);
    ::close(fds[1]);
    const double until = test_support::realSeconds() + seconds;
    int status = 0;
    while (::waitpid(child, &status, WNOHANG) == 0) {
        if (test_support::realSeconds() > until) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return -2;
        }
        test_support::pause(0.02);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class ArenaOutputsPosix : public ::testing::Test {
protected:
    // `arena ARGS` to its end within `seconds`, output in dir/out.log and dir/err.log.
    int Arena(std::vector<std::string> args, const std::vector<std::string>& env = {}, double seconds = 120.0) {
        args.insert(args.begin(), ARENA_COMMAND);
        std::string shell = "exec";
        for (const std::string& a : args) shell += " '" + a + "'";
        shell += " 2>'" + dir.file("err.log") + "'";
        Process p({"/bin/sh", "-c", shell}, env, dir.file("out.log"));
        if (!p.wait(seconds)) return -2;
        return p.exitCode();
    }
    std::string Out() { return readFile(dir.file("out.log")); }
    std::string Err() { return readFile(dir.file("err.log")); }
    std::string Write(const std::string& name, const std::string& text) {
        std::ofstream(dir.path / name, std::ios::binary) << text;
        return dir.file(name.c_str());
    }
    std::string Fixture(const char* name) { return std::string(FIXTURE_MODULE_DIR "/") + name + MODULE_SUFFIX; }

    test_support::TempDir dir;
    const fs::path out = dir.path / "out";
};

// --- run: the report in progress ----------------------------------------------------------------

// An earlier run's PASSED report and its snapshot go the moment a run begins; the report says "in
// progress" until the run ends, so a run killed mid-way leaves exactly that (and the files it may
// have written, which the next run removes).
TEST_F(ArenaOutputsPosix, ARunKilledMidWayLeavesAReportInProgressNeverAnEarlierVerdict) {
    fs::create_directories(out);
    Write("out/old.png", "x");
    Write("out/mine.txt", "kept");
    Write("out/report.json", R"({"scenario": "old.scn", "status": "finished", "passed": true, "exitCode": 0,
                                 "snapshots": [{"file": "old.png"}]})");
    const std::string longRun = Write("long.scn", "mode freeplay\nwait 36000\nsnapshot late\n");
    const pid_t run = ::fork();
    ASSERT_GE(run, 0);
    if (run == 0) {
        const int devnull = ::open("/dev/null", O_WRONLY);
        ::dup2(devnull, 1);
        ::execl(ARENA_COMMAND, ARENA_COMMAND, "run", longRun.c_str(), "--out", out.c_str(), "--size", "320x180",
                "--fps", "1", "--timeout", "120", "--quiet", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    Json report;
    int status = 0;
    const double until = test_support::realSeconds() + 60.0;
    while (test_support::realSeconds() < until && ::waitpid(run, &status, WNOHANG) == 0) {
        report = readJson(out / "report.json");
        if (report.is_object() && report.value("status", "") == "in progress") break;
        test_support::pause(0.01);
    }
    // A crash, as the system ends a process: nothing of the run's own code runs after this.
    ::kill(run, SIGKILL);
    ::waitpid(run, &status, 0);
    ASSERT_EQ(report.value("status", ""), "in progress") << report.dump();
    EXPECT_EQ(report["passed"], false);
    EXPECT_TRUE(report["exitCode"].is_null());
    EXPECT_EQ(report["scenario"], longRun);
    EXPECT_EQ(report["outputs"], Json::array({"late.png", "contact-sheet.png"}));
    EXPECT_FALSE(fs::exists(out / "old.png"));
    EXPECT_EQ(readFile(out / "mine.txt"), "kept");
    EXPECT_EQ(readJson(out / "report.json"), report) << "what the killed run leaves";

    // What the killed run may have written is removed by the next run, which finishes.
    Write("out/late.png", "half a picture");
    const std::string shortRun = Write("short.scn", "mode freeplay\nwait 0.1\nexpect var goal_reset_time 4000\n");
    EXPECT_EQ(Arena({"run", shortRun, "--out", out.string(), "--size", "320x180", "--quiet"}), 0) << Out() << Err();
    EXPECT_FALSE(fs::exists(out / "late.png"));
    report = readJson(out / "report.json");
    EXPECT_EQ(report.value("status", ""), "finished") << report.dump();
    EXPECT_EQ(report["passed"], true);
    EXPECT_EQ(report["exitCode"], 0);
    EXPECT_FALSE(report.contains("outputs"));
}

// --- run: options that name one file, settings files that are not text -------------------------

struct RunClash {
    const char* name;
    std::vector<std::string> options;  // {OUT} is the output folder, {DIR} the test's folder
    const char* message;               // in the refusal
};
void PrintTo(const RunClash& c, std::ostream* os) { *os << c.name; }

class ArenaOutputsRunRefusalsPosix : public ArenaOutputsPosix, public ::testing::WithParamInterface<RunClash> {};

// Refused before anything runs (exit 2), naming the option and the file; the file is left as it was.
TEST_P(ArenaOutputsRunRefusalsPosix, RefusedAtStartNamingTheOptionAndTheFile) {
    fs::copy_file(TREVANTO_MODULE_PATH, dir.path / "module.so");
    fs::create_symlink("module.so", dir.path / "link.cfg");
    fs::create_directories(out);
    Write("out/report.json", R"({"scenario": "old.scn", "passed": true, "snapshots": []})");
    Write("out/shot.png", "shot \"a picture\"");
    const std::string scenario = Write("snap.scn", "mode freeplay\nwait 0.1\nsnapshot shot\n");
    Write("script.sh", "#!/bin/sh\n// a comment, then a command\necho hello world\n");
    std::vector<std::string> args = {"run",    scenario,  "--out",    out.string(),
                                     "--size", "320x180", "--module", (dir.path / "module.so").string()};
    std::string named;
    for (std::string o : GetParam().options) {
        for (const auto& [key, value] :
             {std::pair<std::string, std::string>{"{OUT}", out.string()}, {"{DIR}", dir.path.string()}})
            if (const auto at = o.find(key); at != std::string::npos) o.replace(at, key.size(), value);
        if (o.rfind("--", 0) != 0 && named.empty()) named = o;
        args.push_back(o);
    }
    const std::string before = readFile(named);
    EXPECT_EQ(Arena(args), 2) << Out() << Err();
    EXPECT_NE(Err().find(GetParam().message), std::string::npos) << Err();
    EXPECT_NE(Err().find(named), std::string::npos) << Err();
    // (An earlier report is replaced by the refusal, whatever else names it.)
    if (fs::path(named) != out / "report.json") {
        EXPECT_EQ(readFile(named), before) << "the file is left as it was";
    }
    EXPECT_FALSE(fs::exists(out / "shot.png") && readFile(out / "shot.png") != "shot \"a picture\"");
    const Json report = readJson(out / "report.json");
    EXPECT_EQ(report["passed"], false) << "the earlier report is replaced by the refusal";
}

INSTANTIATE_TEST_SUITE_P(
    Run, ArenaOutputsRunRefusalsPosix,
    ::testing::Values(
        RunClash{"ConfigIsTheReport", {"--config", "{OUT}/report.json"}, "--config"},
        RunClash{"ConfigIsASnapshot", {"--config", "{OUT}/shot.png"}, "is also the output shot.png"},
        RunClash{"ConfigIsTheModule", {"--config", "{DIR}/module.so"}, "is not a text file"},
        RunClash{"ConfigThroughALinkIsTheModule", {"--config", "{DIR}/link.cfg"}, "is not a text file"},
        RunClash{"ConfigIsTheScenario",
                 {"--config", "{DIR}/snap.scn"},
                 "it is not a settings file: line 1, \"mode freeplay\", is neither a setting nor a comment"},
        RunClash{"ConfigIsAScript", {"--config", "{DIR}/script.sh"}, "it is not a settings file: line 1"}));

// --- run: a closed output -----------------------------------------------------------------------

// `arena run ... | head`: once nobody reads the output, the run still ends with its own exit status
// and writes its report.
TEST_F(ArenaOutputsPosix, AClosedOutputStopsThePrintingNotTheRun) {
    const std::string scenario = Write("ok.scn",
                                       "mode freeplay\nwait 0.2\nsnapshot one\nexpect var goal_reset_time 4000\n");
    EXPECT_EQ(runIntoClosedPipe({"run", scenario, "--out", out.string(), "--size", "320x180"}, dir.file("err.log"),
                                120.0),
              0)
        << Err();
    const Json report = readJson(out / "report.json");
    EXPECT_EQ(report.value("status", ""), "finished");
    EXPECT_EQ(report["passed"], true);
    EXPECT_TRUE(fs::exists(out / "one.png"));
    EXPECT_TRUE(fs::exists(out / "contact-sheet.png"));
    const std::string failing = Write("bad.scn", "mode freeplay\nwait 0.1\nexpect var goal_reset_time 3\n");
    EXPECT_EQ(runIntoClosedPipe({"run", failing, "--out", out.string(), "--size", "320x180"}, dir.file("err.log"),
                                120.0),
              1)
        << Err();
    EXPECT_EQ(readJson(out / "report.json")["passed"], false);
}

// --- run: outputs stay in their folder -----------------------------------------------------------

// Links planted in the folder under the names the run writes are replaced by the run's own files,
// and what they name outside the folder is left alone.
TEST_F(ArenaOutputsPosix, PlantedLinksAreReplacedNotFollowed) {
    const std::string scenario = Write("ok.scn", "mode freeplay\nwait 0.1\nsnapshot one\n");
    fs::create_directories(out);
    for (const char* name : {"one.png", "contact-sheet.png", "report.json"}) {
        const std::string victim = Write(std::string("outside-") + name, "not the arena's");
        fs::create_symlink(victim, out / name);
    }
    EXPECT_EQ(Arena({"run", scenario, "--out", out.string(), "--size", "320x180"}), 0) << Out() << Err();
    for (const char* name : {"one.png", "contact-sheet.png", "report.json"}) {
        EXPECT_FALSE(fs::is_symlink(out / name)) << name;
        EXPECT_TRUE(fs::is_regular_file(out / name)) << name;
        EXPECT_EQ(readFile(dir.path / (std::string("outside-") + name)), "not the arena's") << name;
    }
    EXPECT_EQ(readJson(out / "report.json").value("status", ""), "finished");
}

// A report planted in the folder names files the arena never writes: the run removes only the
// pictures it names, never another file (nor one outside the folder).
TEST_F(ArenaOutputsPosix, APlantedReportRemovesNothingButPictures) {
    const std::string scenario = Write("ok.scn", "mode freeplay\nwait 0.1\n");
    fs::create_directories(out);
    std::ofstream(out / "notes.md") << "mine";
    std::ofstream(out / "old.png") << "an earlier picture";
    Write("outside.png", "mine too");
    std::ofstream(out / "report.json") << R"({"scenario": "x.scn", "snapshots": [{"file": "notes.md"},
        {"file": "old.png"}], "outputs": ["notes.md", "../outside.png", "report.json"]})";
    EXPECT_EQ(Arena({"run", scenario, "--out", out.string(), "--size", "320x180"}), 0) << Out() << Err();
    EXPECT_EQ(readFile(out / "notes.md"), "mine");
    EXPECT_EQ(readFile(dir.path / "outside.png"), "mine too");
    EXPECT_FALSE(fs::exists(out / "old.png")) << "a picture an earlier run listed goes";
}

// --- run: what reaches the terminal -------------------------------------------------------------

// Escape sequences from a plugin (its log, its canvas) and from a script reach the terminal as
// visible text, never as control bytes; the report keeps the text as it was.
TEST_F(ArenaOutputsPosix, EscapeSequencesReachTheTerminalEscaped) {
    const std::string scenario = Write("esc.scn", "mode freeplay\nwait 0.1\nconsole say\x1b]0;script title\x07\n");
    EXPECT_EQ(Arena({"run", scenario, "--out", out.string(), "--size", "320x180", "--module", Fixture("noisy_log")},
                    {"NOISY_LOG=escapes"}),
              1)
        << Out() << Err();
    const std::string said = Out() + Err();
    EXPECT_NE(said.find("noisy: \\x1B]0;owned title\\x07\\x1B[31mred\\x1B[0m \\u{009B}2J done"), std::string::npos)
        << said;
    EXPECT_NE(said.find("console say\\x1B]0;script title\\x07"), std::string::npos) << said;
    for (const char control : {'\x1b', '\x07'}) EXPECT_EQ(said.find(control), std::string::npos) << said;
    EXPECT_EQ(said.find("\xc2\x9b"), std::string::npos) << said;
    const Json report = readJson(out / "report.json");
    EXPECT_NE(report.dump().find("\\u001b]0;owned title"), std::string::npos);
}

// A plugin that logs 100,000 lines of 1 KB in one frame: the report keeps a bounded part and says
// how much it dropped; the terminal says so too. A flood of errors is listed up to a bound.
TEST_F(ArenaOutputsPosix, AFloodOfLogLinesIsBoundedAndCounted) {
    const std::string scenario = Write("flood.scn", "mode freeplay\nwait 0.1\n");
    EXPECT_EQ(Arena({"run", scenario, "--out", out.string(), "--size", "320x180", "--quiet", "--module",
                     Fixture("noisy_log")},
                    {"NOISY_LOG=flood"}),
              0)
        << Err();
    EXPECT_LT(fs::file_size(out / "report.json"), 16u << 20);
    const Json report = readJson(out / "report.json");
    ASSERT_TRUE(report.is_object());
    const std::size_t dropped = report["consoleDropped"]["lines"].get<std::size_t>();
    std::size_t kept = 0;
    for (const Json& e : report["timeline"])
        if (e["kind"] == "log" && e["text"].get<std::string>().size() == 1024) ++kept;
    EXPECT_GT(dropped, 0u);
    EXPECT_EQ(kept + dropped, 100000u) << "every line is kept or counted";
    EXPECT_GE(report["consoleDropped"]["bytes"].get<std::size_t>(), dropped * 1024);
    EXPECT_LT(Out().size(), 64u << 10) << "--quiet echoes none of it";

    // 1,200 errors in one frame: the first 1,000 are listed, the rest counted in one more entry.
    const std::string errors = Write("errors.scn", "mode freeplay\nwait 0.1\n");
    EXPECT_EQ(Arena({"run", errors, "--out", out.string(), "--size", "320x180", "--quiet", "--module",
                     Fixture("noisy_log")},
                    {"NOISY_LOG=throws"}),
              1)
        << Err();
    const Json failed = readJson(out / "report.json");
    ASSERT_EQ(failed["problems"].size(), 1001u);
    EXPECT_NE(failed["problems"][0].get<std::string>().find("noisy: a drawable threw"), std::string::npos);
    EXPECT_EQ(failed["problems"][1000], "200 more errors from the plugins and the console, not listed here");
}

// A 1 MB console line in a script is shown whole at most once (the console's answer quoting it),
// and not at all with --quiet; the report keeps it whole.
TEST_F(ArenaOutputsPosix, AOneMegabyteStepIsEchoedOnceAtMost) {
    const std::string huge(1'000'000, 'q');
    const std::string scenario = Write("huge.scn", "mode freeplay\nconsole " + huge + "\n");
    EXPECT_EQ(Arena({"run", scenario, "--out", out.string(), "--size", "320x180", "--quiet"}), 1) << Err();
    EXPECT_LT(Out().size() + Err().size(), 64u << 10);
    EXPECT_NE(Out().find("FAILED line 2: console qqqq"), std::string::npos);
    EXPECT_EQ(Arena({"run", scenario, "--out", out.string(), "--size", "320x180"}), 1) << Err();
    EXPECT_LT(Out().size() + Err().size(), 2 * huge.size());
    const Json report = readJson(out / "report.json");
    EXPECT_EQ(report["expectations"][0]["step"], "console " + huge);
}

// --- play: every output checked at start --------------------------------------------------------

struct PlayCheck {
    const char* name;
    std::vector<std::string> options;  // {DIR}: the test's folder
    const char* message;               // after "arena play: OPTION PATH: "
};
void PrintTo(const PlayCheck& c, std::ostream* os) { *os << c.name; }

class ArenaOutputsPlayChecksPosix : public ArenaOutputsPosix, public ::testing::WithParamInterface<PlayCheck> {};

// Named at start, before a window opens (there is no display here: a check that came later would
// say that instead), with the option and the path; a FIFO does not hold the session.
TEST_P(ArenaOutputsPlayChecksPosix, EveryOutputIsCheckedAtStartAndNamed) {
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
    fs::create_directories(dir.path / "folder");
    fs::copy_file(TREVANTO_MODULE_PATH, dir.path / "module.so");
    std::vector<std::string> args = {"play", "--module", (dir.path / "module.so").string()};
    std::string first;
    for (std::string o : GetParam().options) {
        if (const auto at = o.find("{DIR}"); at != std::string::npos) o.replace(at, 5, dir.path.string());
        if (first.empty() && o.rfind("--", 0) == 0) first = o;
        args.push_back(o);
    }
    EXPECT_EQ(Arena(args, {"DISPLAY=", "WAYLAND_DISPLAY="}, 30.0), 2) << Err();
    std::string message = GetParam().message;
    if (const auto at = message.find("{DIR}"); at != std::string::npos) message.replace(at, 5, dir.path.string());
    EXPECT_NE(Err().find(message), std::string::npos) << Err();
    EXPECT_NE(Err().find(first), std::string::npos) << Err();
    EXPECT_EQ(Err().find("display"), std::string::npos) << "checked before the window: " << Err();
    EXPECT_EQ(readFile(dir.path / "module.so"), readFile(TREVANTO_MODULE_PATH));
}

INSTANTIATE_TEST_SUITE_P(
    Play, ArenaOutputsPlayChecksPosix,
    ::testing::Values(
        PlayCheck{"ReportIsAFifo", {"--report", "{DIR}/fifo"}, "--report {DIR}/fifo: it is a FIFO"},
        PlayCheck{"ScreenshotIsAFifo", {"--screenshot", "{DIR}/fifo"}, ": it is a FIFO"},
        PlayCheck{"RecordIsAFifo", {"--record", "{DIR}/fifo"}, "--record {DIR}/fifo: it is a FIFO"},
        PlayCheck{"RecordIsADevice", {"--record", "/dev/null"}, "--record /dev/null: it is not a regular file"},
        PlayCheck{"RecordInAFolderThatIsNotThere", {"--record", "{DIR}/missing/take.scn"}, "missing does not exist"},
        PlayCheck{"StateIsAFolder", {"--state", "{DIR}/folder"}, ": it is a directory"},
        PlayCheck{"ReportInAFolderThatIsNotThere",
                  {"--report", "{DIR}/missing/report.json"},
                  "No such file or directory"},
        PlayCheck{"ReportAndScreenshotOnOneFile",
                  {"--report", "{DIR}/same", "--screenshot", "{DIR}/same"},
                  "--report and --screenshot name one file"},
        PlayCheck{"StateIsTheModule", {"--state", "{DIR}/module.so"}, "--module and --state name one file"},
        PlayCheck{"ConfigIsTheModule", {"--config", "{DIR}/module.so"}, "is not a text file"}));

// A DISPLAY that names no X server: refused in one line that names it and how to start one, and no
// session runs unseen (no report is written, the exit status is "could not start").
TEST_F(ArenaOutputsPosix, ADisplayThatNamesNoServerIsRefusedInOneLine) {
    int number = 900;
    while (fs::exists("/tmp/.X11-unix/X" + std::to_string(number)) ||
           fs::exists("/tmp/.X" + std::to_string(number) + "-lock"))
        ++number;
    const std::string display = ":" + std::to_string(number);
    EXPECT_EQ(Arena({"play", "--exit-after", "2", "--report", dir.file("report.json")},
                    {"DISPLAY=" + display, "WAYLAND_DISPLAY="}, 30.0),
              2)
        << Err();
    const std::string said = "arena play: DISPLAY=" + display +
                             " names no X server (nothing answers at /tmp/.X11-unix/X" + std::to_string(number) +
                             "): start one, e.g. `Xvfb " + display + " &`";
    const std::string err = Err();
    EXPECT_EQ(err.rfind(said, 0), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_FALSE(fs::exists(dir.path / "report.json"));
}

#endif  // ARENA_COMMAND

}  // namespace
