// Drawing past what one 16-bit-indexed Dear ImGui draw list holds, rendered by Mesa.
//
// Index
//  - LargeDrawing   a draw list past 65,535 vertices renders every shape in its place (the renderer
//                   splits it at its vertex offsets); a string past the canvas's bound is drawn up
//                   to it at a character boundary, recorded whole, and said once
#include <gtest/gtest.h>

#include <imgui.h>

#include <string>

#include "arena/core/arena.h"
#include "arena/picture/renderer.h"
#include "arena/world/canvas.h"

namespace {

// The colour of the i-th square: every square's own.
ImU32 squareColour(int i) { return IM_COL32(i & 255, (i >> 8) & 255, 200, 255); }

TEST(LargeDrawing, ADrawListPastItsIndexReachRendersEveryShapeInItsPlace) {
    const Vector2 size{800, 600};
    arena::ArenaOptions options;
    options.canvasSize = size;
    arena::Arena sim(options);
    std::string error;
    auto renderer = arena::Renderer::create(sim.gui(), size, &error);
    ASSERT_TRUE(renderer) << error;
    sim.frame();  // Dear ImGui's draw-list data (and with it the lists' flags) is set up by a frame
    ImGui::SetCurrentContext(sim.gui().context());

    // 160 x 120 squares of 5 x 5 pixels, four vertices each: 76,800 vertices in one list.
    constexpr int kCell = 5, kColumns = 160, kRows = 120;
    ImDrawList dl(ImGui::GetDrawListSharedData());
    dl._ResetForNewFrame();
    dl.PushClipRect(ImVec2(0, 0), ImVec2(static_cast<float>(size.X), static_cast<float>(size.Y)));
    dl.PushTextureID(ImGui::GetIO().Fonts->TexID);
    for (int i = 0; i < kColumns * kRows; ++i) {
        const float x = static_cast<float>(i % kColumns * kCell), y = static_cast<float>(i / kColumns * kCell);
        dl.AddRectFilled(ImVec2(x, y), ImVec2(x + kCell, y + kCell), squareColour(i));
    }
    ASSERT_GT(dl.VtxBuffer.Size, 65536);
    bool offset = false;
    for (const ImDrawCmd& cmd : dl.CmdBuffer) offset = offset || cmd.VtxOffset != 0;
    ASSERT_TRUE(offset) << "the list should have gone on at a vertex offset";

    const arena::Image picture = renderer->renderDrawList(dl, size, {0, 0, 0, 255});
    ASSERT_EQ(picture.width, size.X);
    int wrong = 0, firstWrong = -1;
    for (int i = 0; i < kColumns * kRows; ++i) {
        const arena::Rgba p = picture.pixel(i % kColumns * kCell + kCell / 2, i / kColumns * kCell + kCell / 2);
        const ImU32 c = squareColour(i);
        const bool same = p.r == (c & 255) && p.g == ((c >> 8) & 255) && p.b == ((c >> 16) & 255);
        if (!same && wrong++ == 0) firstWrong = i;
    }
    EXPECT_EQ(wrong, 0) << "the first square in the wrong colour: " << firstWrong;
}

TEST(LargeDrawing, AStringPastTheBoundIsDrawnUpToItAtACharacterBoundaryAndRecordedWhole) {
    arena::ArenaOptions options;
    arena::Arena sim(options);
    sim.frame();
    ImGui::SetCurrentContext(sim.gui().context());
    ImDrawList dl(ImGui::GetDrawListSharedData());
    dl._ResetForNewFrame();
    // Every glyph inside the clip rectangle, so that each one drawn leaves its four vertices.
    dl.PushClipRect(ImVec2(-1e7f, -1e7f), ImVec2(1e7f, 1e7f));
    dl.PushTextureID(ImGui::GetIO().Fonts->TexID);
    const arena::Projector projector(sim.world().camera, options.canvasSize);
    arena::Canvas canvas(projector, true, arena::CanvasTarget{&dl, sim.gui().canvasFont(), sim.gui().canvasFontSize()});

    // "a" and then two-byte characters: the bound falls inside one, which is left out whole.
    std::string text = "a";
    for (int i = 0; i < 9000; ++i) text += "\xc3\xa9";  // é
    ASSERT_EQ(arena::Canvas::kMaxDrawnStringBytes % 2, 0u);
    canvas.drawString(text, 1.0f, 1.0f);
    const int glyphs = 1 + static_cast<int>(arena::Canvas::kMaxDrawnStringBytes - 2) / 2;  // "a" and 7,999 é
    EXPECT_EQ(dl.VtxBuffer.Size, glyphs * 4);
    EXPECT_EQ(canvas.takeCutString(), text.size());
    EXPECT_EQ(canvas.takeCutString(), 0u);
    ASSERT_EQ(canvas.calls().size(), 1u);
    EXPECT_EQ(canvas.calls()[0].text, text);

    // At the bound, nothing is cut.
    const int before = dl.VtxBuffer.Size;
    canvas.drawString(std::string(arena::Canvas::kMaxDrawnStringBytes, 'W'), 1.0f, 1.0f);
    EXPECT_EQ(dl.VtxBuffer.Size - before, static_cast<int>(arena::Canvas::kMaxDrawnStringBytes) * 4);
    EXPECT_EQ(canvas.takeCutString(), 0u);
}

}  // namespace
