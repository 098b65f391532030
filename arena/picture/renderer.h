// Turning the arena's frames into pictures: offscreen OpenGL (OSMesa on Linux, WGL with a framebuffer
// object on Windows) + Dear ImGui's OpenGL2 backend.
//
// Index
//  - Renderer   one offscreen OpenGL context; renders a finished Dear ImGui frame or a draw list of our own
//
// The picture is exactly what the frame's draw lists hold: the world (painted into the background
// draw list), the plugins' canvas calls on top of it, and the GUI windows. There is no other drawing
// path, so what a test reads from a picture is what a user would see.
#pragma once

#include <memory>
#include <string>

#include "arena/picture/draw_print.h"
#include "arena/picture/image.h"
#include "host/types.h"

struct ImDrawList;
struct ImDrawData;

namespace arena {

class Gui;

class Renderer {
public:
    // Creates the OpenGL context and installs Dear ImGui's OpenGL2 backend in the GUI's context
    // (uploading its font atlas). Null with the reason in *error when there is no offscreen OpenGL.
    // The renderer must be destroyed before the Gui.
    static std::unique_ptr<Renderer> create(Gui& gui, Vector2 size, std::string* error = nullptr);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    Vector2 size() const;

    // The last finished GUI frame (Gui::endFrame has run), as a picture of the renderer's size.
    Image capture();
    // The same into `into`, reusing its storage: no allocation when it held a picture of this size.
    // False (and `into` unchanged) when there is no finished frame.
    bool capture(Image& into);
    // Whether the last finished GUI frame draws exactly what `print` last saw (then its picture is the
    // picture captured of that frame); `print` keeps this frame's drawing. False when there is none.
    bool drawsAsBefore(DrawDataPrint& print);
    // A draw list of our own (for example the contact sheet) on a picture of any size, over `clear`.
    // The draw list must use the GUI's draw-list data (fonts) and textures made by createTexture.
    Image renderDrawList(const ImDrawList& drawList, Vector2 size, Rgba clear);

    // A picture as an OpenGL texture, for drawing it into a draw list (ImTextureID is the id).
    unsigned int createTexture(const Image& image);
    void destroyTexture(unsigned int texture);

private:
    Renderer();
    struct Impl;
    std::unique_ptr<Impl> impl_;
    bool renderData(ImDrawData& data, Vector2 size, Rgba clear, Image& image);
};

}  // namespace arena
