// Running a scenario, phase by phase: refuse bad options, start (arena, renderer, module, output
// folder), play the steps, capture the end and unload, write the contact sheet and the report, and
// sum it all up on the terminal.
//
// Index
//  - helpers                      the module's SHA-256, the files a run may write, the memory its
//                                 pictures take, options that name one file; refusals that replace
//                                 an earlier report
//  - seed                         chooseSeed
//  - ScriptDriver::beginOutputs the report "in progress" from the run's first moment
//  - ScriptDriver::start       the session, its renderer as its sink; attach, for a session lent
//                                 by `arena play`
//  - ScriptDriver::playSteps   steps in order; after a failed step or the time limit, skipped
//  - ScriptDriver::captureEnd  the final state, then the unload (whose errors still count)
//  - ScriptDriver::writeOutputs, summarise, endedBy
//  - playScenarioIn, runScenario
//
// Nothing here includes plugin headers. Everything the arena knows comes from the host side: the
// console's variables and history, and the canvas calls every drawable made in the last frame.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <ostream>

#include "arena/base/files.h"
#include "arena/base/host_state.h"
#include "arena/base/process_guard.h"
#include "arena/base/random_device.h"
#include "arena/base/run_phase.h"
#include "arena/base/text.h"
#include "arena/console/config_file.h"
#include "arena/picture/png_writer.h"
#include "arena/platform/platform.h"
#include "arena/scenario/github_annotations.h"
#include "arena/scenario/run_outputs.h"
#include "arena/scenario/scenario_run.h"
#include "arena/session/drawing_digest.h"
#include "arena/session/output_files.h"
#include "arena/session/session_arena.h"

namespace arena {

// --- helpers ------------------------------------------------------------------------------------

namespace {

std::string sha256Hex(const std::string& path) {
    std::string bytes;
    if (!readWholeFile(path, bytes)) return {};
    unsigned char digest[32];
    if (!platform::sha256(bytes, digest)) return {};
    std::string hex;
    char byte[3];
    for (unsigned char d : digest) {
        std::snprintf(byte, sizeof byte, "%02x", d);
        hex += byte;
    }
    return hex;
}

// Every file the run may write in the output folder: its snapshots, the golden and difference
// pictures of golden checks that fail, and the contact sheet (the report aside).
std::vector<std::string> plannedOutputs(const Scenario& scenario, const RunOptions& options) {
    std::vector<std::string> files;
    for (const Step& step : scenario.steps)
        if (step.kind == Step::Kind::Snapshot) files.push_back(step.text + ".png");
    const bool pictures = !files.empty();
    for (const Step& step : scenario.steps)
        if (step.kind == Step::Kind::Expect && step.expect.what == Expectation::What::Golden) {
            files.push_back(step.expect.name + ".expected.png");
            files.push_back(step.expect.name + ".diff.png");
        }
    if (options.contactSheet && pictures) files.push_back(kContactSheetName);
    if (options.video) files.insert(files.end(), {kVideoName, std::string(kVideoName) + ".part"});
    return files;
}

// The snapshots a check reads after a later snapshot has replaced them as the last picture: those an
// `over` blends with, and those a golden check names when another snapshot came between. Only these
// are kept in memory for the whole run.
std::set<std::string> snapshotsNeededLater(const Scenario& scenario) {
    std::set<std::string> needed;
    std::string lastSnapshot;
    for (const Step& step : scenario.steps) {
        if (step.kind == Step::Kind::Snapshot) lastSnapshot = step.text;
        if (step.kind != Step::Kind::Expect) continue;
        if (!step.expect.over.empty()) needed.insert(step.expect.over);
        if (step.expect.what == Expectation::What::Golden && step.expect.name != lastSnapshot)
            needed.insert(step.expect.name);
    }
    return needed;
}

// Why the run's pictures cannot fit in memory, or empty: refused at the start rather than ended by
// an allocation that fails in the middle. The pictures held at once at the run's full size: the
// offscreen surface; with snapshots, the new picture and the last one; every snapshot a later
// check reads (snapshotsNeededLater); with golden checks, the golden and the difference picture;
// with a video, the frame captured and those the recorder holds. Thumbnails and the contact sheet are small beside them.
std::string pictureMemoryRefusal(const Scenario& scenario, const RunOptions& options, uint64_t available) {
    bool snapshots = false, goldens = false;
    for (const Step& step : scenario.steps) {
        if (step.kind == Step::Kind::Snapshot) snapshots = true;
        if (step.kind == Step::Kind::Expect && step.expect.what == Expectation::What::Golden) goldens = true;
    }
    const std::size_t kept = snapshotsNeededLater(scenario).size();
    const uint64_t pictures = 1 + (snapshots ? 2 : 0) + kept + (goldens ? 2 : 0) +
                              (options.video ? 1 + VideoRecorder::kHeldPictures : 0);
    const uint64_t picture = static_cast<uint64_t>(options.size.X) * static_cast<uint64_t>(options.size.Y) * 4;
    const uint64_t needed = pictures * picture;
    const bool overBudget = needed > kPictureMemoryBudget;
    if (!overBudget && (available == 0 || needed <= available)) return {};
    auto gb = [](uint64_t bytes) {
        char text[32];
        std::snprintf(text, sizeof text, "%.1f GB", static_cast<double>(bytes) / 1e9);
        return std::string(text);
    };
    return "the run's pictures would take " + gb(needed) + " (" + std::to_string(pictures) + " pictures of " +
           std::to_string(options.size.X) + "x" + std::to_string(options.size.Y) + " at once, " + std::to_string(kept) +
           " of them snapshots later checks read), more than " +
           (overBudget ? "the " + gb(kPictureMemoryBudget) + " a run may use"
                       : "the " + gb(available) + " this machine has free") +
           ": use a smaller --size, or fewer snapshots that later checks name";
}

// Why the options cannot make a run, or empty. No two of the files a run reads and writes may be
// one file: a settings file saved over the report, a snapshot over the module.
std::string refusedOptions(const Scenario& scenario, const RunOptions& options) {
    if (options.size.X < 64 || options.size.Y < 64 || options.size.X > 8192 || options.size.Y > 8192)
        return "picture size must be between 64x64 and 8192x8192";
    if (std::string why = pictureMemoryRefusal(scenario, options, platform::availableMemoryBytes()); !why.empty())
        return why;
    if (!(options.fps >= 1.0 && options.fps <= 2000.0)) return "frames per second must be between 1 and 2000";
    if (options.timeoutSeconds < 0.0) return "the time limit must not be negative";
    if (options.video) {
        if (options.outDir.empty()) return "--video needs an output folder";
        if (!(options.videoFps >= 1.0 && options.videoFps <= 240.0))
            return "video frames per second must be between 1 and 240";
        if (std::string why = videoRefusal(); !why.empty()) return why;
    }
    if (std::string why = settingsFileProblem(options.configPath); !why.empty())
        return "--config " + options.configPath + ": " + why;
    std::error_code ec;
    if (!options.goldensDir.empty() && std::filesystem::exists(options.goldensDir, ec) &&
        !std::filesystem::is_directory(options.goldensDir, ec))
        return "--goldens " + options.goldensDir + ": not a folder";
    std::vector<std::pair<std::string, std::string>> files;  // what, path
    if (!options.configPath.empty()) files.push_back({"--config", options.configPath});
    files.push_back({"--module", options.modulePath});
    for (const std::string& more : options.moreModulePaths) files.push_back({"--module", more});
    if (!options.outDir.empty()) {
        const std::filesystem::path dir(options.outDir);
        if (options.report) files.push_back({"the report (--out)", (dir / kReportName).string()});
        for (const std::string& f : plannedOutputs(scenario, options))
            files.push_back({"the output " + f + " (--out)", (dir / f).string()});
    }
    // The files the run reads (the first one or two) against every other; the outputs have names
    // of their own in one folder.
    const std::size_t inputs = (options.configPath.empty() ? 1 : 2) + options.moreModulePaths.size();
    for (std::size_t i = 0; i < inputs; ++i)
        for (std::size_t j = i + 1; j < files.size(); ++j)
            if (sameFile(files[i].second, files[j].second))
                return files[i].first + " " + files[i].second + " is also " + files[j].first +
                       ": one file cannot be both";
    return {};
}

// "N of M checks passed", with the step that failed: the terminal's summary and the contact sheet's.
// A failed step is not a check: it stopped the run.
std::string checkCounts(const RunResult& result) {
    int checks = 0, passed = 0, skipped = 0, failedSteps = 0;
    for (const ExpectResult& r : result.expectations) {
        if (r.step) {
            ++failedSteps;
        } else {
            ++checks;
            passed += r.passed && !r.skipped;
            skipped += r.skipped;
        }
    }
    return std::to_string(passed) + " of " + std::to_string(checks) + " checks passed" +
           (skipped ? ", " + std::to_string(skipped) + " skipped on this system" : std::string()) +
           (failedSteps ? ", " + plural(failedSteps, "step") + " failed" : std::string());
}

ContactSheet contactSheetOf(const std::string& title, const RunResult& result) {
    ContactSheet sheet;
    sheet.title = title;
    sheet.passed = result.exitCode == 0;
    sheet.counts = checkCounts(result) +
                   (result.skipped.empty() ? "" : ", " + plural(result.skipped.size(), "step") + " skipped") +
                   (result.problems.empty() ? "" : ", " + plural(result.problems.size(), "other problem"));
    for (std::size_t i = 0; i < result.thumbnails.size() && i < result.snapshots.size(); ++i) {
        const SnapshotInfo& s = result.snapshots[i];
        const auto diff = result.diffThumbnails.find(s.name);
        sheet.pictures.push_back({&result.thumbnails[i], s.name, s.caption, s.time, s.checks, s.failed,
                                  diff == result.diffThumbnails.end() ? nullptr : &diff->second});
    }
    return sheet;
}

bool anyFailed(const RunResult& result) {
    return std::any_of(result.expectations.begin(), result.expectations.end(),
                       [](const ExpectResult& r) { return !r.passed; }) ||
           !result.problems.empty() || !result.skipped.empty();
}

}  // namespace

bool recordRefusal(const std::string& scenarioFile, const RunOptions& options, const std::string& why) {
    if (options.outDir.empty() || !options.report) return true;
    std::error_code ec;
    if (!std::filesystem::is_directory(options.outDir, ec)) return true;  // a refused run makes no folder
    removeEarlierOutputs(options.outDir);
    RunOutputPaths paths;
    paths.outDir = options.outDir;
    return writeRunOutputs(refusalReport(scenarioFile, options, why), paths, [](const std::string&) {}).empty();
}

// --- seed ---------------------------------------------------------------------------------------

ChosenSeed chooseSeed(std::optional<std::uint32_t> given, const Scenario& scenario) {
    if (given) return {*given, "--seed"};
    if (scenario.seed) return {*scenario.seed, "scenario"};
    return {drawSeed(), "drawn"};
}

// --- ScriptDriver::start ---------------------------------------------------------------------

std::string ScriptDriver::start() {
    if (options.timeoutSeconds > 0.0) deadline = startedAt + options.timeoutSeconds;
    neededLater = snapshotsNeededLater(scenario);
    const ChosenSeed chosen = chooseSeed(options.seed, scenario);
    ownedSession = std::make_unique<Session>(makeSessionArena(
                                                 sessionArenaOptions(options, chosen.seed, chosen.from != "drawn")),
                                             result);
    session = ownedSession.get();
    session->progress = options.quiet ? nullptr : options.progress;  // --quiet: the verdict and the failures only
    session->echo = options.echo;
    arena = &session->arena();
    Arena& a = *arena;
    result.seed = a.randomSeed();
    result.seedFrom = chosen.from;

    std::string why;
    renderer = Renderer::create(a.gui(), options.size, &why);
    if (!renderer) return "cannot render: " + why;
    offscreen = std::make_unique<OffscreenSink>(*renderer);
    session->setSink(offscreen.get());
    // From its first moment the run's folder says it is in progress: a module that crashes or ends
    // the process while loading leaves that, never an earlier run's verdict. A folder that is not
    // there yet is made once the module has loaded (a refused run makes none).
    std::error_code ec;
    if (!options.outDir.empty() && std::filesystem::is_directory(options.outDir, ec)) beginOutputs();
    setPhase("loading the module (its static initialisers, onLoad)");
    for (const std::string& path : allModules(options)) {
        const PluginId id = a.load(path, &why);
        if (!id) return why;
        plugins.push_back(id);
    }
    setPhase("starting the scenario");
    result.moduleSha256 = sha256Hex(options.modulePath);
    if (!options.outDir.empty() && !outputsBegun) {
        std::filesystem::create_directories(options.outDir, ec);
        if (ec) return "cannot create " + options.outDir + ": " + ec.message();
        beginOutputs();
    }
    if (options.video) {
        video = std::make_unique<VideoRecorder>();
        if (!video->start(options.outDir, options.size, {options.videoFps, options.videoSize}, &why))
            return "cannot make the video: " + why;
        // A frame the video is due is painted; once it ran, its picture is the video's.
        hooks.push_back(session->addHook({SessionEvent::FrameBegin, [this](Session&, SessionEventData& frame) {
                                              if (video && video->due(arena->time() + frame.seconds))
                                                  frame.paint = true;
                                          }}));
        hooks.push_back(
            session->addHook({SessionEvent::FrameRan, [this](Session&, SessionEventData&) { recordVideoFrame(); }}));
    }
    if (!options.echo)
        for (PluginId id : plugins)
            if (const LoadedPlugin* p = a.plugin(id))
                say("arena: loaded \"" + p->displayName + "\" " + p->version + " from " + p->path);
    drainConsole();
    driver = std::make_unique<GuiDriver>(a);
    say("arena: running " + scenario.file + " at " + std::to_string(options.size.X) + "x" +
        std::to_string(options.size.Y) + ", " + fixed(options.fps, 0) + " frames/s" +
        (result.seed ? ", seed " + std::to_string(*result.seed) + " (" +
                           (chosen.from == "scenario" ? "the scenario's, line " + std::to_string(scenario.seedLine)
                            : chosen.from == "drawn"  ? "drawn"
                                                      : "--seed") +
                           ")"
                     : std::string()));
    return {};
}

// What an earlier run left in the folder goes, and the report says "in progress" (listing every
// file this run may write, so that the next run removes them even if this one never ends).
void ScriptDriver::beginOutputs() {
    outputsBegun = true;
    // One line for all of them: a rerun would otherwise open with a line per picture.
    if (const std::vector<std::string> gone = removeEarlierOutputs(options.outDir); !gone.empty())
        say("arena: removed " + plural(gone.size(), "file") + " an earlier run left in " + options.outDir + "/");
    if (!options.report) return;
    const std::string file = (std::filesystem::path(options.outDir) / kReportName).string();
    std::string why;
    if (!writeReport(file, inProgressReport(scenario.file, options, plannedOutputs(scenario, options)), &why))
        say("arena: --out " + options.outDir + ": " + why + " (the run goes on; it fails when the report is lost)");
}

void ScriptDriver::attach(Session& lent) {
    session = &lent;
    log = &lent.log;
    arena = &lent.arena();
    session->progress = options.quiet ? nullptr : options.progress;  // --quiet: the verdict and the failures only
    session->echo = options.echo;
    neededLater = snapshotsNeededLater(scenario);
    // What the console said before the scenario began (the module's load) is the session's.
    session->skipConsole();
    eventCursor = log->timeline.size();  // `expect event` asserts what the scenario's steps bring
    driver = std::make_unique<GuiDriver>(*arena);
    say("arena play: playing " + scenario.file + " at " + fixed(options.fps, 0) + " frames/s" +
        (result.seed ? ", seed " + std::to_string(*result.seed) + " (" + result.seedFrom + ")" : std::string()));
}

// A lent session goes on without this driver's listeners, and quiet.
ScriptDriver::~ScriptDriver() {
    if (!session) return;
    for (int id : hooks) session->removeHook(id);
    if (!ownedSession) {
        session->progress = nullptr;
        session->echo = false;
        session->line = 0;
    }
}

// --- ScriptDriver::playSteps -----------------------------------------------------------------

// Check, for each result from `first` on.
void ScriptDriver::raiseChecks(std::size_t first) {
    for (std::size_t i = first; i < result.expectations.size(); ++i) {
        const ExpectResult& r = result.expectations[i];
        const CheckOutcome outcome{r.line, r.source, r.detail, r.passed};
        SessionEventData data;
        data.check = &outcome;
        session->raise(SessionEvent::Check, data);
    }
}

void ScriptDriver::playSteps() {
    hooks.push_back(
        session->addHook({SessionEvent::FrameLooked, [this](Session&, SessionEventData&) { foldDrawing(); }}));
    for (const Step& step : scenario.steps) {
        if (!stopped) line = step.line;  // where a time limit stops it
        if (stopped || timedOut()) {
            result.skipped.push_back({step.line, step.source});
            continue;
        }
        // A recording's `frames` lines are long lists of numbers; the `at` line after each says the time.
        if (step.kind != Step::Kind::Expect && step.kind != Step::Kind::Snapshot && step.kind != Step::Kind::Frames)
            say(stamp() + " " + shortened(step.source));
        const std::size_t checksBefore = result.expectations.size();
        setPhase("scenario line " + std::to_string(step.line) + " (" + forTerminal(step.source, 80) + ")");
        stepDigest = kEmptyDigest;
        stepFrames = 0;
        run(step);
        drainConsole();
        // Only after a step that ran frames: what a step of no game time changes (a mode, a
        // variable) is not drawn yet, and the last frame still shows the state before it.
        if (stepFrames > 0) checkAlways(step);
        StepDrawing drawn{step.line, stepFrames, stepDigest, {}};
        for (const CanvasCall& c : arena->canvasCalls())
            if (c.kind == CanvasCall::Kind::DrawString) drawn.texts.push_back(c.text);
        result.drawing.push_back(std::move(drawn));
        raiseChecks(checksBefore);
    }
    // `expect event` lines whose events never came; the `always` checks' results.
    const std::size_t checksBefore = result.expectations.size();
    resolveEventChecks(true);
    reportAlways();
    raiseChecks(checksBefore);
    line = 0;
    for (const SkippedStep& s : result.skipped) {
        TimelineEvent e;
        e.kind = "skipped";
        e.text = s.source;
        event(e);
        log->timeline.back().line = s.line;
    }
    // One line for all of them: the report lists each, a person wants how many and where.
    if (result.skipped.size() == 1)
        say("arena: skipped line " + std::to_string(result.skipped.front().line) + ": " +
            shortened(result.skipped.front().source));
    else if (!result.skipped.empty())
        say("arena: skipped " + plural(result.skipped.size(), "step") + ", lines " +
            std::to_string(result.skipped.front().line) + " to " + std::to_string(result.skipped.back().line));
}

// --- ScriptDriver::captureEnd ----------------------------------------------------------------

void ScriptDriver::captureEnd() {
    result.frames = arena->frameNumber();
    result.time = arena->time();
    result.end = session->finalState(cameraModeName(arena->world().cameraMode));
    // Unloading belongs to the run: what onUnload and deleteMe do (or throw) is in the report, and
    // the variables are reported as the unload left them.
    driver.reset();
    // The checks made go into the report before the module is unloaded: should the process end
    // from now on (the unload, or something the module left behind), its parent keeps them in the
    // report it writes. Still "in progress", so it says nothing of a verdict.
    if (!options.outDir.empty() && options.report && outputsBegun)
        writeReport((std::filesystem::path(options.outDir) / kReportName).string(),
                    checkedReport(scenario.file, options, result, plannedOutputs(scenario, options)), nullptr);
    setPhase("unloading the module (onUnload, deleteMe, its static destructors)");
    for (auto id = plugins.rbegin(); id != plugins.rend(); ++id) arena->unload(*id);
    if (result.seed) result.notRepeatable = arena->randomNotRepeatable();
    setPhase("writing the contact sheet and the report");
    drainConsole();
    result.end.variables = captureVariables(arena->console());
    result.end.ranges = captureRanges(arena->console());
    noteHostState();
}

// What plugins changed of the host's process-wide state: a fork fails the run, the rest is said.
void ScriptDriver::noteHostState() {
    for (const std::string& fault : hostStateFaults())
        if (std::find(result.problems.begin(), result.problems.end(), fault) == result.problems.end())
            result.problems.push_back(fault);
    result.warnings = hostStateWarnings();
}

// --- ScriptDriver::writeOutputs, summarise ---------------------------------------------------

void ScriptDriver::endVideo() {
    if (!video) return;
    const double t0 = wallSeconds();
    std::string why;
    if (video->finish(result.time, &why)) {
        result.videoFile = kVideoName;
        result.videoFrames = video->frames();
        wrote("arena: video -> " + (std::filesystem::path(options.outDir) / kVideoName).string() + " (" +
                  std::to_string(video->frames()) + " frames at " + fixed(video->fps(), 0) + " frames/s)",
              kVideoName);
    } else {
        result.problems.push_back(why);
        result.exitCode = 1;
        tell("arena: FAILED: " + why);
    }
    result.renderSeconds += wallSeconds() - t0;
    video.reset();
}

void ScriptDriver::writeOutputs() {
    const std::filesystem::path dir(options.outDir);
    std::string why;
    endVideo();
    if (!options.outDir.empty() && options.contactSheet && !result.thumbnails.empty()) {
        const double t0 = wallSeconds();
        Image sheet = makeContactSheet(*renderer, arena->gui(), contactSheetOf(scenario.file, result));
        result.renderSeconds += wallSeconds() - t0;
        const std::string file = (dir / kContactSheetName).string();
        if (writePng(file, sheet, &why)) {
            result.contactSheetFile = file;
            wrote("arena: contact sheet -> " + file, kContactSheetName);
        } else {
            result.problems.push_back(why);
            result.exitCode = 1;
        }
    }
    result.wallSeconds = wallSeconds() - startedAt;
    writeReportOutputs();
}

// report.json, the page made from it and --junit, all from one report. One that cannot be written
// fails the run; the terminal says why.
void ScriptDriver::writeReportOutputs() {
    RunOutputPaths paths;
    if (!options.outDir.empty() && options.report) {
        std::error_code ec;
        std::filesystem::create_directories(options.outDir, ec);
        paths.outDir = options.outDir;
    }
    paths.junitPath = options.junitPath;
    for (const std::string& why :
         writeRunOutputs(runReport(scenario.file, options, result), paths, [this](const std::string& line) {
             // "arena: report -> FILE": --quiet names the file alone.
             const std::size_t arrow = line.find(" -> ");
             std::string file = arrow == std::string::npos ? line : line.substr(arrow + 4);
             const std::string folder = options.outDir + "/";
             if (file.rfind(folder, 0) == 0) file = file.substr(folder.size());
             wrote(line, file);
         })) {
        tell("arena: FAILED: " + why);
        result.problems.push_back(why);
        result.exitCode = 1;
    }
}

void ScriptDriver::summarise() const {
    tell("arena: " + std::to_string(result.frames) + " frames, " + fixed(result.time, 2) + " s of game time in " +
         fixed(result.wallSeconds, 2) + " s; " + checkCounts(result) +
         (result.skipped.empty() ? std::string() : ", " + plural(result.skipped.size(), "step") + " skipped"));
    if (options.quiet && !written.empty()) {
        std::string names;
        for (const std::string& n : written) names += (names.empty() ? "" : ", ") + n;
        tell("arena: outputs in " + options.outDir + "/: " + names);
    }
    for (const ExpectResult& r : result.expectations)
        if (!r.passed)
            tell("arena: FAILED line " + std::to_string(r.line) + ": " + shortened(r.source) + " -- " +
                 shortened(r.detail));
    for (const std::string& p : result.problems) tell("arena: FAILED: " + shortened(p));
    for (const std::string& w : result.warnings) tell("arena: warning: " + shortened(w));
    annotate();
    // On stderr too: a passing run has no repeat line, and a script that keeps the seed to repeat
    // it must hear that the seed does not hold.
    if (!result.notRepeatable.empty()) {
        const std::string warning = "arena: this run cannot be repeated exactly with its seed: " + result.notRepeatable;
        tell(warning);
        std::cerr << forTerminal(warning) << std::endl;
    }
    // The command stays one to paste; the words before it say when the seed may not hold.
    if (!result.repeat.empty())
        tell("arena: to run it again" +
             (result.notRepeatable.empty() ? std::string() : " (not exactly: " + result.notRepeatable + ")") + ": " +
             result.repeat);
    if (!result.watch.empty()) say("arena: to watch it live: " + result.watch);
}

// GITHUB_ACTIONS=true: each failure also as a workflow command, which GitHub shows on the
// scenario's line.
void ScriptDriver::annotate() const {
    if (!options.githubAnnotations) return;
    for (const std::string& line : errorAnnotations(runReport(scenario.file, options, result), options.outDir))
        if (options.progress && *options.progress) *options.progress << line << std::endl;
}

int ScriptDriver::endedBy(const std::string& what) {
    const std::string where = line ? " (scenario line " + std::to_string(line) + ")" : std::string();
    result.problems.push_back(what + where);
    noteHostState();
    result.exitCode = 1;
    result.finished = false;
    result.wallSeconds = wallSeconds() - startedAt;
    if (arena) {
        result.frames = arena->frameNumber();
        result.time = arena->time();
    }
    writeReportOutputs();
    tell("arena: FAILED: " + what + where);
    annotate();
    tell("arena: FAILED");
    return 1;
}

// --- playScenarioIn -----------------------------------------------------------------------------

RunResult playScenarioIn(Session& session, const Scenario& scenario, const RunOptions& options,
                         const std::string& seedFrom) {
    RunResult result;
    result.startedAt = platform::utcTimestamp();
    Arena& arena = session.arena();
    result.seed = arena.randomSeed();
    result.seedFrom = seedFrom;
    const std::size_t timelineBefore = session.log.timeline.size(), problemsBefore = session.log.problems.size(),
                      snapshotsBefore = session.log.snapshots.size();
    {
        ScriptDriver driver(scenario, options, result);
        driver.attach(session);
        driver.playSteps();
        // What the session logged while the steps ran is the scenario's.
        const SessionLog& log = session.log;
        result.timeline.assign(log.timeline.begin() + static_cast<std::ptrdiff_t>(timelineBefore), log.timeline.end());
        result.problems.assign(log.problems.begin() + static_cast<std::ptrdiff_t>(problemsBefore), log.problems.end());
        result.snapshots.assign(log.snapshots.begin() + static_cast<std::ptrdiff_t>(snapshotsBefore),
                                log.snapshots.end());
        driver.noteHostState();
        if (result.seed) result.notRepeatable = arena.randomNotRepeatable();
        result.frames = arena.frameNumber();
        result.time = arena.time();
        result.exitCode = anyFailed(result) ? 1 : 0;
        if (result.exitCode != 0 && result.seed)
            result.repeat = repeatCommand(options.commandLine, scenario.file, *result.seed);
        result.wallSeconds = wallSeconds() - driver.startedAt;
        driver.summarise();
    }
    return result;
}

// --- runScenario --------------------------------------------------------------------------------

RunOptions withScenarioModules(const Scenario& scenario, const RunOptions& options) {
    RunOptions o = options;
    if (options.modulesGiven || scenario.modules.empty()) return o;
    const std::vector<std::string> paths = scenarioModulePaths(scenario);
    o.modulePath = paths.front();
    o.moreModulePaths.assign(paths.begin() + 1, paths.end());
    return o;
}

RunResult runScenario(const Scenario& scenario, const RunOptions& given) {
    const RunOptions options = withScenarioModules(scenario, given);
    RunResult result;
    result.startedAt = platform::utcTimestamp();
    ScriptDriver session(scenario, options, result);
    auto cannotRun = [&](const std::string& why) {
        result.exitCode = 2;
        result.error = why;
        result.wallSeconds = wallSeconds() - session.startedAt;
        recordRefusal(scenario.file, options, why);
        return result;
    };
    if (std::string why = refusedOptions(scenario, options); !why.empty()) return cannotRun(why);
    std::unique_ptr<ProcessGuard> guard;
    if (options.guardProcess) {
        guard = std::make_unique<ProcessGuard>("arena",
                                               [&session](const std::string& what) { return session.endedBy(what); });
        if (options.timeoutSeconds > 0.0) guard->setDeadline(session.startedAt + options.timeoutSeconds);
    }
    if (std::string why = session.start(); !why.empty()) return cannotRun(why);
    session.playSteps();
    session.captureEnd();
    result.exitCode = anyFailed(result) ? 1 : 0;
    if (result.exitCode != 0 && result.seed) {
        result.repeat = repeatCommand(options.commandLine, scenario.file, *result.seed);
        result.watch = watchCommand(options, scenario.file, *result.seed);
    }
    session.writeOutputs();
    result.wallSeconds = wallSeconds() - session.startedAt;
    session.summarise();
    session.renderer.reset();
    return result;
}

}  // namespace arena
