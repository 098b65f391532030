// The renderer where the arena has no offscreen OpenGL (the Windows build: Debian has no MinGW build
// of OSMesa). Creating one fails with the reason, so that runs that need pictures say why they
// cannot start; everything without pictures works as on Linux.
#include "arena/renderer.h"

namespace arena {

namespace {

const char* const kNoPictures =
    "this build of the arena has no offscreen OpenGL (no OSMesa for Windows), so it makes no pictures";

}  // namespace

Rgba Image::pixel(int x, int y) const {
    if (!contains(x, y)) return {};
    size_t i = (static_cast<size_t>(y) * width + x) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
}

bool writePng(const std::string&, const Image&, std::string* error) {
    if (error) *error = kNoPictures;
    return false;
}

struct Renderer::Impl {};

std::unique_ptr<Renderer> Renderer::create(Gui&, Vector2, std::string* error) {
    if (error) *error = kNoPictures;
    return nullptr;
}

// Never reached (no Renderer is ever made); defined because the callers' code refers to them.
Renderer::~Renderer() = default;
Vector2 Renderer::size() const { return {}; }
Image Renderer::capture() { return {}; }
bool Renderer::capture(Image&) { return false; }
Image Renderer::renderDrawList(const ImDrawList&, Vector2, Rgba) { return {}; }
unsigned int Renderer::createTexture(const Image&) { return 0; }
void Renderer::destroyTexture(unsigned int) {}

}  // namespace arena
