// The `run` subcommand: plays a scenario with a plugin module loaded and leaves pictures and a report.
//
// Index
//  - addRunCommand   SCENARIO and the options
//  - runRunCommand   load the script, run it, the verdict
#include "run_command.h"

#include <filesystem>
#include <iostream>
#include <thread>

#include "arena/base/text.h"
#include "arena/platform/platform.h"
#include "arena/scenario/folder_run.h"
#include "arena/scenario/github_annotations.h"
#include "arena/scenario/run_outputs.h"
#include "arena/session/output_files.h"
#include "options.h"

namespace arena_cli {

namespace {

// Binds the options of a scripted run, decides whether the command line means one scenario or a
// folder run, and carries it out. After the parse, runRunCommand applies the modules and then
// lists the scenarios, hands a folder run to arena::runFolder, or plays the one scenario in this
// process. A folder run gets its settings through folderRunOptions, which turns them into words
// for child runs. A scenario that is refused ends with kBadUsage and leaves its reason through
// writeRefusalJunit. The text below is the footer of the subcommand's help.
const char* const kWidgetPaths =
    "GUI steps name a widget by its widget path: the label exactly as the plugin wrote it, hidden\n"
    "part after ## included. A widget whose whole label is hidden is named by that hidden ID (the\n"
    "goal-reset slider is \"##goal_reset_time\"); '/' enters the scope of the widget before it\n"
    "(\"Text Color/##X\" is a colour editor's R field). A failed step stops the run and lists the\n"
    "rest as skipped; a widget that is not found lists the widgets that are shown, and the step\n"
    "`gui list` lists them on purpose.";

}  // namespace

namespace {

// A run refused before it began: under GitHub Actions the refusal on the scenario's lines, and
// --junit with the refusal as the run's suite.
void writeRefusalJunit(const RunCommand& r, const std::string& scenarioPath, const std::string& why) {
    // The annotations do not depend on --junit, so they are printed before the early return for a
    // missing path.
    if (arena::underGithubActions())
        for (const std::string& line : arena::errorAnnotations(arena::refusalReport(scenarioPath, r.options, why), ""))
            std::cout << line << "\n";
    if (r.junitPath.empty()) return;
    arena::RunOutputPaths paths;
    paths.junitPath = r.junitPath;
    // writeRunOutputs returns the outputs it could not write. Such a failure is only printed: both
    // callers return kBadUsage anyway, so the exit status already tells of a problem.
    for (const std::string& failed :
         arena::writeRunOutputs(arena::refusalReport(scenarioPath, r.options, why), paths,
                                [](const std::string& line) { std::cout << arena::forTerminal(line) << "\n"; }))
        std::cerr << "arena: FAILED: " << arena::forTerminal(failed) << "\n";
}

}  // namespace

// r.options must be complete when this is called: childRunWords turns it into the children's
// command line here, so a takeModules that came later would not reach them.
arena::FolderRunOptions folderRunOptions(const RunCommand& r) {
    arena::FolderRunOptions f;
    for (const std::string& given : r.scenarioPaths) {
        // `looked` is not used: a name found nowhere passes through unchanged, and judging it is
        // left to the folder run.
        std::string looked;
        f.inputs.push_back(findScenario(given, &looked));
    }
    f.selection = r.selection;
    f.outDir = r.options.outDir;
    // -j accepts 1 to 256, so a value of 0 or less cannot come from the command line and stands
    // for the number of cores. hardware_concurrency may answer 0, which max raises to 1 so that
    // there is at least one job.
    f.jobs = r.jobs > 0 ? r.jobs : std::max(1u, std::thread::hardware_concurrency());
    f.childOptions = arena::childRunWords(r.options);
    f.timeoutSeconds = r.options.timeoutSeconds;
    f.junitPath = r.junitPath;
    f.commandLine = r.options.commandLine;
    f.out = &std::cout;
    f.err = &std::cerr;
    f.quiet = r.quiet;
    f.githubAnnotations = arena::underGithubActions();
    f.terminal = arena::platform::outputIsTerminal();
    return f;
}

namespace {

int runFolderCommand(RunCommand& r) { return arena::runFolder(folderRunOptions(r)); }

}  // namespace

// --- addRunCommand ------------------------------------------------------------------------------

void addRunCommand(CLI::App& app, RunCommand& r, std::vector<std::string> commandLine) {
    // Has to be set before --out is added below, because capture_default_str copies the current
    // value into the help at that moment.
    r.options.outDir = "out";
    r.options.modulePath = ARENA_DEFAULT_MODULE;
    r.options.progress = &std::cout;
    r.options.commandLine = std::move(commandLine);
    CLI::App* run = app.add_subcommand("run", "Play SCENARIO (see docs/scenario-format.md)");
    r.app = run;
    run->footer(kWidgetPaths);
    // The target is a vector, so several words are accepted. required() ensures at least one,
    // which the later calls of front() rely on.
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
    // The option is kept in a variable because --video-fps and --video-size name it in needs():
    // giving either without --video is a usage error.
    CLI::Option* video = run->add_flag("--video", r.options.video,
                                       "also write run.webm: the run at real game speed (needs ffmpeg)");
    run->add_option("--video-fps", r.options.videoFps, "video frames per second of game time, 1 to 240")
        ->type_name("N")
        ->capture_default_str()
        ->check(numberFrom(1.0, 240.0))
        ->needs(video);
    // As with --size, the check writes the parsed size to options.videoSize, and r.videoSize only
    // holds the text.
    run->add_option("--video-size", r.videoSize, "the video's size (default: the run's picture size)")
        ->type_name("WxH")
        ->check([&r](const std::string& text) { return parseSize(text, r.options.videoSize); })
        ->needs(video);
    run->add_flag("--list", r.list, "print the scenarios the run would play, one path a line, and run none");
    // A malformed pattern is refused during the parse, before any scenario is looked up. The two
    // filters can be given together, and both go into the one selection.
    run->add_option("--grep", r.selection.grep, "play only the scenarios whose path matches REGEX (ECMAScript)")
        ->type_name("REGEX")
        ->check([](const std::string& text) { return arena::regexProblem(text); });
    run->add_option("--grep-invert", r.selection.grepInvert, "play only the scenarios whose path does not match REGEX")
        ->type_name("REGEX")
        ->check([](const std::string& text) { return arena::regexProblem(text); });
    // No variable is bound here: the check itself passes r.selection to parseShard. A shard count
    // above 0 then makes isFolderRun true, even for a single file.
    run->add_option("--shard", "play the I-th of N parts of the scenario list (the same list splits the same way)")
        ->type_name("I/N")
        ->check([&r](const std::string& text) { return arena::parseShard(text, r.selection); });
    run->add_flag("--watch", r.watch,
                  "after the run, wait for a change of the module, a scenario or its goldens and run again; "
                  "Ctrl-C ends it with the last run's exit status");
    run->add_flag("--quiet", r.quiet, "do not echo what the plugin and the console say (it stays in report.json)");
}

// --- runRunCommand ------------------------------------------------------------------------------

bool isFolderRun(const RunCommand& r) {
    std::error_code ec;
    // One file alone is a single run; two files, a folder or any --shard make a folder run. With
    // `ec`, a word that names nothing on disk counts as no folder instead of throwing, so a bare
    // name such as `demo` stays a single run. The word is tested as typed, which agrees with
    // findScenario: it too prefers something that exists under that name.
    return r.scenarioPaths.size() != 1 || std::filesystem::is_directory(r.scenarioPaths.front(), ec) ||
           r.selection.shards > 0;
}

namespace {

// --list, and the one scenario of a run that --grep may leave out. Exit status 0, or 2 with why.
int listScenarios(const RunCommand& r) {
    std::vector<std::string> inputs;
    // Names are resolved as in folderRunOptions and filtered by the same selection, so the list
    // matches what a run with the same words would be given.
    for (const std::string& given : r.scenarioPaths) {
        std::string looked;
        inputs.push_back(findScenario(given, &looked));
    }
    std::vector<arena::ScenarioEntry> scenarios;
    std::string why;
    // A failed selection prints its reason to the error stream and nothing to the output, so a
    // script that reads the list does not take the message for a path.
    if (!arena::selectScenarios(inputs, r.selection, scenarios, &why)) {
        std::cerr << "arena: " << arena::forTerminal(why) << "\n";
        return kBadUsage;
    }
    for (const arena::ScenarioEntry& s : scenarios) std::cout << arena::forTerminal(s.path) << "\n";
    return 0;
}

}  // namespace

int runRunCommand(RunCommand& r) {
    takeModules(r.modules, r.options);
    arena::RunOptions& options = r.options;
    // echo and quiet are opposites and both come from --quiet; they have to be changed together.
    options.echo = !r.quiet;
    options.quiet = r.quiet;
    options.githubAnnotations = arena::underGithubActions();
    // Tested before the folder branch, because --list is allowed with folders and shards too and
    // must not start a run.
    if (r.list) return listScenarios(r);
    if (isFolderRun(r)) return runFolderCommand(r);
    // Reached only for a single scenario, which this process plays itself; a folder run has
    // already returned and leaves the playing to its children.
    options.guardProcess = true;
    // Done before the module is loaded. An option that was not given stays empty, so an empty
    // goldensDir can still mean the default place beside the scenario.
    makeAbsolute({&options.outDir, &options.configPath, &options.goldensDir});
    std::string looked;
    const std::string& given = r.scenarioPaths.front();
    const std::string scenarioPath = findScenario(given, &looked);
    // Only the verdict of selectScenarios counts here; `selected` is dropped because the path is
    // already known. Without a filter the call is skipped, so a missing file is reported by
    // loadScenario with its own errors.
    if (!r.selection.grep.empty() || !r.selection.grepInvert.empty()) {
        std::vector<arena::ScenarioEntry> selected;
        std::string why;
        if (!arena::selectScenarios({scenarioPath}, r.selection, selected, &why)) {
            std::cerr << "arena: " << arena::forTerminal(why) << "\n";
            return kBadUsage;
        }
    }
    arena::Scenario scenario;
    std::vector<std::string> errors;
    if (!arena::loadScenario(scenarioPath, scenario, errors)) {
        for (const std::string& e : errors) std::cerr << arena::forTerminal(e, 4096) << "\n";
        if (!looked.empty())
            std::cerr << "arena: no scenario named " << arena::visible(given) << " in " << looked << " either\n";
        std::cerr << "arena: the scenario was refused; nothing ran\n";
        // Every reason, one a line, each "FILE:LINE: what is wrong".
        std::string why;
        // The line break goes before each reason but the first, so two reasons give "a\nb" with no
        // empty line at the end.
        for (const std::string& e : errors) why += (why.empty() ? "" : "\n") + e;
        // The records below need some reason, even when loadScenario fails without giving one.
        if (why.empty()) why = "the scenario was refused";
        // The refusal is recorded from the run's options first and then, with the same text, as
        // annotations and JUnit. Both must happen before the return, since runScenario is not
        // reached on this path.
        arena::recordRefusal(scenarioPath, options, why);
        writeRefusalJunit(r, scenarioPath, why);
        return kBadUsage;
    }
    arena::RunResult result = arena::runScenario(scenario, options);
    // This status means that runScenario itself refused the run. It is treated like a script that
    // did not load: the reason is printed and recorded, and no PASSED or FAILED line follows.
    if (result.exitCode == kBadUsage) {
        std::cerr << "arena: " << arena::forTerminal(result.error) << "\n";
        writeRefusalJunit(r, scenarioPath, result.error);
        return kBadUsage;
    }
    // --junit is the run's parent's (supervisor.h), written from the report once the run has ended.
    if (!r.quiet)
        std::cout << "arena: pictures in " << options.outDir
                  << "/ (contact sheet: " << (result.contactSheetFile.empty() ? "none" : result.contactSheetFile)
                  << ")\n";
    // The verdict is printed even with --quiet. Bad usage has returned above, so a status other
    // than 0 here means that the run took place and failed.
    std::cout << (result.exitCode == 0 ? "arena: PASSED\n" : "arena: FAILED\n");
    return result.exitCode;
}

}  // namespace arena_cli
