// The scenario language's words, spelled once for the reader (scenario_parse.cpp) and the writer
// (scenario_write.cpp): the words that begin each kind of step and expectation, the usage a
// refusal quotes, and the words inside steps. Game modes are spelled in world/game_mode.h, which
// the reports share.
#pragma once

#include <cstddef>
#include <string_view>

#include "arena/language/scenario.h"

namespace arena::scenario_words {

// A kind of line and its words.
template <class Key>
struct Words {
    Key key;
    std::string_view words;
};

// The words of `key` in one of the tables below; empty for a key the table does not hold.
template <class Key, std::size_t N>
constexpr std::string_view wordsOf(const Words<Key> (&table)[N], Key key) {
    for (const Words<Key>& entry : table)
        if (entry.key == key) return entry.words;
    return {};
}

// The words a line of each kind begins with. The reader finds the kind from them, the writer
// writes them; a kind whose first word is shared ("wait", "ball", "camera", "settings", "gui")
// is told apart by its second.
inline constexpr Words<Step::Kind> kSteps[] = {
    {Step::Kind::At, "at"},
    {Step::Kind::Wait, "wait"},
    {Step::Kind::WaitGoal, "wait goal"},
    {Step::Kind::WaitNet, "wait net"},
    {Step::Kind::Frames, "frames"},
    {Step::Kind::Mode, "mode"},
    {Step::Kind::Event, "event"},
    {Step::Kind::Ball, "ball"},
    {Step::Kind::NoBall, "ball none"},
    {Step::Kind::BallAfterGoal, "ball after goal"},
    {Step::Kind::Shoot, "shoot"},
    {Step::Kind::CameraBall, "camera ball"},
    {Step::Kind::CameraFixed, "camera fixed"},
    {Step::Kind::Console, "console"},
    {Step::Kind::ConsoleRefused, "console-refused"},
    {Step::Kind::SettingsOpen, "settings open"},
    {Step::Kind::SettingsClose, "settings close"},
    {Step::Kind::GuiHeader, "gui header"},
    {Step::Kind::GuiClick, "gui click"},
    {Step::Kind::GuiSet, "gui set"},
    {Step::Kind::GuiColour, "gui colour"},
    {Step::Kind::GuiCloseWindow, "gui close-window"},
    {Step::Kind::GuiList, "gui list"},
    {Step::Kind::GuiInstant, "gui instant"},
    {Step::Kind::Snapshot, "snapshot"},
    {Step::Kind::Expect, "expect"},
    {Step::Kind::PluginReload, "plugin reload"},
    {Step::Kind::Always, "always"},
    {Step::Kind::Explore, "explore"},
};

constexpr std::string_view stepWords(Step::Kind kind) { return wordsOf(kSteps, kind); }

// The second word of a kind that shares its first ("goal" of "wait goal"); empty for the others.
constexpr std::string_view secondWord(Step::Kind kind) {
    const std::string_view words = stepWords(kind);
    const std::size_t blank = words.find(' ');
    return blank == std::string_view::npos ? std::string_view{} : words.substr(blank + 1);
}

// The line of each keyword, as a refusal quotes it; in the order a refusal lists the steps.
struct Usage {
    std::string_view keyword, usage;
};
inline constexpr Usage kUsages[] = {
    {"always", "always [when practice|outside|ball|no-ball|event|no-event|NAME=VALUE]... expect ..."},
    {"at", "at SECONDS"},
    {"ball", "ball X Y Z | ball none | ball after goal kickoff|stays"},
    {"camera", "camera ball [fov F] | camera fixed X Y Z look X Y Z|rotation PITCH YAW ROLL [fov F]"},
    {"console", "console COMMAND..."},
    {"console-refused", "console-refused COMMAND... (a line the console refused live; the run goes on)"},
    {"event", "event on|off"},
    {"explore", "explore WEIGHT STEP... (choices in its words: A|B, LO..HI; shoot random ...)"},
    {"expect",
     "expect goals N | target N | var NAME VALUE | log \"TEXT\" | command \"TEXT\" | "
     "text [contains|matches] \"TEXT\" | no text [contains|matches] \"TEXT\" | nothing drawn | trevanto goals | "
     "pixel X Y|world X Y Z [not] #RRGGBB[AA] [over SNAPSHOT] [tol N] [within R] | "
     "golden SNAPSHOT [tol N] [max-pixels N] [mask X Y W H]... | "
     "event goal|target|net at SECONDS [quadrant N] | click PATH switches NAME"},
    {"frames", "frames MICROSECONDS..."},
    {"gui",
     "gui header \"LABEL\" open|closed | gui click \"PATH\" | gui set \"PATH\" VALUE | "
     "gui colour \"LABEL\" R|G|B|A 0..255 | gui close-window KEY | gui list [\"//TITLE\"] [ranges] | gui instant on|off "
     "(a PATH that starts \"//TITLE/\" is in the window titled TITLE)"},
    {"mode", "mode freeplay|training|other"},
    {"module", "module PATH (relative to the scenario file; before every other step, once per module)"},
    {"plugin", "plugin reload"},
    {"seed", "seed N (0 to 4294967295; before every other step)"},
    {"settings", "settings open [\"PAGE\"] | settings close"},
    {"shoot", "shoot X Y Z to X Y Z|target speed S"},
    {"snapshot", "snapshot NAME [\"CAPTION\"]"},
    {"wait", "wait SECONDS | wait goal [max SECONDS] | wait net [max SECONDS]"},
};

// The lines that are no steps: the scenario's seed and its modules.
inline constexpr std::string_view kSeed = "seed";
inline constexpr std::string_view kModule = "module";

// What an `expect` line checks, by the words after `expect`.
inline constexpr Words<Expectation::What> kExpectations[] = {
    {Expectation::What::Goals, "goals"},
    {Expectation::What::Target, "target"},
    {Expectation::What::Var, "var"},
    {Expectation::What::Log, "log"},
    {Expectation::What::Command, "command"},
    {Expectation::What::Text, "text"},
    {Expectation::What::NoText, "no text"},
    {Expectation::What::NothingDrawn, "nothing drawn"},
    {Expectation::What::TrevantoGoals, "trevanto goals"},
    {Expectation::What::Pixel, "pixel"},
    {Expectation::What::Golden, "golden"},
    {Expectation::What::Event, "event"},
    {Expectation::What::Click, "click"},
};

constexpr std::string_view expectWords(Expectation::What what) { return wordsOf(kExpectations, what); }

// always: its conditions.
inline constexpr std::string_view kWhen = "when";
inline constexpr std::string_view kConditionWords[] = {"practice", "outside", "ball", "no-ball", "event", "no-event"};
// explore: the shot the explorer draws.
inline constexpr std::string_view kRandom = "random";

// Switches and header states.
inline constexpr std::string_view kOn = "on", kOff = "off";
inline constexpr std::string_view kOpen = "open", kClosed = "closed";
constexpr std::string_view onOff(bool on) { return on ? kOn : kOff; }
// `gui colour`'s channels, in the order of Step::channel; "color" is read as "colour".
inline constexpr std::string_view kChannels = "RGBA";
inline constexpr std::string_view kColorSpelling = "color";

// A widget path that starts so names a widget of a window: "//TITLE/LABEL".
inline constexpr std::string_view kWindowPath = "//";
inline constexpr std::string_view kRanges = "ranges";  // gui list ... ranges: each field's ends too

// Words inside steps.
inline constexpr std::string_view kTo = "to", kTarget = "target", kSpeed = "speed";      // shoot
inline constexpr std::string_view kLook = "look", kRotation = "rotation", kFov = "fov";  // camera fixed
inline constexpr float kDefaultFov = 90.0f;
inline constexpr std::string_view kMax = "max";  // wait goal, wait net
inline constexpr double kDefaultGoalWait = 10.0;
inline constexpr std::string_view kWorld = "world", kNot = "not", kOver = "over", kTol = "tol",
                                  kWithin = "within";                         // expect pixel
inline constexpr std::string_view kMaxPixels = "max-pixels", kMask = "mask";  // expect golden (and kTol)
// expect [no] text contains|matches "TEXT"
inline constexpr std::string_view kContains = "contains", kMatches = "matches";
// The longest pattern of `matches`, and the most states its bounded repeats may make ({m,n} copies
// what it repeats; the product of all bounds stands for nesting).
inline constexpr std::size_t kMaxPatternBytes = 256;
inline constexpr long kMaxPatternRepeats = 10000;
// expect event KIND at SECONDS [quadrant N]: the events a recording asserts, in the timeline's words.
inline constexpr std::string_view kSwitches = "switches";  // expect click PATH switches NAME
inline constexpr std::string_view kEventKinds[] = {"goal", "target", "net"};
inline constexpr std::string_view kAt = "at", kQuadrant = "quadrant";
// ball after goal kickoff|stays: what the world does with a ball that scored.
inline constexpr std::string_view kAfter = "after", kGoal = "goal", kKickoff = "kickoff", kStays = "stays";

}  // namespace arena::scenario_words
