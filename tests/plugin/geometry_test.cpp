// View geometry and world-line curve, tested directly on the value types.
//
// Index
//  - helpers             a camera looking along +X from the origin, a recording canvas
//  - GeometryQuaternion  rotation from a Rotator
//  - GeometryViewFrustum near rectangle, inward normals, Contains at the boundary
//  - GeometryWorldLine   ParameterAt, ContainsPoint, the thin/wide overload choice
//  - GeometryDrawClipped the clipping cases, through the arena's recording canvas
//  - arc curve           control point and curve points
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "arena/world/canvas.h"
#include "overlay/view_geometry.h"
#include "overlay/world_line.h"
#include "support/readable.h"

namespace {

// --- helpers ----------------------------------------------------------------------------------
constexpr Vector2 kCanvasSize{1920, 1080};

float Dot(Vector a, Vector b) { return a.X * b.X + a.Y * b.Y + a.Z * b.Z; }
float Distance(Vector a, Vector b) {
    const Vector d = a - b;
    return std::sqrt(Dot(d, d));
}

// A camera at the origin looking along +X: right is +Y, up is +Z. Simple numbers to reason with.
arena::Camera AxisCamera() {
    arena::Camera camera;
    camera.location = {0.0f, 0.0f, 0.0f};
    camera.rotation = {0, 0, 0};
    camera.fov = 90.0f;
    return camera;
}

struct CanvasFixture {
    arena::Projector projector{AxisCamera(), kCanvasSize};
    arena::Canvas canvas{projector, true};
    CanvasWrapper wrapper{&canvas};

    ViewFrustum Frustum() {
        const arena::Camera camera = AxisCamera();
        return ViewFrustum(wrapper, Quaternion::FromRotator(camera.rotation), camera.location, camera.fov, 50.0f,
                           20000.0f);
    }
    std::vector<arena::CanvasCall> Lines() const {
        std::vector<arena::CanvasCall> lines;
        for (const auto& call : canvas.calls()) {
            if (call.kind == arena::CanvasCall::Kind::DrawLine || call.kind == arena::CanvasCall::Kind::DrawLineWidth)
                lines.push_back(call);
        }
        return lines;
    }
};

void ExpectScreenPoint(Vector2F actual, Vector2F expected, float tolerance = 0.01f) {
    EXPECT_NEAR(actual.X, expected.X, tolerance);
    EXPECT_NEAR(actual.Y, expected.Y, tolerance);
}

// --- GeometryQuaternion -----------------------------------------------------------------------
TEST(GeometryQuaternion, QuarterTurnOfYawLooksAlongPlusY) {
    const Quaternion q = Quaternion::FromRotator({0, 16384, 0});
    EXPECT_FLOAT_EQ(q.X, 0.0f);
    EXPECT_FLOAT_EQ(q.Y, 0.0f);
    EXPECT_NEAR(q.Z, std::sqrt(0.5f), 1e-6f);
    EXPECT_NEAR(q.W, std::sqrt(0.5f), 1e-6f);

    const Vector forward = q.RotateVector({1.0f, 0.0f, 0.0f});
    const Vector right = q.RotateVector({0.0f, 1.0f, 0.0f});
    EXPECT_NEAR(forward.X, 0.0f, 1e-6f);
    EXPECT_NEAR(forward.Y, 1.0f, 1e-6f);
    // Facing +Y, the camera's right is -X: the side the quadrant labels call left is +X.
    EXPECT_NEAR(right.X, -1.0f, 1e-6f);
    EXPECT_NEAR(right.Y, 0.0f, 1e-6f);
}

TEST(GeometryQuaternion, PitchUpRaisesForward) {
    // A positive pitch of an eighth of a turn looks 45 degrees up.
    const Vector forward = Quaternion::FromRotator({8192, 0, 0}).RotateVector({1.0f, 0.0f, 0.0f});
    EXPECT_NEAR(forward.X, std::sqrt(0.5f), 1e-6f);
    EXPECT_NEAR(forward.Z, std::sqrt(0.5f), 1e-6f);
}

TEST(GeometryQuaternion, ZeroRotatorIsIdentityExactly) {
    const Vector v{3.5f, -7.25f, 11.0f};
    const Vector r = Quaternion::FromRotator({0, 0, 0}).RotateVector(v);
    EXPECT_EQ(r.X, v.X);
    EXPECT_EQ(r.Y, v.Y);
    EXPECT_EQ(r.Z, v.Z);
}

// --- GeometryViewFrustum ----------------------------------------------------------------------
TEST(GeometryViewFrustum, NearRectangleOfNinetyDegreesOn1920x1080) {
    CanvasFixture f;
    const ViewFrustum frustum = f.Frustum();
    const Vector* c = frustum.corners;
    // 100 wide and 100 / (1920 / 1080) = 56.25 high at distance 50.
    EXPECT_NEAR(Distance(c[ViewFrustum::NearTopLeft], c[ViewFrustum::NearTopRight]), 100.0f, 1e-3f);
    EXPECT_NEAR(Distance(c[ViewFrustum::NearTopLeft], c[ViewFrustum::NearBottomLeft]), 56.25f, 1e-3f);
    // Corner 4 is near top left: forward 50, left (-Y) 50, up 28.125.
    EXPECT_NEAR(c[ViewFrustum::NearTopLeft].X, 50.0f, 1e-4f);
    EXPECT_NEAR(c[ViewFrustum::NearTopLeft].Y, -50.0f, 1e-3f);
    EXPECT_NEAR(c[ViewFrustum::NearTopLeft].Z, 28.125f, 1e-3f);
    EXPECT_NEAR(c[ViewFrustum::FarBottomRight].X, 20000.0f, 1e-1f);
    EXPECT_NEAR(c[ViewFrustum::FarBottomRight].Y, 20000.0f, 1.0f);
    EXPECT_NEAR(c[ViewFrustum::FarBottomRight].Z, -11250.0f, 1.0f);
}

TEST(GeometryViewFrustum, NormalsAreUnitAndPointInward) {
    CanvasFixture f;
    // A turned and tilted camera too, so that no plane is axis-aligned.
    const ViewFrustum tilted(f.wrapper, Quaternion::FromRotator({-3000, 20000, 1200}), {100.0f, -2000.0f, 400.0f},
                             110.0f, 50.0f, 20000.0f);
    for (const ViewFrustum& frustum : {f.Frustum(), tilted}) {
        Vector centre{};
        for (const Vector& corner : frustum.corners) centre = centre + corner * 0.125f;
        for (int i = 0; i < 6; ++i) {
            const FrustumPlane& plane = frustum.planes[i];
            EXPECT_NEAR(Dot(plane.normal, plane.normal), 1.0f, 1e-5f) << "plane " << i;
            EXPECT_GT(Dot(plane.normal, centre) + plane.offset, 0.0f) << "plane " << i;
        }
        EXPECT_TRUE(frustum.Contains(centre, 0.0f));
    }
}

TEST(GeometryViewFrustum, PlaneOrderIsTopBottomLeftRightNearFar) {
    CanvasFixture f;
    const ViewFrustum frustum = f.Frustum();
    // Looking along +X with right +Y and up +Z: top faces down (-Z), bottom up, left towards +Y,
    // right towards -Y, near forward, far backward.
    EXPECT_LT(frustum.planes[ViewFrustum::Top].normal.Z, -0.5f);
    EXPECT_GT(frustum.planes[ViewFrustum::Bottom].normal.Z, 0.5f);
    EXPECT_GT(frustum.planes[ViewFrustum::Left].normal.Y, 0.5f);
    EXPECT_LT(frustum.planes[ViewFrustum::Right].normal.Y, -0.5f);
    EXPECT_EQ(frustum.planes[ViewFrustum::Near].normal.X, 1.0f);
    EXPECT_EQ(frustum.planes[ViewFrustum::Far].normal.X, -1.0f);
}

TEST(GeometryViewFrustum, ContainsTreatsPlaneAsOutsideAndToleranceAsRadius) {
    CanvasFixture f;
    const ViewFrustum frustum = f.Frustum();
    const FrustumPlane& nearPlane = frustum.planes[ViewFrustum::Near];
    // The point of the near plane on the camera axis: exactly on the plane.
    const Vector onPlane = nearPlane.normal * -nearPlane.offset;
    ASSERT_EQ(Dot(nearPlane.normal, onPlane) + nearPlane.offset, 0.0f);
    EXPECT_FALSE(frustum.Contains(onPlane, 0.0f));
    EXPECT_TRUE(frustum.Contains(onPlane, 1.0f));

    const Vector halfOutside = onPlane - Vector{0.5f, 0.0f, 0.0f};
    const Vector twoOutside = onPlane - Vector{2.0f, 0.0f, 0.0f};
    EXPECT_FALSE(frustum.Contains(halfOutside, 0.0f));
    EXPECT_TRUE(frustum.Contains(halfOutside, 1.0f));
    EXPECT_FALSE(frustum.Contains(twoOutside, 1.0f));
    EXPECT_TRUE(frustum.Contains(onPlane + Vector{0.5f, 0.0f, 0.0f}, 0.0f));
}

// --- GeometryWorldLine ------------------------------------------------------------------------
TEST(GeometryWorldLine, ParameterAtProjectsOntoTheLine) {
    const WorldLine line{{0.0f, 0.0f, 0.0f}, {10.0f, 0.0f, 0.0f}, 1.0f};
    EXPECT_FLOAT_EQ(line.ParameterAt({0.0f, 0.0f, 0.0f}), 0.0f);
    EXPECT_FLOAT_EQ(line.ParameterAt({2.5f, 4.0f, 0.0f}), 0.25f);
    EXPECT_FLOAT_EQ(line.ParameterAt({15.0f, 0.0f, 0.0f}), 1.5f);
}

TEST(GeometryWorldLine, ContainsPointBoundsAndAngle) {
    const WorldLine line{{0.0f, 0.0f, 0.0f}, {10.0f, 0.0f, 0.0f}, 1.0f};
    EXPECT_TRUE(line.ContainsPoint({0.0f, 0.0f, 0.0f}));  // the start itself
    EXPECT_TRUE(line.ContainsPoint({10.0f, 0.0f, 0.0f}));
    EXPECT_TRUE(line.ContainsPoint({5.0f, 0.0f, 0.0f}));
    EXPECT_FALSE(line.ContainsPoint({10.5f, 0.0f, 0.0f}));
    EXPECT_FALSE(line.ContainsPoint({-0.5f, 0.0f, 0.0f}));
    // The sine test: 0.0005 off the line at distance 1 passes, 0.002 does not.
    EXPECT_TRUE(line.ContainsPoint({1.0f, 0.0005f, 0.0f}));
    EXPECT_FALSE(line.ContainsPoint({1.0f, 0.002f, 0.0f}));
    // A degenerate segment contains nothing, not even its own point.
    const WorldLine dot{{1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f}, 1.0f};
    EXPECT_FALSE(dot.ContainsPoint({1.0f, 1.0f, 1.0f}));
}

TEST(GeometryWorldLine, CrossesLineFalseOnlyWhenParallel) {
    const FrustumPlane plane{{1.0f, 0.0f, 0.0f}, -50.0f};
    EXPECT_FALSE(plane.CrossesLine({{0.0f, 0.0f, 0.0f}, {0.0f, 10.0f, 5.0f}, 1.0f}));
    const WorldLine across{{0.0f, 0.0f, 0.0f}, {100.0f, 100.0f, 0.0f}, 1.0f};
    ASSERT_TRUE(plane.CrossesLine(across));
    const Vector x = plane.IntersectLine(across);
    EXPECT_FLOAT_EQ(x.X, 50.0f);
    EXPECT_FLOAT_EQ(x.Y, 50.0f);
}

struct OverloadCase {
    float thickness;
    arena::CanvasCall::Kind kind;
};
void PrintTo(const OverloadCase& c, std::ostream* os) {
    *os << "thickness " << c.thickness << (c.kind == arena::CanvasCall::Kind::DrawLine ? " thin line" : " wide line");
}

class GeometryWorldLineOverload : public testing::TestWithParam<OverloadCase> {};

TEST_P(GeometryWorldLineOverload, ExactlyOnePointZeroIsTheThinLine) {
    CanvasFixture f;
    const WorldLine line{{1000.0f, -100.0f, 0.0f}, {1000.0f, 100.0f, 0.0f}, GetParam().thickness};
    line.Draw(f.wrapper);
    const auto lines = f.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].kind, GetParam().kind);
    if (GetParam().kind == arena::CanvasCall::Kind::DrawLineWidth) {
        EXPECT_EQ(lines[0].width, GetParam().thickness);
    }
    ExpectScreenPoint(lines[0].start, f.projector.projectF(line.start));
    ExpectScreenPoint(lines[0].end, f.projector.projectF(line.end));
}

INSTANTIATE_TEST_SUITE_P(Thickness, GeometryWorldLineOverload,
                         testing::Values(OverloadCase{1.0f, arena::CanvasCall::Kind::DrawLine},
                                         OverloadCase{3.0f, arena::CanvasCall::Kind::DrawLineWidth},
                                         OverloadCase{std::nextafter(1.0f, 2.0f),
                                                      arena::CanvasCall::Kind::DrawLineWidth},
                                         OverloadCase{0.5f, arena::CanvasCall::Kind::DrawLineWidth}));

// --- GeometryDrawClipped ----------------------------------------------------------------------
// Each case: a segment, and the world points the one drawn line should join (or none drawn).
struct ClipCase {
    const char* name;
    Vector start, end;
    bool drawn;
    Vector drawnStart, drawnEnd;
};
void PrintTo(const ClipCase& c, std::ostream* os) { *os << c.name; }

class GeometryDrawClipped : public testing::TestWithParam<ClipCase> {};

TEST_P(GeometryDrawClipped, DrawsTheVisiblePart) {
    const ClipCase& c = GetParam();
    CanvasFixture f;
    WorldLine{c.start, c.end, 3.0f}.DrawClipped(f.wrapper, f.Frustum());
    const auto lines = f.Lines();
    if (!c.drawn) {
        EXPECT_TRUE(lines.empty());
        return;
    }
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].kind, arena::CanvasCall::Kind::DrawLineWidth);
    EXPECT_EQ(lines[0].width, 3.0f);
    ExpectScreenPoint(lines[0].start, f.projector.projectF(c.drawnStart), 0.05f);
    ExpectScreenPoint(lines[0].end, f.projector.projectF(c.drawnEnd), 0.05f);
}

// The camera looks along +X; at depth 1000 the view spans y in [-1000, 1000] and z in
// [-562.5, 562.5] (up to float rounding of tan 45 degrees).
INSTANTIATE_TEST_SUITE_P(
    Cases, GeometryDrawClipped,
    testing::Values(
        ClipCase{"BothInsideUnchanged", {1000, -100, 0}, {1000, 100, 50}, true, {1000, -100, 0}, {1000, 100, 50}},
        ClipCase{"StartInsideCutAtRight", {1000, 0, 0}, {1000, 5000, 0}, true, {1000, 0, 0}, {1000, 1000, 0}},
        ClipCase{"EndInsideCutAtLeft", {1000, -5000, 0}, {1000, 0, 0}, true, {1000, -1000, 0}, {1000, 0, 0}},
        // Leaves through the right plane half a unit below the top edge, and meets the top plane
        // 0.89 units further on, within the one-unit tolerance: the top plane comes first in the
        // plane order, so the cut is there although it is the later crossing along the segment.
        ClipCase{"CutAtFirstValidPlaneInOrder",
                 {1000, 0, 0},
                 {1000, 2000, 1124},
                 true,
                 {1000, 0, 0},
                 {1000, 1000.0f * 562.5f / 562.0f, 562.5f}},
        ClipCase{"BothOutsideThrough", {1000, -5000, 0}, {1000, 5000, 0}, true, {1000, -1000, 0}, {1000, 1000, 0}},
        ClipCase{
            "BothOutsideThroughReversed", {1000, 5000, 0}, {1000, -5000, 0}, true, {1000, 1000, 0}, {1000, -1000, 0}},
        ClipCase{"BothOutsideMiss", {1000, 2000, 0}, {1000, 5000, 0}, false, {}, {}},
        ClipCase{"BehindCamera", {-1000, -100, 0}, {-1000, 100, 0}, false, {}, {}},
        ClipCase{"ThroughNearPlaneFromBehind", {-100, 0, 0}, {1000, 0, 0}, true, {50, 0, 0}, {1000, 0, 0}},
        ClipCase{"BeyondFarPlaneCut", {1000, 0, 0}, {30000, 0, 0}, true, {1000, 0, 0}, {20000, 0, 0}},
        ClipCase{"DegenerateInside", {1000, 10, 10}, {1000, 10, 10}, true, {1000, 10, 10}, {1000, 10, 10}},
        ClipCase{"DegenerateOutside", {-1000, 10, 10}, {-1000, 10, 10}, false, {}, {}}),
    [](const testing::TestParamInfo<ClipCase>& info) { return std::string(info.param.name); });

// --- arc curve --------------------------------------------------------------------------------
TEST(GeometryArcCurve, ControlPointForBallAtKickoffAndTargetOne) {
    const Vector ball{0.0f, 0.0f, 93.0f};
    const Vector target{440.0f, 5120.0f, 450.0f};
    for (const Vector& k : {ArcControlPoint(ball, target), ArcControlPoint(target, ball)}) {
        EXPECT_FLOAT_EQ(k.X, 220.0f);
        EXPECT_FLOAT_EQ(k.Y, 2560.0f);
        EXPECT_FLOAT_EQ(k.Z, 592.8f);
    }
}

TEST(GeometryArcCurve, LevelEndsGiveEvenlySpacedPointsOnTheSegment) {
    const Vector a{0.0f, 0.0f, 100.0f};
    const Vector b{1000.0f, 500.0f, 100.0f};
    const Vector k = ArcControlPoint(a, b);
    EXPECT_EQ(k.Z, 100.0f);
    for (int i = 0; i <= 10; ++i) {
        const float t = static_cast<float>(i) / 10.0f;
        const Vector p = ArcPoint(a, k, b, t);
        EXPECT_NEAR(p.X, 1000.0f * t, 1e-3f);
        EXPECT_NEAR(p.Y, 500.0f * t, 1e-3f);
        EXPECT_EQ(p.Z, 100.0f);
    }
    const Vector start = ArcPoint(a, k, b, 0.0f);
    EXPECT_EQ(start.X, a.X);
    EXPECT_EQ(start.Y, a.Y);
}

TEST(GeometryArcCurve, MidpointIsQuarterEndsHalfControl) {
    const Vector ball{0.0f, 0.0f, 93.0f};
    const Vector target{440.0f, 5120.0f, 450.0f};
    const Vector mid = ArcPoint(ball, ArcControlPoint(ball, target), target, 0.5f);
    EXPECT_NEAR(mid.X, 220.0f, 1e-3f);
    EXPECT_NEAR(mid.Y, 2560.0f, 1e-2f);
    EXPECT_NEAR(mid.Z, 0.25f * 93.0f + 0.5f * 592.8f + 0.25f * 450.0f, 1e-3f);
}

}  // namespace
