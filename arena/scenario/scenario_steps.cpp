// A scenario's steps: frames with observation, one case per step kind, snapshots.
//
// Index
//  - frames     look, frame (the session's frame step), the video's listener, timedOut, runUntil,
//               failStep
//  - steps      ScriptDriver::run, one case per step kind; listWidgets
//  - snapshot   a rendered picture of the last frame
//
// Nothing here includes plugin headers. Everything the arena knows comes from the host side: the
// console's variables and history, and the canvas calls every drawable made in the last frame.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <ostream>

#include "arena/console/console_log.h"
#include "arena/picture/png_writer.h"
#include "arena/scenario/scenario_run.h"
#include "arena/session/drawing_digest.h"
#include "arena/session/owner_names.h"

namespace arena {

// --- frames -------------------------------------------------------------------------------------

// The session's own (session.h): the console drained, the last frame's observation, goals and
// targets into the timeline, at the line being run.
void ScriptDriver::drainConsole() {
    session->line = line;
    session->drainConsole();
}

// After every frame (or batch of driver frames): what the last frame shows.
void ScriptDriver::look() {
    session->line = line;
    session->look();
    if (!pendingEventChecks.empty()) resolveEventChecks(false);
    foldDrawing();
}

void ScriptDriver::foldDrawing() {
    if (digestedFrame == arena->frameNumber()) return;
    digestedFrame = arena->frameNumber();
    stepDigest = foldFrame(stepDigest, arena->canvasCalls());
    ++stepFrames;
    GoalRuleFrame now{session->last(), arena->world().mode, {}, arena->time(), 4000};
    if (arena->world().ball) now.ball = arena->world().ball->location;
    int resetMs = 0;
    if (parseInt(arena->console().value("goal_reset_time"), resetMs)) now.resetTimeMs = resetMs;
    for (int q = 1; q <= 4; ++q) {
        int on = 1;
        if (parseInt(arena->console().value("whitelist_quadrant_" + std::to_string(q)), on))
            now.allowed[q - 1] = on != 0;
    }
    if (goalRuleHasPrev && goalRuleBreak.empty()) {
        const std::string broken = goalRuleBroken(goalRulePrev, now, goalRuleState);
        if (!broken.empty())
            goalRuleBreak = "at " + fixed(arena->time(), 3) + " s (frame " + std::to_string(arena->frameNumber()) +
                            "): " + broken;
    }
    ++goalRuleFrames;
    goalRulePrev = now;
    goalRuleHasPrev = true;
}

// A painted frame fills the draw lists (no OpenGL yet), so that a snapshot can show exactly the
// frame the steps before it ended on, such as the frame of a goal. Painting costs about as much
// as the rest of the frame, so waits paint only their last frame (the window paints every one).
void ScriptDriver::frame(bool paint) { frameOf(1.0 / options.fps, paint); }

// Dear ImGui keeps a new window hidden in its first frame (it measures it); two frames draw it for
// real, so that the steps after the one that opened it find its widgets.
void ScriptDriver::drawOpened() {
    if (driver->instant()) {
        driver->frames(2);
        look();
    } else {
        frame();
        frame();
    }
}

void ScriptDriver::frameOf(double seconds, bool paint) {
    session->line = line;
    session->frame(seconds, paint);
    lastFrameSeconds = seconds;
    if (!pendingEventChecks.empty()) resolveEventChecks(false);
}

// The video's listener, after a frame ran: its picture, when the video is due one.
void ScriptDriver::recordVideoFrame() {
    if (!video || !video->due(arena->time()) || session->paintedFrame() != arena->frameNumber()) return;
    std::string why;
    bool rendered = true;
    // A frame that draws what the last video frame drew has that picture already: not drawn again.
    if (renderer->drawsAsBefore(video->lastDrawing()) && video->repeat(arena->time(), &why)) return;
    if (why.empty()) {
        const double t0 = wallSeconds();
        rendered = renderer->capture(videoPicture);
        result.renderSeconds += wallSeconds() - t0;
        if (rendered && video->add(videoPicture, arena->time(), &why)) return;
    }
    // The video is lost; the run itself goes on and fails at its end.
    log->problems.push_back(rendered ? why : "the video's frame could not be rendered");
    say(stamp() + " FAILED: " + log->problems.back());
    video.reset();
}

// The wall-clock budget (--timeout): once spent, the run stops where it is. A live session also
// stops when the person ends it.
bool ScriptDriver::timedOut() {
    if (stopped) return true;
    if (session->sink().ended()) {
        stopped = true;
        log->problems.push_back("the session ended at line " + std::to_string(line) + ", before the scenario did");
        return true;
    }
    if (deadline <= 0.0 || wallSeconds() < deadline) return false;
    stopped = true;
    const std::string why = "the run took longer than its time limit of " + fixed(options.timeoutSeconds, 1) +
                            " s (wall clock); stopped at line " + std::to_string(line);
    log->problems.push_back(why);
    TimelineEvent e;
    e.kind = "failure";
    e.text = why;
    event(e);
    say(stamp() + " STOPPED: " + why);
    return true;
}

void ScriptDriver::runUntil(double t) {
    // A frame's length is a binary fraction only for some rates; allow for the rounding.
    const double dt = 1.0 / options.fps;
    while (arena->time() < t - dt * 1e-3 && !timedOut()) frame(arena->time() + dt >= t - dt * 1e-3);
}

// A step that could not do its job: what follows would act on a session that is not what the
// script expects, so the run stops here.
void ScriptDriver::failStep(const Step& s, const std::string& why) {
    record(s, false, why, true);
    stopped = true;
}

// Why `wait goal` saw none. Goals are what Trevanto's drawing shows (its scoreboard, banner and
// outline); a plugin that draws none of them shows no goals however often the ball goes in.
std::string ScriptDriver::noGoalWhy(double seconds, bool noGoalDrawing, bool netSeen) const {
    std::string why = "no goal within " + fixed(seconds) + " s";
    if (noGoalDrawing)
        why += ": no plugin drew a goal count, a \"SCORE!\" banner or a target outline, which is what "
               "`wait goal` reads; `wait net` waits for the ball in the net whatever the plugins draw";
    if (netSeen) why += " (the ball went into the net at " + fixed(session->lastNetTime(), 3) + " s)";
    return why;
}

// --- steps --------------------------------------------------------------------------------------

void ScriptDriver::run(const Step& s) {
    World& world = arena->world();
    line = s.line;
    if (s.kind != Step::Kind::Expect && s.kind != Step::Kind::Always && s.kind != Step::Kind::Explore) lastClick = {};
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
            else runUntil(s.seconds);
            break;
        }
        case Step::Kind::Wait: runUntil(arena->time() + s.seconds); break;
        case Step::Kind::WaitGoal: {
            const double until = arena->time() + s.seconds;
            const double dt = 1.0 / options.fps;
            const int goalsBefore = session->goals(), netsBefore = session->nets();
            const int drawingBefore = session->goalDrawingFrames();
            while (session->goals() == goalsBefore && arena->time() < until - dt * 1e-3 && !timedOut()) frame();
            if (session->goals() == goalsBefore && !stopped)
                failStep(s, noGoalWhy(s.seconds, session->goalDrawingFrames() == drawingBefore,
                                      session->nets() != netsBefore));
            break;
        }
        case Step::Kind::WaitNet: {
            const double until = arena->time() + s.seconds;
            const double dt = 1.0 / options.fps;
            const int netsBefore = session->nets();
            while (session->nets() == netsBefore && arena->time() < until - dt * 1e-3 && !timedOut()) frame();
            if (session->nets() == netsBefore && !stopped)
                failStep(s, "the ball did not go into the net within " + fixed(s.seconds) + " s");
            break;
        }
        case Step::Kind::Frames:
            // Frames as a live session ran them: the same lengths, so the same physics steps, plugin
            // frames and timeouts. The last one is painted, for a snapshot of it.
            for (std::size_t i = 0; i < s.micros.size() && !timedOut(); ++i)
                frameOf(frameSeconds(s.micros[i]), i + 1 == s.micros.size());
            break;
        case Step::Kind::Mode: world.mode = s.mode; break;
        case Step::Kind::Event: world.hasGameEvent = s.on; break;
        case Step::Kind::Ball: world.placeBall(s.a); break;
        case Step::Kind::NoBall: world.ball.reset(); break;
        case Step::Kind::BallAfterGoal: world.kickOffAfterGoal = s.on; break;
        case Step::Kind::Shoot: {
            const SessionView& last = session->last();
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
            if (s.rotationGiven) world.camera = Camera{s.a, s.rotation, s.fov};
            else world.camera = lookAt(s.a, s.b, s.fov);
            break;
        case Step::Kind::Console:
            if (!arena->console().execute(s.text)) {
                const auto& h = arena->console().history();
                failStep(s, "the console refused it" + (h.empty() ? std::string() : ": " + h.back().text));
            }
            break;
        case Step::Kind::ConsoleRefused:
            // Refused live too: the refusal is part of the session, so the run goes on either way.
            arena->console().execute(s.text);
            break;
        case Step::Kind::SettingsOpen:
            if (driver->openSettingsPage(s.text)) drawOpened();
            else failStep(s, driver->lastError());
            break;
        case Step::Kind::SettingsClose:
            driver->closeSettings();
            look();
            break;
        case Step::Kind::Always: always.push_back({.step = &s}); break;
        case Step::Kind::Explore:  // what `arena explore` draws from; a run passes over it
            break;
        case Step::Kind::PluginReload: {
            // As a person reloads a plugin: unloaded (onUnload, deleteMe; what it handed the host is
            // dropped, its variables keep their values), then loaded again from the same file.
            // Every module of the run: unloaded newest first, loaded again in their order.
            driver->closeSettings();
            look();  // closing runs a frame: it is this step's, not drawn in what a later step sets
            if (plugins.empty()) {
                failStep(s, "no module of this run to reload (a live session reloads with its own key)");
                break;
            }
            for (auto id = plugins.rbegin(); id != plugins.rend(); ++id) arena->unload(*id);
            const std::vector<std::string> paths = allModules(options);
            plugins.clear();
            std::string why;
            for (const std::string& path : paths) {
                const PluginId id = arena->load(path, &why);
                if (!id) {
                    failStep(s, "the module did not load again: " + why);
                    break;
                }
                plugins.push_back(id);
            }
            goalRuleHasPrev = false;  // a fresh plugin: its count starts again, rightly
            goalRuleState = {};
            drainConsole();
            break;
        }
        case Step::Kind::GuiHeader:
            if (!driver->setHeaderOpen(s.text, s.on)) failStep(s, driver->lastError());
            look();
            break;
        case Step::Kind::GuiClick: {
            const auto values = [&] {
                std::map<std::string, std::string> all;
                for (const std::string& name : arena->console().names()) all[name] = arena->console().value(name);
                return all;
            };
            Click click{true, s.text, values(), {}};
            if (!driver->click(s.text)) {
                failStep(s, driver->lastError());
            } else {
                click.after = values();
                lastClick = std::move(click);
            }
            look();
            break;
        }
        case Step::Kind::GuiSet:
            if (!driver->typeInto(s.text, s.value)) failStep(s, driver->lastError());
            look();
            break;
        case Step::Kind::GuiColour:
            if (!driver->setColourChannel(s.text, s.channel, s.channelValue)) failStep(s, driver->lastError());
            look();
            break;
        case Step::Kind::GuiOpenWindow:
            if (driver->openWindow(s.text)) drawOpened();
            else failStep(s, driver->lastError());
            break;
        case Step::Kind::GuiCloseWindow:
            if (!driver->closeWindow(s.text)) failStep(s, driver->lastError());
            look();
            break;
        case Step::Kind::GuiList: listWidgets(s); break;
        case Step::Kind::GuiInstant: driver->setInstant(s.on); break;
        case Step::Kind::Snapshot: snapshot(s); break;
        case Step::Kind::Expect: expect(s); break;
    }
}

// `gui list`: the widgets the shown settings page offers, each with the path a GUI step names it
// by, printed and kept in the timeline, so that a script writer need not read the plugin's code.
// `gui list ranges` also finds each field's ends, which moves it there and back.
void ScriptDriver::listWidgets(const Step& s) {
    std::vector<GuiDriver::ShownWidget> shown;
    if (!driver->shownWidgetsIn(s.text, shown, s.on)) {
        failStep(s, driver->lastError());
        return;
    }
    look();
    const std::string where = s.text.empty() ? "on the settings page \"" + arena->gui().selectedSettingsPage() + "\""
                                             : "in the window \"" + s.text.substr(2) + "\"";
    say(stamp() + " widgets " + where + ": " + std::to_string(shown.size()));
    for (const GuiDriver::ShownWidget& w : shown) {
        TimelineEvent e;
        e.kind = "widget";
        e.by = "arena";
        e.text = w.describe();
        say("    " + e.text);
        event(std::move(e));
    }
}

// --- snapshot -----------------------------------------------------------------------------------

void ScriptDriver::snapshot(const Step& s) {
    // GUI steps run their frames through the driver, unpainted; paint one more then.
    if (session->paintedFrame() != arena->frameNumber()) frame();
    double t0 = wallSeconds();
    Image image = session->sink().capture();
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
    log->snapshots.push_back(info);
}

}  // namespace arena
