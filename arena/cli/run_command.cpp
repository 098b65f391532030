// The `run` subcommand: plays a scenario with a plugin module loaded and leaves pictures and a report.
//
// Index
//  - writeJunit      one scenario's report as a JUnit file
//  - addRunCommand   SCENARIO and the options
//  - runRunCommand   load the script, run it, the verdict
#include "run_command.h"

#include <filesystem>
#include <iostream>
#include <thread>

#include "arena/base/files.h"
#include "arena/base/text.h"
#include "arena/platform/platform.h"
#include "arena/scenario/folder_run.h"
#include "arena/scenario/junit_report.h"
#include "arena/session/output_files.h"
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

bool writeJunit(const std::string& file, const std::string& scenarioPath, const std::string& outDir,
                const std::string& reportText, double seconds, std::ostream& say) {
    arena::JunitSuite suite;
    suite.name = std::filesystem::path(scenarioPath).stem().string();
    suite.folder = outDir;
    suite.reportText = reportText;
    suite.seconds = seconds;
    std::string why;
    if (arena::writeFileAtomically(file, arena::junitXml({suite}), &why)) {
        say << "arena: JUnit -> " << arena::forTerminal(file) << "\n";
        return true;
    }
    std::cerr << "arena: FAILED: --junit: " << arena::forTerminal(why) << "\n";
    return false;
}

arena::FolderRunOptions folderRunOptions(const RunCommand& r) {
    arena::FolderRunOptions f;
    for (const std::string& given : r.scenarioPaths) {
        std::string looked;
        f.inputs.push_back(findScenario(given, &looked));
    }
    f.outDir = r.options.outDir;
    f.jobs = r.jobs > 0 ? r.jobs : std::max(1u, std::thread::hardware_concurrency());
    f.childOptions = arena::childRunWords(r.options);
    f.timeoutSeconds = r.options.timeoutSeconds;
    f.junitPath = r.junitPath;
    f.commandLine = r.options.commandLine;
    f.out = &std::cout;
    f.err = &std::cerr;
    f.terminal = arena::platform::outputIsTerminal();
    return f;
}

namespace {

int runFolderCommand(RunCommand& r) { return arena::runFolder(folderRunOptions(r)); }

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
    run->add_option("SCENARIO", r.scenarioPaths,
                    "the script to play: a file, or the name of one in arena/scenarios (`arena run demo`); several "
                    "files and folders of *.scn run each scenario in a process of its own, into OUT/<name>/")
        ->required()
        ->type_name("");
    run->add_option("-j,--jobs", r.jobs, "a folder run: how many scenarios at once (default: the number of cores)")
        ->type_name("N")
        ->check(CLI::Range(1, 256));
    run->add_option("--out", r.options.outDir, "where snapshots, contact-sheet.png and report.json go")
        ->type_name("DIR")
        ->capture_default_str()
        ->check([](const std::string& dir) { return dir.empty() ? "needs a directory" : ""; });
    addSessionOptions(*run, r.options, r.modules, r.size, "picture and canvas size in pixels",
                      "plugin frames per second of game time, 1 to 2000");
    run->add_option("--timeout", r.options.timeoutSeconds,
                    "stop the run after this many seconds of wall-clock time (a failure; default: no limit)")
        ->type_name("SECONDS")
        ->check(numberFrom(0.0, 1e6));
    run->add_option("--goldens", r.options.goldensDir,
                    "the golden pictures `expect golden` compares with (default: SCENARIO.goldens beside the scenario)")
        ->type_name("DIR");
    run->add_flag("--update-goldens", r.options.updateGoldens,
                  "write this run's picture as the golden of every `expect golden` (new, changed or unchanged)");
    run->add_option("--junit", r.junitPath, "also write the results as JUnit XML, for CI (a testsuite per scenario)")
        ->type_name("FILE");
    CLI::Option* video =
        run->add_flag("--video", r.options.video, "also write run.webm: the run at real game speed (needs ffmpeg)");
    run->add_option("--video-fps", r.options.videoFps, "video frames per second of game time, 1 to 240")
        ->type_name("N")
        ->capture_default_str()
        ->check(numberFrom(1.0, 240.0))
        ->needs(video);
    run->add_option("--video-size", r.videoSize, "the video's size (default: the run's picture size)")
        ->type_name("WxH")
        ->check([&r](const std::string& text) { return parseSize(text, r.options.videoSize); })
        ->needs(video);
    run->add_flag("--watch", r.watch,
                  "after the run, wait for a change of the module, a scenario or its goldens and run again; "
                  "Ctrl-C ends it with the last run's exit status");
    run->add_flag("--quiet", r.quiet, "do not echo what the plugin and the console say (it stays in report.json)");
}

// --- runRunCommand ------------------------------------------------------------------------------

bool isFolderRun(const RunCommand& r) {
    std::error_code ec;
    return r.scenarioPaths.size() != 1 || std::filesystem::is_directory(r.scenarioPaths.front(), ec);
}

int runRunCommand(RunCommand& r) {
    takeModules(r.modules, r.options);
    arena::RunOptions& options = r.options;
    options.echo = !r.quiet;
    if (isFolderRun(r)) return runFolderCommand(r);
    options.guardProcess = true;
    makeAbsolute({&options.outDir, &options.configPath, &options.goldensDir});
    std::string looked;
    const std::string& given = r.scenarioPaths.front();
    const std::string scenarioPath = findScenario(given, &looked);
    arena::Scenario scenario;
    std::vector<std::string> errors;
    if (!arena::loadScenario(scenarioPath, scenario, errors)) {
        for (const std::string& e : errors) std::cerr << arena::forTerminal(e, 4096) << "\n";
        if (!looked.empty())
            std::cerr << "arena: no scenario named " << arena::visible(given) << " in " << looked << " either\n";
        std::cerr << "arena: the scenario was refused; nothing ran\n";
        const std::string why = errors.empty() ? "the scenario was refused" : errors.front();
        arena::recordRefusal(scenarioPath, options, why);
        if (!r.junitPath.empty())
            writeJunit(r.junitPath, scenarioPath, options.outDir, arena::refusalReportJson(scenarioPath, options, why), 0.0);
        return kBadUsage;
    }
    arena::RunResult result = arena::runScenario(scenario, options);
    if (result.exitCode == kBadUsage) {
        std::cerr << "arena: " << arena::forTerminal(result.error) << "\n";
        if (!r.junitPath.empty())
            writeJunit(r.junitPath, scenarioPath, options.outDir,
                       arena::refusalReportJson(scenarioPath, options, result.error), result.wallSeconds);
        return kBadUsage;
    }
    // --junit is the run's parent's (supervisor.h), written from the report once the run has ended.
    std::cout << "arena: pictures in " << options.outDir << "/ (contact sheet: "
              << (result.contactSheetFile.empty() ? "none" : result.contactSheetFile) << ")\n";
    std::cout << (result.exitCode == 0 ? "arena: PASSED\n" : "arena: FAILED\n");
    return result.exitCode;
}

}  // namespace arena_cli
