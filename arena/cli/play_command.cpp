// The `play` subcommand: options (CLI11), the scenario it plays first, and the hand-over to
// arena::runPlay.
#include "play_command.h"

#include <iostream>

#include "arena/base/text.h"
#include "options.h"

namespace arena_cli {

// Binds the options of a live session, then checks how they combine, loads the scenario if one is
// named, and hands everything to arena::runPlay. The parse fills a PlayCommand, and runPlayCommand
// goes on working in that same object: modules and output paths are settled first, then come the
// refusals, then the scenario. Each refusal returns kBadUsage before runPlay is called. The object
// has to outlive both the parse and the session, since CLI11 and the options point into it.
void addPlayCommand(CLI::App& app, PlayCommand& play, std::vector<std::string> commandLine) {
    // This is only the fallback: --module replaces it, or else the scenario's own `module` lines
    // do, both in runPlayCommand.
    play.options.modulePath = ARENA_DEFAULT_MODULE;
    // The words are taken by value, so this move empties a copy; dispatch passes the same args to
    // every subcommand and still needs them afterwards.
    play.options.commandLine = std::move(commandLine);
    CLI::App* p = app.add_subcommand(
        "play", "Open a window and practise live: the simulated freeplay in real time with the plugin loaded, "
                "the host's settings window (F2), console (F6) and variables (F7); F1 lists the keys");
    play.app = p;
    p->add_option("SCENARIO", play.scenarioPath,
                  "play this script first, live at real speed (its steps drive the session, its checks show as "
                  "they pass or fail), then hand the session over: a file, or the name of one in arena/scenarios")
        ->type_name("");
    p->add_flag("--exit", play.options.exitAtEnd,
                "end the session when the scenario ends; the exit status says whether its checks passed");
    addSessionOptions(*p, play.options, play.modules, play.size, "window and canvas size in pixels",
                      "the scenario's plugin frames per second of game time, 1 to 2000");
    p->add_flag("--watch", play.options.watch, "reload the module whenever its file changes (a rebuild)");
    p->add_option("--exit-after", play.options.exitAfter, "end the session after SECONDS of wall time")
        ->type_name("SECONDS")
        ->check(positiveNumber(1e9));
    p->add_option("--report", play.options.reportPath,
                  "write a report of the session (timeline, goals, changes, final state, frame times) on exit")
        ->type_name("FILE");
    p->add_option("--screenshot", play.options.screenshotPath, "write the last frame as a PNG on exit")
        ->type_name("FILE");
    p->add_option("--record", play.options.recordPath,
                  "write the session as a scenario that `arena run` plays back (F12 marks a moment in it)")
        ->type_name("FILE.scn");
    p->add_option("--state", play.options.statePath,
                  "keep FILE up to date with the session's state as JSON while it runs (for scripts and tests)")
        ->type_name("FILE");
}

int runPlayCommand(PlayCommand& play) {
    // Runs before the scenario is loaded, so that --module wins: further down, an empty
    // play.modules means the option was not given and the script's list may take over.
    takeModules(play.modules, play.options);
    arena::PlayOptions& o = play.options;
    // scenarioPath is left out on purpose: it may be a bare name, which findScenario has to see as
    // it was typed.
    makeAbsolute({&o.configPath, &o.reportPath, &o.screenshotPath, &o.statePath, &o.recordPath});
    if (play.options.exitAtEnd && play.scenarioPath.empty()) {
        std::cerr << "arena play: --exit ends the session when its scenario ends; name a SCENARIO\n";
        return kBadUsage;
    }
    // A recording replays a session from its start; one that began with a scenario's steps would
    // need those steps written into it as they ran.
    if (!play.scenarioPath.empty() && !play.options.recordPath.empty()) {
        std::cerr << "arena play: --record records a session played by hand from its start; it cannot record "
                     "while a SCENARIO plays (run the scenario with arena run, or record without it)\n";
        return kBadUsage;
    }
    if (!play.scenarioPath.empty()) {
        std::string looked;
        const std::string path = findScenario(play.scenarioPath, &looked);
        std::vector<std::string> errors;
        if (!arena::loadScenario(path, play.scenario, errors)) {
            for (const std::string& e : errors) std::cerr << arena::forTerminal(e, 4096) << "\n";
            // `looked` is filled only for a bare name found in neither folder, so a file that
            // exists but does not load gets its own errors and not this line.
            if (!looked.empty())
                std::cerr << "arena play: no scenario named " << arena::visible(play.scenarioPath) << " in " << looked
                          << " either\n";
            std::cerr << "arena play: the scenario was refused; nothing ran\n";
            return kBadUsage;
        }
        // Set only after a successful load. It points at a member of `play`, so it stays valid
        // until runPlay returns.
        play.options.scenario = &play.scenario;
        // The scenario's own modules, unless --module named the session's.
        if (play.modules.empty() && !play.scenario.modules.empty()) {
            // The same split as in takeModules: the first path is the session's module, the rest
            // load beside it. The test above that the script names modules matters here, because
            // front() needs a list that is not empty.
            const std::vector<std::string> paths = arena::scenarioModulePaths(play.scenario);
            play.options.modulePath = paths.front();
            play.options.moreModulePaths.assign(paths.begin() + 1, paths.end());
        }
    }
    return arena::runPlay(play.options, std::cout, std::cerr);
}

}  // namespace arena_cli
