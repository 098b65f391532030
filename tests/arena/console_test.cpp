// The arena's console: typed reads, console input, bindings, commands and the config file.
//
// Index
//  - ConsoleTypedReads the text forms every reader must agree on (table)
//  - ConsoleInput      NAME / NAME VALUE, refusals that keep the old value
//  - Bindings          cells written at bind time and on every change, from anywhere
//  - Commands          registerCommand, plugin commands in the history
//  - ConsoleHelp       `help` and `help NAME` (table)
//  - ConsoleLogBound   a flood keeps the latest lines within the bound and counts what went
//  - Config            save after a change, restore on registration, broken and unknown lines; the
//                      file never lost (unreadable). How it is saved (links, read-only, the
//                      temporary name): console_config_save_test.cpp; what one system alone has:
//                      console_config_test_posix.cpp, console_config_test_windows.cpp
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include "arena/console/console.h"
#include "arena/console/console_log.h"
#include "support/console_test_support.h"
#include "support/readable.h"
#include "support/temp_dir.h"

namespace {

using arena::Console;
using arena::CvarKind;
using arena::CvarSpec;
using arena::LogEntry;
using test_support::TempDir;
using namespace console_test;

// --- ConsoleTypedReads ------------------------------------------------------------------------

struct ReadCase {
    // Goes to the three strict parsers and also becomes the default of a variable, so one row
    // covers both ways of reading it.
    const char* text;
    // What a handle returns. It is filled in even for text the parsers refuse, because a handle
    // still has to give some value.
    bool boolValue;
    int intValue;
    // Whether each strict parser accepts the text. This is separate from the values above: "4000"
    // is not a switch, yet a handle reads it as true.
    bool isBool, isInt, isColour;
    // Channels from 0 to 255, compared only when `isColour` is set; other rows leave it empty.
    LinearColor colour;
};
// GoogleTest finds this by argument-dependent lookup and uses it to show the parameter when a case
// fails.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << "text " << test_support::readable(c.text); }

class ConsoleTypedReads : public ::testing::TestWithParam<ReadCase> {};

// Checks the strict parsers first, then the lenient reads of a registered variable, so a row fails
// if either side changes how it treats the text.
TEST_P(ConsoleTypedReads, AllReadersAgreeWithTheTextForm) {
    const ReadCase& c = GetParam();
    bool b = false;
    int i = 0;
    LinearColor colour{};
    EXPECT_EQ(arena::parseBool(c.text, b), c.isBool);
    EXPECT_EQ(arena::parseInt(c.text, i), c.isInt);
    EXPECT_EQ(arena::parseColour(c.text, colour), c.isColour);
    // The parsed colour has no expected content after a refusal, so the channels are compared only
    // for accepted text.
    if (c.isColour) {
        EXPECT_EQ(colour.R, c.colour.R);
        EXPECT_EQ(colour.G, c.colour.G);
        EXPECT_EQ(colour.B, c.colour.B);
        EXPECT_EQ(colour.A, c.colour.A);
    }
    // What a plugin reads through its handle.
    Console console;
    // The text goes in as the default value, which registration does not refuse, so even "abc" and
    // the empty string reach the handle's readers.
    host::CVarApi* v = console.registerCvar(1, spec("v", c.text));
    EXPECT_EQ(v->boolValue(), c.boolValue);
    EXPECT_EQ(v->intValue(), c.intValue);
}

// The rows to watch are those where the two sides differ. "2147483648" is one past the largest
// 32-bit int: parseInt refuses it, while the handle clamps to 2147483647. "1.5" is refused too,
// but the handle drops the fraction and reads 1. "#a8acba" has no alpha digits, so alpha becomes
// 255.
INSTANTIATE_TEST_SUITE_P(Console, ConsoleTypedReads,
                         ::testing::Values(ReadCase{"1", true, 1, true, true, false, {}},
                                           ReadCase{"0", false, 0, true, true, false, {}},
                                           ReadCase{"true", true, 1, true, false, false, {}},
                                           ReadCase{"false", false, 0, true, false, false, {}},
                                           ReadCase{"4000", true, 4000, false, true, false, {}},
                                           ReadCase{"-12", true, -12, false, true, false, {}},
                                           ReadCase{"2147483648", true, 2147483647, false, false, false, {}},
                                           ReadCase{"1.5", true, 1, false, false, false, {}},
                                           ReadCase{"abc", false, 0, false, false, false, {}},
                                           ReadCase{"", false, 0, false, false, false, {}},
                                           ReadCase{"#FFFFFF", false, 0, false, false, true, {255, 255, 255, 255}},
                                           ReadCase{"#000000CC", false, 0, false, false, true, {0, 0, 0, 204}},
                                           ReadCase{"#a8acba", false, 0, false, false, true, {168, 172, 186, 255}},
                                           ReadCase{"#12345", false, 0, false, false, false, {}},
                                           ReadCase{"#GG0000", false, 0, false, false, false, {}}));

TEST(ConsoleColours, WrittenAsRoundedClampedRgba) {
    EXPECT_EQ(arena::formatColour({0, 0, 0, 204}), "#000000CC");
    // One channel per rule: 254.6 rounds to 255 (FF), -3 clamps to 0 (00), 300 clamps to 255 (FF),
    // and 127.5 rounds up to 128 (80).
    EXPECT_EQ(arena::formatColour({254.6f, -3.0f, 300.0f, 127.5f}), "#FF00FF80");
    // NaN must become 00 and 1e30 must clamp to FF. Converting either straight to an integer is
    // undefined behaviour in C++, so the limits have to be applied before the conversion.
    EXPECT_EQ(arena::formatColour({std::nanf(""), 1e30f, 0.4f, 255.0f}), "#00FF00FF");

    Console console;
    host::CVarApi* v = console.registerCvar(1, spec("c", "#FFFFFF"));
    // The variable holds text, so fractions are lost on the way in: 10.2 is stored as 0A and reads
    // back below as exactly 10.
    v->setColor(LinearColor{10.2f, 20.0f, 30.0f, 204.0f});
    EXPECT_EQ(console.value("c"), "#0A141ECC");
    LinearColor back = v->colorValue();
    EXPECT_EQ(back.R, 10.0f);
    EXPECT_EQ(back.A, 204.0f);
    // Setters on a handle do not check the kind: a variable that started as a colour accepts an
    // integer and then holds "5".
    v->setInt(5);
    EXPECT_EQ(console.value("c"), "5");
}

// --- ConsoleInput -----------------------------------------------------------------------------

TEST(ConsoleInput, NamePrintsAndNameValueSets) {
    Console console;
    console.registerCvar(1, spec("goal_reset_time", "4000"));
    EXPECT_TRUE(console.execute("goal_reset_time"));
    // Asking for a value puts the answer in the history, with the value in quotes; no separate
    // result is returned.
    EXPECT_EQ(console.history().back().text, "goal_reset_time = \"4000\"");
    EXPECT_TRUE(console.execute("goal_reset_time 2500"));
    EXPECT_EQ(console.value("goal_reset_time"), "2500");
    // Covers the whole history so far, so neither the typed lines nor their answers may carry the
    // refused mark.
    for (const LogEntry& e : console.history()) EXPECT_FALSE(e.refused) << e.text;
    // A successful set leaves a Change entry as the last one, written as a line that could be
    // typed again, without the quotes used for printing.
    const LogEntry& change = console.history().back();
    EXPECT_EQ(change.kind, LogEntry::Kind::Change);
    EXPECT_EQ(change.text, "goal_reset_time 2500");
}

// One line the console must turn down. Where the line names no real variable, `variable` is simply
// one that has to stay untouched.
struct Refusal {
    std::string line;
    std::string variable;  // whose value must not change
    // Searched for as a substring, so the wording around it may change without breaking the case.
    std::string messagePart;
};
// The table holds a lone E9 byte and a line of about 5,000 characters, hence the readable form
// instead of the raw text.
void PrintTo(const Refusal& r, std::ostream* os) { *os << test_support::readable(r.line); }

class ConsoleRefusals : public ::testing::TestWithParam<Refusal> {};

TEST_P(ConsoleRefusals, RefusedWithAClearMessageAndTheOldValueKept) {
    Console console;
    // The bool binding is what makes this a switch. By its default "1" alone it would be a whole
    // number, and "shooting_enabled 2" would be accepted.
    console.registerCvar(1, spec("shooting_enabled", "1"))->bindTo(std::make_shared<bool>());
    console.registerCvar(1, spec("goal_reset_time", "4000"));
    // Here the default "true" is enough to make a switch, so "maybe" is refused without any
    // binding.
    console.registerCvar(1, spec("whitelist_quadrant_1", "true"));
    console.registerCvar(1, spec("scoreboard_color", "#000000CC"));
    // Kept as a separate string, so the comparison after the line has run is against the old text.
    const std::string before = console.value(GetParam().variable);
    EXPECT_FALSE(console.execute(GetParam().line));
    EXPECT_EQ(console.value(GetParam().variable), before);
    const LogEntry* error = lastError(console);
    // Stops the test here when no error was logged, since the next line dereferences the pointer.
    ASSERT_NE(error, nullptr);
    EXPECT_NE(error->text.find(GetParam().messagePart), std::string::npos) << error->text;
    // The line itself is marked refused, so that a recording writes it as it happened.
    const auto& h = console.history();
    // Searches from the newest entry backwards, because the error message is an entry of its own
    // and the typed line need not be the last one.
    const auto line = std::find_if(h.rbegin(), h.rend(),
                                   [](const LogEntry& e) { return e.kind == LogEntry::Kind::Command; });
    ASSERT_NE(line, h.rend());
    EXPECT_EQ(line->text, GetParam().line);
    EXPECT_TRUE(line->refused);
}

// Each kind of value gets input that nearly fits: "4s" starts with digits, 99999999999 exceeds an
// int, "#12345" is one digit short. In the last row the line is 5,001 bytes, one quote and 5,000
// letters; the message shows 79 of the letters and gives the full length.
INSTANTIATE_TEST_SUITE_P(
    Console, ConsoleRefusals,
    ::testing::Values(Refusal{"no_such_thing 1", "goal_reset_time", "Unknown command or variable \"no_such_thing\""},
                      Refusal{"shooting_enabled 2", "shooting_enabled", "expected a switch"},
                      Refusal{"shooting_enabled yes", "shooting_enabled", "expected a switch"},
                      Refusal{"whitelist_quadrant_1 maybe", "whitelist_quadrant_1", "expected a switch"},
                      Refusal{"goal_reset_time 4s", "goal_reset_time", "expected a whole number"},
                      Refusal{"goal_reset_time 1.5", "goal_reset_time", "expected a whole number"},
                      Refusal{"goal_reset_time 99999999999", "goal_reset_time", "expected a whole number"},
                      Refusal{"scoreboard_color red", "scoreboard_color", "expected a colour"},
                      Refusal{"scoreboard_color #12345", "scoreboard_color", "expected a colour"},
                      Refusal{"goal_reset_time \"10", "goal_reset_time", "Missing closing quote"},
                      // What was typed is quoted visibly, and cut when it is long.
                      Refusal{"caf\xE9 1", "goal_reset_time", "Unknown command or variable \"caf\\xE9\""},
                      Refusal{"goal_reset_time caf\xE9", "goal_reset_time", "Invalid value \"caf\\xE9\""},
                      Refusal{"\"" + std::string(5000, 'w'), "goal_reset_time",
                              "\"" + std::string(79, 'w') + "... (5001 bytes)\""}));

// A binding outranks the default. "a" and "b" both start as "1", but the bool cell turns "b" into
// a switch; "f" is a whole number through its int cell although "x" is not one.
TEST(ConsoleInput, KindsFollowDefaultsAndBindings) {
    Console console;
    console.registerCvar(1, spec("a", "1"));
    console.registerCvar(1, spec("b", "1"))->bindTo(std::make_shared<bool>());
    console.registerCvar(1, spec("c", "true"));
    console.registerCvar(1, spec("d", "#FFFFFF"));
    console.registerCvar(1, spec("e", "hello"));
    console.registerCvar(1, spec("f", "x"))->bindTo(std::make_shared<int>());
    EXPECT_EQ(console.kind("a"), CvarKind::Int);
    EXPECT_EQ(console.kind("b"), CvarKind::Bool);
    EXPECT_EQ(console.kind("c"), CvarKind::Bool);
    EXPECT_EQ(console.kind("d"), CvarKind::Colour);
    EXPECT_EQ(console.kind("e"), CvarKind::Text);
    EXPECT_EQ(console.kind("f"), CvarKind::Int);
    // Text takes anything, quoted words keep their blanks; a plugin's own setValue is never refused.
    EXPECT_TRUE(console.execute("e \"two words\""));
    EXPECT_EQ(console.value("e"), "two words");
    // Goes through the handle, not through `execute`, so the check that refuses "shooting_enabled
    // yes" at the console does not apply and the text is stored as given.
    console.find("b")->setString("whatever");
    EXPECT_EQ(console.value("b"), "whatever");
}

TEST(ConsoleRegistration, AnExistingNameKeepsItsValue) {
    Console console;
    host::CVarApi* first = console.registerCvar(1, spec("goal_reset_time", "4000"));
    // Moves the value away from both defaults, so the checks below can tell a kept value (1234)
    // from a reset to 4000 or to 9.
    first->setInt(1234);
    // A second owner registering the name gets a handle to the same variable; its own default "9"
    // is ignored.
    host::CVarApi* again = console.registerCvar(2, spec("goal_reset_time", "9"));
    EXPECT_EQ(again->intValue(), 1234);
    // The first registration also decides the recorded default, which `help` prints beside the
    // value.
    EXPECT_EQ(console.spec("goal_reset_time")->defaultValue, "4000");
    EXPECT_EQ(console.names(), std::vector<std::string>{"goal_reset_time"});
}

// --- Bindings ---------------------------------------------------------------------------------

TEST(ConsoleBindings, CellsFollowEveryChange) {
    Console console;
    host::CVarApi* on = console.registerCvar(1, spec("shooting_enabled", "1"));
    host::CVarApi* ms = console.registerCvar(1, spec("goal_reset_time", "4000"));
    // Both cells start out different from their variables, false against "1" and 400 against
    // "4000", so the write made by `bindTo` shows.
    auto onCell = std::make_shared<bool>(false);
    auto msCell = std::make_shared<int>(400);
    on->bindTo(onCell);
    ms->bindTo(msCell);
    EXPECT_TRUE(*onCell);  // written at bind time
    EXPECT_EQ(*msCell, 4000);

    EXPECT_TRUE(console.execute("shooting_enabled 0"));  // from the console
    EXPECT_FALSE(*onCell);
    on->setInt(1);  // from the plugin
    EXPECT_TRUE(*onCell);
    console.find("shooting_enabled")->setString("false");  // from the arena
    EXPECT_FALSE(*onCell);
    // `set` reports through its return value: an empty string means the value was accepted.
    EXPECT_EQ(console.set("goal_reset_time", "2500"), "");
    EXPECT_EQ(*msCell, 2500);
    // A float without a fraction is stored as "1500", with no decimal point, so the text still
    // reads as a whole number.
    ms->setFloat(1500.0f);
    EXPECT_EQ(console.value("goal_reset_time"), "1500");
    EXPECT_EQ(*msCell, 1500);

    // A cell edited by hand follows the variable again on the next write, even of the same text.
    *msCell = 7;
    // The stored text is already "1500". If writes of equal text returned early, the cell would
    // stay at 7.
    ms->setInt(1500);
    EXPECT_EQ(*msCell, 1500);
}

TEST(ConsoleBindings, DetachDropsTheOwnersBindingsButKeepsValues) {
    Console console;
    // Handles obtained through this view act for owner 3, and that owner is what `detach` goes by
    // later.
    host::CVarManagerApi* view = console.attach(3);
    host::CVarApi* v = view->registerCvar("fixture", "1", "", true, false, 0, false, 0, false);
    auto mine = std::make_shared<bool>(false);
    auto arenas = std::make_shared<bool>(false);
    v->bindTo(mine);
    // The same variable reached through `find` is bound for another owner, so one variable now has
    // two cells with different lifetimes.
    console.find("fixture")->bindTo(arenas);
    console.detach(3);
    // The console shares ownership of a bound cell. A count of 1 means only the local pointer is
    // left, so a plugin's cell is not kept alive after it has gone.
    EXPECT_EQ(mine.use_count(), 1);  // the console let go of the plugin's cell
    EXPECT_TRUE(console.execute("fixture 0"));
    // The variable is now "0", but this cell still holds the true it was given at bind time, when
    // the value was "1".
    EXPECT_TRUE(*mine);     // no longer written
    EXPECT_FALSE(*arenas);  // other owners' bindings stay
    // The old handle can still be called after `detach`; the bind has no effect, which the
    // unchanged count below shows.
    v->bindTo(mine);        // a detached plugin binds nothing new
    EXPECT_EQ(mine.use_count(), 1);
    EXPECT_EQ(console.value("fixture"), "0");
}

TEST(ConsoleBindings, ChangeHooksSeeEveryRealChange) {
    Console console;
    console.registerCvar(1, spec("n", "1"));
    std::vector<std::string> seen;
    // The hook receives the name and the new value. Collecting them as "name=value" lets one
    // comparison check both the number of calls and their order.
    console.onChange([&](const std::string& name, const std::string& value) { seen.push_back(name + "=" + value); });
    console.execute("n 2");
    console.execute("n 2");  // same text: no change
    console.find("n")->setInt(3);
    // Three writes, two calls: the repeated "n 2" is missing, and the change made through a handle
    // counts like a typed one.
    EXPECT_EQ(seen, (std::vector<std::string>{"n=2", "n=3"}));
}

// --- Commands ---------------------------------------------------------------------------------

TEST(ConsoleCommands, RunWithArgumentsAndPluginCommandsAreRecorded) {
    Console console;
    std::vector<std::string> got;
    // The handler receives the words after the command's name and answers with a string: empty for
    // success, otherwise the error text to log.
    console.registerCommand("togglemenu", [&](const std::vector<std::string>& args) -> std::string {
        got = args;
        return args.size() == 1 ? "" : "usage: togglemenu KEY";
    });
    console.registerCvar(1, spec("n", "1"));
    host::CVarManagerApi* view = console.attach(7);
    // The command has run by the time this returns, since `got` is checked on the very next line.
    view->executeCommand("togglemenu trevanto", true);
    EXPECT_EQ(got, std::vector<std::string>{"trevanto"});
    bool found = false;
    for (const LogEntry& e : console.history())
        found |= e.kind == LogEntry::Kind::Command && e.owner == 7 && e.text == "togglemenu trevanto";
    EXPECT_TRUE(found);

    // With no word after the name `args` is empty, so the handler returns its usage text. That
    // makes `execute` return false and becomes the logged error.
    EXPECT_FALSE(console.execute("togglemenu"));
    EXPECT_EQ(lastError(console)->text, "usage: togglemenu KEY");
    view->executeCommand("n 5", true);  // a plugin may set variables through the console too
    EXPECT_EQ(console.value("n"), "5");
    // The variable was registered by owner 1, but the entry carries 7: the history records who
    // made the change, not whose variable it is.
    EXPECT_EQ(console.history().back().owner, 7);
}

// --- ConsoleHelp --------------------------------------------------------------------------------

// `help` lists what a person can type; `help NAME` says what one name is. Each case: the line, and
// the text its answer holds (refused: the console's error instead).
struct HelpCase {
    // The line as typed. Several rows repeat "help", each looking for a different part of the same
    // answer.
    const char* line;
    bool accepted;
    // A substring of all the lines logged in answer, joined with line breaks, so it can also pin
    // down where one line ends and the next begins.
    const char* answer;
};
void PrintTo(const HelpCase& c, std::ostream* os) { *os << c.line; }

class ConsoleHelp : public ::testing::TestWithParam<HelpCase> {};

TEST_P(ConsoleHelp, AnswersWhatANameIs) {
    Console console;
    CvarSpec reset = spec("goal_reset_time", "4000");
    reset.description = "Time it takes for goal to reset after scoring (in milliseconds)";
    console.registerCvar(1, reset);
    // Makes the value differ from the default. With both at 4000, an answer that mixed the two up
    // would still pass.
    console.set("goal_reset_time", "2500");
    // The last argument is the help text, which includes the command's own name and argument;
    // `help` prints it as it stands.
    console.registerCommand(
        "togglemenu", [](const std::vector<std::string>&) { return std::string(); }, arena::kArenaOwner,
        "togglemenu KEY: opens or closes the plugin window with that menu key");
    // Marks where the answer starts. The first entry after this point is the typed line itself, so
    // the loop begins one further on; otherwise the echoed input could satisfy the search.
    const std::size_t from = console.history().size();
    EXPECT_EQ(console.execute(GetParam().line), GetParam().accepted);
    std::string said;
    for (std::size_t i = from + 1; i < console.history().size(); ++i) said += console.history()[i].text + "\n";
    EXPECT_NE(said.find(GetParam().answer), std::string::npos) << said;
}

// Covers the full list, one variable, one command, `help` describing itself, an unknown name and
// too many words. The leading line break in the goal_reset_time row ensures that the entry starts
// a line of its own.
INSTANTIATE_TEST_SUITE_P(
    Console, ConsoleHelp,
    ::testing::Values(
        HelpCase{"help", true, "Commands:\n  help [NAME]: "},
        HelpCase{"help", true, "  togglemenu KEY: opens or closes"},
        HelpCase{"help", true, "\n  goal_reset_time = \"2500\" (default \"4000\"): Time it takes"},
        HelpCase{
            "help goal_reset_time", true,
            "goal_reset_time = \"2500\" (default \"4000\"): Time it takes for goal to reset after scoring (in milliseconds)\n"},
        HelpCase{"help togglemenu", true, "togglemenu KEY: opens or closes the plugin window with that menu key\n"},
        HelpCase{"help help", true, "help [NAME]: lists the commands and variables"},
        HelpCase{"help no_such_thing", false,
                 "help: no command or variable is called \"no_such_thing\" (help lists them)"},
        HelpCase{"help a b", false, "usage: help [NAME]"}));

// --- ConsoleLogBound ----------------------------------------------------------------------------

// A plugin that logs a flood keeps the console within its bound: the latest lines, whole and in
// order, and a count of the lines and bytes that went before them. Short lines are bounded by their
// number, long ones by their bytes.
TEST(ConsoleLogBound, AFloodKeepsTheLatestLinesAndCountsWhatWent) {
    // How many lines to log and the exact length of each.
    struct Flood {
        std::size_t lines, bytes;
    };
    // The first flood is many short lines, about 0.8 MB in all; the second is fewer but longer
    // ones, about 20 MB. Between them they reach the line limit and the byte limit.
    for (const Flood f : {Flood{100'000, 8}, Flood{20'000, 1024}}) {
        arena::Console console;
        console.log(1, "first");
        // The five bytes of "first", which is logged before the loop and has to show up in the
        // totals as well.
        std::size_t bytes = 5;
        for (std::size_t i = 0; i < f.lines; ++i) {
            std::string line = std::to_string(i);
            // Pads the number with x to the exact length. Eight bytes leave room for the largest
            // index, 99999, so no number is cut.
            line.resize(f.bytes, 'x');
            console.log(1, line);
            bytes += line.size();
        }
        const auto& history = console.history();
        std::size_t kept = 0;
        for (const arena::LogEntry& e : history) kept += e.text.size();
        // Old lines go in batches, so the log may grow a quarter past what it keeps before it is
        // trimmed; the byte check below has the same margin.
        EXPECT_LE(history.size(), arena::kLogKeepLines + arena::kLogKeepLines / 4);
        EXPECT_LE(kept, arena::kLogKeepBytes + arena::kLogKeepBytes / 4);
        // The lower limit: trimming may not throw away more than needed. It is whichever runs out
        // first, the line count or the bytes divided by the line length.
        EXPECT_GE(history.size(), std::min<std::size_t>(arena::kLogKeepLines, arena::kLogKeepBytes / f.bytes));
        // The extra one is "first". Each line must be either still in the history or in the
        // dropped count.
        EXPECT_EQ(console.logDropped() + history.size(), f.lines + 1) << "every line is kept or counted";
        EXPECT_EQ(console.logDroppedBytes() + kept, bytes);
        std::string last = std::to_string(f.lines - 1);
        last.resize(f.bytes, 'x');
        EXPECT_EQ(history.back().text, last);
        // "first" was the earliest line to go, so the numbers run one behind the count: with 3
        // lines dropped ("first", 0 and 1), the oldest one left is number 2.
        std::string firstKept = std::to_string(console.logDropped() - 1);
        firstKept.resize(f.bytes, 'x');
        EXPECT_EQ(history.front().text, firstKept) << "the latest lines, in order";
    }
}

// --- Config -----------------------------------------------------------------------------------

TEST(ConsoleConfig, SavedAfterEveryChangeAndRestoredInAFreshConsole) {
    TempDir dir;
    const std::string cfg = dir.file("config.cfg");
    {
        // Lives in its own block so that it is gone before the second console loads the same file.
        Console console(cfg);
        console.registerCvar(1, spec("goal_reset_time", "4000", true));
        console.registerCvar(1, spec("scoreboard_color", "#000000CC", true));
        console.registerCvar(1, spec("not_saved", "1", false));
        EXPECT_TRUE(console.execute("goal_reset_time 2500"));
        EXPECT_TRUE(console.execute("not_saved 0"));
        // Read while the console still exists, which shows that the change itself wrote the file
        // and not the destructor.
        const std::string text = readFile(cfg);
        EXPECT_NE(text.find("goal_reset_time \"2500\""), std::string::npos) << text;
        // This variable was not touched; a save writes the marked variables with their current
        // values, defaults included.
        EXPECT_NE(text.find("scoreboard_color \"#000000CC\""), std::string::npos) << text;
        EXPECT_EQ(text.find("not_saved"), std::string::npos) << text;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path))  // no temp file left
            EXPECT_EQ(entry.path().filename(), "config.cfg");
    }
    Console fresh(cfg);
    auto cell = std::make_shared<int>(0);
    // The saved value is applied during registration, before the handle is returned, so `bindTo`
    // already writes 2500 and not the default 4000.
    fresh.registerCvar(2, spec("goal_reset_time", "4000", true))->bindTo(cell);
    EXPECT_EQ(fresh.value("goal_reset_time"), "2500");
    EXPECT_EQ(*cell, 2500);
    fresh.registerCvar(2, spec("not_saved", "1", false));
    // The earlier console had set it to 0; since that was not saved, the default is back.
    EXPECT_EQ(fresh.value("not_saved"), "1");
}

TEST(ConsoleConfig, BrokenLinesAreReportedAndSkippedUnknownEntriesKept) {
    TempDir dir;
    const std::string cfg = dir.file("config.cfg");
    writeFile(cfg,
              "// the player's settings\n"
              "someone_elses_setting \"keep me\"\n"
              "goal_reset_time \"3000\n"             // line 3: no closing quote
              "=== garbage\n"                        // line 4: no name
              "shooting_enabled\n"                   // line 5: no value
              "scoreboard_color \"not a colour\"\n"  // line 6: does not fit the variable
              "show_scoreboard \"0\"\n");
    // The file is parsed in the constructor, so errors in its form are in the history before any
    // variable exists.
    Console console(cfg);
    int errors = 0;
    for (const LogEntry& e : console.history()) errors += e.kind == LogEntry::Kind::Error;
    EXPECT_EQ(errors, 3);
    auto reported = [&](const std::string& where) {
        // `rfind` with position 0 matches only at the start of the text, so the message must begin
        // with the path and the line number.
        for (const LogEntry& e : console.history())
            if (e.kind == LogEntry::Kind::Error && e.text.rfind(cfg + ":" + where, 0) == 0) return true;
        return false;
    };
    EXPECT_TRUE(reported("3: missing closing quote"));
    EXPECT_TRUE(reported("4: "));
    EXPECT_TRUE(reported("5: no value"));

    console.registerCvar(1, spec("goal_reset_time", "4000", true));
    console.registerCvar(1, spec("shooting_enabled", "1", true));
    console.registerCvar(1, spec("scoreboard_color", "#000000CC", true));
    console.registerCvar(1, spec("show_scoreboard", "1", true));
    // An entry that was skipped or does not fit leaves the variable at its default, as if the file
    // had no such line.
    EXPECT_EQ(console.value("goal_reset_time"), "4000");
    EXPECT_EQ(console.value("scoreboard_color"), "#000000CC");
    EXPECT_TRUE(reported("6: \"not a colour\""));
    EXPECT_EQ(console.value("show_scoreboard"), "0");

    // The value has to differ from the restored "0" to count as a change; the save it causes must
    // carry over the lines the console has no variable for.
    EXPECT_TRUE(console.execute("show_scoreboard 1"));
    const std::string text = readFile(cfg);
    EXPECT_NE(text.find("someone_elses_setting \"keep me\""), std::string::npos) << text;
    EXPECT_NE(text.find("// the player's settings"), std::string::npos) << text;
    EXPECT_NE(text.find("show_scoreboard \"1\""), std::string::npos) << text;
}

TEST(ConsoleConfig, AByteOrderMarkAtTheStartIsSkippedAndKept) {
    TempDir dir;
    const std::string cfg = dir.file("config.cfg");
    // The g right after \xBF is not a hexadecimal digit, so the escape ends there. A name starting
    // with a to f would be swallowed by it and need a split literal.
    writeFile(cfg, "\xEF\xBB\xBFgoal_reset_time \"3000\"\n");
    Console console(cfg);
    console.registerCvar(1, spec("goal_reset_time", "4000", true));
    // The streamed message is evaluated only when the check fails, and then the pointer is not
    // null.
    EXPECT_EQ(lastError(console), nullptr) << lastError(console)->text;
    EXPECT_EQ(console.value("goal_reset_time"), "3000");
    EXPECT_TRUE(console.execute("goal_reset_time 2000"));
    // Compares the whole file, so a mark that was lost or written twice would fail here.
    EXPECT_EQ(readFile(cfg), "\xEF\xBB\xBFgoal_reset_time \"2000\"\n");
}

TEST(ConsoleConfig, BrokenLinesQuoteWhatIsThereVisibly) {
    TempDir dir;
    const std::string cfg = dir.file("config.cfg");
    writeFile(cfg,
              "caf\xE9 \"1\"\n"            // a Latin-1 byte inside the name
              "\xE9t\xE9 \"1\"\n"          // ... at its start
              "\xC3\xA9t\xC3\xA9 \"1\"\n"  // a whole UTF-8 character at its start
              "\xEF\xBB\xBFname 1\n");     // a byte-order mark that is not at the file's start
    Console console(cfg);
    std::vector<std::string> messages;
    // Cuts off the path, which depends on the temporary folder, and leaves the line number and the
    // message.
    for (const LogEntry& e : console.history())
        if (e.kind == LogEntry::Kind::Error) messages.push_back(e.text.substr(cfg.size()));
    // Must stop the test on a mismatch, since the checks below index all four messages.
    ASSERT_EQ(messages.size(), 4u);
    // The name is read up to the first byte that cannot belong to it, so "caf" is named and only
    // the stray byte is quoted, as an escape.
    EXPECT_EQ(messages[0], ":1: unexpected \"\\xE9\" after the name \"caf\"; line skipped");
    EXPECT_EQ(messages[1], ":2: expected a variable name, found \"\\xE9\"; line skipped");
    // A complete character is quoted as itself, both bytes together; splitting it would put broken
    // UTF-8 into the log.
    EXPECT_EQ(messages[2], ":3: expected a variable name, found \"\xC3\xA9\"; line skipped");
    // The mark is valid UTF-8 but invisible, so it is written as its code point instead of being
    // printed.
    EXPECT_EQ(messages[3], ":4: expected a variable name, found \"\\u{FEFF}\"; line skipped");
}

TEST(ConsoleConfig, LineEndingsSurviveEveryLoadAndSave) {
    TempDir dir;
    const std::string cfg = dir.file("config.cfg");
    // These lines end in two carriage returns and a line feed, unlike the variable's own line, so
    // any tidying of line endings would show up.
    const std::string kept = "// written on the game's platform\r\r\nsomeone_elses \"x\"\r\r\n";
    writeFile(cfg, kept + "n \"1\"\r\n");
    // Each round loads what the previous one saved: the file starts at 1, and round 2 reads 1 and
    // writes 2. Several rounds are needed because an ending that grew by one byte per save would
    // keep growing.
    for (int cycle = 2; cycle <= 4; ++cycle) {
        Console console(cfg);
        // The default "0" is not a value the file ever holds, so the next check can pass only if
        // the value was restored.
        console.registerCvar(1, spec("n", "0", true));
        EXPECT_EQ(console.value("n"), std::to_string(cycle - 1));
        EXPECT_TRUE(console.execute("n " + std::to_string(cycle)));
        EXPECT_EQ(readFile(cfg), kept + "n \"" + std::to_string(cycle) + "\"\r\n") << "cycle " << cycle;
    }
    // A variable the file did not have yet gets the file's line ending.
    Console console(cfg);
    console.registerCvar(1, spec("m", "5", true));
    // Saves explicitly, since the new variable has only been registered, not changed. It is added
    // at the end, after the existing lines.
    console.saveConfig();
    EXPECT_EQ(readFile(cfg), kept + "n \"4\"\r\nm \"5\"\r\n");
}

TEST(ConsoleConfig, AConfigThatCannotBeReadIsNeverWritten) {
    TempDir dir;
    const std::string cfg = dir.file("config.cfg");
    // A directory in the file's place makes reading fail without depending on file permissions.
    std::filesystem::create_directory(cfg);
    writeFile(cfg + "/inside", "keep");
    Console console(cfg);
    ASSERT_NE(lastError(console), nullptr);
    EXPECT_EQ(lastError(console)->text, "Cannot read settings from " + cfg +
                                            ": it is a directory; the file is left as it is and changes are not saved");
    // Taken straight after loading, when the read error is the newest entry; its index is
    // therefore one less than this size.
    const std::size_t errors = console.history().size();
    console.registerCvar(1, spec("n", "1", true));
    // The variable still changes in memory; only saving is switched off.
    EXPECT_TRUE(console.execute("n 2"));
    console.saveConfig();
    // Compares addresses, not texts, so a second error with the same wording would also be
    // noticed.
    EXPECT_EQ(lastError(console), &console.history()[errors - 1]);  // no attempt, no new error
    EXPECT_TRUE(std::filesystem::is_directory(cfg));
    EXPECT_EQ(readFile(cfg + "/inside"), "keep");
}

TEST(ConsoleConfig, AnUnwritableFolderIsReportedNotFatal) {
    TempDir dir;
    // The parent folder is not created. Unlike the directory case above, a missing file does not
    // switch saving off, so the change below does attempt a save and fails.
    Console console(dir.file("missing-folder/config.cfg"));
    console.registerCvar(1, spec("n", "1", true));
    // The result tells whether the line was accepted, not whether the save worked, so it is true
    // despite the error.
    EXPECT_TRUE(console.execute("n 2"));
    EXPECT_EQ(console.value("n"), "2");
    ASSERT_NE(lastError(console), nullptr);
    EXPECT_NE(lastError(console)->text.find("Cannot save settings"), std::string::npos);
    // The same message is kept apart from the log as well, and exactly once for the one failed
    // save.
    ASSERT_EQ(console.configErrors().size(), 1u);
    EXPECT_EQ(console.configErrors()[0], lastError(console)->text);
}

}  // namespace
