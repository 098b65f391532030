// A run's contact sheet.
//
// Index
//  - contactSheetThumbnail   box filter down to the sheet's width
//  - makeContactSheet        thumbnails in a grid, each with its time, name and caption
//
// The contact sheet goes through the same renderer as the snapshots: the pictures become textures,
// the captions are drawn with the GUI's canvas font, and one draw list of our own holds it all.
#include "arena/picture/contact_sheet.h"

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <iomanip>
#include <sstream>

#include "arena/gui/gui.h"

namespace arena {

namespace {

// Both the scaling and the grid use this width, so a scaled thumbnail is drawn without a second
// horizontal resize.
constexpr int kThumbWidth = 600;

}  // namespace

// --- contactSheetThumbnail ----------------------------------------------------------------------

Image contactSheetThumbnail(const Image& image, const Rgba* keep) {
    // Images already narrow enough come back unchanged, without enlarging, and keep has nothing to
    // do since no pixel was averaged away.
    if (image.width <= kThumbWidth) return image;
    Image thumb;
    thumb.width = kThumbWidth;
    // Keeps the proportions: 1920 by 1080 gives 337.5, rounded to 338. The lower bound of 1 covers
    // very wide, flat images.
    thumb.height = std::max(1, static_cast<int>(
                                   std::lround(kThumbWidth * static_cast<double>(image.height) / image.width)));
    thumb.rgba.resize(static_cast<size_t>(thumb.width) * thumb.height * 4);
    // Box filter: every thumbnail pixel averages the source pixels whose centres fall in it.
    for (int ty = 0; ty < thumb.height; ++ty) {
        // A box ends at the row where the next begins, so no row is skipped or counted twice when
        // scaling down. From 1080 rows to 338, the first box is rows 0 to 2 and the second 3 to 5.
        // Where the height hardly shrinks or is tiny, the max still gives a box one row, which
        // keeps n above zero.
        const int y0 = ty * image.height / thumb.height, y1 = std::max(y0 + 1, (ty + 1) * image.height / thumb.height);
        for (int tx = 0; tx < thumb.width; ++tx) {
            const int x0 = tx * image.width / thumb.width, x1 = std::max(x0 + 1, (tx + 1) * image.width / thumb.width);
            unsigned sum[4] = {0, 0, 0, 0};
            bool kept = false;
            for (int y = y0; y < y1; ++y) {
                const uint8_t* p = &image.rgba[(static_cast<size_t>(y) * image.width + x0) * 4];
                for (int x = x0; x < x1; ++x, p += 4) {
                    for (int c = 0; c < 4; ++c) sum[c] += p[c];
                    // All four channels must match exactly, alpha included. Without keep this
                    // stays false, and the null pointer is not read.
                    kept = kept || (keep && p[0] == keep->r && p[1] == keep->g && p[2] == keep->b && p[3] == keep->a);
                }
            }
            const unsigned n = static_cast<unsigned>((y1 - y0) * (x1 - x0));
            uint8_t* out = &thumb.rgba[(static_cast<size_t>(ty) * thumb.width + tx) * 4];
            // Adding half of n rounds to nearest: a sum of 10 over 4 pixels gives 12 / 4 = 3,
            // where plain division would give 2.
            for (int c = 0; c < 4; ++c) out[c] = static_cast<uint8_t>((sum[c] + n / 2) / n);
            // Replaces the average, in which one marked pixel of a 3 by 3 box would count for just
            // a ninth.
            if (kept) {
                out[0] = keep->r;
                out[1] = keep->g;
                out[2] = keep->b;
                out[3] = keep->a;
            }
        }
    }
    return thumb;
}

// --- makeContactSheet ---------------------------------------------------------------------------

std::string checksMark(const ContactSheet::Picture& picture) {
    if (picture.checks == 0) return {};
    return std::string(picture.failed ? "FAILED, " : "ok, ") + std::to_string(picture.checks - picture.failed) +
           " of " + std::to_string(picture.checks) + " passed";
}

// Measures and lays out first, then uploads the pictures, records one draw list and renders it. An
// empty sheet returns before the ImGui context is switched, so there is nothing to restore on that
// path.
Image makeContactSheet(Renderer& renderer, Gui& gui, const ContactSheet& sheetOf) {
    const int count = static_cast<int>(sheetOf.pictures.size());
    if (count == 0) return {};
    const Vector2 full = renderer.size();
    const int columns = std::min(count, 3);
    // Rounds up, so a part-filled last row counts: 7 pictures in 3 columns give (7 + 2) / 3 = 3
    // rows.
    const int rows = (count + columns - 1) / columns;
    const int thumbW = kThumbWidth;
    // The cell height follows the renderer's size, not each picture, so all cells are alike. A
    // picture of other proportions is stretched to fit.
    const int thumbH = std::max(1, static_cast<int>(std::lround(thumbW * static_cast<double>(full.Y) / full.X)));
    const int margin = 16, captionH = 76, headerH = 56;
    const float headingSize = 28.0f;

    ImGuiContext* previous = ImGui::GetCurrentContext();
    // GetIO and GetDrawListSharedData below read the current context, so the GUI's must be set
    // before them.
    ImGui::SetCurrentContext(gui.context());
    ImFont* font = gui.canvasFont();
    ImTextureID fontTexture = ImGui::GetIO().Fonts->TexID;

    // A failed run must not look like a passing one: the verdict heads the sheet, and every
    // snapshot carries the outcome of the checks that followed it.
    const std::string heading = "Arena: " + sheetOf.title + "   ";
    const std::string verdict = sheetOf.passed ? "PASSED" : "FAILED";
    const std::string counts = "   " + sheetOf.counts;
    auto textWidth = [&](const std::string& text) {
        // FLT_MAX and a wrap width of 0 switch off wrapping, so this is the width of the text on
        // one line.
        return font->CalcTextSizeA(headingSize, FLT_MAX, 0.0f, text.c_str()).x;
    };
    const float headingWidth = textWidth(heading) + textWidth(verdict) + textWidth(counts);

    // As wide as the grid, or as the heading where that is wider (a sheet of one or two pictures).
    const int gridWidth = margin + columns * (thumbW + margin);
    // Three columns give 16 + 3 * 616 = 1864 pixels, one gives 632. A longer heading widens the
    // sheet and leaves the grid at the left.
    const int width = std::max(gridWidth, margin + static_cast<int>(std::ceil(headingWidth)) + margin);
    const Vector2 size{width, headerH + rows * (thumbH + captionH + margin) + margin};

    std::vector<unsigned int> textures;
    textures.reserve(count);
    for (const ContactSheet::Picture& p : sheetOf.pictures) {
        // A picture with neither image still gets an entry, 0, so that textures[i] keeps belonging
        // to pictures[i].
        const Image* shown = p.goldenDiff ? p.goldenDiff : p.thumbnail;
        textures.push_back(shown ? renderer.createTexture(*shown) : 0u);
    }

    Image sheet;
    {
        ImDrawList dl(ImGui::GetDrawListSharedData());
        // A list made outside a window starts with no draw command; this adds the first one, which
        // the calls below fill.
        dl._ResetForNewFrame();
        dl.PushClipRect(ImVec2(0, 0), ImVec2(static_cast<float>(size.X), static_cast<float>(size.Y)));
        // AddText expects the font's atlas to be the list's current texture. AddImage switches to
        // its own texture and back, so this stays in force for all the text.
        dl.PushTextureID(fontTexture);
        const ImU32 green = IM_COL32(90, 220, 110, 255), red = IM_COL32(255, 80, 70, 255);
        ImVec2 at(static_cast<float>(margin), 14.0f);
        dl.AddText(font, headingSize, at, IM_COL32(235, 238, 245, 255), heading.c_str());
        // The heading is drawn in three pieces to colour the verdict alone; each piece starts
        // where the measured width of the one before ends.
        at.x += textWidth(heading);
        dl.AddText(font, headingSize, at, sheetOf.passed ? green : red, verdict.c_str());
        at.x += textWidth(verdict);
        dl.AddText(font, headingSize, at, IM_COL32(235, 238, 245, 255), counts.c_str());
        for (int i = 0; i < count; ++i) {
            const ContactSheet::Picture& info = sheetOf.pictures[i];
            // Cells fill row by row. With three columns and thumbH 338, picture 4 is in column 1,
            // row 1: x = 16 + 616 = 632 and y = 56 + 430 = 486.
            float x = static_cast<float>(margin + (i % columns) * (thumbW + margin));
            float y = static_cast<float>(headerH + (i / columns) * (thumbH + captionH + margin));
            // Later shapes cover earlier ones, so the background comes first, then the picture,
            // the red frame, the label and the text.
            dl.AddRectFilled(ImVec2(x - 2, y - 2), ImVec2(x + thumbW + 2, y + thumbH + captionH),
                             IM_COL32(46, 50, 60, 255));
            if (textures[i]) {
                dl.AddImage(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(textures[i])), ImVec2(x, y),
                            ImVec2(x + thumbW, y + thumbH));
            }
            if (info.failed)
                dl.AddRect(ImVec2(x - 2, y - 2), ImVec2(x + thumbW + 2, y + thumbH + captionH), red, 0.0f, 0, 4.0f);
            if (info.goldenDiff) {
                // The difference picture stands in for the snapshot: say so on it, where it cannot be missed.
                const char* label = "GOLDEN DIFFERS: changed pixels in magenta";
                const ImVec2 labelSize = font->CalcTextSizeA(20.0f, FLT_MAX, 0.0f, label);
                dl.AddRectFilled(ImVec2(x, y), ImVec2(x + labelSize.x + 12, y + labelSize.y + 8),
                                 IM_COL32(20, 20, 24, 230));
                dl.AddText(font, 20.0f, ImVec2(x + 6, y + 4), red, label);
            }
            std::ostringstream line1;
            line1 << std::fixed << std::setprecision(2) << info.time << " s   " << info.name;
            dl.AddText(font, 20.0f, ImVec2(x + 6, y + thumbH + 5), IM_COL32(150, 200, 255, 255), line1.str().c_str());
            if (info.checks) {
                const std::string mark = checksMark(info);
                const float w = font->CalcTextSizeA(20.0f, FLT_MAX, 0.0f, mark.c_str()).x;
                // Set from the right: the mark ends 6 pixels inside the picture's edge, on the
                // same line as time and name.
                dl.AddText(font, 20.0f, ImVec2(x + thumbW - 6 - w, y + thumbH + 5), info.failed ? red : green,
                           mark.c_str());
            }
            if (!info.caption.empty()) {
                // The caption wraps to the cell, and the clip cuts what does not fit. It starts 29
                // pixels into the 76 pixel strip, which leaves 47: two full lines at size 19 and
                // part of a third.
                ImVec4 clip(x, y + thumbH, x + thumbW - 4, y + thumbH + captionH);
                dl.AddText(font, 19.0f, ImVec2(x + 6, y + thumbH + 29), IM_COL32(235, 238, 245, 255),
                           info.caption.c_str(), nullptr, static_cast<float>(thumbW - 12), &clip);
            }
        }
        // The list holds just the texture ids, so the textures must exist until this call is done;
        // they are destroyed after it.
        sheet = renderer.renderDrawList(dl, size, {24, 26, 32, 255});
    }
    for (unsigned int t : textures) renderer.destroyTexture(t);
    // If no context was current before, the GUI's stays current.
    if (previous) ImGui::SetCurrentContext(previous);
    return sheet;
}

}  // namespace arena
