// The `run` subcommand: plays a scenario with a plugin module loaded and leaves pictures and a report.
//
// Index
//  - addRunCommand   SCENARIO and the options
//  - runRunCommand   load the script, run it, the verdict
#include "run_command.h"

#include <iostream>

#include "arena/core/text.h"
#include "options.h"

namespace arena_cli {

namespace {

const char* const kWidgetPaths =
    "GUI steps name a widget by its widget path: the label exactly as the plugin wrote it, hidden\n"
    "part after ## included. A widget whose whole label is hidden is named by that hidden ID (the\n"
    "goal-reset slider is \"##goal_reset_time\"); '/' enters the scope of the widget before it\n"
    "(\"Text Color/##X\" is a colour editor's R field). A failed step stops the run and lists the\n"
    "rest as skipped; a widget that is not found lists the widgets that are shown, and the step\n"
    "`gui list` lists them on purpose.";

}  // namespace

// --- addRunCommand ------------------------------------------------------------------------------

void addRunCommand(CLI::App& app, RunCommand& r, std::vector<std::string> commandLine) {
    r.options.outDir = "out";
    r.options.modulePath = ARENA_DEFAULT_MODULE;
    r.options.progress = &std::cout;
    r.options.commandLine = std::move(commandLine);
    CLI::App* run = app.add_subcommand("run", "Play SCENARIO (see docs/scenario-format.md)");
    r.app = run;
    run->footer(kWidgetPaths);
    run->add_option("SCENARIO", r.scenarioPath,
                    "the script to play: a file, or the name of one in arena/scenarios (`arena run demo`)")
        ->required()
        ->type_name("");
    run->add_option("--out", r.options.outDir, "where snapshots, contact-sheet.png and report.json go")
        ->type_name("DIR")
        ->capture_default_str()
        ->check([](const std::string& dir) { return dir.empty() ? "needs a directory" : ""; });
    run->add_option("--size", r.size, "picture and canvas size in pixels")
        ->type_name("WxH")
        ->capture_default_str()
        ->check([&r](const std::string& text) { return parseSize(text, r.options.size); });
    run->add_option("--fps", r.options.fps, "plugin frames per second of game time, 1 to 2000")
        ->type_name("N")
        ->capture_default_str()
        ->check(numberFrom(1.0, 2000.0));
    run->add_option("--config", r.options.configPath, "keep the plugin's saved settings in FILE (default: not kept)")
        ->type_name("FILE");
    run->add_option("--module", r.options.modulePath, "the plugin module to load")
        ->type_name("PATH")
        ->capture_default_str();
    run->add_option("--timeout", r.options.timeoutSeconds,
                    "stop the run after this many seconds of wall-clock time (a failure; default: no limit)")
        ->type_name("SECONDS")
        ->check(numberFrom(0.0, 1e6));
    addSeedOption(*run, r.options.seed);
    run->add_flag("--quiet", r.quiet, "do not echo what the plugin and the console say (it stays in report.json)");
}

// --- runRunCommand ------------------------------------------------------------------------------

int runRunCommand(RunCommand& r) {
    arena::RunOptions& options = r.options;
    options.echo = !r.quiet;
    options.guardProcess = true;
    std::string looked;
    const std::string scenarioPath = findScenario(r.scenarioPath, &looked);
    arena::Scenario scenario;
    std::vector<std::string> errors;
    if (!arena::loadScenario(scenarioPath, scenario, errors)) {
        for (const std::string& e : errors) std::cerr << arena::forTerminal(e, 4096) << "\n";
        if (!looked.empty())
            std::cerr << "arena: no scenario named " << arena::visible(r.scenarioPath) << " in " << looked << " either\n";
        std::cerr << "arena: the scenario was refused; nothing ran\n";
        arena::recordRefusal(scenarioPath, options, errors.empty() ? "the scenario was refused" : errors.front());
        return kBadUsage;
    }
    arena::RunResult result = arena::runScenario(scenario, options);
    if (result.exitCode == kBadUsage) {
        std::cerr << "arena: " << arena::forTerminal(result.error) << "\n";
        return kBadUsage;
    }
    std::cout << "arena: pictures in " << options.outDir << "/ (contact sheet: "
              << (result.contactSheetFile.empty() ? "none" : result.contactSheetFile) << ")\n";
    std::cout << (result.exitCode == 0 ? "arena: PASSED\n" : "arena: FAILED\n");
    return result.exitCode;
}

}  // namespace arena_cli
