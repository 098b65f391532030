// The session's frames in the live window.
#include "arena/play/window_sink.h"

#include <chrono>
#include <thread>

#include "arena/base/clock.h"

namespace arena {

WindowSink::WindowSink(PlayWindow& window, FrameTimes& times, Host host)
    : window_(window), times_(times), host_(std::move(host)) {}

// Pins this game time to the current wall clock. Calling it again restarts the schedule, dropping
// any lag built up so far.
void WindowSink::paceByGameTime(double gameTime) {
    paced_ = true;
    wallStart_ = wallSeconds();
    gameStart_ = gameTime;
}

void WindowSink::beginFrame() {
    frameStart_ = wallSeconds();
    input_ = window_.events();
    if (host_.input) host_.input(input_);
}

bool WindowSink::runFrame(Arena& arena, double seconds, bool) {
    window_.newFrame();
    arena.frame(seconds, true);
    return true;
}

void WindowSink::endFrame(Arena& arena, double seconds) {
    if (!paced_) {
        window_.present();
        if (host_.afterShow) host_.afterShow();
        return;
    }
    // With wallStart_ 100, gameStart_ 5 and game time 5.5, the frame is due at 100.5; at 100.48 it
    // sleeps 0.02 s.
    const double due = wallStart_ + (arena.time() - gameStart_);
    const double ahead = due - wallSeconds();
    if (ahead > 0.0) std::this_thread::sleep_for(std::chrono::duration<double>(ahead));
    // A frame late by its own length or more is not drawn, so the game can catch up, unless 0.25 s
    // have passed without a picture.
    const bool shown = ahead > -seconds || wallSeconds() - lastShown_ > 0.25;
    if (shown) {
        window_.present();
        lastShown_ = wallSeconds();
    }
    if (host_.afterShow) host_.afterShow();
    const double end = wallSeconds();
    times_.work.add(end - frameStart_);
    // The time between pictures shown: what a person sees of the frame rate.
    if (shown) {
        // Skipped frames leave lastFrameEnd_ alone, so the next interval spans them too.
        times_.interval.add(end - (lastFrameEnd_ > 0.0 ? lastFrameEnd_ : frameStart_));
        lastFrameEnd_ = end;
    }
}

}  // namespace arena
