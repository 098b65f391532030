// A frame taken for the last one (DrawDataPrint, Renderer::drawsAsBefore) has the last one's picture:
// against the plain oracle, rendering every frame, bit for bit. A frame that draws anything else is
// not taken for it, nor is one with a callback that is not the arena's own.
//
// Index
//  - DrawDataPrint.AFrameTakenForTheLastRendersToTheSamePixels   still and moving ball, a GUI window
//  - DrawDataPrint.AForeignCallbackIsNeverTheSame
#include <gtest/gtest.h>

#include <imgui.h>

#include <string>
#include <vector>

#include "arena/core/arena.h"
#include "arena/picture/draw_print.h"
#include "arena/picture/painter.h"
#include "arena/picture/renderer.h"

namespace {

TEST(DrawDataPrint, AFrameTakenForTheLastRendersToTheSamePixels) {
    arena::ArenaOptions options;
    options.canvasSize = {320, 180};
    arena::Arena sim(options);
    std::string error;
    auto renderer = arena::Renderer::create(sim.gui(), options.canvasSize, &error);
    ASSERT_TRUE(renderer) << error;
    sim.paintWorld = [&sim](ImDrawList& list, const arena::Projector& projector) {
        arena::paintWorld(list, projector, sim.world());
    };

    // Still frames, then a ball that flies, then still again; the settings window opened between.
    std::vector<bool> moving;
    for (int i = 0; i < 6; ++i) moving.push_back(false);
    for (int i = 0; i < 6; ++i) moving.push_back(true);
    for (int i = 0; i < 6; ++i) moving.push_back(false);

    arena::DrawDataPrint print;
    arena::Image last, now;
    int same = 0, different = 0;
    for (size_t i = 0; i < moving.size(); ++i) {
        if (moving[i] && sim.world().ball) sim.world().ball->velocity = {0.0f, 1500.0f, 600.0f};
        if (!moving[i] && sim.world().ball) {
            sim.world().ball->velocity = {0.0f, 0.0f, 0.0f};
            sim.world().ball->location = {0.0f, 0.0f, 93.0f};
        }
        if (i == 14) sim.gui().setSettingsOpen(true);
        sim.frame(true);
        const bool taken = renderer->drawsAsBefore(print);
        ASSERT_TRUE(renderer->capture(now));
        if (taken) {
            ++same;
            EXPECT_TRUE(now.rgba == last.rgba) << "frame " << i << " was taken for the last but renders otherwise";
        } else {
            ++different;
        }
        if (i > 0 && now.rgba != last.rgba) {
            EXPECT_FALSE(taken) << "frame " << i;
        }
        last = now;
    }
    EXPECT_GT(same, 4) << "still frames are taken for the last";
    EXPECT_GT(different, 6) << "the first, the moving ones and the window's are not";
}

void foreign(const ImDrawList*, const ImDrawCmd*) {}

TEST(DrawDataPrint, AForeignCallbackIsNeverTheSame) {
    ImGuiContext* context = ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;  // no settings file left behind
    ImGui::GetIO().DisplaySize = ImVec2(64, 64);
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    arena::DrawDataPrint print;
    bool anySameWith = false, sameWithout = false;
    for (int pass = 0; pass < 2; ++pass)
        for (int frame = 0; frame < 3; ++frame) {
            ImGui::NewFrame();
            ImDrawList* list = ImGui::GetBackgroundDrawList();
            list->AddRectFilled(ImVec2(2, 2), ImVec2(30, 30), IM_COL32(200, 10, 10, 255));
            if (pass == 0) list->AddCallback(foreign, nullptr);
            ImGui::Render();
            const bool same = print.sameAsLast(*ImGui::GetDrawData());
            if (pass == 0) anySameWith = anySameWith || same;
            if (frame > 0 && pass == 1) sameWithout = same;
        }
    EXPECT_FALSE(anySameWith) << "a callback of a plugin's could draw anything";
    EXPECT_TRUE(sameWithout) << "the same rectangle again is the same drawing";
    ImGui::DestroyContext(context);
}

}  // namespace
