// The canvas's camera model and drawing.
//
// Index
//  - ProjectionMatchesFrustum the plugin's frustum corners land on the canvas corners (table)
//  - Projection               known numbers, the centre, mirror images behind, no UB at the edges
//  - ProjectionCanvasDrawing  recording, and what reaches a Dear ImGui draw list
//  - ProjectionArenaFrame     the projector follows the camera; the world is painted only when
//                             rendering
#include <gtest/gtest.h>
#include <imgui.h>

#include <cmath>
#include <limits>

#include "arena/core/arena.h"
#include "arena/world/canvas.h"
#include "overlay/view_geometry.h"
#include "support/readable.h"

namespace {

using arena::Camera;
using arena::Canvas;
using arena::CanvasCall;
using arena::Projector;

// --- ProjectionMatchesFrustum -----------------------------------------------------------------

struct View {
    // Rotator units run 65536 to a full turn, so a yaw of 16384 is 90 degrees and looks along +Y.
    Rotator rotation;
    Vector location;
    // Horizontal angle in degrees: 90 on a canvas 1920 wide puts the focal length at 960 / tan(45)
    // = 960 pixels.
    float fov;
    Vector2 size;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of View;
// without it a failing case would print the raw bytes of the parameter.
void PrintTo(const View& v, std::ostream* os) {
    *os << "fov " << v.fov << " on " << v.size.X << "x" << v.size.Y << " from " << test_support::readable(v.location)
        << " rotation " << v.rotation.Pitch << " " << v.rotation.Yaw << " " << v.rotation.Roll;
}

class ProjectionMatchesFrustum : public ::testing::TestWithParam<View> {};

// The frustum and the projector each work from the same rotation, location, field of view and
// canvas. Projecting the frustum's corners back has to give the canvas corners, so a change of
// convention in either one (axis sign, roll direction, which side the angle spans) shows up here.
TEST_P(ProjectionMatchesFrustum, NearAndFarCornersLandOnTheCanvasCorners) {
    const View& v = GetParam();
    Camera camera;
    camera.rotation = v.rotation;
    camera.location = v.location;
    camera.fov = v.fov;
    Projector projector(camera, v.size);
    Canvas canvas(projector, false);
    ViewFrustum frustum(CanvasWrapper(&canvas), Quaternion::FromRotator(v.rotation), v.location, v.fov, 50.0f,
                        20000.0f);
    const float w = static_cast<float>(v.size.X), h = static_cast<float>(v.size.Y);
    // Clockwise from the top left, with y growing downwards, which is also the order of the
    // frustum's corners within its near and far groups.
    const Vector2F expected[4] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
    for (int i = 0; i < 4; ++i) {
        // A near corner and its far partner lie on one ray from the camera, so both must hit the
        // same pixel: i = 2 checks corners 6 and 2 against (w, h).
        for (int corner : {4 + i, i}) {  // near, then far
            Vector2F p = canvas.projectF(frustum.corners[corner]);
            EXPECT_NEAR(p.X, expected[i].X, 0.05f) << "corner " << corner;
            EXPECT_NEAR(p.Y, expected[i].Y, 0.05f) << "corner " << corner;
        }
    }
    // Straight ahead is the centre.
    const auto& f = projector.axes().forward;
    // The forward axis has unit length, so this point is exactly 1000 units ahead, the depth
    // expected below.
    Vector ahead{v.location.X + static_cast<float>(f[0]) * 1000.0f, v.location.Y + static_cast<float>(f[1]) * 1000.0f,
                 v.location.Z + static_cast<float>(f[2]) * 1000.0f};
    Vector2F centre = canvas.projectF(ahead);
    EXPECT_NEAR(centre.X, w / 2, 0.05f);
    EXPECT_NEAR(centre.Y, h / 2, 0.05f);
    EXPECT_NEAR(projector.depth(ahead), 1000.0, 0.01);
}

// The cases go from a level camera to pitch, yaw and roll together, a camera at the origin, and a
// square canvas. The last one pitches up 16000 units, about 88 degrees, close to the vertical
// where yaw and roll are easiest to confuse.
INSTANTIATE_TEST_SUITE_P(Canvas, ProjectionMatchesFrustum,
                         ::testing::Values(View{{0, 16384, 0}, {0, -1000, 300}, 90.0f, {1920, 1080}},
                                           View{{-2000, 16384, 0}, {0, -4000, 900}, 110.0f, {1920, 1080}},
                                           View{{3000, -7000, 1500}, {1200, 300, 50}, 60.0f, {1280, 720}},
                                           View{{0, 0, 0}, {0, 0, 0}, 75.0f, {800, 600}},
                                           View{{16000, 40000, -9000}, {-3000, 5000, 2000}, 100.0f, {1024, 1024}}));

// --- Projection -------------------------------------------------------------------------------

TEST(Projection, KnownNumbersForTheDefaultCamera) {
    // Looking along +Y from (0, -1000, 300) with a 90 degree FOV on 1920 x 1080: focal 960, the
    // camera's right is -X, its up +Z.
    Camera camera;
    Projector p(camera, Vector2{1920, 1080});
    EXPECT_NEAR(p.focalLength(), 960.0, 1e-3);
    // 100 units to the right at depth 1000: 960 + 960 * 100 / 1000 = 1056, while the height equals
    // the camera's and stays at the middle row.
    Vector2F a = p.projectF(Vector{-100.0f, 0.0f, 300.0f});
    EXPECT_NEAR(a.X, 1056.0f, 1e-3f);
    EXPECT_NEAR(a.Y, 540.0f, 1e-3f);
    // 100 units above the camera at the same depth: 540 - 960 * 100 / 1000 = 444, as y grows
    // downwards.
    Vector2F b = p.projectF(Vector{0.0f, 0.0f, 400.0f});
    EXPECT_NEAR(b.X, 960.0f, 1e-3f);
    EXPECT_NEAR(b.Y, 444.0f, 1e-3f);
    EXPECT_EQ(p.project(Vector{-100.0f, 0.0f, 300.0f}), (Vector2{1056, 540}));
    EXPECT_EQ(p.project(Vector{100.05f, 0.0f, 300.0f}), (Vector2{863, 540}));  // 863.95: truncated
}

// The two points mirror each other across the camera plane y = -1000, with depths -1000 and 1000,
// and must share the pixel (864, 444). Dividing by the signed depth would give (1056, 636) for the
// one behind. The pixel therefore cannot tell front from back; a caller that cares has to ask
// depth().
TEST(Projection, BehindTheCameraIsTheMirrorImage) {
    Camera camera;  // forward +Y from y = -1000
    Projector p(camera, Vector2{1920, 1080});
    Vector behind{100.0f, -2000.0f, 400.0f};
    Vector mirror{100.0f, 0.0f, 400.0f};
    EXPECT_LT(p.depth(behind), 0.0);
    Vector2F a = p.projectF(behind), b = p.projectF(mirror);
    EXPECT_FLOAT_EQ(a.X, b.X);
    EXPECT_FLOAT_EQ(a.Y, b.Y);
}

TEST(Projection, DegeneratePointsGiveDefinedPixels) {
    Camera camera;
    Projector p(camera, Vector2{1920, 1080});
    // Converting a NaN or an out-of-range float to int is undefined behaviour in C++, so project()
    // has to replace or clamp such values first. projectF() passes them on as they are.
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float big = std::numeric_limits<float>::max();
    // On the camera plane, straight above it: no depth at all.
    Vector2F onPlane = p.projectF(Vector{0.0f, -1000.0f, 400.0f});
    EXPECT_TRUE(std::isnan(onPlane.X));  // 0 / 0
    EXPECT_TRUE(std::isinf(onPlane.Y));
    Vector2 clamped = p.project(Vector{0.0f, -1000.0f, 400.0f});
    EXPECT_EQ(clamped.X, 0);  // NaN becomes 0
    // 100 units up over zero depth is infinite, and up is towards negative y, so the clamp ends at
    // its lower limit.
    EXPECT_EQ(clamped.Y, -(1 << 30));
    for (Vector v : {Vector{inf, 0, 0}, Vector{0, inf, 0}, Vector{nan, 1, 1}, Vector{big, big, -big},
                     Vector{-big, 1.0f, 300.0f}, Vector{1e30f, -999.9999f, 300.0f}}) {
        Vector2 q = p.project(v);
        // Widened before abs(), because the absolute value of the smallest int does not fit an
        // int.
        EXPECT_LE(std::abs(static_cast<long long>(q.X)), 1LL << 30);
        EXPECT_LE(std::abs(static_cast<long long>(q.Y)), 1LL << 30);
    }
    // A degenerate camera is no excuse either.
    Camera zero;
    // A zero angle together with an empty canvas leaves the focal length without a meaningful
    // value; the pixel must still stay inside the clamp.
    zero.fov = 0.0f;
    Projector z(zero, Vector2{0, 0});
    Vector2 q = z.project(Vector{1, 2, 3});
    EXPECT_LE(std::abs(static_cast<long long>(q.X)), 1LL << 30);
}

// --- ProjectionCanvasDrawing ------------------------------------------------------------------

// A Dear ImGui context of the arena's own copy, in a frame, with its background draw list.
struct ImGuiFrame {
    ImGuiContext* context;
    ImDrawList* list;
    ImGuiFrame() {
        // A new context becomes current only when no other one is, and the ImGui calls below act
        // on the current context.
        context = ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;  // tests leave no files behind
        io.DisplaySize = ImVec2(640, 360);
        io.DeltaTime = 1.0f / 60.0f;
        unsigned char* pixels;
        int w, h;
        // Asking for the pixels builds the font atlas, which NewFrame() requires; the pixels
        // themselves are not used.
        io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
        ImGui::NewFrame();
        // The context owns this list, so the pointer is good only until the destructor destroys
        // the context.
        list = ImGui::GetBackgroundDrawList();
    }
    ~ImGuiFrame() {
        ImGui::EndFrame();
        ImGui::DestroyContext(context);
    }
    // Looks only at vertices added since `from`, the buffer size noted before the draw. One match
    // is enough, because anti-aliased edges also add transparent vertices of other colour values.
    bool hasVertexColour(int from, ImU32 colour) const {
        for (int i = from; i < list->VtxBuffer.Size; ++i)
            if (list->VtxBuffer[i].col == colour) return true;
        return false;
    }
    // Horizontal extent of the vertices added since `from`. With none added it is hugely negative
    // (-2e9), so a text that drew nothing fails the check for a positive width.
    float width(int from) const {
        float lo = 1e9f, hi = -1e9f;
        for (int i = from; i < list->VtxBuffer.Size; ++i) {
            lo = std::min(lo, list->VtxBuffer[i].pos.x);
            hi = std::max(hi, list->VtxBuffer[i].pos.x);
        }
        return hi - lo;
    }
};

TEST(ProjectionCanvasDrawing, RecordsEveryCallWithTheStateInEffect) {
    Projector projector(Camera{}, Vector2{1920, 1080});
    Canvas canvas(projector, true);
    CanvasWrapper c(&canvas);
    EXPECT_EQ(c.GetSize(), (Vector2{1920, 1080}));
    c.SetColor(LinearColor{0, 255, 0, 255});
    c.SetPosition(Vector2{1370, 990});
    c.DrawString("SCORE!", 5.0f, 5.0f);
    c.DrawLine(Vector2F{1, 2}, Vector2F{3, 4});
    c.DrawLine(Vector2F{1, 2}, Vector2F{3, 4}, 3.0f);
    c.FillTriangle(Vector2{0, 0}, Vector2{10, 0}, Vector2{0, 10}, LinearColor{0, 0, 0, 204});
    const auto& calls = canvas.calls();
    // The two setters are recorded as calls 0 and 1, so the text is call 2; GetSize() leaves no
    // record.
    ASSERT_EQ(calls.size(), 6u);
    EXPECT_EQ(calls[2].kind, CanvasCall::Kind::DrawString);
    EXPECT_EQ(calls[2].text, "SCORE!");
    EXPECT_EQ(calls[2].position, (Vector2{1370, 990}));
    EXPECT_EQ(calls[2].color.G, 255.0f);
    EXPECT_EQ(calls[2].xScale, 5.0f);
    EXPECT_EQ(calls[3].kind, CanvasCall::Kind::DrawLine);
    EXPECT_EQ(calls[4].kind, CanvasCall::Kind::DrawLineWidth);
    EXPECT_EQ(calls[4].width, 3.0f);
    EXPECT_EQ(calls[5].kind, CanvasCall::Kind::FillTriangle);
    // The triangle carries the colour it was given, not the green set earlier.
    EXPECT_EQ(calls[5].color.A, 204.0f);
    EXPECT_EQ(calls[5].c, (Vector2{0, 10}));
    // A new drawable's turn starts from opaque white; the frame's calls are kept.
    canvas.begin({});
    c.DrawLine(Vector2F{0, 0}, Vector2F{1, 1});
    EXPECT_EQ(canvas.calls().back().color.R, 255.0f);
    EXPECT_EQ(canvas.calls().back().color.B, 255.0f);
    // Six calls from before plus the new line: begin() resets the state but adds no call.
    EXPECT_EQ(canvas.calls().size(), 7u);
}

TEST(ProjectionCanvasDrawing, DrawsIntoTheDrawListWithClampedColours) {
    ImGuiFrame frame;
    Projector projector(Camera{}, Vector2{640, 360});
    Canvas canvas(projector, false, arena::CanvasTarget{frame.list, nullptr, 16.0f});
    CanvasWrapper c(&canvas);

    int start = frame.list->VtxBuffer.Size;
    c.SetColor(LinearColor{300.0f, -5.0f, 127.6f, 255.0f});
    c.DrawLine(Vector2F{10, 10}, Vector2F{100, 50}, 3.0f);
    EXPECT_GT(frame.list->VtxBuffer.Size, start);
    // Each channel is clamped to 0..255 and rounded: 300 becomes 255, -5 becomes 0 and 127.6
    // becomes 128.
    EXPECT_TRUE(frame.hasVertexColour(start, IM_COL32(255, 0, 128, 255)));

    start = frame.list->VtxBuffer.Size;
    c.FillTriangle(Vector2{0, 0}, Vector2{50, 0}, Vector2{0, 50}, LinearColor{0, 0, 0, 204});
    EXPECT_TRUE(frame.hasVertexColour(start, IM_COL32(0, 0, 0, 204)));

    // Lines that cannot be drawn are recorded (when recording) but never reach the draw list.
    start = frame.list->VtxBuffer.Size;
    // One bad end point for each overload, NaN without a width and infinity with one, since both
    // must filter.
    c.DrawLine(Vector2F{std::nanf(""), 0}, Vector2F{1, 1});
    c.DrawLine(Vector2F{0, 0}, Vector2F{std::numeric_limits<float>::infinity(), 1}, 3.0f);
    EXPECT_EQ(frame.list->VtxBuffer.Size, start);

    // Text: the y scale sets the size, the x scale stretches it sideways.
    c.SetPosition(Vector2{20, 20});
    start = frame.list->VtxBuffer.Size;
    c.DrawString("Goals: 3", 1.0f, 1.0f);
    const float plain = frame.width(start);
    EXPECT_GT(plain, 0.0f);
    start = frame.list->VtxBuffer.Size;
    c.DrawString("Goals: 3", 2.0f, 1.0f);
    EXPECT_NEAR(frame.width(start), 2.0f * plain, 0.01f);
    start = frame.list->VtxBuffer.Size;
    c.DrawString("Goals: 3", 2.0f, 2.0f);
    // Both scales at 2 still only double the width: the larger size already accounts for it, and
    // stretching again would give four times.
    EXPECT_NEAR(frame.width(start), 2.0f * plain, 0.5f);
}

// --- ProjectionArenaFrame ---------------------------------------------------------------------

TEST(ProjectionArenaFrame, ProjectorFollowsTheCameraAndTheWorldIsPaintedOnlyWhenRendering) {
    arena::ArenaOptions options;
    options.canvasSize = Vector2{640, 360};
    arena::Arena arena(options);
    int painted = 0;
    arena.paintWorld = [&](ImDrawList&, const Projector& p) {
        ++painted;
        EXPECT_EQ(p.canvasSize(), (Vector2{640, 360}));
    };
    arena.frame(false);
    EXPECT_EQ(painted, 0);
    arena.frame(true);
    EXPECT_EQ(painted, 1);
    // The frame without rendering counts too, and so does its time: two steps of 1/120 s.
    EXPECT_EQ(arena.frameNumber(), 2);
    EXPECT_NEAR(arena.time(), 2.0 / 120.0, 1e-12);

    arena.world().camera.location = Vector{0, 0, 0};
    arena.world().camera.rotation = Rotator{0, 0, 0};
    // The camera was changed between frames, so the projector is read only after another frame,
    // which need not render.
    arena.frame(false);
    // The check below relies on this mode, in which the camera stays where the test put it.
    ASSERT_EQ(arena.world().cameraMode, arena::CameraMode::Fixed);
    const auto& f = arena.projector().axes().forward;
    // Zero rotation looks along +X; a projector still holding the default camera would look along
    // +Y and give 0 here.
    EXPECT_NEAR(f[0], 1.0, 1e-9);
}

}  // namespace
