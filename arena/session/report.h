// The report of a session, typed: what `arena run` and `arena play` leave in report.json, built from
// the session, written by one writer and read back by one reader. The page, JUnit, folder runs and
// the supervisor all work on this value, never on keys of re-read text.
//
// Index
//  - ReportStatus        in progress, finished, refused, did not finish
//  - the checks          SnapshotInfo, GoldenResult, ExpectResult, SkippedStep
//  - ReportFinal         the session's final state as the report holds it (typed values)
//  - Report              everything report.json holds
//  - finalOf             a session's FinalState as the report's
//  - markUnfinished      a report whose process ended before it was finished
//  - reportText, writeReport, readReport, readReportFile   the one writer and the one reader
//  - reportVerdict, checkTally   what the terminal's last line and the summary say
//
// Which report a kind and status writes: every run report has the header (schemaVersion, arena,
// commandLine, scenario, module, size, fps), status, passed, exitCode, problems, snapshots,
// expectations, skipped and timeline; one whose session ran (`ran`) also its results (the module's
// hash, the seed, frames and times, the contact sheet, the video, the final state); a refused one
// "refused"; an in-progress one "outputs". A live session's report ("session": "play") has its
// module, size, seed, scenario and timeline, and once it ran its frames, times and final state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "arena/picture/picture_diff.h"
#include "arena/session/final_state.h"
#include "arena/session/timeline.h"

namespace arena {

// --- ReportStatus -------------------------------------------------------------------------------

enum class ReportStatus { InProgress, Finished, Refused, DidNotFinish };
// "in progress", "finished", "refused", "did not finish"
const char* reportStatusWords(ReportStatus status);

// --- the checks ---------------------------------------------------------------------------------

struct SnapshotInfo {
    std::string name, caption;
    std::string file;  // relative to the output folder; "" when not written
    double time = 0.0;
    int frame = 0;
    int checks = 0;  // the checks that ran after it, up to the next snapshot
    int failed = 0;  // ... and how many of them failed
};

// What an `expect golden` found. Paths: `golden` as the run names it, the others relative to the
// output folder ("" when not written).
struct GoldenResult {
    std::string golden;          // the golden picture compared with (or written)
    std::string actual;          // this run's snapshot
    std::string expected, diff;  // a mismatch: the golden's copy and the difference picture
    std::string update;          // --update-goldens: "new", "changed" or "unchanged"; else ""
    PictureDifference difference;
};

struct ExpectResult {
    int line = 0;
    std::string source;
    bool passed = false;
    std::string detail;    // what was found
    double time = 0.0;     // game time of the check
    bool step = false;     // a step that failed (the run stopped there), not an `expect`
    bool skipped = false;  // not checked on this system (`detail` says why); it does not fail the run
    std::optional<GoldenResult> golden;
    double wallSeconds = 0.0;  // wall time the run spent since the check before (or its start)
};

struct SkippedStep {
    int line = 0;
    std::string source;
};

// What the plugins drew while one step ran: a digest of every frame's canvas calls (drawing_digest.h)
// and the texts of its last frame. Two plays of one session with one seed draw the same.
struct StepDrawing {
    int line = 0;
    int frames = 0;
    std::uint64_t digest = 0;
    std::vector<std::string> texts;
};

// A scenario played live (`arena play SCENARIO`): how far it got, for the screen, state and report.
struct ScenarioProgress {
    std::string file;   // empty: no scenario
    bool done = false;  // every step ran (or the rest was skipped)
    int checks = 0, failed = 0;
    std::string line;         // the latest check, or the first that failed, as the screen shows it
    bool lineFailed = false;  // the screen's alone
};

// --- ReportFinal --------------------------------------------------------------------------------

// Numbers as the report prints them (positions to four decimals), so that a report read back and
// written again says the same. Console variables are typed: a switch is a JSON boolean whichever
// way the console spells it, a whole number a number, the rest text.
struct ReportFinal {
    std::string mode;  // `arena run`: the scenario word ("training"); `arena play`: the status line's
    bool gameEvent = false;
    bool hasBall = false;
    double ballLocation[3] = {}, ballVelocity[3] = {};
    std::string cameraMode;  // "ball", "fixed", "free", "net"
    double cameraLocation[3] = {};
    int cameraRotation[3] = {};  // pitch, yaw, roll
    double fov = 0.0;
    std::optional<int> goals, target;
    std::optional<std::string> timer;
    bool banner = false;
    bool settingsOpen = false;
    std::vector<FinalState::Plugin> plugins;
    std::vector<FinalState::Variable> variables;  // value: the console's text; kind: how it is written
    std::vector<FinalState::Range> ranges;        // the bounds some were registered with

    // What only a live session has.
    struct Module {
        std::string file;
        bool loaded = false;
        int loads = 0, failures = 0;
        std::string error;
        std::optional<int> id;  // loaded: its plugin id, name, version and private copy
        std::string name, version, copy;
    };
    struct Live {
        bool scoreboard = false, consoleOpen = false, variablesOpen = false, helpOpen = false;
        bool gameInputBlocked = false;
        double shotSpeed = 0.0;
        int shots = 0;
        std::vector<Module> modules;
    };
    std::optional<Live> live;
};

// --- Report -------------------------------------------------------------------------------------

// Readers check this before they rely on a field. 2: timeline in execution order with lines, check
// times, relative snapshot files, skipped steps, problems, versions, module hash, timings. A report
// without one is of schema 1.
inline constexpr int kReportSchemaVersion = 2;

struct FrameSummaryMs {
    std::size_t frames = 0;
    double medianMs = 0.0, p99Ms = 0.0, worstMs = 0.0;  // two decimals
};

struct Report {
    enum class Kind { Run, Play };  // `arena run`'s, `arena play`'s ("session": "play")
    Kind kind = Kind::Run;
    ReportStatus status = ReportStatus::Finished;
    bool ran = false;  // the session's results are in: frames, times, the seed, the final state

    // Which arena ran what, how.
    int schemaVersion = kReportSchemaVersion;
    std::string arenaVersion, imguiVersion;
    std::vector<std::string> commandLine;
    std::string scenario;  // the scenario file (a run's)
    std::string module;
    std::vector<std::string> modules;  // every module when more than one was given (module first)
    Vector2 size{0, 0};
    double fps = 0.0;
    std::string startedAt;  // when the run began, UTC, ISO 8601 to the second
    std::string hostname;   // the machine it ran on

    // The verdict.
    bool passed = false;
    std::optional<int> exitCode;        // none while in progress
    std::string refused;                // a refused run: why
    std::vector<std::string> problems;  // what failed outside the checks
    // What a plugin changed of the process-wide state it shares with the host, put back by the
    // host: said, not failed.
    std::vector<std::string> warnings;
    std::optional<std::vector<std::string>> outputs;  // in progress: every file the run may write

    // What the session found.
    std::string moduleSha256;
    std::optional<std::uint32_t> seed;
    std::string seedFrom;
    std::string notRepeatable;  // why the seed may not repeat the run; empty: it does
    std::string repeat, watch;  // a failed run: the command lines that run it again and play it live
    int frames = 0;
    double time = 0.0;  // game seconds
    double wallSeconds = 0.0;
    std::optional<double> pluginFrameMedian, pluginFrameMax;  // seconds; none without frames
    std::size_t consoleDroppedLines = 0, consoleDroppedBytes = 0;
    std::string contactSheet;  // its name in the output folder; empty: none
    bool videoAsked = false;   // --video: "video" is in the report, null when none was made
    std::string videoFile;
    double videoFps = 0.0;
    int videoFrames = 0;
    std::vector<SnapshotInfo> snapshots;
    std::vector<ExpectResult> expectations;
    std::vector<SkippedStep> skipped;
    std::vector<StepDrawing> drawing;  // a run's: one per step that ran
    std::vector<TimelineEvent> timeline;
    std::optional<ReportFinal> final;

    // What only a live session's report has.
    std::optional<ScenarioProgress> played;  // the scenario played in the session
    int slowedFrames = 0;
    std::string renderer;
    bool vsync = false;
    double refreshHz = 0.0;
    FrameSummaryMs intervals, work;
    std::optional<std::string> recording;  // a session that did not finish: its recording (or none)
};

// --- finalOf, markUnfinished --------------------------------------------------------------------

ReportFinal finalOf(const FinalState& state);

// A report whose process ended before the report was finished: "did not finish", failed, exit
// status 1, with `what` among its problems.
void markUnfinished(Report& report, const std::string& what);

// --- the writer and the reader ------------------------------------------------------------------

// report.json's text. Every text in it is valid UTF-8: invalid bytes become U+FFFD.
std::string reportText(const Report& report);
// The report at `file`, atomically (writeFileAtomically). False with why in *why.
bool writeReport(const std::string& file, const Report& report, std::string* why);
// The report in `text`; none when it is not a JSON object. A field that is missing or of another
// type keeps its default, so that a report cut short or written by an older arena still reads.
// Linear in the text's size (reporting::parse). readReport(reportText(r)) writes as r does.
std::optional<Report> readReport(const std::string& text);
// The same for a file; none when it cannot be read.
std::optional<Report> readReportFile(const std::string& file);
// Whether `report` is one `arena run` wrote (it names a scenario), not a live session's.
bool isRunReport(const Report& report);

// --- reportVerdict, checkTally ------------------------------------------------------------------

// "PASSED", "FAILED", "REFUSED" or "DID NOT FINISH", as the terminal's last line says it.
const char* reportVerdict(const Report& report);

// The checks counted as the terminal counts them: a failed step is not a check.
struct CheckTally {
    int checks = 0, passed = 0, skipped = 0, failedSteps = 0;
};
CheckTally checkTally(const std::vector<ExpectResult>& expectations);

}  // namespace arena
