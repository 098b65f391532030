// The `explore` subcommand: its options, and running it.
#include "explore_command.h"

#include <iostream>
#include <thread>

#include "arena/base/random_device.h"
#include "arena/platform/platform.h"
#include "options.h"

namespace arena_cli {

namespace {

// Registers a subcommand with CLI11, binds its options to an ExploreCommand, and later completes
// those options and hands them to arena::explore, whose result is the exit status.
// addExploreCommand has to run before the parse and runExploreCommand after it. The command object
// must outlive the parse, because CLI11 and the --seed callback keep references to its fields. The
// seed alone goes through a separate optional, so that an absent --seed can be told from a given
// one. The text below becomes the footer of the subcommand's help.
const char* const kChecks =
    "Each session is a scenario of random steps (modes, the game event, the ball placed, removed or shot\n"
    "anywhere at and beside the mouth, waits from a frame to five seconds, cameras, the settings page\n"
    "opened and closed, clicks on every widget it shows and values typed into its fields (inside a\n"
    "slider's or a bounded drag's ends, and the ends), console values for every variable the plugin\n"
    "registered (inside its registered bounds, their ends, just past them, 0, negative, large, its\n"
    "value at load and around it), the plugin reloaded), seeded from --seed, played by `arena run`\n"
    "in a supervised child.\n"
    "With a SPEC, its `explore` lines are the actions and its other lines (its `always` checks)\n"
    "begin every session.\n"
    "It fails on a crash, a hang (--timeout), a problem the run reports (a plugin error, a refused host\n"
    "call), a step the plugin makes fail, or when the session played twice with its seed draws or\n"
    "records anything differently. The first failure is shrunk (fewer steps, then simpler values) into\n"
    "OUT/failing.scn, which `arena run OUT/failing.scn --module M` fails the same way; its run, with\n"
    "the page, is OUT/failing/; the summary is OUT/report.json.";

}  // namespace

void addExploreCommand(CLI::App& app, ExploreCommand& e, std::vector<std::string> commandLine) {
    arena::ExploreOptions& o = e.options;
    o.modulePath = ARENA_DEFAULT_MODULE;
    o.commandLine = std::move(commandLine);
    // hardware_concurrency may answer 0 when it cannot tell, and the floor covers that: 0 or 1
    // gives 2 jobs, 8 gives 8.
    o.jobs = static_cast<int>(std::max(2u, std::thread::hardware_concurrency()));
    CLI::App* ex = app.add_subcommand("explore", "Play random sessions of a plugin and shrink the first that fails");
    e.app = ex;
    ex->footer(kChecks);
    ex->add_option(
          "SPEC", o.specPath,
          "a scenario with `explore` actions to draw from and `always` checks (default: none; the actions come "
          "from the game and the plugin)")
        ->type_name("")
        ->check(CLI::ExistingFile);
    ex->add_option("--module", o.modulePath, "the plugin module to explore")->type_name("PATH")->capture_default_str();
    ex->add_option("--runs", o.runs, "how many sessions")
        ->type_name("N")
        ->capture_default_str()
        ->check(CLI::Range(1, 1000000));
    ex->add_option("--steps", o.steps, "the most steps in one session")
        ->type_name("K")
        ->capture_default_str()
        ->check(CLI::Range(1, 10000));
    ex->add_option_function<std::string>(
          "--seed",
          [&e](const std::string& text) {
              std::uint32_t value = 0;
              // The result can be ignored: CLI11 runs the check below before this callback, so
              // text that parseSeed refuses does not get here.
              arena::parseSeed(text, value);
              e.seed = value;
          },
          "0 to 4294967295: session i is drawn from (S, i) and seeds the random device with its own number, "
          "so the same seed explores the same sessions (default: 1)")
        ->type_name("S")
        ->check([](const std::string& text) {
            std::uint32_t value = 0;
            return arena::parseSeed(text, value);
        });
    // The check is needed for `--out ""`, which CLI11 would otherwise take as a value; a check
    // accepts by returning an empty string.
    ex->add_option("--out", o.outDir, "where failing.scn, failing/ and report.json go")
        ->type_name("DIR")
        ->capture_default_str()
        ->check([](const std::string& dir) { return dir.empty() ? "needs a directory" : ""; });
    ex->add_option("-j,--jobs", o.jobs, "child runs at once (default: the number of cores, at least 2)")
        ->type_name("N")
        ->check(CLI::Range(1, 256));
    ex->add_option("--timeout", o.sessionTimeout, "a session that runs longer (wall clock) counts as a hang")
        ->type_name("SECONDS")
        ->capture_default_str()
        ->check(numberFrom(1.0, 1e6));
    // The range starts at 0 here, while --timeout starts at 1. No default is captured for the
    // help, so the description has to say that there is no limit.
    ex->add_option("--time", o.timeLimit,
                   "start no session after this many seconds (those that ran are judged; default: no limit)")
        ->type_name("SECONDS")
        ->check(numberFrom(0.0, 1e7));
    ex->add_option("--junit", o.junitPath, "also write the result as JUnit XML, for CI")->type_name("FILE");
}

int runExploreCommand(ExploreCommand& e) {
    arena::ExploreOptions& o = e.options;
    // Without --seed the seed is 1, so plain runs repeat the same draws instead of differing each
    // time. A given 0 stays 0, since value_or looks at whether a value is present and not at the
    // value.
    o.seed = e.seed.value_or(1);
    o.out = &std::cout;
    o.terminal = arena::platform::outputIsTerminal();
    // Each session is an `arena run` child, so the explorer needs the path of this very program to
    // start them.
    o.executable = arena::platform::ownExecutable();
    return arena::explore(o);
}

}  // namespace arena_cli
