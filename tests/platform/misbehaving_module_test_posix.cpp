// A module that misbehaves in each slot, run by the `arena` command as a real process: exit status,
// what stderr and stdout say, and the report, for every behaviour and slot in one table; `arena
// play` ended by SIGTERM/SIGINT or its time limit while a plugin call hangs, on a display of its own.
//
// Index
//  - running      the command with MISBEHAVE set, bounded in time; its output and report
//  - the table    behaviour x slot (plugin calls, static initialiser and destructor, a module thread) ->
//                 exit status, message, report (`arena run`: the verdict of the run's parent process)
//  - threads and the seed  a module thread left running at unload, a module whose random device
//                 the host cannot serve, reads of the device from two threads: stdout, stderr, report
//  - live         `arena play`: signals and --exit-after while a call hangs, exit() in the window (the
//                 report and the recording written), SIGTERM while a scenario plays
//  - live ends    `arena play` ended by a crash, _exit, a hang outside plugin calls or kill -9 of the
//                 session's process: the parent's report, the recording cut where the session ended
//
// The module is tests/fixtures/misbehaving.cpp; every run is bounded (a run that does not end
// fails its test and is killed).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "arena/platform/platform.h"
#include "support/files.h"
#include "support/junit_reader.h"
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
constexpr double kBound = 60.0;  // seconds any one command may take before the test gives up
// Under AddressSanitizer a segmentation fault goes on to the sanitizer's own handler (the arena's
// notice hands it on), which reports it and exits with a failure status instead.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitizerTakesFaults = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitizerTakesFaults = true;
#else
constexpr bool kSanitizerTakesFaults = false;
#endif
#else
constexpr bool kSanitizerTakesFaults = false;
#endif

bool listed(const Json& list, const std::string& text) {
    if (!list.is_array()) return false;
    for (const Json& item : list)
        if (item.is_string() && item.get<std::string>().find(text) != std::string::npos) return true;
    return false;
}

// --- the table -----------------------------------------------------------------------------------

struct RunCase {
    const char* order;    // MISBEHAVE
    int exitCode;         // the command's exit status
    const char* message;  // in the output (both streams)
    // In report.json's problems; null: not checked (the run was refused, or two ends race).
    const char* problem;
};

std::ostream& operator<<(std::ostream& o, const RunCase& c) { return o << c.order; }

// How the arena names the calls.
#define CALL(what) "plugin 1 \"Misbehaving Fixture\", " what
// What the run's parent says when the run's process ended before its report was finished.
#define UNFINISHED "the run did not finish: its process "
#define SEGV "was ended by SIGSEGV (Segmentation fault) during "
#define ABRT "was ended by SIGABRT (Aborted) during "
#define LOADING "loading the module (its static initialisers, onLoad)"
#define UNLOADING "unloading the module (onUnload, deleteMe, its static destructors)"
#define LINE "scenario line "

const RunCase kRunCases[] = {
    // throw: the error, the slot is not called again, the run goes on and fails.
    {"throw@onload", 2, "onLoad threw: misbehaving in onload; the module was unloaded again", nullptr},
    {"throw@drawable", 1, "A drawable threw: misbehaving in drawable", "A drawable threw: misbehaving in drawable"},
    {"throw@timeout", 1, "A timeout callback threw: misbehaving in timeout", "A timeout callback threw"},
    {"throw@settings", 1, "The settings page threw: misbehaving in settings", "The settings page threw"},
    {"throw@window", 1, "The window threw: misbehaving in window", "The window threw"},
    {"throw@onunload", 1, "onUnload threw: misbehaving in onunload", "onUnload threw"},
    {"open@settings", 1, "The settings page returned with 4 Dear ImGui scope(s) still open", "still open"},
    {"open@window", 1, "The window returned with 5 Dear ImGui scope(s) still open", "still open"},
    // exit(): a failure with the call that was running, whatever the status.
    {"exit0@onload", 1, "arena: the module called exit(0) during a plugin call: " CALL("onLoad"),
     "the module called exit(0) during a plugin call: " CALL("onLoad")},
    {"exit0@drawable", 1, "arena: the module called exit(0) during a plugin call: " CALL("A drawable"),
     "the module called exit(0) during a plugin call: " CALL("A drawable") " (scenario line"},
    {"exit0@timeout", 1, "arena: the module called exit(0) during a plugin call: " CALL("A timeout callback"),
     "exit(0) during a plugin call: " CALL("A timeout callback")},
    {"exit0@settings", 1, "arena: the module called exit(0) during a plugin call: " CALL("The settings page"),
     "exit(0) during a plugin call: " CALL("The settings page")},
    {"exit0@window", 1, "arena: the module called exit(0) during a plugin call: " CALL("The window"),
     "exit(0) during a plugin call: " CALL("The window")},
    {"exit3@onunload", 1, "arena: the module called exit(3) during a plugin call: " CALL("onUnload"),
     "exit(3) during a plugin call: " CALL("onUnload")},
    // hang, with --timeout 3: the watchdog ends the run.
    {"hang@onload", 1, "arena: a plugin call did not return within the time limit (it has run",
     "did not return within the time limit (it has run"},
    {"hang@drawable", 1, "did not return within the time limit (it has run", "s): " CALL("A drawable")},
    {"hang@timeout", 1, "did not return within the time limit (it has run", "s): " CALL("A timeout callback")},
    {"hang@settings", 1, "did not return within the time limit (it has run", "s): " CALL("The settings page")},
    {"hang@window", 1, "did not return within the time limit (it has run", "s): " CALL("The window")},
    {"hang@onunload", 1, "did not return within the time limit (it has run", "s): " CALL("onUnload")},
    // Fatal signals: which call was running (the run's own notice), then what the parent saw.
    {"segv@onload", 1, "arena: SIGSEGV (segmentation fault) during a plugin call: " CALL("onLoad"),
     UNFINISHED SEGV LOADING},
    {"segv@drawable", 1, "arena: SIGSEGV (segmentation fault) during a plugin call: " CALL("A drawable"),
     UNFINISHED SEGV LINE},
    {"segv@settings", 1, "during a plugin call: " CALL("The settings page"), UNFINISHED SEGV LINE "1 (settings open"},
    {"segv@window", 1, "during a plugin call: " CALL("The window"), UNFINISHED SEGV LINE},
    {"abort@timeout", 1, "arena: SIGABRT (abort) during a plugin call: " CALL("A timeout callback"),
     UNFINISHED ABRT LINE},
    {"abort@onunload", 1, "arena: SIGABRT (abort) during a plugin call: " CALL("onUnload"), UNFINISHED ABRT UNLOADING},
    // Ends no exit hook sees, in a plugin call: the parent says how and during what.
    {"_exit0@drawable", 1, "arena: " UNFINISHED "exited with status 0 during " LINE,
     UNFINISHED "exited with status 0 during " LINE},
    {"quickexit0@timeout", 1, "arena: " UNFINISHED "exited with status 0 during " LINE,
     UNFINISHED "exited with status 0 during " LINE},
    // Module code outside plugin calls: static initialisers and destructors, a module thread.
    {"exit0@init", 1, "arena: " UNFINISHED "exited with status 0 during " LOADING,
     UNFINISHED "exited with status 0 during " LOADING},
    {"_exit0@init", 1, "arena: " UNFINISHED "exited with status 0 during " LOADING,
     UNFINISHED "exited with status 0 during " LOADING},
    {"segv@init", 1, "arena: " UNFINISHED SEGV LOADING, UNFINISHED SEGV LOADING},
    {"hang@init", 1, "arena: " UNFINISHED "was killed: the run did not end within --timeout 3 s",
     "did not end within --timeout 3 s (and 5 s to end itself) during " LOADING},
    {"exit0@fini", 1, "arena: " UNFINISHED "exited with status 0 during " UNLOADING,
     UNFINISHED "exited with status 0 during " UNLOADING},
    {"_exit0@fini", 1, "arena: " UNFINISHED "exited with status 0 during " UNLOADING,
     UNFINISHED "exited with status 0 during " UNLOADING},
    {"segv@fini", 1, "arena: " UNFINISHED SEGV UNLOADING, UNFINISHED SEGV UNLOADING},
    {"hang@fini", 1, "arena: " UNFINISHED "was killed: the run did not end within --timeout 3 s",
     "did not end within --timeout 3 s (and 5 s to end itself) during " UNLOADING},
    // A module thread: the main thread may be inside a plugin call when it strikes, so only the
    // verdict is certain for exit(); a fault ends the process by its signal either way.
    {"exit0@thread", 1, "arena: FAILED", nullptr},
    {"_exit0@thread", 1, "arena: " UNFINISHED "exited with status 0 during ",
     UNFINISHED "exited with status 0 during "},
    {"segv@thread", 1, "arena: " UNFINISHED SEGV, UNFINISHED SEGV},
    // Module code run at the process's exit, after the module was closed: the fault is put on it.
    {"onexit@onload", 1, "arena: the fault is in the memory of the unloaded module of plugin 1 \"Misbehaving Fixture\"",
     UNFINISHED},
    // Behaving: the same script passes.
    {"none@drawable", 0, "arena: PASSED", nullptr},
};

class MisbehavingRunPosix : public testing::TestWithParam<RunCase> {};

TEST_P(MisbehavingRunPosix, ExitStatusMessageAndReport) {
    const RunCase& c = GetParam();
    test_support::TempDir temp;
    const fs::path out = temp.path / "out";
    const fs::path script = temp.path / "faults.scn";
    // The settings window on the module's page; the module opens its own window at 0.05 s.
    std::ofstream(script) << "settings open \"Misbehaving\"\nwait 0.5\n";
    // The folder holds a passing report of an earlier run, which no end of this one may leave.
    fs::create_directories(out);
    std::ofstream(out / "report.json") << R"({"status": "finished", "passed": true, "exitCode": 0})";
    // So does an earlier run's JUnit file: however the run ends, CI reads this run's.
    const fs::path junit = temp.path / "junit.xml";
    std::ofstream(junit) << R"(<testsuites><testsuite name="faults" tests="0" failures="0" errors="0"/></testsuites>)";
    std::vector<std::string> argv = {ARENA_COMMAND, "run",        script.string(), "--module",    kModule,
                                     "--out",       out.string(), "--junit",       junit.string()};
    // A time limit only where the module hangs, or where its own thread ends the process: exit()
    // from a thread runs the exit handlers beside the main thread, which can leave the process stuck
    // in them (under AddressSanitizer it does), and then the supervising parent's limit ends it. A
    // busy machine may take longer over the rest.
    const std::string order = c.order;
    if (order.rfind("hang@", 0) == 0 || order.find("@thread") != std::string::npos)
        argv.insert(argv.end(), {"--timeout", "3"});
    Process p(argv, {std::string("MISBEHAVE=") + c.order}, (temp.path / "output").string());
    ASSERT_TRUE(p.wait(kBound)) << c.order << " did not end";
    const std::string output = readFile(temp.path / "output");
    // Under AddressSanitizer a fault is the sanitizer's to report: it exits with a status of its own.
    const bool sanitizerTook = kSanitizerTakesFaults && std::string(c.order).rfind("segv@", 0) == 0;
    EXPECT_EQ(p.endSignal(), 0) << output;
    EXPECT_EQ(p.exitCode(), c.exitCode) << output;
    if (!sanitizerTook) {
        EXPECT_NE(output.find(c.message), std::string::npos) << output;
    }
    if (c.exitCode == 1) {
        EXPECT_NE(output.find("arena: FAILED"), std::string::npos) << output;
    }
    const Json report = readJson(out / "report.json");
    ASSERT_TRUE(report.is_object()) << output;
    if (c.problem && !sanitizerTook) {
        EXPECT_EQ(report["exitCode"], 1);
        EXPECT_TRUE(listed(report["problems"], c.problem)) << report["problems"].dump(1);
    }
    // What the report says of the run's end: a refusal, a finished run, or a run that did not
    // finish (the module ended it, or its process ended before the report was finished).
    const bool unfinished = order.rfind("exit", 0) == 0 || order.rfind("hang", 0) == 0 ||
                            (c.problem && std::string(c.problem).rfind(UNFINISHED, 0) == 0) ||
                            order.find("@init") != std::string::npos || order.find("@fini") != std::string::npos ||
                            order.find("@thread") != std::string::npos;
    const char* status = c.exitCode == 2 ? "refused" : unfinished ? "did not finish" : "finished";
    EXPECT_EQ(report["status"], status) << output;
    EXPECT_EQ(report["passed"], c.exitCode == 0) << output;

    // The JUnit file says the same: the scenario as a suite, what ended the run an <error>.
    const test_support::Junit j = test_support::ParseJunit(readFile(junit));
    ASSERT_TRUE(j.wellFormed) << j.error << "\n" << readFile(junit);
    ASSERT_EQ(j.suites.size(), 1u);
    const test_support::Suite& suite = j.suites[0];
    EXPECT_EQ(suite.attributes.at("name"), "faults");
    EXPECT_EQ(suite.attributes.at("errors"), c.exitCode == 0 ? "0" : "1") << readFile(junit);
    if (c.exitCode == 0) return;
    const test_support::Testcase* ended = nullptr;
    for (const test_support::Testcase& t : suite.cases)
        if (t.name == "the run") ended = &t;
    ASSERT_NE(ended, nullptr) << readFile(junit);
    EXPECT_EQ(ended->outcome, "error");
    if (unfinished) {
        EXPECT_NE(ended->text.find("the run did not finish (status \"did not finish\")"), std::string::npos)
            << ended->text;
    }
    if (c.problem && !sanitizerTook) {
        EXPECT_NE(ended->text.find(c.problem), std::string::npos) << ended->text;
    }
}

INSTANTIATE_TEST_SUITE_P(BehaviourBySlot, MisbehavingRunPosix, testing::ValuesIn(kRunCases),
                         [](const testing::TestParamInfo<RunCase>& info) {
                             return test_support::orderName(info.param.order);
                         });

// The run's own output blocked: stdout is a pipe nobody reads and the module floods it. The run's
// parent, whose messages go to stderr, still ends it at its time limit.
TEST(MisbehavingRunPosix, ARunBlockedOnAPipeNobodyReadsEndsAtItsTimeLimit) {
    test_support::TempDir temp;
    const fs::path out = temp.path / "out", script = temp.path / "flood.scn", pipe = temp.path / "pipe";
    std::ofstream(script) << "wait 0.5\n";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);  // held open, never read
    ASSERT_GE(reader, 0);
    ::setenv("MISBEHAVE", "flood@drawable", 1);
    arena::platform::ChildOptions options;
    options.stdoutPath = pipe.string();
    options.stderrPath = temp.file("stderr");
    arena::platform::Child child;
    std::string error;
    const bool started = arena::platform::startChild({ARENA_COMMAND, "run", script.string(), "--module", kModule,
                                                      "--out", out.string(), "--timeout", "2"},
                                                     options, child, &error);
    ::unsetenv("MISBEHAVE");
    ASSERT_TRUE(started) << error;
    arena::platform::ChildEnd end;
    const bool ended = arena::platform::waitChild(child, static_cast<int>(kBound * 1000), end);
    ::close(reader);
    const std::string said = readFile(temp.file("stderr"));
    ASSERT_TRUE(ended) << said;
    EXPECT_TRUE(end.exited);
    EXPECT_EQ(end.status, 1) << said;
    EXPECT_NE(said.find("arena: the run did not finish: its process was killed: the run did not end within "
                        "--timeout 2 s"),
              std::string::npos)
        << said;
    const Json report = readJson(out / "report.json");
    ASSERT_TRUE(report.is_object()) << said;
    EXPECT_EQ(report["status"], "did not finish");
    EXPECT_TRUE(listed(report["problems"], "did not end within --timeout 2 s")) << report["problems"].dump(1);
}

// --- the process's own state ----------------------------------------------------------------------
//
// What a plugin changes of the process it shares with the host: each row runs the same scenario
// with the same seed as a behaving run and checks the exit status, what the output says, report.json
// (its problems or warnings), --junit (well-formed, its numbers read in the C locale), the page,
// that no process of the run is left, and (where the run passes) that the host's world and pictures
// are the behaving run's.

// The host's world moves (a shot), the settings page is drawn and closed, and so is the module's
// own window (it opens it itself), before the picture.
const char* const kStateScenario =
    "seed 7\nmode freeplay\ncamera ball\nshoot 0 3000 93 to 300 5120 200 speed 1900\n"
    "settings open \"Misbehaving\"\nwait 0.5\nsettings close\nconsole togglemenu misbehaving\nwait 0.4\nsnapshot end\n";

struct StateCase {
    const char* order;  // MISBEHAVE
    bool video;         // with --video (the encoder, and SIGCHLD, take part)
    int exitCode;
    const char* message;  // in the output (both streams)
    const char* warning;  // among the report's warnings (and on the page); null: none at all
    const char* problem;  // among the report's problems; null: not checked
    bool sameWorld;       // the final state and the picture are the behaving run's
};

std::ostream& operator<<(std::ostream& o, const StateCase& c) { return o << c.order; }

#define PUT_BACK " (put back after the call)"
#define PUT_BACK_AND " (put back after the call; the shared Dear ImGui context"

const StateCase kStateCases[] = {
    {"none@drawable", false, 0, "arena: PASSED", nullptr, nullptr, true},
    // The floating-point control: the physics, the clock and the picture stay the host's; traps do
    // not fire in host code.
    {"fpround@onload", false, 0,
     "arena: warning: " CALL("onLoad") " changed the floating-point control from rounding to "
                                       "nearest, no traps to rounding upward",
     "to rounding upward, no traps" PUT_BACK, nullptr, true},
    {"fptraps@onload", false, 0, "arena: PASSED",
     "to rounding to nearest, traps on invalid, division by zero, overflow, "
     "inexact" PUT_BACK,
     nullptr, true},
    {"ftz@onload", false, 0, "arena: PASSED", "no traps, flush-to-zero, denormals-are-zero" PUT_BACK, nullptr, true},
    {"fpround@drawable", false, 0, "arena: PASSED", CALL("A drawable") " changed the floating-point control", nullptr,
     true},
    // The locale: numbers the host writes stay in the C locale (the JUnit file's are read below).
    {"locale@onload", false, 0, "arena: PASSED", CALL("onLoad") " changed the C++ global locale from \"C\" to", nullptr,
     true},
    {"locale@settings", false, 0, "arena: PASSED", CALL("The settings page") " changed the C++ global locale", nullptr,
     true},
    // The working folder and the umask: every output lands where it was asked for, writable.
    {"chdir@onload", false, 0, "arena: PASSED", CALL("onLoad") " changed the working folder from", nullptr, true},
    {"chdir@drawable", false, 0, "arena: PASSED", CALL("A drawable") " changed the working folder from", nullptr, true},
    {"umask@onload", false, 0, "arena: PASSED", CALL("onLoad") " changed the umask from 0022 to 0222" PUT_BACK, nullptr,
     true},
    // Signals the host relies on.
    {"sigchld@onload", true, 0, "arena: video -> ",
     CALL("onLoad") " changed the disposition of SIGCHLD from the default "
                    "to ignored" PUT_BACK,
     nullptr, true},
    {"sigpipe@onload", false, 0, "arena: PASSED", "the disposition of SIGPIPE from ignored to the default" PUT_BACK,
     nullptr, true},
    {"ignoreterm@onload", false, 0, "arena: PASSED", "the disposition of SIGTERM from the default to ignored" PUT_BACK,
     nullptr, true},
    // The encoder was found before the module loaded.
    {"path@onload", true, 0, "arena: video -> ", nullptr, nullptr, true},
    // Left at unload: undone while the module is mapped, said, nothing faults afterwards.
    {"timer@onunload", false, 0, "arena: PASSED",
     "left an interval timer armed at unload: ITIMER_REAL (every 0.05 s), disarmed", nullptr, true},
    {"stdoutbuf@onload", false, 0, "arena: PASSED",
     "left the buffer of stdout in its own memory at unload: flushed and replaced", nullptr, true},
    // The shared Dear ImGui style: the host's pictures keep the host's.
    {"style@settings", false, 0, "arena: PASSED",
     CALL("The settings page") " changed the shared Dear ImGui style: Alpha from "
                               "1 to 0.3, AntiAliasedLines from true to false",
     nullptr, true},
    {"style@window", false, 0, "arena: PASSED",
     CALL("The window") " changed the shared Dear ImGui style: Alpha from 1 to 0.3", nullptr, true},
    // The allocator of the module's own Dear ImGui: put back after the call, named; what the call
    // allocated with it (a pool in the module's memory) is never handed to the host's free().
    {"allocator@onload", false, 0,
     "arena: warning: " CALL("onLoad") " changed the allocator of its Dear ImGui from MallocWrapper, "
                                       "FreeWrapper to countingAlloc, countingFree" PUT_BACK_AND,
     CALL("onLoad") " changed the allocator of its Dear ImGui from MallocWrapper, FreeWrapper to countingAlloc, "
                    "countingFree" PUT_BACK_AND,
     nullptr, true},
    {"allocator@settings", false, 0, "arena: PASSED",
     CALL("The settings page") " changed the allocator of its Dear ImGui from MallocWrapper, FreeWrapper to "
                               "countingAlloc, countingFree" PUT_BACK_AND,
     nullptr, true},
    {"pool@onload", false, 0, "arena: PASSED",
     CALL("onLoad") " changed the allocator of its Dear ImGui from MallocWrapper, FreeWrapper to poolAlloc, "
                    "poolFree, user data thePool" PUT_BACK_AND,
     nullptr, true},
    {"pool@settings", false, 0, "arena: PASSED",
     CALL("The settings page") " changed the allocator of its Dear ImGui from MallocWrapper, FreeWrapper to "
                               "poolAlloc, poolFree, user data thePool" PUT_BACK_AND,
     nullptr, true},
    {"pool@window", false, 0, "arena: PASSED",
     CALL("The window") " changed the allocator of its Dear ImGui from MallocWrapper, FreeWrapper to poolAlloc, "
                        "poolFree, user data thePool" PUT_BACK_AND,
     nullptr, true},
    {"pool@init", false, 0, "arena: PASSED",
     "the static initialisers of misbehaving.so changed the allocator of its Dear ImGui from MallocWrapper, "
     "FreeWrapper to poolAlloc, poolFree, user data thePool (put back after them; the shared Dear ImGui context",
     nullptr, true},
    // A copy of the process, a process left running: the run fails and says so; nothing is left.
    {"fork@onload", false, 1,
     "arena: FAILED: the module forked in onLoad (plugin 1 \"Misbehaving Fixture\"): its copy "
     "was ended at once",
     nullptr, "the module forked in onLoad (plugin 1 \"Misbehaving Fixture\")", false},
    {"fork@drawable", false, 1, "arena: FAILED: the module forked in A drawable (plugin 1 \"Misbehaving Fixture\")",
     nullptr, "the module forked in A drawable", false},
    {"daemon@onload", false, 1, "arena: FAILED: the run left 1 process running, ended when it ended: ", nullptr,
     "the run left 1 process running, ended when it ended: ", false},
    // kill(0, ...): the run's own group only (the shell that started it is checked below).
    {"killgroup@drawable", false, 1,
     "arena: the run did not finish: its process was ended by SIGTERM (Terminated) during "
     "scenario line",
     nullptr, "was ended by SIGTERM", false},
};

// The processes still running whose environment holds `entry`: what a run left behind.
std::vector<std::string> processesWith(const std::string& entry) {
    std::vector<std::string> found;
    for (const fs::directory_entry& e : fs::directory_iterator("/proc")) {
        const std::string pid = e.path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string environment = readFile(e.path() / "environ");
        std::string stat = readFile(e.path() / "stat");
        const std::size_t close = stat.rfind(')');
        if (close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z') continue;
        if (environment.find(std::string(1, '\0') + entry + '\0') != std::string::npos ||
            environment.rfind(entry + '\0', 0) == 0)
            found.push_back(pid + " " + readFile(e.path() / "comm"));
    }
    return found;
}

// The behaving run of kStateScenario, once: its final state and picture.
struct BehavingRun {
    test_support::TempDir temp;
    Json final;
    std::string picture;
};
const BehavingRun& behaving() {
    static const BehavingRun* run = [] {
        auto* r = new BehavingRun;
        const fs::path script = r->temp.path / "state.scn";
        std::ofstream(script) << kStateScenario;
        const int status = test_support::runCommand({ARENA_COMMAND, "run", script.string(), "--module", kModule,
                                                     "--out", (r->temp.path / "out").string()},
                                                    {"MISBEHAVE=none@drawable"}, kBound,
                                                    (r->temp.path / "output").string());
        EXPECT_EQ(status, 0) << readFile(r->temp.path / "output");
        r->final = readJson(r->temp.path / "out" / "report.json").value("final", Json());
        r->picture = readFile(r->temp.path / "out" / "end.png");
        return r;
    }();
    return *run;
}

class ProcessStatePosix : public testing::TestWithParam<StateCase> {};

TEST_P(ProcessStatePosix, TheHostKeepsItsOwnStateAndNamesTheChange) {
    const StateCase& c = GetParam();
    const BehavingRun& good = behaving();
    test_support::TempDir temp;
    // Relative paths, from a folder of the test's own: a plugin's chdir must not move them.
    const fs::path script = temp.path / "state.scn", junit = temp.path / "junit.xml";
    std::ofstream(script) << kStateScenario;
    const std::string tag = "MISBEHAVE_TAG=" + temp.path.filename().string();
    std::vector<std::string> argv = {
        "sh",
        "-c",
        "cd \"$0\" && \"$1\" run state.scn --module \"$2\" --out out --junit junit.xml --timeout 60 $3; "
        "echo \"the shell goes on: $?\"",
        temp.path.string(),
        ARENA_COMMAND,
        kModule,
        c.video ? "--video" : ""};
    Process p(argv, {std::string("MISBEHAVE=") + c.order, tag}, (temp.path / "output").string());
    ASSERT_TRUE(p.wait(kBound)) << c.order << " did not end";
    const std::string output = readFile(temp.path / "output");
    EXPECT_EQ(p.exitCode(), 0) << output;
    EXPECT_NE(output.find("the shell goes on: " + std::to_string(c.exitCode) + "\n"), std::string::npos) << output;
    EXPECT_NE(output.find(c.message), std::string::npos) << output;
    EXPECT_EQ(processesWith(tag), std::vector<std::string>()) << output;

    const fs::path out = temp.path / "out";
    const Json report = readJson(out / "report.json");
    ASSERT_TRUE(report.is_object()) << output;
    EXPECT_EQ(report["passed"], c.exitCode == 0) << report.dump(1);
    EXPECT_EQ(report["exitCode"], c.exitCode) << report.dump(1);
    if (c.warning) {
        EXPECT_TRUE(listed(report["warnings"], c.warning)) << report["warnings"].dump(1);
        EXPECT_NE(output.find("arena: warning: "), std::string::npos) << output;
        // The page says it too (the text as the page escapes it: quotes become &quot;).
        std::string onPage = c.warning;
        for (std::size_t at = 0; (at = onPage.find('"', at)) != std::string::npos; at += 6)
            onPage.replace(at, 1, "&quot;");
        EXPECT_NE(readFile(out / "index.html").find(onPage), std::string::npos) << onPage;
    } else if (c.exitCode == 0) {
        EXPECT_EQ(report["warnings"], Json::array()) << report["warnings"].dump(1);
    }
    if (c.problem) {
        EXPECT_TRUE(listed(report["problems"], c.problem)) << report["problems"].dump(1);
    }
    // Every number the host wrote reads in the C locale: the report's, the JUnit file's.
    if (report["status"] == "finished") {
        EXPECT_TRUE(report["wallSeconds"].is_number()) << report.dump(1);
    }
    const test_support::Junit j = test_support::ParseJunit(readFile(junit));
    ASSERT_TRUE(j.wellFormed) << j.error << "\n" << readFile(junit);
    ASSERT_EQ(j.suites.size(), 1u);
    const std::string time = j.suites[0].attributes.at("time");
    EXPECT_EQ(time.find(','), std::string::npos) << time;
    std::istringstream number(time);
    number.imbue(std::locale::classic());
    double seconds = -1.0;
    EXPECT_TRUE(number >> seconds && number.eof()) << time;
    EXPECT_EQ(j.suites[0].attributes.at("errors"), c.exitCode == 0 ? "0" : "1") << readFile(junit);
    if (c.video && c.exitCode == 0) {
        EXPECT_GT(fs::file_size(out / "run.webm"), 0u);
    }
    if (c.sameWorld) {
        EXPECT_EQ(report["final"], good.final) << report["final"].dump(1) << "\n" << good.final.dump(1);
        EXPECT_TRUE(readFile(out / "end.png") == good.picture) << "the picture differs from the behaving run's";
    }
}

INSTANTIATE_TEST_SUITE_P(Changes, ProcessStatePosix, testing::ValuesIn(kStateCases),
                         [](const testing::TestParamInfo<StateCase>& info) {
                             return test_support::orderName(info.param.order);
                         });

// A module without a symbol table (stripped) cannot have its Dear ImGui's allocator watched: it runs
// as any other, and nothing is said of an allocator the host does not see (the counting allocator
// hands on to malloc, so the host's free() of its blocks is sound).
TEST(ProcessStateStrippedPosix, AStrippedModuleRunsAsBeforeWithNoWarning) {
    const BehavingRun& good = behaving();
    test_support::TempDir temp;
    const fs::path stripped = temp.path / "misbehaving.so";
    fs::copy_file(kModule, stripped);
    ASSERT_EQ(test_support::runCommand({"strip", "--strip-all", stripped.string()}, {}, kBound,
                                       (temp.path / "strip.txt").string()),
              0)
        << readFile(temp.path / "strip.txt");
    const fs::path script = temp.path / "state.scn";
    std::ofstream(script) << kStateScenario;
    for (const char* order : {"none@drawable", "allocator@onload", "allocator@settings"}) {
        SCOPED_TRACE(order);
        const fs::path out = temp.path / test_support::orderName(order);
        const int status = test_support::runCommand({ARENA_COMMAND, "run", script.string(), "--module",
                                                     stripped.string(), "--out", out.string()},
                                                    {std::string("MISBEHAVE=") + order}, kBound,
                                                    (temp.path / "output").string());
        const std::string output = readFile(temp.path / "output");
        EXPECT_EQ(status, 0) << output;
        const Json report = readJson(out / "report.json");
        ASSERT_TRUE(report.is_object()) << output;
        EXPECT_EQ(report["passed"], true) << report.dump(1);
        EXPECT_EQ(report["warnings"], Json::array()) << report["warnings"].dump(1);
        EXPECT_EQ(report["final"], good.final) << report["final"].dump(1);
        EXPECT_TRUE(readFile(out / "end.png") == good.picture) << "the picture differs from the behaving run's";
    }
}

// Blocks of the plugin's allocator that its window's call put into the shared context, given back
// by the host's Dear ImGui a minute after the window closed (its draw buffers compacted): one in the
// module's memory is left where it is and the run passes; one on the heap aborts the host's free(),
// and the end names the change (the run's parent writes the report then: the problem says it).
struct FreedByTheHostCase {
    const char* order;
    int exitCode;
    const char* message;  // in the output; not checked under AddressSanitizer, which ends it itself
    const char* problem;  // among the report's problems; null: none
};

std::ostream& operator<<(std::ostream& o, const FreedByTheHostCase& c) { return o << c.order; }

#define AFTER_WINDOW "the likely cause: " CALL("The window") " changed the allocator of its Dear ImGui, and a block "

const FreedByTheHostCase kFreedByTheHost[] = {
    {"pool@window", 0, "arena: PASSED", nullptr},
    {"slab@window", 1, "arena: SIGABRT (abort): " AFTER_WINDOW, "was ended by SIGABRT (Aborted) during " LINE},
    {"allocator@window", 0, "arena: PASSED", nullptr},
};

class AllocatorBlocksFreedByTheHostPosix : public testing::TestWithParam<FreedByTheHostCase> {};

TEST_P(AllocatorBlocksFreedByTheHostPosix, LeftInTheModuleOrNamedAtTheEnd) {
    const FreedByTheHostCase& c = GetParam();
    test_support::TempDir temp;
    const fs::path script = temp.path / "later.scn", out = temp.path / "out";
    std::ofstream(script) << "seed 7\nmode freeplay\nwait 0.5\nconsole togglemenu misbehaving\nwait 70\n";
    const int status = test_support::runCommand({ARENA_COMMAND, "run", script.string(), "--module", kModule, "--out",
                                                 out.string()},
                                                {std::string("MISBEHAVE=") + c.order}, kBound,
                                                (temp.path / "output").string());
    const std::string output = readFile(temp.path / "output");
    EXPECT_EQ(status, c.exitCode) << output;
    const Json report = readJson(out / "report.json");
    ASSERT_TRUE(report.is_object()) << output;
    // The change is in the report whether the run lived to write it or its parent wrote the report.
    EXPECT_TRUE(listed(report["warnings"], CALL("The window") " changed the allocator of its Dear ImGui"))
        << report["warnings"].dump(1);
    EXPECT_NE(output.find("arena: warning: " CALL("The window") " changed the allocator"), std::string::npos) << output;
    if (c.exitCode == 0) {
        EXPECT_EQ(report["passed"], true) << report.dump(1);
        EXPECT_EQ(report["problems"], Json::array()) << report["problems"].dump(1);
    }
    if (kSanitizerTakesFaults && c.exitCode != 0) return;
    EXPECT_NE(output.find(c.message), std::string::npos) << output;
    if (c.problem) {
        EXPECT_TRUE(listed(report["problems"], c.problem)) << report["problems"].dump(1);
        EXPECT_TRUE(listed(report["problems"], AFTER_WINDOW)) << report["problems"].dump(1);
    }
}

INSTANTIATE_TEST_SUITE_P(Later, AllocatorBlocksFreedByTheHostPosix, testing::ValuesIn(kFreedByTheHost),
                         [](const testing::TestParamInfo<FreedByTheHostCase>& info) {
                             return test_support::orderName(info.param.order);
                         });

// --- the run and its command ----------------------------------------------------------------------

// Waits until `file` exists, while `p` runs; false when it does not come.
bool waitForFile(Process& p, const fs::path& file) {
    const double until = test_support::realSeconds() + kBound;
    while (test_support::realSeconds() < until) {
        if (fs::exists(file)) return true;
        if (!p.running()) return false;
        test_support::pause(0.02);
    }
    return false;
}

// kill -9 of `arena run` while its module ignores SIGTERM: the run ends with it and writes nothing
// that says passed; no process of it is left.
TEST(RunAndItsCommandPosix, KillingTheCommandEndsTheRunWhateverTheModuleIgnores) {
    test_support::TempDir temp;
    const fs::path script = temp.path / "long.scn", out = temp.path / "out";
    std::ofstream(script) << "wait 86400\n";  // a run no machine finishes before the test acts
    const std::string tag = "MISBEHAVE_TAG=" + temp.path.filename().string();
    Process p({ARENA_COMMAND, "run", script.string(), "--module", kModule, "--out", out.string(), "--junit",
               (temp.path / "junit.xml").string()},
              {"MISBEHAVE=ignoreterm@timeout", "MISBEHAVE_MARK=" + temp.file("mark"), tag}, temp.file("output"));
    ASSERT_TRUE(waitForFile(p, temp.file("mark"))) << readFile(temp.file("output"));
    const pid_t child = test_support::childOf(p.pid());
    ASSERT_GT(child, 0);
    p.signal(SIGKILL);
    ASSERT_TRUE(p.wait(kBound));
    const bool ended = test_support::waitUntilEnded(child, kBound);
    if (!ended) ::kill(child, SIGKILL);
    EXPECT_TRUE(ended) << "the run outlived its command";
    EXPECT_EQ(processesWith(tag), std::vector<std::string>());
    const Json report = readJson(out / "report.json");
    ASSERT_TRUE(report.is_object());
    EXPECT_EQ(report["passed"], false) << report.dump(1);
    EXPECT_NE(report["status"], "finished") << report.dump(1);
    EXPECT_FALSE(fs::exists(temp.path / "junit.xml")) << readFile(temp.path / "junit.xml");
}

// A module that stops the run's parent: the run does not hang (here without a --timeout at all);
// the parent is let go on and says how the run ended.
TEST(RunAndItsCommandPosix, AStoppedParentDoesNotHangTheRun) {
    test_support::TempDir temp;
    const fs::path script = temp.path / "long.scn", out = temp.path / "out";
    std::ofstream(script) << "wait 86400\n";  // a run no machine finishes before the test acts
    const std::string tag = "MISBEHAVE_TAG=" + temp.path.filename().string();
    Process p({ARENA_COMMAND, "run", script.string(), "--module", kModule, "--out", out.string(), "--junit",
               (temp.path / "junit.xml").string()},
              {"MISBEHAVE=stopparent@timeout", tag}, temp.file("output"));
    ASSERT_TRUE(p.wait(kBound)) << readFile(temp.file("output"));
    const std::string output = readFile(temp.file("output"));
    EXPECT_EQ(p.exitCode(), 1) << output;
    EXPECT_NE(output.find("arena: the process watching this one (" + std::to_string(p.pid()) +
                          ") was stopped; it is continued, and this one ends"),
              std::string::npos)
        << output;
    EXPECT_NE(output.find(
                  "arena: the run did not finish: its process was ended by SIGKILL (Killed) during scenario line 1"),
              std::string::npos)
        << output;
    EXPECT_EQ(processesWith(tag), std::vector<std::string>());
    const Json report = readJson(out / "report.json");
    ASSERT_TRUE(report.is_object()) << output;
    EXPECT_EQ(report["status"], "did not finish") << report.dump(1);
    const test_support::Junit j = test_support::ParseJunit(readFile(temp.path / "junit.xml"));
    ASSERT_TRUE(j.wellFormed) << j.error;
    ASSERT_EQ(j.suites.size(), 1u);
    EXPECT_EQ(j.suites[0].attributes.at("errors"), "1");
}

// A module that ends the process in its unload, after the run's checks were made: the report and
// the JUnit file keep the checks, beside what ended the run.
TEST(RunAndItsCommandPosix, TheChecksMadeBeforeAFaultAtUnloadStayInTheReport) {
    test_support::TempDir temp;
    const fs::path script = temp.path / "checks.scn", out = temp.path / "out", junit = temp.path / "junit.xml";
    std::ofstream(script) << "wait 0.2\nexpect log \"misbehaving\"\n";
    const int status = test_support::runCommand({ARENA_COMMAND, "run", script.string(), "--module", kModule, "--out",
                                                 out.string(), "--junit", junit.string()},
                                                {"MISBEHAVE=segv@fini"}, kBound, temp.file("output"));
    EXPECT_EQ(status, 1) << readFile(temp.file("output"));
    const Json report = readJson(out / "report.json");
    ASSERT_TRUE(report.is_object());
    EXPECT_EQ(report["status"], "did not finish");
    ASSERT_EQ(report["expectations"].size(), 1u) << report.dump(1);
    EXPECT_EQ(report["expectations"][0]["step"], "expect log \"misbehaving\"");
    EXPECT_EQ(report["expectations"][0]["passed"], true);
    EXPECT_TRUE(listed(report["problems"], "during unloading the module")) << report["problems"].dump(1);
    const test_support::Junit j = test_support::ParseJunit(readFile(junit));
    ASSERT_TRUE(j.wellFormed) << j.error;
    ASSERT_EQ(j.suites.size(), 1u);
    bool kept = false;  // the check, as a passing testcase
    for (const test_support::Testcase& t : j.suites[0].cases)
        if (t.name.find("misbehaving") != std::string::npos) kept = t.outcome.empty();
    EXPECT_TRUE(kept) << readFile(junit);
}

// --- threads and the seed ------------------------------------------------------------------------

const std::string kOwnDeviceModule = std::string(FIXTURE_MODULE_DIR) + "/own_random_device" + MODULE_SUFFIX;

struct ThreadSeedCase {
    const char* name;
    const std::string* module;
    const char* order;         // MISBEHAVE
    const char* seed;          // --seed; null: none
    const char* scenarioSeed;  // the scenario's own `seed` line; null: none
    bool failingCheck;         // the scenario ends with a check that fails (a repeat line is written)
    int exitCode;
    const char* status;       // the report's status
    const char* inOutput;     // on stdout or stderr; null: nothing checked
    const char* onStderr;     // on stderr; null: nothing checked
    const char* notOnStderr;  // never on stderr (the parent's word of a fault goes there); null: not checked
    const char* problem;      // in the report's problems; null: not checked
    int repeatable;           // the report's "repeatable": 1 true, 0 false, -1 not checked
    const char* repeatSays;   // stdout's repeat line begins so; null: not checked
};

std::ostream& operator<<(std::ostream& o, const ThreadSeedCase& c) { return o << c.name; }

#define KEPT_MAPPED "1 thread of misbehaving.so still running at unload (\"misbehaving-lg\"): its code is kept mapped"
#define NOT_EXACT "arena: this run cannot be repeated exactly with its seed: "
#define TWO_THREADS "the random device was read from more than one thread"
#define OWN_LIBRARY "it carries its own copy of the C++ library (libstdc++ linked into it, its symbols hidden)"

const ThreadSeedCase kThreadSeedCases[] = {
    // A thread that outlives the unload: named, the module stays mapped (no fault after the unload),
    // and the run fails as finished.
    {"ThreadLeftRunning", &kModule, "linger@thread", nullptr, nullptr, false, 1, "finished",
     "arena: FAILED: Misbehaving Fixture: " KEPT_MAPPED, nullptr, "SIGSEGV", "Misbehaving Fixture: " KEPT_MAPPED, -1,
     nullptr},
    {"ThreadLeftRunningSeeded", &kModule, "linger@thread", "5", nullptr, false, 1, "finished", KEPT_MAPPED, nullptr,
     "Segmentation fault", KEPT_MAPPED, 1, "arena: to run it again: "},
    // A fault on the module's thread is not put on the plugin call the host's thread may be in.
    {"FaultOnAModuleThread", &kModule, "segv@thread", nullptr, nullptr, false, 1, "did not finish",
     "arena: SIGSEGV (segmentation fault) on a thread other than the host's, outside plugin calls",
     "arena: the run did not finish: its process ", "during a plugin call", nullptr, -1, nullptr},
    // Reads from the host's thread and a module thread: the run passes, and says the seed may not hold.
    {"ReadsFromTwoThreads", &kModule, "random@thread", "5", nullptr, false, 0, "finished", nullptr,
     NOT_EXACT TWO_THREADS, nullptr, nullptr, 0, nullptr},
    {"ReadsFromTwoThreadsFailed", &kModule, "random@thread", "5", nullptr, true, 1, "finished", nullptr,
     NOT_EXACT TWO_THREADS, nullptr, nullptr, 0,
     "arena: to run it again (not exactly: " TWO_THREADS ", so which read got "
     "which number depends on timing): "},
    // The same module behaving: the seed holds, and nothing says otherwise.
    {"Behaving", &kModule, "none@drawable", "5", nullptr, true, 1, "finished", nullptr, nullptr, "cannot be repeated",
     nullptr, 1, "arena: to run it again: "},
    // Its own random device: refused in one line under a seed asked for; run without one, it does
    // not follow the drawn seed, and says so.
    {"OwnDeviceUnderSeed", &kOwnDeviceModule, "", "5", nullptr, false, 2, "refused", nullptr,
     "its random numbers cannot follow the seed 5: " OWN_LIBRARY, nullptr, nullptr, -1, nullptr},
    {"OwnDeviceUnderScenarioSeed", &kOwnDeviceModule, "", nullptr, "7", false, 2, "refused", nullptr,
     "its random numbers cannot follow the seed 7: " OWN_LIBRARY, nullptr, nullptr, -1, nullptr},
    {"OwnDeviceWithoutSeed", &kOwnDeviceModule, "", nullptr, nullptr, false, 0, "finished",
     "does not follow the seed: " OWN_LIBRARY, NOT_EXACT, "Cannot load", nullptr, 0, nullptr},
};

class ThreadsAndSeedPosix : public testing::TestWithParam<ThreadSeedCase> {};

TEST_P(ThreadsAndSeedPosix, StdoutStderrAndReport) {
    const ThreadSeedCase& c = GetParam();
    test_support::TempDir temp;
    const fs::path out = temp.path / "out", script = temp.path / "threads.scn";
    {
        std::ofstream s(script);
        if (c.scenarioSeed) s << "seed " << c.scenarioSeed << "\n";
        s << "wait 0.5\n";
        if (c.failingCheck) s << "expect goals 1\n";
    }
    std::vector<std::string> argv = {ARENA_COMMAND, "run",   script.string(), "--module",
                                     *c.module,     "--out", out.string()};
    if (c.seed) argv.insert(argv.end(), {"--seed", c.seed});
    ::setenv("MISBEHAVE", c.order, 1);
    arena::platform::ChildOptions options;
    options.stdoutPath = temp.file("stdout");
    options.stderrPath = temp.file("stderr");
    arena::platform::Child child;
    std::string error;
    const bool started = arena::platform::startChild(argv, options, child, &error);
    ::unsetenv("MISBEHAVE");
    ASSERT_TRUE(started) << error;
    arena::platform::ChildEnd end;
    ASSERT_TRUE(arena::platform::waitChild(child, static_cast<int>(kBound * 1000), end)) << c.name << " did not end";
    const std::string said = readFile(temp.file("stdout")), complained = readFile(temp.file("stderr"));
    EXPECT_TRUE(end.exited) << complained;
    EXPECT_EQ(end.status, c.exitCode) << said << complained;
    if (c.inOutput) {
        EXPECT_NE((said + complained).find(c.inOutput), std::string::npos) << said << complained;
    }
    if (c.onStderr) {
        EXPECT_NE(complained.find(c.onStderr), std::string::npos) << complained;
    }
    if (c.notOnStderr) {
        EXPECT_EQ(complained.find(c.notOnStderr), std::string::npos) << complained;
    }
    if (c.exitCode == 2) {
        // One line says why: the arena says nothing else on stderr (a sanitizer's summary may follow).
        std::istringstream lines(complained);
        int arenaLines = 0;
        for (std::string l; std::getline(lines, l);) arenaLines += l.rfind("arena", 0) == 0;
        EXPECT_EQ(arenaLines, 1) << complained;
        EXPECT_EQ(complained.rfind("arena: Cannot load " + *c.module + ": ", 0), 0u) << complained;
    }
    const Json report = readJson(out / "report.json");
    if (c.exitCode == 2 && !report.is_object()) return;  // a refused run makes no folder
    ASSERT_TRUE(report.is_object()) << said << complained;
    EXPECT_EQ(report["status"], c.status) << report.dump(1);
    EXPECT_EQ(report["passed"], c.exitCode == 0);
    if (c.problem) {
        EXPECT_TRUE(listed(report["problems"], c.problem)) << report["problems"].dump(1);
    }
    if (c.repeatable >= 0) {
        EXPECT_EQ(report["repeatable"], c.repeatable == 1) << report.dump(1);
        EXPECT_EQ(report.contains("notRepeatable"), c.repeatable == 0) << report.dump(1);
    }
    if (c.repeatSays) {
        // The report's command is one to paste, with the seed; the terminal's line says the rest.
        const std::string repeat = report.value("repeat", "");
        EXPECT_NE(repeat.find("--seed 5"), std::string::npos) << report.dump(1);
        EXPECT_EQ(repeat.find("not exactly"), std::string::npos) << repeat;
        EXPECT_NE(said.find(c.repeatSays + repeat + "\n"), std::string::npos) << said;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ThreadsAndSeedPosix, testing::ValuesIn(kThreadSeedCases),
                         [](const testing::TestParamInfo<ThreadSeedCase>& info) {
                             return std::string(info.param.name);
                         });

// --- live ----------------------------------------------------------------------------------------

class MisbehavingPlayPosix : public testing::Test {
protected:
    void SetUp() override {
        display = std::make_unique<test_support::VirtualDisplay>(640, 480, temp.file("xvfb.log"));
        if (!display->ready()) GTEST_SKIP() << "Xvfb did not start: " << readFile(temp.file("xvfb.log"));
    }
    std::unique_ptr<Process> Play(const std::string& order, std::vector<std::string> more) {
        std::vector<std::string> argv = {ARENA_COMMAND, "play",    "--module", kModule,
                                         "--size",      "640x480", "--report", temp.file("report.json")};
        argv.insert(argv.end(), more.begin(), more.end());
        std::vector<std::string> env = test_support::sessionEnvironment(display->env());
        env.push_back("MISBEHAVE=" + order);
        env.push_back("MISBEHAVE_MARK=" + temp.file("mark"));
        env.push_back("LP_NUM_THREADS=1");
        return std::make_unique<Process>(argv, env, temp.file("output"));
    }
    // A behaving session at 640x480 on a slow renderer, with a report and a recording.
    std::unique_ptr<test_support::LivePlay> RecordedSession(const std::string& order = "none@timeout") {
        return std::make_unique<test_support::LivePlay>(
            *display, temp.file("state.json"),
            std::vector<std::string>{"--module", kModule, "--size", "640x480", "--report", temp.file("report.json"),
                                     "--record", temp.file("take.scn"), "--exit-after", "120"},
            temp.file("output"), std::vector<std::string>{"MISBEHAVE=" + order, "LP_NUM_THREADS=1"});
    }
    // Waits until the module's slot has begun to misbehave.
    bool WaitForMark(Process& p) {
        const double until = test_support::realSeconds() + kBound;
        while (test_support::realSeconds() < until) {
            if (fs::exists(temp.file("mark"))) return true;
            if (!p.running()) return false;
            test_support::pause(0.02);
        }
        return false;
    }
    std::string Output() { return readFile(temp.file("output")); }
    // kill -9 of the watching process: the session is told, ends as a closed window does and
    // writes its outputs whole.
    void ExpectTheSessionEndsWithItsWatcher(test_support::LivePlay& session);

    test_support::TempDir temp;
    std::unique_ptr<test_support::VirtualDisplay> display;
};

TEST_F(MisbehavingPlayPosix, TerminationSignalsEndASessionStuckInAPluginCall) {
    for (int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sig);
        fs::remove(temp.file("mark"));
        auto p = Play("hang@timeout", {});
        ASSERT_TRUE(WaitForMark(*p)) << Output();
        p->signal(sig);
        ASSERT_TRUE(p->wait(kBound)) << Output();
        EXPECT_EQ(p->endSignal(), sig) << Output();
        EXPECT_NE(Output().find(std::string("arena play: ") + (sig == SIGTERM ? "SIGTERM" : "SIGINT") +
                                " arrived while a plugin call did not return (it has run"),
                  std::string::npos)
            << Output();
        EXPECT_NE(Output().find(CALL("A timeout callback")), std::string::npos) << Output();
    }
}

TEST_F(MisbehavingPlayPosix, TheTimeLimitEndsASessionStuckInAPluginCall) {
    auto p = Play("hang@drawable", {"--exit-after", "2"});
    ASSERT_TRUE(p->wait(kBound)) << Output();
    EXPECT_EQ(p->endSignal(), 0) << Output();
    EXPECT_EQ(p->exitCode(), 1) << Output();
    EXPECT_NE(Output().find("arena play: a plugin call did not return within the time limit (it has run"),
              std::string::npos)
        << Output();
    const Json report = readJson(temp.file("report.json"));
    ASSERT_TRUE(report.is_object()) << Output();
    bool said = false;
    for (const Json& e : report["timeline"])
        if (e["kind"] == "error" && e["text"].get<std::string>().find(CALL("A drawable")) != std::string::npos)
            said = true;
    EXPECT_TRUE(said) << report["timeline"].dump(1);
}

TEST_F(MisbehavingPlayPosix, AModuleThatExitsInItsWindowFailsTheSession) {
    auto p = Play("exit0@window", {"--exit-after", "30", "--record", temp.file("take.scn")});
    ASSERT_TRUE(p->wait(kBound)) << Output();
    EXPECT_EQ(p->exitCode(), 1) << Output();
    EXPECT_NE(Output().find("arena play: the module called exit(0) during a plugin call: " CALL("The window")),
              std::string::npos)
        << Output();
    // The recording is written too, whole, with its end mark.
    const std::string recording = readFile(temp.file("take.scn"));
    EXPECT_NE(recording.find("\n# The end of the recording.\n"), std::string::npos) << recording;
}

TEST_F(MisbehavingPlayPosix, AWindowThatUnloadsOrReloadsItsOwnModuleHasItDoneAfterTheCall) {
    for (const char* verb : {"unload", "reload"}) {
        SCOPED_TRACE(verb);
        auto p = Play(std::string(verb) + "@window", {"--exit-after", "3"});
        ASSERT_TRUE(p->wait(kBound)) << Output();
        EXPECT_EQ(p->endSignal(), 0) << Output();
        EXPECT_EQ(p->exitCode(), 0) << Output();
        const Json report = readJson(temp.file("report.json"));
        ASSERT_TRUE(report.is_object()) << Output();
        const Json& m = report["final"]["modules"].at(0);
        const bool reloaded = std::string(verb) == "reload";
        EXPECT_EQ(m["loaded"], reloaded) << m.dump();
        EXPECT_EQ(m["loads"], reloaded ? 2 : 1) << m.dump();
        bool deferred = false, goneOn = false;
        for (const Json& e : report["timeline"]) {
            const std::string text = e.value("text", "");
            if (text.find(std::string("plugin ") + verb + " misbehaving: asked for from inside a plugin call") == 0)
                deferred = true;
            if (text == std::string("misbehaving: still running after asking to ") + verb) goneOn = true;
        }
        EXPECT_TRUE(deferred) << report["timeline"].dump(1);
        EXPECT_TRUE(goneOn) << report["timeline"].dump(1);
    }
}

TEST_F(MisbehavingPlayPosix, ATerminationSignalEndsABehavingSessionNormally) {
    auto p = Play("none@timeout", {});  // marks at 0.1 s and does nothing wrong
    ASSERT_TRUE(WaitForMark(*p)) << Output();
    p->signal(SIGTERM);
    ASSERT_TRUE(p->wait(kBound)) << Output();
    EXPECT_EQ(p->endSignal(), 0) << Output();
    EXPECT_EQ(p->exitCode(), 0) << Output();
    EXPECT_TRUE(readJson(temp.file("report.json")).is_object()) << Output();
}

// A scenario that plays live ends on SIGTERM like any session: within a few seconds, with its
// report, not when the scenario would have ended.
TEST_F(MisbehavingPlayPosix, ATerminationSignalEndsAScenarioThatPlays) {
    std::ofstream(temp.file("long.scn")) << "mode freeplay\nwait 600\nexpect goals 0\n";
    auto p = Play("none@timeout", {temp.file("long.scn"), "--exit"});
    ASSERT_TRUE(WaitForMark(*p)) << Output();
    p->signal(SIGTERM);
    ASSERT_TRUE(p->wait(kBound)) << Output();
    EXPECT_EQ(p->endSignal(), 0) << Output();
    EXPECT_EQ(p->exitCode(), 1) << "the scenario did not finish: " << Output();
    const Json report = readJson(temp.file("report.json"));
    ASSERT_TRUE(report.is_object()) << Output();
    // It ended at the signal, in game time (a live session plays in real time): long before the
    // scenario's 600 s, whatever the machine's speed.
    EXPECT_LT(report["time"].get<double>(), 600.0) << report.dump(1);
}

// --- live ends -----------------------------------------------------------------------------------

// What the session's parent says of a session that did not finish.
#define SESSION_UNFINISHED "the session did not finish: its process "
#define LIVE "during the live session"

struct PlayEndCase {
    const char* order;         // MISBEHAVE
    const char* exitAfter;     // --exit-after
    const char* message;       // in the output (both streams); under AddressSanitizer only for ends it does not take
    const char* problem;       // in the report's problems
    const char* recordingHas;  // a line of the recording, up to where the session ended
};

std::ostream& operator<<(std::ostream& o, const PlayEndCase& c) { return o << c.order; }

const PlayEndCase kPlayEndCases[] = {
    // A crash in a plugin call: the first drawable (nothing but the start is recorded), a timeout
    // at 0.1 s (frames are).
    {"segv@drawable", "30", "arena: SIGSEGV (segmentation fault) during a plugin call: " CALL("A drawable"),
     SESSION_UNFINISHED, "\ncamera ball"},
    {"abort@timeout", "30", "arena: SIGABRT (abort) during a plugin call: " CALL("A timeout callback"),
     SESSION_UNFINISHED "was ended by SIGABRT (Aborted) " LIVE, "\nframes "},
    // Ends no exit hook sees, in a plugin call.
    {"quickexit0@timeout", "30", "arena play: " SESSION_UNFINISHED "exited with status 0 " LIVE,
     SESSION_UNFINISHED "exited with status 0 " LIVE, "\nframes "},
    // Module code outside plugin calls: a thread of its own, a static destructor at the unload.
    {"segv@thread", "30", "arena play: " SESSION_UNFINISHED, SESSION_UNFINISHED, "\nframes "},
    {"_exit0@thread", "30", "arena play: " SESSION_UNFINISHED "exited with status 0 " LIVE,
     SESSION_UNFINISHED "exited with status 0 " LIVE, "\nframes "},
    {"_exit0@fini", "2", "arena play: " SESSION_UNFINISHED "exited with status 0 during " UNLOADING,
     SESSION_UNFINISHED "exited with status 0 during " UNLOADING, "\nframes "},
    {"exit0@fini", "2", "arena play: " SESSION_UNFINISHED "exited with status 0 during " UNLOADING,
     SESSION_UNFINISHED "exited with status 0 during " UNLOADING, "\nframes "},
    // A hang no plugin call holds: the parent ends the session at its time limit.
    {"hang@fini", "2", "arena play: " SESSION_UNFINISHED "was killed: the session did not end within --exit-after 2 s",
     "did not end within --exit-after 2 s (and 20 s to end itself) during " UNLOADING, "\nframes "},
};

// What every session that did not finish leaves: its report says so and why, its recording holds
// what happened up to its end (`has`) without the end mark, and `arena run` refuses it as cut.
void ExpectCutSession(const fs::path& temp, const std::string& output, const std::string& problem,
                      const std::string& has) {
    const Json report = readJson(temp / "report.json");
    ASSERT_TRUE(report.is_object()) << output;
    EXPECT_EQ(report["session"], "play") << report.dump(1);
    EXPECT_EQ(report["status"], "did not finish") << report.dump(1);
    EXPECT_EQ(report["exitCode"], 1) << report.dump(1);
    EXPECT_TRUE(listed(report["problems"], problem)) << report["problems"].dump(1);
    EXPECT_EQ(report["recording"], (temp / "take.scn").string()) << report.dump(1);

    const std::string recording = readFile(temp / "take.scn");
    EXPECT_EQ(recording.rfind("# A live session recorded by arena play --record ", 0), 0u) << recording;
    EXPECT_NE(recording.find("\ngui instant on\n"), std::string::npos) << recording;
    EXPECT_NE(recording.find(has), std::string::npos) << "no \"" << has << "\" in\n" << recording;
    EXPECT_EQ(recording.find("# The end of the recording."), std::string::npos) << recording;
    EXPECT_NE(output.find("arena play: recording -> " + (temp / "take.scn").string() + " (cut"), std::string::npos)
        << output;

    const int lines = static_cast<int>(std::count(recording.begin(), recording.end(), '\n')) +
                      (recording.empty() || recording.back() == '\n' ? 0 : 1);
    const fs::path runLog = temp / "run.log";
    const int status = test_support::runCommand({ARENA_COMMAND, "run", (temp / "take.scn").string(), "--out",
                                                 (temp / "replay").string(), "--module", kModule},
                                                {}, kBound, runLog.string());
    EXPECT_EQ(status, 2) << readFile(runLog);
    EXPECT_NE(readFile(runLog).find((temp / "take.scn").string() + ":" + std::to_string(lines) +
                                    ": the recording was cut here"),
              std::string::npos)
        << readFile(runLog) << recording;
}

class MisbehavingPlayEndPosix : public MisbehavingPlayPosix, public testing::WithParamInterface<PlayEndCase> {};

TEST_P(MisbehavingPlayEndPosix, TheReportAndTheRecordingSayHowFarTheSessionGot) {
    const PlayEndCase& c = GetParam();
    auto p = Play(c.order, {"--exit-after", c.exitAfter, "--record", temp.file("take.scn")});
    ASSERT_TRUE(p->wait(kBound)) << c.order << " did not end\n" << Output();
    const std::string output = Output();
    EXPECT_EQ(p->endSignal(), 0) << output;
    EXPECT_EQ(p->exitCode(), 1) << output;
    const bool sanitizerTook = kSanitizerTakesFaults && std::string(c.order).rfind("segv@", 0) == 0;
    if (!sanitizerTook) {
        EXPECT_NE(output.find(c.message), std::string::npos) << output;
    }
    EXPECT_NE(output.find("arena play: FAILED"), std::string::npos) << output;
    ExpectCutSession(temp.path, output, c.problem, c.recordingHas);
}

INSTANTIATE_TEST_SUITE_P(EndBySlot, MisbehavingPlayEndPosix, testing::ValuesIn(kPlayEndCases),
                         [](const testing::TestParamInfo<PlayEndCase>& info) {
                             return test_support::orderName(info.param.order);
                         });

// kill -9 of the session's own process: what was recorded up to then stays, the F12 mark too.
TEST_F(MisbehavingPlayPosix, KillingTheSessionsProcessLeavesTheReportAndTheRecordingUpToThen) {
    const std::unique_ptr<test_support::LivePlay> session = RecordedSession();
    test_support::LivePlay& play = *session;
    ASSERT_TRUE(play.waitForWindow(kBound)) << Output();
    ASSERT_TRUE(play.moveTo(320, 240) && play.waitFrames(2) && play.key("F12")) << Output();
    const double until = test_support::realSeconds() + kBound;
    while (readFile(temp.file("take.scn")).find("\nsnapshot mark1 ") == std::string::npos) {
        ASSERT_LT(test_support::realSeconds(), until) << "the mark was not written while the session ran\n"
                                                      << readFile(temp.file("take.scn")) << Output();
        test_support::pause(0.02);
    }
    const pid_t child = test_support::childOf(play.process().pid());
    ASSERT_GT(child, 0) << "the session's process was not found";
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    ASSERT_TRUE(play.process().wait(kBound)) << Output();
    const std::string output = Output();
    EXPECT_EQ(play.process().endSignal(), 0) << output;
    EXPECT_EQ(play.process().exitCode(), 1) << output;
    EXPECT_NE(output.find("arena play: " SESSION_UNFINISHED "was ended by SIGKILL (Killed) " LIVE), std::string::npos)
        << output;
    ExpectCutSession(temp.path, output, SESSION_UNFINISHED "was ended by SIGKILL (Killed) " LIVE, "\nsnapshot mark1 ");
    EXPECT_NE(readFile(temp.file("take.scn")).find("\n# the state at the mark\n"), std::string::npos);
}

// kill -9 of the watching process: the session is not left running unwatched; it is told, ends as
// a closed window does and writes its outputs whole.
TEST_F(MisbehavingPlayPosix, KillingTheWatchingProcessEndsTheSessionWithItsOutputs) {
    const std::unique_ptr<test_support::LivePlay> session = RecordedSession();
    ExpectTheSessionEndsWithItsWatcher(*session);
}

// The same with a module that ignores SIGTERM and SIGINT: the host's own handlers are back after its
// call, and the session still ends in order.
TEST_F(MisbehavingPlayPosix, KillingTheWatchingProcessEndsTheSessionWhateverTheModuleIgnores) {
    const std::unique_ptr<test_support::LivePlay> session = RecordedSession("ignoreterm@onload");
    ExpectTheSessionEndsWithItsWatcher(*session);
}

// A module that sets a decimal comma: the recording's numbers stay in the C locale, so `arena run`
// replays it; the report names the change.
TEST_F(MisbehavingPlayPosix, ARecordingKeepsItsNumbersWhateverLocaleTheModuleSet) {
    const std::unique_ptr<test_support::LivePlay> session = RecordedSession("locale@onload");
    test_support::LivePlay& play = *session;
    ASSERT_TRUE(play.waitForWindow(kBound)) << Output();
    ASSERT_TRUE(play.moveTo(320, 240) && play.waitFrames(3) && play.key("F12") && play.waitFrames(3)) << Output();
    play.process().signal(SIGTERM);
    ASSERT_TRUE(play.process().wait(kBound)) << Output();
    EXPECT_EQ(play.process().exitCode(), 0) << Output();
    const std::string recording = readFile(temp.file("take.scn"));
    std::istringstream lines(recording);
    int at = 0;
    for (std::string l; std::getline(lines, l);)
        if (l.rfind("at ", 0) == 0) {
            ++at;
            EXPECT_EQ(l.find(','), std::string::npos) << l;
        }
    EXPECT_GT(at, 0) << recording;
    const Json report = readJson(temp.file("report.json"));
    ASSERT_TRUE(report.is_object()) << Output();
    EXPECT_TRUE(listed(report["warnings"], CALL("onLoad") " changed the C++ global locale")) << report.dump(1);
    const int status = test_support::runCommand({ARENA_COMMAND, "run", temp.file("take.scn"), "--out",
                                                 temp.file("replay"), "--module", kModule},
                                                {"MISBEHAVE=locale@onload"}, kBound, temp.file("run.log"));
    EXPECT_NE(status, 2) << readFile(temp.path / "run.log");
    EXPECT_EQ(readFile(temp.path / "run.log").find("refused"), std::string::npos) << readFile(temp.path / "run.log");
}

void MisbehavingPlayPosix::ExpectTheSessionEndsWithItsWatcher(test_support::LivePlay& session) {
    test_support::LivePlay& play = session;
    ASSERT_TRUE(play.waitForWindow(kBound)) << Output();
    const pid_t child = test_support::childOf(play.process().pid());
    ASSERT_GT(child, 0) << "the session's process was not found";
    ASSERT_EQ(::kill(play.process().pid(), SIGKILL), 0);
    ASSERT_TRUE(play.process().wait(kBound)) << Output();
    const bool ended = test_support::waitUntilEnded(child, kBound);
    if (!ended) ::kill(child, SIGKILL);
    ASSERT_TRUE(ended) << "the session outlived its watching process\n" << Output();
    const Json report = readJson(temp.file("report.json"));
    ASSERT_TRUE(report.is_object()) << Output();
    EXPECT_EQ(report["status"], "finished") << "the session ended as a closed window does: " << report.dump(1);
    EXPECT_NE(readFile(temp.file("take.scn")).find("\n# The end of the recording."), std::string::npos)
        << readFile(temp.file("take.scn"));
}

#endif  // ARENA_COMMAND

}  // namespace
