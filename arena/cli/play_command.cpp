// The `play` subcommand: options (CLI11) and the hand-over to arena::runPlay.
#include "play_command.h"

#include <iostream>

#include "options.h"

namespace arena_cli {

void addPlayCommand(CLI::App& app, PlayCommand& play) {
    play.options.modulePath = ARENA_DEFAULT_MODULE;
    CLI::App* p = app.add_subcommand(
        "play",
        "Open a window and practise live: the simulated freeplay in real time with the plugin loaded, "
        "the host's settings window (F2), console (F6) and variables (F7); F1 lists the keys");
    play.app = p;
    p->add_option("--module", play.options.modulePath, "the plugin module to load")
        ->type_name("PATH")
        ->capture_default_str();
    p->add_option("--size", play.size, "window and canvas size in pixels")
        ->type_name("WxH")
        ->capture_default_str()
        ->check([&play](const std::string& text) { return parseSize(text, play.options.size); });
    p->add_option("--config", play.options.configPath, "keep the plugin's saved settings in FILE (default: not kept)")
        ->type_name("FILE");
    p->add_flag("--watch", play.options.watch, "reload the module whenever its file changes (a rebuild)");
    p->add_option("--exit-after", play.options.exitAfter, "end the session after SECONDS of wall time")
        ->type_name("SECONDS")
        ->check(CLI::PositiveNumber.description(""));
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

int runPlayCommand(PlayCommand& play) { return arena::runPlay(play.options, std::cout, std::cerr); }

}  // namespace arena_cli
