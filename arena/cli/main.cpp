// The `arena` command: runs a scenario with a plugin module loaded and leaves pictures and a report,
// or (`play`, arena/cli/play_command.cpp) opens a live session in a window.
//
// Index
//  - command line   CLI11: `run SCENARIO` with its options, `--help`
//  - main           exit 0: every expectation held; 1: one failed; 2: bad usage or input
#include <CLI/CLI.hpp>

#include <cstdio>
#include <iostream>
#include <string>

#include "arena/scenario.h"
#include "play_command.h"

namespace {

// --- command line -----------------------------------------------------------------------------
constexpr int kBadUsage = 2;

// "WxH", each side 64 to 8192 pixels.
std::string parseSize(const std::string& text, Vector2& size) {
    int w = 0, h = 0;
    char x = 0, extra = 0;
    if (std::sscanf(text.c_str(), "%d%c%d%c", &w, &x, &h, &extra) != 3 || (x != 'x' && x != 'X') || w < 64 ||
        h < 64 || w > 8192 || h > 8192)
        return "--size must be WxH with each side 64 to 8192, not \"" + text + "\"";
    size = {w, h};
    return {};
}

}  // namespace

// --- main -------------------------------------------------------------------------------------
int main(int argc, char** argv) {
    arena::RunOptions options;
    options.outDir = "out";
    options.modulePath = ARENA_DEFAULT_MODULE;
    options.progress = &std::cout;
    std::string scenarioPath;
    std::string size = "1920x1080";

    CLI::App app("Runs a practice session with a plugin module loaded, as the game's plugin host would:\n"
                 "`run` plays a script and renders the snapshots it asks for; `play` opens a window to practise live.\n"
                 "Exit status: 0 when every expectation held (play: the session ended normally), 1 when one\n"
                 "failed, 2 for bad usage or input (play: it could not start).",
                 "arena");
    app.require_subcommand(1);
    CLI::App* run = app.add_subcommand("run", "Play SCENARIO (see README.md, \"Scenario format\")");
    run->add_option("SCENARIO", scenarioPath, "the script to play")->required()->type_name("");
    run->add_option("--out", options.outDir, "where snapshots, contact-sheet.png and report.json go")
        ->type_name("DIR")
        ->capture_default_str()
        ->check([](const std::string& dir) { return dir.empty() ? "--out needs a directory" : ""; });
    run->add_option("--size", size, "picture and canvas size in pixels")
        ->type_name("WxH")
        ->capture_default_str()
        ->check([&options](const std::string& text) { return parseSize(text, options.size); });
    run->add_option("--fps", options.fps, "plugin frames per second of game time, 1 to 2000")
        ->type_name("N")
        ->capture_default_str()
        ->check(CLI::Range(1.0, 2000.0).description(""));
    run->add_option("--config", options.configPath, "keep the plugin's saved settings in FILE (default: not kept)")
        ->type_name("FILE");
    run->add_option("--module", options.modulePath, "the plugin module to load")
        ->type_name("PATH")
        ->capture_default_str();

    arena_cli::PlayCommand play;
    arena_cli::addPlayCommand(app, play, parseSize);

    // CLI11 would call an unknown word "not expected" after complaining that no command was given.
    if (argc > 1 && argv[1][0] != '-' && run->get_name() != argv[1] && play.app->get_name() != argv[1]) {
        std::cerr << "arena: unknown command \"" << argv[1] << "\"\nSee `arena --help`.\n";
        return kBadUsage;
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        // The top-level help shows every command's options too: there are only two.
        std::cout << (run->parsed() ? run->help() : play.app->parsed() ? play.app->help() : app.help("", CLI::AppFormatMode::All));
        return 0;
    } catch (const CLI::ParseError& error) {
        std::cerr << "arena: " << error.what() << "\nSee `arena --help`.\n";
        return kBadUsage;
    }
    if (play.app->parsed()) return arena_cli::runPlayCommand(play);

    arena::Scenario scenario;
    std::vector<std::string> errors;
    if (!arena::loadScenario(scenarioPath, scenario, errors)) {
        for (const std::string& e : errors) std::cerr << e << "\n";
        std::cerr << "arena: the scenario was refused; nothing ran\n";
        return kBadUsage;
    }
    arena::RunResult result = arena::runScenario(scenario, options);
    if (result.exitCode == kBadUsage) {
        std::cerr << "arena: " << result.error << "\n";
        return kBadUsage;
    }
    std::cout << "arena: pictures in " << options.outDir << "/ (contact sheet: "
              << (result.contactSheetFile.empty() ? "none" : result.contactSheetFile) << ")\n";
    return result.exitCode;
}
