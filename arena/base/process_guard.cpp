// What ends the process while a plugin call runs.
//
// Index
//  - state      the one guard of the process, who is ending it, the termination signal
//  - hooks      exit() during a plugin call
//  - watchdog   calls that outlast the time limit or a SIGTERM/SIGINT
//  - ending     the message, lastWords, the end
#include "arena/base/process_guard.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <iostream>

#include "arena/base/host_state.h"
#include "arena/base/module_allocator.h"
#include "arena/base/plugin_boundary.h"
#include "arena/base/run_phase.h"
#include "arena/platform/platform.h"
#include "arena/platform/process_state.h"

namespace arena {

// --- state --------------------------------------------------------------------------------------

namespace {

std::atomic<ProcessGuard*> gGuard{nullptr};
std::atomic<bool> gEnding{false};  // someone is ending the process: everyone else waits
std::atomic<int> gTermination{0};  // SIGTERM or SIGINT that arrived, 0 before
constexpr auto kWatchStep = std::chrono::milliseconds(20);

std::atomic<unsigned long> gParent{0};  // watchParent's
constexpr int kParentEvery = 10;        // watch steps between two looks at the parent

void onTermination(int signal) { gTermination.store(signal); }

std::string seconds(std::int64_t ns) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", static_cast<double>(ns) * 1e-9);
    return text;
}

const char* signalName(int signal) { return signal == SIGINT ? "SIGINT" : "SIGTERM"; }

// A fatal signal: one line naming the plugin call it came in, when one runs on this thread, or that
// it came on another thread; one more after a plugin replaced its Dear ImGui's allocator. Inside the
// signal handler, so it only reads the boundary's fixed buffer and writes.
void onFatalSignal(const char* signal) {
    if (!onPluginCallThread()) {
        platform::writeError("arena: ");
        platform::writeError(signal);
        platform::writeError(" on a thread other than the host's, outside plugin calls\n");
        return;
    }
    const char* call = fatalSignalNotice();
    if (call && *call) {
        platform::writeError("arena: ");
        platform::writeError(signal);
        platform::writeError(" during a plugin call: ");
        platform::writeError(call);
        platform::writeError("\n");
    }
    // A block of a plugin's allocator that reached the host's free(): the abort is the change's.
    if (const char* line = moduleAllocatorFaultLine()) {
        platform::writeError("arena: ");
        platform::writeError(signal);
        platform::writeError(": ");
        platform::writeError(line);
        platform::writeError("\n");
        noteFault(line);
    }
}

}  // namespace

ProcessGuard::ProcessGuard(std::string program, LastWords lastWords)
    : program_(std::move(program)), lastWords_(std::move(lastWords)) {
    gGuard.store(this);
    platform::onProcessExit(&ProcessGuard::onExit);
    platform::installFatalSignalNotice(&onFatalSignal);
    watchUnloadedModules();
    watchdog_ = std::thread([this] { watch(); });
}

ProcessGuard::~ProcessGuard() {
    stop_.store(true);
    if (watchdog_.joinable()) watchdog_.join();
    ProcessGuard* self = this;
    gGuard.compare_exchange_strong(self, nullptr);
}

void ProcessGuard::setDeadline(double machineSeconds) {
    deadlineNs_.store(machineSeconds > 0.0 ? static_cast<std::int64_t>(machineSeconds * 1e9) : 0);
}

void ProcessGuard::catchTermination() { platform::catchTerminationSignals(&onTermination); }

int ProcessGuard::terminationSignal() const { return gTermination.load(); }

// --- hooks --------------------------------------------------------------------------------------

void ProcessGuard::onExit(int status) {
    ProcessGuard* guard = gGuard.load();
    PluginCall call;
    // exit() on a module's own thread is not the plugin call's, and the host's thread runs on
    // meanwhile: the run's parent says how the process ended.
    if (!guard || !onPluginCallThread() || !pluginCallInProgress(&call)) return;
    guard->end("the module called exit(" + (status < 0 ? std::string("?") : std::to_string(status)) +
                   ") during a plugin call: " + call.describe(),
               0);
}

// --- watchdog -----------------------------------------------------------------------------------

void ProcessGuard::watchParent(unsigned long parent) { gParent.store(parent); }

void ProcessGuard::watchParentNow(std::int64_t now, std::int64_t& stoppedSinceNs, std::int64_t& goneSinceNs) {
    const unsigned long parent = gParent.load();
    if (!parent) return;
    const std::int64_t limit = static_cast<std::int64_t>(kParentSeconds * 1e9);
    if (platform::parentProcessId() != parent) {
        // The parent-death signal has not ended this process (a session ends in order): once the
        // time is up, nothing it does may keep it going unwatched.
        if (!goneSinceNs) goneSinceNs = now;
        if (now - goneSinceNs >= 2 * limit) {
            platform::writeError((program_ + ": the process watching this one ended; ending now\n").c_str());
            platform::endAtOnce();
        }
        return;
    }
    if (!platform::processStopped(parent)) {
        stoppedSinceNs = 0;
        return;
    }
    if (!stoppedSinceNs) stoppedSinceNs = now;
    if (now - stoppedSinceNs < limit) return;
    // A stopped parent keeps no time limit and gives no verdict: it is let go on and this process
    // ends without a word that could read as passed; the parent says how it ended.
    platform::writeError((program_ + ": the process watching this one (" + std::to_string(parent) +
                          ") was stopped; it is continued, and this one ends\n")
                             .c_str());
    platform::continueProcess(parent);
    platform::endAtOnce();
}

void ProcessGuard::watch() {
    std::int64_t signalSeenNs = 0, parentStoppedNs = 0, parentGoneNs = 0;
    for (int step = 0; !stop_.load(); ++step) {
        std::this_thread::sleep_for(kWatchStep);
        const std::int64_t now = platform::realSteadyNs();
        if (step % kParentEvery == 0) watchParentNow(now, parentStoppedNs, parentGoneNs);
        PluginCall call;
        const bool inCall = pluginCallInProgress(&call);

        const std::int64_t deadline = deadlineNs_.load();
        if (inCall && deadline > 0 && now >= deadline) {
            const std::int64_t since = std::max(deadline, call.startNs);
            if (now - since >= static_cast<std::int64_t>(kGraceSeconds * 1e9))
                end("a plugin call did not return within the time limit (it has run " + seconds(now - call.startNs) +
                        "): " + call.describe(),
                    0);
        }

        const int signal = gTermination.load();
        if (signal && !signalSeenNs) signalSeenNs = now;
        if (signal && inCall) {
            const std::int64_t since = std::max(signalSeenNs, call.startNs);
            if (now - since >= static_cast<std::int64_t>(kTerminationGraceSeconds * 1e9))
                end(std::string(signalName(signal)) + " arrived while a plugin call did not return (it has run " +
                        seconds(now - call.startNs) + "): " + call.describe(),
                    signal);
        }
    }
}

// --- ending -------------------------------------------------------------------------------------

void ProcessGuard::end(const std::string& what, int signal) {
    bool expected = false;
    if (!gEnding.compare_exchange_strong(expected, true)) {
        // Another thread is ending the process already.
        for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    std::cout.flush();
    std::fflush(stdout);
    platform::writeError((program_ + ": " + what + "\n").c_str());
    int status = 1;
    if (lastWords_) status = lastWords_(what);
    setFinished(signal ? 128 + signal : status);  // the report is written: a supervisor adds nothing
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    if (signal) platform::endProcessBySignal(signal);
    platform::endProcess(status);
}

}  // namespace arena
