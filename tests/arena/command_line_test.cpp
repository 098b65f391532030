// The one builder of `arena` command lines: numbers in their shortest exact form, an option dropped
// with its value in both spellings, a session's settings only where they are not the defaults, and
// the lines a run hands on (repeat, watch, accept, a folder run's children) built from it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "arena/scenario/scenario_runner.h"
#include "arena/session/command_line.h"

namespace {

using Words = std::vector<std::string>;

struct NumberCase {
    double value;
    const char* word;
};

class NumberWord : public testing::TestWithParam<NumberCase> {};

// std::to_string would write "3.000000" and lose 1e-7; the words must read back as the same number.
TEST_P(NumberWord, IsTheShortestFormThatReadsBackExactly) {
    EXPECT_EQ(arena::numberWord(GetParam().value), GetParam().word);
    EXPECT_EQ(std::stod(arena::numberWord(GetParam().value)), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(Cases, NumberWord,
                         testing::Values(NumberCase{120.0, "120"}, NumberCase{3.0, "3"}, NumberCase{0.1, "0.1"},
                                         NumberCase{2.5, "2.5"}, NumberCase{1e-7, "1e-07"},
                                         NumberCase{59.94, "59.94"}));

TEST(CommandLine, WithoutDropsAnOptionWithItsValueInBothSpellingsButNotTheProgram) {
    const Words given = {"--seed", "run", "a.scn", "--seed", "5", "--out", "o", "--seed=6", "--seeds", "x"};
    EXPECT_EQ(arena::CommandLine(given).without("--seed").words(),
              (Words{"--seed", "run", "a.scn", "--out", "o", "--seeds", "x"}));
}

TEST(CommandLine, SettingsNameTheModuleAndOnlyWhatIsNotTheDefault) {
    arena::SessionSettings s;
    s.modulePath = "m.so";
    EXPECT_EQ(arena::CommandLine().settings(s).words(), (Words{"--module", "m.so"}));
    s.fps = 60.0;
    s.size = {1280, 720};
    s.configPath = "c.cfg";
    s.seed = 9;  // a seed is each line's own: the watch line puts it first, a repeat replaces it
    EXPECT_EQ(arena::CommandLine().settings(s).words(),
              (Words{"--module", "m.so", "--fps", "60", "--size", "1280x720", "--config", "c.cfg"}));
}

TEST(RunCommands, RepeatWatchAndAcceptStartFromTheRunsOwnWords) {
    arena::RunOptions o;
    o.modulePath = "m.so";
    o.fps = 30.0;
    EXPECT_EQ(arena::repeatCommand({}, "a.scn", 7), "arena run a.scn --seed 7");
    o.commandLine = {"arena", "run", "a.scn", "--seed", "1", "--quiet"};
    EXPECT_EQ(arena::repeatCommand(o.commandLine, "a.scn", 7), "arena run a.scn --quiet --seed 7");
    EXPECT_EQ(arena::watchCommand(o, "a.scn", 7), "arena play a.scn --seed 7 --module m.so --fps 30");
    EXPECT_EQ(arena::acceptCommand(o, "a.scn", 7), "arena run a.scn --quiet --seed 7 --update-goldens");
    EXPECT_EQ(arena::acceptCommand(o, "a.scn", std::nullopt), "arena run a.scn --seed 1 --quiet --update-goldens");
    o.commandLine.clear();
    EXPECT_EQ(arena::acceptCommand(o, "a.scn", std::nullopt), "arena run a.scn --update-goldens");
}

TEST(RunCommands, AFolderRunsChildGetsTheRunsOptionsInOneForm) {
    arena::RunOptions o;
    o.modulePath = "m.so";
    // Modules the run did not name are no child's: each scenario runs with its own `module` lines.
    EXPECT_EQ(arena::childRunWords(o), Words{});
    o.modulesGiven = true;
    EXPECT_EQ(arena::childRunWords(o), (Words{"--module", "m.so"}));
    o.moreModulePaths = {"trail.so"};
    EXPECT_EQ(arena::childRunWords(o), (Words{"--module", "m.so", "--module", "trail.so"}));
    o.moreModulePaths.clear();
    o.size = {640, 360};
    o.timeoutSeconds = 3.0;
    o.seed = 4;
    o.goldensDir = "g";
    o.updateGoldens = true;
    o.echo = false;
    o.video = true;
    o.videoFps = 24.0;
    o.videoSize = {320, 180};
    EXPECT_EQ(arena::childRunWords(o),
              (Words{"--module", "m.so", "--size", "640x360", "--timeout", "3", "--seed", "4", "--goldens", "g",
                     "--update-goldens", "--quiet", "--video", "--video-fps", "24", "--video-size", "320x180"}));
}

}  // namespace
