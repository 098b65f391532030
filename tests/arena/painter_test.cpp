// The world painter, rendered by Mesa.
//
// Index
//  - PainterTest        what a later opaque piece covers whole rows of (the sky under the pitch and
//                       the walls, the pitch under its stripes) is left out and fills are drawn
//                       without the font atlas, and the picture stays the same to the bit, text
//                       drawn after the world included: each view painted both ways, the two
//                       pictures compared byte for byte
//  - PainterMarkings    field lines meet in whole corners: no notch, no fork
#include <gtest/gtest.h>

#include <imgui.h>

#include <string>
#include <vector>

#include "arena/core/arena.h"
#include "arena/picture/painter.h"
#include "arena/picture/renderer.h"
#include "arena/world/canvas.h"

namespace {

struct View {
    const char* name;
    bool ballCamera;
    Vector ball;          // where the ball lies (the ball camera follows it)
    Vector from{}, to{};  // a fixed camera: where it stands and what it looks at
    int roll = 0;
    bool rowsCovered = true;  // the pitch or a wall covers whole rows of the picture
};

const View kViews[] = {
    {"BallCameraAtKickOff", true, {0, 0, 93}},
    {"BallCameraBeforeTheGoal", true, {0, 3000, 93}},
    {"BallCameraWide", true, {-900, 2600, 93}},
    {"BallCameraBallInTheNet", true, {440, 5208, 150}},
    {"BallCameraBallHigh", true, {0, 4000, 1200}},
    {"BallCameraBySideWall", true, {3800, -2000, 93}, {}, {}, 0, false},
    {"BallCameraAtOwnEnd", true, {0, -4900, 93}},
    {"NetCamera", false, {0, 3000, 93}, {0, 3000, 420}, {0, 5120, 300}},
    {"LookingUp", false, {0, 0, 93}, {0, 0, 300}, {0, 1500, 2600}, 0, false},
    {"LookingDown", false, {0, 500, 93}, {0, 0, 1500}, {0, 900, 0}},
    {"AlongTheSideWall", false, {0, 0, 93}, {0, 0, 300}, {4096, 200, 400}},
    {"IntoTheCorner", false, {600, 2600, 93}, {-400, 1800, 500}, {4096, 5120, 600}},
    {"Backwards", false, {0, 0, 93}, {0, 2000, 300}, {0, -5120, 300}},
    {"Rolled", true, {0, 1000, 93}, {}, {}, 3000, false},
};

void PrintTo(const View& v, std::ostream* os) { *os << v.name; }

// Paints `world` seen through `projector` into a draw list of its own, then text over it as a
// plugin's canvas draws it after the world (through the font atlas), and renders it.
arena::Image Render(arena::Renderer& renderer, const arena::Projector& projector, const arena::World& world,
                    arena::Painting painting, int* rowsLeftOut) {
    const Vector2 size = projector.canvasSize();
    ImDrawList dl(ImGui::GetDrawListSharedData());
    dl._ResetForNewFrame();
    dl.PushClipRect(ImVec2(0, 0), ImVec2(static_cast<float>(size.X), static_cast<float>(size.Y)));
    dl.PushTextureID(ImGui::GetIO().Fonts->TexID);
    *rowsLeftOut = arena::paintWorld(dl, projector, world, painting);
    dl.AddText(ImGui::GetFont(), 40.0f, ImVec2(100.0f, 100.0f), IM_COL32(255, 255, 255, 255), "Goals: 3");
    return renderer.renderDrawList(dl, size, {0, 0, 0, 255});
}

// --- PainterTest --------------------------------------------------------------------------------

class PainterTest : public ::testing::TestWithParam<View> {};

TEST_P(PainterTest, TheFastPaintingKeepsThePictureToTheBit) {
    const View& v = GetParam();
    for (Vector2 size : {Vector2{1920, 1080}, Vector2{1283, 719}}) {
        SCOPED_TRACE(testing::Message() << size.X << "x" << size.Y);
        arena::ArenaOptions options;
        options.canvasSize = size;
        arena::Arena sim(options);
        std::string error;
        auto renderer = arena::Renderer::create(sim.gui(), size, &error);
        ASSERT_TRUE(renderer) << error;
        sim.frame();  // Dear ImGui's draw-list data is set up by a frame

        arena::World world;
        world.placeBall(v.ball);
        if (v.ballCamera) {
            world.cameraMode = arena::CameraMode::Ball;
            world.updateBallCamera();
        } else {
            world.camera = arena::lookAt(v.from, v.to);
        }
        world.camera.rotation.Roll = v.roll;
        const arena::Projector projector(world.camera, size);

        ImGui::SetCurrentContext(sim.gui().context());
        int plainLeftOut = -1, leftOut = -1;
        const arena::Image plain = Render(*renderer, projector, world, arena::Painting::Plain, &plainLeftOut);
        const arena::Image skipping = Render(*renderer, projector, world, arena::Painting::Fast, &leftOut);
        EXPECT_EQ(plainLeftOut, 0);
        ASSERT_EQ(plain.rgba.size(), static_cast<size_t>(size.X) * size.Y * 4);
        ASSERT_EQ(skipping.rgba.size(), plain.rgba.size());
        size_t differing = 0, first = 0;
        for (size_t i = 0; i < plain.rgba.size(); ++i)
            if (plain.rgba[i] != skipping.rgba[i] && differing++ == 0) first = i;
        EXPECT_EQ(differing, 0u) << "first at pixel " << (first / 4) % size.X << ", " << (first / 4) / size.X;
        // Where the pitch or a wall covers whole rows, they were left out.
        if (v.rowsCovered) {
            EXPECT_GT(leftOut, size.Y / 4) << "rows left out";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Views, PainterTest, ::testing::ValuesIn(kViews),
                         [](const ::testing::TestParamInfo<View>& info) { return std::string(info.param.name); });

// --- PainterMarkings ----------------------------------------------------------------------------

// Seen from above, each corner of the pitch's boundary line is whole: just outside the point where
// the two lines' middles meet (where lines ending there would leave a notch of grass) the picture
// shows the line's colour.
TEST(PainterMarkings, FieldLinesMeetInWholeCorners) {
    const Vector2 size{640, 360};
    arena::ArenaOptions options;
    options.canvasSize = size;
    arena::Arena sim(options);
    std::string error;
    auto renderer = arena::Renderer::create(sim.gui(), size, &error);
    ASSERT_TRUE(renderer) << error;
    sim.frame();
    ImGui::SetCurrentContext(sim.gui().context());
    const float x = arena::Field::kHalfWidth - 40.0f, y = arena::Field::kHalfLength - 40.0f;  // the line's middle
    for (float sx : {-1.0f, 1.0f}) {
        for (float sy : {-1.0f, 1.0f}) {
            SCOPED_TRACE(testing::Message() << "corner " << sx * x << " " << sy * y);
            arena::World world;
            world.ball.reset();
            const Vector corner{sx * x, sy * y, 0.0f};
            world.camera = arena::lookAt({corner.X - sx * 150.0f, corner.Y - sy * 150.0f, 500.0f}, corner);
            const arena::Projector projector(world.camera, size);
            int leftOut = 0;
            const arena::Image picture = Render(*renderer, projector, world, arena::Painting::Fast, &leftOut);
            // 9 units out from both middles: inside the corner, outside both lines were they to end there.
            const Vector2F p = projector.projectF({corner.X + sx * 9.0f, corner.Y + sy * 9.0f, 0.0f});
            const arena::Rgba c = picture.pixel(static_cast<int>(p.X), static_cast<int>(p.Y));
            EXPECT_GE(c.r, 200) << "at " << p.X << ", " << p.Y;
            EXPECT_GE(c.g, 210);
            EXPECT_GE(c.b, 200);
        }
    }
}

}  // namespace
