// The live session's window, as the session sees it. The backend is chosen by the build, one folder
// each: backends/play_window_sdl.cpp (SDL2 with an OpenGL context from Mesa, Dear ImGui's SDL2 and
// OpenGL2 backends in the arena's GUI context) and backends/play_window_none.cpp (no window system:
// opening says so).
//
// Index
//  - PlayInput    what one batch of window events asked of the session
//  - PlayWindow   open, events, frame start, presenting the finished GUI frame, reading it back
//
// The window shows exactly what the pictures show: the frame's draw data, which holds the painted
// world, the plugins' canvas calls and every GUI window, drawn by the same OpenGL2 backend that the
// offscreen renderer uses. Only the target differs (a window here, a buffer there).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "arena/picture/image.h"
#include "host/types.h"

namespace arena {

class Gui;

// Keys the session reacts to, whatever the keyboard layout's key codes.
enum class PlayKey {
    Help,
    Settings,
    Console,
    Variables,
    Quit,
    Close,
    Mark,  // host
    KickOff,
    Ball,
    Mode,
    Camera,
    SpeedUp,
    SpeedDown,  // game
};

struct PlayInput {
    bool quit = false;          // the window was closed
    std::vector<PlayKey> keys;  // pressed, in order
    struct Click {
        float x, y;
    };
    std::vector<Click> clicks;         // left button presses, window pixels
    int wheel = 0;                     // wheel steps, up positive
    float lookX = 0.0f, lookY = 0.0f;  // mouse motion while the right button is held
    // Held now (free camera flight): forward/back, right/left, up/down, fast.
    float forward = 0.0f, right = 0.0f, up = 0.0f;
    bool fast = false;
};

class PlayWindow {
public:
    // Opens the window with an OpenGL context and installs the backends into the GUI's context.
    // Null with a one-line reason in *error (no display, no OpenGL, ...) and *noDisplay set when
    // the cause is that there is no display to open a window on.
    static std::unique_ptr<PlayWindow> open(Gui& gui, Vector2 size, const std::string& title, std::string* error,
                                            bool* noDisplay = nullptr);
    ~PlayWindow();
    PlayWindow(const PlayWindow&) = delete;
    PlayWindow& operator=(const PlayWindow&) = delete;

    // Reads the window's events, hands them to Dear ImGui and returns what the game should see.
    PlayInput events();
    // Before the GUI frame: the backend's display size, mouse position and buttons.
    void newFrame();
    // Draws the last finished GUI frame and shows it.
    void present();
    // The last finished GUI frame as a picture (drawn again into the back buffer and read back).
    Image capture();

    bool vsync() const;              // the display paces the frames
    double refreshRate() const;      // the display's frames per second (60 when it does not say)
    std::string renderer() const;    // OpenGL's renderer string, e.g. "llvmpipe (LLVM 15.0.6, 256 bits)"
    unsigned long nativeId() const;  // the X11 window id (0 when not on X11)

private:
    PlayWindow();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace arena
