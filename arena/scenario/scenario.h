// Scenarios: scripted practice sessions with expectations, run by the `arena` command and the tests.
//
// Index
//  - Expectation, Step, Scenario   the parsed script
//  - parseScenario, loadScenario   refuse a bad script before it runs, with file:line and why
//  - RunOptions, RunResult         how to run; what came out
//  - runScenario                   load the module, play the steps, write pictures and report
//  - LiveHooks, playScenarioLive   the same steps in a live session's arena, at its pace
//
// The format (docs/scenario-format.md documents it for users): one step per line, words separated by blanks,
// "double quotes" around words with blanks (\" and \\ inside). A '#' that starts a word and is
// followed by a blank or the end of the line starts a comment ("#FF0000" is a colour, not a comment).
//
// What the session shows (goals, target) is read from the plugins' drawing by session/.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "arena/console/console.h"
#include "arena/picture/contact_sheet.h"
#include "arena/picture/renderer.h"
#include "arena/session/frame_length.h"
#include "arena/session/report_writer.h"
#include "arena/session/timeline.h"
#include "arena/world/world.h"
#include "host/types.h"

namespace arena {

class Arena;
class Gui;

// --- the parsed script --------------------------------------------------------------------------

struct Expectation {
    enum class What {
        Goals,         // expect goals N
        Target,        // expect target N
        Var,           // expect var NAME VALUE
        Log,           // expect log "TEXT"          a log line contains TEXT
        Command,       // expect command "TEXT"      a plugin sent exactly this console command
        Text,          // expect text "TEXT"         the last frame drew exactly this string
        NoText,        // expect no text "TEXT"
        NothingDrawn,  // expect nothing drawn       the last frame's canvas had no calls
        Pixel,         // expect pixel ...
    };
    What what = What::Goals;
    int number = 0;
    std::string name, value;  // Var; Log/Command/Text use value
    // Pixel: POS [not] COLOUR [over SNAPSHOT] [tol N] [within R], POS = X Y | world X Y Z
    bool world = false;
    int x = 0, y = 0;
    Vector point{};
    bool negate = false;
    LinearColor colour{};     // 0..255; alpha only matters with `over`
    std::string over;         // snapshot whose pixel the colour is blended over
    int tolerance = 8;        // largest difference per channel
    int within = 0;           // any pixel within this many pixels (Chebyshev distance)
};

struct Step {
    enum class Kind {
        At, Wait, WaitGoal, Frames, Mode, Event, Ball, NoBall, Shoot, CameraBall, CameraFixed, Console,
        SettingsOpen, SettingsClose, GuiHeader, GuiClick, GuiSet, GuiColour, GuiCloseWindow, GuiList,
        GuiInstant, Snapshot, Expect,
    };
    Kind kind = Kind::Wait;
    int line = 0;
    std::string source;       // the line as written, without its comment
    double seconds = 0.0;     // At, Wait; WaitGoal: the longest wait
    GameMode mode = GameMode::Freeplay;
    bool on = false;          // Event; GuiHeader (open); GuiInstant
    Vector a{}, b{};          // Ball (a); Shoot (a -> b); CameraFixed (location a, look at b)
    bool rotationGiven = false;  // CameraFixed: `rotation P Y R` instead of `look`
    Rotator rotation{};
    std::vector<int> micros;  // Frames: each frame's length in microseconds of game time
    float speed = 0.0f;       // Shoot
    bool toTarget = false;    // Shoot at the centre of the quadrant the outline shows
    float fov = 90.0f;        // Camera*
    std::string text;         // Console line; Gui label/path; SettingsOpen page; Snapshot name
    std::string value;        // GuiSet value; Snapshot caption
    int channel = 0, channelValue = 0;  // GuiColour
    std::uint32_t seed = 0;   // the `seed` line, which parseScenario keeps as Scenario::seed
    Expectation expect;
};

struct Scenario {
    std::string file;
    std::optional<std::uint32_t> seed;  // `seed N`: the random device's seed, unless the run gives one
    int seedLine = 0;
    std::vector<Step> steps;
};

// --- parsing ------------------------------------------------------------------------------------

// The longest scenario file read (a script of a few hundred lines is a few kilobytes).
inline constexpr std::size_t kMaxScenarioBytes = 1 << 20;
// How many bad lines a refusal describes; one more message counts the rest.
inline constexpr int kRefusalsShown = 10;

// Parses a whole script (a leading UTF-8 byte-order mark is skipped). On failure returns false and
// fills `errors` with one "file:line: what" message for each of the first kRefusalsShown bad lines,
// then one "file: N more bad lines not shown (M in all)"; `out` is then unspecified.
bool parseScenario(const std::string& text, const std::string& file, Scenario& out, std::vector<std::string>& errors);
// Reads and parses a file. Refused before reading: what is not a regular file (a directory, a
// device such as /dev/zero, a pipe) and files of more than kMaxScenarioBytes.
bool loadScenario(const std::string& path, Scenario& out, std::vector<std::string>& errors);

// --- running ------------------------------------------------------------------------------------

struct RunOptions {
    std::string outDir;                 // pictures and report; empty: nothing is written
    Vector2 size{1920, 1080};
    double fps = 120.0;
    std::string configPath;             // empty: settings are not kept
    std::string modulePath;
    std::ostream* progress = nullptr;   // step-by-step progress lines
    bool echo = true;                   // progress also shows what plugins and the console say, live
    double timeoutSeconds = 0.0;        // wall-clock budget for the whole run; 0: none
    std::vector<std::string> commandLine;  // recorded in the report
    std::optional<std::uint32_t> seed;     // --seed: overrides the scenario's; none there either: drawn
    bool contactSheet = true;
    bool report = true;
    // The run answers for the whole process (the `arena run` command): a module that calls exit(),
    // a plugin call that outlasts the time limit, or a fatal signal in a plugin call ends the
    // process, said on stderr and (but for the signal) in a failed report.
    bool guardProcess = false;
};

struct ExpectResult {
    int line = 0;
    std::string source;
    bool passed = false;
    std::string detail;  // what was found
    double time = 0.0;   // game time of the check
    bool step = false;   // a step that failed (the run stopped there), not an `expect`
};

struct SkippedStep {
    int line = 0;
    std::string source;
};

struct SnapshotInfo {
    std::string name, caption;
    std::string file;    // relative to the output folder; "" when not written
    double time = 0.0;
    int frame = 0;
    int checks = 0;      // the checks that ran after it, up to the next snapshot
    int failed = 0;      // ... and how many of them failed
};

struct RunResult {
    int exitCode = 2;                   // 0 everything held, 1 a check, step or write failed, 2 could not run
    bool finished = true;               // false when the module ended the run (exit, a call that hung)
    std::string error;                  // why it could not run
    // The random device's seed, and where it came from: "--seed", "scenario" or "drawn". No seed
    // when another arena in the process serves the device (tests only).
    std::optional<std::uint32_t> seed;
    std::string seedFrom;
    std::string repeat;                 // a failed run: the command line that runs it again, seed and all
    std::string watch;                  // ... and the one that plays it live in `arena play`
    std::vector<ExpectResult> expectations;
    std::vector<SkippedStep> skipped;   // steps after a failed step or the timeout, not run
    std::vector<std::string> problems;  // plugin errors, lost writes, timeout: each fails the run
    std::vector<SnapshotInfo> snapshots;
    std::vector<Image> thumbnails;      // the snapshots, scaled for the contact sheet
    std::vector<TimelineEvent> timeline;
    // The end: the last frame, the world, the plugins loaded before unloading, and the console's
    // values after it.
    FinalState end;
    std::vector<double> pluginFrameSeconds;  // wall time of the plugins' drawables, frame by frame
    std::string moduleSha256;
    // Console lines the report does not hold (a flood beyond the console's bound), and their text.
    std::size_t consoleDropped = 0, consoleDroppedBytes = 0;
    int frames = 0;
    double time = 0.0;
    double renderSeconds = 0.0;         // wall time spent rendering and reading back
    double wallSeconds = 0.0;           // wall time of the whole run
    std::string contactSheetFile, reportFile;  // paths as written
};

RunResult runScenario(const Scenario& scenario, const RunOptions& options);

// A scenario played in a live session (`arena play SCENARIO`): the session owns the arena, the
// module and the window; the steps run exactly as in `arena run`, each frame through `frame`.
struct LiveHooks {
    std::function<void(double seconds)> frame;  // one frame of `seconds` game seconds, shown at real speed
    std::function<Image()> capture;             // the frame last shown, for snapshots and pixel checks
    std::function<void(const ExpectResult&)> checked;  // a check, or a step that failed, as it happens
    std::function<bool()> ended;                // the person ended the session: the rest is skipped
};

// Plays `scenario`'s steps in `arena`, which has the module loaded. `options` gives the frame rate,
// the progress stream and the seed's report (result.seed, seedFrom); nothing is written to disk
// and the module stays loaded. exitCode 0 when every check held and every step ran.
RunResult playScenarioLive(const Scenario& scenario, const RunOptions& options, Arena& arena,
                           const std::string& seedFrom, const LiveHooks& hooks);

// The seed a run uses, and where it comes from: --seed, else the scenario's `seed`, else a new one.
struct ChosenSeed {
    std::uint32_t seed = 0;
    std::string from;  // "--seed", "scenario" or "drawn"
};
ChosenSeed chooseSeed(std::optional<std::uint32_t> given, const Scenario& scenario);

// `commandLine` (argv as given) with its --seed replaced by `seed`, each word quoted for a POSIX
// shell where it needs it; "arena run FILE --seed N" when there is no command line.
std::string repeatCommand(const std::vector<std::string>& commandLine, const std::string& scenarioFile,
                          std::uint32_t seed);
// The `arena play` command line that plays the run live: the same scenario, seed, module, frame
// rate, size and settings file.
std::string watchCommand(const RunOptions& options, const std::string& scenarioFile, std::uint32_t seed);

// --- recordings ---------------------------------------------------------------------------------

// A recording (`arena play --record`) begins with a line that starts with kRecordingStart and ends
// with kRecordingEnd. One that begins so but lacks the end was cut (the session ended before its
// recording was whole): parseScenario refuses it, naming the line it ends on.
inline constexpr std::string_view kRecordingStart = "# A live session recorded by arena play";
inline constexpr std::string_view kRecordingEnd = "# The end of the recording.";

// --- report -------------------------------------------------------------------------------------

// report.json for a run. Every text in it is valid UTF-8: invalid bytes become U+FFFD. Usable for
// any session: the scenario's parts are simply empty when there was none.
std::string reportJson(const std::string& scenarioFile, const RunOptions& options, const RunResult& result);
// A report for a run that was refused before it began (exit status 2).
std::string refusalReportJson(const std::string& scenarioFile, const RunOptions& options, const std::string& why);
// The report a run writes as it begins and keeps until it ends: "status": "in progress", not
// passed, and `outputs`, every file the run may write in the folder (so that the next run removes
// them even when this one never ends).
std::string inProgressReportJson(const std::string& scenarioFile, const RunOptions& options,
                                 const std::vector<std::string>& outputs);
// The report of a run whose process ended before its report was finished (a supervised run's
// parent writes it): `earlier`, the report the run left (its "in progress" one), becomes "did not
// finish", failed, with `what` among its problems. When `earlier` is not a report of a run, the
// report starts from what the command line says.
std::string unfinishedReportJson(const std::string& earlier, const std::string& scenarioFile,
                                 const RunOptions& options, const std::string& what);
// After a refusal: an earlier report in the output folder must not stand for this run, so it and
// the files it lists are replaced by a refusal report. Nothing is created where there was no report.
bool recordRefusal(const std::string& scenarioFile, const RunOptions& options, const std::string& why);
// Removes, from `outDir`, the files that an earlier run recorded in its report.json there (its
// snapshots and contact sheet, or every output an unfinished run named), and nothing else: only
// plain names of pictures (.png) in the folder itself, which a planted report cannot stretch to
// other files. A link is removed, not what it names. Returns the names removed.
std::vector<std::string> removeEarlierOutputs(const std::string& outDir);

}  // namespace arena
