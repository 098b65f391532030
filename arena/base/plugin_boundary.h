// The plugin boundary: every call from the arena into plugin code goes through guarded(), so that no
// exception escapes a plugin, and the boundary knows which call is in progress: load and unload ask
// insidePluginCall() and refuse then, and what ends the process during a call (an exit, a fatal
// signal, a watchdog) can say which plugin call was running.
//
// Index
//  - PluginCall       one call in progress: plugin, what, when it began, its notice for a crash
//  - PluginBoundary   guarded(), the calls in progress, deferred work
//  - process-wide     the call in progress in the whole process (for exit hooks, signals, watchdogs)
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "arena/base/plugin_id.h"

namespace arena {

// --- PluginCall ---------------------------------------------------------------------------------

// One call into a plugin while it runs. Fixed buffers: entering a call allocates nothing, and a
// signal handler may read `notice` as it is.
struct PluginCall {
    PluginId id = 0;
    std::uint64_t serial = 0;  // counts every call of the process; tells one call from the next
    std::int64_t startNs = 0;  // the machine's steady clock (platform::realSteadyNs)
    char name[96] = {};        // the plugin's display name, control characters shown as '?'
    char what[48] = {};        // "onLoad", "A drawable", "The settings page", ...
    // "plugin 1 \"Name\", A drawable" (what messages say about the call).
    char notice[200] = {};

    std::string describe() const { return notice; }
};

// --- PluginBoundary -----------------------------------------------------------------------------

struct PluginCall;
bool pluginCallInProgress(PluginCall* call);

class PluginBoundary {
public:
    // Where "<what> threw: <message>" goes, as an error line under the plugin's id (the console's
    // log: Console::errorLog). The boundary sits beneath the console and knows only this callback.
    using ErrorLog = std::function<void(PluginId id, const std::string& line)>;

    explicit PluginBoundary(ErrorLog logError) : logError_(std::move(logError)) {}
    ~PluginBoundary();
    PluginBoundary(const PluginBoundary&) = delete;
    PluginBoundary& operator=(const PluginBoundary&) = delete;

    // The name messages give plugin `id` (its display name).
    void name(PluginId id, const std::string& displayName);

    // Runs `f` as a call into plugin `id`. On an exception logs "<what> threw: <message>" as an
    // error under the plugin's id and returns false, with the exception's text in *why when asked.
    // `afterThrow` runs right after a throw, still before the error is logged (the GUI unwinds
    // what the plugin left begun).
    template <class F>
    bool guarded(PluginId id, const char* what, F&& f, std::string* why = nullptr) {
        return guarded(
            id, what, std::forward<F>(f), [] {}, why);
    }
    template <class F, class AfterThrow>
    bool guarded(PluginId id, const char* what, F&& f, AfterThrow&& afterThrow, std::string* why = nullptr) {
        enter(id, what);
        std::string message;
        try {
            f();
            leave();
            return true;
        } catch (const std::exception& e) {
            message = e.what();
        } catch (...) {
            message = "an exception that is not a std::exception";
        }
        leave();
        afterThrow();
        report(id, what, message, why);
        return false;
    }

    // True while a call into a plugin is in progress (calls nest: a plugin's command may reach
    // another plugin's notifier).
    bool insidePluginCall() const { return depth_ > 0; }
    // The innermost call in progress, or null.
    const PluginCall* currentCall() const;

    // Work a plugin asked for from inside its own call that may only be done once no plugin code
    // runs (unloading a module): kept in order and done by runDeferred, which the arena calls where
    // no plugin call is in progress. Outside a plugin call `work` runs at once.
    void defer(std::function<void()> work);
    // Runs what was deferred (and what that defers in turn); does nothing inside a plugin call.
    void runDeferred();
    bool hasDeferred() const { return !deferred_.empty(); }

private:
    friend bool pluginCallInProgress(PluginCall* call);
    static constexpr int kMaxTracked = 16;  // deeper calls are counted, not described

    void enter(PluginId id, const char* what);
    void leave();
    void report(PluginId id, const char* what, const std::string& message, std::string* why);

    int depth_ = 0;
    PluginCall calls_[kMaxTracked];
    std::map<PluginId, std::string> names_;
    std::vector<std::function<void()>> deferred_;
    PluginBoundary* outer_ = nullptr;  // the boundary whose call was in progress when ours began
    ErrorLog logError_;
};

// --- process-wide -------------------------------------------------------------------------------

// The plugin call in progress anywhere in the process: copied into *call when there is one. Safe
// from any thread (a watchdog's); not from a signal handler (see fatalSignalNotice).
bool pluginCallInProgress(PluginCall* call);
// The notice of the call in progress, for a signal handler: a pointer to a buffer that stays valid,
// or null when no plugin call runs. Reading it allocates nothing and takes no lock.
const char* fatalSignalNotice();
// Whether this is the thread that makes the plugin calls (true before any call was made). What a
// module's own thread does (an exit(), a fault) is not the plugin call's, even while one runs on the
// host's thread. Safe in a signal handler.
bool onPluginCallThread();

}  // namespace arena
