// What a finished Dear ImGui frame draws, kept so that the next frame can be told to draw exactly the
// same. The renderer is deterministic: the same draw data on the same surface gives the same pixels,
// so a frame that draws what the last one drew need not be rendered again (a video holds its last
// picture for it).
//
// Everything the OpenGL2 backend reads from the draw data counts: the display's position, size and
// scale, and for every draw list its vertices, indices and commands (clip rectangle, texture, offsets,
// element count, callback). The textures' contents are not in it: the arena's frames use the font
// atlas alone, which stays as the renderer uploaded it. A callback other than Dear ImGui's render-state
// reset and the painter's own could draw anything: a frame with one never counts as the same.
#pragma once

#include <string>

struct ImDrawData;

namespace arena {

class DrawDataPrint {
public:
    // Whether `data` draws exactly what the draw data last given did (false the first time); `data`
    // is kept for the next call either way.
    bool sameAsLast(const ImDrawData& data);
    void forget() { last_.clear(); }

private:
    std::string last_, now_;  // the bytes that decide the picture; two buffers, reused
};

}  // namespace arena
