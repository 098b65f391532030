// The supervised run's parent.
//
// Index
//  - the child's words   "run --supervised-child PHASEFILE ARGV0" before the user's words
//  - superviseRun        start, wait (time limit, SIGTERM/SIGINT), the verdict
//
// Traps:
//  - The parent says everything on stderr: its stdout is the child's too and may be a pipe nobody
//    reads, which is one of the things the parent must outlast.
//  - The time limit is the child's own plus kEndingSeconds: a child that trips its own limit ends
//    itself with the full story (which plugin call), and the parent only steps in when it cannot.
//  - The parent reads the steady clock of the machine (platform::realSteadyNs), like every wall-clock
//    limit in the arena.
#include "supervisor.h"

#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#include <nlohmann/json.hpp>

#include "arena/base/run_phase.h"
#include "arena/base/text.h"
#include "arena/platform/platform.h"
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

std::atomic<int> gSignal{0};
void onSignal(int signal) { gSignal.store(signal); }

double machineSeconds() { return static_cast<double>(platform::realSteadyNs()) * 1e-9; }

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

std::string readWhole(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string reportFile(const RunCommand& run) {
    return (std::filesystem::path(run.options.outDir) / arena::kReportName).string();
}

// The report of a run that did not finish, in the run's folder; returns its text (empty when the
// run keeps no report).
std::string writeUnfinishedReport(const RunCommand& run, const std::string& what) {
    const arena::RunOptions& options = run.options;
    if (options.outDir.empty() || !options.report) return {};
    std::error_code ec;
    std::filesystem::create_directories(options.outDir, ec);
    const std::string file = reportFile(run);
    std::string looked;
    const std::string scenario = findScenario(run.scenarioPaths.front(), &looked);
    const std::string report = arena::unfinishedReportJson(readWhole(file), scenario, options, what);
    std::string why;
    if (!arena::writeFileAtomically(file, report, &why)) {
        std::cerr << "arena: FAILED: " << arena::forTerminal(why) << "\n";
        return report;
    }
    std::cerr << "arena: report -> " << arena::forTerminal(file) << "\n";
    if (arena::writeRunPage(options.outDir, &why))
        std::cerr << "arena: page -> " << arena::forTerminal((std::filesystem::path(options.outDir) / arena::kPageName).string()) << "\n";
    else
        std::cerr << "arena: FAILED: " << arena::forTerminal(why) << "\n";
    return report;
}

// --junit of a run whose process did not get as far as writing it: the run's report as it stands
// (a suite whose "the run" testcase is an <error> saying what ended it).
void writeUnfinishedJunit(const RunCommand& run, const std::string& report, double seconds) {
    if (run.junitPath.empty()) return;
    std::string looked;
    writeJunit(run.junitPath, findScenario(run.scenarioPaths.front(), &looked), run.options.outDir, report, seconds,
               std::cerr);
}

}  // namespace

// --- the child's words --------------------------------------------------------------------------

std::string takeChildWords(std::vector<std::string>& args) {
    if (args.size() < 5 || args[1] != "run" || args[2] != kChildFlag) return {};
    std::string phaseFile = args[3];
    args[0] = args[4];
    args.erase(args.begin() + 2, args.begin() + 5);
    return phaseFile;
}

// --- superviseRun -------------------------------------------------------------------------------

int superviseRun(const std::vector<std::string>& args, const RunCommand& run) {
    const std::string self = platform::ownExecutable();
    const std::string folder = platform::makeTempFolder("arena-run-");
    if (self.empty() || folder.empty()) {
        std::cerr << "arena: cannot start the run: "
                  << (self.empty() ? "this program cannot find its own executable" : "no temporary folder") << "\n";
        return kBadUsage;
    }
    const std::string phaseFile = (std::filesystem::path(folder) / "phase").string();
    std::vector<std::string> childArgs = {self, "run", kChildFlag, phaseFile, args.at(0)};
    childArgs.insert(childArgs.end(), args.begin() + 2, args.end());

    platform::catchTerminationSignals(&onSignal);
    platform::Child child;
    std::string error;
    if (!platform::startChild(childArgs, {}, child, &error)) {
        std::cerr << "arena: cannot start the run: " << arena::forTerminal(error) << "\n";
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
        return kBadUsage;
    }

    const double started = machineSeconds();
    const double limit = run.options.timeoutSeconds > 0.0 ? run.options.timeoutSeconds + kEndingSeconds : 0.0;
    double signalAt = 0.0;
    std::string killedFor;  // why the parent ended the child, when it did
    platform::ChildEnd end;
    while (!platform::waitChild(child, 100, end)) {
        const double now = machineSeconds();
        if (gSignal.load() && signalAt == 0.0) signalAt = now;
        if (limit > 0.0 && now - started >= limit) {
            killedFor = "was killed: the run did not end within --timeout " + secondsText(run.options.timeoutSeconds) +
                        " s (and " + secondsText(kEndingSeconds) + " s to end itself)";
        } else if (signalAt > 0.0 && now - signalAt >= kSignalSeconds) {
            killedFor = std::string("was killed: ") + (gSignal.load() == SIGINT ? "SIGINT" : "SIGTERM") +
                        " arrived and the run did not end within " + secondsText(kSignalSeconds) + " s";
        } else {
            continue;
        }
        platform::killChild(child);
        break;
    }

    const arena::PhaseRecord phase = arena::readPhase(phaseFile);
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    if (killedFor.empty() && phase.finishedWith) {
        // The command returned (or the child's own guard wrote its report): its verdict stands
        // unless something ended the process differently afterwards. A run its guard ended (the
        // module's exit(), a call past the time limit) never reached the command's --junit.
        if (!run.junitPath.empty() && !run.options.outDir.empty()) {
            const std::string report = readWhole(reportFile(run));
            const nlohmann::json parsed = nlohmann::json::parse(report, nullptr, false);
            if (parsed.is_object() && parsed.value("status", "") == "did not finish")
                writeUnfinishedJunit(run, report, machineSeconds() - started);
        }
        if (end.exited && end.status == *phase.finishedWith) return end.status;
        if (!end.exited && 128 + end.signal == *phase.finishedWith) platform::endProcessBySignal(end.signal);
    }
    const std::string during =
        phase.finishedWith ? "after its report was written (at exit: a module's static destructors or threads)"
                           : "during " + (phase.phase.empty() ? std::string("its start") : phase.phase);
    const std::string what =
        "the run did not finish: its process " + (killedFor.empty() ? endText(end) : killedFor) + " " + during;
    std::cerr << "arena: " << arena::forTerminal(what) << "\n";
    writeUnfinishedJunit(run, writeUnfinishedReport(run, what), machineSeconds() - started);
    std::cerr << "arena: FAILED\n";
    return 1;
}

}  // namespace arena_cli
