// The built module against the oracle (tests/oracle): what the host sees must be the same.
//
// Index
//  - scenes                       random frames: cameras with roll, FOV 60 to 120, balls in and
//                                 near the detection boxes and in front of the outline, every
//                                 quadrant, white and green outlines, every setting, frames outside
//                                 the practice modes
//  - comparison                   canvas calls bit for bit, host calls in order with their
//                                 arguments, and the plugin's state after the frame
//  - SameAsOracle                 a few thousand scenes
//  - FrameSamenessHostCallPattern the sequence itself: an arc piece fetches the camera once, a ball
//                                 test asks for ball and camera every time
//
// Both run on the arena's real views and a real recording canvas, one after the other on the same
// unchanged world; the arena's host-call log records both. The module runs through its drawable,
// so its own code runs, not a copy linked into this test.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "oracle/oracle.h"
#include "support/plugin_fixture.h"

namespace {

using arena::HostCall;
using K = HostCall::Kind;

// --- scenes -----------------------------------------------------------------------------------
struct Box {
    float minX, maxX, minZ, maxZ;
};
const Box kDetection[4] = {{-50, 930, 250, 650}, {-930, 50, 250, 650}, {-930, 50, -50, 350}, {-50, 930, -50, 350}};
const Vector kOutlineCorners[4] = {{880, 5120, 600}, {-880, 5120, 600}, {-880, 5120, 0}, {880, 5120, 0}};

class Scenes {
public:
    explicit Scenes(unsigned seed) : random_(seed) {}

    float Uniform(float a, float b) { return std::uniform_real_distribution<float>(a, b)(random_); }
    int Int(int a, int b) { return std::uniform_int_distribution<int>(a, b)(random_); }
    bool Chance(double p) { return std::bernoulli_distribution(p)(random_); }

    arena::Camera Camera() {
        const Vector location{Uniform(-3500, 3500), Uniform(-4500, 4000), Uniform(20, 1800)};
        arena::Camera camera;
        if (Chance(0.8)) {
            // Towards the net, somewhere around it, so that outline and arc are mostly in view.
            camera = arena::lookAt(location, {Uniform(-1500, 1500), 5120.0f, Uniform(-200, 900)});
        } else {
            camera.location = location;
            camera.rotation = {Int(-16384, 16384), Int(-32768, 32767), 0};
        }
        camera.rotation.Roll = Chance(0.2) ? 0 : Int(-32768, 32767);
        camera.fov = Uniform(60.0f, 120.0f);
        return camera;
    }

    Vector Ball(const arena::Camera& camera) {
        const int kind = Int(0, 3);
        if (kind <= 1) {
            // In or near a detection box (and its edges and the goal plane).
            const Box& b = kDetection[Int(0, 3)];
            return {Uniform(b.minX - 120, b.maxX + 120), Uniform(5100, 5280), Uniform(b.minZ - 120, b.maxZ + 120)};
        }
        if (kind == 2) {
            // Between the camera and a point of the outline, so that the outline's ball tests cut it.
            const Vector a = kOutlineCorners[Int(0, 3)], b = kOutlineCorners[Int(0, 3)];
            const float s = Uniform(0, 1);
            const Vector onOutline = a + (b - a) * s;
            return camera.location + (onOutline - camera.location) * Uniform(0.2f, 0.95f);
        }
        return {Uniform(-4000, 4000), Uniform(-5000, 5000), Uniform(93, 1900)};
    }

private:
    std::mt19937 random_;
};

// --- comparison -------------------------------------------------------------------------------
bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool SameBits(LinearColor a, LinearColor b) {
    return SameBits(a.R, b.R) && SameBits(a.G, b.G) && SameBits(a.B, b.B) && SameBits(a.A, b.A);
}
bool SameBits(Vector2F a, Vector2F b) { return SameBits(a.X, b.X) && SameBits(a.Y, b.Y); }

bool SameCall(const arena::CanvasCall& a, const arena::CanvasCall& b) {
    return a.kind == b.kind && SameBits(a.color, b.color) && a.position == b.position && a.text == b.text &&
           SameBits(a.xScale, b.xScale) && SameBits(a.yScale, b.yScale) && SameBits(a.start, b.start) &&
           SameBits(a.end, b.end) && SameBits(a.width, b.width) && a.a == b.a && a.b == b.b && a.c == b.c;
}

// What a frame did: on the canvas, on the host, and to the plugin's state. Kept from scene to
// scene so that their storage is reused.
struct FrameOutcome {
    std::vector<arena::CanvasCall> canvas;
    std::vector<HostCall> host;
    int goalCount = 0, goalScored = 0;
    LinearColor targetColor;
    bool drillStarted = false;
    long long drillStartTime = 0;
};

testing::AssertionResult Same(const FrameOutcome& module, const FrameOutcome& oracle) {
    for (size_t i = 0; i < module.host.size() && i < oracle.host.size(); ++i)
        if (!(module.host[i] == oracle.host[i]))
            return testing::AssertionFailure() << "host call " << i << ": module " << module.host[i].describe()
                                               << ", oracle " << oracle.host[i].describe();
    if (module.host.size() != oracle.host.size())
        return testing::AssertionFailure()
               << "host calls: module " << module.host.size() << ", oracle " << oracle.host.size();
    if (module.canvas.size() != oracle.canvas.size())
        return testing::AssertionFailure()
               << "canvas calls: module " << module.canvas.size() << ", oracle " << oracle.canvas.size();
    for (size_t i = 0; i < module.canvas.size(); ++i)
        if (!SameCall(module.canvas[i], oracle.canvas[i]))
            return testing::AssertionFailure() << "canvas call " << i << " differs";
    if (module.goalCount != oracle.goalCount || module.goalScored != oracle.goalScored ||
        !SameBits(module.targetColor, oracle.targetColor) || module.drillStarted != oracle.drillStarted ||
        module.drillStartTime != oracle.drillStartTime)
        return testing::AssertionFailure() << "state after the frame differs";
    return testing::AssertionSuccess();
}

class FrameSameness : public plugin_test::PluginArena {
protected:
    // The module's frame, through its drawable.
    void RunModule(FrameOutcome& out) {
        Draw(out, [&](arena::Canvas& canvas) { sim.drawPlugins(canvas); });
        out.goalCount = plugin->goalCount;
        out.goalScored = plugin->goalScored;
        out.targetColor = plugin->targetColor;
        out.drillStarted = plugin->drillStarted;
        out.drillStartTime = plugin->drillStartTime.time_since_epoch().count();
    }

    // The oracle, given the plugin's state as it was before the module's frame.
    void RunOracle(oracle::Plugin& o, FrameOutcome& out) {
        Draw(out, [&](arena::Canvas& canvas) { o.OnDrawFrame(CanvasWrapper(&canvas)); });
        out.goalCount = o.goalCount;
        out.goalScored = o.goalScored;
        out.targetColor = o.targetColor;
        out.drillStarted = o.drillStarted;
        out.drillStartTime = o.drillStartTime.time_since_epoch().count();
    }

    // A recording canvas on the world's camera, its calls and the host calls into `out`.
    template <class F>
    void Draw(FrameOutcome& out, F&& draw) {
        arena::Projector projector(sim.world().camera, sim.options().canvasSize);
        arena::Canvas canvas(projector, true);
        canvas.traceInto(&sim.hostCalls());
        canvas.swapCalls(out.canvas);
        canvas.clear();
        sim.hostCalls().start();
        draw(canvas);
        sim.hostCalls().stop();
        sim.hostCalls().take(out.host);
        canvas.swapCalls(out.canvas);
    }

    oracle::Plugin OracleOf(const Trevanto& p) const {
        oracle::Plugin o;
        o.gameWrapper = *p.gameWrapper;
        o.cvarManager = *p.cvarManager;
        o.shootingEnabled = *p.shootingEnabled;
        o.showScoreboard = *p.showScoreboard;
        o.showScoreboardBackground = *p.showScoreboardBackground;
        o.showBallToNetLine = *p.showBallToNetLine;
        o.goalResetTimeMs = *p.goalResetTimeMs;
        o.drillStartTime = p.drillStartTime;
        o.drillStarted = p.drillStarted;
        o.goalCount = p.goalCount;
        o.goalScored = p.goalScored;
        o.targetQuadrant = p.targetQuadrant;
        o.targetColor = p.targetColor;
        o.idleTargetColor = p.idleTargetColor;
        o.scoredTargetColor = p.scoredTargetColor;
        o.arcColor = p.arcColor;
        return o;
    }

    // Sets up one random scene: world, settings and the plugin's state.
    void Scene(Scenes& s) {
        arena::World& world = sim.world();
        const double mode = s.Uniform(0, 1);
        world.mode = mode < 0.75   ? arena::GameMode::Freeplay
                     : mode < 0.88 ? arena::GameMode::CustomTraining
                                   : arena::GameMode::Other;
        world.hasGameEvent = !s.Chance(0.04);
        world.camera = s.Camera();
        if (s.Chance(0.04)) {
            world.ball.reset();
        } else {
            world.placeBall(s.Ball(world.camera));
        }

        *plugin->shootingEnabled = s.Chance(0.85);
        *plugin->showScoreboard = s.Chance(0.7);
        *plugin->showScoreboardBackground = s.Chance(0.6);
        *plugin->showBallToNetLine = s.Chance(0.7);
        *plugin->goalResetTimeMs = s.Int(-500, 6000);
        for (int n = 1; n <= 4; ++n) Set("whitelist_quadrant_" + std::to_string(n), s.Chance(0.6) ? "1" : "0");
        if (s.Chance(0.2)) Set("scoreboard_color", s.Chance(0.5) ? "#10203040" : "#000000CC");

        plugin->targetQuadrant = s.Chance(0.06) ? s.Int(-1, 6) : s.Int(1, 4);
        plugin->goalScored = s.Chance(0.3) ? 1 : 0;
        plugin->targetColor = plugin->goalScored ? plugin->scoredTargetColor : plugin->idleTargetColor;
        plugin->drillStarted = s.Chance(0.7);
        plugin->drillStartTime = Trevanto::Clock::now() - std::chrono::milliseconds(s.Int(0, 4000000));
        plugin->goalCount = s.Int(0, 30);
    }
};

// --- SameAsOracle -----------------------------------------------------------------------------
TEST_F(FrameSameness, RandomScenesDrawTheSameAndAskTheHostTheSame) {
    // Enough scenes that every branch of the clipping is taken many times over; the sanitizer build
    // runs the same scenes (a few seconds there).
    constexpr int kScenes = 2000;
    Scenes scenes(20261216);
    int drawnLines = 0, goals = 0, ballTests = 0;
    FrameOutcome module, reference;
    for (int i = 0; i < kScenes; ++i) {
        Scene(scenes);
        const int goalsBefore = plugin->goalCount;
        oracle::Plugin o = OracleOf(*plugin);
        RunModule(module);
        RunOracle(o, reference);
        ASSERT_TRUE(Same(module, reference)) << "scene " << i;

        for (const auto& call : module.canvas) drawnLines += call.kind == plugin_test::Kind::DrawLineWidth;
        for (const auto& call : module.host) ballTests += call.kind == K::GetRadius;
        goals += module.goalCount != goalsBefore;
        sim.scheduler().dropOwner(id);  // the goal resets both handed the host
    }
    // The scenes are the intended ones: lines drawn, outlines cut by the ball, goals counted.
    EXPECT_GT(drawnLines, kScenes * 20);
    EXPECT_GT(ballTests, kScenes * 50);
    EXPECT_GT(goals, 0);
}

// --- FrameSamenessHostCallPattern -------------------------------------------------------------
class FrameSamenessHostCallPattern : public FrameSameness {
protected:
    std::vector<HostCall> Frame() {
        FrameOutcome out;
        RunModule(out);
        return out.host;
    }
    static bool Is(const HostCall& call, K kind, const char* object = "") {
        return call.kind == kind && std::strcmp(call.object, object) == 0;
    }
};

TEST_F(FrameSamenessHostCallPattern, ArcPieceFetchesTheCameraOnceAndBuildsItsOwnFrustum) {
    *plugin->shootingEnabled = false;
    *plugin->showBallToNetLine = true;
    sim.world().placeBall({0.0f, 0.0f, 93.0f});
    const std::vector<HostCall> calls = Frame();

    // Mode gate, then the aiming line's own look-ups, then two arc calls of 100 pieces each.
    int pieces = 0;
    for (size_t i = 0; i < calls.size(); ++i) {
        if (!Is(calls[i], K::GetCamera)) continue;
        ++pieces;
        ASSERT_LT(i + 4, calls.size());
        // The frustum reads the camera it was given, then the canvas size; nothing is reused.
        EXPECT_TRUE(Is(calls[i + 1], K::GetFOV)) << calls[i + 1].describe();
        EXPECT_TRUE(Is(calls[i + 2], K::GetLocation, "camera")) << calls[i + 2].describe();
        EXPECT_TRUE(Is(calls[i + 3], K::GetRotation)) << calls[i + 3].describe();
        EXPECT_TRUE(Is(calls[i + 4], K::GetSize)) << calls[i + 4].describe();
    }
    EXPECT_EQ(pieces, 200);
    int setColors = 0, lines = 0;
    for (const HostCall& call : calls) {
        setColors += Is(call, K::SetColor);
        lines += Is(call, K::DrawLineWidth);
    }
    EXPECT_EQ(setColors, 2);
    EXPECT_EQ(lines, 200);  // the whole arc is in view from the default camera
}

TEST_F(FrameSamenessHostCallPattern, BallTestAsksForBallAndCameraEveryTime) {
    *plugin->showScoreboard = false;
    *plugin->showBallToNetLine = false;
    plugin->targetQuadrant = 3;
    // Over the middle of target 3's top edge on screen: the outline's samples approach the ball.
    sim.world().placeBall({-440.0f * 4000.0f / 6120.0f, 3000.0f, 300.0f});
    const std::vector<HostCall> calls = Frame();

    const std::vector<std::pair<K, const char*>> test = {{K::GetGameEventAsServer, ""},
                                                         {K::GetBall, ""},
                                                         {K::GetLocation, "ball"},
                                                         {K::GetCamera, ""},
                                                         {K::GetLocation, "camera"},
                                                         {K::GetCamera, ""},
                                                         {K::GetFOV, ""},
                                                         {K::GetGameEventAsServer, ""},
                                                         {K::GetBall, ""},
                                                         {K::GetRadius, ""},
                                                         {K::Project, ""},
                                                         {K::Project, ""}};
    // Splits the frame into ball tests and what lies between them (one line's drawing each).
    std::vector<int> testsPerLine;
    int run = 0;
    // The frame starts with the mode gate and the target step's own look-ups, which end with its
    // one reading of the ball's location.
    size_t i = 0;
    while (i < calls.size() && !Is(calls[i], K::GetLocation, "ball")) ++i;
    ++i;
    while (i < calls.size()) {
        bool isTest = i + test.size() <= calls.size();
        for (size_t k = 0; isTest && k < test.size(); ++k) isTest = Is(calls[i + k], test[k].first, test[k].second);
        if (isTest) {
            ++run;
            i += test.size();
            continue;
        }
        // Not a test: the line is drawn (colour, camera, frustum, maybe the projected line).
        ASSERT_TRUE(Is(calls[i], K::SetColor)) << "call " << i << ": " << calls[i].describe();
        testsPerLine.push_back(run);
        run = 0;
        ++i;
        while (i < calls.size() && !Is(calls[i], K::GetGameEventAsServer) && !Is(calls[i], K::SetColor)) ++i;
    }
    // Eight straight calls; the top edge's two halves stop at the ball, the other six test all 51.
    ASSERT_EQ(testsPerLine.size(), 8u);
    EXPECT_LT(testsPerLine[0], 51);
    EXPECT_LT(testsPerLine[1], 51);
    EXPECT_GT(testsPerLine[0], 1);
    EXPECT_GT(testsPerLine[1], 1);
    for (int line = 2; line < 8; ++line) EXPECT_EQ(testsPerLine[line], 51) << "line " << line;
}

}  // namespace
