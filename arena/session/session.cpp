// One session: the frame step, the console drain, the listeners.
//
// Index
//  - frame step   frame, runFrame, endFrame, look
//  - console      drainConsole, skipConsole
//  - listeners    addHook, removeHook, raise
//  - terminal     say, stampAt, event
//
// Nothing here includes plugin headers. Everything the session knows comes from the host side: the
// console's history and the canvas calls every drawable made in the last frame.
#include "arena/session/session.h"

#include <algorithm>
#include <iomanip>
#include <ostream>
#include <sstream>

#include "arena/base/text.h"
#include "arena/console/console_log.h"
#include "arena/session/owner_names.h"
#include "arena/session/world_events.h"

namespace arena {

// The sink is kept as a plain pointer and used without a null check by runFrame and endFrame, so
// it must be non-null and outlive the last frame.
Session::Session(std::unique_ptr<Arena> arena, SessionLog& l, FrameSink* sink)
    : log(l), arena_(std::move(arena)), sink_(sink) {}

// --- frame step ---------------------------------------------------------------------------------

void Session::frame(double seconds, bool paint) {
    runFrame(seconds, paint);
    endFrame();
}

// One data object goes through all three events, so what a FrameBegin hook writes into it is still
// there for FrameRan and FrameLooked. The sink runs the frame before look(), which reads the
// canvas calls that frame made.
void Session::runFrame(double seconds, bool paint) {
    Arena& a = *arena_;
    frameSeconds_ = seconds;
    sink_->beginFrame();
    SessionEventData data;
    data.seconds = seconds;
    data.paint = paint;
    raise(SessionEvent::FrameBegin, data);
    // Reads data.paint rather than the parameter, because a FrameBegin hook may have changed it.
    // paintedFrame_ moves only when the sink returns true.
    if (sink_->runFrame(a, seconds, data.paint)) paintedFrame_ = a.frameNumber();
    log.pluginFrameSeconds.add(a.lastDrawSeconds());
    raise(SessionEvent::FrameRan, data);
    look();
    raise(SessionEvent::FrameLooked, data);
}

// Must follow runFrame, which stored the frameSeconds_ passed on here.
void Session::endFrame() {
    sink_->endFrame(*arena_, frameSeconds_);
    SessionEventData data;
    data.seconds = frameSeconds_;
    raise(SessionEvent::FrameEnd, data);
}

void Session::look() {
    // Drained first, so this frame's console lines stand in the timeline before the events seen in
    // its drawing.
    drainConsole();
    last_ = observe(arena_->canvasCalls(), arena_->projector());
    for (TimelineEvent& e : tracker_.see(last_, arena_->time())) {
        SessionEventData data;
        // Points into the loop's own element: hooks may use it only during the call, and raise
        // must come before event() moves the element away.
        data.seen = &e;
        raise(SessionEvent::Seen, data);
        if (e.kind == "goal") {
            ++goals_;
            say(stamp() + " goal in quadrant " + std::to_string(e.quadrant) +
                (e.goals >= 0 ? ", goals " + std::to_string(e.goals) : std::string()));
        } else {
            say(stamp() + " " + e.text);
        }
        event(std::move(e));
    }
    if (last_.scoreboard || last_.banner || last_.target != 0) ++goalDrawingFrames_;
    // The game's own events: the world's, whatever the plugins draw.
    for (TimelineEvent& e : takeWorldEvents(arena_->world(), arena_->time())) {
        SessionEventData data;
        data.seen = &e;
        raise(SessionEvent::Seen, data);
        ++nets_;
        // Keeps the world event's own time; the timeline entry gets the arena's current time from
        // event().
        lastNetTime_ = e.time;
        say(stamp() + " " + e.text);
        event(std::move(e));
    }
}

FinalState Session::finalState(const std::string& cameraMode) const { return captureFinal(*arena_, last_, cameraMode); }

// --- console ------------------------------------------------------------------------------------

// The scenario's own console lines are shown as steps already, so they are not echoed.
void Session::drainConsole() {
    const Console& console = arena_->console();
    const std::vector<LogEntry>& history = console.history();
    const std::size_t first = console.logDropped();
    // consoleSeen_ counts entries from the console's start, dropped ones included. With 100 seen
    // and 120 dropped, 20 were lost unread: they are added to consoleDropped and reading resumes
    // at entry 120, which is history[0].
    if (consoleSeen_ < first) {
        log.consoleDropped += first - consoleSeen_;
        log.consoleDroppedBytes += console.logDroppedBytes() - consoleSeenBytes_;
        consoleSeenBytes_ = console.logDroppedBytes();
        consoleSeen_ = first;
    }
    for (; consoleSeen_ < first + history.size(); ++consoleSeen_) {
        const LogEntry& l = history[consoleSeen_ - first];
        // Counted before any continue, so the byte total stays in step with consoleSeen_; the lost
        // bytes above are the difference between the two totals.
        consoleSeenBytes_ += l.text.size();
        TimelineEvent e = timelineEventOf(*arena_, l);
        e.line = line;
        // A flood of errors is listed up to kMaxConsoleProblems; the rest are counted in one entry.
        if (l.kind == LogEntry::Kind::Error &&
            (l.owner != kArenaOwner || l.text.rfind("Cannot save settings", 0) == 0 ||
             l.text.rfind("Cannot read settings", 0) == 0)) {
            if (consoleProblems_ < kMaxConsoleProblems) {
                log.problems.push_back((l.owner != kArenaOwner ? e.by + ": " : std::string()) + l.text);
            } else {
                // The first error past the limit reserves one entry and remembers its index; later
                // ones rewrite that entry, so earlier problems must not be removed from the list.
                if (consoleProblems_ == kMaxConsoleProblems) {
                    unlistedProblems_ = log.problems.size();
                    log.problems.emplace_back();
                }
                // consoleProblems_ is raised only afterwards, hence the + 1: the first unlisted
                // error gives 1, the next 2.
                log.problems[unlistedProblems_] = plural(consoleProblems_ + 1 - kMaxConsoleProblems, "more error") +
                                                  " from the plugins and the console, not listed here";
            }
            ++consoleProblems_;
        }
        // Comes after the problems are gathered, so an error past the line or byte limit still
        // counts as a problem although the timeline leaves it out.
        if (timelineLogLines_ >= kLogKeepLines || timelineLogBytes_ + l.text.size() > kLogKeepBytes) {
            if (!logFlooded_)
                say("arena: the report keeps the first " + std::to_string(timelineLogLines_) +
                    " console lines; later ones are counted in consoleDropped, not kept or echoed");
            logFlooded_ = true;
            ++log.consoleDropped;
            log.consoleDroppedBytes += l.text.size();
            continue;
        }
        ++timelineLogLines_;
        timelineLogBytes_ += l.text.size();
        const bool fromScript = l.owner == kArenaOwner &&
                                (l.kind == LogEntry::Kind::Command || l.kind == LogEntry::Kind::Change);
        if (echo && !fromScript) {
            const char* mark = l.kind == LogEntry::Kind::Error     ? ": error: "
                               : l.kind == LogEntry::Kind::Command ? "> "
                               : l.kind == LogEntry::Kind::Change  ? ": set "
                                                                   : ": ";
            say(stampAt(l.time) + " " + e.by + mark + l.text);
        }
        // Pushed directly because event() would replace the entry's time with the current one; the
        // line was already set above.
        log.timeline.push_back(std::move(e));
    }
}

// Marks everything so far as seen without counting it as dropped. The bytes are those dropped plus
// those still in the history, the same total drainConsole keeps.
void Session::skipConsole() {
    const Console& console = arena_->console();
    consoleSeen_ = console.logDropped() + console.history().size();
    consoleSeenBytes_ = console.logDroppedBytes();
    for (const LogEntry& l : console.history()) consoleSeenBytes_ += l.text.size();
}

// --- listeners ----------------------------------------------------------------------------------

int Session::addHook(SessionHook hook) {
    hooks_.push_back({nextHookId_, std::move(hook)});
    return nextHookId_++;
}

// An unknown id removes nothing, and ids are not handed out again.
void Session::removeHook(int id) {
    hooks_.erase(std::remove_if(hooks_.begin(), hooks_.end(), [id](const Hook& h) { return h.id == id; }),
                 hooks_.end());
}

// Hooks run in the order added and share data, so a later one sees an earlier one's changes. A
// callback must not add or remove hooks, as that would change the list being walked.
void Session::raise(SessionEvent type, SessionEventData& data) {
    for (Hook& h : hooks_)
        if (h.hook.type == type) h.hook.callback(*this, data);
}

// --- terminal -----------------------------------------------------------------------------------

// A closed output (`arena run ... | head`) ends the printing, not the run.
void Session::say(const std::string& text) const {
    if (progress && *progress) *progress << forTerminal(text) << std::endl;
}

std::string Session::stampAt(double t) {
    std::ostringstream s;
    s << std::fixed << std::setprecision(2) << t;
    return "[" + s.str() + " s]";
}

// Overwrites the event's time and line with the current ones, whatever the caller had set.
void Session::event(TimelineEvent e) {
    e.time = arena_->time();
    e.line = line;
    log.timeline.push_back(std::move(e));
}

}  // namespace arena
