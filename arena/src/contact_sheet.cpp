// A scenario's contact sheet.
//
// Index
//  - makeContactSheet   thumbnails in a grid, each with its time, name and caption
//
// The contact sheet goes through the same renderer as the snapshots: the pictures become textures,
// the captions are drawn with the GUI's canvas font, and one draw list of our own holds it all.
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iomanip>
#include <sstream>

#include "arena/gui.h"
#include "arena/scenario.h"

namespace arena {

// --- makeContactSheet ---------------------------------------------------------------------------

Image makeContactSheet(Renderer& renderer, Gui& gui, const std::string& title, const RunResult& result) {
    // The grid follows the images, and snapshot details are read at the same index, so
    // result.snapshots must hold an entry for each image.
    const int count = static_cast<int>(result.images.size());
    if (count == 0) return {};
    const Vector2 full = renderer.size();
    const int columns = std::min(count, 3);
    // Rounds up so that a part-filled last row still gets space: 7 images in 3 columns give (7 +
    // 2) / 3 = 3 rows.
    const int rows = (count + columns - 1) / columns;
    const int thumbW = 600;
    // Keeps the renderer's aspect ratio: at 1920 by 1080, 600 * 1080 / 1920 = 337.5 becomes 338.
    const int thumbH = std::max(1, static_cast<int>(std::lround(thumbW * static_cast<double>(full.Y) / full.X)));
    const int margin = 16, captionH = 76, headerH = 56;
    const Vector2 size{margin + columns * (thumbW + margin), headerH + rows * (thumbH + captionH + margin) + margin};

    // The current context is global state. The font atlas and shared draw data below are read
    // through it, and the caller's context is put back at the end.
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(gui.context());
    ImFont* font = gui.canvasFont();
    ImTextureID fontTexture = ImGui::GetIO().Fonts->TexID;

    std::vector<unsigned int> textures;
    textures.reserve(count);
    // The draw list records only texture ids, so these must live until renderDrawList has
    // returned.
    for (const Image& image : result.images) textures.push_back(renderer.createTexture(image));

    Image sheet;
    {
        // The inner scope destroys the list while the context whose shared data it points to is
        // still current.
        ImDrawList dl(ImGui::GetDrawListSharedData());
        // A draw list used outside a window needs this reset, then a clip rectangle and the font
        // texture, before text or filled shapes can be added.
        dl._ResetForNewFrame();
        dl.PushClipRect(ImVec2(0, 0), ImVec2(static_cast<float>(size.X), static_cast<float>(size.Y)));
        dl.PushTextureID(fontTexture);
        std::string heading = "Arena: " + title;
        dl.AddText(font, 28.0f, ImVec2(static_cast<float>(margin), 14.0f), IM_COL32(235, 238, 245, 255), heading.c_str());
        for (int i = 0; i < count; ++i) {
            const SnapshotInfo& info = result.snapshots[i];
            // With 3 columns, image 4 lands in column 1, row 1, so x = 16 + 616 = 632.
            float x = static_cast<float>(margin + (i % columns) * (thumbW + margin));
            float y = static_cast<float>(headerH + (i / columns) * (thumbH + captionH + margin));
            dl.AddRectFilled(ImVec2(x - 2, y - 2), ImVec2(x + thumbW + 2, y + thumbH + captionH), IM_COL32(46, 50, 60, 255));
            // Without a texture the card still shows its time, name and caption.
            if (textures[i]) {
                dl.AddImage(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(textures[i])), ImVec2(x, y),
                            ImVec2(x + thumbW, y + thumbH));
            }
            std::ostringstream line1;
            line1 << std::fixed << std::setprecision(2) << info.time << " s   " << info.name;
            dl.AddText(font, 20.0f, ImVec2(x + 6, y + thumbH + 5), IM_COL32(150, 200, 255, 255), line1.str().c_str());
            if (!info.caption.empty()) {
                // Captions wrap at 588 pixels. Starting 29 below the thumbnail leaves 47 of the 76
                // pixels, enough for two full lines; the clip cuts off the rest.
                ImVec4 clip(x, y + thumbH, x + thumbW - 4, y + thumbH + captionH);
                dl.AddText(font, 19.0f, ImVec2(x + 6, y + thumbH + 29), IM_COL32(235, 238, 245, 255), info.caption.c_str(),
                           nullptr, static_cast<float>(thumbW - 12), &clip);
            }
        }
        sheet = renderer.renderDrawList(dl, size, {24, 26, 32, 255});
    }
    for (unsigned int t : textures) renderer.destroyTexture(t);
    if (previous) ImGui::SetCurrentContext(previous);
    return sheet;
}

}  // namespace arena
