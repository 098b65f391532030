// The offscreen OpenGL surface on Linux: an OSMesa context drawing into a buffer of ours, rows top
// first, so that reading the picture is one copy.
#include <GL/osmesa.h>

#include "arena/picture/offscreen_gl.h"

namespace arena {

struct OffscreenGl::Impl {
    OSMesaContext context = nullptr;
    std::vector<uint8_t> buffer;  // OSMesa's colour buffer; it only grows
};

OffscreenGl::OffscreenGl() : impl_(std::make_unique<Impl>()) {}

std::unique_ptr<OffscreenGl> OffscreenGl::create(Vector2 size, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return std::unique_ptr<OffscreenGl>();
    };
    std::unique_ptr<OffscreenGl> gl(new OffscreenGl());
    const int attributes[] = {OSMESA_FORMAT,
                              OSMESA_RGBA,
                              OSMESA_DEPTH_BITS,
                              0,
                              OSMESA_STENCIL_BITS,
                              0,
                              OSMESA_ACCUM_BITS,
                              0,
                              OSMESA_PROFILE,
                              OSMESA_COMPAT_PROFILE,
                              0};
    gl->impl_->context = OSMesaCreateContextAttribs(attributes, nullptr);
    if (!gl->impl_->context) gl->impl_->context = OSMesaCreateContextExt(OSMESA_RGBA, 0, 0, 0, nullptr);
    if (!gl->impl_->context) return fail("OSMesa cannot create an OpenGL context");
    if (!gl->bind(size))
        return fail("OSMesa cannot bind a " + std::to_string(size.X) + "x" + std::to_string(size.Y) + " buffer");
    // The buffer's first row is the picture's top row, so reading it back needs no flip.
    OSMesaPixelStore(OSMESA_Y_UP, 0);
    return gl;
}

OffscreenGl::~OffscreenGl() {
    if (!impl_->context) return;
    OSMesaMakeCurrent(nullptr, nullptr, 0, 0, 0);
    OSMesaDestroyContext(impl_->context);
}

bool OffscreenGl::bind(Vector2 size) {
    const size_t bytes = static_cast<size_t>(size.X) * size.Y * 4;
    if (impl_->buffer.size() < bytes) impl_->buffer.resize(bytes);
    return OSMesaMakeCurrent(impl_->context, impl_->buffer.data(), GL_UNSIGNED_BYTE, size.X, size.Y);
}

void OffscreenGl::read(Vector2 size, std::vector<uint8_t>& rgba) {
    // The buffer is already the picture (top row first): one copy, no zeroing first, and into the
    // caller's storage when it is large enough.
    const size_t bytes = static_cast<size_t>(size.X) * size.Y * 4;
    rgba.assign(impl_->buffer.begin(), impl_->buffer.begin() + static_cast<std::ptrdiff_t>(bytes));
}

}  // namespace arena
