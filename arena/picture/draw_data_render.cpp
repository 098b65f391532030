// Draw data to Dear ImGui's OpenGL2 backend, lists with vertex offsets split into plain ones.
//
// Index
//  - offsets        does any command of the data count its indices from a vertex other than 0
//  - ListView       a draw list that borrows another's vertices and indices
//  - renderDrawData
//
// Trap: the views borrow the vertex and index buffers of the frame's own lists. ImDrawList frees
// its buffers when destroyed, so a view gives them back (empties its vectors) before it goes.
#include "arena/picture/draw_data_render.h"

#include <imgui.h>
#include <imgui/backends/imgui_impl_opengl2.h>

#include <memory>
#include <vector>

namespace arena {

// --- offsets ------------------------------------------------------------------------------------

namespace {

bool hasOffsets(const ImDrawList& list) {
    for (const ImDrawCmd& cmd : list.CmdBuffer)
        if (cmd.VtxOffset != 0) return true;
    return false;
}

bool hasOffsets(const ImDrawData& data) {
    for (int n = 0; n < data.CmdListsCount; ++n)
        if (hasOffsets(*data.CmdLists[n])) return true;
    return false;
}

// --- ListView -----------------------------------------------------------------------------------

// The commands of one list that share one vertex offset, as a list of their own whose vertices
// begin at that offset: its indices, relative to the offset, then address them from 0.
struct ListView {
    ImDrawList list;
    unsigned int vtxOffset;

    ListView(const ImDrawList& from, unsigned int offset) : list(from._Data), vtxOffset(offset) {
        list.Flags = from.Flags;
        list.VtxBuffer.Data = from.VtxBuffer.Data + offset;
        list.VtxBuffer.Size = list.VtxBuffer.Capacity = from.VtxBuffer.Size - static_cast<int>(offset);
        list.IdxBuffer.Data = from.IdxBuffer.Data;
        list.IdxBuffer.Size = list.IdxBuffer.Capacity = from.IdxBuffer.Size;
    }
    ~ListView() {
        list.VtxBuffer.Data = nullptr;
        list.VtxBuffer.Size = list.VtxBuffer.Capacity = 0;
        list.IdxBuffer.Data = nullptr;
        list.IdxBuffer.Size = list.IdxBuffer.Capacity = 0;
    }
    ListView(const ListView&) = delete;
    ListView& operator=(const ListView&) = delete;
};

}  // namespace

// --- renderDrawData -----------------------------------------------------------------------------

void renderDrawData(ImDrawData& data) {
    if (!hasOffsets(data)) {
        ImGui_ImplOpenGL2_RenderDrawData(&data);
        return;
    }
    std::vector<std::unique_ptr<ListView>> views;
    for (int n = 0; n < data.CmdListsCount; ++n) {
        const ImDrawList& from = *data.CmdLists[n];
        ListView* view = nullptr;
        for (const ImDrawCmd& cmd : from.CmdBuffer) {
            // A callback draws nothing of the list's: it stays in the view it falls in, in its place.
            if (!view || (!cmd.UserCallback && cmd.VtxOffset != view->vtxOffset)) {
                views.push_back(std::make_unique<ListView>(from, cmd.UserCallback ? 0u : cmd.VtxOffset));
                view = views.back().get();
            }
            ImDrawCmd copy = cmd;
            copy.VtxOffset = 0;  // the view's vertices begin at the offset
            view->list.CmdBuffer.push_back(copy);
        }
    }
    std::vector<ImDrawList*> lists;
    lists.reserve(views.size());
    for (const auto& view : views) lists.push_back(&view->list);
    ImDrawData split = data;
    split.CmdLists = lists.data();
    split.CmdListsCount = static_cast<int>(lists.size());
    ImGui_ImplOpenGL2_RenderDrawData(&split);
}

}  // namespace arena
