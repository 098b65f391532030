// The session's frames in the live window: the FrameSink of `arena play` (session/session.h).
//
// A frame: the window's events (the host's keys work in every frame, whoever drives), the GUI
// frame's input, the arena frame painted, then the picture shown and the watched modules polled.
// While a scenario's steps drive the session (paceByGameTime), each frame is shown when game time
// reaches it in real time; a frame that falls behind is not shown (at least four pictures a second
// are), so the scenario keeps its frame rate and real speed however fast the display draws.
#pragma once

#include <functional>

#include "arena/play/play_report.h"
#include "arena/play/play_window.h"
#include "arena/session/session.h"

namespace arena {

class WindowSink : public FrameSink {
public:
    struct Host {
        std::function<void(const PlayInput&)> input;  // the window's events, as each frame reads them
        std::function<void()> afterShow;              // after the picture: watched modules polled
        std::function<bool()> ended;                  // the person ended the session
    };
    // `times`: a paced frame's work and the time between the pictures it shows (the live driver
    // measures its own frames).
    WindowSink(PlayWindow& window, FrameTimes& times, Host host);

    // The frame's input, for the live driver: its game controls follow the arena frame.
    const PlayInput& input() const { return input_; }
    // From now on, frames are shown at the pace of game time (a scenario plays); or every one.
    void paceByGameTime(double gameTime);
    void showEveryFrame() { paced_ = false; }

    void beginFrame() override;
    bool runFrame(Arena& arena, double seconds, bool paint) override;
    void endFrame(Arena& arena, double seconds) override;
    Image capture() override { return window_.capture(); }
    bool offscreen() const override { return false; }
    bool ended() const override { return host_.ended && host_.ended(); }

private:
    PlayWindow& window_;
    FrameTimes& times_;
    Host host_;
    PlayInput input_;
    bool paced_ = false;
    double wallStart_ = 0.0, gameStart_ = 0.0;                        // when the pacing began
    double lastShown_ = 0.0, lastFrameEnd_ = 0.0, frameStart_ = 0.0;  // wall clock
};

}  // namespace arena
