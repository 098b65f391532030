// What ends the process while a plugin call runs, said and recorded: a module that calls exit(), a
// fatal signal, a call that outlasts the time left (the watchdog), SIGTERM or SIGINT while a call
// does not return.
//
// Index
//  - ProcessGuard   the exit hook, the fatal-signal notice, the watchdog thread, SIGTERM/SIGINT
//
// The commands make one guard for their run; while none exists the hooks do nothing. The plugin
// call in progress comes from the plugin boundary (pluginCallInProgress, fatalSignalNotice).
//
// Traps:
//  - The watchdog sleeps in short steps of the machine's clock: the process's steady clock (and so
//    a condition variable's timed wait) follows game time while the arena runs.
//  - lastWords runs on the thread that ends the process. For a watchdog that is not the thread
//    stuck in the plugin; what it writes must not need that thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

namespace arena {

class ProcessGuard {
public:
    // Called once, right before the process ends, with what happened ("the module called exit(0)
    // during a plugin call: plugin 1 \"Name\", A drawable"); writes what can be written (a report)
    // and returns the exit status the process ends with.
    using LastWords = std::function<int(const std::string& what)>;

    // `program` starts the lines written to stderr ("arena", "arena play").
    ProcessGuard(std::string program, LastWords lastWords);
    ~ProcessGuard();  // stops the watchdog; the hooks stay installed and do nothing
    ProcessGuard(const ProcessGuard&) = delete;
    ProcessGuard& operator=(const ProcessGuard&) = delete;

    // A plugin call still running kGraceSeconds after `machineSeconds` (platform::realSteadyNs in
    // seconds), or started after it and running that long, ends the process: the time limit ran
    // out inside the plugin. 0: no limit.
    void setDeadline(double machineSeconds);
    static constexpr double kGraceSeconds = 0.5;

    // SIGTERM and SIGINT become a request to end (terminationSignal()); a plugin call that has not
    // returned kTerminationGraceSeconds after the signal ends the process as the signal would. A
    // second signal ends it at once.
    void catchTermination();
    int terminationSignal() const;  // 0 until SIGTERM or SIGINT arrived
    static constexpr double kTerminationGraceSeconds = 2.0;

    // The process that started this one (a supervised run's parent): when it is gone, or stopped
    // for kParentSeconds, this process ends (a stopped parent is let go on first, so that it can
    // say what happened). Set once, before any guard exists; 0: not watched.
    static void watchParent(unsigned long parent);
    static constexpr double kParentSeconds = 1.0;

private:
    void watch();
    void watchParentNow(std::int64_t now, std::int64_t& stoppedSinceNs, std::int64_t& goneSinceNs);
    // Says `what` on stderr, lets lastWords write, and ends the process (`signal`: as that signal).
    [[noreturn]] void end(const std::string& what, int signal);
    static void onExit(int status);

    std::string program_;
    LastWords lastWords_;
    std::atomic<std::int64_t> deadlineNs_{0};
    std::atomic<bool> stop_{false};
    std::thread watchdog_;
};

}  // namespace arena
