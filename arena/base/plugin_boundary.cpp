// The plugin boundary: the calls in progress, what it says when a call threw, deferred work, and the
// call in progress in the whole process.
//
// Index
//  - process-wide    the boundary whose call is in progress, its notice for signal handlers
//  - PluginBoundary  names, enter/leave, report, deferred work
//
// Traps:
//  - A signal handler reads the notice through one atomic pointer into a buffer of the boundary;
//    the buffer of a call is written before the pointer is set to it, and a boundary is only
//    destroyed while none of its calls runs.
#include "arena/base/plugin_boundary.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "arena/base/host_state.h"
#include "arena/platform/platform.h"

namespace arena {

// --- process-wide -------------------------------------------------------------------------------

namespace {

std::mutex& activeMutex() {
    static std::mutex m;
    return m;
}
PluginBoundary* gActive = nullptr;  // guarded by activeMutex()
std::atomic<const char*> gNotice{nullptr};
std::atomic<std::uint64_t> gSerial{0};
// The thread that makes the plugin calls, by the address of its own tag: readable in a signal
// handler (the executable's thread-local storage needs no allocation).
thread_local const char tThreadTag = 0;
std::atomic<const void*> gCallingThread{nullptr};

// Copies `text` into `out` (size n), control characters shown as '?'.
void copyPrintable(char* out, std::size_t n, const char* text) {
    std::size_t i = 0;
    for (; text && text[i] && i + 1 < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        out[i] = (c < 0x20 || c == 0x7f) ? '?' : static_cast<char>(c);
    }
    out[i] = '\0';
}

}  // namespace

bool pluginCallInProgress(PluginCall* call) {
    std::lock_guard<std::mutex> lock(activeMutex());
    if (!gActive || gActive->depth_ == 0) return false;
    if (call) *call = gActive->calls_[std::min(gActive->depth_, PluginBoundary::kMaxTracked) - 1];
    return true;
}

const char* fatalSignalNotice() { return gNotice.load(std::memory_order_acquire); }

bool onPluginCallThread() {
    const void* calling = gCallingThread.load(std::memory_order_acquire);
    return !calling || calling == &tThreadTag;
}

// --- PluginBoundary -----------------------------------------------------------------------------

PluginBoundary::~PluginBoundary() {
    std::lock_guard<std::mutex> lock(activeMutex());
    if (gActive == this) {
        gActive = outer_;
        gNotice.store(nullptr, std::memory_order_release);
    }
}

void PluginBoundary::name(PluginId id, const std::string& displayName) { names_[id] = displayName; }

const PluginCall* PluginBoundary::currentCall() const {
    return depth_ > 0 ? &calls_[std::min(depth_, kMaxTracked) - 1] : nullptr;
}

void PluginBoundary::enter(PluginId id, const char* what) {
    std::lock_guard<std::mutex> lock(activeMutex());
    // The host's state as the outermost call finds it, so that what the plugin changes is put back.
    if (depth_ == 0 && !gActive) takeHostState();
    if (depth_ == 0) {
        outer_ = gActive;
        gActive = this;
        gCallingThread.store(&tThreadTag, std::memory_order_release);
    }
    if (depth_ < kMaxTracked) {
        PluginCall& c = calls_[depth_];
        c.id = id;
        c.serial = ++gSerial;
        c.startNs = platform::realSteadyNs();
        const auto known = names_.find(id);
        copyPrintable(c.name, sizeof c.name, known == names_.end() ? "" : known->second.c_str());
        copyPrintable(c.what, sizeof c.what, what);
        char notice[sizeof c.notice];
        std::snprintf(notice, sizeof notice, "plugin %d \"%s\", %s", id, c.name, c.what);
        std::memcpy(c.notice, notice, sizeof notice);
        gNotice.store(c.notice, std::memory_order_release);
    }
    ++depth_;
}

void PluginBoundary::leave() {
    if (depth_ == 1 && !outer_) restoreHostState(calls_[0]);
    std::lock_guard<std::mutex> lock(activeMutex());
    --depth_;
    if (depth_ > 0) {
        gNotice.store(calls_[std::min(depth_, kMaxTracked) - 1].notice, std::memory_order_release);
        return;
    }
    gActive = outer_;
    outer_ = nullptr;
    const char* notice = nullptr;
    if (gActive && gActive->depth_ > 0) notice = gActive->calls_[std::min(gActive->depth_, kMaxTracked) - 1].notice;
    gNotice.store(notice, std::memory_order_release);
}

void PluginBoundary::report(PluginId id, const char* what, const std::string& message, std::string* why) {
    logError_(id, std::string(what) + " threw: " + message);
    if (why) *why = message;
}

void PluginBoundary::defer(std::function<void()> work) {
    if (!insidePluginCall()) {
        work();
        return;
    }
    deferred_.push_back(std::move(work));
}

void PluginBoundary::runDeferred() {
    while (!insidePluginCall() && !deferred_.empty()) {
        std::function<void()> work = std::move(deferred_.front());
        deferred_.erase(deferred_.begin());
        work();
    }
}

}  // namespace arena
