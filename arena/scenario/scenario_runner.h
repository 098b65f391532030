// Running a scenario: the script driver over a session of its own (`arena run`, with pictures and
// a report) or over a live session whose frames go to the window (`arena play SCENARIO`); the seed
// it uses, the command lines that repeat it, and its report.json.
//
// Index
//  - RunOptions, RunResult         how to run; what came out
//  - runScenario                   load the module, play the steps, write pictures and report
//  - playScenarioIn               the same steps in a session someone else owns (the live one)
//  - chooseSeed, repeatCommand, watchCommand
//  - runReport and friends         the run's typed report, and the files an earlier run left
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "arena/language/scenario.h"
#include "arena/picture/image.h"
#include "arena/picture/picture_diff.h"
#include "arena/session/final_state.h"
#include "arena/session/report.h"
#include "arena/session/session.h"
#include "arena/session/session_settings.h"
#include "arena/session/time_summary.h"
#include "arena/session/timeline.h"
#include "host/types.h"

namespace arena {

class Arena;

// --- running ------------------------------------------------------------------------------------

// The most memory a run's full-size pictures may take at once (4 GiB), whatever the machine has: a
// run estimated above it, or above the memory free at its start, is refused there.
inline constexpr uint64_t kPictureMemoryBudget = uint64_t{4} << 30;

// The session's settings (module, size, frame rate, settings file, seed, the command line as given:
// session_settings.h), and what is a run's alone.
struct RunOptions : SessionSettings {
    std::string outDir;                // pictures and report; empty: nothing is written
    std::ostream* progress = nullptr;  // step-by-step progress lines
    bool echo = true;                  // progress also shows what plugins and the console say, live
    // --quiet: only the verdict, where the outputs are and, for a failed run, its failures and the
    // command that repeats it.
    bool quiet = false;
    bool githubAnnotations = false;  // GITHUB_ACTIONS=true: failures also as workflow commands
    double timeoutSeconds = 0.0;     // wall-clock budget for the whole run; 0: none
    bool contactSheet = true;
    bool report = true;
    std::string junitPath;       // --junit FILE: the run as JUnit XML; empty: none
    std::string goldensDir;      // golden pictures; empty: SCENARIO.goldens/ beside the scenario
    bool updateGoldens = false;  // `expect golden` writes this run's picture as the golden
    // The run answers for the whole process (the `arena run` command): a module that calls exit(),
    // a plugin call that outlasts the time limit, or a fatal signal in a plugin call ends the
    // process, said on stderr and (but for the signal) in a failed report.
    bool guardProcess = false;
    // --video: the run as run.webm beside the report, at `videoFps` frames per second of game time
    // and `videoSize` (0x0: the picture size).
    bool video = false;
    double videoFps = 30.0;
    Vector2 videoSize{0, 0};
};

// The session's log (timeline, snapshots, problems, plugin frame times, console lines not kept, the
// final state) is the run's.
struct RunResult : SessionLog {
    int exitCode = 2;      // 0 everything held, 1 a check, step or write failed, 2 could not run
    bool finished = true;  // false when the module ended the run (exit, a call that hung)
    std::string error;     // why it could not run
    // The random device's seed, and where it came from: "--seed", "scenario" or "drawn". No seed
    // when another arena in the process serves the device (tests only).
    std::optional<std::uint32_t> seed;
    std::string seedFrom;
    // Why the same seed may not repeat this run exactly (a module that does not follow it, reads of
    // the device from more than one thread); empty when it does.
    std::string notRepeatable;
    std::string repeat;  // a failed run: the command line that runs it again, seed and all
    std::string watch;   // ... and the one that plays it live in `arena play`
    std::vector<ExpectResult> expectations;
    std::vector<SkippedStep> skipped;  // steps after a failed step or the timeout, not run
    std::vector<StepDrawing> drawing;  // one per step that ran, in order
    // What a plugin changed of the process-wide state it shares with the host (the locale, the
    // working folder, the floating-point control...), put back by the host: said, not failed.
    std::vector<std::string> warnings;
    std::vector<Image> thumbnails;                // the snapshots, scaled for the contact sheet
    std::map<std::string, Image> diffThumbnails;  // a failed golden's difference picture, by snapshot name
    std::string moduleSha256;
    int frames = 0;
    double time = 0.0;
    double renderSeconds = 0.0;    // wall time spent rendering and reading back
    double wallSeconds = 0.0;      // wall time of the whole run
    std::string startedAt;         // when it began: UTC, ISO 8601 to the second
    std::string contactSheetFile;  // the path as written
    std::string videoFile;         // the video's name in the output folder, when one was made
    int videoFrames = 0;
};

RunResult runScenario(const Scenario& scenario, const RunOptions& options);
// The options a scenario runs with: the scenario's own modules unless the run named some.
RunOptions withScenarioModules(const Scenario& scenario, const RunOptions& options);

// Plays `scenario`'s steps in `session`, whose arena has the module loaded and whose sink shows the
// frames (`arena play SCENARIO`: the window, at real speed). `options` gives the frame rate, the
// progress stream and the command line; nothing is written to disk and the module stays loaded.
// Each check raises SessionEvent::Check; the sink's ended() skips the rest. The result holds what
// the session logged while the steps ran. exitCode 0 when every check held and every step ran.
RunResult playScenarioIn(Session& session, const Scenario& scenario, const RunOptions& options,
                         const std::string& seedFrom);

// The seed a run uses, and where it comes from: --seed, else the scenario's `seed`, else a new one.
struct ChosenSeed {
    std::uint32_t seed = 0;
    std::string from;  // "--seed", "scenario" or "drawn"
};
ChosenSeed chooseSeed(std::optional<std::uint32_t> given, const Scenario& scenario);

// The command lines a run hands on, all built with CommandLine (session/command_line.h):
// `commandLine` (argv as given) with its --seed replaced by `seed`; "arena run FILE --seed N" when
// there is no command line.
std::string repeatCommand(const std::vector<std::string>& commandLine, const std::string& scenarioFile,
                          std::uint32_t seed);
// The `arena play` command line that plays the run live: the same scenario, seed, module, frame
// rate, size and settings file.
std::string watchCommand(const RunOptions& options, const std::string& scenarioFile, std::uint32_t seed);
// The run's command line with --update-goldens: the repeat (seed and all) when there is a seed.
std::string acceptCommand(const RunOptions& options, const std::string& scenarioFile,
                          std::optional<std::uint32_t> seed);
// The words every child of a folder run gets after SCENARIO --out DIR: the run's own settings and
// options, but for what is the folder run's (the scenarios, --out, --junit, -j).
std::vector<std::string> childRunWords(const RunOptions& options);

// --- report -------------------------------------------------------------------------------------

// The report of a run (status "finished", or "did not finish" when the module ended it).
Report runReport(const std::string& scenarioFile, const RunOptions& options, const RunResult& result);
// A run that was refused before it began (exit status 2).
Report refusalReport(const std::string& scenarioFile, const RunOptions& options, const std::string& why);
// The report a run writes as it begins and keeps until it ends: "in progress", not passed, and
// `outputs`, every file the run may write in the folder (so that the next run removes them even
// when this one never ends).
Report inProgressReport(const std::string& scenarioFile, const RunOptions& options,
                        const std::vector<std::string>& outputs);
// The report of a run whose checks are made but whose last outputs (video, contact sheet, report)
// are still to be written: `result` as runReport has it, but "in progress", not passed, with
// `outputs` as inProgressReport's.
Report checkedReport(const std::string& scenarioFile, const RunOptions& options, const RunResult& result,
                     const std::vector<std::string>& outputs);
// After a refusal: an earlier report in the output folder must not stand for this run, so it and
// the files it lists are replaced by a refusal report and its page; a folder that is there (a
// folder run makes each scenario's) gets them too. No folder is created.
bool recordRefusal(const std::string& scenarioFile, const RunOptions& options, const std::string& why);
// Removes, from `outDir`, the files that an earlier run recorded in its report.json there (its
// snapshots and contact sheet, or every output an unfinished run named), and nothing else: only
// plain names in the folder itself of what a run writes (pictures, its page, its video), which a
// planted report cannot stretch to other files. A link is removed, not what it names. Returns the
// names removed.
std::vector<std::string> removeEarlierOutputs(const std::string& outDir);
// The report of a run whose process ended before its report was finished (a supervised run's
// parent writes it): the report the run left at `reportFile` (its "in progress" one, or one its
// guard wrote) becomes "did not finish", failed, with `what` among its problems. When there is no
// report of a run there, the report starts from what the command line says.
Report unfinishedReport(const std::string& reportFile, const std::string& scenarioFile, const RunOptions& options,
                        const std::string& what);

}  // namespace arena
