// One session under `arena run` and `arena play`: the arena, the frame step, and what a session
// accumulates. Drivers feed it (the script driver, scenario/scenario_run.h; the live driver,
// play/); its frames go to a FrameSink (offscreen pictures, or the live window); listeners hook its
// events the way Dear ImGui's context hooks do (the recorder, the video, the live status line).
//
// Index
//  - SessionLog              what a session accumulates: timeline, snapshots, problems, frame
//                            times, console lines the timeline does not hold, the final state
//  - FrameSink, OffscreenSink where frames go
//  - SessionEvent            the events, in the order a frame raises them
//  - SessionHook, SessionEventData
//  - Session                 the frame step (runFrame, endFrame, look, drainConsole), hooks, say
//
// Traps:
//  - The order of the events is a listener's protocol (the recorder's lines follow it), so it is
//    fixed here and nowhere else: a driver raises only ActionBegin, ActionEnd, InputEnd and Check,
//    between the calls the comments below name.
//  - Listeners run in the order they were added. A listener that writes what another one leaves
//    (the live state file after the recording) is added after it. No listener adds or removes
//    listeners while it is called (a driver removes its own when it ends, between frames).
#pragma once

#include <cstddef>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "arena/core/arena.h"
#include "arena/picture/renderer.h"
#include "arena/session/drawing_observer.h"
#include "arena/session/final_state.h"
#include "arena/session/goal_tracker.h"
#include "arena/session/report.h"
#include "arena/session/time_summary.h"
#include "arena/session/timeline.h"

namespace arena {

// Errors from the console (a plugin's, a settings file's) listed one by one among the problems.
inline constexpr std::size_t kMaxConsoleProblems = 1000;

// (SnapshotInfo, the snapshots' entry of the report, is report.h's.)
struct SessionLog {
    std::vector<TimelineEvent> timeline;
    std::vector<SnapshotInfo> snapshots;  // the pictures a driver took, in order
    std::vector<std::string> problems;    // plugin errors, lost writes, timeout: each fails a run
    TimeSummary pluginFrameSeconds;       // wall time of the plugins' drawables, frame by frame
    // Console lines the timeline does not hold (a flood beyond the console's bound), and their text.
    std::size_t consoleDropped = 0, consoleDroppedBytes = 0;
    // The end: the last frame, the world, the plugins loaded before unloading, and the console's
    // values after it.
    FinalState end;
};

// Where a session's frames go.
class FrameSink {
public:
    virtual ~FrameSink() = default;
    // Before the frame's listeners hear of it: a window reads its input here.
    virtual void beginFrame() {}
    // Runs the arena's frame of `seconds`, painted when `paint` (a sink that shows every frame
    // paints them all). Returns whether it was painted.
    virtual bool runFrame(Arena& arena, double seconds, bool paint) = 0;
    // The frame, looked at and its input applied, goes out: a window shows it.
    virtual void endFrame(Arena&, double /*seconds*/) {}
    // The picture of the last painted frame; an empty image when it cannot be made.
    virtual Image capture() = 0;
    // Whether the pictures are the offscreen renderer's, the ones goldens are made of.
    virtual bool offscreen() const = 0;
    // Whether the person ended the session (a window closed, a signal): a driver stops.
    virtual bool ended() const { return false; }
};

// Pictures made offscreen, only of the frames that ask for paint.
class OffscreenSink : public FrameSink {
public:
    explicit OffscreenSink(Renderer& renderer) : renderer_(renderer) {}
    bool runFrame(Arena& arena, double seconds, bool paint) override {
        arena.frame(seconds, paint);
        return paint;
    }
    Image capture() override { return renderer_.capture(); }
    bool offscreen() const override { return true; }

private:
    Renderer& renderer_;
};

// A session's events, in the order one frame raises them:
//   FrameBegin    the sink has read its input; the arena frame is next. A listener may ask for the
//                 frame to be painted (SessionEventData::paint).
//   FrameRan      the arena frame ran (clock, physics, timeouts, drawables, GUI pass); nothing has
//                 looked at it yet. The video takes its picture here.
//   Seen          while the session looks: a goal or target the frame shows, as the tracker saw
//                 it, then the ball going into the net, as the world had it (once for each; also
//                 when a driver looks without a frame of its own).
//   FrameLooked   the session has looked: the console drained into the timeline, the observation
//                 and its goals and targets taken.
//   ActionBegin   (the live driver) a game action from the window's input is about to be applied;
//   ActionEnd     ... it was (SessionEventData::shot: it shot the ball). Once per key or click.
//   InputEnd      (the live driver) the frame's game input is applied.
//   FrameEnd      the sink has the frame (shown, when live; watched modules polled).
//   Check         (the script driver) a check, or a step that failed, was judged: between frames.
enum class SessionEvent { FrameBegin, FrameRan, Seen, FrameLooked, ActionBegin, ActionEnd, InputEnd, FrameEnd, Check };

// What a check found, as a listener hears of it.
struct CheckOutcome {
    int line = 0;
    std::string source, detail;
    bool passed = false;
};

struct SessionEventData {
    double seconds = 0.0;                 // the frame's game seconds (frame events)
    bool paint = false;                   // FrameBegin: the frame is painted (a listener may set it)
    bool shot = false;                    // ActionEnd
    const TimelineEvent* seen = nullptr;  // Seen
    const CheckOutcome* check = nullptr;  // Check
};

class Session;
struct SessionHook {
    SessionEvent type;
    std::function<void(Session&, SessionEventData&)> callback;
};

class Session {
public:
    // The session's arena, and where what it accumulates goes (a run's result holds it).
    Session(std::unique_ptr<Arena> arena, SessionLog& log, FrameSink* sink = nullptr);
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    Arena& arena() { return *arena_; }
    const Arena& arena() const { return *arena_; }
    SessionLog& log;
    void setSink(FrameSink* sink) { sink_ = sink; }
    FrameSink& sink() { return *sink_; }

    // --- the frame step ---------------------------------------------------------------------------
    // A whole frame: runFrame, then endFrame. A driver that applies input between the two calls
    // them itself.
    void frame(double seconds, bool paint);
    // FrameBegin, the arena frame, FrameRan, the look, FrameLooked.
    void runFrame(double seconds, bool paint);
    // The sink's end of the frame, then FrameEnd.
    void endFrame();
    // What the last frame shows: the console drained, the observation, goals and targets into the
    // timeline (Seen for each). Drivers call it after frames the GUI driver ran itself.
    void look();
    // What the console received since the last call joins the timeline (and is echoed, with
    // `echo`), bounded twice: the console keeps only its latest lines, the timeline the first
    // kLogKeepLines for the whole session. A plugin's error, or a settings file the arena could not
    // read or write, is a problem.
    void drainConsole();
    // What the console said until now is not the session's (a live session's load before its
    // scenario began).
    void skipConsole();

    const SessionView& last() const { return last_; }
    int goals() const { return goals_; }                 // goals seen so far
    int nets() const { return nets_; }                   // times the ball went into the net so far
    double lastNetTime() const { return lastNetTime_; }  // ... the last of them
    // Frames that showed a goal count, a "SCORE!" banner or a target outline (what goals are read from).
    int goalDrawingFrames() const { return goalDrawingFrames_; }
    int paintedFrame() const { return paintedFrame_; }  // the number of the last painted frame, -1: none
    FinalState finalState(const std::string& cameraMode) const;

    // --- listeners --------------------------------------------------------------------------------
    // Returns an id for removeHook.
    int addHook(SessionHook hook);
    void removeHook(int id);
    void raise(SessionEvent type, SessionEventData& data);
    void raise(SessionEvent type) {
        SessionEventData data;
        raise(type, data);
    }

    // --- the terminal and the timeline ------------------------------------------------------------
    std::ostream* progress = nullptr;  // progress lines; none: silent
    bool echo = false;                 // progress also shows what plugins and the console say
    int line = 0;                      // the scenario line being run (0: none)
    // A line on the terminal: control characters escaped, so that scripts and plugins cannot set
    // the title or colours.
    void say(const std::string& text) const;
    std::string stamp() const { return stampAt(arena_->time()); }
    static std::string stampAt(double t);
    // An entry at the present game time and line.
    void event(TimelineEvent e);

private:
    std::unique_ptr<Arena> arena_;
    FrameSink* sink_ = nullptr;
    struct Hook {
        int id;
        SessionHook hook;
    };
    std::vector<Hook> hooks_;
    int nextHookId_ = 1;
    double frameSeconds_ = 0.0;  // the frame being run, for its events

    GoalTracker tracker_;
    SessionView last_;
    int goals_ = 0;
    int nets_ = 0;
    double lastNetTime_ = 0.0;
    int goalDrawingFrames_ = 0;
    int paintedFrame_ = -1;
    // The console's share of the timeline.
    std::size_t consoleSeen_ = 0;       // console history entries already drained
    std::size_t consoleSeenBytes_ = 0;  // ... and their text
    std::size_t timelineLogLines_ = 0, timelineLogBytes_ = 0;
    bool logFlooded_ = false;
    std::size_t consoleProblems_ = 0;   // errors from the console that are problems
    std::size_t unlistedProblems_ = 0;  // the entry of `problems` that counts those not listed
};

}  // namespace arena
