// The session behind a scenario run: the arena, the renderer and the GUI driver, played step by
// step, or the steps of a scenario played live in `arena play`'s arena and window (LiveHooks). Shared by the files that run the phases (scenario_run.cpp), the steps (scenario_steps.cpp),
// check the expectations (scenario_expectations.cpp) and write the report (scenario_report.cpp).
// Private to the arena library.
#pragma once

#include <iomanip>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "arena/base/clock.h"
#include "arena/core/arena.h"
#include "arena/base/text.h"
#include "arena/session/gui_driver.h"
#include "arena/platform/platform.h"
#include "arena/picture/contact_sheet.h"
#include "arena/scenario/scenario_runner.h"
#include "arena/scenario/video_recorder.h"
#include "arena/session/frame_length.h"
#include "arena/session/goal_tracker.h"

namespace arena {

inline std::string fixed(double v, int digits = 2) {
    std::ostringstream s;
    s << std::fixed << std::setprecision(digits) << v;
    return s.str();
}

// A step or a finding as the terminal shows it: cut after a few kilobytes (a 1 MB console
// line is shown whole at most once, where the console echoes it; the report keeps it all).
inline std::string shortened(const std::string& text) { return forTerminal(text, 4096); }

// Errors from the console (a plugin's, a settings file's) listed one by one among the problems.
inline constexpr std::size_t kMaxConsoleProblems = 1000;

struct ScenarioSession {
    const Scenario& scenario;
    const RunOptions& options;
    RunResult& result;
    std::unique_ptr<Arena> ownedArena;   // `arena run`'s own; a live session's belongs to `arena play`
    Arena* arena = nullptr;
    const LiveHooks* live = nullptr;     // a live session: its frames, pictures and checks
    std::unique_ptr<Renderer> renderer;  // declared after the arena: destroyed before it
    std::unique_ptr<GuiDriver> driver;
    std::unique_ptr<VideoRecorder> video;  // --video: running while the steps play
    Image videoPicture;                    // reused for every video frame
    PluginId plugin = 0;
    GoalTracker tracker;
    SessionView last;       // what the last frame shows
    Image lastImage;
    std::unique_ptr<Projector> lastImageProjector;
    std::map<std::string, Image> keptImages;  // snapshots that a later `over` or golden check reads
    std::set<std::string> neededLater;        // their names (snapshotsNeededLater)
    int paintedFrame = -1;
    bool goalSeen = false;  // set by look() when a frame shows a goal the frame before did not
    bool stopped = false;   // a step failed or the time ran out: the rest is skipped
    bool outputsBegun = false;  // the folder's report says "in progress"
    bool logFlooded = false;    // the timeline's share of console lines is spent
    std::size_t consoleSeenBytes = 0;  // text of the console entries already in the timeline
    std::size_t timelineLogLines = 0, timelineLogBytes = 0;
    std::size_t consoleProblems = 0;   // errors from the console that fail the run
    std::size_t unlistedProblems = 0;  // the entry of `problems` that counts those not listed
    int line = 0;           // the scenario line being run (0: loading, unloading)
    size_t consoleSeen = 0; // console history entries already in the timeline
    double startedAt = wallSeconds();
    double deadline = 0.0;  // wall clock; 0: none

    ScenarioSession(const Scenario& s, const RunOptions& o, RunResult& r) : scenario(s), options(o), result(r) {}

    // A line on the terminal: control characters from scripts and plugins escaped, so that they
    // cannot set the title or colours. A closed output (`arena run ... | head`) ends the printing,
    // not the run.
    void say(const std::string& text) const {
        if (options.progress && *options.progress) *options.progress << forTerminal(text) << std::endl;
    }
    std::string stamp() const { return stampAt(arena->time()); }
    static std::string stampAt(double t) { return "[" + fixed(t, 2) + " s]"; }

    void event(TimelineEvent e) {
        e.time = arena->time();
        e.line = line;
        result.timeline.push_back(std::move(e));
    }

    // --- the run's phases (scenario_run.cpp) ----------------------------------------------------
    std::string start();  // arena, renderer, module, output folder; why it cannot run, or empty
    void beginOutputs();  // earlier outputs removed, the report "in progress"
    void startLive(Arena& liveArena, const LiveHooks& hooks);  // the steps drive a live session's arena
    void playSteps();
    void captureEnd();    // what the report's "final" holds, then the unload
    void writeOutputs();  // contact sheet and report
    void writePage();     // the run's page, from the report just written
    void recordVideoFrame();  // after a frame: the picture, when the video is due one
    void endVideo();          // the video's last frames; the file takes its name
    void summarise() const;
    // The process ends during a plugin call (ProcessGuard): `what` becomes a problem of a failed
    // report, written with what the run has so far. Returns the exit status.
    int endedBy(const std::string& what);

    // --- frames and steps (scenario_steps.cpp) --------------------------------------------------
    void drainConsole();
    void look();
    void frame(bool paint = true);
    void frameOf(double seconds, bool paint);  // a frame of `seconds` game seconds
    bool timedOut();
    void runUntil(double t);
    void failStep(const Step& s, const std::string& why);
    void run(const Step& s);
    void snapshot(const Step& s);
    void listWidgets(const Step& s);

    // --- expectations (scenario_expectations.cpp) -----------------------------------------------
    bool checkPixel(const Expectation& e, std::string& detail) const;
    bool sameValue(const std::string& name, const std::string& want, const std::string& got) const;
    bool textOnCanvas(const CanvasCall& c, std::string& where) const;
    void expect(const Step& s);

    // --- golden pictures (golden_check.cpp) -----------------------------------------------------
    bool checkGolden(const Expectation& e, std::string& detail, GoldenResult& golden, bool& skipped);
    bool compareGolden(const Expectation& e, const Image& image, const std::string& file, std::string& detail,
                       GoldenResult& golden);
    bool updateGolden(const Expectation& e, const Image& image, const std::string& file, std::string& detail,
                      GoldenResult& golden);
    std::string acceptCommand() const;  // the run's command line, seed and all, with --update-goldens
    // The result of a check, or of a step that failed (`step`), in the results, the terminal and,
    // when it failed, the timeline.
    void record(const Step& s, bool passed, const std::string& detail, bool step, bool skipped = false,
                std::optional<GoldenResult> golden = std::nullopt);
};

}  // namespace arena
