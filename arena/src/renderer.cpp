// Offscreen rendering: OSMesa + Dear ImGui's OpenGL2 backend, PNG output.
//
// Index
//  - Image, writePng
//  - Renderer::create     context (rows top first), backend, font texture
//  - renderData           clear, draw with alpha kept opaque, one copy into the picture
//  - textures
//
// Traps:
//  - Dear ImGui's OpenGL2 backend keeps its state in the current Dear ImGui context, so every call
//    into it first makes the GUI's context current (and restores the caller's afterwards).
//  - The font atlas texture must exist before a frame starts: draw lists take the atlas's texture id
//    when they are first used in a frame.
#include "arena/renderer.h"

#include <GL/osmesa.h>
#include <imgui.h>
#include <imgui/backends/imgui_impl_opengl2.h>

#include "arena/gui.h"
#include "arena/png_writer.h"

namespace arena {

// --- Image, writePng ----------------------------------------------------------------------------

Rgba Image::pixel(int x, int y) const {
    if (!contains(x, y)) return {};
    size_t i = (static_cast<size_t>(y) * width + x) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
}

bool writePng(const std::string& path, const Image& image, std::string* error) {
    if (image.width <= 0 || image.height <= 0 ||
        image.rgba.size() != static_cast<size_t>(image.width) * image.height * 4) {
        if (error) *error = "empty picture";
        return false;
    }
    return writePng(path, image.rgba.data(), image.width, image.height, error);
}

// --- Renderer -----------------------------------------------------------------------------------

struct Renderer::Impl {
    Gui* gui = nullptr;
    OSMesaContext context = nullptr;
    Vector2 size{};
    std::vector<uint8_t> buffer;  // OSMesa's colour buffer
    bool backend = false;

    // Makes both the OpenGL context (on a buffer of `bufferSize`) and the GUI's Dear ImGui context
    // current; the destructor restores the caller's Dear ImGui context.
    struct Scope {
        ImGuiContext* previous;
        explicit Scope(Impl& impl) : previous(ImGui::GetCurrentContext()) {
            ImGui::SetCurrentContext(impl.gui->context());
        }
        ~Scope() {
            if (previous) ImGui::SetCurrentContext(previous);
        }
    };

    bool bind(Vector2 bufferSize) {
        size_t bytes = static_cast<size_t>(bufferSize.X) * bufferSize.Y * 4;
        if (buffer.size() < bytes) buffer.resize(bytes);
        return OSMesaMakeCurrent(context, buffer.data(), GL_UNSIGNED_BYTE, bufferSize.X, bufferSize.Y);
    }
};

Renderer::Renderer() : impl_(std::make_unique<Impl>()) {}

std::unique_ptr<Renderer> Renderer::create(Gui& gui, Vector2 size, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return std::unique_ptr<Renderer>();
    };
    if (size.X <= 0 || size.Y <= 0 || size.X > 16384 || size.Y > 16384)
        return fail("picture size must be between 1x1 and 16384x16384");
    std::unique_ptr<Renderer> r(new Renderer());
    Impl& impl = *r->impl_;
    impl.gui = &gui;
    impl.size = size;
    const int attributes[] = {OSMESA_FORMAT, OSMESA_RGBA, OSMESA_DEPTH_BITS, 0, OSMESA_STENCIL_BITS, 0,
                              OSMESA_ACCUM_BITS, 0, OSMESA_PROFILE, OSMESA_COMPAT_PROFILE, 0};
    impl.context = OSMesaCreateContextAttribs(attributes, nullptr);
    if (!impl.context) impl.context = OSMesaCreateContextExt(OSMESA_RGBA, 0, 0, 0, nullptr);
    if (!impl.context) return fail("OSMesa cannot create an OpenGL context");
    if (!impl.bind(size)) return fail("OSMesa cannot bind a " + std::to_string(size.X) + "x" + std::to_string(size.Y) + " buffer");
    // The buffer's first row is the picture's top row, so reading it back needs no flip.
    OSMesaPixelStore(OSMESA_Y_UP, 0);

    Impl::Scope scope(impl);
    if (!ImGui_ImplOpenGL2_Init()) return fail("Dear ImGui's OpenGL2 backend did not start");
    impl.backend = true;
    if (!ImGui_ImplOpenGL2_CreateDeviceObjects()) return fail("cannot upload the font atlas");
    return r;
}

Renderer::~Renderer() {
    if (!impl_) return;
    if (impl_->context) {
        impl_->bind(impl_->size);
        if (impl_->backend) {
            Impl::Scope scope(*impl_);
            ImGui_ImplOpenGL2_Shutdown();
        }
        OSMesaMakeCurrent(nullptr, nullptr, 0, 0, 0);
        OSMesaDestroyContext(impl_->context);
    }
}

Vector2 Renderer::size() const { return impl_->size; }

// --- rendering ----------------------------------------------------------------------------------

bool Renderer::renderData(ImDrawData& data, Vector2 size, Rgba clear, Image& image) {
    if (!impl_->bind(size)) return false;
    Impl::Scope scope(*impl_);
    glViewport(0, 0, size.X, size.Y);
    // A screen is opaque. The backend blends alpha like colour (a*a + d*(1-a)), which would leave
    // the alpha below 1 wherever something translucent was drawn, and a viewer would show those
    // pixels lighter, over its own background. So the buffer is cleared opaque and drawing leaves
    // alpha alone; colour blending reads only the source alpha, so the colours are unchanged.
    glClearColor(clear.r / 255.0f, clear.g / 255.0f, clear.b / 255.0f, 1.0f);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
    ImGui_ImplOpenGL2_RenderDrawData(&data);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glFinish();

    // The buffer is already the picture (top row first, opaque): one copy, no zeroing first, and
    // into the picture's own storage when it is large enough.
    image.width = size.X;
    image.height = size.Y;
    const size_t bytes = static_cast<size_t>(size.X) * size.Y * 4;
    image.rgba.assign(impl_->buffer.begin(), impl_->buffer.begin() + static_cast<std::ptrdiff_t>(bytes));
    return true;
}

Image Renderer::capture() {
    Image image;
    capture(image);
    return image;
}

bool Renderer::capture(Image& into) {
    Impl::Scope scope(*impl_);
    ImDrawData* data = ImGui::GetDrawData();
    if (!data || !data->Valid) return false;
    // The backend maps DisplayPos..DisplayPos+DisplaySize onto the viewport; the display size is the
    // canvas size, the same as ours.
    return renderData(*data, impl_->size, {0, 0, 0, 255}, into);
}

Image Renderer::renderDrawList(const ImDrawList& drawList, Vector2 size, Rgba clear) {
    if (size.X <= 0 || size.Y <= 0 || size.X > 16384 || size.Y > 16384) return {};
    ImDrawData data;
    ImDrawList* lists[] = {const_cast<ImDrawList*>(&drawList)};
    data.Valid = true;
    data.CmdLists = lists;
    data.CmdListsCount = 1;
    data.TotalVtxCount = drawList.VtxBuffer.Size;
    data.TotalIdxCount = drawList.IdxBuffer.Size;
    data.DisplayPos = ImVec2(0.0f, 0.0f);
    data.DisplaySize = ImVec2(static_cast<float>(size.X), static_cast<float>(size.Y));
    data.FramebufferScale = ImVec2(1.0f, 1.0f);
    Image image;
    renderData(data, size, clear, image);
    return image;
}

// --- textures -----------------------------------------------------------------------------------

unsigned int Renderer::createTexture(const Image& image) {
    if (image.width <= 0 || image.height <= 0) return 0;
    impl_->bind(impl_->size);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, image.width, image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, image.rgba.data());
    return texture;
}

void Renderer::destroyTexture(unsigned int texture) {
    if (!texture) return;
    impl_->bind(impl_->size);
    GLuint t = texture;
    glDeleteTextures(1, &t);
}

}  // namespace arena
