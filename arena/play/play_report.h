// What a live session leaves behind: frame times, its state for scripts, its report.
//
// Index
//  - FrameTimes    the frames' intervals and work times, in bounded summaries; percentiles
//  - PlayRecord    what the session saw: timeline, last observation, controls, windows, the
//                  scenario played in it
//  - moduleNotices what the status area says of modules that are not loaded
//  - playStateJson the live state (--state), small and rewritten while the session runs
//  - playFinal     the session's final state, taken while its modules are still loaded
//  - playReport    its report on exit, in the layout of `arena run`'s report where it applies
//  - unfinishedPlayReport  the report of a session whose process ended before it wrote one
#pragma once

#include <string>
#include <vector>

#include "arena/console/console.h"
#include "arena/play/play.h"
#include "arena/play/play_controls.h"
#include "arena/session/drawing_observer.h"
#include "arena/session/report.h"
#include "arena/session/time_summary.h"
#include "arena/session/timeline.h"

namespace arena {

class Arena;
class HotReload;

struct FrameTimes {
    TimeSummary interval;  // seconds from one picture shown to the next (a scenario skips some)
    TimeSummary work;      // seconds of work in the frame (without waiting for the display)
    struct Summary {
        std::size_t frames = 0;
        double medianMs = 0.0, p99Ms = 0.0, worstMs = 0.0;
    };
    static Summary summarise(const TimeSummary& seconds);  // nearest-rank percentiles
};

struct PlayRecord {
    std::vector<TimelineEvent> timeline;  // goals and targets seen, loads; the console's are merged in
    ScenarioProgress scenario;
    SessionView last;
    FrameTimes times;
    PlayCamera camera = PlayCamera::Ball;
    float speed = 0.0f;
    bool helpOpen = false, consoleOpen = false, variablesOpen = false;
    bool gameInputBlocked = false;  // a window wanted the mouse or keyboard in the last frame
    int shots = 0;
    double wallSeconds = 0.0;
    int slowedFrames = 0;  // frames whose game time was cut short of the real time they took
    bool vsync = false;
    double refreshHz = 0.0;
    std::string renderer;
    unsigned long windowId = 0;
};

// One line for every module that is not loaded, with why ("Trevanto.so is not loaded: ..."): shown
// above the status line and kept in the state file.
std::vector<std::string> moduleNotices(const HotReload& modules);
std::string playStateJson(Arena& arena, const HotReload& modules, const PlayRecord& record);
// The session's final state as `arena run` reports it (typed values, the same camera words; the
// mode in the status line's words), and what only a live session has.
ReportFinal playFinal(Arena& arena, const HotReload& modules, const PlayRecord& record);
// `final`: playFinal before the modules were unloaded, so that the report holds the final state
// and, in its timeline, what unloading said (an onUnload that threw).
Report playReport(Arena& arena, ReportFinal final, const PlayRecord& record, const PlayOptions& options);

// Written by the supervising parent (arena/cli/supervisor.h) when the session's process ended
// before its own report: the session's own report at `reportFile` (when it had written one; else
// empty) with status "did not finish" and `what` among its problems; else what the command line says.
Report unfinishedPlayReport(const std::string& reportFile, const PlayOptions& options, const std::string& scenarioPath,
                            const std::string& what);

}  // namespace arena
