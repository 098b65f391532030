// The script driver: a scenario's steps over a session (session/session.h), with the renderer and
// the GUI driver. Shared by the files that run the phases (scenario_run.cpp), the steps
// (scenario_steps.cpp), check the expectations (scenario_expectations.cpp) and the goldens
// (golden_check.cpp).
// Private to the arena library.
#pragma once

#include <deque>
#include <iomanip>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "arena/base/clock.h"
#include "arena/base/text.h"
#include "arena/core/arena.h"
#include "arena/picture/contact_sheet.h"
#include "arena/platform/platform.h"
#include "arena/scenario/goal_rules.h"
#include "arena/scenario/scenario_runner.h"
#include "arena/scenario/video_recorder.h"
#include "arena/session/frame_length.h"
#include "arena/session/gui_driver.h"
#include "arena/session/session.h"

namespace arena {

inline std::string fixed(double v, int digits = 2) {
    std::ostringstream s;
    s << std::fixed << std::setprecision(digits) << v;
    return s.str();
}

// A step or a finding as the terminal shows it: cut after a few kilobytes (a 1 MB console
// line is shown whole at most once, where the console echoes it; the report keeps it all).
inline std::string shortened(const std::string& text) { return forTerminal(text, 4096); }

// An `always` step met so far: checked after every later step while its conditions hold; its first
// failure is kept (one failure, not one per step after it).
struct AlwaysCheck {
    const Step* step = nullptr;
    int checked = 0;
    bool failed = false;
    ExpectResult first{};
};

// The script driver: a scenario's steps played over a session, with the checks, goldens and
// outputs of a run. `arena run` makes the session (start: the arena, the renderer as its sink, the
// module); `arena play SCENARIO` lends its own (attach), whose sink is the window.
struct ScriptDriver {
    const Scenario& scenario;
    const RunOptions& options;
    RunResult& result;
    std::unique_ptr<Session> ownedSession;  // `arena run`'s own; a live one belongs to `arena play`
    Session* session = nullptr;
    SessionLog* log = &result;           // the session's log: the result's own in `arena run`
    Arena* arena = nullptr;              // the session's
    std::unique_ptr<Renderer> renderer;  // `arena run`: the sink's, the contact sheet's, the video's
    std::unique_ptr<OffscreenSink> offscreen;
    std::unique_ptr<GuiDriver> driver;
    std::unique_ptr<VideoRecorder> video;  // --video: a listener of the session while the steps play
    Image videoPicture;                    // reused for every video frame
    std::vector<int> hooks;                // this driver's listeners, removed when it ends
    std::vector<PluginId> plugins;         // in the order loaded
    Image lastImage;
    std::unique_ptr<Projector> lastImageProjector;
    std::map<std::string, Image> keptImages;  // snapshots that a later `over` or golden check reads
    std::set<std::string> neededLater;        // their names (snapshotsNeededLater)
    std::uint64_t stepDigest = 0;             // this step's frames so far (drawing_digest.h)
    int stepFrames = 0;
    int digestedFrame = -1;  // the last frame folded in
    std::vector<AlwaysCheck> always;
    GoalRuleFrame goalRulePrev;  // the frame before, for `expect trevanto goals`
    bool goalRuleHasPrev = false;
    GoalRuleState goalRuleState;
    std::string goalRuleBreak;  // the first rule a frame broke since the last such check
    int goalRuleFrames = 0;
    // The last step's `gui click`, for `expect click PATH switches NAME`: every variable's value
    // before and after it. Cleared by every step but an `expect`.
    struct Click {
        bool made = false;
        std::string path;
        std::map<std::string, std::string> before, after;
    } lastClick;
    bool checkingAlways = false;    // expect() runs for an `always` line
    std::size_t eventCursor = 0;    // timeline entries an `expect event` has looked at
    double lastFrameSeconds = 0.0;  // the length of the last frame run
    bool stopped = false;           // a step failed or the time ran out: the rest is skipped
    bool outputsBegun = false;      // the folder's report says "in progress"
    int line = 0;                   // the scenario line being run (0: loading, unloading)
    double startedAt = wallSeconds();
    double deadline = 0.0;             // wall clock; 0: none
    double checkedAt = 0.0;            // wall clock of the last check recorded; 0: none yet
    std::vector<std::string> written;  // the outputs written, as --quiet names them

    ScriptDriver(const Scenario& s, const RunOptions& o, RunResult& r) : scenario(s), options(o), result(r) {}
    ~ScriptDriver();

    // A line on the terminal: control characters from scripts and plugins escaped, so that they
    // cannot set the title or colours. A closed output (`arena run ... | head`) ends the printing,
    // not the run.
    void say(const std::string& text) const {
        if (!options.quiet) tell(text);
    }
    // A line that --quiet keeps: the verdict, the outputs, the failures, the repeat command.
    void tell(const std::string& text) const {
        if (options.progress && *options.progress) *options.progress << forTerminal(text) << std::endl;
    }
    // The outputs written, by name, for the one line --quiet gives them.
    void wrote(const std::string& line, const std::string& name) {
        say(line);
        written.push_back(name);
    }
    std::string stamp() const { return Session::stampAt(arena->time()); }

    void event(TimelineEvent e) {
        session->line = line;
        session->event(std::move(e));
    }

    // --- the run's phases (scenario_run.cpp) ----------------------------------------------------
    std::string start();      // arena, renderer, module, output folder; why it cannot run, or empty
    void beginOutputs();      // earlier outputs removed, the report "in progress"
    void attach(Session& s);  // the steps drive `s`; its progress lines and echo are this run's
    void playSteps();
    void raiseChecks(std::size_t first);  // SessionEvent::Check for the results from `first` on
    void captureEnd();                    // what the report's "final" holds, then the unload
    void noteHostState();       // what plugins changed of the process-wide state: warnings, and a fork as a problem
    void writeOutputs();        // video, contact sheet, then writeReportOutputs
    void writeReportOutputs();  // report.json, its page, --junit (run_outputs.h)
    void recordVideoFrame();    // after a frame: the picture, when the video is due one
    void endVideo();            // the video's last frames; the file takes its name
    void summarise() const;
    void annotate() const;  // GITHUB_ACTIONS: the failures as workflow commands
    // The process ends during a plugin call (ProcessGuard): `what` becomes a problem of a failed
    // report, written with what the run has so far. Returns the exit status.
    int endedBy(const std::string& what);

    // --- frames and steps (scenario_steps.cpp) --------------------------------------------------
    void look();
    void foldDrawing();  // the last frame's canvas calls into the step's digest, once a frame
    void drainConsole();
    void frame(bool paint = true);
    void frameOf(double seconds, bool paint);  // a frame of `seconds` game seconds
    void drawOpened();  // the frames that draw a window just opened (GUI frames only when instant)
    bool timedOut();
    void runUntil(double t);
    void failStep(const Step& s, const std::string& why);
    // Why `wait goal` saw no goal: whether any frame showed what goals are read from, and the net.
    std::string noGoalWhy(double seconds, bool noGoalDrawing, bool netSeen) const;
    void run(const Step& s);
    void snapshot(const Step& s);
    void listWidgets(const Step& s);

    // --- expectations (scenario_expectations.cpp) -----------------------------------------------
    bool checkPixel(const Expectation& e, std::string& detail) const;
    bool checkClick(const Expectation& e, std::string& detail) const;
    bool sameValue(const std::string& name, const std::string& want, const std::string& got) const;
    bool textOnCanvas(const CanvasCall& c, std::string& where) const;
    // expect [no] text (text_checks.cpp); `note` is what a passing check must still say.
    bool checkText(const Expectation& e, std::string& detail, std::string& note) const;
    bool passNote = false;  // the next passing check's line shows its detail
    // expect event (event_checks.cpp): the run's next goal, target or net event. A check whose
    // event has not come yet waits for it (or the end), so that a late one is told with its time.
    void expectEvent(const Step& s);
    void resolveEventChecks(bool atEnd);
    std::deque<const Step*> pendingEventChecks;
    void expect(const Step& s);
    bool conditionsHold(const Step& always) const;
    void checkAlways(const Step& after);  // every `always` met so far, after a step that ran frames
    void reportAlways();                  // their results, at the end

    // --- golden pictures (golden_check.cpp) -----------------------------------------------------
    bool checkGolden(const Expectation& e, std::string& detail, GoldenResult& golden, bool& skipped);
    bool compareGolden(const Expectation& e, const Image& image, const std::string& file, std::string& detail,
                       GoldenResult& golden);
    bool updateGolden(const Expectation& e, const Image& image, const std::string& file, std::string& detail,
                      GoldenResult& golden);
    // The result of a check, or of a step that failed (`step`), in the results, the terminal and,
    // when it failed, the timeline.
    void record(const Step& s, bool passed, const std::string& detail, bool step, bool skipped = false,
                std::optional<GoldenResult> golden = std::nullopt);
};

}  // namespace arena
