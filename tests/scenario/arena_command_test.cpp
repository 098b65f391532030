// The `arena` command as a process: exit codes, refusals on stderr, what the plugin says echoed,
// pictures, contact sheet and report on disk, and what an earlier run left in the output folder.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/module_tools.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

#ifdef ARENA_COMMAND

class ArenaCommand : public testing::Test {
protected:
    // Arguments written as on a command line: words, '...' around a path that may hold spaces.
    int RunLine(const std::string& line) {
        std::vector<std::string> words;
        std::string word;
        bool inWord = false, quoted = false;
        for (char c : line) {
            if (c == '\'') {
                quoted = !quoted;
                inWord = true;
                continue;
            }
            if (c == ' ' && !quoted) {
                if (inWord) words.push_back(word);
                word.clear();
                inWord = false;
                continue;
            }
            word += c;
            inWord = true;
        }
        if (inWord) words.push_back(word);
        return Run(words);
    }
    int Run(const std::vector<std::string>& args) {
        return test_support::RunProgram(ARENA_COMMAND, args, (dir / "stdout").string(), (dir / "stderr").string());
    }
    // In text mode: a Windows program ends the lines it prints with CR LF.
    std::string Read(const std::string& name) {
        std::ifstream in(dir / name);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void Write(const std::string& name, const std::string& text) {
        std::ofstream(dir / name, std::ios::binary) << text;
    }
    test_support::TempDir temp;
    const fs::path dir = temp.path;
};

TEST_F(ArenaCommand, HelpAndBadUsage) {
    EXPECT_EQ(Run({"--help"}), 0);
    EXPECT_NE(Read("stdout").find("SCENARIO ... REQUIRED"), std::string::npos) << Read("stdout");  // one or more
    EXPECT_NE(Read("stdout").find("--size WxH=1920x1080"), std::string::npos);
    EXPECT_EQ(Run({}), 2);
    EXPECT_EQ(Run({"fly", "x.scn"}), 2);
    EXPECT_NE(Read("stderr").find("unknown command \"fly\""), std::string::npos);
    EXPECT_EQ(Run({"run"}), 2);
    EXPECT_NE(Read("stderr").find("SCENARIO is required"), std::string::npos);
    EXPECT_NE(Read("stderr").find("See `arena run --help`."), std::string::npos) << Read("stderr");
    EXPECT_EQ(RunLine("run x.scn --size 10x10"), 2);
    EXPECT_EQ(RunLine("run x.scn --fps fast"), 2);
    EXPECT_NE(Read("stderr").find("--fps: must be a number, not \"fast\""), std::string::npos) << Read("stderr");
    EXPECT_EQ(RunLine("run x.scn --fps 0"), 2);
    EXPECT_NE(Read("stderr").find("--fps: must be from 1 to 2000, not 0"), std::string::npos) << Read("stderr");
    EXPECT_EQ(RunLine("--version"), 0);
    EXPECT_EQ(Read("stdout").rfind("arena 1.", 0), 0u) << Read("stdout");
    EXPECT_NE(Read("stdout").find("(Dear ImGui 1.86)"), std::string::npos) << Read("stdout");
    // "red" is taken as a second scenario; the option is what is refused.
    EXPECT_EQ(RunLine("run x.scn --colour red"), 2);
    EXPECT_NE(Read("stderr").find("not expected: --colour"), std::string::npos) << Read("stderr");
    // Each command's help is its own: widget paths are `run`'s business, not `play`'s.
    EXPECT_EQ(RunLine("run --help"), 0);
    EXPECT_NE(Read("stdout").find("widget path"), std::string::npos) << Read("stdout");
    EXPECT_EQ(RunLine("play --help"), 0);
    EXPECT_EQ(Read("stdout").find("widget path"), std::string::npos) << Read("stdout");
    EXPECT_EQ(RunLine("play --size 100"), 2);
    EXPECT_NE(Read("stderr").find("--size: must be WxH with each side 64 to 8192, not \"100\""), std::string::npos)
        << Read("stderr");
    // The seed, for both commands: a whole number that fits 32 bits.
    for (const char* bad : {"run x.scn --seed=-3", "run x.scn --seed 4294967296", "play --seed 1.5", "play --seed x"}) {
        EXPECT_EQ(RunLine(bad), 2) << bad;
        EXPECT_NE(Read("stderr").find("--seed: must be a whole number from 0 to 4294967295"), std::string::npos)
            << bad << ": " << Read("stderr");
    }
    EXPECT_EQ(RunLine("play --exit"), 2);
    EXPECT_NE(Read("stderr").find("--exit ends the session when its scenario ends; name a SCENARIO"), std::string::npos)
        << Read("stderr");
    Write("bad.scn", "mode freeplay\nseed 3\n");
    EXPECT_EQ(RunLine("play '" + (dir / "bad.scn").string() + "' --exit"), 2);
    EXPECT_NE(Read("stderr").find("bad.scn:2: seed must come before every other step"), std::string::npos)
        << Read("stderr");
}

// Numbers for limits and rates are finite, and a bad value comes back escaped and cut: an escape
// sequence or 100 kB in an option must not reach the terminal as it is.
TEST_F(ArenaCommand, BadOptionValuesAreRefusedAndEchoedEscapedAndCut) {
    struct Bad {
        std::vector<std::string> args;
        std::string said;
    };
    const std::string escape = "\x1b]0;title\x07", longValue(100'000, '7');
    for (const Bad& b : {Bad{{"play", "--exit-after", "nan"}, "--exit-after: must be a number, not \"nan\""},
                         Bad{{"play", "--exit-after", "inf"}, "--exit-after: must be a number, not \"inf\""},
                         Bad{{"play", "--exit-after", "0"}, "--exit-after: must be above 0 to"},
                         Bad{{"play", "--exit-after", "-2"}, "--exit-after: must be above 0 to"},
                         Bad{{"run", "x.scn", "--timeout", "nan"}, "--timeout: must be a number, not \"nan\""},
                         Bad{{"run", "x.scn", "--fps", "inf"}, "--fps: must be a number, not \"inf\""},
                         Bad{{"run", "x.scn", "--seed", escape}, "not \"\\x1B]0;title\\x07\""},
                         Bad{{"play", "--size", escape}, "not \"\\x1B]0;title\\x07\""},
                         Bad{{"run", "x.scn", "--seed", longValue}, "--seed: must be a whole number"},
                         Bad{{"run", "x.scn", "--fps", longValue}, "--fps: must be a number, not"}}) {
        EXPECT_EQ(Run(b.args), 2) << b.said;
        const std::string err = Read("stderr");
        EXPECT_NE(err.find(b.said), std::string::npos) << err.substr(0, 400);
        EXPECT_EQ(err.find('\x1b'), std::string::npos) << "an escape byte reached the terminal";
        EXPECT_LT(err.size(), 2000u) << "the value was not cut";
    }
}

// A failed run without a seed says which one it drew and how to run it again with it; that command
// runs it again with the same targets.
TEST_F(ArenaCommand, AFailedRunGivesTheCommandThatRepeatsIt) {
    Write("goals.scn",
          "mode freeplay\ncamera fixed 0 3400 300 look 0 5120 300\nconsole goal_reset_time 300\n"
          "ball 0 3000 93\nwait 0.1\nshoot 0 3000 93 to target speed 1900\nwait goal max 3\nball 0 3000 93\n"
          "wait 0.5\nshoot 0 3000 93 to target speed 1900\nwait goal max 3\nwait 0.5\nexpect goals 3\n");
    const std::string out = (dir / "out").string();
    EXPECT_EQ(Run({"run", (dir / "goals.scn").string(), "--out", out, "--size", "1280x720", "--quiet"}), 1);
    const auto first = nlohmann::json::parse(Read("out/report.json"));
    ASSERT_TRUE(first["seed"].is_number()) << first.dump(1);
    EXPECT_EQ(first["seedFrom"], "drawn");
    const std::string seed = std::to_string(first["seed"].get<std::uint32_t>());
    const std::string said = Read("stdout");
    EXPECT_NE(said.find(" --seed " + seed), std::string::npos) << "--quiet keeps the repeat command, seed and all\n"
                                                               << said;
    const std::string repeat = first["repeat"].get<std::string>();
    EXPECT_NE(said.find("arena: to run it again: " + repeat + "\n"), std::string::npos) << said;
    const std::string watch = first["watch"].get<std::string>();
    // Word for word after the program's name, which is the one the system gave the program (under
    // Wine a Windows path): the temporary folder's path has no blanks or quotes, so nothing is
    // quoted, on Windows neither, backslashes and drive letters included.
    const std::string words = " run " + (dir / "goals.scn").string() + " --out " + out +
                              " --size 1280x720 --quiet --seed " + seed;
    ASSERT_GT(repeat.size(), words.size()) << repeat;
    EXPECT_EQ(repeat.substr(repeat.size() - words.size()), words);
    const std::string program = repeat.substr(0, repeat.size() - words.size());
    EXPECT_EQ(program.find(' '), std::string::npos) << program;
    EXPECT_EQ(watch.rfind(program + " play " + (dir / "goals.scn").string() + " --seed " + seed, 0), 0u) << watch;
    EXPECT_NE(watch.find(" --size 1280x720"), std::string::npos) << watch;
    // The repeat's words, run again.
    EXPECT_EQ(Run({"run", (dir / "goals.scn").string(), "--out", out, "--size", "1280x720", "--quiet", "--seed", seed}),
              1);
    const auto again = nlohmann::json::parse(Read("out/report.json"));
    EXPECT_EQ(again["seed"], first["seed"]);
    EXPECT_EQ(again["seedFrom"], "--seed");
    EXPECT_EQ(again["timeline"].size(), first["timeline"].size());
    EXPECT_EQ(again["final"], first["final"]);
    auto targets = [](const nlohmann::json& report) {
        std::vector<int> quadrants;
        for (const auto& e : report["timeline"])
            if (e["kind"] == "target") quadrants.push_back(e["quadrant"].get<int>());
        return quadrants;
    };
    EXPECT_EQ(targets(again), targets(first));
    EXPECT_GE(targets(first).size(), 2u);
}

// A bare name is a file, or a scenario shipped in arena/scenarios; neither says where it looked.
TEST_F(ArenaCommand, AScenarioNameThatIsNowhereSaysWhereItLooked) {
    EXPECT_EQ(RunLine("run nosuch-scenario"), 2);
    EXPECT_NE(Read("stderr").find("nosuch-scenario: cannot read the scenario"), std::string::npos) << Read("stderr");
    // Where it looked: ./arena/scenarios first (named apart when that is another folder than the
    // build's own), then the build's own.
    EXPECT_NE(Read("stderr").find("no scenario named nosuch-scenario in "), std::string::npos) << Read("stderr");
    EXPECT_NE(Read("stderr").find((fs::path(SCENARIO_DIR) / "nosuch-scenario.scn").string() + " either"),
              std::string::npos)
        << Read("stderr");
}

TEST_F(ArenaCommand, RefusedScenarioNamesFileAndLineAndRunsNothing) {
    Write("bad.scn", "mode freeplay\nshoot 0 0 93 to 0 5120 300 speed 50\n");
    EXPECT_EQ(Run({"run", (dir / "bad.scn").string(), "--out", (dir / "out").string()}), 2);
    EXPECT_NE(Read("stderr").find((dir / "bad.scn").string() + ":2: speed 50 cannot reach"), std::string::npos)
        << Read("stderr");
    EXPECT_FALSE(fs::exists(dir / "out"));
    EXPECT_EQ(RunLine("run '" + (dir / "missing.scn").string() + "'"), 2);
    Write("ok.scn", "mode freeplay\n");
    EXPECT_EQ(RunLine("run '" + (dir / "ok.scn").string() + "' --module /nonexistent/Trevanto.so"), 2);
    EXPECT_EQ(Read("stderr").rfind("arena: Cannot load /nonexistent/Trevanto.so: no such file\n", 0), 0u)
        << Read("stderr");
}

// Unlike a refusal with no output folder, one that finds an earlier report must overwrite it, or
// its `passed: true` would be taken for the result of this run.
TEST_F(ArenaCommand, RefusedRunReplacesAnEarlierReportAndLeavesOtherFiles) {
    const fs::path out = dir / "out";
    fs::create_directories(out);
    Write("out/old.png", "x");
    Write("out/mine.txt", "kept");
    // Lists old.png as a picture of the earlier run, which is what marks it for removal; mine.txt
    // is not mentioned.
    Write("out/report.json", R"({"scenario": "old.scn", "passed": true, "snapshots": [{"file": "old.png"}]})");
    Write("bad.scn", "jump\n");
    EXPECT_EQ(RunLine("run '" + (dir / "bad.scn").string() + "' --out '" + out.string() + "'"), 2);
    const auto report = nlohmann::json::parse(Read("out/report.json"));
    EXPECT_EQ(report["passed"], false);
    EXPECT_EQ(report["exitCode"], 2);
    EXPECT_NE(report["refused"].get<std::string>().find("unknown step \"jump\""), std::string::npos) << report.dump();
    // The picture goes with the report that named it, even though this run drew nothing in its
    // place.
    EXPECT_FALSE(fs::exists(out / "old.png"));
    EXPECT_EQ(Read("out/mine.txt"), "kept");
}

// A shipped scenario is found by its bare name.
TEST_F(ArenaCommand, RunsAShippedScenarioByName) {
    EXPECT_EQ(RunLine("run demo --out '" + (dir / "out").string() + "'"), 0) << Read("stdout") << Read("stderr");
    EXPECT_NE(Read("stdout").find("arena: running " + (fs::path(SCENARIO_DIR) / "demo.scn").string()),
              std::string::npos)
        << Read("stdout");
    EXPECT_EQ(RunLine("run no_such_scenario"), 2);
    EXPECT_NE(Read("stderr").find("no_such_scenario"), std::string::npos) << Read("stderr");
}

// The limit is wall-clock time, so the scenario must be one no machine can finish within it: a day
// of game time is millions of frames.
TEST_F(ArenaCommand, StopsAScenarioAtItsTimeLimit) {
    Write("long.scn", "mode freeplay\nwait 86400\nexpect goals 0\nexpect no text \"SCORE!\"\n");
    EXPECT_EQ(RunLine("run '" + (dir / "long.scn").string() + "' --timeout 0.5 --out '" + (dir / "out").string() + "'"),
              1);
    const std::string said = Read("stdout");
    EXPECT_NE(said.find("longer than its time limit of 0.5 s (wall clock)"), std::string::npos) << said;
    // The steps not run, as one count and range of lines.
    const std::size_t skipped = said.find("arena: skipped ");
    ASSERT_NE(skipped, std::string::npos) << said;
    EXPECT_NE(said.find(" steps, lines ", skipped), std::string::npos) << said;
    EXPECT_EQ(said.find("arena: skipped ", skipped + 1), std::string::npos)
        << "more than one line for the skipped steps\n"
        << said;
}

// A person's own scenarios sit in their project's arena/scenarios: a bare name is looked for there
// first, and a name found nowhere says both places.
TEST_F(ArenaCommand, FindsAScenarioByNameInTheCurrentFoldersScenariosFirst) {
    fs::create_directories(dir / "arena" / "scenarios");
    Write("arena/scenarios/demo.scn", "mode other\nwait 0.05\nexpect nothing drawn\n");
    const fs::path before = fs::current_path();
    fs::current_path(dir);
    const int mine = RunLine("run demo --out '" + (dir / "out").string() + "'");
    const std::string mineSaid = Read("stderr");
    const int missing = RunLine("run no_such_scenario --out '" + (dir / "refused").string() + "'");
    fs::current_path(before);
    EXPECT_EQ(mine, 0) << mineSaid;
    const auto report = nlohmann::json::parse(Read("out/report.json"), nullptr, false);
    ASSERT_TRUE(report.is_object());
    EXPECT_EQ(report["scenario"], (fs::path("arena") / "scenarios" / "demo.scn").string()) << report.dump();
    EXPECT_EQ(missing, 2);
    const std::string said = Read("stderr");
    EXPECT_NE(said.find((fs::path("arena") / "scenarios" / "no_such_scenario.scn").string() +
                        " (in the current folder) or " + (fs::path(SCENARIO_DIR) / "no_such_scenario.scn").string()),
              std::string::npos)
        << said;
}

TEST_F(ArenaCommand, EchoesWhatThePluginSaysUnlessQuiet) {
    Write("talk.scn", "mode freeplay\nconsole goal_reset_time\nconsole no_such_thing\n");
    const std::string run = "run '" + (dir / "talk.scn").string() + "' --size 320x180";
    EXPECT_EQ(RunLine(run), 1);
    const std::string said = Read("stdout");
    EXPECT_NE(said.find("[0.00 s] Shooting by Quon: Plugin loaded!"), std::string::npos) << said;
    EXPECT_NE(said.find("arena: goal_reset_time = \"4000\""), std::string::npos) << said;
    EXPECT_NE(said.find("arena: error: Unknown command or variable \"no_such_thing\""), std::string::npos) << said;
    // The plugin loads before the first console step runs, and the output keeps that order.
    EXPECT_LT(said.find("Plugin loaded!"), said.find("console goal_reset_time"));
    EXPECT_EQ(RunLine(run + " --quiet"), 1);
    EXPECT_EQ(Read("stdout").find("Plugin loaded!"), std::string::npos) << Read("stdout");
    // --quiet silences the plugin's talk, not the failures.
    EXPECT_NE(Read("stdout").find("FAILED line 3: console no_such_thing"), std::string::npos) << Read("stdout");
}

// The summary counts checks apart from the step that failed, and the last line is the verdict.
TEST_F(ArenaCommand, EndsWithTheCountsAndTheVerdict) {
    // Of the two checks, 9 fails and 4000 holds: 1 of 2. No ball is shot, so `wait goal` gives up
    // after 0.2 s and is the 1 failed step; the `wait 0.1` behind it is the 1 skipped.
    Write("mixed.scn", "mode freeplay\nwait 0.1\nexpect var goal_reset_time 9\nexpect var goal_reset_time 4000\n"
                       "wait goal max 0.2\nwait 0.1\n");
    EXPECT_EQ(RunLine("run '" + (dir / "mixed.scn").string() + "' --size 320x180 --quiet"), 1);
    std::string said = Read("stdout");
    EXPECT_NE(said.find("1 of 2 checks passed, 1 step failed, 1 step skipped"), std::string::npos) << said;
    // Compares the tail of the output, so nothing may be printed after the verdict.
    EXPECT_EQ(said.substr(said.size() - std::string("arena: FAILED\n").size()), "arena: FAILED\n") << said;
    Write("fine.scn", "mode freeplay\nwait 0.1\nexpect var goal_reset_time 4000\n");
    EXPECT_EQ(RunLine("run '" + (dir / "fine.scn").string() + "' --size 320x180 --quiet"), 0);
    said = Read("stdout");
    EXPECT_NE(said.find("1 of 1 checks passed"), std::string::npos) << said;
    EXPECT_EQ(said.substr(said.size() - std::string("arena: PASSED\n").size()), "arena: PASSED\n") << said;
}

TEST_F(ArenaCommand, ReportThatIsAFolderIsALostWrite) {
    Write("ok.scn", "mode freeplay\nwait 0.1\nexpect goals 0\n");
    fs::create_directories(dir / "out" / "report.json");
    EXPECT_EQ(RunLine("run '" + (dir / "ok.scn").string() + "' --size 320x180 --out '" + (dir / "out").string() + "'"),
              1);
    EXPECT_NE(Read("stdout").find("arena: FAILED: cannot write " + (dir / "out" / "report.json").string() +
                                  ": it is a directory"),
              std::string::npos)
        << Read("stdout");
}

TEST_F(ArenaCommand, ReportIsValidUtf8WhateverTheTextsHold) {
    Write("latin1.scn", "mode freeplay\nwait 0.1\nsnapshot one \"caf\xe9\"\nconsole caf\xe9\n");
    EXPECT_EQ(RunLine("run '" + (dir / "latin1.scn").string() + "' --size 320x180 --out '" + (dir / "out").string() +
                      "'"),
              1)
        << Read("stderr");
    const std::string text = Read("out/report.json");
    const auto report = nlohmann::json::parse(text);  // throws on invalid UTF-8
    EXPECT_EQ(report["snapshots"][0]["caption"], "caf\xef\xbf\xbd");
    EXPECT_EQ(report["expectations"][0]["step"], "console caf\xef\xbf\xbd");
    // Written through a temporary file: none is left behind.
    for (const auto& entry : fs::directory_iterator(dir / "out"))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
}

TEST_F(ArenaCommand, RemovesWhatAnEarlierRunWroteAndNothingElse) {
    const fs::path out = dir / "out";
    fs::create_directories(out);
    Write("out/stale.png", "x");
    Write("out/photo.png", "mine");
    const nlohmann::json earlier = {{"scenario", "old.scn"},
                                    {"snapshots", nlohmann::json::array({{{"file", (out / "stale.png").string()}}})}};
    Write("out/report.json", earlier.dump());
    Write("one.scn", "mode freeplay\nwait 0.1\nsnapshot fresh\n");
    EXPECT_EQ(RunLine("run '" + (dir / "one.scn").string() + "' --size 320x180 --out '" + out.string() + "'"), 0)
        << Read("stdout");
    EXPECT_FALSE(fs::exists(out / "stale.png"));
    EXPECT_EQ(Read("out/photo.png"), "mine");
    EXPECT_TRUE(fs::exists(out / "fresh.png"));
    EXPECT_NE(Read("stdout").find("arena: removed 1 file an earlier run left in " + out.string() + "/\n"),
              std::string::npos)
        << Read("stdout");
}

// A cut module would crash the system loader (SIGBUS): refused before it is mapped, exit 2.
TEST_F(ArenaCommand, ACutModuleIsRefusedBeforeItIsMapped) {
    Write("ok.scn", "mode freeplay\nwait 0.1\n");
    fs::copy_file(TREVANTO_MODULE_PATH, dir / "cut.so");
    fs::resize_file(dir / "cut.so", 100'000);
    EXPECT_EQ(Run({"run", (dir / "ok.scn").string(), "--out", (dir / "out").string(), "--module",
                   (dir / "cut.so").string()}),
              2);
    EXPECT_NE(Read("stderr").find("it is cut short"), std::string::npos) << Read("stderr");
}

// Settings that could not be kept fail the run, on the terminal and in the exit status; the file is
// left as it was.
TEST_F(ArenaCommand, ASettingsFileThatCannotBeWrittenFailsTheRun) {
    Write("change.scn", "mode freeplay\nconsole goal_reset_time 2500\nwait 0.1\n");
    Write("settings.cfg", "goal_reset_time \"3000\"\n");
    fs::permissions(dir / "settings.cfg", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EXPECT_EQ(RunLine("run '" + (dir / "change.scn").string() + "' --out '" + (dir / "out").string() +
                      "' --size 320x180 --config '" + (dir / "settings.cfg").string() + "'"),
              1);
    EXPECT_NE((Read("stdout") + Read("stderr"))
                  .find("Cannot save settings to " + (dir / "settings.cfg").string() + ": the file is read-only"),
              std::string::npos)
        << Read("stdout") << Read("stderr");
    EXPECT_EQ(Read("settings.cfg"), "goal_reset_time \"3000\"\n");
}

TEST_F(ArenaCommand, WritesSnapshotsContactSheetAndReport) {
    Write("ok.scn",
          "mode freeplay\nball 3000 0 93\ncamera fixed 0 3400 300 look 0 5120 300\nwait 0.2\nsnapshot first \"First\"\n"
          "console show_ball_to_net_line 1\nwait 0.1\nsnapshot second\nexpect target 1\n");
    const std::string out = (dir / "out").string();
    EXPECT_EQ(Run({"run", (dir / "ok.scn").string(), "--out", out, "--size", "320x180", "--fps", "60", "--config",
                   (dir / "settings.cfg").string()}),
              0)
        << Read("stderr");
    EXPECT_TRUE(fs::exists(dir / "out" / "first.png"));
    EXPECT_TRUE(fs::exists(dir / "out" / "second.png"));
    EXPECT_TRUE(fs::exists(dir / "out" / "contact-sheet.png"));
    const auto report = nlohmann::json::parse(Read("out/report.json"));
    EXPECT_EQ(report["passed"], true);
    EXPECT_EQ(report["fps"], 60.0);
    EXPECT_EQ(report["snapshots"].size(), 2u);
    EXPECT_EQ(report["final"]["variables"]["show_ball_to_net_line"], true);  // one spelling for switches
    EXPECT_EQ(report["final"]["variables"]["whitelist_quadrant_1"], true);
    EXPECT_EQ(report["final"]["variables"]["goal_reset_time"], 4000);
    EXPECT_EQ(report["final"]["target"], 1);
    // The timeline names who did what: the arena's console change and the plugin's log line.
    bool change = false, log = false;
    for (const auto& event : report["timeline"]) {
        // Joined with |= so that a later event that does not match cannot undo an earlier match.
        change |= event["kind"] == "change" && event["by"] == "arena" && event["text"] == "show_ball_to_net_line 1";
        log |= event["kind"] == "log" && event["by"] == "Shooting by Quon" && event["text"] == "Plugin loaded!";
    }
    EXPECT_TRUE(change) << report.dump(2);
    EXPECT_TRUE(log) << report.dump(2);
    // What a reader needs to trust and reproduce it.
    EXPECT_EQ(report["schemaVersion"], 2);
    EXPECT_EQ(report["arena"]["imgui"], "1.86");
    EXPECT_FALSE(report["arena"]["version"].get<std::string>().empty());
    // A SHA-256 is 32 bytes, so 64 hexadecimal digits.
    EXPECT_EQ(report["moduleSha256"].get<std::string>().size(), 64u);
    // Element 0 is the program, so the command comes second.
    EXPECT_EQ(report["commandLine"][1], "run");
    EXPECT_GT(report["wallSeconds"].get<double>(), 0.0);
    EXPECT_GT(report["pluginFrameSeconds"]["median"].get<double>(), 0.0);
    EXPECT_GE(report["pluginFrameSeconds"]["max"].get<double>(), report["pluginFrameSeconds"]["median"].get<double>());
    EXPECT_EQ(report["snapshots"][0]["file"], "first.png");  // relative to the report
    EXPECT_EQ(report["contactSheet"], "contact-sheet.png");
    EXPECT_EQ(report["expectations"][0]["line"], 9);
    // The two waits add up to 0.2 + 0.1 = 0.3 s. At 60 frames/s a frame lasts about 0.017 s, so
    // the tolerance allows for one whole frame of rounding.
    EXPECT_NEAR(report["expectations"][0]["time"].get<double>(), 0.3, 0.02);
    EXPECT_EQ(report["snapshots"][1]["checks"], 1);
    EXPECT_EQ(report["snapshots"][1]["failed"], 0);
    EXPECT_NE(Read("stdout").find("snapshot first"), std::string::npos);
    // A failing expectation: exit 1, named on stdout.
    Write("fail.scn", "mode other\nwait 0.1\nexpect target 2\n");
    // Reuses the output folder of the passing run; its earlier report does not influence the new
    // verdict.
    EXPECT_EQ(Run({"run", (dir / "fail.scn").string(), "--out", out, "--size", "320x180"}), 1);
    EXPECT_NE(Read("stdout").find("FAILED line 3: expect target 2"), std::string::npos) << Read("stdout");
}

#endif

}  // namespace
