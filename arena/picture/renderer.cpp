// Offscreen rendering: Dear ImGui's OpenGL2 backend on the platform's offscreen OpenGL
// (offscreen_gl.h: OSMesa on Linux, WGL on Windows).
//
// Index
//  - Renderer::create     offscreen context, backend, font texture
//  - renderData           clear, draw with alpha kept opaque, read back into the picture
//  - textures
//
// Traps:
//  - Dear ImGui's OpenGL2 backend keeps its state in the current Dear ImGui context, so every call
//    into it first makes the GUI's context current (and restores the caller's afterwards).
//  - The font atlas texture must exist before a frame starts: draw lists take the atlas's texture id
//    when they are first used in a frame.
#include "arena/picture/renderer.h"

#include <GL/gl.h>
#include <imgui.h>
#include <imgui/backends/imgui_impl_opengl2.h>

#include "arena/gui/gui.h"
#include "arena/picture/draw_data_render.h"
#include "arena/picture/offscreen_gl.h"

namespace arena {

// --- Renderer -----------------------------------------------------------------------------------

struct Renderer::Impl {
    Gui* gui = nullptr;
    std::unique_ptr<OffscreenGl> gl;
    Vector2 size{};
    bool backend = false;

    // Makes the GUI's Dear ImGui context current; the destructor restores the caller's.
    struct Scope {
        ImGuiContext* previous;
        explicit Scope(Impl& impl) : previous(ImGui::GetCurrentContext()) {
            ImGui::SetCurrentContext(impl.gui->context());
        }
        ~Scope() {
            if (previous) ImGui::SetCurrentContext(previous);
        }
    };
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
    std::string why;
    impl.gl = OffscreenGl::create(size, &why);
    if (!impl.gl) return fail(why);

    Impl::Scope scope(impl);
    if (!ImGui_ImplOpenGL2_Init()) return fail("Dear ImGui's OpenGL2 backend did not start");
    impl.backend = true;
    if (!ImGui_ImplOpenGL2_CreateDeviceObjects()) return fail("cannot upload the font atlas");
    return r;
}

Renderer::~Renderer() {
    if (!impl_) return;
    if (impl_->gl && impl_->backend && impl_->gl->bind(impl_->size)) {
        Impl::Scope scope(*impl_);
        ImGui_ImplOpenGL2_Shutdown();
    }
}

Vector2 Renderer::size() const { return impl_->size; }

// --- rendering ----------------------------------------------------------------------------------

bool Renderer::renderData(ImDrawData& data, Vector2 size, Rgba clear, Image& image) {
    if (!impl_->gl->bind(size)) return false;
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
    renderDrawData(data);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glFinish();

    image.width = size.X;
    image.height = size.Y;
    impl_->gl->read(size, image.rgba);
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

bool Renderer::drawsAsBefore(DrawDataPrint& print) {
    Impl::Scope scope(*impl_);
    const ImDrawData* data = ImGui::GetDrawData();
    if (!data || !data->Valid) {
        print.forget();
        return false;
    }
    return print.sameAsLast(*data);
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
    impl_->gl->bind(impl_->size);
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
    impl_->gl->bind(impl_->size);
    GLuint t = texture;
    glDeleteTextures(1, &t);
}

}  // namespace arena
