// Running a scenario: the session plays the steps frame by frame, takes the snapshots and, at the
// end, writes the contact sheet and the report.
//
// Index
//  - ScenarioSession::look, frame, runUntil   frames with observation; goals and targets join the timeline
//  - ScenarioSession::run                     one case per step kind
//  - ScenarioSession::snapshot                a rendered picture of the last frame
//  - runScenario
//
// Nothing here includes plugin headers. Everything the arena knows comes from the host side: the
// console's variables and history, and the canvas calls every drawable made in the last frame.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <ostream>


#include "arena/painter.h"
#include "arena/platform.h"
#include "report_json.h"
#include "scenario_session.h"

namespace arena {

// --- frames -------------------------------------------------------------------------------------

// What the console received since the last call joins the timeline, and is echoed live, marked by
// who said it. The scenario's own console lines are shown as steps already.
void ScenarioSession::drainConsole() {
    const std::vector<LogEntry>& history = arena->console().history();
    for (; consoleSeen < history.size(); ++consoleSeen) {
        const LogEntry& l = history[consoleSeen];
        TimelineEvent e;
        e.by = ownerName(l.owner);
        e.text = l.text;
        e.kind = reporting::logKindName(l.kind);
        e.line = line;
        e.time = l.time;
        // A plugin's error, and a settings file the arena could not read or write, fail the run.
        if (l.kind == LogEntry::Kind::Error &&
            (l.owner != kArenaOwner || l.text.rfind("Cannot save settings", 0) == 0 ||
             l.text.rfind("Cannot read settings", 0) == 0))
            result.problems.push_back((l.owner != kArenaOwner ? e.by + ": " : std::string()) + l.text);
        const bool fromScript = l.owner == kArenaOwner && (l.kind == LogEntry::Kind::Command || l.kind == LogEntry::Kind::Change);
        if (options.echo && !fromScript) {
            const char* mark = l.kind == LogEntry::Kind::Error     ? ": error: "
                               : l.kind == LogEntry::Kind::Command ? "> "
                               : l.kind == LogEntry::Kind::Change  ? ": set "
                                                                   : ": ";
            say(stampAt(l.time) + " " + e.by + mark + l.text);
        }
        result.timeline.push_back(std::move(e));
    }
}

// After every frame (or batch of driver frames): what the last frame shows.
void ScenarioSession::look() {
    drainConsole();
    last = observe(arena->canvasCalls(), arena->projector());
    // A target is announced when the outline first shows, when it moves, and when it turns white
    // again after a goal: the next target may be the same quadrant.
    if (last.target != 0 && (last.target != lastKnownTarget || (newTargetDue && !last.outlineScored))) {
        TimelineEvent e;
        e.kind = "target";
        e.quadrant = last.target;
        e.text = "target quadrant " + std::to_string(last.target);
        event(e);
        say(stamp() + " target quadrant " + std::to_string(last.target));
        lastKnownTarget = last.target;
        newTargetDue = false;
    }
    if (last.banner && !lastBanner) {
        goalSeen = true;
        newTargetDue = true;
        TimelineEvent e;
        e.kind = "goal";
        e.quadrant = last.target;
        e.goals = last.goals;
        e.text = "SCORE!" + (last.goals >= 0 ? " goals " + std::to_string(last.goals) : std::string());
        event(e);
        say(stamp() + " goal in quadrant " + std::to_string(last.target) +
            (last.goals >= 0 ? ", goals " + std::to_string(last.goals) : std::string()));
    }
    lastBanner = last.banner;
}

// A painted frame fills the draw lists (no OpenGL yet), so that a snapshot can show exactly the
// frame the steps before it ended on, such as the frame of a goal. Painting costs about as much
// as the rest of the frame, so waits paint only their last frame.
void ScenarioSession::frame(bool paint) {
    arena->frame(paint);
    result.pluginFrameSeconds.push_back(arena->lastDrawSeconds());
    if (paint) paintedFrame = arena->frameNumber();
    look();
}

// The wall-clock budget (--timeout): once spent, the run stops where it is.
bool ScenarioSession::timedOut() {
    if (stopped) return true;
    if (deadline <= 0.0 || wallSeconds() < deadline) return false;
    stopped = true;
    const std::string why = "the run took longer than its time limit of " + fixed(options.timeoutSeconds, 1) +
                            " s (wall clock); stopped at line " + std::to_string(line);
    result.problems.push_back(why);
    TimelineEvent e;
    e.kind = "failure";
    e.text = why;
    event(e);
    say(stamp() + " STOPPED: " + why);
    return true;
}

void ScenarioSession::runUntil(double t) {
    // A frame's length is a binary fraction only for some rates; allow for the rounding.
    const double dt = 1.0 / options.fps;
    while (arena->time() < t - dt * 1e-3 && !timedOut()) frame(arena->time() + dt >= t - dt * 1e-3);
}

// A step that could not do its job: what follows would act on a session that is not what the
// script expects, so the run stops here.
void ScenarioSession::failStep(const Step& s, const std::string& why) {
    ExpectResult r;
    r.line = s.line;
    r.source = s.source;
    r.passed = false;
    r.detail = why;
    r.time = arena->time();
    r.step = true;
    result.expectations.push_back(r);
    TimelineEvent e;
    e.kind = "failure";
    e.text = s.source + ": " + why;
    event(e);
    say(stamp() + " FAILED line " + std::to_string(s.line) + ": " + s.source + " -- " + why);
    stopped = true;
}

// --- steps --------------------------------------------------------------------------------------

void ScenarioSession::run(const Step& s) {
    World& world = arena->world();
    line = s.line;
    if (s.kind != Step::Kind::Expect) {
        TimelineEvent e;
        e.kind = "step";
        e.text = s.source;
        event(e);
    }
    switch (s.kind) {
    case Step::Kind::At: {
        // Waits and GUI steps run whole frames, so game time can pass an `at` the script's own
        // sums have not reached (at 1 frame/s, `wait 0.01` ends at 1 s). Such an `at` would do
        // nothing: it fails instead.
        const double dt = 1.0 / options.fps;
        if (arena->time() > s.seconds + dt * 1e-3)
            failStep(s, "at " + fixed(s.seconds, 3) + " s lies in the past: game time is already " +
                            fixed(arena->time(), 3) + " s (frames are " + fixed(dt, 3) + " s long)");
        else
            runUntil(s.seconds);
        break;
    }
    case Step::Kind::Wait:
        runUntil(arena->time() + s.seconds);
        break;
    case Step::Kind::WaitGoal: {
        const double until = arena->time() + s.seconds;
        const double dt = 1.0 / options.fps;
        goalSeen = false;
        while (!goalSeen && arena->time() < until - dt * 1e-3) frame();
        if (!goalSeen) failStep(s, "no goal within " + fixed(s.seconds) + " s");
        break;
    }
    case Step::Kind::Mode:
        world.mode = s.mode;
        break;
    case Step::Kind::Event:
        world.hasGameEvent = s.on;
        break;
    case Step::Kind::Ball:
        world.placeBall(s.a);
        break;
    case Step::Kind::NoBall:
        world.ball.reset();
        break;
    case Step::Kind::Shoot: {
        if (s.toTarget && last.target == 0) {
            failStep(s, "no target outline was drawn in the last frame, so there is nothing to aim at");
            break;
        }
        Vector target = s.toTarget ? quadrantCentre(last.target) : s.b;
        std::string why;
        if (!world.shoot(s.a, target, s.speed, &why)) failStep(s, why);
        else if (s.toTarget) say(stamp() + " aiming at quadrant " + std::to_string(last.target));
        break;
    }
    case Step::Kind::CameraBall:
        world.cameraMode = CameraMode::Ball;
        world.camera.fov = s.fov;
        world.updateBallCamera();
        break;
    case Step::Kind::CameraFixed:
        world.cameraMode = CameraMode::Fixed;
        world.camera = lookAt(s.a, s.b, s.fov);
        break;
    case Step::Kind::Console:
        if (!arena->console().execute(s.text)) {
            const auto& h = arena->console().history();
            failStep(s, "the console refused it" + (h.empty() ? std::string() : ": " + h.back().text));
        }
        break;
    case Step::Kind::SettingsOpen:
        // Dear ImGui keeps a new window hidden in its first frame (it measures it); two frames
        // draw the page for real, so that the steps after this one find its widgets.
        if (!driver->openSettingsPage(s.text)) {
            failStep(s, driver->lastError());
        } else {
            frame();
            frame();
        }
        break;
    case Step::Kind::SettingsClose:
        driver->closeSettings();
        look();
        break;
    case Step::Kind::GuiHeader:
        if (!driver->setHeaderOpen(s.text, s.on)) failStep(s, driver->lastError());
        look();
        break;
    case Step::Kind::GuiClick:
        if (!driver->click(s.text)) failStep(s, driver->lastError());
        look();
        break;
    case Step::Kind::GuiSet:
        if (!driver->typeInto(s.text, s.value)) failStep(s, driver->lastError());
        look();
        break;
    case Step::Kind::GuiColour:
        if (!driver->setColourChannel(s.text, s.channel, s.channelValue)) failStep(s, driver->lastError());
        look();
        break;
    case Step::Kind::GuiCloseWindow:
        if (!driver->closeWindow(s.text)) failStep(s, driver->lastError());
        look();
        break;
    case Step::Kind::GuiList:
        listWidgets(s);
        break;
    case Step::Kind::Snapshot:
        snapshot(s);
        break;
    case Step::Kind::Expect:
        expect(s);
        break;
    }
}

// `gui list`: the widgets the shown settings page offers, each with the path a GUI step names it
// by, printed and kept in the timeline, so that a script writer need not read the plugin's code.
void ScenarioSession::listWidgets(const Step& s) {
    if (!arena->gui().lastPageScope().drawn) {
        failStep(s, "no settings page was drawn in the last frame (open it first)");
        return;
    }
    const std::vector<GuiDriver::ShownWidget> shown = driver->shownWidgets();
    look();
    say(stamp() + " widgets on the settings page \"" + arena->gui().selectedSettingsPage() + "\": " +
        std::to_string(shown.size()));
    for (const GuiDriver::ShownWidget& w : shown) {
        TimelineEvent e;
        e.kind = "widget";
        e.by = "arena";
        e.text = w.describe();
        say("    " + e.text);
        event(std::move(e));
    }
}

void ScenarioSession::snapshot(const Step& s) {
    // GUI steps run their frames through the driver, unpainted; paint one more then.
    if (paintedFrame != arena->frameNumber()) frame();
    double t0 = wallSeconds();
    Image image = renderer->capture();
    result.renderSeconds += wallSeconds() - t0;
    if (image.width == 0) {
        failStep(s, "the frame could not be rendered");
        return;
    }
    SnapshotInfo info;
    info.name = s.text;
    info.caption = s.value;
    info.time = arena->time();
    info.frame = arena->frameNumber();
    // Written at once: a run with many large snapshots keeps only what the checks and the contact
    // sheet still need (the last picture, the ones a later `over` names, and thumbnails).
    if (!options.outDir.empty()) {
        const std::string name = s.text + ".png";
        std::string why;
        if (!writePng((std::filesystem::path(options.outDir) / name).string(), image, &why)) {
            failStep(s, why);
            return;
        }
        info.file = name;
    }
    TimelineEvent e;
    e.kind = "snapshot";
    e.text = s.text + (s.value.empty() ? std::string() : ": " + s.value);
    event(e);
    say(stamp() + " snapshot " + s.text +
        (info.file.empty() ? std::string() : " -> " + (std::filesystem::path(options.outDir) / info.file).string()));
    if (options.contactSheet) result.thumbnails.push_back(contactSheetThumbnail(image));
    if (neededLater.count(s.text)) keptImages[s.text] = image;
    lastImage = std::move(image);
    lastImageProjector = std::make_unique<Projector>(arena->projector());
    result.snapshots.push_back(info);
}

// --- runScenario --------------------------------------------------------------------------------

namespace {

std::string sha256Hex(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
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

}  // namespace

const char* arenaVersion() { return ARENA_VERSION; }

bool recordRefusal(const std::string& scenarioFile, const RunOptions& options, const std::string& why) {
    if (options.outDir.empty() || !options.report) return true;
    const std::filesystem::path report = std::filesystem::path(options.outDir) / "report.json";
    std::error_code ec;
    if (!std::filesystem::is_regular_file(report, ec)) return true;  // nothing that could mislead
    removeEarlierOutputs(options.outDir);
    return writeFileAtomically(report.string(), refusalReportJson(scenarioFile, options, why), nullptr);
}

RunResult runScenario(const Scenario& scenario, const RunOptions& options) {
    RunResult result;
    const double start = wallSeconds();
    auto cannotRun = [&](const std::string& why) {
        result.exitCode = 2;
        result.error = why;
        result.wallSeconds = wallSeconds() - start;
        recordRefusal(scenario.file, options, why);
        return result;
    };
    if (options.size.X < 64 || options.size.Y < 64 || options.size.X > 8192 || options.size.Y > 8192)
        return cannotRun("picture size must be between 64x64 and 8192x8192");
    if (!(options.fps >= 1.0 && options.fps <= 2000.0)) return cannotRun("frames per second must be between 1 and 2000");
    if (options.timeoutSeconds < 0.0) return cannotRun("the time limit must not be negative");

    ScenarioSession session(scenario, options, result);
    if (options.timeoutSeconds > 0.0) session.deadline = start + options.timeoutSeconds;
    for (const Step& step : scenario.steps)
        if (step.kind == Step::Kind::Expect && !step.expect.over.empty()) session.neededLater.insert(step.expect.over);
    ArenaOptions ao;
    ao.canvasSize = options.size;
    ao.framesPerSecond = options.fps;
    ao.configPath = options.configPath;
    ao.recordCanvas = true;
    session.arena = std::make_unique<Arena>(ao);
    Arena& arena = *session.arena;
    arena.paintWorld = [&arena](ImDrawList& drawList, const Projector& projector) {
        paintWorld(drawList, projector, arena.world());
    };

    std::string why;
    session.renderer = Renderer::create(arena.gui(), options.size, &why);
    if (!session.renderer) return cannotRun("cannot render: " + why);
    PluginId id = arena.load(options.modulePath, &why);
    if (!id) return cannotRun(why);
    result.moduleSha256 = sha256Hex(options.modulePath);
    if (const LoadedPlugin* p = arena.plugin(id)) session.pluginNames[id] = p->displayName;
    // The run begins: the output folder is made now, and what an earlier run left there goes.
    if (!options.outDir.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(options.outDir, ec);
        if (ec) return cannotRun("cannot create " + options.outDir + ": " + ec.message());
        for (const std::string& gone : removeEarlierOutputs(options.outDir))
            session.say("arena: removed " + (std::filesystem::path(options.outDir) / gone).string() + " (from an earlier run)");
    }
    if (!options.echo)
        if (const LoadedPlugin* p = arena.plugin(id))
            session.say("arena: loaded \"" + p->displayName + "\" " + p->version + " from " + options.modulePath);
    session.drainConsole();
    session.driver = std::make_unique<GuiDriver>(arena);
    session.say("arena: running " + scenario.file + " at " + std::to_string(options.size.X) + "x" +
                std::to_string(options.size.Y) + ", " + fixed(options.fps, 0) + " frames/s");

    for (const Step& step : scenario.steps) {
        if (!session.stopped) session.line = step.line;  // where a time limit stops it
        if (session.stopped || session.timedOut()) {
            result.skipped.push_back({step.line, step.source});
            continue;
        }
        if (step.kind != Step::Kind::Expect && step.kind != Step::Kind::Snapshot)
            session.say(session.stamp() + " " + step.source);
        session.run(step);
        session.drainConsole();
    }
    session.line = 0;
    for (const SkippedStep& s : result.skipped) {
        TimelineEvent e;
        e.kind = "skipped";
        e.text = s.source;
        session.event(e);
        result.timeline.back().line = s.line;
        session.say("arena: skipped line " + std::to_string(s.line) + ": " + s.source);
    }
    result.frames = arena.frameNumber();
    result.time = arena.time();
    result.last = session.last;
    result.world = arena.world();
    result.settingsOpen = arena.gui().settingsOpen();
    for (const LoadedPlugin* p : arena.plugins()) result.plugins.push_back({p->displayName, p->className, p->version});

    // Unloading belongs to the run: what onUnload and deleteMe do (or throw) is in the report.
    session.driver.reset();
    arena.unload(id);
    session.drainConsole();
    for (const std::string& name : arena.console().names())
        result.variables.push_back({name, arena.console().value(name), arena.console().kind(name)});

    auto finish = [&] {
        const bool failed = std::any_of(result.expectations.begin(), result.expectations.end(),
                                        [](const ExpectResult& r) { return !r.passed; });
        result.exitCode = failed || !result.problems.empty() || !result.skipped.empty() ? 1 : 0;
    };
    finish();

    if (!options.outDir.empty()) {
        if (options.contactSheet && !result.thumbnails.empty()) {
            double t0 = wallSeconds();
            Image sheet = makeContactSheet(*session.renderer, arena.gui(), scenario.file, result);
            result.renderSeconds += wallSeconds() - t0;
            std::string file = (std::filesystem::path(options.outDir) / kContactSheetName).string();
            if (writePng(file, sheet, &why)) {
                result.contactSheetFile = file;
                session.say("arena: contact sheet -> " + file);
            } else {
                result.problems.push_back(why);
                finish();
            }
        }
        if (options.report) {
            std::string file = (std::filesystem::path(options.outDir) / "report.json").string();
            result.wallSeconds = wallSeconds() - start;
            // A report that cannot be written fails the run; the terminal says why.
            if (writeFileAtomically(file, reportJson(scenario.file, options, result), &why)) {
                result.reportFile = file;
                session.say("arena: report -> " + file);
            } else {
                result.problems.push_back(why);
                finish();
            }
        }
    }
    int passed = 0;
    for (const ExpectResult& r : result.expectations) passed += r.passed;
    result.wallSeconds = wallSeconds() - start;
    session.say("arena: " + std::to_string(result.frames) + " frames, " + fixed(result.time, 2) + " s of game time in " +
                fixed(result.wallSeconds, 2) + " s; " + std::to_string(passed) + " of " +
                std::to_string(result.expectations.size()) + " checks passed" +
                (result.skipped.empty() ? std::string() : ", " + std::to_string(result.skipped.size()) + " steps skipped"));
    for (const ExpectResult& r : result.expectations)
        if (!r.passed) session.say("arena: FAILED line " + std::to_string(r.line) + ": " + r.source + " -- " + r.detail);
    for (const std::string& p : result.problems) session.say("arena: FAILED: " + p);
    session.renderer.reset();
    return result;
}

}  // namespace arena
