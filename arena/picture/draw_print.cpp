// What a frame draws, as bytes to compare.
#include "arena/picture/draw_print.h"

#include <imgui.h>

#include "arena/picture/painter.h"

namespace arena {

namespace {

template <typename T>
void put(std::string& bytes, const T& value) {
    bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
}

}  // namespace

bool DrawDataPrint::sameAsLast(const ImDrawData& data) {
    now_.clear();
    put(now_, data.Valid);
    put(now_, data.DisplayPos);
    put(now_, data.DisplaySize);
    put(now_, data.FramebufferScale);
    put(now_, data.CmdListsCount);
    // A callback other than the render-state reset and the painter's own may draw what it likes (a
    // plugin's GUI slot can add one): a frame with such a callback is never taken for the last.
    bool callback = false;
    for (int i = 0; i < data.CmdListsCount; ++i) {
        const ImDrawList& list = *data.CmdLists[i];
        put(now_, list.VtxBuffer.Size);
        // ImDrawVert is three packed fields (8 + 8 + 4 bytes): no padding to hold stray bytes.
        static_assert(sizeof(ImDrawVert) == sizeof(ImVec2) * 2 + sizeof(ImU32));
        now_.append(reinterpret_cast<const char*>(list.VtxBuffer.Data), sizeof(ImDrawVert) * list.VtxBuffer.Size);
        put(now_, list.IdxBuffer.Size);
        now_.append(reinterpret_cast<const char*>(list.IdxBuffer.Data), sizeof(ImDrawIdx) * list.IdxBuffer.Size);
        put(now_, list.CmdBuffer.Size);
        // Field by field: the command's padding bytes are not part of what it draws.
        for (const ImDrawCmd& c : list.CmdBuffer) {
            put(now_, c.ClipRect);
            put(now_, c.TextureId);
            put(now_, c.VtxOffset);
            put(now_, c.IdxOffset);
            put(now_, c.ElemCount);
            put(now_, c.UserCallback);
            put(now_, c.UserCallbackData);
            if (c.UserCallback && c.UserCallback != ImDrawCallback_ResetRenderState &&
                !isPainterCallback(c.UserCallback))
                callback = true;
        }
    }
    const bool same = !callback && !last_.empty() && now_ == last_;
    last_.swap(now_);
    if (callback) last_.clear();
    return same;
}

}  // namespace arena
