// The recording of a live session as a scenario.
//
// Index
//  - steps           the steps a recording is made of; scenario_write.cpp writes them
//  - checkRecordPath
//  - entries         frames, `at` lines, the lines of the recording; writing them as they come
//  - start           the session's starting state
//  - game actions    shots, ball, mode, event, camera
//  - console         console lines, variables-pane edits, module reloads
//  - settings window widgets named by the ID stack tool; checkboxes, sliders, colours, headers
//  - marks and end   F12, the final `expect` lines, the file
//
// Traps:
//  - Dear ImGui's ID stack tool queries the item under the mouse (or the active one) and resolves
//    one level of its ID stack per frame, only while its LastActiveFrame is the frame before; it is
//    kept so while the settings page is shown, and every path it finishes is remembered by ID. A
//    click often comes before the path is finished, so a GUI step, and everything after it, waits
//    to be written until the path is known or can no longer come (the tool has moved on to another
//    item, or the page is not shown, kNamingFrames after the change).
//  - Only the front entry is ever written in part: a `frames` line that still grows. Its text grows
//    at its end only ("frames A" then "frames A B"), so the part written stays its start.
//  - A changed variable is the settings window's doing only when an item on the page was active in
//    that frame (pressed, dragged or just released); the plugin's own changes are not steps, since
//    the replay makes them again.
#include "arena/play/play_recorder.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "arena/base/files.h"
#include "arena/console/value_text.h"
#include "arena/language/scenario.h"
#include "arena/language/scenario_words.h"
#include "arena/session/frame_length.h"
#include "arena/session/gui_driver.h"
#include "arena/session/output_files.h"

namespace arena {

namespace {

// --- steps ----------------------------------------------------------------------------------------

Step step(Step::Kind kind) {
    Step s;
    s.kind = kind;
    return s;
}

Step pointStep(Step::Kind kind, Vector a) {
    Step s = step(kind);
    s.a = a;
    return s;
}

Step textStep(Step::Kind kind, std::string text) {
    Step s = step(kind);
    s.text = std::move(text);
    return s;
}

Step onStep(Step::Kind kind, bool on) {
    Step s = step(kind);
    s.on = on;
    return s;
}

// `console NAME VALUE`: the value as one word, as the console reads it back.
Step setVariable(const std::string& name, const std::string& value) {
    return textStep(Step::Kind::Console, name + " " + scenarioWord(value));
}

Step expectation(Expectation::What what, int number, std::string name = {}, std::string value = {}) {
    Step s = step(Step::Kind::Expect);
    s.expect.what = what;
    s.expect.number = number;
    s.expect.name = std::move(name);
    s.expect.value = std::move(value);
    return s;
}

// "NAME VALUE" of a change entry.
bool splitChange(const std::string& text, std::string& name, std::string& value) {
    const std::size_t space = text.find(' ');
    if (space == std::string::npos) return false;
    name = text.substr(0, space);
    value = text.substr(space + 1);
    return true;
}

bool sameCamera(const Camera& a, const Camera& b) {
    return a.location.X == b.location.X && a.location.Y == b.location.Y && a.location.Z == b.location.Z &&
           a.rotation.Pitch == b.rotation.Pitch && a.rotation.Yaw == b.rotation.Yaw &&
           a.rotation.Roll == b.rotation.Roll && a.fov == b.fov;
}

}  // namespace

// --- checkRecordPath -----------------------------------------------------------------------------

bool checkRecordPath(const std::string& path, std::string* why) {
    auto refuse = [&](const std::string& text) {
        if (why) *why = "--record " + path + ": " + text;
        return false;
    };
    namespace fs = std::filesystem;
    if (path.empty()) return refuse("the path is empty");
    std::error_code ec;
    const fs::path file(path);
    if (fs::is_directory(file, ec)) return refuse("is a directory; name the scenario file to write");
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    if (!fs::is_directory(folder, ec)) return refuse("the folder " + folder.string() + " does not exist");
    // A file is created beside it and removed again: an existing recording at the path stays as it
    // is until the session starts, and its own recording replaces it.
    for (int i = 0; i < 100; ++i) {
        const fs::path probe = folder / (".record-probe-" + std::to_string(i) + "-" + file.filename().string());
        if (fs::exists(probe, ec)) continue;
        errno = 0;
        bool made = false;
        {
            std::ofstream f(probe, std::ios::binary);
            made = static_cast<bool>(f);
        }
        if (!made)
            return refuse("cannot create a file in " + folder.string() +
                          (errno ? std::string(": ") + std::strerror(errno) : ""));
        fs::remove(probe, ec);
        return true;
    }
    return refuse("cannot create a file in " + folder.string());
}

PlayRecorder::PlayRecorder(Arena& arena, std::string path, std::vector<std::string> modulePaths, Vector2 size)
    : arena_(arena), path_(std::move(path)), modulePaths_(std::move(modulePaths)), size_(size) {
    openFrames_.kind = Step::Kind::Frames;
}

PlayRecorder::~PlayRecorder() {
    if (file_) std::fclose(file_);
}

// --- entries -------------------------------------------------------------------------------------

// The `frames` line that grows ends; then the game time the next line happens at.
void PlayRecorder::flushFrames() {
    if (!unwritten_.empty() && unwritten_.back().open) unwritten_.back().open = false;
    const double t = arena_.time();
    if (t != lastAt_) {
        Step at = step(Step::Kind::At);
        at.seconds = t;
        unwritten_.push_back({writeStep(at), -1, frames_});
        lastAt_ = t;
    }
}

void PlayRecorder::add(const Step& step) { note(writeStep(step)); }

void PlayRecorder::note(const std::string& text) {
    flushFrames();
    unwritten_.push_back({text, -1, frames_});
}

void PlayRecorder::line(const std::string& text) { unwritten_.push_back({text, -1, frames_}); }

void PlayRecorder::addGui(const GuiChange& change) {
    flushFrames();
    guiChanges_.push_back(change);
    unwritten_.push_back({"", static_cast<int>(guiChanges_.size()) - 1, frames_});
}

void PlayRecorder::frameRan(int micros) {
    constexpr std::size_t kPerLine = 16;
    ++frames_;
    if (unwritten_.empty() || !unwritten_.back().open) {
        unwritten_.push_back({"", -1, frames_, true});
        openFrames_.micros.clear();
    }
    openFrames_.micros.push_back(micros);
    Entry& frames = unwritten_.back();
    frames.text = writeStep(openFrames_);
    frames.open = openFrames_.micros.size() < kPerLine;
}

// Whether a settings-window change still waits for its widget's path: not known yet, and the ID
// stack tool may still find it (its first frames, or the tool is still naming that widget).
bool PlayRecorder::waitsForName(const Entry& entry) const {
    if (entry.gui < 0) return false;
    const GuiChange& c = guiChanges_[static_cast<std::size_t>(entry.gui)];
    if (paths_.count(c.id)) return false;
    if (frames_ - entry.frame < kNamingFrames) return true;
    ImGui::SetCurrentContext(arena_.gui().context());
    return arena_.gui().lastPageScope().drawn && GImGui->DebugStackTool.QueryId == c.id && !stackToolDone();
}

// Writes the entries that are ready, in order; `all`: every one, with what is known of the paths.
void PlayRecorder::writeOut(bool all) {
    while (!unwritten_.empty()) {
        Entry& e = unwritten_.front();
        if (!all && waitsForName(e)) break;
        const std::string text = e.gui >= 0 ? guiLine(guiChanges_[static_cast<std::size_t>(e.gui)]) : e.text;
        if (text.size() > frontWritten_) writeText(text.substr(frontWritten_));
        if (e.open && !all) {
            frontWritten_ = text.size();
            break;
        }
        writeText("\n");
        unwritten_.pop_front();
        frontWritten_ = 0;
    }
    if (file_ && writeError_.empty() && std::fflush(file_) != 0) writeError_ = std::strerror(errno);
}

// After a failed write nothing more is written: the file stays cut where it failed, without the end
// mark, rather than a whole-looking recording with a gap in it.
void PlayRecorder::writeText(const std::string& text) {
    if (!file_ || !writeError_.empty()) return;
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), file_) != text.size())
        writeError_ = errno ? std::strerror(errno) : "the write failed";
    bytes_ += text.size();
}

// --- start ---------------------------------------------------------------------------------------

bool PlayRecorder::start(const PlayControls& controls, std::string* why) {
    // The path was checked when the session began; a link planted there since is not followed.
    removeLinkAt(path_);
    errno = 0;
    file_ = std::fopen(path_.c_str(), "wb");
    if (!file_) {
        if (why)
            *why = "--record " + path_ + ": cannot write it: " + (errno ? std::strerror(errno) : "it cannot be opened");
        return false;
    }
    const World& w = arena_.world();
    line("# A live session recorded by arena play --record " + path_ + ".");
    std::string modules;
    for (const std::string& m : modulePaths_) modules += " --module " + scenarioWord(m);
    line("# Replay: arena run " + path_ + " --size " + std::to_string(static_cast<int>(size_.X)) + "x" +
         std::to_string(static_cast<int>(size_.Y)) + modules);
    line("# Frames are the live session's, in microseconds of game time; settings-window");
    line("# actions run between the same two frames as they did live (gui instant on).");
    // The seed first: the replay's random device says what this session's did, so the same targets come.
    if (const std::optional<std::uint32_t> seed = arena_.randomSeed()) line(writeSeed(*seed));
    Step mode = step(Step::Kind::Mode);
    mode.mode = w.mode;
    line(writeStep(mode));
    line(writeStep(onStep(Step::Kind::Event, w.hasGameEvent)));
    line(writeStep(w.ball ? pointStep(Step::Kind::Ball, w.ball->location) : step(Step::Kind::NoBall)));
    if (w.kickOffAfterGoal) line(writeStep(onStep(Step::Kind::BallAfterGoal, true)));
    line(writeStep(onStep(Step::Kind::GuiInstant, true)));
    // Settings a config file brought in.
    Console& console = arena_.console();
    for (const std::string& name : console.names())
        if (const CvarSpec* spec = console.spec(name); spec && console.value(name) != spec->defaultValue)
            line(writeStep(setVariable(name, console.value(name))));
    recordedCameraMode_ = w.cameraMode == CameraMode::Ball ? CameraMode::Fixed : CameraMode::Ball;
    afterGameInput(controls);
    for (const LoadedPlugin* p : arena_.plugins()) plugins_.insert(p->id);
    consoleSeen_ = console.history().size();
    settingsOpen_ = arena_.gui().settingsOpen();
    before_ = w;
    writeOut(false);
    if (!writeError_.empty()) {
        if (why) *why = "--record " + path_ + ": cannot write it: " + writeError_;
        return false;
    }
    return true;
}

// --- game actions --------------------------------------------------------------------------------

void PlayRecorder::listen(Session& session, const PlayControls& controls) {
    auto on = [&session](SessionEvent type, std::function<void(SessionEventData&)> call) {
        session.addHook({type, [call = std::move(call)](Session&, SessionEventData& e) { call(e); }});
    };
    on(SessionEvent::FrameBegin, [this](SessionEventData&) { beforeFrame(); });
    // Goals, targets and the ball in the net, as the session looks at the frame: written after it.
    on(SessionEvent::Seen, [this](SessionEventData& e) {
        if (e.seen) seen_.push_back(*e.seen);
    });
    // The frame's console lines and settings-window steps come before the game input that follows
    // the frame; what the poll does (a reload) after it, where no widget made it.
    on(SessionEvent::FrameLooked, [this](SessionEventData& e) {
        frameRan(frameMicros(e.seconds));
        for (const TimelineEvent& event : seen_) happened(event);
        seen_.clear();
        afterFrame();
    });
    on(SessionEvent::ActionBegin, [this](SessionEventData&) { beforeAction(); });
    on(SessionEvent::ActionEnd, [this, &controls](SessionEventData& e) { afterAction(controls, e.shot); });
    on(SessionEvent::InputEnd, [this, &controls](SessionEventData&) { afterGameInput(controls); });
    on(SessionEvent::FrameEnd, [this](SessionEventData&) { frameDone(); });
}

void PlayRecorder::beforeAction() { before_ = arena_.world(); }

void PlayRecorder::afterAction(const PlayControls& controls, bool shot) {
    const World& w = arena_.world();
    if (w.mode != before_.mode) {
        Step mode = step(Step::Kind::Mode);
        mode.mode = w.mode;
        add(mode);
    }
    if (w.hasGameEvent != before_.hasGameEvent) add(onStep(Step::Kind::Event, w.hasGameEvent));
    if (shot) {
        const PlayControls::Shot& s = controls.lastShot();
        Step shoot = pointStep(Step::Kind::Shoot, s.from);
        shoot.b = s.to;
        shoot.speed = s.speed;
        add(shoot);
    } else if (!w.ball && before_.ball) {
        add(step(Step::Kind::NoBall));
    } else if (w.ball &&
               (!before_.ball || w.ball->location.X != before_.ball->location.X ||
                w.ball->location.Y != before_.ball->location.Y || w.ball->location.Z != before_.ball->location.Z ||
                w.ball->velocity.X != before_.ball->velocity.X || w.ball->velocity.Y != before_.ball->velocity.Y ||
                w.ball->velocity.Z != before_.ball->velocity.Z)) {
        add(pointStep(Step::Kind::Ball, w.ball->location));
    }
    afterGameInput(controls);
    before_ = w;
}

void PlayRecorder::afterGameInput(const PlayControls& controls) {
    (void)controls;
    const World& w = arena_.world();
    if (w.cameraMode == CameraMode::Ball) {
        // The ball camera follows the ball by itself; only the switch to it is a step.
        if (recordedCameraMode_ != CameraMode::Ball) {
            Step camera = step(Step::Kind::CameraBall);
            camera.fov = w.camera.fov;
            add(camera);
        }
    } else if (recordedCameraMode_ != CameraMode::Fixed || !sameCamera(w.camera, recordedCamera_)) {
        Step camera = pointStep(Step::Kind::CameraFixed, w.camera.location);
        camera.rotationGiven = true;
        camera.rotation = w.camera.rotation;
        camera.fov = w.camera.fov;
        add(camera);
    }
    recordedCameraMode_ = w.cameraMode;
    recordedCamera_ = w.camera;
}

// --- console -------------------------------------------------------------------------------------

void PlayRecorder::afterFrame() {
    watchSettings();
    readConsole(true);
    watchWidgets();
    watchModules();
}

void PlayRecorder::frameDone() {
    readConsole(false);
    watchModules();
    writeOut(false);
}

// `inFrame`: the entries the frame logged, in which a change may be the settings window's doing;
// else what came after the frame (a module the watch reloaded), which no widget made.
void PlayRecorder::readConsole(bool inFrame) {
    const std::vector<LogEntry>& history = arena_.console().history();
    ImGui::SetCurrentContext(arena_.gui().context());
    const ImGuiContext& g = *GImGui;
    const Gui::PageScope& scope = arena_.gui().lastPageScope();
    // The item the person worked in this frame: still active, or released in it.
    const unsigned int item = !inFrame ? 0 : g.ActiveId ? g.ActiveId : g.ActiveIdPreviousFrame;
    bool command = false;
    std::set<unsigned int> widgets;  // one GUI step per widget and frame, whatever it changed
    for (; consoleSeen_ < history.size(); ++consoleSeen_) {
        const LogEntry& e = history[consoleSeen_];
        if (e.kind == LogEntry::Kind::Command && e.owner == kArenaOwner) {
            command = true;
            if (e.text.rfind("plugin ", 0) == 0 || e.text == "plugin")
                note("# console: " + e.text + " (arena run loads the module once; not replayed)");
            else add(textStep(e.refused ? Step::Kind::ConsoleRefused : Step::Kind::Console, e.text));
        } else if (e.kind == LogEntry::Kind::Change && !command) {
            std::string name, value;
            if (!splitChange(e.text, name, value)) continue;
            if (e.owner == kArenaOwner) {
                add(setVariable(name, value));  // the variables pane
            } else if (item && (scope.drawn || !windows_.empty()) && widgets.insert(item).second) {
                GuiChange c;
                c.id = item;
                c.name = name;
                c.value = value;
                addGui(c);
            }
        }
    }
}

void PlayRecorder::watchModules() {
    std::set<PluginId> now;
    for (const LoadedPlugin* p : arena_.plugins()) now.insert(p->id);
    if (now == plugins_) return;
    std::string text = "# modules loaded changed here:";
    for (PluginId id : plugins_)
        if (!now.count(id)) text += " unloaded " + arena_.pluginName(id) + ";";
    for (PluginId id : now)
        if (!plugins_.count(id)) text += " loaded " + arena_.pluginName(id) + ";";
    note(text + " arena run does not reload, so what follows ran on the reloaded module");
    plugins_ = std::move(now);
}

// --- settings window -----------------------------------------------------------------------------

void PlayRecorder::watchSettings() {
    Gui& gui = arena_.gui();
    if (gui.settingsOpen() == settingsOpen_) return;
    settingsOpen_ = gui.settingsOpen();
    if (settingsOpen_) {
        add(textStep(Step::Kind::SettingsOpen, gui.selectedSettingsPage()));
    } else {
        add(step(Step::Kind::SettingsClose));
    }
}

// The titles of the plugin windows open now.
std::vector<std::string> PlayRecorder::openWindows() const {
    std::vector<std::string> titles;
    const Gui& gui = arena_.gui();
    for (const std::string& key : gui.menuKeys())
        if (gui.windowOpen(key)) titles.push_back(gui.windowTitle(key));
    return titles;
}

void PlayRecorder::beforeFrame() {
    ImGui::SetCurrentContext(arena_.gui().context());
    ImGuiContext& g = *GImGui;
    const Gui::PageScope& scope = arena_.gui().lastPageScope();
    if (scope.drawn) pageSeed_ = scope.idSeed;
    windows_ = openWindows();
    // Keeps the tool querying in the next frame.
    if (scope.drawn || !windows_.empty()) g.DebugStackTool.LastActiveFrame = g.FrameCount;
}

void PlayRecorder::watchWidgets() {
    ImGuiContext& g = *GImGui;
    ImGuiStackTool& tool = g.DebugStackTool;
    if (tool.QueryId && stackToolDone()) {
        std::string p = stackToolPath(pageSeed_);
        // A widget of a plugin's own window: "//TITLE/" and its path from the window's ID.
        for (std::size_t i = 0; p.empty() && i < windows_.size(); ++i)
            if (const ImGuiWindow* w = ImGui::FindWindowByName(windows_[i].c_str()))
                if (const std::string inWindow = stackToolPath(w->ID); !inWindow.empty())
                    p = std::string(scenario_words::kWindowPath) + windows_[i] + "/" + inWindow;
        if (!p.empty()) paths_[tool.QueryId] = p;
    }
    // Collapsing headers: the open state their window keeps under their ID, before the press and
    // after the release.
    if (g.ActiveId != activeId_) {
        if (activeId_ && activeWindow_) {
            const int after = activeWindow_->StateStorage.GetInt(activeId_, -1);
            const int before = activeOpenBefore_ < 0 ? 0 : activeOpenBefore_;
            if (after >= 0 && after != before && (arena_.gui().lastPageScope().drawn || !windows_.empty())) {
                GuiChange c;
                c.id = activeId_;
                c.header = true;
                c.open = after != 0;
                addGui(c);
            }
        }
        activeId_ = g.ActiveId;
        activeWindow_ = g.ActiveIdWindow;
        activeOpenBefore_ = activeWindow_ && activeId_ ? activeWindow_->StateStorage.GetInt(activeId_, -1) : -1;
    }
}

std::string PlayRecorder::guiLine(const GuiChange& c) const {
    const auto found = paths_.find(c.id);
    const std::string path = found == paths_.end() ? std::string() : found->second;
    if (c.header) {
        if (path.empty())
            return "# settings window: a header was " + std::string(c.open ? "opened" : "closed") +
                   " whose label could not be read";
        Step header = textStep(Step::Kind::GuiHeader, path);
        header.on = c.open;
        return writeStep(header);
    }
    const std::string fallback = writeStep(setVariable(c.name, c.value));
    if (path.empty()) return "# settings window: the widget that set " + c.name + " could not be named\n" + fallback;
    switch (arena_.console().kind(c.name)) {
        case CvarKind::Bool: return writeStep(textStep(Step::Kind::GuiClick, path));
        case CvarKind::Colour: {
            const std::size_t slash = path.rfind('/');
            LinearColor colour;
            // The colour editor's number fields, "##X" to "##W", are its R, G, B and A.
            static const std::string fields = "XYZW";
            if (slash != std::string::npos && path.size() == slash + 4 && path.compare(slash + 1, 2, "##") == 0 &&
                fields.find(path.back()) != std::string::npos && parseColour(c.value, colour)) {
                const std::size_t ch = fields.find(path.back());
                const float v[4] = {colour.R, colour.G, colour.B, colour.A};
                Step set = textStep(Step::Kind::GuiColour, path.substr(0, slash));
                set.channel = static_cast<int>(ch);
                set.channelValue = static_cast<int>(std::lround(v[ch]));
                return writeStep(set);
            }
            return "# settings window: " + path + " set " + c.name + "\n" + fallback;
        }
        default: {
            Step set = textStep(Step::Kind::GuiSet, path);
            set.value = c.value;
            return writeStep(set);
        }
    }
}

// --- marks and end -------------------------------------------------------------------------------

// Whether a text the plugin drew lies wholly on the canvas, as `expect goals` wants it.
bool PlayRecorder::wholeOnCanvas(std::size_t call) const {
    const std::vector<CanvasCall>& calls = arena_.canvasCalls();
    if (call >= calls.size()) return false;
    const CanvasCall& c = calls[call];
    const Gui& gui = arena_.gui();
    const ImFont* font = gui.canvasFont();
    const ImVec2 size = font ? font->CalcTextSizeA(gui.canvasFontSize(), FLT_MAX, 0.0f, c.text.c_str())
                             : ImVec2(0.0f, gui.canvasFontSize());
    const float x0 = static_cast<float>(c.position.X), y0 = static_cast<float>(c.position.Y);
    return x0 >= 0.0f && y0 >= 0.0f && x0 + size.x * c.xScale <= size_.X && y0 + size.y * c.yScale <= size_.Y;
}

void PlayRecorder::expectState(const SessionView& last, const char* why) {
    note(std::string("# ") + why);
    if (last.goals >= 0 && last.goalsCall >= 0 && wholeOnCanvas(static_cast<std::size_t>(last.goalsCall)))
        add(expectation(Expectation::What::Goals, last.goals));
    else if (last.goals >= 0)
        note("# goals " + std::to_string(last.goals) +
             ": the scoreboard lies outside this canvas, so `expect goals` cannot see it");
    if (last.target > 0) add(expectation(Expectation::What::Target, last.target));
    Console& console = arena_.console();
    for (const std::string& name : console.names())
        if (const CvarSpec* spec = console.spec(name); spec && console.value(name) != spec->defaultValue)
            add(expectation(Expectation::What::Var, 0, name, console.value(name)));
}

void PlayRecorder::happened(const TimelineEvent& event) {
    if (event.kind != "goal" && event.kind != "target" && event.kind != "net") return;
    Step s = expectation(Expectation::What::Event, event.quadrant, event.kind);
    s.expect.at = event.time;
    add(s);
}

void PlayRecorder::mark(const SessionView& last) {
    ++marks_;
    char caption[96];
    std::snprintf(caption, sizeof caption, "Marked with F12 at %.2f s", arena_.time());
    // A snapshot shows the frame the steps before it ended on; before the first frame there is none.
    if (frames_ > 0) {
        Step snapshot = textStep(Step::Kind::Snapshot, "mark" + std::to_string(marks_));
        snapshot.value = caption;
        add(snapshot);
    }
    expectState(last, "the state at the mark");
}

bool PlayRecorder::finish(const SessionView& last, std::string* why) {
    if (finished_) return writeError_.empty();
    finished_ = true;
    expectState(last, "the final state");
    note(std::string(kRecordingEnd));
    writeOut(true);
    if (file_ && std::fclose(file_) != 0 && writeError_.empty()) writeError_ = std::strerror(errno);
    file_ = nullptr;
    if (!writeError_.empty()) {
        if (why) *why = "--record " + path_ + ": cannot write it: " + writeError_ + " (the recording is cut there)";
        return false;
    }
    // arena run reads scenario files of at most 1 MiB (kMaxScenarioBytes): the file is kept whole,
    // and the person told why it will be refused.
    constexpr std::size_t kLongestScenario = 1 << 20;
    if (bytes_ > kLongestScenario)
        warning_ = path_ + " has " + std::to_string(bytes_) +
                   " bytes, more than the 1 MiB that arena run reads; record shorter sessions to replay them";
    return true;
}

}  // namespace arena
