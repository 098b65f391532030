// The supervised run's and session's parent.
//
// Index
//  - the child's words   "run|play --supervised-child PHASEFILE ARGV0" before the user's words
//  - supervise           start, wait (time limit, SIGTERM/SIGINT), the verdict
//  - superviseRun        `arena run`
//  - supervisePlay       `arena play`
//
// Traps:
//  - The parent says everything on stderr: its stdout is the child's too and may be a pipe nobody
//    reads, which is one of the things the parent must outlast.
//  - The time limit is the child's own plus its time to end itself: a child that trips its own
//    limit ends itself with the full story (which plugin call), and the parent only steps in when it
//    cannot.
//  - The parent reads the steady clock of the machine (wallSeconds), like every wall-clock
//    limit in the arena.
//  - A session's --report is checked by the session's child before it writes anything: until the
//    child has passed its start (its first phase), the path may name anything, the module too, and
//    the parent leaves it alone.
#include "supervisor.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <filesystem>
#include <functional>
#include <iostream>
#include <sstream>

#include "arena/base/clock.h"
#include "arena/base/files.h"
#include "arena/base/run_phase.h"
#include "arena/base/text.h"
#include "arena/platform/platform.h"
#include "arena/platform/process_state.h"
#include "arena/play/play_report.h"
#include "arena/scenario/run_outputs.h"
#include "arena/scenario/run_page.h"
#include "arena/session/output_files.h"
#include "options.h"

namespace arena_cli {

namespace {

namespace platform = arena::platform;

const char* const kChildFlag = "--supervised-child";
// Time the child has past its own limit to end itself and write its report.
constexpr double kEndingSeconds = 5.0;
// Time the child has after SIGTERM or SIGINT reached the parent (a terminal's Ctrl-C reaches both).
constexpr double kSignalSeconds = 3.0;
// A session's: after --exit-after it has ten seconds for its outputs and the unload (play.h), and
// its start (the window, the module) came before its clock began.
constexpr double kPlayEndingSeconds = 20.0;
// A session that was asked to end finishes its frame, writes its outputs and unloads its module.
constexpr double kPlaySignalSeconds = 15.0;

std::atomic<int> gSignal{0};   // the latest SIGTERM or SIGINT
std::atomic<int> gSignals{0};  // how many arrived
void onSignal(int signal) {
    gSignal.store(signal);
    gSignals.fetch_add(1);
}

// What differs between supervising a run and a session.
struct Supervision {
    const char* command;    // the child's: "run", "play"
    const char* program;    // starts the parent's lines: "arena", "arena play"
    const char* noun;       // "run", "session"
    double limitSeconds;    // the child's own wall-clock limit and its time to end; 0: none
    std::string limitText;  // "--timeout 3 s (and 5 s to end itself)"
    double signalSeconds;   // time to end after SIGTERM/SIGINT
    bool passSignals;       // a process group of its own, every signal passed on
    // Writes the report of a child that did not finish: what ended it, how far it got, and after
    // how many seconds of the machine's clock.
    std::function<void(const std::string& what, const arena::PhaseRecord& phase, double seconds)> unfinished;
    // Called once the verdict is settled, with the exit status the command returns (may be empty):
    // the run's --junit, written from the report as it stands.
    std::function<bool(int status, double seconds)> settled;
    // The report the child writes (empty: none), which the parent amends when the child's end and
    // the report disagree or the child left processes running.
    std::function<std::string()> reportPath;
};

std::string secondsText(double s) {
    std::ostringstream text;
    text << s;
    return text.str();
}

// What the child's end was, in words: "exited with status 0", "was ended by SIGSEGV (...)".
std::string endText(const platform::ChildEnd& end) {
    if (end.exited) return "exited with status " + std::to_string(end.status);
    return "was ended by " + platform::signalText(end.signal);
}

void stderrLine(const std::string& line) { std::cerr << arena::forTerminal(line) << "\n"; }

std::string reportFile(const RunCommand& run) {
    return (std::filesystem::path(run.options.outDir) / arena::kReportName).string();
}

// The report of a run that did not finish, in the run's folder, and its page (--junit follows
// once the verdict is settled).
// The warnings the child published that its report does not hold yet (it ended before writing them).
void addWarnings(arena::Report& report, const std::vector<std::string>& warnings) {
    for (const std::string& w : warnings)
        if (std::find(report.warnings.begin(), report.warnings.end(), w) == report.warnings.end())
            report.warnings.push_back(w);
}

void writeUnfinishedReport(const RunCommand& run, const std::string& what, const arena::PhaseRecord& phase) {
    const arena::RunOptions& options = run.options;
    if (options.outDir.empty() || !options.report) return;
    std::error_code ec;
    std::filesystem::create_directories(options.outDir, ec);
    std::string looked;
    const std::string scenario = findScenario(run.scenarioPaths.front(), &looked);
    arena::RunOutputPaths paths;
    paths.outDir = options.outDir;
    arena::Report report = arena::unfinishedReport(reportFile(run), scenario, options, what);
    addWarnings(report, phase.warnings);
    for (const std::string& why : arena::writeRunOutputs(report, paths, stderrLine))
        std::cerr << "arena: FAILED: " << arena::forTerminal(why) << "\n";
}

// The report of a session that did not finish, at --report; what its recording kept is said too.
void writeUnfinishedPlayReport(const PlayCommand& play, const std::string& what, const arena::PhaseRecord& phase) {
    const arena::PlayOptions& options = play.options;
    if (phase.phase == arena::kStartingPhase) {
        std::cerr << "arena play: the session ended before it had checked its outputs: no report written\n";
        return;
    }
    std::error_code ec;
    if (!options.recordPath.empty() && std::filesystem::is_regular_file(options.recordPath, ec))
        std::cerr << "arena play: recording -> " << arena::forTerminal(options.recordPath)
                  << " (cut: what happened up to the end, without the end mark)\n";
    if (options.reportPath.empty()) return;
    // The session's own report is there only when the child returned from its command.
    arena::Report report = arena::unfinishedPlayReport(phase.finishedWith ? options.reportPath : std::string(), options,
                                                       play.scenarioPath, what);
    addWarnings(report, phase.warnings);
    std::string why;
    if (!arena::writeReport(options.reportPath, report, &why)) {
        std::cerr << "arena play: --report " << arena::forTerminal(why) << "\n";
        return;
    }
    std::cerr << "arena play: report -> " << arena::forTerminal(options.reportPath) << "\n";
}

// Adds `problem` to the report at `file` and makes it failed, its page too when it has one. False
// when there is no report there to amend.
bool failReport(const std::string& file, const std::string& problem, const char* program) {
    std::error_code ec;
    if (file.empty() || !std::filesystem::is_regular_file(file, ec)) return false;
    std::optional<arena::Report> report = arena::readReportFile(file);
    if (!report) return false;
    report->passed = false;
    report->exitCode = 1;
    report->problems.push_back(problem);
    std::string why;
    if (!arena::writeReport(file, *report, &why)) {
        std::cerr << program << ": FAILED: " << arena::forTerminal(why) << "\n";
        return false;
    }
    const std::filesystem::path page = std::filesystem::path(file).parent_path() / arena::kPageName;
    if (std::filesystem::is_regular_file(page, ec))
        arena::writeFileAtomically(page.string(), arena::runPageHtml(*report), &why);
    return true;
}

// Whether the report at `file` says the run passed.
bool reportSaysPassed(const std::string& file) {
    std::error_code ec;
    if (file.empty() || !std::filesystem::is_regular_file(file, ec)) return false;
    const std::optional<arena::Report> report = arena::readReportFile(file);
    return report && report->passed;
}

}  // namespace

// --- the child's words --------------------------------------------------------------------------

std::string takeChildWords(std::vector<std::string>& args) {
    if (args.size() < 5 || (args[1] != "run" && args[1] != "play") || args[2] != kChildFlag) return {};
    std::string phaseFile = args[3];
    args[0] = args[4];
    args.erase(args.begin() + 2, args.begin() + 5);
    return phaseFile;
}

// --- supervise ----------------------------------------------------------------------------------

namespace {

int supervise(const std::vector<std::string>& args, const Supervision& how) {
    const std::string program = how.program;
    const std::string self = platform::ownExecutable();
    const std::string folder = platform::makeTempFolder(std::string("arena-") + how.command + "-");
    if (self.empty() || folder.empty()) {
        std::cerr << program << ": cannot start the " << how.noun << ": "
                  << (self.empty() ? "this program cannot find its own executable" : "no temporary folder") << "\n";
        return kBadUsage;
    }
    const std::string phaseFile = (std::filesystem::path(folder) / "phase").string();
    std::vector<std::string> childArgs = {self, how.command, kChildFlag, phaseFile, args.at(0)};
    childArgs.insert(childArgs.end(), args.begin() + 2, args.end());

    platform::catchTerminationSignals(&onSignal, how.passSignals);
    // Whatever the run starts and leaves (a forked copy, a daemon, the encoder) ends up here, to be
    // ended and named once the run is over.
    platform::adoptOrphans();
    platform::Child child;
    platform::ChildOptions childOptions;
    // A group of its own: kill(0, ...) in the run reaches the run, not the shell that started it.
    childOptions.ownGroup = true;
    std::string error;
    if (!platform::startChild(childArgs, childOptions, child, &error)) {
        std::cerr << program << ": cannot start the " << how.noun << ": " << arena::forTerminal(error) << "\n";
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
        return kBadUsage;
    }

    const std::intptr_t group = child.id;
    const double started = arena::wallSeconds();
    const double limit = how.limitSeconds;
    double signalAt = 0.0;
    int signalsPassed = 0;
    std::string killedFor;  // why the parent ended the child, when it did
    platform::ChildEnd end;
    while (!platform::waitChild(child, 100, end)) {
        const double now = arena::wallSeconds();
        if (gSignal.load() && signalAt == 0.0) signalAt = now;
        for (; how.passSignals && signalsPassed < gSignals.load(); ++signalsPassed)
            platform::signalChild(child, gSignal.load());
        if (limit > 0.0 && now - started >= limit) {
            killedFor = std::string("was killed: the ") + how.noun + " did not end within " + how.limitText;
        } else if (signalAt > 0.0 && now - signalAt >= how.signalSeconds) {
            killedFor = std::string("was killed: ") + (gSignal.load() == SIGINT ? "SIGINT" : "SIGTERM") +
                        " arrived and the " + how.noun + " did not end within " + secondsText(how.signalSeconds) + " s";
        } else {
            continue;
        }
        platform::killChild(child);
        break;
    }

    // Every process the run left (each was handed to this one when the run ended), then anything
    // of its group that got away.
    const std::vector<std::string> leftovers = platform::endLeftoverProcesses();
    platform::killProcessGroup(group);
    std::string leftText;
    if (!leftovers.empty()) {
        for (const std::string& l : leftovers) leftText += (leftText.empty() ? "" : ", ") + l;
        leftText = std::string("the ") + how.noun + " left " + std::to_string(leftovers.size()) +
                   (leftovers.size() == 1 ? " process" : " processes") + " running, ended when it ended: " + leftText;
        std::cerr << program << ": FAILED: " << arena::forTerminal(leftText) << "\n";
    }
    const std::string report = how.reportPath ? how.reportPath() : std::string();

    const arena::PhaseRecord phase = arena::readPhase(phaseFile);
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    if (killedFor.empty() && phase.finishedWith) {
        // The command returned (or the child's own guard wrote its report): its verdict stands
        // unless something ended the process differently afterwards, or it left processes running.
        const bool same = (end.exited && end.status == *phase.finishedWith) ||
                          (!end.exited && 128 + end.signal == *phase.finishedWith);
        if (same) {
            int status = end.exited ? end.status : 128 + end.signal;
            if (!leftText.empty() && status != 2) {
                failReport(report, leftText, how.program);
                status = status == 0 ? 1 : status;
            }
            // One verdict: a report that says passed goes with status 0 and nothing else.
            if (status != 0 && status != 2 && reportSaysPassed(report))
                failReport(report,
                           std::string("the ") + how.noun + "'s process ended with status " + std::to_string(status) +
                               " after a passing report",
                           how.program);
            if (how.settled && !how.settled(status, arena::wallSeconds() - started) && status == 0) status = 1;
            if (status != 0 && !leftText.empty()) std::cerr << program << ": FAILED\n";
            if (!end.exited && status == 128 + end.signal) platform::endProcessBySignal(end.signal);
            return status;
        }
    }
    const std::string during = phase.finishedWith
                                   ? "after its report was written (at exit: a module's static destructors or threads)"
                                   : "during " + (phase.phase.empty() ? std::string("its start") : phase.phase);
    const std::string what = std::string("the ") + how.noun + " did not finish: its process " +
                             (killedFor.empty() ? endText(end) : killedFor) + " " + during +
                             (phase.fault.empty() ? std::string() : "; " + phase.fault);
    std::cerr << program << ": " << arena::forTerminal(what) << "\n";
    // The child did not live to say what its plugins changed: said here, as it would have.
    for (const std::string& w : phase.warnings) std::cerr << program << ": warning: " << arena::forTerminal(w) << "\n";
    how.unfinished(what, phase, arena::wallSeconds() - started);
    if (!leftText.empty()) failReport(report, leftText, how.program);
    if (how.settled) how.settled(1, arena::wallSeconds() - started);
    std::cerr << program << ": FAILED\n";
    return 1;
}

}  // namespace

// --- superviseRun -------------------------------------------------------------------------------

int superviseRun(const std::vector<std::string>& args, const RunCommand& run) {
    const double timeout = run.options.timeoutSeconds;
    const Supervision how{"run",
                          "arena",
                          "run",
                          timeout > 0.0 ? timeout + kEndingSeconds : 0.0,
                          "--timeout " + secondsText(timeout) + " s (and " + secondsText(kEndingSeconds) +
                              " s to end itself)",
                          kSignalSeconds,
                          true,
                          [&run](const std::string& what, const arena::PhaseRecord& phase, double) {
                              writeUnfinishedReport(run, what, phase);
                          },
                          [&run](int status, double seconds) {
                              // The parent alone writes --junit, from the report as it now stands
                              // (a refusal's, status 2, is the child's: it may have no report).
                              if (run.junitPath.empty() || status == kBadUsage) return true;
                              if (run.options.outDir.empty() || !run.options.report) return true;
                              std::string looked;
                              const std::string scenario = findScenario(run.scenarioPaths.front(), &looked);
                              // --quiet: the child's verdict stays the last line; only a failure is said.
                              return writeRunJunit(arena::readReportFile(reportFile(run)), scenario, run.options.outDir,
                                                   run.junitPath, seconds, [&run](const std::string& line) {
                                                       if (!run.quiet || line.rfind("arena: FAILED", 0) == 0)
                                                           stderrLine(line);
                                                   });
                          },
                          [&run] { return run.options.outDir.empty() ? std::string() : reportFile(run); }};
    return supervise(args, how);
}

// --- supervisePlay ------------------------------------------------------------------------------

int supervisePlay(const std::vector<std::string>& args, const PlayCommand& play) {
    const double exitAfter = play.options.exitAfter;
    const Supervision how{"play",
                          "arena play",
                          "session",
                          exitAfter > 0.0 ? exitAfter + kPlayEndingSeconds : 0.0,
                          "--exit-after " + secondsText(exitAfter) + " s (and " + secondsText(kPlayEndingSeconds) +
                              " s to end itself)",
                          kPlaySignalSeconds,
                          true,
                          [&play](const std::string& what, const arena::PhaseRecord& phase, double) {
                              writeUnfinishedPlayReport(play, what, phase);
                          },
                          {},
                          [&play] { return play.options.reportPath; }};
    return supervise(args, how);
}

}  // namespace arena_cli
