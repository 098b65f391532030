// The scenario language: scripted practice sessions with expectations, the script as steps, read
// and written. Running a script is scenario_runner.h's; the words both directions share are in
// scenario_words.h.
//
// Index
//  - Expectation, Step, Scenario   the parsed script
//  - parseScenario, loadScenario   refuse a bad script before it runs, with file:line and why
//  - writeStep, writeSeed          the lines that read back as the same steps (recordings)
//
// The format (docs/scenario-format.md documents it for users): one step per line, words separated by blanks,
// "double quotes" around words with blanks (\" and \\ inside). A '#' that starts a word and is
// followed by a blank or the end of the line starts a comment ("#FF0000" is a colour, not a comment).
//
// What the session shows (goals, target) is read from the plugins' drawing by session/.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "arena/picture/pixel_rect.h"
#include "arena/world/world.h"
#include "host/types.h"

namespace arena {

// --- the parsed script --------------------------------------------------------------------------

struct Expectation {
    enum class What {
        Goals,          // expect goals N
        Target,         // expect target N
        Var,            // expect var NAME VALUE
        Log,            // expect log "TEXT"          a log line contains TEXT
        Command,        // expect command "TEXT"      a plugin sent exactly this console command
        Text,           // expect text [contains|matches] "TEXT"   the last frame drew such a string
        NoText,         // expect no text [contains|matches] "TEXT"
        NothingDrawn,   // expect nothing drawn       the last frame's canvas had no calls
        TrevantoGoals,  // expect trevanto goals      Trevanto's goals follow the ball, frame to frame (goal_rules.h)
        Pixel,          // expect pixel ...
        Golden,         // expect golden NAME ...     the snapshot NAME against its golden picture
        Event,          // expect event KIND at SECONDS [quadrant N]   the next goal, target or net event
        Click,          // expect click PATH switches NAME   a `gui click` on PATH in the step before switched NAME
    };
    What what = What::Goals;
    int number = 0;
    std::string name, value;  // Var; Log/Command/Text use value; Click: `value` the path, `name` the variable
    // Text, NoText: how a drawn string is compared with `value`. Matches: an ECMAScript regular
    // expression that the whole string matches.
    enum class TextMatch { Exact, Contains, Matches };
    TextMatch match = TextMatch::Exact;
    // Event: `name` is the kind (goal, target, net), `number` the quadrant (0: not given), `at` the
    // game time it came at in the recorded session.
    double at = 0.0;
    // Pixel: POS [not] COLOUR [over SNAPSHOT] [tol N] [within R], POS = X Y | world X Y Z
    bool world = false;
    int x = 0, y = 0;
    Vector point{};
    bool negate = false;
    LinearColor colour{};  // 0..255; alpha only matters with `over`
    std::string over;      // snapshot whose pixel the colour is blended over
    int tolerance = 8;     // largest difference per channel
    int within = 0;        // any pixel within this many pixels (Chebyshev distance)
    // Golden: NAME [tol N] [max-pixels N] [mask X Y W H]...; `name` is the snapshot, `tolerance` 0
    int maxPixels = 0;             // how many pixels may differ
    std::vector<PixelRect> masks;  // left out of the comparison
};

struct Step {
    enum class Kind {
        At,
        Wait,
        WaitGoal,
        WaitNet,
        Frames,
        Mode,
        Event,
        Ball,
        NoBall,
        BallAfterGoal,
        Shoot,
        CameraBall,
        CameraFixed,
        Console,
        ConsoleRefused,
        SettingsOpen,
        SettingsClose,
        GuiHeader,
        GuiClick,
        GuiSet,
        GuiColour,
        GuiCloseWindow,
        GuiList,
        GuiInstant,
        Snapshot,
        Expect,
        PluginReload,
        Always,   // always [when COND]... expect ...: checked after every later step while COND holds
        Explore,  // explore WEIGHT ACTION: an action `arena explore` draws from (a run passes over it)
    };
    Kind kind = Kind::Wait;
    int line = 0;
    std::string source;    // the line as written, without its comment
    double seconds = 0.0;  // At, Wait; WaitGoal, WaitNet: the longest wait
    GameMode mode = GameMode::Freeplay;
    bool on = false;             // Event; GuiHeader (open); GuiInstant; BallAfterGoal (kickoff); GuiList (ranges)
    Vector a{}, b{};             // Ball (a); Shoot (a -> b); CameraFixed (location a, look at b)
    bool rotationGiven = false;  // CameraFixed: `rotation P Y R` instead of `look`
    Rotator rotation{};
    std::vector<int> micros;              // Frames: each frame's length in microseconds of game time
    float speed = 0.0f;                   // Shoot
    bool toTarget = false;                // Shoot at the centre of the quadrant the outline shows
    float fov = 90.0f;                    // Camera*
    std::string text;                     // Console line; Gui label/path; SettingsOpen page; Snapshot name
    std::string value;                    // GuiSet value; Snapshot caption
    int channel = 0, channelValue = 0;    // GuiColour
    std::uint32_t seed = 0;               // the `seed` line, which parseScenario keeps as Scenario::seed
    Expectation expect;                   // Expect, Always
    std::vector<std::string> conditions;  // Always: each `when` word, all of which must hold
    int weight = 0;                       // Explore: how often it is drawn against the others
};

// `module PATH`: a module the scenario runs with, as written (relative to the scenario's folder).
struct ScenarioModule {
    std::string path;
    int line = 0;
};

struct Scenario {
    std::string file;
    std::optional<std::uint32_t> seed;  // `seed N`: the random device's seed, unless the run gives one
    int seedLine = 0;
    std::vector<ScenarioModule> modules;  // in the order given; the run's --module overrides them all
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

// --- writing ------------------------------------------------------------------------------------

// The line that reads back as `step` (its `line` and `source` aside): what a recording is made of.
// Numbers read back exactly: coordinates, speeds and fields of view as floats with 9 significant
// digits, seconds with 9 decimals (game time is whole microseconds). A Console step's text is
// written as it stands, as the reader keeps it.
std::string writeStep(const Step& step);
// The `seed N` line that reads back as the scenario's seed.
std::string writeSeed(std::uint32_t seed);
// The `module PATH` line.
std::string writeModule(const std::string& path);
// The scenario's modules as paths to load: each relative to the scenario file's folder.
std::vector<std::string> scenarioModulePaths(const Scenario& scenario);
// A word as a script writes it: quoted when it has blanks, quotes or backslashes, is empty or would
// start a comment ("#" alone; "##goal_reset_time" and "#FF0000" stay plain).
std::string scenarioWord(const std::string& text);

// --- exploring ----------------------------------------------------------------------------------

// An `explore` action is a step line whose unquoted words may hold choices: `A|B|C` one of the
// alternatives, `PREFIXLO..HI` a number in the range after the prefix (whole when both ends are:
// `whitelist_quadrant_1..4`, `wait 0.05..5`). In a `shoot` line the word `random` stands for a spot
// on the pitch and a point at or beside the mouth ("X Y Z to X Y Z"), which the explorer draws.
struct ActionChooser {
    virtual ~ActionChooser() = default;
    virtual int alternative(int count) = 0;  // 0 .. count-1
    virtual double within(double lo, double hi, bool whole) = 0;
    virtual std::string shot() = 0;  // "X Y Z to X Y Z"
};
// The step line with every choice made by `choose`; null: the first alternative, the low end, a
// shot from (0, 3000, 93) at the mouth's middle.
std::string expandAction(const std::string& action, ActionChooser* choose);

// What an `always` condition may say: a game state, or a console variable's value.
inline constexpr std::string_view kAlwaysConditions = "practice, outside, ball, no-ball, event, no-event or NAME=VALUE";

// --- recordings ---------------------------------------------------------------------------------

// A recording (`arena play --record`) begins with a line that starts with kRecordingStart and ends
// with kRecordingEnd. One that begins so but lacks the end was cut (the session ended before its
// recording was whole): parseScenario refuses it, naming the line it ends on.
inline constexpr std::string_view kRecordingStart = "# A live session recorded by arena play";
inline constexpr std::string_view kRecordingEnd = "# The end of the recording.";

}  // namespace arena
