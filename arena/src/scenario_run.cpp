// Running a scenario: the session, its observation, expectations, pictures and report.
//
// Index
//  - observe          what one frame's canvas calls show (scoreboard, banner, target outline)
//  - Session          arena + renderer + GUI driver; frames with observation; the timeline
//  - steps            one case per step kind
//  - expectations     checks against the last frame, the console and the last snapshot
//  - report           report.json
//  - runScenario
//
// Nothing here includes plugin headers. Everything the checks know comes from the host side: the
// console's variables and history, and the canvas calls every drawable made in the last frame.
#include "arena/scenario.h"

#include <time.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <map>
#include <memory>
#include <ostream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "arena/arena.h"
#include "arena/gui_driver.h"
#include "arena/painter.h"

namespace arena {

// Keeps keys in the order written, so the report reads top to bottom like the run.
using Json = nlohmann::ordered_json;

namespace {

// The clock's zero point is arbitrary, so only the difference of two calls means anything. It
// feeds the render and wall time totals, never game time.
double wallSeconds() {
    // CLOCK_MONOTONIC follows game time while the arena runs; the raw clock does not.
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC_RAW, &ts);
    return static_cast<double>(ts.tv_sec) + ts.tv_nsec * 1e-9;
}

// Fixed notation with rounding, so 3.14159 gives "3.14" and, with no digits asked for, 119.9 gives
// "120".
std::string fixed(double v, int digits = 2) {
    std::ostringstream s;
    s << std::fixed << std::setprecision(digits) << v;
    return s.str();
}

// --- observe ------------------------------------------------------------------------------------

struct ScreenSegment {
    // Stays false when the segment lies wholly behind the near plane or projects to something that
    // is not finite; the coordinates must not be used then.
    bool valid = false;
    double ax = 0, ay = 0, bx = 0, by = 0;
};

// The mouth's quadrants, corners (x, z) as the outline runs round them.
constexpr float kQuadrantCorners[4][4][2] = {
    {{880, 600}, {880, 300}, {0, 300}, {0, 600}},
    {{0, 600}, {0, 300}, {-880, 300}, {-880, 600}},
    {{0, 300}, {-880, 300}, {-880, 0}, {0, 0}},
    {{880, 300}, {0, 300}, {0, 0}, {880, 0}},
};

// Clips the world segment to a plane one unit in front of the camera, then projects both ends.
// Without the clip, an end behind the camera would divide by a zero or negative depth and land at
// a meaningless place on screen.
ScreenSegment projectSegment(const Projector& p, Vector a, Vector b) {
    const double nearDepth = 1.0;
    // Signed distances past the near plane, negative meaning too close or behind.
    double da = p.depth(a) - nearDepth, db = p.depth(b) - nearDepth;
    ScreenSegment s;
    if (da < 0.0 && db < 0.0) return s;
    // Moves the hidden end along the segment to where its distance is zero. With da = -1 and db =
    // 3 the factor is -1 / -4 = 0.25, a quarter of the way to b.
    if (da < 0.0) a = a + (b - a) * static_cast<float>(da / (da - db));
    // At most one end is moved, since both being negative has already returned. So a and da still
    // belong together here.
    if (db < 0.0) b = b + (a - b) * static_cast<float>(db / (db - da));
    Vector2F sa = p.projectF(a), sb = p.projectF(b);
    if (!std::isfinite(sa.X) || !std::isfinite(sa.Y) || !std::isfinite(sb.X) || !std::isfinite(sb.Y)) return s;
    s = {true, sa.X, sa.Y, sb.X, sb.Y};
    return s;
}

// Measures to the nearest point of the segment, not of the endless line through it. For a segment
// from (0, 0) to (10, 0) and the point (12, 0), t would be 1.2, is clamped to 1, and the distance
// is 2.
double distanceToSegment(double px, double py, const ScreenSegment& s) {
    double dx = s.bx - s.ax, dy = s.by - s.ay;
    double len2 = dx * dx + dy * dy;
    // A segment of zero length would divide by zero; t = 0 turns it into the distance to its
    // start.
    double t = len2 > 0.0 ? std::clamp(((px - s.ax) * dx + (py - s.ay) * dy) / len2, 0.0, 1.0) : 0.0;
    return std::hypot(px - (s.ax + t * dx), py - (s.ay + t * dy));
}

// Exact comparison, alpha included, so a half-transparent white or a slightly different green does
// not count as an outline colour.
bool sameColour(LinearColor a, float r, float g, float b) {
    return a.R == r && a.G == g && a.B == b && a.A == 255.0f;
}

}  // namespace

// Works from one frame's calls alone and keeps no memory between frames; noticing changes is left
// to Session::look(). It first lets each outline line vote for the quadrants it lies on, then
// picks the winner. Whatever the calls do not show keeps its default in the view.
SessionView observe(const std::vector<CanvasCall>& calls, const Projector& projector) {
    SessionView v;
    v.calls = calls.size();
    // Votes per quadrant. A line on a shared edge votes for both neighbours, so the sum can exceed
    // outlineLines, which counts each line once.
    int onQuadrant[4] = {0, 0, 0, 0};
    int greenLines = 0, outlineLines = 0;
    ScreenSegment edges[4][4];
    // The sixteen edges are projected at the first white or green line of useful length, and only
    // once per call. Frames without such a line skip that work.
    bool edgesReady = false;
    for (const CanvasCall& c : calls) {
        switch (c.kind) {
        case CanvasCall::Kind::DrawString:
            if (c.text.rfind("Goals: ", 0) == 0) {
                v.scoreboard = true;
                // "Goals: " is seven characters long, hence substr(7). std::stoi throws when no
                // number starts there or when it does not fit an int.
                try {
                    v.goals = std::stoi(c.text.substr(7));
                } catch (...) {
                    // The scoreboard was drawn but its number could not be read. Users of the view
                    // test goals >= 0 before they show it.
                    v.goals = -1;
                }
            } else if (c.text.rfind("Timer: ", 0) == 0) {
                v.timer = c.text.substr(7);
            } else if (c.text == "SCORE!") {
                v.banner = true;
            }
            break;
        case CanvasCall::Kind::FillTriangle:
            v.scoreboardBackground = true;
            break;
        case CanvasCall::Kind::DrawLine:
        case CanvasCall::Kind::DrawLineWidth: {
            // White is the outline before a goal and green the one after it; only the green count
            // decides outlineScored.
            const bool white = sameColour(c.color, 255, 255, 255), green = sameColour(c.color, 0, 255, 0);
            if (!white && !green) break;  // the aiming arc and anything else
            double len = std::hypot(c.end.X - c.start.X, c.end.Y - c.start.Y);
            if (len < 1.0) break;         // a line cut at its start by the ball tells nothing
            if (!edgesReady) {
                for (int q = 0; q < 4; ++q)
                    for (int e = 0; e < 4; ++e) {
                        const float* a = kQuadrantCorners[q][e];
                        // The remainder closes the loop: edge 3 runs from corner 3 back to corner
                        // 0.
                        const float* b = kQuadrantCorners[q][(e + 1) % 4];
                        // The table holds x and z only; y = 5120 puts the corners in the plane of
                        // the goal mouth.
                        edges[q][e] = projectSegment(projector, {a[0], 5120.0f, a[1]}, {b[0], 5120.0f, b[1]});
                    }
                edgesReady = true;
            }
            bool onAny = false;
            for (int q = 0; q < 4; ++q)
                for (int e = 0; e < 4; ++e) {
                    const ScreenSegment& s = edges[q][e];
                    // Both ends must lie within two pixels of the same edge. A line may therefore
                    // cover just part of an edge, but one that crosses from one edge to another is
                    // not counted.
                    if (s.valid && distanceToSegment(c.start.X, c.start.Y, s) <= 2.0 &&
                        distanceToSegment(c.end.X, c.end.Y, s) <= 2.0) {
                        ++onQuadrant[q];
                        onAny = true;
                        // Leaves only the loop over edges, so a line near a corner votes once per
                        // quadrant, yet the other quadrants are still tried.
                        break;
                    }
                }
            if (onAny) {
                ++outlineLines;
                // Counted once per line, like outlineLines, so that the two totals can be compared
                // at the end.
                if (green) ++greenLines;
            }
            break;
        }
        default:
            break;
        }
    }
    // Neighbouring quadrants share an edge; the target is the one that holds clearly the most lines.
    int best = -1, bestCount = 0, second = 0;
    // Finds the highest and second highest count in one pass. With one line per edge of quadrant 1
    // the votes are 4, 1, 0, 1: best is index 0 with 4, second is 1, and the target becomes 1.
    for (int q = 0; q < 4; ++q) {
        if (onQuadrant[q] > bestCount) {
            second = bestCount;
            bestCount = onQuadrant[q];
            best = q;
        } else if (onQuadrant[q] > second) {
            // A count equal to the best also lands here, which makes a tie visible as bestCount ==
            // second.
            second = onQuadrant[q];
        }
    }
    // A tie names no target. Quadrants are numbered from 1, because 0 means that none was seen.
    if (best >= 0 && bestCount > second) v.target = best + 1;
    // True only if at least one outline line was found and none of them is white; a mix of colours
    // does not count as scored.
    v.outlineScored = outlineLines > 0 && greenLines == outlineLines;
    return v;
}

namespace {

// --- Session ------------------------------------------------------------------------------------

struct Session {
    // These three are references to objects that must outlive the session. Steps write their
    // outcome straight into result, so it is up to date whenever a step ends.
    const Scenario& scenario;
    const RunOptions& options;
    RunResult& result;
    std::unique_ptr<Arena> arena;
    std::unique_ptr<Renderer> renderer;  // declared after the arena: destroyed before it
    std::unique_ptr<GuiDriver> driver;
    // What the most recent observation showed. Expectations and aimed shots read this, not the
    // world, so they judge what was drawn.
    SessionView last;
    // Survives frames in which no outline is visible. An outline that disappears and comes back on
    // the same quadrant therefore makes no second event.
    int lastKnownTarget = 0;
    bool lastBanner = false;
    // The latest snapshot, which pixel checks read. It is kept together with the projector of that
    // moment, so a world point still finds its pixel after the camera has moved on.
    Image lastImage;
    std::unique_ptr<Projector> lastImageProjector;
    // Index into result.images. Taking a second snapshot under the same name makes the name point
    // to the newer picture.
    std::map<std::string, size_t> imageByName;
    // Number of the last painted frame, or -1 before the first one. snapshot() compares it with
    // the arena's current frame.
    int paintedFrame = -1;
    bool goalSeen = false;  // set by look() when a frame shows a goal the frame before did not

    Session(const Scenario& s, const RunOptions& o, RunResult& r) : scenario(s), options(o), result(r) {}

    // Silent without a progress stream. std::endl flushes, so a line is visible while a long step
    // is still running.
    void say(const std::string& line) const {
        if (options.progress) *options.progress << line << std::endl;
    }
    std::string stamp() const { return "[" + fixed(arena->time(), 2) + " s]"; }

    // Overwrites the time with the current game time, so callers leave it unset. Appending in the
    // order of the run keeps the timeline sorted, which mergeConsoleHistory() relies on.
    void event(TimelineEvent e) {
        e.time = arena->time();
        result.timeline.push_back(std::move(e));
    }

    // After every frame (or batch of driver frames): what the last frame shows.
    void look() {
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
        // Only the change from no banner to banner counts. A banner that stays up for 100 frames
        // makes one goal event, not 100.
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
        // Has to come after the comparison above, or the change would never be noticed.
        lastBanner = last.banner;
    }

    // A painted frame fills the draw lists (no OpenGL yet), so that a snapshot can show exactly the
    // frame the steps before it ended on, such as the frame of a goal. Painting costs about as much
    // as the rest of the frame, so waits paint only their last frame.
    void frame(bool paint = true) {
        arena->frame(paint);
        if (paint) paintedFrame = arena->frameNumber();
        look();
    }

    // Runs at least to t and paints only the frame that gets there. At 50 frames per second, from
    // 0 to 0.1, that is four unpainted frames and a painted fifth; a clock reading 0.0999999 then
    // counts as arrived, since the allowance is 0.00002. A t that has already passed runs no
    // frame.
    void runUntil(double t) {
        // A frame's length is a binary fraction only for some rates; allow for the rounding.
        const double dt = 1.0 / options.fps;
        while (arena->time() < t - dt * 1e-3) frame(arena->time() + dt >= t - dt * 1e-3);
    }

    // Files a step that could not be carried out as a failed expectation, which is enough to make
    // the exit code 1. The run still goes on with the next step.
    void failStep(const Step& s, const std::string& why) {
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

    // --- steps ----------------------------------------------------------------------------------

    void run(const Step& s) {
        World& world = arena->world();
        // The event is added before the step acts, so it carries the time at which the step began.
        // Expectations add no step event and enter the timeline only when they fail.
        if (s.kind != Step::Kind::Expect) {
            TimelineEvent e;
            e.kind = "step";
            e.line = s.line;
            e.text = s.source;
            event(e);
        }
        switch (s.kind) {
        case Step::Kind::At:
            // An absolute game time, whereas Wait below counts from now.
            runUntil(s.seconds);
            break;
        case Step::Kind::Wait:
            runUntil(arena->time() + s.seconds);
            break;
        case Step::Kind::WaitGoal: {
            const double until = arena->time() + s.seconds;
            const double dt = 1.0 / options.fps;
            // Cleared first so that an earlier goal cannot satisfy this wait. A banner already on
            // screen does not either, because look() reacts only to a new one. The frames here are
            // painted, since whichever shows the goal may be wanted as a snapshot.
            goalSeen = false;
            while (!goalSeen && arena->time() < until - dt * 1e-3) frame();
            if (!goalSeen) failStep(s, "no goal within " + fixed(s.seconds) + " s");
            break;
        }
        case Step::Kind::Mode:
            // Steps that change the world, the camera or the console run no frame themselves.
            // Until a later step runs one, last still describes the frame before the change.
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
            // The aim comes from the outline seen in the last frame, so a frame that drew one must
            // have run before this step.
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
                // Takes the newest history entry as the reason, if there is one.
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
            // The driver runs frames of its own, so last is refreshed here. Only the final frame
            // of such a batch is observed.
            look();
            break;
        case Step::Kind::GuiHeader:
            // On failure the step is recorded and look() still runs, as the driver may have run
            // frames before it gave up. The other GUI steps below do the same.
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

    // Captures the current painted frame, writes it if there is an output folder, and keeps it in
    // memory for pixel checks and the contact sheet.
    void snapshot(const Step& s) {
        // GUI steps run their frames through the driver, unpainted; paint one more then.
        if (paintedFrame != arena->frameNumber()) frame();
        double t0 = wallSeconds();
        Image image = renderer->capture();
        result.renderSeconds += wallSeconds() - t0;
        // Returning here leaves lastImage on the earlier snapshot and adds nothing to the lists.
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
                // A failed write fails the step, but the picture is still recorded below with an
                // empty file name, so later pixel checks can use it.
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
        // A copy, because image itself is moved into result.images at the end.
        lastImage = image;
        lastImageProjector = std::make_unique<Projector>(arena->projector());
        // Taken before the push_back, when the size is the index the picture is about to get.
        // snapshots and images grow together, so one index fits both.
        imageByName[s.text] = result.images.size();
        result.snapshots.push_back(info);
        result.images.push_back(std::move(image));
    }

    // --- expectations ---------------------------------------------------------------------------

    std::string describe(Rgba c) const {
        char buf[16];
        std::snprintf(buf, sizeof buf, "#%02X%02X%02X", c.r, c.g, c.b);
        return buf;
    }

    // Looks at a square of pixels around the point in the latest snapshot. A world point needs a
    // snapshot to have been taken, since its projector is null until then, and over must name one
    // already taken, because at() throws on an unknown name.
    bool checkPixel(const Expectation& e, std::string& detail) const {
        int x = e.x, y = e.y;
        if (e.world) {
            Vector2F p = lastImageProjector->projectF(e.point);
            // Written as "not greater than" so that a depth that is not a number is refused too.
            if (!(lastImageProjector->depth(e.point) > 0.0) || !std::isfinite(p.X) || !std::isfinite(p.Y)) {
                detail = "the world point is not in front of the camera";
                return false;
            }
            // Floor, not a plain cast: -0.3 must become -1, outside the picture, while a cast
            // would make it pixel 0.
            x = static_cast<int>(std::floor(p.X));
            y = static_cast<int>(std::floor(p.Y));
        }
        const Image* base = nullptr;
        // Points into result.images, which does not grow during a check, so the pointer stays
        // valid.
        if (!e.over.empty()) base = &result.images[imageByName.at(e.over)];
        std::string seen;
        bool anyInside = false, anyMatch = false;
        // The square is 2 * within + 1 pixels wide: 0 tests one pixel, 1 tests nine.
        for (int dy = -e.within; dy <= e.within; ++dy)
            for (int dx = -e.within; dx <= e.within; ++dx) {
                int px = x + dx, py = y + dy;
                // Pixels beyond the border are skipped, so a square that hangs over the edge is
                // judged by the part inside.
                if (!lastImage.contains(px, py)) continue;
                anyInside = true;
                Rgba got = lastImage.pixel(px, py);
                float want[3] = {e.colour.R, e.colour.G, e.colour.B};
                if (base) {
                    // Only lastImage was tested for bounds, so the base picture has to be as
                    // large. Both come from the same renderer.
                    Rgba under = base->pixel(px, py);
                    float a = e.colour.A / 255.0f;
                    float u[3] = {float(under.r), float(under.g), float(under.b)};
                    // The colour expected when a translucent colour is laid over the base picture.
                    // For a channel of 200 with alpha 51 over 100: a = 0.2, so 200 * 0.2 + 100 *
                    // 0.8 = 120.
                    for (int i = 0; i < 3; ++i) want[i] = want[i] * a + u[i] * (1.0f - a);
                }
                // The channel that is furthest off decides, so the tolerance applies to each
                // channel and not to their sum.
                int diff = std::max({std::abs(got.r - int(std::lround(want[0]))), std::abs(got.g - int(std::lround(want[1]))),
                                     std::abs(got.b - int(std::lround(want[2])))});
                if (diff <= e.tolerance) anyMatch = true;
                // Keeps the message short. Ten colours take 79 characters, so an eleventh is still
                // added and then no more.
                if (seen.size() < 80) seen += (seen.empty() ? "" : " ") + describe(got);
            }
        std::string where = "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
        // Fails even for a negated check: a pixel that does not exist proves nothing about its
        // colour.
        if (!anyInside) {
            detail = "pixel " + where + " lies outside the " + std::to_string(lastImage.width) + "x" +
                     std::to_string(lastImage.height) + " snapshot";
            return false;
        }
        detail = "pixel " + where + " is " + seen;
        // One matching pixel in the square is enough. When negated, not a single one may match.
        return e.negate ? !anyMatch : anyMatch;
    }

    // Compares by the variable's kind, so two spellings of the same value are equal. A text that
    // does not parse as that kind never matches. Each parse stands before the comparison in the &&
    // chain, so a and b are set when they are compared.
    bool sameValue(const std::string& name, const std::string& want, const std::string& got) const {
        switch (arena->console().kind(name)) {
        case CvarKind::Bool: {
            bool a, b;
            return parseBool(want, a) && parseBool(got, b) && a == b;
        }
        case CvarKind::Int: {
            int a, b;
            return parseInt(want, a) && parseInt(got, b) && a == b;
        }
        case CvarKind::Colour: {
            LinearColor a, b;
            // Compared as formatted text, so a difference that formatting drops does not matter.
            return parseColour(want, a) && parseColour(got, b) && formatColour(a) == formatColour(b);
        }
        case CvarKind::Text:
            break;
        }
        return want == got;
    }

    // Runs no frame; it judges the last observation, the console or the last snapshot as they
    // stand. ok starts out false, so a case that finds nothing to judge fails and explains itself
    // in detail.
    void expect(const Step& s) {
        const Expectation& e = s.expect;
        bool ok = false;
        std::string detail;
        switch (e.what) {
        case Expectation::What::Goals:
            // A missing scoreboard is a failure of its own, whatever number was expected.
            if (!last.scoreboard) {
                detail = "the scoreboard was not drawn in the last frame, so the goal count is not shown";
            } else {
                ok = last.goals == e.number;
                detail = "the scoreboard shows Goals: " + std::to_string(last.goals);
            }
            break;
        case Expectation::What::Target:
            if (last.target == 0) {
                detail = "no target outline was drawn in the last frame";
            } else {
                ok = last.target == e.number;
                detail = "the outline is on quadrant " + std::to_string(last.target);
            }
            break;
        case Expectation::What::Var: {
            Console& console = arena->console();
            // Checked before the value is read, so that a misspelt name is reported as such.
            if (!console.spec(e.name)) {
                detail = "no console variable \"" + e.name + "\"";
            } else {
                std::string v = console.value(e.name);
                ok = sameValue(e.name, e.value, v);
                detail = e.name + " is \"" + v + "\"";
            }
            break;
        }
        case Expectation::What::Log:
        case Expectation::What::Command: {
            const bool command = e.what == Expectation::What::Command;
            // Searches the history from the start of the run and stops at the first match, so an
            // entry from long before this step counts too.
            for (const LogEntry& l : arena->console().history()) {
                // A command must match in full and must not come from the arena itself; for a log
                // line it is enough to contain the text, whoever wrote it.
                if (command ? (l.kind == LogEntry::Kind::Command && l.owner != kArenaOwner && l.text == e.value)
                            : (l.kind == LogEntry::Kind::Log && l.text.find(e.value) != std::string::npos)) {
                    ok = true;
                    detail = "at " + fixed(l.time) + " s: " + l.text;
                    break;
                }
            }
            if (!ok) detail = command ? "no plugin sent this command" : "no log line contains it";
            break;
        }
        case Expectation::What::Text:
        case Expectation::What::NoText: {
            bool found = false;
            std::string texts;
            for (const CanvasCall& c : arena->canvasCalls())
                if (c.kind == CanvasCall::Kind::DrawString) {
                    if (c.text == e.value) found = true;
                    texts += (texts.empty() ? "\"" : ", \"") + c.text + "\"";
                }
            // Comparing two booleans serves both kinds: Text passes when the string was found,
            // NoText when it was not. The match is on the whole string.
            ok = (e.what == Expectation::What::Text) == found;
            detail = texts.empty() ? "no text was drawn in the last frame" : "the last frame drew " + texts;
            break;
        }
        case Expectation::What::NothingDrawn:
            ok = last.calls == 0;
            detail = "the last frame's canvas received " + std::to_string(last.calls) + " calls";
            break;
        case Expectation::What::Pixel:
            ok = checkPixel(e, detail);
            break;
        }
        ExpectResult r;
        r.line = s.line;
        r.source = s.source;
        r.passed = ok;
        r.detail = detail;
        result.expectations.push_back(r);
        // A passed check goes to the expectations and the progress output, but not to the
        // timeline.
        if (ok) {
            say(stamp() + " ok     line " + std::to_string(s.line) + ": " + s.source);
        } else {
            TimelineEvent ev;
            ev.kind = "failure";
            ev.line = s.line;
            ev.text = s.source + ": " + detail;
            event(ev);
            say(stamp() + " FAILED line " + std::to_string(s.line) + ": " + s.source + " -- " + detail);
        }
    }

    // --- report ---------------------------------------------------------------------------------

    std::string ownerName(PluginId id) const {
        if (id == kArenaOwner) return "arena";
        if (const LoadedPlugin* p = arena->plugin(id)) return p->displayName;
        // Falls back to the number when the arena has no record of the plugin.
        return "plugin " + std::to_string(id);
    }

    // The console's history joins the observed events, in time order (stable: steps before what
    // they caused within the same instant).
    void mergeConsoleHistory() {
        std::vector<TimelineEvent> fromConsole;
        for (const LogEntry& l : arena->console().history()) {
            TimelineEvent e;
            e.time = l.time;
            e.by = ownerName(l.owner);
            e.text = l.text;
            switch (l.kind) {
            case LogEntry::Kind::Log: e.kind = "log"; break;
            case LogEntry::Kind::Command: e.kind = "command"; break;
            case LogEntry::Kind::Change: e.kind = "change"; break;
            case LogEntry::Kind::Error: e.kind = "error"; break;
            }
            fromConsole.push_back(e);
        }
        std::vector<TimelineEvent> merged;
        merged.reserve(result.timeline.size() + fromConsole.size());
        // std::merge needs both lists sorted by time and takes from the first one on a tie. That
        // is why the observed events are passed first.
        std::merge(result.timeline.begin(), result.timeline.end(), fromConsole.begin(), fromConsole.end(),
                   std::back_inserter(merged), [](const TimelineEvent& a, const TimelineEvent& b) { return a.time < b.time; });
        // Built in a separate vector because the output of std::merge may not overlap its inputs.
        result.timeline = std::move(merged);
    }

    // Four decimals are plenty for game time in a report, and keep it readable.
    static double rounded(double v) { return std::round(v * 1e4) / 1e4; }
    static Json vec(Vector v) { return Json::array({rounded(v.X), rounded(v.Y), rounded(v.Z)}); }

    // Reads exitCode, frames and time from result and the final state from the arena, so
    // runScenario() must set the former and keep the latter alive until this returns.
    std::string reportJson() const {
        const World& w = arena->world();
        Json report;
        report["scenario"] = scenario.file;
        report["module"] = options.modulePath;
        report["size"] = {options.size.X, options.size.Y};
        report["fps"] = options.fps;
        report["passed"] = result.exitCode == 0;
        report["frames"] = result.frames;
        report["time"] = rounded(result.time);

        // ordered_json keeps its members in a vector, so adding a key to report can move the
        // others. Finish using this reference before the next key is added; the same holds for the
        // lists below.
        Json& snapshots = report["snapshots"] = Json::array();
        for (const SnapshotInfo& s : result.snapshots)
            snapshots.push_back({{"name", s.name}, {"file", s.file}, {"time", rounded(s.time)},
                                 {"frame", s.frame}, {"caption", s.caption}});

        Json& expectations = report["expectations"] = Json::array();
        for (const ExpectResult& r : result.expectations)
            expectations.push_back({{"line", r.line}, {"step", r.source}, {"passed", r.passed}, {"detail", r.detail}});

        Json& timeline = report["timeline"] = Json::array();
        for (const TimelineEvent& e : result.timeline) {
            Json event{{"time", rounded(e.time)}, {"kind", e.kind}};
            if (!e.by.empty()) event["by"] = e.by;
            if (e.line) event["line"] = e.line;
            if (e.kind == "goal" || e.kind == "target") event["quadrant"] = e.quadrant;
            if (e.kind == "goal" && e.goals >= 0) event["goals"] = e.goals;
            event["text"] = e.text;
            timeline.push_back(std::move(event));
        }

        Json& final = report["final"];
        final["mode"] = w.mode == GameMode::Freeplay ? "freeplay" : w.mode == GameMode::CustomTraining ? "training" : "other";
        final["gameEvent"] = w.hasGameEvent;
        // Without a ball this is null, so a reader can tell it from a ball resting at the origin.
        final["ball"] = w.ball ? Json{{"location", vec(w.ball->location)}, {"velocity", vec(w.ball->velocity)}} : Json();
        final["camera"] = {{"mode", w.cameraMode == CameraMode::Ball ? "ball" : "fixed"},
                           {"location", vec(w.camera.location)},
                           {"rotation", {w.camera.rotation.Pitch, w.camera.rotation.Yaw, w.camera.rotation.Roll}},
                           {"fov", w.camera.fov}};
        // Null stands for "not shown in the last frame" here and for the target and timer below.
        final["goals"] = last.goals >= 0 ? Json(last.goals) : Json();
        final["target"] = last.target ? Json(last.target) : Json();
        final["timer"] = last.timer.empty() ? Json() : Json(last.timer);
        final["banner"] = last.banner;
        final["settingsOpen"] = arena->gui().settingsOpen();
        Json& plugins = final["plugins"] = Json::array();
        for (const LoadedPlugin* p : arena->plugins())
            plugins.push_back({{"name", p->displayName}, {"class", p->className}, {"version", p->version}});
        // Starts as an object so that it is written as {} and not as null when there are no
        // variables.
        Json& variables = final["variables"] = Json::object();
        for (const std::string& name : arena->console().names()) variables[name] = arena->console().value(name);
        return report.dump(2) + "\n";
    }
};

}  // namespace

// --- runScenario --------------------------------------------------------------------------------

RunResult runScenario(const Scenario& scenario, const RunOptions& options) {
    RunResult result;
    const double start = wallSeconds();
    // Used only before the first step. It returns a copy of result, with the time spent so far
    // filled in.
    auto cannotRun = [&](const std::string& why) {
        result.exitCode = 2;
        result.error = why;
        result.wallSeconds = wallSeconds() - start;
        return result;
    };
    if (options.size.X < 64 || options.size.Y < 64 || options.size.X > 8192 || options.size.Y > 8192)
        return cannotRun("picture size must be between 64x64 and 8192x8192");
    // Written as a negated range so that a value that is not a number is refused as well.
    if (!(options.fps >= 1.0 && options.fps <= 2000.0)) return cannotRun("frames per second must be between 1 and 2000");
    if (!options.outDir.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(options.outDir, ec);
        // A folder that already exists is not an error here.
        if (ec) return cannotRun("cannot create " + options.outDir + ": " + ec.message());
    }

    Session session(scenario, options, result);
    ArenaOptions ao;
    ao.canvasSize = options.size;
    ao.framesPerSecond = options.fps;
    ao.configPath = options.configPath;
    // Observation depends on the recorded canvas calls.
    ao.recordCanvas = true;
    session.arena = std::make_unique<Arena>(ao);
    Arena& arena = *session.arena;
    // The callback holds a reference to the arena it is stored in. The arena lives on the heap,
    // owned by the session, so its address does not change.
    arena.paintWorld = [&arena](ImDrawList& drawList, const Projector& projector) {
        paintWorld(drawList, projector, arena.world());
    };

    std::string why;
    session.renderer = Renderer::create(arena.gui(), options.size, &why);
    if (!session.renderer) return cannotRun("cannot render: " + why);
    PluginId id = arena.load(options.modulePath, &why);
    // An id of zero means that loading failed, with the reason in why.
    if (!id) return cannotRun("cannot load " + options.modulePath + ": " + why);
    if (const LoadedPlugin* p = arena.plugin(id))
        session.say("arena: loaded \"" + p->displayName + "\" " + p->version + " from " + options.modulePath);
    session.driver = std::make_unique<GuiDriver>(arena);
    session.say("arena: running " + scenario.file + " at " + std::to_string(options.size.X) + "x" +
                std::to_string(options.size.Y) + ", " + fixed(options.fps, 0) + " frames/s");

    for (const Step& step : scenario.steps) {
        // These two kinds print a line of their own once their outcome is known.
        if (step.kind != Step::Kind::Expect && step.kind != Step::Kind::Snapshot)
            session.say(session.stamp() + " " + step.source);
        // A failed step does not end the loop, so one run reports as many problems as it can find.
        session.run(step);
    }
    result.frames = arena.frameNumber();
    result.time = arena.time();
    result.last = session.last;
    bool failed = std::any_of(result.expectations.begin(), result.expectations.end(), [](const ExpectResult& r) { return !r.passed; });
    // Must be settled before the report is written, since its "passed" entry is derived from this.
    result.exitCode = failed ? 1 : 0;
    // Done even without an output folder, so the returned timeline holds the console entries too.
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
                // A contact sheet or report that cannot be written is only announced; the exit
                // code stays with the checks.
                session.say("arena: " + why);
            }
        }
        if (options.report) {
            std::string file = (std::filesystem::path(options.outDir) / "report.json").string();
            // Binary mode keeps line ends as they are on any platform.
            std::ofstream out(file, std::ios::binary);
            out << session.reportJson();
            // A stream that could not be opened also tests false here, so opening needs no check
            // of its own.
            if (out) {
                result.reportFile = file;
                session.say("arena: report -> " + file);
            } else {
                session.say("arena: cannot write " + file);
            }
        }
    }
    int passed = 0;
    // Adds 1 for true and 0 for false. Failed steps are in this list too, so they count towards
    // the total.
    for (const ExpectResult& r : result.expectations) passed += r.passed;
    result.wallSeconds = wallSeconds() - start;
    session.say("arena: " + std::to_string(result.frames) + " frames, " + fixed(result.time, 2) + " s of game time in " +
                fixed(result.wallSeconds, 2) + " s; " + std::to_string(passed) + " of " +
                std::to_string(result.expectations.size()) + " checks passed");
    // Repeats the failures at the end, where they are easy to find after a long run.
    for (const ExpectResult& r : result.expectations)
        if (!r.passed) session.say("arena: FAILED line " + std::to_string(r.line) + ": " + r.source + " -- " + r.detail);
    // The driver and renderer were made from the arena and its GUI, so they go first; the arena
    // follows when session leaves scope.
    session.driver.reset();
    session.renderer.reset();
    return result;
}

}  // namespace arena
