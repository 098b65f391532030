// `expect event KIND at SECONDS [quadrant N]`: what a recording asserts happened. Each check takes
// the run's next goal, target or net event after the one the check before took, so the events must
// come again in the recorded order, each within one frame of its recorded time and in its quadrant.
// A mismatch gives both: what the recording had and what this run did. A check whose event has not
// come when its line runs waits for the next one (or the run's end), so a late event is told with
// its time too.
#include <cmath>

#include "arena/scenario/scenario_run.h"

namespace arena {

namespace {

bool asserted(const TimelineEvent& e) { return e.kind == "goal" || e.kind == "target" || e.kind == "net"; }

std::string describe(const std::string& kind, int quadrant, double time) {
    return "a " + kind + (quadrant ? " (quadrant " + std::to_string(quadrant) + ")" : std::string()) + " at " +
           fixed(time, 3) + " s";
}

}  // namespace

void ScriptDriver::expectEvent(const Step& s) {
    pendingEventChecks.push_back(&s);
    resolveEventChecks(false);
}

void ScriptDriver::resolveEventChecks(bool atEnd) {
    while (!pendingEventChecks.empty()) {
        const Step& s = *pendingEventChecks.front();
        const Expectation& e = s.expect;
        const std::string wanted = "the recording had " + describe(e.name, e.number, e.at);
        while (eventCursor < log->timeline.size() && !asserted(log->timeline[eventCursor])) ++eventCursor;
        if (eventCursor >= log->timeline.size()) {
            if (!atEnd) return;  // not yet: the next frames may bring it
            pendingEventChecks.pop_front();
            record(s, false,
                   wanted + "; this run had none after the one before, up to its end at " + fixed(arena->time(), 3) +
                       " s",
                   false);
            continue;
        }
        const TimelineEvent& got = log->timeline[eventCursor++];
        // Within one frame: the frames of a recording are the live session's, so the same physics and
        // timeouts give the same times; a frame's rounding is all that may differ.
        const double frame = lastFrameSeconds > 0.0 ? lastFrameSeconds : 1.0 / options.fps;
        const bool sameTime = std::fabs(got.time - e.at) <= frame + 1e-6;
        const bool ok = got.kind == e.name && (e.number == 0 || got.quadrant == e.number) && sameTime;
        const std::string detail = wanted + "; this run had " +
                                   describe(got.kind, e.number ? got.quadrant : 0, got.time);
        pendingEventChecks.pop_front();
        record(s, ok, detail, false);
    }
}

}  // namespace arena
