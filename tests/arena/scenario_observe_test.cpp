// What a scenario observes of a frame, read from its canvas calls alone: the target quadrant from
// the outline's edges, the goal count, timer and banner from their texts.
#include <gtest/gtest.h>

#include <vector>

#include "arena/session/drawing_observer.h"
#include "arena/world/canvas.h"

namespace {

arena::CanvasCall Line(Vector2F a, Vector2F b, LinearColor colour) {
    arena::CanvasCall c{};
    c.kind = arena::CanvasCall::Kind::DrawLineWidth;
    c.start = a;
    c.end = b;
    c.width = 3.0f;
    c.color = colour;
    return c;
}

TEST(ScenarioObserve, TargetIsTheQuadrantWhoseEdgesTheOutlineFollows) {
    arena::Camera camera = arena::lookAt({0, 3000, 300}, {0, 5120, 300});
    arena::Projector p(camera, {1920, 1080});
    auto at = [&](float x, float z) { return p.projectF({x, 5120, z}); };
    const LinearColor white{255, 255, 255, 255}, green{0, 255, 0, 255}, arc{168, 172, 186, 255};
    // Quadrant 3's outline, the edge on x = 0 shared with quadrant 4 included.
    std::vector<arena::CanvasCall> calls = {Line(at(0, 300), at(-880, 300), white),
                                            Line(at(-880, 300), at(-880, 0), white), Line(at(-880, 0), at(0, 0), white),
                                            Line(at(0, 0), at(0, 300), white)};
    arena::SessionView v = arena::observe(calls, p);
    EXPECT_EQ(v.target, 3);
    EXPECT_FALSE(v.outlineScored);
    // Only the shared edge: either quadrant could be meant.
    v = arena::observe({Line(at(0, 0), at(0, 300), green)}, p);
    EXPECT_EQ(v.target, 0);
    // Arc-coloured lines are the aiming line, not the outline.
    for (auto& c : calls) c.color = arc;
    EXPECT_EQ(arena::observe(calls, p).target, 0);
    for (auto& c : calls) c.color = green;
    v = arena::observe(calls, p);
    EXPECT_EQ(v.target, 3);
    EXPECT_TRUE(v.outlineScored);
}

// Where the ball hides the top of an upright edge, the plugin's line stops at a hidden sample of an
// arc that rises above the edge: it runs on past the corner, up the neighbour's edge, by up to 27
// units. It is still the target's line; a line further up that edge is not.
TEST(ScenarioObserve, AnUprightEdgeCutPastItsCornerIsStillTheTargets) {
    arena::Camera camera = arena::lookAt({0, 2600, 700}, {0, 5120, 300});
    arena::Projector p(camera, {1920, 1080});
    auto line = [&](float x0, float z0, float x1, float z1) {
        return Line(p.projectF({x0, 5120, z0}), p.projectF({x1, 5120, z1}), {255, 255, 255, 255});
    };
    // Quadrant 4, the ball in front of its corner (880, 300): both halves of the edge x = 880 end
    // at z = 324, above the corner.
    std::vector<arena::CanvasCall> calls = {line(880, 300, 0, 300), line(0, 300, 880, 300),  line(0, 300, 0, 0),
                                            line(0, 0, 0, 300),     line(0, 0, 880, 0),      line(880, 0, 0, 0),
                                            line(880, 0, 880, 324), line(880, 300, 880, 324)};
    EXPECT_EQ(arena::observe(calls, p).target, 4);
    // The same on quadrant 3's edge x = 0, cut past the corner (0, 300) up quadrant 2's edge.
    std::vector<arena::CanvasCall> three = {line(0, 300, -880, 300),  line(-880, 300, 0, 300), line(-880, 300, -880, 0),
                                            line(-880, 0, -880, 300), line(-880, 0, 0, 0),     line(0, 0, -880, 0),
                                            line(0, 0, 0, 326),       line(0, 300, 0, 326)};
    EXPECT_EQ(arena::observe(three, p).target, 3);
    // Up the neighbour's edge well past what a cut line reaches: another plugin's line.
    calls.back() = line(880, 300, 880, 400);
    EXPECT_EQ(arena::observe(calls, p).target, 0);
}

TEST(ScenarioObserve, ScoreboardAndBannerFromTheirTexts) {
    arena::Projector p(arena::Camera{}, {1920, 1080});
    arena::CanvasCall goals{}, timer{}, banner{};
    goals.kind = timer.kind = banner.kind = arena::CanvasCall::Kind::DrawString;
    goals.text = "Goals: 12";
    timer.text = "Timer: 1m 5s";
    banner.text = "SCORE!";
    arena::SessionView v = arena::observe({timer, goals}, p);
    EXPECT_TRUE(v.scoreboard);
    EXPECT_EQ(v.goals, 12);
    EXPECT_EQ(v.timer, "1m 5s");
    EXPECT_FALSE(v.banner);
    v = arena::observe({banner}, p);
    EXPECT_TRUE(v.banner);
    EXPECT_FALSE(v.scoreboard);
    EXPECT_EQ(v.goals, -1);
    EXPECT_EQ(arena::observe({}, p).calls, 0u);
}

}  // namespace
