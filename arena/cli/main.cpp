// The `arena` command: dispatch to `arena run` (run_command.cpp), `arena play` (play_command.cpp)
// and `arena merge` (merge_command.cpp), `--help` and `--version`.
//
// Exit status: 0 every expectation held (play: the session ended normally); 1 a check, step or write
// failed; 2 bad usage or input (play: it could not start).
#include <CLI/CLI.hpp>

#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "arena/base/process_guard.h"
#include "arena/base/run_phase.h"
#include "arena/platform/platform.h"
#include "arena/platform/process_state.h"
#include "arena/session/versions.h"
#include "explore_command.h"
#include "merge_command.h"
#include "options.h"
#include "play_command.h"
#include "run_command.h"
#include "supervisor.h"
#include "watch_command.h"

namespace {

int dispatch(const std::vector<std::string>& args, bool supervisedChild) {
    std::vector<char*> words;
    for (const std::string& a : args) words.push_back(const_cast<char*>(a.c_str()));
    const int argc = static_cast<int>(words.size());
    char** argv = words.data();
    CLI::App app("Runs a practice session with a plugin module loaded, as the game's plugin host would:\n"
                 "`run` plays a script and renders the snapshots it asks for; `play` opens a window to practise live;\n"
                 "`merge` joins the outputs of several folder runs.\n"
                 "Exit status: 0 when every expectation held (play: the session ended normally), 1 when one\n"
                 "failed, 2 for bad usage or input (play: it could not start).",
                 "arena");
    app.set_version_flag("--version",
                         std::string("arena ") + arena::arenaVersion() + " (Dear ImGui " + arena::imguiVersion() + ")");
    app.require_subcommand(1);

    arena_cli::RunCommand run;
    arena_cli::addRunCommand(app, run, args);
    arena_cli::PlayCommand play;
    arena_cli::addPlayCommand(app, play, args);
    arena_cli::MergeCommand merge;
    arena_cli::addMergeCommand(app, merge, args);
    arena_cli::ExploreCommand explore;
    arena_cli::addExploreCommand(app, explore, args);

    // CLI11 would call an unknown word "not expected" after complaining that no command was given.
    if (argc > 1 && argv[1][0] != '-' && run.app->get_name() != argv[1] && play.app->get_name() != argv[1] &&
        merge.app->get_name() != argv[1] && explore.app->get_name() != argv[1]) {
        std::cerr << "arena: unknown command \"" << argv[1] << "\"\nSee `arena --help`.\n";
        return arena_cli::kBadUsage;
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForVersion&) {
        std::cout << app.version() << "\n";
        return 0;
    } catch (const CLI::CallForHelp&) {
        // The top-level help shows every command's options too: there are only four.
        std::cout << (run.app->parsed()       ? run.app->help()
                      : play.app->parsed()    ? play.app->help()
                      : merge.app->parsed()   ? merge.app->help()
                      : explore.app->parsed() ? explore.app->help()
                                              : app.help("", CLI::AppFormatMode::All));
        return 0;
    } catch (const CLI::ParseError& error) {
        // The help of the command that was given, when one was: that is where its options are.
        const std::string helpOf = run.app->parsed()       ? "arena run --help"
                                   : play.app->parsed()    ? "arena play --help"
                                   : merge.app->parsed()   ? "arena merge --help"
                                   : explore.app->parsed() ? "arena explore --help"
                                                           : "arena --help";
        std::cerr << "arena: " << error.what() << "\nSee `" << helpOf << "`.\n";
        return arena_cli::kBadUsage;
    }
    if (merge.app->parsed()) return arena_cli::runMergeCommand(merge);
    // Exploring is not supervised as a whole: each of its sessions is an `arena run` of its own.
    if (explore.app->parsed()) return arena_cli::runExploreCommand(explore);
    if (play.app->parsed())
        return supervisedChild ? arena_cli::runPlayCommand(play) : arena_cli::supervisePlay(args, play);
    // A folder run is not supervised as a whole: each of its scenarios is an `arena run` of its own,
    // supervised with its own --timeout.
    if (!supervisedChild && run.watch && !run.list) return arena_cli::watchRunCommand(args, run);
    if (supervisedChild || arena_cli::isFolderRun(run) || run.list) return arena_cli::runRunCommand(run);
    return arena_cli::superviseRun(args, run);
}

}  // namespace

int main(int argc, char** argv) {
    // `arena run ... | head`: a closed output stops the printing, not the run and its outputs.
    arena::platform::ignoreBrokenPipe();
    std::vector<std::string> args(argv, argv + argc);
    // `arena run` and `arena play` work in a copy of itself (supervisor.h); the copy tells its parent
    // how far it got.
    const std::string phaseFile = arena_cli::takeChildWords(args);
    if (!phaseFile.empty()) {
        arena::publishPhasesTo(phaseFile);
        // A run whose command is gone has no one to give its verdict to: it ends at once, whatever
        // its module ignores. A session ends in order (its recording and report whole); should it
        // not, its guard ends it soon after.
        const bool session = args.size() > 1 && args[1] == "play";
        arena::platform::endWithParent(!session);
        // Its process group is its own (supervisor.h); its output still reaches the terminal.
        arena::platform::allowTerminalOutput();
        arena::ProcessGuard::watchParent(arena::platform::parentProcessId());
    }
    int status = arena_cli::kBadUsage;
    // Nothing may end the program with an uncaught exception (which aborts without a word).
    try {
        status = dispatch(args, !phaseFile.empty());
    } catch (const std::exception& e) {
        std::cerr << "arena: internal error: " << e.what() << "\n";
    } catch (...) {
        std::cerr << "arena: internal error (an exception that is not a std::exception)\n";
    }
    std::cout.flush();
    arena::setFinished(status);
    return status;
}
