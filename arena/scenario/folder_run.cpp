// A folder run: scenarios as child processes, N at once, summed up.
//
// Index
//  - Outcome             what one child's report says: verdict, checks, time, first failure
//  - the loop            start children up to -j, poll them, print each as it ends, a progress line
//  - outputs             summary.json and --junit from every report
//  - runFolder
//
// The children are `arena run` itself, one scenario each, with the run's options: what a child
// prints goes to OUT/<name>/stdout.txt and stderr.txt, what it finds to OUT/<name>/report.json, which
// the parent reads when the child has ended. Nothing of a module lives in this process.
#include "arena/scenario/folder_run.h"

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <set>
#include <sstream>
#include <thread>

#include "arena/base/clock.h"
#include "arena/base/files.h"
#include "arena/base/text.h"
#include "arena/platform/platform.h"
#include "arena/scenario/folder_summary.h"
#include "arena/scenario/github_annotations.h"
#include "arena/session/command_line.h"
#include "arena/session/output_files.h"

namespace arena {

namespace fs = std::filesystem;
using platform::Child;
using platform::ChildEnd;
using platform::ChildOptions;

namespace {

// A child that outlives its own --timeout by this much is ended by the parent (its own watchdog
// should have ended it long before).
inline constexpr double kTimeoutGraceSeconds = 30.0;
// A job stands idle from its child's end until the loop looks again, so it looks often (a look is a
// waitpid per running child, nothing more); the progress line is redrawn at a pace a person reads.
inline constexpr int kLookMs = 5;
inline constexpr double kProgressSeconds = 0.1;

std::string fixed1(double v) {
    std::ostringstream s;
    s.setf(std::ios::fixed);
    s.precision(1);
    s << v;
    return s.str();
}

volatile std::sig_atomic_t stopSignal = 0;
void onStopSignal(int signal) { stopSignal = signal; }

// --- Outcome ------------------------------------------------------------------------------------

struct Outcome {
    std::string verdict = "FAILED";  // PASSED, FAILED, REFUSED, CRASHED, STOPPED
    int checks = 0, passed = 0;
    double seconds = 0.0;
    std::string firstFailure;
    std::string repeat;
    std::string status;  // the report's, or "no report"
    int exitCode = 1;
    std::optional<Report> report;  // as the child left it
};

Outcome outcomeOf(const fs::path& dir, const ChildEnd& end, double seconds, const std::string& repeatFallback,
                  const std::string& stoppedWhy) {
    Outcome o;
    o.seconds = seconds;
    o.repeat = repeatFallback;
    const std::optional<Report> report = readReportFile((dir / kReportName).string());
    o.status = report ? reportStatusWords(report->status) : "no report";
    if (report) {
        const CheckTally tally = checkTally(report->expectations);
        o.checks = tally.checks;
        o.passed = tally.passed;
        for (const ExpectResult& c : report->expectations)
            if (!c.passed && o.firstFailure.empty())
                o.firstFailure = "line " + std::to_string(c.line) + ": " + c.source + " -- " + c.detail;
        if (o.firstFailure.empty() && !report->problems.empty()) o.firstFailure = report->problems.front();
        if (o.firstFailure.empty() && !report->refused.empty()) o.firstFailure = report->refused;
        if (!report->repeat.empty()) o.repeat = report->repeat;
    }
    o.report = report;
    if (!stoppedWhy.empty()) {
        o.verdict = "STOPPED";
        o.firstFailure = stoppedWhy;
    } else if (!end.exited) {
        o.verdict = "CRASHED";
        o.firstFailure = "ended by " + platform::signalText(end.signal) +
                         (o.firstFailure.empty() ? std::string() : "; " + o.firstFailure);
    } else if (end.status == 0) {
        o.verdict = "PASSED";
        o.exitCode = 0;
    } else if (end.status == 2) {
        o.verdict = "REFUSED";
        // A scenario the child refused before it began leaves its reason on stderr, not in a report.
        if (o.firstFailure.empty()) {
            std::string err = fileText((dir / "stderr.txt").string());
            o.firstFailure = err.substr(0, err.find('\n'));
        }
    }
    if (end.exited) o.exitCode = end.status;
    return o;
}

// --- the loop -----------------------------------------------------------------------------------

struct Running {
    std::size_t index = 0;
    Child child;
    double startedAt = 0.0;
};

class FolderRun {
public:
    FolderRun(const FolderRunOptions& options, std::vector<ScenarioEntry> scenarios)
        : options_(options), scenarios_(std::move(scenarios)), outcomes_(scenarios_.size()) {}

    int run();

private:
    void say(const std::string& line) {
        if (!options_.quiet) tell(line);
    }
    // A line that --quiet keeps. Once the children are done the progress line is gone for good, so
    // that the verdict is the last line on a terminal.
    void tell(const std::string& line, bool raw = false) {
        if (!options_.out) return;
        clearProgress();
        *options_.out << (raw ? line : forTerminal(line)) << std::endl;
        if (!finishing_) showProgress();
    }
    void clearProgress() {
        if (options_.terminal && progressShown_) *options_.out << "\r\x1b[K" << std::flush;
        progressShown_ = false;
    }
    void showProgress() {
        if (!options_.terminal || !options_.out) return;
        if (finished_ == 0 && running_.empty()) return;  // before the first child starts
        if (progressShown_ && wallSeconds() - progressAt_ < kProgressSeconds) return;
        progressAt_ = wallSeconds();
        *options_.out << "\r\x1b[K"
                      << "arena: " << finished_ << " of " << scenarios_.size() << " done, " << running_.size()
                      << " running, " << fixed1(wallSeconds() - startedAt_) << " s" << std::flush;
        progressShown_ = true;
    }
    Running takeRunning(std::size_t k) {
        Running r = std::move(running_[k]);
        running_.erase(running_.begin() + static_cast<std::ptrdiff_t>(k));
        return r;
    }
    fs::path folderOf(std::size_t i) const { return fs::path(options_.outDir) / scenarios_[i].name; }
    CommandLine childLine(std::size_t i) const {
        CommandLine line({platform::ownExecutable(), "run", scenarios_[i].path});
        line.option("--out", folderOf(i).string());
        for (const std::string& w : options_.childOptions) line.word(w);
        return line;
    }
    std::vector<std::string> childArgs(std::size_t i) const { return childLine(i).words(); }
    std::string repeatOf(std::size_t i) const { return childLine(i).text(); }
    bool start(std::size_t i);
    void ended(Running& r, const ChildEnd& end, const std::string& stoppedWhy = {});
    FolderSummary summary() const;
    void writeOutputs();

    const FolderRunOptions& options_;
    std::vector<ScenarioEntry> scenarios_;
    std::vector<std::optional<Outcome>> outcomes_;
    std::vector<Running> running_;
    std::size_t finished_ = 0;
    double startedAt_ = wallSeconds();
    bool progressShown_ = false;
    bool finishing_ = false;            // the children are done: no progress line any more
    std::vector<std::string> written_;  // the outputs, for --quiet's one line
    double progressAt_ = 0.0;           // when the progress line was last drawn
};

bool FolderRun::start(std::size_t i) {
    const fs::path dir = folderOf(i);
    std::error_code ec;
    fs::create_directories(dir, ec);
    ChildOptions co;
    co.stdoutPath = (dir / "stdout.txt").string();
    co.stderrPath = (dir / "stderr.txt").string();
    Running r;
    r.index = i;
    r.startedAt = wallSeconds();
    std::string why;
    if (ec || !platform::startChild(childArgs(i), co, r.child, &why)) {
        Outcome o;
        o.verdict = "FAILED";
        o.firstFailure = ec ? "cannot make " + dir.string() + ": " + ec.message() : "cannot start: " + why;
        outcomes_[i] = o;
        ++finished_;
        tell("FAILED   " + scenarios_[i].name + "  " + o.firstFailure);
        return false;
    }
    running_.push_back(std::move(r));
    return true;
}

void FolderRun::ended(Running& r, const ChildEnd& end, const std::string& stoppedWhy) {
    const Outcome o = outcomeOf(folderOf(r.index), end, wallSeconds() - r.startedAt, repeatOf(r.index), stoppedWhy);
    outcomes_[r.index] = o;
    ++finished_;
    std::string line = o.verdict;
    line.resize(std::max<std::size_t>(line.size(), 8), ' ');
    line += " " + scenarios_[r.index].name + "  " + std::to_string(o.passed) + " of " + std::to_string(o.checks) +
            " checks  " + fixed1(o.seconds) + " s";
    if (o.verdict != "PASSED" && !o.firstFailure.empty()) line += "  " + visible(o.firstFailure, 200);
    if (o.verdict == "PASSED") say(line);
    else tell(line);
}

FolderSummary FolderRun::summary() const {
    FolderSummary summary;
    summary.commandLine = options_.commandLine;
    summary.jobs = options_.jobs;
    if (options_.selection.shards > 0)
        summary.shard = std::to_string(options_.selection.shard) + "/" + std::to_string(options_.selection.shards);
    summary.wallSeconds = wallSeconds() - startedAt_;
    for (std::size_t i = 0; i < scenarios_.size(); ++i) {
        FolderEntry entry;
        entry.name = entry.folder = scenarios_[i].name;
        entry.scenario = scenarios_[i].path;
        if (outcomes_[i]) {
            const Outcome& o = *outcomes_[i];
            entry.ran = true;
            entry.verdict = o.verdict;
            entry.status = o.status;
            entry.exitCode = o.exitCode;
            entry.checksPassed = o.passed;
            entry.checksTotal = o.checks;
            entry.wallSeconds = o.seconds;
            std::error_code ec;
            entry.hasReport = fs::exists(folderOf(i) / kReportName, ec);
            entry.firstFailure = o.firstFailure;
            entry.repeat = o.repeat;
        }
        summary.scenarios.push_back(std::move(entry));
    }
    return summary;
}

void FolderRun::writeOutputs() {
    std::vector<std::optional<Report>> reports;
    for (const std::optional<Outcome>& o : outcomes_) reports.push_back(o ? o->report : std::nullopt);
    for (const std::string& why :
         writeFolderOutputs(summary(), reports, options_.outDir, options_.junitPath, [this](const std::string& line) {
             say(line);
             written_.push_back(line.substr(line.find(" -> ") + 4));
         }))
        tell("arena: FAILED: " + why);
    if (options_.quiet && !written_.empty()) {
        std::string names;
        for (const std::string& n : written_) names += (names.empty() ? "" : ", ") + n;
        tell("arena: outputs: " + names);
    }
    // Under GitHub Actions each failure shows on its scenario's line, as the children's own runs
    // would have said it (their output is in their stdout.txt, which GitHub does not read).
    if (options_.githubAnnotations)
        for (std::size_t i = 0; i < outcomes_.size(); ++i)
            if (outcomes_[i] && outcomes_[i]->verdict != "PASSED" && outcomes_[i]->report)
                for (const std::string& line : errorAnnotations(*outcomes_[i]->report, folderOf(i).string()))
                    tell(line, true);
}

int FolderRun::run() {
    stopSignal = 0;
    platform::catchTerminationSignals(onStopSignal);
    const std::size_t atOnce = std::min(scenarios_.size(), static_cast<std::size_t>(options_.jobs));
    say("arena: running " + plural(scenarios_.size(), "scenario") + ", " + std::to_string(atOnce) + " at once, into " +
        options_.outDir + "/");
    std::size_t next = 0;
    while ((next < scenarios_.size() || !running_.empty()) && !stopSignal) {
        while (next < scenarios_.size() && running_.size() < static_cast<std::size_t>(options_.jobs)) start(next++);
        bool any = false;
        for (std::size_t k = 0; k < running_.size();) {
            ChildEnd end;
            // A child that ended leaves the running ones before its line is said: the progress
            // line drawn under it counts it as done only.
            if (platform::waitChild(running_[k].child, 0, end)) {
                Running done = takeRunning(k);
                ended(done, end);
                any = true;
                continue;
            }
            if (options_.timeoutSeconds > 0.0 &&
                wallSeconds() - running_[k].startedAt > options_.timeoutSeconds + kTimeoutGraceSeconds) {
                Running late = takeRunning(k);
                platform::killChild(late.child);
                ended(late, ChildEnd{},
                      "did not end within its --timeout and " + fixed1(kTimeoutGraceSeconds) +
                          " s more; ended by the folder run");
                any = true;
                continue;
            }
            ++k;
        }
        if (!any) {
            showProgress();
            std::this_thread::sleep_for(std::chrono::milliseconds(kLookMs));
        }
    }
    const int signal = stopSignal;
    if (signal) {
        for (Running& r : running_) {
            platform::killChild(r.child);
            ended(r, ChildEnd{}, "stopped by " + platform::signalText(signal));
        }
        running_.clear();
    }
    finishing_ = true;
    clearProgress();
    writeOutputs();
    std::vector<std::size_t> failed;
    for (std::size_t i = 0; i < scenarios_.size(); ++i)
        if (outcomes_[i] && outcomes_[i]->verdict != "PASSED") failed.push_back(i);
    const std::size_t done = static_cast<std::size_t>(
        std::count_if(outcomes_.begin(), outcomes_.end(), [](const auto& o) { return o.has_value(); }));
    const std::string counts = std::to_string(done - failed.size()) + " of " + plural(scenarios_.size(), "scenario") +
                               " passed in " + fixed1(wallSeconds() - startedAt_) + " s" +
                               (done < scenarios_.size() ? ", " + std::to_string(scenarios_.size() - done) + " not run"
                                                         : "");
    tell("arena: " + counts);
    for (std::size_t i : failed) tell("arena: to run " + scenarios_[i].name + " again: " + outcomes_[i]->repeat);
    const bool passed = failed.empty() && done == scenarios_.size();
    if (options_.githubAnnotations)
        tell(noticeAnnotation(std::string("arena run: ") + (passed ? "PASSED" : "FAILED"),
                              counts +
                                  (options_.outDir.empty() ? "" : "; the page: " + options_.outDir + "/index.html")),
             true);
    tell(passed ? "arena: PASSED" : "arena: FAILED");
    if (signal) platform::endProcessBySignal(signal);
    return passed ? 0 : 1;
}

}  // namespace

// --- runFolder ----------------------------------------------------------------------------------

int runFolder(const FolderRunOptions& options) {
    std::vector<ScenarioEntry> scenarios;
    std::string why;
    if (!selectScenarios(options.inputs, options.selection, scenarios, &why)) {
        if (options.err) *options.err << "arena: " << forTerminal(why) << "\n";
        return 2;
    }
    std::error_code ec;
    fs::create_directories(options.outDir, ec);
    if (ec || !fs::is_directory(options.outDir, ec)) {
        if (options.err) *options.err << "arena: cannot make " << forTerminal(options.outDir) << "\n";
        return 2;
    }
    FolderRun run(options, std::move(scenarios));
    return run.run();
}

}  // namespace arena
