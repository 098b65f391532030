// The `arena` command: runs a scenario with a plugin module loaded and leaves pictures and a report,
// or (`play`, arena/cli/play_command.cpp) opens a live session in a window.
//
// Index
//  - command line   CLI11: `run SCENARIO` with its options, `--help`, `--version`
//  - main           exit 0: every expectation held; 1: a check, step or write failed; 2: bad usage or input
#include <CLI/CLI.hpp>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>

#include <imgui.h>

#include "arena/scenario/scenario.h"
#include "arena/session/versions.h"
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

// A number within [min, max]; CLI11's own check calls "abc" out of range.
CLI::Validator numberFrom(double min, double max, const std::string& option) {
    return CLI::Validator(
        [=](std::string& text) -> std::string {
            double v = 0.0;
            std::size_t used = 0;
            try {
                v = std::stod(text, &used);
            } catch (const std::exception&) {
                used = 0;
            }
            if (used == 0 || used != text.size())
                return option + " must be a number, not \"" + text + "\"";
            if (!(v >= min && v <= max))
                return option + " must be from " + CLI::detail::to_string(min) + " to " + CLI::detail::to_string(max) +
                       ", not " + text;
            return {};
        },
        "");
}

// `arena run demo` finds arena/scenarios/demo.scn: a bare name that is not a file.
std::string findScenario(const std::string& given) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (fs::exists(given, ec) || given.find('/') != std::string::npos) return given;
    const fs::path shipped = fs::path(ARENA_SCENARIO_DIR) / (given + ".scn");
    return fs::is_regular_file(shipped, ec) ? shipped.string() : given;
}

int runCommand(int argc, char** argv);

}  // namespace

// --- main -------------------------------------------------------------------------------------
int main(int argc, char** argv) {
    // Nothing may end the program with an uncaught exception (which aborts without a word).
    try {
        return runCommand(argc, argv);
    } catch (const std::exception& e) {
        std::cerr << "arena: internal error: " << e.what() << "\n";
    } catch (...) {
        std::cerr << "arena: internal error (an exception that is not a std::exception)\n";
    }
    return kBadUsage;
}

namespace {

int runCommand(int argc, char** argv) {
    arena::RunOptions options;
    options.outDir = "out";
    options.modulePath = ARENA_DEFAULT_MODULE;
    options.progress = &std::cout;
    std::string scenarioPath;
    std::string size = "1920x1080";
    bool quiet = false;
    for (int i = 0; i < argc; ++i) options.commandLine.push_back(argv[i]);

    CLI::App app("Runs a practice session with a plugin module loaded, as the game's plugin host would:\n"
                 "`run` plays a script and renders the snapshots it asks for; `play` opens a window to practise live.\n"
                 "Exit status: 0 when every expectation held (play: the session ended normally), 1 when one\n"
                 "failed, 2 for bad usage or input (play: it could not start).",
                 "arena");
    app.set_version_flag("--version", std::string("arena ") + arena::arenaVersion() + " (Dear ImGui " IMGUI_VERSION ")");
    app.require_subcommand(1);
    CLI::App* run = app.add_subcommand("run", "Play SCENARIO (see docs/scenario-format.md)");
    const std::string widgetPaths =
        "GUI steps name a widget by its widget path: the label exactly as the plugin wrote it, hidden\n"
        "part after ## included. A widget whose whole label is hidden is named by that hidden ID (the\n"
        "goal-reset slider is \"##goal_reset_time\"); '/' enters the scope of the widget before it\n"
        "(\"Text Color/##X\" is a colour editor's R field). A failed step stops the run and lists the\n"
        "rest as skipped; a widget that is not found lists the widgets that are shown, and the step\n"
        "`gui list` lists them on purpose.";
    run->footer(widgetPaths);
    app.footer(widgetPaths);
    run->add_option("SCENARIO", scenarioPath,
                    "the script to play: a file, or the name of one in arena/scenarios (`arena run demo`)")
        ->required()
        ->type_name("");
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
        ->check(numberFrom(1.0, 2000.0, "--fps"));
    run->add_option("--config", options.configPath, "keep the plugin's saved settings in FILE (default: not kept)")
        ->type_name("FILE");
    run->add_option("--module", options.modulePath, "the plugin module to load")
        ->type_name("PATH")
        ->capture_default_str();
    run->add_option("--timeout", options.timeoutSeconds,
                    "stop the run after this many seconds of wall-clock time (a failure; default: no limit)")
        ->type_name("SECONDS")
        ->check(numberFrom(0.0, 1e6, "--timeout"));
    run->add_flag("--quiet", quiet, "do not echo what the plugin and the console say (it stays in report.json)");

    arena_cli::PlayCommand play;
    arena_cli::addPlayCommand(app, play, parseSize);

    // CLI11 would call an unknown word "not expected" after complaining that no command was given.
    if (argc > 1 && argv[1][0] != '-' && run->get_name() != argv[1] && play.app->get_name() != argv[1]) {
        std::cerr << "arena: unknown command \"" << argv[1] << "\"\nSee `arena --help`.\n";
        return kBadUsage;
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForVersion&) {
        std::cout << app.version() << "\n";
        return 0;
    } catch (const CLI::CallForHelp&) {
        // The top-level help shows every command's options too: there are only two.
        std::cout << (run->parsed() ? run->help() : play.app->parsed() ? play.app->help() : app.help("", CLI::AppFormatMode::All));
        return 0;
    } catch (const CLI::ParseError& error) {
        std::cerr << "arena: " << error.what() << "\nSee `arena --help`.\n";
        return kBadUsage;
    }
    if (play.app->parsed()) return arena_cli::runPlayCommand(play);

    options.echo = !quiet;
    scenarioPath = findScenario(scenarioPath);
    arena::Scenario scenario;
    std::vector<std::string> errors;
    if (!arena::loadScenario(scenarioPath, scenario, errors)) {
        for (const std::string& e : errors) std::cerr << e << "\n";
        std::cerr << "arena: the scenario was refused; nothing ran\n";
        arena::recordRefusal(scenarioPath, options, errors.empty() ? "the scenario was refused" : errors.front());
        return kBadUsage;
    }
    arena::RunResult result = arena::runScenario(scenario, options);
    if (result.exitCode == kBadUsage) {
        std::cerr << "arena: " << result.error << "\n";
        return kBadUsage;
    }
    std::cout << "arena: pictures in " << options.outDir << "/ (contact sheet: "
              << (result.contactSheetFile.empty() ? "none" : result.contactSheetFile) << ")\n";
    if (result.exitCode != 0) std::cout << "arena: FAILED\n";
    return result.exitCode;
}

}  // namespace
