// `arena play`: the live session.
//
// Index
//  - PlayHost         the session (session/session.h), window, modules, host windows, controls,
//                     record
//  - host windows     console, variables, help, the status line and messages
//  - input            host keys always; game controls only while no window wants the input
//  - live frame       the live driver's turn of the loop: the session's frame, the game input
//                     between its two halves
//  - the sink         the session's frames in the window (window_sink.h): the host's keys, the
//                     watched modules after each picture, the person ending the session
//  - listeners        what the record and the state file take from the session's events
//  - scenario         a scenario played first by the script driver, its checks on screen, its verdict
//  - runPlay          start-up checks, the scenario, the loop, what is written on exit
//
// Traps:
//  - Whether Dear ImGui wants the mouse is known only once the frame has started with the new mouse
//    position, so game controls are applied after the arena frame, with that frame's capture flags.
//    A click on a window therefore never also shoots.
//  - One clock: the plugin's steady clock, its timeouts and the physics all read game time. Game
//    time follows the wall clock while the machine keeps up: each arena frame lasts as long as the
//    last frame took, at most a tenth of a second. A slower machine slows the whole session down
//    together, and the status line says by how much. The session's own timing (pacing, messages,
//    --exit-after, watched files) reads the machine's clock.
#include "arena/play/play.h"

#include <imgui.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <ostream>
#include <thread>

#include "arena/base/clock.h"
#include "arena/base/files.h"
#include "arena/base/host_state.h"
#include "arena/base/process_guard.h"
#include "arena/base/random_device.h"
#include "arena/base/run_phase.h"
#include "arena/base/text.h"
#include "arena/console/config_file.h"
#include "arena/core/arena.h"
#include "arena/gui/console_window.h"
#include "arena/picture/png_writer.h"
#include "arena/platform/platform.h"
#include "arena/play/hot_reload.h"
#include "arena/play/play_controls.h"
#include "arena/play/play_keys.h"
#include "arena/play/play_recorder.h"
#include "arena/play/play_report.h"
#include "arena/play/play_window.h"
#include "arena/play/window_sink.h"
#include "arena/scenario/scenario_runner.h"
#include "arena/session/frame_length.h"
#include "arena/session/output_files.h"
#include "arena/session/owner_names.h"
#include "arena/session/session.h"
#include "arena/session/session_arena.h"

namespace arena {

namespace {

// The longest step of game time one frame takes. A slower frame slows the whole session down with
// it (game time, the plugin's clock, its timeouts) rather than jump: a goal still shows for as
// long as the plugin says, in game time.
constexpr double kMaxFrameSeconds = 0.1;
// Over the last second of real time, less game time than this share means the session is slowed.
constexpr double kSlowShare = 0.95;
constexpr double kStateInterval = 0.05;  // seconds between rewrites of the state file
// With --exit-after: how long writing the outputs and unloading may take once the session ended,
// before a plugin call still running then counts as hung.
constexpr double kWindDownSeconds = 10.0;

// Game time against real time over the last second: how much the session is slowed.
class GamePace {
public:
    void add(double wall, double game) {
        frames_.push_back({wall, game});
        wall_ += wall;
        game_ += game;
        while (frames_.size() > 1 && wall_ - frames_.front().first > 1.0) {
            wall_ -= frames_.front().first;
            game_ -= frames_.front().second;
            frames_.pop_front();
        }
    }
    double share() const { return wall_ > 0.0 ? game_ / wall_ : 1.0; }

private:
    std::deque<std::pair<double, double>> frames_;  // real and game seconds, frame by frame
    double wall_ = 0.0, game_ = 0.0;
};

struct PlayHost {
    const PlayOptions& options;
    std::ostream& err;
    bool stateFailed = false;          // a write of --state failed: said once
    SessionLog log;                    // the session's; the report reads `record`
    std::unique_ptr<Session> session;  // owns the arena
    Arena* arena = nullptr;            // the session's
    std::unique_ptr<PlayWindow> window;
    std::unique_ptr<WindowSink> sink;
    std::unique_ptr<HotReload> modules;
    std::unique_ptr<PlayControls> controls;
    std::unique_ptr<ConsoleWindow> consoleWindow;
    std::unique_ptr<VariablesPane> variablesPane;
    std::unique_ptr<PlayRecorder> recorder;  // with --record
    PlayRecord record;
    const double start = wallSeconds();
    bool quit = false;
    const ProcessGuard* guard = nullptr;  // SIGTERM/SIGINT end a scenario that plays, like any session
    GamePace pace;
    double lastStateWrite = -1.0;

    PlayHost(const PlayOptions& o, std::ostream& e) : options(o), err(e) {}
    ~PlayHost();

    double now() const { return wallSeconds() - start; }  // real seconds since the session began

    OwnerNames owners() {
        return [this](PluginId id) { return ownerName(*arena, id); };
    }

    // --- host windows ---------------------------------------------------------------------------

    void drawHostWindows() {
        if (record.consoleOpen) consoleWindow->draw(&record.consoleOpen);
        if (record.variablesOpen) variablesPane->draw(&record.variablesOpen);
        if (record.helpOpen) drawHelp();
        drawStatus();
    }

    void drawHelp() {
        ImGuiIO& io = ImGui::GetIO();
        ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x * 0.5f, io.DisplaySize.y * 0.5f), ImGuiCond_Appearing,
                                ImVec2(0.5f, 0.5f));
        ImGui::SetNextWindowBgAlpha(0.85f);
        if (ImGui::Begin("Keys", &record.helpOpen, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoCollapse)) {
            if (ImGui::BeginTable("keys", 2, ImGuiTableFlags_RowBg)) {
                for (const KeyHelp& k : kPlayKeys) {
                    ImGui::TableNextRow();
                    ImGui::TableNextColumn();
                    ImGui::TextUnformatted(k.keys);
                    ImGui::TableNextColumn();
                    ImGui::TextUnformatted(k.what);
                }
                ImGui::EndTable();
            }
            ImGui::TextDisabled("While a window wants the mouse or keyboard, the game controls wait.");
        }
        ImGui::End();
    }

    // The status line (bottom left) and the latest message (bottom centre), over everything.
    void drawStatus() {
        ImGuiIO& io = ImGui::GetIO();
        ImDrawList* dl = ImGui::GetForegroundDrawList();
        ImFont* font = ImGui::GetFont();
        // On a dark band: thin light text alone is lost on the bright green pitch.
        auto shadowed = [&](ImVec2 p, ImU32 colour, float size, const std::string& text) {
            const ImVec2 extent = font->CalcTextSizeA(size, FLT_MAX, 0.0f, text.c_str());
            dl->AddRectFilled(ImVec2(p.x - 6.0f, p.y - 3.0f), ImVec2(p.x + extent.x + 6.0f, p.y + extent.y + 3.0f),
                              IM_COL32(0, 0, 0, 170), 4.0f);
            dl->AddText(font, size, ImVec2(p.x + 1.0f, p.y + 1.0f), IM_COL32(0, 0, 0, 200), text.c_str());
            dl->AddText(font, size, p, colour, text.c_str());
        };
        const World& w = arena->world();
        std::string status = std::string(modeName(w.mode)) + "  |  " +
                             shownCameraName(controls->camera(), w.cameraMode) + " camera" + "  |  shot speed " +
                             std::to_string(static_cast<int>(controls->speed())) + (w.ball ? "" : "  |  no ball") +
                             (modules->watching() ? "  |  watching" : "") + "  |  F1 keys";
        const double share = pace.share();
        if (share < kSlowShare)
            status += "  |  slowed: game time runs at " + std::to_string(static_cast<int>(share * 100.0 + 0.5)) +
                      "% of real time";
        const float size = ImGui::GetFontSize() * 1.25f;
        shadowed(ImVec2(12.0f, io.DisplaySize.y - size - 10.0f), IM_COL32(235, 235, 235, 255), size, status);
        // A scenario's latest check, then a module that is not loaded (with why, until one loads),
        // above the status line.
        float y = io.DisplaySize.y - 2.0f * size - 20.0f;
        if (!record.scenario.file.empty()) {
            const ScenarioProgress& p = record.scenario;
            const ImU32 colour = p.lineFailed || (p.done && p.failed > 0) ? IM_COL32(255, 110, 100, 255)
                                 : p.done                                 ? IM_COL32(120, 230, 120, 255)
                                                                          : IM_COL32(235, 235, 235, 255);
            shadowed(ImVec2(12.0f, y), colour, size, scenarioStatus());
            y -= size + 10.0f;
        }
        for (const std::string& notice : moduleNotices(*modules)) {
            shadowed(ImVec2(12.0f, y), IM_COL32(255, 150, 90, 255), size, notice);
            y -= size + 10.0f;
        }
        if (const PlayMessage* m = controls->message(now())) {
            const float big = size * 1.5f;
            ImVec2 extent = font->CalcTextSizeA(big, FLT_MAX, 0.0f, m->text.c_str());
            shadowed(ImVec2((io.DisplaySize.x - extent.x) * 0.5f, io.DisplaySize.y * 0.78f),
                     m->warning ? IM_COL32(255, 190, 60, 255) : IM_COL32(235, 235, 235, 255), big, m->text);
        }
    }

    // The screen's line for a scenario: the file, its counts, the latest check.
    std::string scenarioStatus() const {
        const ScenarioProgress& p = record.scenario;
        std::string text = std::filesystem::path(p.file).filename().string() + ": ";
        if (p.done)
            text += std::string(p.failed == 0 ? "PASSED" : "FAILED") + ", " + std::to_string(p.checks - p.failed) +
                    " of " + std::to_string(p.checks) + " checks passed; the session is yours";
        else
            text += "playing, " + std::to_string(p.checks - p.failed) + " of " + std::to_string(p.checks) +
                    " checks passed so far";
        if (!p.line.empty()) text += "  |  " + p.line;
        return text;
    }

    // --- input ----------------------------------------------------------------------------------

    void hostKey(PlayKey key) {
        switch (key) {
            case PlayKey::Help: record.helpOpen = !record.helpOpen; break;
            case PlayKey::Settings: arena->gui().setSettingsOpen(!arena->gui().settingsOpen()); break;
            case PlayKey::Console: record.consoleOpen = !record.consoleOpen; break;
            case PlayKey::Variables: record.variablesOpen = !record.variablesOpen; break;
            case PlayKey::Quit: quit = true; break;
            case PlayKey::Close: record.helpOpen = false; break;
            case PlayKey::Mark:
                if (recorder) {
                    recorder->mark(session->last());
                    controls->say("Marked: mark " + std::to_string(recorder->marks()) + " is in the recording", now());
                } else {
                    controls->say("F12 marks a moment in a recording: start with --record FILE.scn", now(), true);
                }
                break;
            default: break;
        }
    }

    void gameKey(PlayKey key) {
        const double t = now();
        switch (key) {
            case PlayKey::KickOff: controls->kickOff(t); break;
            case PlayKey::Ball: controls->toggleBall(t); break;
            case PlayKey::Mode: controls->nextMode(t); break;
            case PlayKey::Camera: controls->nextCamera(t); break;
            case PlayKey::SpeedUp: controls->changeSpeed(1, t); break;
            case PlayKey::SpeedDown: controls->changeSpeed(-1, t); break;
            default: break;
        }
    }

    static bool isHostKey(PlayKey k) {
        return k == PlayKey::Help || k == PlayKey::Settings || k == PlayKey::Console || k == PlayKey::Variables ||
               k == PlayKey::Quit || k == PlayKey::Close || k == PlayKey::Mark;
    }

    // After the arena frame: the game sees the input unless a window wanted it in this frame.
    void applyGameInput(const PlayInput& in, double dt) {
        ImGui::SetCurrentContext(arena->gui().context());
        const ImGuiIO& io = ImGui::GetIO();
        const bool blocked = arena->gui().gameInputBlocked();
        const bool mouseFree = !io.WantCaptureMouse && !blocked;
        const bool keysFree = !io.WantCaptureKeyboard && !blocked;
        record.gameInputBlocked = !mouseFree || !keysFree;
        if (keysFree) {
            for (PlayKey k : in.keys) {
                if (isHostKey(k)) continue;
                session->raise(SessionEvent::ActionBegin);
                gameKey(k);
                SessionEventData done;
                session->raise(SessionEvent::ActionEnd, done);
            }
            controls->fly(in.forward, in.right, in.up, dt, in.fast);
        }
        if (mouseFree) {
            for (const PlayInput::Click& c : in.clicks) {
                session->raise(SessionEvent::ActionBegin);
                SessionEventData done;
                done.shot = controls->shootAt(c.x, c.y, now());
                record.shots += done.shot ? 1 : 0;
                session->raise(SessionEvent::ActionEnd, done);
            }
            if (in.wheel) controls->changeSpeed(in.wheel, now());
            controls->look(in.lookX, in.lookY);
        }
        session->raise(SessionEvent::InputEnd);
    }

    // --- live frame -----------------------------------------------------------------------------

    // The live driver's frame: the session's frame, then the game input (after the arena frame,
    // with that frame's capture flags), then the frame to the window.
    void liveFrame(double dt);

    void writeState(bool force) {
        if (options.statePath.empty()) return;
        const double t = now();
        if (!force && lastStateWrite >= 0.0 && t - lastStateWrite < kStateInterval) return;
        lastStateWrite = t;
        record.speed = controls->speed();
        record.camera = controls->camera();
        std::string why;
        if (writeFileAtomically(options.statePath, playStateJson(*arena, *modules, record), &why)) {
            stateFailed = false;
        } else if (!stateFailed) {
            stateFailed = true;
            err << "arena play: --state " << options.statePath << ": " << why << "\n" << std::flush;
        }
    }
};

PlayHost::~PlayHost() = default;

void PlayHost::liveFrame(double dt) {
    session->runFrame(dt, true);
    applyGameInput(sink->input(), dt);
    session->endFrame();
}

// --- listeners ----------------------------------------------------------------------------------

// The record (the report's and the state file's) follows the session: its goals and targets as
// the tracker saw them, the last frame's observation.
void recordListens(PlayHost& s) {
    s.session->addHook(
        {SessionEvent::Seen, [&s](Session&, SessionEventData& e) { s.record.timeline.push_back(*e.seen); }});
    s.session->addHook(
        {SessionEvent::FrameLooked, [&s](Session& session, SessionEventData&) { s.record.last = session.last(); }});
}

// After everything else a frame's end does (the recording's lines): the state file.
void stateFileListens(PlayHost& s) {
    s.session->addHook({SessionEvent::FrameEnd, [&s](Session&, SessionEventData&) { s.writeState(false); }});
}

}  // namespace

// --- scenario -----------------------------------------------------------------------------------

namespace {

// Plays the scenario in the session's arena and window, its checks on screen and on `out`.
// Returns 0 when every check held and every step ran, else 1.
int playScenario(PlayHost& s, const Scenario& scenario, const std::string& seedFrom, std::ostream& out) {
    RunOptions ro;
    static_cast<SessionSettings&>(ro) = s.options;  // the same session: the run's settings are play's
    ro.progress = &out;
    ScenarioProgress& p = s.record.scenario;
    p.file = scenario.file;
    // The status line's listener: each check as it is judged.
    const int checks = s.session->addHook({SessionEvent::Check, [&p](Session&, SessionEventData& e) {
                                               const CheckOutcome& r = *e.check;
                                               ++p.checks;
                                               p.failed += r.passed ? 0 : 1;
                                               // The first failure stays on screen: a later "ok" must not hide it.
                                               if (p.failed > (r.passed ? 0 : 1)) return;
                                               p.lineFailed = !r.passed;
                                               p.line = std::string(r.passed ? "ok" : "FAILED") + " line " +
                                                        std::to_string(r.line) + ": " + r.source +
                                                        (r.passed ? std::string() : " -- " + r.detail);
                                           }});
    s.sink->paceByGameTime(s.arena->time());
    const RunResult result = playScenarioIn(*s.session, scenario, ro, seedFrom);
    s.sink->showEveryFrame();
    s.session->removeHook(checks);
    p.done = true;
    // The person takes over the camera the scenario left: the ball camera, or a free one where a
    // fixed camera stood.
    s.controls->setCamera(s.arena->world().cameraMode == CameraMode::Ball ? PlayCamera::Ball : PlayCamera::Free);
    // A step that did not run, or a problem (a plugin's error), fails it as in `arena run`.
    if (result.exitCode != 0 && p.failed == 0) {
        p.failed = 1;
        p.checks += 1;
        p.lineFailed = true;
        p.line = !result.problems.empty() ? result.problems.front()
                                          : std::to_string(result.skipped.size()) + " steps not run";
    }
    out << "arena play: " << scenario.file << ": " << (result.exitCode == 0 ? "PASSED" : "FAILED")
        << (s.options.exitAtEnd ? "" : "; the session is yours now") << std::endl;
    s.writeState(true);
    return result.exitCode == 0 ? 0 : 1;
}

}  // namespace

// --- runPlay ------------------------------------------------------------------------------------

namespace {

// Why the files named on the command line cannot make a session, or empty: a settings file that is
// not one, an output that cannot be written (a FIFO, a folder, a path that cannot be created), and
// two options naming one file. Each message names the option and the path.
std::string refusedFiles(const PlayOptions& options) {
    if (std::string why = settingsFileProblem(options.configPath); !why.empty())
        return "--config " + options.configPath + ": " + why;
    const std::pair<const char*, const std::string*> outputs[] = {{"--report", &options.reportPath},
                                                                  {"--screenshot", &options.screenshotPath},
                                                                  {"--state", &options.statePath},
                                                                  {"--record", &options.recordPath}};
    for (const auto& [option, path] : outputs)
        if (!path->empty())
            if (std::string why = outputFileProblem(*path); !why.empty())
                return std::string(option) + " " + *path + ": " + why;
    const std::pair<const char*, const std::string*> files[] = {{"--module", &options.modulePath},
                                                                {"--config", &options.configPath},
                                                                {"--report", &options.reportPath},
                                                                {"--screenshot", &options.screenshotPath},
                                                                {"--state", &options.statePath},
                                                                {"--record", &options.recordPath}};
    for (std::size_t i = 0; i < std::size(files); ++i)
        for (std::size_t j = i + 1; j < std::size(files); ++j)
            if (sameFile(*files[i].second, *files[j].second))
                return std::string(files[i].first) + " and " + files[j].first + " name one file, " + *files[i].second +
                       ": each needs its own";
    return {};
}

}  // namespace

int runPlay(const PlayOptions& options, std::ostream& out, std::ostream& err) {
    constexpr int kCannotStart = 2;
    auto refuse = [&](const std::string& why) {
        err << "arena play: " << forTerminal(why) << "\n";
        return kCannotStart;
    };
    std::vector<std::string> modulePaths{options.modulePath};
    modulePaths.insert(modulePaths.end(), options.moreModulePaths.begin(), options.moreModulePaths.end());
    for (const std::string& path : modulePaths) {
        std::FILE* f = std::fopen(path.c_str(), "rb");
        if (!f) return refuse("cannot read the module " + path + ": " + std::strerror(errno));
        std::fclose(f);
    }
    // The recording's own check first: it says what to do about a folder or a missing one.
    if (!options.recordPath.empty())
        if (std::string why; !checkRecordPath(options.recordPath, &why)) return refuse(why);
    if (std::string why = refusedFiles(options); !why.empty()) return refuse(why);
    // From here a supervising parent may write --report itself (supervisor.h): it has been checked.
    setPhase("opening the window");

    PlayHost s(options, err);
    // The seed is drawn before the arena serves the random device (drawSeed reads the system's).
    const Scenario noScenario;
    const ChosenSeed seed = chooseSeed(options.seed, options.scenario ? *options.scenario : noScenario);
    ArenaOptions ao = sessionArenaOptions(options, seed.seed, seed.from != "drawn");
    if (!options.fontPath.empty()) ao.fontPath = options.fontPath;
    s.session = std::make_unique<Session>(makeSessionArena(ao), s.log);
    s.arena = &s.session->arena();
    Arena& arena = *s.arena;
    recordListens(s);

    std::string why;
    s.window = PlayWindow::open(arena.gui(), options.size, "arena play - Trevanto", &why);
    if (!s.window) return refuse(why);
    WindowSink::Host host;
    host.input = [&s](const PlayInput& in) {
        if (in.quit) s.quit = true;
        for (PlayKey k : in.keys)
            if (PlayHost::isHostKey(k)) s.hostKey(k);
    };
    host.afterShow = [&s] { s.modules->poll(s.now()); };
    host.ended = [&s] {
        return s.quit || (s.guard && s.guard->terminationSignal()) ||
               (s.options.exitAfter > 0.0 && s.now() >= s.options.exitAfter);
    };
    s.sink = std::make_unique<WindowSink>(*s.window, s.record.times, std::move(host));
    s.session->setSink(s.sink.get());
    // A module that exits, a plugin call that outlasts --exit-after or a SIGTERM/SIGINT: the
    // session ends with what happened in the timeline and the report.
    ProcessGuard guard("arena play", [&](const std::string& what) {
        TimelineEvent e;
        e.time = arena.time();
        e.kind = "error";
        e.text = what;
        e.by = "arena";
        s.record.timeline.push_back(e);
        if (!options.reportPath.empty() && s.modules &&
            writeReport(options.reportPath,
                        playReport(arena, playFinal(arena, *s.modules, s.record), s.record, options), &why))
            out << "arena play: report -> " << options.reportPath << std::endl;
        // The recording too holds what happened up to here.
        if (s.recorder && s.recorder->finish(s.session->last(), &why))
            out << "arena play: recording -> " << options.recordPath << std::endl;
        return 1;
    });
    if (options.exitAfter > 0.0) guard.setDeadline(s.start + options.exitAfter);
    guard.catchTermination();
    s.guard = &guard;
    s.record.vsync = s.window->vsync();
    s.record.renderer = s.window->renderer();
    s.record.windowId = s.window->nativeId();
    s.record.refreshHz = s.window->refreshRate();

    s.modules = std::make_unique<HotReload>(arena);
    s.modules->setWatching(options.watch);
    setPhase("loading the module (its static initialisers, onLoad)");
    for (const std::string& path : modulePaths)
        if (!s.modules->load(path, &why)) return refuse(why);
    s.controls = std::make_unique<PlayControls>(arena.world(), options.size);
    // A person plays in the game's world, which takes the ball out of the net after a goal; a
    // scenario keeps the world it was written for (`ball after goal` says otherwise).
    if (!options.scenario) arena.world().kickOffAfterGoal = true;
    s.consoleWindow = std::make_unique<ConsoleWindow>(arena.console(), s.owners());
    s.variablesPane = std::make_unique<VariablesPane>(arena.console(), s.owners());
    arena.gui().setHostWindows([&s] { s.drawHostWindows(); });
    s.controls->say("F1 shows the keys. Click on the net to shoot.", 0.0);
    if (const auto used = arena.randomSeed())
        out << "arena play: seed " << *used
            << (seed.from == "drawn" ? " (drawn; --seed " + std::to_string(*used) + " repeats the targets)" : "")
            << std::endl;
    if (!options.recordPath.empty()) {
        s.recorder = std::make_unique<PlayRecorder>(arena, options.recordPath, modulePaths, options.size);
        if (!s.recorder->start(*s.controls, &why)) return refuse(why);
        s.recorder->listen(*s.session, *s.controls);
    }
    stateFileListens(s);

    int verdict = 0;  // the scenario's, for a session that ends by itself
    if (options.scenario) {
        setPhase("playing the scenario " + options.scenario->file);
        verdict = playScenario(s, *options.scenario, seed.from, out);
    }
    setPhase("the live session");

    // Frames are paced by the display when it can (vsync) and never faster than its refresh rate,
    // so a display that only claims to pace frames does not spin the processor.
    const double minFrame = 1.0 / std::max(30.0, s.record.refreshHz);
    double last = wallSeconds();
    double dt = 1.0 / s.record.refreshHz;
    while (!s.quit && !guard.terminationSignal() && !(options.exitAfter > 0.0 && s.now() >= options.exitAfter) &&
           !(options.scenario && options.exitAtEnd)) {
        const double frameStart = wallSeconds();
        double step = std::min(dt, kMaxFrameSeconds);
        // A recorded frame lasts whole microseconds, so that its replay runs exactly the same.
        if (s.recorder) step = frameSeconds(frameMicros(step));
        s.pace.add(dt, step);
        s.record.slowedFrames += step < dt ? 1 : 0;
        s.liveFrame(step);
        const double work = wallSeconds() - frameStart;
        if (work < minFrame) std::this_thread::sleep_for(std::chrono::duration<double>(minFrame - work));
        const double end = wallSeconds();
        dt = end - last;
        last = end;
        s.record.times.work.add(work);
        s.record.times.interval.add(dt);
    }
    s.record.wallSeconds = s.now();
    setPhase("writing the outputs");
    // The session ended in time: the outputs and the unload get a bound of their own.
    if (options.exitAfter > 0.0) guard.setDeadline(wallSeconds() + kWindDownSeconds);
    s.writeState(true);

    // The person who closes the window ends a session normally; one that ends by itself tells its
    // scenario's verdict.
    int status = options.scenario && !s.quit ? verdict : 0;
    if (!options.screenshotPath.empty()) {
        Image image = s.window->capture();
        if (!writePng(options.screenshotPath, image, &why)) {
            err << "arena play: --screenshot " << options.screenshotPath << ": " << why << "\n";
            status = kCannotStart;
        } else {
            out << "arena play: last frame -> " << options.screenshotPath << "\n";
        }
    }
    // The report is written after the modules are unloaded, so that what onUnload says (or throws) is
    // in it; the final state is taken before, while they are loaded.
    ReportFinal final = options.reportPath.empty() ? ReportFinal() : playFinal(arena, *s.modules, s.record);
    arena.gui().setHostWindows(nullptr);
    setPhase("unloading the module (onUnload, deleteMe, its static destructors)");
    s.modules.reset();
    setPhase("writing the outputs");
    for (const std::string& w : hostStateWarnings()) err << "arena play: warning: " << forTerminal(w) << "\n";
    for (const std::string& f : hostStateFaults()) {
        err << "arena play: FAILED: " << forTerminal(f) << "\n";
        if (status == 0) status = 1;
    }
    if (!options.reportPath.empty()) {
        if (!writeReport(options.reportPath, playReport(arena, std::move(final), s.record, options), &why)) {
            err << "arena play: --report " << options.reportPath << ": " << why << "\n";
            status = kCannotStart;
        } else {
            out << "arena play: report -> " << options.reportPath << "\n";
        }
    }
    if (s.recorder) {
        if (!s.recorder->finish(s.session->last(), &why)) {
            err << "arena play: " << why << "\n";
            status = kCannotStart;
        } else {
            out << "arena play: recording -> " << options.recordPath << " (" << s.recorder->marks() << " marks)\n";
            if (!s.recorder->warning().empty()) err << "arena play: " << s.recorder->warning() << "\n";
        }
    }
    const FrameTimes::Summary f = FrameTimes::summarise(s.record.times.interval);
    char line[160];
    std::snprintf(line, sizeof line,
                  "arena play: %zu frames in %.1f s; %zu pictures shown, one every %.1f ms (median; 99th %.1f ms)\n",
                  s.record.times.work.count(), s.record.wallSeconds, f.frames, f.medianMs, f.p99Ms);
    out << line;

    // The host windows and modules went before; the window (and its sink) go before the arena it uses.
    s.session->setSink(nullptr);
    s.sink.reset();
    s.window.reset();
    return status;
}

}  // namespace arena
