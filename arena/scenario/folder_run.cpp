// A folder run: scenarios as child processes, N at once, summed up.
//
// Index
//  - expandScenarios     inputs to scenario files and their folder names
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

#include <nlohmann/json.hpp>

#include "arena/base/clock.h"
#include "arena/base/files.h"
#include "arena/base/text.h"
#include "arena/platform/platform.h"
#include "arena/scenario/junit_report.h"
#include "arena/scenario/run_page.h"
#include "arena/session/command_line.h"
#include "arena/session/output_files.h"

namespace arena {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using platform::Child;
using platform::ChildEnd;
using platform::ChildOptions;

namespace {

inline constexpr const char* kSummaryName = "summary.json";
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
    std::string status;              // the report's, or "no report"
    int exitCode = 1;
};

Outcome outcomeOf(const fs::path& dir, const ChildEnd& end, double seconds,
                  const std::string& repeatFallback, const std::string& stoppedWhy) {
    Outcome o;
    o.seconds = seconds;
    o.repeat = repeatFallback;
    const Json report = Json::parse(fileText((dir / kReportName).string()), nullptr, false);
    o.status = report.is_object() ? report.value("status", std::string("?")) : "no report";
    if (report.is_object()) {
        if (report.contains("expectations") && report["expectations"].is_array())
            for (const Json& c : report["expectations"]) {
                const bool step = c.value("kind", std::string()) == "step";
                if (!step) {
                    ++o.checks;
                    o.passed += c.value("passed", false) && !c.value("skipped", false);
                }
                if (!c.value("passed", false) && o.firstFailure.empty())
                    o.firstFailure = "line " + std::to_string(c.value("line", 0)) + ": " + c.value("step", std::string()) +
                                     " -- " + c.value("detail", std::string());
            }
        if (o.firstFailure.empty() && report.contains("problems") && report["problems"].is_array() &&
            !report["problems"].empty() && report["problems"][0].is_string())
            o.firstFailure = report["problems"][0].get<std::string>();
        if (o.firstFailure.empty() && report.contains("refused") && report["refused"].is_string())
            o.firstFailure = report["refused"].get<std::string>();
        if (report.contains("repeat") && report["repeat"].is_string()) o.repeat = report["repeat"].get<std::string>();
    }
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
        if (!options_.out) return;
        clearProgress();
        *options_.out << forTerminal(line) << std::endl;
        showProgress();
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
        *options_.out << "\r\x1b[K" << "arena: " << finished_ << " of " << scenarios_.size() << " done, "
                      << running_.size() << " running, " << fixed1(wallSeconds() - startedAt_) << " s" << std::flush;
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
    void writeOutputs();

    const FolderRunOptions& options_;
    std::vector<ScenarioEntry> scenarios_;
    std::vector<std::optional<Outcome>> outcomes_;
    std::vector<Running> running_;
    std::size_t finished_ = 0;
    double startedAt_ = wallSeconds();
    bool progressShown_ = false;
    double progressAt_ = 0.0;  // when the progress line was last drawn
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
        say("FAILED   " + scenarios_[i].name + "  " + o.firstFailure);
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
    say(line);
}

void FolderRun::writeOutputs() {
    Json list = Json::array();
    std::vector<JunitSuite> suites;
    int passed = 0;
    for (std::size_t i = 0; i < scenarios_.size(); ++i) {
        const fs::path dir = folderOf(i);
        Json entry = {{"name", scenarios_[i].name}, {"scenario", scenarios_[i].path}, {"folder", scenarios_[i].name}};
        if (outcomes_[i]) {
            const Outcome& o = *outcomes_[i];
            passed += o.verdict == "PASSED";
            entry["verdict"] = o.verdict;
            entry["passed"] = o.verdict == "PASSED";
            entry["status"] = o.status;
            entry["exitCode"] = o.exitCode;
            entry["checks"] = {{"passed", o.passed}, {"total", o.checks}};
            entry["wallSeconds"] = o.seconds;
            entry["report"] = fs::exists(dir / kReportName) ? Json(scenarios_[i].name + "/" + kReportName) : Json();
            entry["firstFailure"] = o.firstFailure.empty() ? Json() : Json(validUtf8(o.firstFailure));
            if (o.verdict != "PASSED") entry["repeat"] = o.repeat;
        } else {
            entry["verdict"] = "NOT RUN";
            entry["passed"] = false;
        }
        list.push_back(entry);
        if (outcomes_[i]) {
            JunitSuite suite;
            suite.name = scenarios_[i].name;
            suite.folder = dir.string();
            suite.reportText = fileText((dir / kReportName).string());
            suite.seconds = outcomes_[i]->seconds;
            suites.push_back(suite);
        }
    }
    Json summary = {{"schemaVersion", 1},
                    {"commandLine", options_.commandLine},
                    {"jobs", options_.jobs},
                    {"total", scenarios_.size()},
                    {"passed", passed},
                    {"allPassed", passed == static_cast<int>(scenarios_.size())},
                    {"wallSeconds", wallSeconds() - startedAt_},
                    {"scenarios", list}};
    std::string why;
    const std::string file = (fs::path(options_.outDir) / kSummaryName).string();
    if (writeFileAtomically(file, summary.dump(2) + "\n", &why)) say("arena: summary -> " + file);
    else say("arena: FAILED: " + why);
    const std::string page = (fs::path(options_.outDir) / kPageName).string();
    if (writeFileAtomically(page, folderPageHtml(summary.dump()), &why)) say("arena: page -> " + page);
    else say("arena: FAILED: " + why);
    if (!options_.junitPath.empty()) {
        if (writeFileAtomically(options_.junitPath, junitXml(suites), &why)) say("arena: JUnit -> " + options_.junitPath);
        else say("arena: FAILED: --junit: " + why);
    }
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
                ended(late, ChildEnd{}, "did not end within its --timeout and " + fixed1(kTimeoutGraceSeconds) +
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
    clearProgress();
    writeOutputs();
    std::vector<std::size_t> failed;
    for (std::size_t i = 0; i < scenarios_.size(); ++i)
        if (outcomes_[i] && outcomes_[i]->verdict != "PASSED") failed.push_back(i);
    const std::size_t done = static_cast<std::size_t>(std::count_if(outcomes_.begin(), outcomes_.end(),
                                                                    [](const auto& o) { return o.has_value(); }));
    say("arena: " + std::to_string(done - failed.size()) + " of " + plural(scenarios_.size(), "scenario") + " passed in " +
        fixed1(wallSeconds() - startedAt_) + " s" + (done < scenarios_.size() ? ", " + std::to_string(scenarios_.size() - done) + " not run" : ""));
    for (std::size_t i : failed) say("arena: to run " + scenarios_[i].name + " again: " + outcomes_[i]->repeat);
    say(failed.empty() && done == scenarios_.size() ? "arena: PASSED" : "arena: FAILED");
    if (signal) platform::endProcessBySignal(signal);
    return failed.empty() && done == scenarios_.size() ? 0 : 1;
}

}  // namespace

// --- expandScenarios ----------------------------------------------------------------------------

bool expandScenarios(const std::vector<std::string>& inputs, std::vector<ScenarioEntry>& scenarios, std::string* error) {
    scenarios.clear();
    std::vector<std::string> files;
    for (const std::string& input : inputs) {
        std::error_code ec;
        if (fs::is_directory(input, ec)) {
            std::vector<std::string> found;
            for (const fs::directory_entry& e : fs::directory_iterator(input, ec))
                if (e.path().extension() == ".scn" && e.is_regular_file(ec)) found.push_back(e.path().string());
            if (found.empty()) {
                if (error) *error = input + ": a folder without scenarios (*.scn)";
                return false;
            }
            std::sort(found.begin(), found.end());
            files.insert(files.end(), found.begin(), found.end());
        } else if (fs::exists(input, ec)) {
            files.push_back(input);
        } else {
            if (error) *error = input + ": no such file or folder";
            return false;
        }
    }
    // A clash gets the first free suffix: demo, demo-2, demo-3 ...
    std::set<std::string> taken;
    for (const std::string& file : files) {
        const std::string stem = fs::path(file).stem().string();
        std::string name = stem;
        for (int n = 2; taken.count(name); ++n) name = stem + "-" + std::to_string(n);
        taken.insert(name);
        scenarios.push_back({file, name});
    }
    return true;
}

// --- runFolder ----------------------------------------------------------------------------------

int runFolder(const FolderRunOptions& options) {
    std::vector<ScenarioEntry> scenarios;
    std::string why;
    if (!expandScenarios(options.inputs, scenarios, &why)) {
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
