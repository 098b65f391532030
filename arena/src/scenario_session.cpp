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
#include "scenario_session.h"

namespace arena {

// --- frames -------------------------------------------------------------------------------------

// After every frame (or batch of driver frames): what the last frame shows.
void ScenarioSession::look() {
    last = observe(arena->canvasCalls(), arena->projector());
    if (last.target != 0 && last.target != lastKnownTarget) {
        TimelineEvent e;
        e.kind = "target";
        e.quadrant = last.target;
        e.text = "target quadrant " + std::to_string(last.target);
        event(e);
        say(stamp() + " target quadrant " + std::to_string(last.target));
        lastKnownTarget = last.target;
    }
    if (last.banner && !lastBanner) {
        goalSeen = true;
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
    if (paint) paintedFrame = arena->frameNumber();
    look();
}

void ScenarioSession::runUntil(double t) {
    // A frame's length is a binary fraction only for some rates; allow for the rounding.
    const double dt = 1.0 / options.fps;
    while (arena->time() < t - dt * 1e-3) frame(arena->time() + dt >= t - dt * 1e-3);
}

void ScenarioSession::failStep(const Step& s, const std::string& why) {
    ExpectResult r;
    r.line = s.line;
    r.source = s.source;
    r.passed = false;
    r.detail = why;
    result.expectations.push_back(r);
    TimelineEvent e;
    e.kind = "failure";
    e.line = s.line;
    e.text = s.source + ": " + why;
    event(e);
    say(stamp() + " FAILED line " + std::to_string(s.line) + ": " + s.source + " -- " + why);
}

// --- steps --------------------------------------------------------------------------------------

void ScenarioSession::run(const Step& s) {
    World& world = arena->world();
    if (s.kind != Step::Kind::Expect) {
        TimelineEvent e;
        e.kind = "step";
        e.line = s.line;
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
    case Step::Kind::Snapshot:
        snapshot(s);
        break;
    case Step::Kind::Expect:
        expect(s);
        break;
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
    if (!options.outDir.empty()) {
        std::filesystem::path file = std::filesystem::path(options.outDir) / (s.text + ".png");
        std::string why;
        if (!writePng(file.string(), image, &why)) {
            failStep(s, why);
        } else {
            info.file = file.string();
        }
    }
    TimelineEvent e;
    e.kind = "snapshot";
    e.line = s.line;
    e.text = s.text + (s.value.empty() ? std::string() : ": " + s.value);
    event(e);
    say(stamp() + " snapshot " + s.text + (info.file.empty() ? std::string() : " -> " + info.file));
    lastImage = image;
    lastImageProjector = std::make_unique<Projector>(arena->projector());
    imageByName[s.text] = result.images.size();
    result.snapshots.push_back(info);
    result.images.push_back(std::move(image));
}

// --- runScenario --------------------------------------------------------------------------------

RunResult runScenario(const Scenario& scenario, const RunOptions& options) {
    RunResult result;
    const double start = wallSeconds();
    auto cannotRun = [&](const std::string& why) {
        result.exitCode = 2;
        result.error = why;
        result.wallSeconds = wallSeconds() - start;
        return result;
    };
    if (options.size.X < 64 || options.size.Y < 64 || options.size.X > 8192 || options.size.Y > 8192)
        return cannotRun("picture size must be between 64x64 and 8192x8192");
    if (!(options.fps >= 1.0 && options.fps <= 2000.0)) return cannotRun("frames per second must be between 1 and 2000");
    if (!options.outDir.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(options.outDir, ec);
        if (ec) return cannotRun("cannot create " + options.outDir + ": " + ec.message());
    }

    ScenarioSession session(scenario, options, result);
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
    if (!id) return cannotRun("cannot load " + options.modulePath + ": " + why);
    if (const LoadedPlugin* p = arena.plugin(id))
        session.say("arena: loaded \"" + p->displayName + "\" " + p->version + " from " + options.modulePath);
    session.driver = std::make_unique<GuiDriver>(arena);
    session.say("arena: running " + scenario.file + " at " + std::to_string(options.size.X) + "x" +
                std::to_string(options.size.Y) + ", " + fixed(options.fps, 0) + " frames/s");

    for (const Step& step : scenario.steps) {
        if (step.kind != Step::Kind::Expect && step.kind != Step::Kind::Snapshot)
            session.say(session.stamp() + " " + step.source);
        session.run(step);
    }
    result.frames = arena.frameNumber();
    result.time = arena.time();
    result.last = session.last;
    bool failed = std::any_of(result.expectations.begin(), result.expectations.end(), [](const ExpectResult& r) { return !r.passed; });
    // Settings that could not be read or kept fail the run: a lost write is not a success.
    const std::vector<std::string>& configErrors = arena.console().configErrors();
    result.exitCode = failed || !configErrors.empty() ? 1 : 0;
    session.mergeConsoleHistory();

    if (!options.outDir.empty()) {
        if (options.contactSheet && !result.images.empty()) {
            double t0 = wallSeconds();
            Image sheet = makeContactSheet(*session.renderer, arena.gui(), scenario.file, result);
            result.renderSeconds += wallSeconds() - t0;
            std::string file = (std::filesystem::path(options.outDir) / "contact-sheet.png").string();
            if (writePng(file, sheet, &why)) {
                result.contactSheetFile = file;
                session.say("arena: contact sheet -> " + file);
            } else {
                session.say("arena: " + why);
            }
        }
        if (options.report) {
            std::string file = (std::filesystem::path(options.outDir) / "report.json").string();
            std::ofstream out(file, std::ios::binary);
            out << session.reportJson();
            if (out) {
                result.reportFile = file;
                session.say("arena: report -> " + file);
            } else {
                session.say("arena: cannot write " + file);
            }
        }
    }
    int passed = 0;
    for (const ExpectResult& r : result.expectations) passed += r.passed;
    result.wallSeconds = wallSeconds() - start;
    session.say("arena: " + std::to_string(result.frames) + " frames, " + fixed(result.time, 2) + " s of game time in " +
                fixed(result.wallSeconds, 2) + " s; " + std::to_string(passed) + " of " +
                std::to_string(result.expectations.size()) + " checks passed");
    for (const ExpectResult& r : result.expectations)
        if (!r.passed) session.say("arena: FAILED line " + std::to_string(r.line) + ": " + r.source + " -- " + r.detail);
    for (const std::string& e : configErrors) session.say("arena: FAILED: " + e);
    session.driver.reset();
    session.renderer.reset();
    return result;
}

}  // namespace arena
