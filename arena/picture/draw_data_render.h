// The one call that hands Dear ImGui's draw data to its OpenGL2 backend, for the offscreen pictures
// and the live window alike.
//
// Index
//  - renderDrawData   draws the lists; lists past 65,535 vertices are drawn in pieces
//
// Dear ImGui's indices are 16-bit here, so a draw list holds at most 65,536 vertices an index can
// reach. The GUI context says its renderer handles vertex offsets (ImGuiBackendFlags_RendererHasVtxOffset,
// set in gui.cpp), which lets a list grow past that: each command then names the vertex its indices
// count from. The OpenGL2 backend ignores that offset, so renderDrawData hands it each such list
// as several lists, one per offset, in the same order: the same triangles, drawn in the same order.
#pragma once

struct ImDrawData;

namespace arena {

// Draws with the current GL context and Dear ImGui context (whose backend is initialised). Draw
// data whose commands all have offset 0, every ordinary frame, goes to the backend untouched.
void renderDrawData(ImDrawData& data);

}  // namespace arena
