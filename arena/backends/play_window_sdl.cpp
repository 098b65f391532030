// The live session's window: SDL2 + OpenGL (Mesa) + Dear ImGui's SDL2 and OpenGL2 backends.
//
// Index
//  - keys         SDL key -> PlayKey; the keys Dear ImGui reads as held; Enter; modifiers
//  - open         video, window, context, vsync, backends, font texture
//  - events       SDL events to Dear ImGui and to the game, in frames Dear ImGui can follow
//  - frames       newFrame, present, capture
//
// Traps:
//  - The backends keep their state in the current Dear ImGui context: every call here makes the
//    GUI's context current first.
//  - The OpenGL2 backend is the offscreen renderer's too; its gl* calls reach whichever Mesa
//    context is current on this thread, here the window's.
//  - A click is taken where the button went down (the event's position), not where the mouse is
//    when the frame starts.
#include "arena/platform/process_state.h"
#include "arena/play/play_window.h"

// The arena's headers come before SDL's window-system header: Xlib defines macros such as Bool.
#include "arena/gui/gui.h"
#include "arena/picture/draw_data_render.h"

#include <SDL.h>
#include <SDL_opengl.h>
#include <SDL_syswm.h>
#include <imgui.h>
#include <imgui/backends/imgui_impl_opengl2.h>
#include <imgui/backends/imgui_impl_sdl.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace arena {

// --- keys ---------------------------------------------------------------------------------------

namespace {

std::optional<PlayKey> keyOf(const SDL_Keysym& k) {
    const bool ctrl = (k.mod & KMOD_CTRL) != 0;
    switch (k.sym) {
        case SDLK_F1: return PlayKey::Help;
        case SDLK_F2: return PlayKey::Settings;
        case SDLK_F6: return PlayKey::Console;
        case SDLK_F7: return PlayKey::Variables;
        case SDLK_F12: return PlayKey::Mark;
        case SDLK_ESCAPE: return PlayKey::Close;
        case SDLK_q: return ctrl ? std::optional(PlayKey::Quit) : std::nullopt;
        case SDLK_r: return PlayKey::KickOff;
        case SDLK_b: return PlayKey::Ball;
        case SDLK_m: return PlayKey::Mode;
        case SDLK_c: return PlayKey::Camera;
        case SDLK_PLUS:
        case SDLK_EQUALS:
        case SDLK_KP_PLUS: return PlayKey::SpeedUp;
        case SDLK_MINUS:
        case SDLK_KP_MINUS: return PlayKey::SpeedDown;
        default: return std::nullopt;
    }
}

// Keys Dear ImGui 1.86 reads as held or not at the start of a frame: editing and navigation keys,
// modifiers, and the letters of Ctrl shortcuts. A press and release of one of them within a frame
// (a fast typist, a slow frame, xdotool) would never be seen, so such a release waits for the next
// frame. Text arrives as text events, queued whole, so typing plain letters never waits.
bool readAsHeld(const SDL_Keysym& k) {
    switch (k.scancode) {
        case SDL_SCANCODE_TAB:
        case SDL_SCANCODE_LEFT:
        case SDL_SCANCODE_RIGHT:
        case SDL_SCANCODE_UP:
        case SDL_SCANCODE_DOWN:
        case SDL_SCANCODE_PAGEUP:
        case SDL_SCANCODE_PAGEDOWN:
        case SDL_SCANCODE_HOME:
        case SDL_SCANCODE_END:
        case SDL_SCANCODE_INSERT:
        case SDL_SCANCODE_DELETE:
        case SDL_SCANCODE_BACKSPACE:
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_ESCAPE:
        case SDL_SCANCODE_KP_ENTER:
        case SDL_SCANCODE_LCTRL:
        case SDL_SCANCODE_RCTRL:
        case SDL_SCANCODE_LSHIFT:
        case SDL_SCANCODE_RSHIFT:
        case SDL_SCANCODE_LALT:
        case SDL_SCANCODE_RALT:
        case SDL_SCANCODE_LGUI:
        case SDL_SCANCODE_RGUI: return true;
        case SDL_SCANCODE_A:
        case SDL_SCANCODE_C:
        case SDL_SCANCODE_V:
        case SDL_SCANCODE_X:
        case SDL_SCANCODE_Y:
        case SDL_SCANCODE_Z: return (k.mod & (KMOD_CTRL | KMOD_GUI)) != 0;
        default: return false;
    }
}

bool isModifier(SDL_Scancode code) { return code >= SDL_SCANCODE_LCTRL && code <= SDL_SCANCODE_RGUI; }

// Enter ends the console's line: Dear ImGui gives the keyboard back to the input line in the next
// frame and drops the text typed into that very frame. So the frame after an Enter delivers no
// more than the Enter's release, and what was typed after it comes the frame after that.
bool isEnter(SDL_Scancode code) { return code == SDL_SCANCODE_RETURN || code == SDL_SCANCODE_KP_ENTER; }

// The modifiers as they were at this key event. The backend asks SDL for the modifiers now, which
// is after every event already read: a Ctrl pressed and released within one frame would be lost.
void takeModifiers(ImGuiIO& io, const SDL_Keysym& k) {
    io.KeyCtrl = (k.mod & KMOD_CTRL) != 0;
    io.KeyShift = (k.mod & KMOD_SHIFT) != 0;
    io.KeyAlt = (k.mod & KMOD_ALT) != 0;
    io.KeySuper = (k.mod & KMOD_GUI) != 0;
}

bool haveDisplay() {
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (wayland && *wayland);
}

}  // namespace

struct PlayWindow::Impl {
    Gui* gui = nullptr;
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    bool video = false;
    bool platformBackend = false;
    bool rendererBackend = false;
    bool vsync = false;
    // Events held back to the next frame (see events()).
    std::vector<SDL_Event> heldBack;
    // An Enter was delivered: the next frame delivers up to its release, and what follows waits.
    SDL_Scancode afterEnter = SDL_SCANCODE_UNKNOWN;

    struct Scope {
        ImGuiContext* previous;
        explicit Scope(const Impl& impl) : previous(ImGui::GetCurrentContext()) {
            ImGui::SetCurrentContext(impl.gui->context());
        }
        ~Scope() {
            if (previous) ImGui::SetCurrentContext(previous);
        }
    };

    void close() {
        Scope scope(*this);
        if (rendererBackend) ImGui_ImplOpenGL2_Shutdown();
        if (platformBackend) ImGui_ImplSDL2_Shutdown();
        rendererBackend = platformBackend = false;
        if (context) SDL_GL_DeleteContext(context);
        if (window) SDL_DestroyWindow(window);
        context = nullptr;
        window = nullptr;
        // SDL_Quit, not only the video subsystem: it also closes SDL's D-Bus connection.
        if (video) SDL_Quit();
        video = false;
    }

    void draw() {
        int w = 0, h = 0;
        SDL_GL_GetDrawableSize(window, &w, &h);
        glViewport(0, 0, w, h);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        Scope scope(*this);
        if (ImDrawData* data = ImGui::GetDrawData(); data && data->Valid) renderDrawData(*data);
    }
};

PlayWindow::PlayWindow() : impl_(std::make_unique<Impl>()) {}

PlayWindow::~PlayWindow() { impl_->close(); }

// --- open ---------------------------------------------------------------------------------------

std::unique_ptr<PlayWindow> PlayWindow::open(Gui& gui, Vector2 size, const std::string& title, std::string* error,
                                             bool* noDisplay) {
    std::unique_ptr<PlayWindow> w(new PlayWindow());
    Impl& impl = *w->impl_;
    impl.gui = &gui;
    auto fail = [&](const std::string& why, bool display = false) {
        if (error) *error = why;
        if (noDisplay) *noDisplay = display;
        impl.close();
        return std::unique_ptr<PlayWindow>();
    };
    const char* howToGetOne =
        "run it on a desktop, or under a virtual display: xvfb-run -s \"-screen 0 1920x1080x24\" arena play";
    if (!haveDisplay())
        return fail(std::string("no display to open a window on (DISPLAY is not set); ") + howToGetOne, true);
    // A DISPLAY that names no server would have SDL fall back to a driver nobody sees.
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (!(wayland && *wayland))
        if (const std::string why = arena::platform::displayProblem(); !why.empty()) return fail(why, true);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return fail(std::string("cannot open the display (") + SDL_GetError() + "); " + howToGetOne, true);
    impl.video = true;
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    if (driver && !(asked && *asked) &&
        (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0 ||
         std::strcmp(driver, "evdev") == 0))
        return fail(std::string("no display answered (SDL fell back to its \"") + driver +
                        "\" driver, which shows nothing); " + howToGetOne,
                    true);

    // Dear ImGui's OpenGL2 backend needs the fixed-function pipeline: a 2.1 (compatibility) context.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    impl.window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.X, size.Y,
                                   SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!impl.window) return fail(std::string("cannot open an OpenGL window (") + SDL_GetError() + ")");
    impl.context = SDL_GL_CreateContext(impl.window);
    if (!impl.context) return fail(std::string("no OpenGL context (") + SDL_GetError() + ")");
    if (SDL_GL_MakeCurrent(impl.window, impl.context) != 0)
        return fail(std::string("cannot use the OpenGL context (") + SDL_GetError() + ")");
    impl.vsync = SDL_GL_SetSwapInterval(1) == 0;

    Impl::Scope scope(impl);
    if (!ImGui_ImplSDL2_InitForOpenGL(impl.window, impl.context))
        return fail("Dear ImGui's SDL2 backend did not start");
    impl.platformBackend = true;
    if (!ImGui_ImplOpenGL2_Init()) return fail("Dear ImGui's OpenGL2 backend did not start");
    impl.rendererBackend = true;
    if (!ImGui_ImplOpenGL2_CreateDeviceObjects()) return fail("cannot upload the font atlas");
    return w;
}

bool PlayWindow::vsync() const { return impl_->vsync; }

double PlayWindow::refreshRate() const {
    SDL_DisplayMode mode{};
    return SDL_GetCurrentDisplayMode(0, &mode) == 0 && mode.refresh_rate > 0 ? mode.refresh_rate : 60.0;
}

std::string PlayWindow::renderer() const {
    const GLubyte* r = glGetString(GL_RENDERER);
    return r ? reinterpret_cast<const char*>(r) : "unknown";
}

unsigned long PlayWindow::nativeId() const {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(impl_->window, &info)) return 0;
#if defined(SDL_VIDEO_DRIVER_X11)
    if (info.subsystem == SDL_SYSWM_X11) return static_cast<unsigned long>(info.info.x11.window);
#endif
    return 0;
}

// --- events -------------------------------------------------------------------------------------

PlayInput PlayWindow::events() {
    Impl::Scope scope(*impl_);
    ImGuiIO& io = ImGui::GetIO();
    PlayInput in;
    std::vector<SDL_Event> batch;
    batch.swap(impl_->heldBack);
    for (SDL_Event e; SDL_PollEvent(&e);) batch.push_back(e);
    const SDL_Scancode enterReleased = impl_->afterEnter;
    impl_->afterEnter = SDL_SCANCODE_UNKNOWN;
    std::vector<SDL_Scancode> pressed;  // keys read as held, pressed in this frame
    // A shortcut key went down in this frame. Dear ImGui reads the modifiers once a frame, so a
    // modifier pressed or released after it (Ctrl let go before the A of Ctrl+A, as people often
    // do) waits for the next frame: else the frame shows a plain A and the select-all is lost.
    bool shortcut = false;
    bool rest = false;  // the rest of the batch waits for the next frame
    for (const SDL_Event& e : batch) {
        if (rest) {
            impl_->heldBack.push_back(e);
            continue;
        }
        const bool key = e.type == SDL_KEYDOWN || e.type == SDL_KEYUP;
        const SDL_Scancode code = key ? e.key.keysym.scancode : SDL_SCANCODE_UNKNOWN;  // other events hold no key
        if ((e.type == SDL_KEYUP && std::find(pressed.begin(), pressed.end(), code) != pressed.end()) ||
            (key && shortcut && isModifier(code))) {
            impl_->heldBack.push_back(e);
            rest = true;  // what follows waits with it, so that the order stays as typed
            continue;
        }
        if (e.type == SDL_KEYDOWN && readAsHeld(e.key.keysym)) {
            pressed.push_back(code);
            shortcut = shortcut || !isModifier(code);
        }
        ImGui_ImplSDL2_ProcessEvent(&e);
        switch (e.type) {
            case SDL_QUIT: in.quit = true; break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_CLOSE) in.quit = true;
                break;
            case SDL_KEYDOWN:
                takeModifiers(io, e.key.keysym);
                if (e.key.repeat == 0 || e.key.keysym.sym == SDLK_PLUS || e.key.keysym.sym == SDLK_MINUS ||
                    e.key.keysym.sym == SDLK_EQUALS)
                    if (std::optional<PlayKey> k = keyOf(e.key.keysym)) in.keys.push_back(*k);
                if (isEnter(code) && e.key.repeat == 0) {
                    impl_->afterEnter = code;
                    rest = true;
                }
                break;
            case SDL_KEYUP:
                takeModifiers(io, e.key.keysym);
                if (enterReleased != SDL_SCANCODE_UNKNOWN && code == enterReleased) rest = true;
                break;
            case SDL_MOUSEBUTTONDOWN:
                if (e.button.button == SDL_BUTTON_LEFT)
                    in.clicks.push_back({static_cast<float>(e.button.x), static_cast<float>(e.button.y)});
                break;
            case SDL_MOUSEWHEEL: in.wheel += e.wheel.y > 0 ? 1 : e.wheel.y < 0 ? -1 : 0; break;
            case SDL_MOUSEMOTION:
                if (e.motion.state & SDL_BUTTON_RMASK) {
                    in.lookX += static_cast<float>(e.motion.xrel);
                    in.lookY += static_cast<float>(e.motion.yrel);
                }
                break;
            default: break;
        }
    }
    const Uint8* held = SDL_GetKeyboardState(nullptr);
    in.forward = static_cast<float>(held[SDL_SCANCODE_W] - held[SDL_SCANCODE_S]);
    in.right = static_cast<float>(held[SDL_SCANCODE_D] - held[SDL_SCANCODE_A]);
    in.up = static_cast<float>(held[SDL_SCANCODE_E] - held[SDL_SCANCODE_Q]);
    in.fast = held[SDL_SCANCODE_LSHIFT] || held[SDL_SCANCODE_RSHIFT];
    return in;
}

// --- frames -------------------------------------------------------------------------------------

void PlayWindow::newFrame() {
    Impl::Scope scope(*impl_);
    ImGui_ImplOpenGL2_NewFrame();
    ImGui_ImplSDL2_NewFrame();
}

void PlayWindow::present() {
    impl_->draw();
    SDL_GL_SwapWindow(impl_->window);
}

Image PlayWindow::capture() {
    impl_->draw();
    glFinish();
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(impl_->window, &w, &h);
    Image image;
    if (w <= 0 || h <= 0) return image;
    std::vector<uint8_t> bottomUp(static_cast<size_t>(w) * h * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    image.width = w;
    image.height = h;
    image.rgba.resize(bottomUp.size());
    const size_t row = static_cast<size_t>(w) * 4;
    for (int y = 0; y < h; ++y) std::memcpy(image.rgba.data() + row * y, bottomUp.data() + row * (h - 1 - y), row);
    for (size_t i = 3; i < image.rgba.size(); i += 4) image.rgba[i] = 255;  // a screen is opaque
    return image;
}

}  // namespace arena
