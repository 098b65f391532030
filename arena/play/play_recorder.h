// `arena play --record FILE.scn`: the live session written down as a scenario that `arena run` plays
// back to the same goals, targets and final state.
//
// Index
//  - checkRecordPath   refuses, before the session starts, a path that cannot be written
//  - PlayRecorder      what the session tells it, frame by frame (listen: its events); the scenario
//                      it writes
//
// What a recording holds, in the order it happened:
//  - every frame's length (`frames`, whole microseconds of game time; the session runs its frames
//    at exactly those lengths while recording), so the replay runs the same physics steps, plugin
//    frames and timeouts; an `at` line before each action says its game time;
//  - the start: mode, event, ball, camera, variables that a config file set away from their default;
//  - game actions after the frame they followed: shots (start, aim point and speed exactly), ball,
//    mode and camera changes;
//  - console lines and variables-pane edits as `console` steps;
//  - settings-window actions as `gui` steps with widget paths, replayed instantly (`gui instant on`)
//    between the same two plugin frames. A widget's path is read with Dear ImGui's ID stack tool
//    while the settings page is shown; a change whose widget could not be named is written as the
//    equivalent `console` step with a comment;
//  - module reloads as comments (`arena run` does not reload);
//  - the goal, target and net events as `expect event` lines after the frame that showed them, with
//    their game times: the replay checks that each comes again, in order, within one frame;
//  - F12 marks: a snapshot and `expect` lines of that moment;
//  - at the end, `expect` lines for the final state: goals, target, every variable off its default.
//
// The file is written as the session goes: the start when it starts, every frame's lines at the end
// of its turn of the loop (appended and flushed, so that a session that ends in any way, kill -9
// too, leaves what happened up to then, without the end mark that makes it whole); the closing
// `expect` lines and the end mark when it ends. A settings-window change waits while the ID stack
// tool may still name its widget (kNamingFrames, or longer while the tool is at it), and what
// follows it waits with it.
#pragma once

#include <cstdio>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "arena/core/arena.h"
#include "arena/language/scenario.h"
#include "arena/play/play_controls.h"
#include "arena/session/drawing_observer.h"
#include "arena/session/session.h"

struct ImGuiWindow;

namespace arena {

// Whether `path` can take the recording: not a directory, its folder exists, and a file can be
// created there. False with "--record PATH: why" in *why.
bool checkRecordPath(const std::string& path, std::string* why);

class PlayRecorder {
public:
    // `modulePaths`: the session's modules in their order, for the replay's command line.
    PlayRecorder(Arena& arena, std::string path, std::vector<std::string> modulePaths, Vector2 size);
    ~PlayRecorder();  // a recording not finished stays as far as it was written: cut
    PlayRecorder(const PlayRecorder&) = delete;
    PlayRecorder& operator=(const PlayRecorder&) = delete;

    // The session as it starts, after the module has loaded: the file is made (a link at the path
    // is replaced, not followed) and the start written. False with "--record PATH: why".
    bool start(const PlayControls& controls, std::string* why);
    // From here the recorder follows `session`'s events, which call the methods below in the order
    // SessionEvent lists: FrameBegin beforeFrame; FrameLooked frameRan and afterFrame; ActionBegin
    // beforeAction; ActionEnd afterAction; InputEnd afterGameInput; FrameEnd frameDone.
    void listen(Session& session, const PlayControls& controls);
    // Before the window's events of a frame are handled and the frame runs (keeps Dear ImGui's
    // ID stack tool naming the widget under the mouse while the settings page is shown).
    void beforeFrame();
    // A frame of `micros` microseconds of game time ran; then what it changed in the console and
    // the settings window, and which modules are loaded.
    void frameRan(int micros);
    void afterFrame();
    // The frame's turn of the loop is over (game input applied, watched modules polled): what the
    // poll did, then the recording so far goes to the file.
    void frameDone();
    // A goal, target or net event the frame that just ran showed (after frameRan): an `expect
    // event` line, so that the replay asserts it comes again at the same time.
    void happened(const TimelineEvent& event);
    // Game input, each action on its own: call before it, then after it with whether it shot.
    void beforeAction();
    void afterAction(const PlayControls& controls, bool shot);
    void afterGameInput(const PlayControls& controls);  // the camera as the frame's input left it
    // F12: a snapshot and the state of the last frame, as `expect` lines.
    void mark(const SessionView& last);
    // The rest, the final `expect` lines and the end mark, then the file is closed. False with why
    // (a write failed, now or during the session: the file then has no end mark). Once only.
    bool finish(const SessionView& last, std::string* why);

    int marks() const { return marks_; }
    const std::string& warning() const { return warning_; }  // after finish: "" or why it cannot be replayed
    const std::string& path() const { return path_; }

private:
    struct GuiChange {
        unsigned int id = 0;
        std::string name, value;  // the variable and its new value
        bool header = false, open = false;
    };
    struct Entry {
        std::string text;   // the line(s) as written
        int gui = -1;       // index into guiChanges_: the text is made once the path is known, or cannot be
        int frame = 0;      // frames_ when it was added
        bool open = false;  // a `frames` line that still grows (no line end yet)
    };
    // Frames a settings-window change waits for the ID stack tool to name its widget.
    static constexpr int kNamingFrames = 30;

    void add(const Step& step);          // a step, written as the script line that reads back as it
    void note(const std::string& text);  // a comment, or lines already written
    void line(const std::string& text);  // a line of the start, with no `at` before it
    void addGui(const GuiChange& change);
    void flushFrames();
    void expectState(const SessionView& last, const char* why);
    bool wholeOnCanvas(std::size_t call) const;
    void readConsole(bool inFrame);
    void watchWidgets();
    void watchSettings();
    void watchModules();
    std::string guiLine(const GuiChange& change) const;
    bool waitsForName(const Entry& entry) const;
    void writeOut(bool all);
    void writeText(const std::string& text);

    Arena& arena_;
    std::string path_;
    std::vector<std::string> modulePaths_;
    Vector2 size_;
    std::deque<Entry> unwritten_;  // in order; the front may be written in part (frontWritten_ bytes)
    std::size_t frontWritten_ = 0;
    Step openFrames_;  // the frames of the `frames` line that still grows
    std::FILE* file_ = nullptr;
    std::size_t bytes_ = 0;   // written so far
    std::string writeError_;  // the first write that failed
    bool finished_ = false;
    double lastAt_ = -1.0;
    std::size_t consoleSeen_ = 0;
    std::vector<GuiChange> guiChanges_;
    std::map<unsigned int, std::string> paths_;  // widget IDs named by the stack tool
    unsigned int pageSeed_ = 0;
    std::vector<std::string> windows_;  // the plugin windows open at the frame's start, by title
    std::vector<TimelineEvent> seen_;   // the frame's goals, targets and nets, until its frames line
    std::vector<std::string> openWindows() const;
    // The item that is active, and the open state its window remembers for it (-1: none), so that
    // a header's toggle is seen when the click ends.
    unsigned int activeId_ = 0;
    ImGuiWindow* activeWindow_ = nullptr;
    int activeOpenBefore_ = -1;
    bool settingsOpen_ = false;
    std::set<PluginId> plugins_;
    // The world as the last action found it, and as the recording last left the camera.
    World before_;
    CameraMode recordedCameraMode_ = CameraMode::Fixed;
    Camera recordedCamera_{};
    int marks_ = 0;
    int frames_ = 0;
    std::string warning_;
};

}  // namespace arena
