// Overlay drawing through the arena with the real module: world lines cut by the ball, clipping
// to the camera, the aiming arc and the scoreboard.
//
// Index
//  - PluginOverlayWorldLines the outline stops at the ball's disc; nothing behind the camera
//  - PluginOverlayAimingLine 100 pieces per call along the curve, aimed at the target's centre,
//                            clipped
//  - PluginOverlayTimer      whole seconds, truncated, on the arena's simulated clock
//  - PluginOverlayScoreboard layout, background triangles, colours read every frame
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "overlay/world_line.h"
#include "support/plugin_fixture.h"
#include "support/readable.h"

namespace {

using plugin_test::ExactArena;
using plugin_test::Kind;
using plugin_test::PluginArena;
using plugin_test::SameColor;

const Vector kKickoff{0.0f, 0.0f, 93.0f};

double ScreenDistance(Vector2F a, Vector2F b) { return std::hypot(a.X - b.X, a.Y - b.Y); }

// --- PluginOverlayWorldLines ------------------------------------------------------------------
class PluginOverlayWorldLines : public ExactArena {};

TEST_F(PluginOverlayWorldLines, OutlineStopsWhereTheBallCoversIt) {
    // Target 3; its top edge runs along the horizon (z = 300 is the camera's height) from screen
    // x 960 to about 1098. The ball hangs 4000 units in front of the camera, over the edge's middle.
    plugin->targetQuadrant = 3;
    const Vector ball{-440.0f * 4000.0f / 6120.0f, 3000.0f, 300.0f};
    FrameWithBallAt(ball);
    const auto lines = Calls(Kind::DrawLineWidth);
    ASSERT_EQ(lines.size(), 8u);

    const arena::Camera& camera = sim.world().camera;
    const double dist = std::hypot(ball.X - camera.location.X, ball.Y - camera.location.Y, ball.Z - camera.location.Z);
    const double disc = 91.25 * 960.0 / dist;  // the ball's radius on a 1920-wide screen
    const Vector2F centre = sim.projector().projectF(ball);
    const Vector2F edgeStart = sim.projector().projectF({0.0f, 5120.0f, 300.0f});
    const Vector2F edgeEnd = sim.projector().projectF({-880.0f, 5120.0f, 300.0f});
    const double spacing = ScreenDistance(edgeStart, edgeEnd) / 50.0;

    // From each end the line runs up to the first sample inside the disc, and no further.
    const auto& forward = lines[0];
    EXPECT_NEAR(forward.start.X, edgeStart.X, 0.01f);
    EXPECT_LT(forward.end.X, centre.X);
    EXPECT_LT(ScreenDistance(forward.end, centre), disc + 1.0);
    EXPECT_GT(ScreenDistance(forward.end, centre), disc - spacing - 1.0);
    const auto& backward = lines[1];
    EXPECT_NEAR(backward.start.X, edgeEnd.X, 0.01f);
    EXPECT_GT(backward.end.X, centre.X);
    EXPECT_LT(ScreenDistance(backward.end, centre), disc + 1.0);
    EXPECT_GT(ScreenDistance(backward.end, centre), disc - spacing - 1.0);

    // The other three edges are clear of the ball and drawn whole.
    const Vector corners[4] = {{0, 5120, 300}, {-880, 5120, 300}, {-880, 5120, 0}, {0, 5120, 0}};
    for (int edge = 1; edge < 4; ++edge) {
        const Vector2F to = sim.projector().projectF(corners[(edge + 1) % 4]);
        EXPECT_NEAR(lines[2 * edge].end.X, to.X, 0.01f) << "edge " << edge;
        EXPECT_NEAR(lines[2 * edge].end.Y, to.Y, 0.01f) << "edge " << edge;
    }
}

TEST_F(PluginOverlayWorldLines, NothingIsDrawnBehindTheCamera) {
    Set("show_ball_to_net_line", "1");
    sim.world().camera.rotation = {0, -16384, 0};  // facing away from the net and the ball
    FrameWithBallAt(kKickoff);
    EXPECT_TRUE(Calls(Kind::DrawLineWidth).empty());
    EXPECT_TRUE(Calls(Kind::DrawLine).empty());
    // The outline still sets its colour per call; the scoreboard is screen-fixed and still drawn.
    EXPECT_EQ(Calls(Kind::SetColor).size(), 8u + 1u + 2u);
    EXPECT_EQ(Texts().size(), 2u);
}

// --- PluginOverlayAimingLine ------------------------------------------------------------------
class PluginOverlayAimingLine : public ExactArena {
protected:
    void SetUp() override {
        ExactArena::SetUp();
        Set("shooting_enabled", "0");  // only the aiming line draws
        Set("show_ball_to_net_line", "1");
    }
};

TEST_F(PluginOverlayAimingLine, TwoCallsOfOneHundredPiecesAlongTheCurve) {
    FrameWithBallAt(kKickoff);
    const auto colours = Calls(Kind::SetColor);
    ASSERT_EQ(colours.size(), 2u);
    for (const auto& c : colours) EXPECT_TRUE(SameColor(c.color, plugin_test::kArcColor));
    const auto pieces = Calls(Kind::DrawLineWidth);
    ASSERT_EQ(pieces.size(), 200u);

    const Vector target{440.0f, 5120.0f, 450.0f};
    const Vector control = ArcControlPoint(kKickoff, target);
    for (int i = 0; i < 100; ++i) {
        SCOPED_TRACE(i);
        const float t0 = static_cast<float>(i) / 100.0f;
        const float t1 = static_cast<float>(i + 1) / 100.0f;
        const Vector2F a = sim.projector().projectF(ArcPoint(kKickoff, control, target, t0));
        const Vector2F b = sim.projector().projectF(ArcPoint(kKickoff, control, target, t1));
        EXPECT_EQ(pieces[i].width, 3.0f);
        EXPECT_LT(ScreenDistance(pieces[i].start, a), 0.01);
        EXPECT_LT(ScreenDistance(pieces[i].end, b), 0.01);
        // The second call draws the same arc from the target end.
        const auto& back = pieces[100 + i];
        const Vector2F c = sim.projector().projectF(ArcPoint(target, control, kKickoff, t0));
        EXPECT_LT(ScreenDistance(back.start, c), 0.01);
    }
    // The arc rises above the straight path: its middle is higher on screen (smaller y).
    const Vector2F straightMiddle = sim.projector().projectF({220.0f, 2560.0f, 271.5f});
    EXPECT_LT(pieces[50].start.Y, straightMiddle.Y - 10.0f);
    EXPECT_LT(ScreenDistance(pieces[99].end, sim.projector().projectF(target)), 0.01);
}

struct AimCase {
    int quadrant;
    Vector point;
};
void PrintTo(const AimCase& c, std::ostream* os) {
    *os << "quadrant " << c.quadrant << " aims at " << test_support::readable(c.point);
}

class PluginOverlayAimingPoint : public PluginOverlayAimingLine, public testing::WithParamInterface<AimCase> {};

TEST_P(PluginOverlayAimingPoint, EndsAtTheCentreOfTheTargetQuadrant) {
    plugin->targetQuadrant = GetParam().quadrant;
    FrameWithBallAt(kKickoff);
    const auto pieces = Calls(Kind::DrawLineWidth);
    ASSERT_EQ(pieces.size(), 200u);
    const Vector2F expected = sim.projector().projectF(GetParam().point);
    EXPECT_LT(ScreenDistance(pieces[99].end, expected), 0.01);
    EXPECT_LT(ScreenDistance(pieces[100].start, expected), 0.01);
}

INSTANTIATE_TEST_SUITE_P(Quadrants, PluginOverlayAimingPoint,
                         testing::Values(AimCase{1, {440, 5120, 450}}, AimCase{2, {-440, 5120, 450}},
                                         AimCase{3, {-440, 5120, 150}}, AimCase{4, {440, 5120, 150}},
                                         AimCase{0, {0, 5120, 300}}, AimCase{7, {0, 5120, 300}}));

TEST_F(PluginOverlayAimingLine, LevelEndsGiveAStraightLine) {
    plugin->targetQuadrant = 4;  // aim point at z = 150
    const Vector ball{300.0f, 1000.0f, 150.0f};
    FrameWithBallAt(ball);
    const auto pieces = Calls(Kind::DrawLineWidth);
    ASSERT_EQ(pieces.size(), 200u);
    const Vector2F a = sim.projector().projectF(ball);
    const Vector2F b = sim.projector().projectF({440.0f, 5120.0f, 150.0f});
    for (const auto& piece : pieces) {
        // Every piece lies on the straight segment's image.
        const double cross = (b.X - a.X) * (piece.start.Y - a.Y) - (b.Y - a.Y) * (piece.start.X - a.X);
        EXPECT_LT(std::fabs(cross) / ScreenDistance(a, b), 0.01);
    }
}

TEST_F(PluginOverlayAimingLine, OnlyThePartInViewIsDrawn) {
    // The camera stands between the ball and the net: the arc's first part is behind it.
    sim.world().camera.location = {0.0f, 2000.0f, 300.0f};
    FrameWithBallAt(kKickoff);
    const auto pieces = Calls(Kind::DrawLineWidth);
    EXPECT_GT(pieces.size(), 0u);
    EXPECT_LT(pieces.size(), 2u * 60u);  // pieces wholly before y = 2050 are never drawn
    for (const auto& piece : pieces) {
        for (Vector2F p : {piece.start, piece.end}) {
            EXPECT_GE(p.X, -1.0f);
            EXPECT_LE(p.X, 1921.0f);
            EXPECT_GE(p.Y, -1.0f);
            EXPECT_LE(p.Y, 1081.0f);
        }
    }
}

TEST_F(PluginOverlayAimingLine, NoBallNoLine) {
    sim.world().ball.reset();
    sim.frame();
    EXPECT_TRUE(sim.canvasCalls().empty());
    sim.world().hasGameEvent = false;
    sim.frame();
    EXPECT_TRUE(sim.canvasCalls().empty());
}

// --- PluginOverlayTimer -----------------------------------------------------------------------
struct TimerCase {
    double elapsed;  // simulated seconds between the drill's first frame and the drawn frame
    const char* line;
};
void PrintTo(const TimerCase& c, std::ostream* os) { *os << c.elapsed << " s"; }

class PluginOverlayTimer : public testing::TestWithParam<TimerCase> {};

TEST_P(PluginOverlayTimer, ShowsWholeMinutesAndSeconds) {
    // One frame lasts exactly the elapsed time: the drill starts with the first frame and the
    // second frame shows it.
    arena::Arena sim(plugin_test::Options(1.0 / GetParam().elapsed));
    const arena::PluginId id = sim.load(TREVANTO_MODULE_PATH);
    ASSERT_NE(id, 0);
    sim.frame();
    sim.world().placeBall(kKickoff);
    sim.frame();
    std::vector<std::string> texts;
    for (const auto& call : sim.canvasCalls())
        if (call.kind == Kind::DrawString) texts.push_back(call.text);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], GetParam().line);
    EXPECT_EQ(texts[1], "Goals: 0");
}

INSTANTIATE_TEST_SUITE_P(Table, PluginOverlayTimer,
                         testing::Values(TimerCase{7.0, "Timer: 0m 7s"}, TimerCase{59.9, "Timer: 0m 59s"},
                                         TimerCase{60.0, "Timer: 1m 0s"}, TimerCase{725.0, "Timer: 12m 5s"},
                                         TimerCase{3600.0, "Timer: 60m 0s"}));

TEST(PluginOverlayTimerWithoutDrill, ShowsZeroWhileNoDrillRuns) {
    arena::Arena sim(plugin_test::Options(1.0 / 90.0));
    ASSERT_NE(sim.load(TREVANTO_MODULE_PATH), 0);
    sim.world().hasGameEvent = false;
    sim.frames(3);
    std::vector<std::string> texts;
    for (const auto& call : sim.canvasCalls())
        if (call.kind == Kind::DrawString) texts.push_back(call.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"Timer: 0m 0s", "Goals: 0"}));
}

// --- PluginOverlayScoreboard ------------------------------------------------------------------
class PluginOverlayScoreboard : public PluginArena {};

TEST_F(PluginOverlayScoreboard, LayoutWithAndWithoutBackground) {
    sim.world().hasGameEvent = false;  // the scoreboard alone
    sim.frame();
    EXPECT_TRUE(Calls(Kind::FillTriangle).empty());

    Set("scoreboard_show_background", "1");
    sim.frame();
    const auto& calls = sim.canvasCalls();
    ASSERT_EQ(calls.size(), 7u);
    const LinearColor background{0.0f, 0.0f, 0.0f, 204.0f};
    EXPECT_EQ(calls[0].kind, Kind::FillTriangle);
    EXPECT_TRUE(SameColor(calls[0].color, background));
    EXPECT_EQ(calls[0].a, (Vector2{1630, 380}));
    EXPECT_EQ(calls[0].b, (Vector2{1630, 500}));
    EXPECT_EQ(calls[0].c, (Vector2{1860, 380}));
    EXPECT_EQ(calls[1].kind, Kind::FillTriangle);
    EXPECT_TRUE(SameColor(calls[1].color, background));
    EXPECT_EQ(calls[1].a, (Vector2{1860, 380}));
    EXPECT_EQ(calls[1].b, (Vector2{1630, 500}));
    EXPECT_EQ(calls[1].c, (Vector2{1860, 500}));
    EXPECT_EQ(calls[2].kind, Kind::SetColor);
    EXPECT_TRUE(SameColor(calls[2].color, plugin_test::kWhite));  // "#FFFFFF" comes back opaque
    EXPECT_EQ(calls[3].kind, Kind::SetPosition);
    EXPECT_EQ(calls[3].position, (Vector2{1650, 400}));
    EXPECT_EQ(calls[4].kind, Kind::DrawString);
    EXPECT_EQ(calls[4].text, "Timer: 0m 0s");
    EXPECT_EQ(calls[4].xScale, 2.0f);
    EXPECT_EQ(calls[4].yScale, 2.0f);
    EXPECT_EQ(calls[5].kind, Kind::SetPosition);
    EXPECT_EQ(calls[5].position, (Vector2{1650, 450}));
    EXPECT_EQ(calls[6].kind, Kind::DrawString);
    EXPECT_EQ(calls[6].text, "Goals: 0");
    EXPECT_EQ(calls[6].xScale, 2.0f);
}

TEST_F(PluginOverlayScoreboard, ColoursAreReadEveryFrame) {
    Set("scoreboard_show_background", "1");
    sim.frame();
    Set("scoreboard_text_color", "#FF000080");
    Set("scoreboard_color", "#11223300");
    sim.frame();
    const auto triangles = Calls(Kind::FillTriangle);
    ASSERT_EQ(triangles.size(), 2u);
    EXPECT_TRUE(SameColor(triangles[0].color, LinearColor{17.0f, 34.0f, 51.0f, 0.0f}));
    const auto strings = Calls(Kind::DrawString);
    ASSERT_EQ(strings.size(), 2u);
    for (const auto& s : strings) EXPECT_TRUE(SameColor(s.color, LinearColor{255.0f, 0.0f, 0.0f, 128.0f}));
}

}  // namespace
