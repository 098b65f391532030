// The offscreen OpenGL surface on Windows: WGL and a framebuffer object.
//
// Index
//  - window        a hidden window of our own class, only there to carry a pixel format
//  - context       pixel format, wglCreateContext, the framebuffer-object entry points
//  - surface       one colour renderbuffer of the picture's size, made or resized on bind
//  - read-back     glReadPixels (rows bottom first), flipped in place
//
// Traps:
//  - The window is never shown and its size does not matter: everything is drawn into the
//    framebuffer object, so the picture is the same whatever the screen (Xvfb under Wine, a desktop
//    or none visible at all).
//  - opengl32.dll exports OpenGL 1.1 only. Framebuffer objects (OpenGL 3.0) come from
//    wglGetProcAddress, which answers only while a context is current.
#include <windows.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>

#include "arena/picture/offscreen_gl.h"
#include "arena/platform/windows/platform_windows.h"

namespace arena {

namespace {

// "what failed: the system's reason", from GetLastError.
std::string lastErrorText(const char* what) {
    return std::string(what) + " failed: " + windows::systemMessage(GetLastError());
}

// --- window -------------------------------------------------------------------------------------

const wchar_t kWindowClass[] = L"TrevantoArenaOffscreenGl";

// Registered once per process; a class that is already there (another renderer made it) is fine.
bool registerWindowClass() {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_OWNDC;  // the context keeps the window's device context for its whole life
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kWindowClass;
    return RegisterClassExW(&wc) || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

// --- framebuffer-object entry points ------------------------------------------------------------

struct FramebufferCalls {
    PFNGLGENFRAMEBUFFERSPROC genFramebuffers = nullptr;
    PFNGLDELETEFRAMEBUFFERSPROC deleteFramebuffers = nullptr;
    PFNGLBINDFRAMEBUFFERPROC bindFramebuffer = nullptr;
    PFNGLFRAMEBUFFERRENDERBUFFERPROC framebufferRenderbuffer = nullptr;
    PFNGLCHECKFRAMEBUFFERSTATUSPROC checkFramebufferStatus = nullptr;
    PFNGLGENRENDERBUFFERSPROC genRenderbuffers = nullptr;
    PFNGLDELETERENDERBUFFERSPROC deleteRenderbuffers = nullptr;
    PFNGLBINDRENDERBUFFERPROC bindRenderbuffer = nullptr;
    PFNGLRENDERBUFFERSTORAGEPROC renderbufferStorage = nullptr;

    template <typename F>
    static bool find(F& call, const char* name) {
        call = reinterpret_cast<F>(reinterpret_cast<void*>(wglGetProcAddress(name)));
        return call != nullptr;
    }
    bool load() {
        return find(genFramebuffers, "glGenFramebuffers") && find(deleteFramebuffers, "glDeleteFramebuffers") &&
               find(bindFramebuffer, "glBindFramebuffer") &&
               find(framebufferRenderbuffer, "glFramebufferRenderbuffer") &&
               find(checkFramebufferStatus, "glCheckFramebufferStatus") &&
               find(genRenderbuffers, "glGenRenderbuffers") && find(deleteRenderbuffers, "glDeleteRenderbuffers") &&
               find(bindRenderbuffer, "glBindRenderbuffer") && find(renderbufferStorage, "glRenderbufferStorage");
    }
};

}  // namespace

struct OffscreenGl::Impl {
    HWND window = nullptr;
    HDC dc = nullptr;
    HGLRC context = nullptr;
    FramebufferCalls fbo;
    GLuint framebuffer = 0;
    GLuint colour = 0;
    Vector2 surface{};  // the colour renderbuffer's size; 0x0 until the first bind

    bool makeCurrent() { return wglGetCurrentContext() == context || wglMakeCurrent(dc, context); }
};

OffscreenGl::OffscreenGl() : impl_(std::make_unique<Impl>()) {}

// --- context ------------------------------------------------------------------------------------

std::unique_ptr<OffscreenGl> OffscreenGl::create(Vector2 size, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = "cannot create an OpenGL context: " + why;
        return std::unique_ptr<OffscreenGl>();
    };
    std::unique_ptr<OffscreenGl> gl(new OffscreenGl());
    Impl& impl = *gl->impl_;
    if (!registerWindowClass()) return fail(lastErrorText("RegisterClassExW"));
    impl.window = CreateWindowExW(0, kWindowClass, L"arena pictures", WS_POPUP, 0, 0, 16, 16, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    if (!impl.window) return fail(lastErrorText("CreateWindowExW"));
    impl.dc = GetDC(impl.window);
    if (!impl.dc) return fail(lastErrorText("GetDC"));

    PIXELFORMATDESCRIPTOR pfd{};
    pfd.nSize = sizeof pfd;
    pfd.nVersion = 1;
    pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL;
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cColorBits = 32;
    pfd.cAlphaBits = 8;
    pfd.iLayerType = PFD_MAIN_PLANE;
    const int format = ChoosePixelFormat(impl.dc, &pfd);
    if (!format) return fail(lastErrorText("ChoosePixelFormat") + " (is there an X display for Wine?)");
    if (!SetPixelFormat(impl.dc, format, &pfd)) return fail(lastErrorText("SetPixelFormat"));
    impl.context = wglCreateContext(impl.dc);
    if (!impl.context) return fail(lastErrorText("wglCreateContext"));
    if (!wglMakeCurrent(impl.dc, impl.context)) return fail(lastErrorText("wglMakeCurrent"));
    if (!impl.fbo.load()) return fail("this OpenGL has no framebuffer objects (OpenGL 3.0)");

    impl.fbo.genFramebuffers(1, &impl.framebuffer);
    impl.fbo.genRenderbuffers(1, &impl.colour);
    if (!gl->bind(size)) return fail("no " + std::to_string(size.X) + "x" + std::to_string(size.Y) + " framebuffer");
    return gl;
}

OffscreenGl::~OffscreenGl() {
    if (impl_->context) {
        if (impl_->makeCurrent() && impl_->framebuffer) {
            impl_->fbo.bindFramebuffer(GL_FRAMEBUFFER, 0);
            impl_->fbo.deleteFramebuffers(1, &impl_->framebuffer);
            impl_->fbo.deleteRenderbuffers(1, &impl_->colour);
        }
        wglMakeCurrent(nullptr, nullptr);
        wglDeleteContext(impl_->context);
    }
    if (impl_->dc) ReleaseDC(impl_->window, impl_->dc);
    if (impl_->window) DestroyWindow(impl_->window);
}

// --- surface ------------------------------------------------------------------------------------

bool OffscreenGl::bind(Vector2 size) {
    Impl& impl = *impl_;
    if (!impl.makeCurrent()) return false;
    impl.fbo.bindFramebuffer(GL_FRAMEBUFFER, impl.framebuffer);
    if (impl.surface.X == size.X && impl.surface.Y == size.Y) return true;
    impl.fbo.bindRenderbuffer(GL_RENDERBUFFER, impl.colour);
    impl.fbo.renderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, size.X, size.Y);
    impl.fbo.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, impl.colour);
    if (impl.fbo.checkFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        impl.surface = {};
        return false;
    }
    impl.surface = size;
    return true;
}

// --- read-back ----------------------------------------------------------------------------------

void OffscreenGl::read(Vector2 size, std::vector<uint8_t>& rgba) {
    const size_t stride = static_cast<size_t>(size.X) * 4;
    rgba.resize(stride * size.Y);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glReadPixels(0, 0, size.X, size.Y, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // OpenGL's first row is the bottom one; the picture's is the top one.
    for (size_t top = 0, bottom = static_cast<size_t>(size.Y) - 1; top < bottom; ++top, --bottom)
        std::swap_ranges(rgba.begin() + static_cast<std::ptrdiff_t>(top * stride),
                         rgba.begin() + static_cast<std::ptrdiff_t>((top + 1) * stride),
                         rgba.begin() + static_cast<std::ptrdiff_t>(bottom * stride));
}

}  // namespace arena
