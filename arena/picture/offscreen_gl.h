// The offscreen OpenGL surface the renderer draws pictures into: one per platform.
//
//  - Linux:   OSMesa draws into a buffer of ours (backends/offscreen_gl_osmesa.cpp)
//  - Windows: a hidden window's WGL context draws into a framebuffer object of the picture's size
//             (backends/offscreen_gl_wgl.cpp); the window is only there to make the
//             context, so the picture never depends on a screen
//
// Both give an OpenGL context with the fixed-function pipeline Dear ImGui's OpenGL2 backend uses,
// drawing 8-bit RGBA with no depth or stencil buffer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/types.h"

namespace arena {

class OffscreenGl {
public:
    // Null with the reason in *error when there is no OpenGL to be had.
    static std::unique_ptr<OffscreenGl> create(Vector2 size, std::string* error);
    ~OffscreenGl();
    OffscreenGl(const OffscreenGl&) = delete;
    OffscreenGl& operator=(const OffscreenGl&) = delete;

    // Makes the context current, drawing into a surface of `size` (made or resized as needed).
    bool bind(Vector2 size);
    // The pixels drawn since bind(size), top row first, into `rgba` (resized to size.X*size.Y*4).
    // Call glFinish first.
    void read(Vector2 size, std::vector<uint8_t>& rgba);

private:
    OffscreenGl();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace arena
