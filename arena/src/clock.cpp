// Simulated time, and the process-wide CLOCK_MONOTONIC that follows it while engaged.
//
// Index
//  - engaged state      two constant-initialised atomics, valid before any constructor runs
//  - clock_gettime      the override every caller in the process reaches (libstdc++'s
//                       steady_clock, a plugin module); everything else goes to the kernel
//  - SimulatedClock
//
// Traps:
//  - clock_gettime may be called before main (sanitizer runtimes, static constructors) and from any
//    thread: it must touch only the two atomics, never an object that needs construction.
//  - The real clock is read with the raw system call. Looking the libc function up with dlsym could
//    recurse into this very override or allocate inside the dynamic loader.
//  - The executable exports the symbol (the arena's CMake asks the linker to), otherwise a module
//    loaded with dlopen would bind libstdc++'s steady clock to the real one.
#include "arena/clock.h"

#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace {

std::atomic<bool> g_engaged{false};
std::atomic<int64_t> g_monotonicNs{0};
std::atomic<const arena::SimulatedClock*> g_owner{nullptr};

int realClockGettime(clockid_t id, struct timespec* ts) {
    return static_cast<int>(::syscall(SYS_clock_gettime, id, ts));
}

int64_t realMonotonicNs() {
    struct timespec ts{};
    if (realClockGettime(CLOCK_MONOTONIC, &ts) != 0) return 1'000'000'000;
    return static_cast<int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int clock_gettime(clockid_t id, struct timespec* ts) {
    if (id == CLOCK_MONOTONIC && g_engaged.load(std::memory_order_acquire)) {
        int64_t ns = g_monotonicNs.load(std::memory_order_acquire);
        ts->tv_sec = static_cast<time_t>(ns / 1'000'000'000);
        ts->tv_nsec = static_cast<long>(ns % 1'000'000'000);
        return 0;
    }
    return realClockGettime(id, ts);
}

namespace arena {

SimulatedClock::SimulatedClock(bool engageMonotonic)
    // Start where the real monotonic clock stands, so that engaging it does not make the steady
    // clock jump; and never at 0, which callers use as "no time point".
    : originNs_(std::max<int64_t>(realMonotonicNs(), 1'000'000'000)), engaged_(false) {
    if (engageMonotonic) {
        const SimulatedClock* expected = nullptr;
        if (g_owner.compare_exchange_strong(expected, this)) {
            g_monotonicNs.store(originNs_, std::memory_order_release);
            g_engaged.store(true, std::memory_order_release);
            engaged_ = true;
        }
    }
}

SimulatedClock::~SimulatedClock() {
    if (engaged_) {
        g_engaged.store(false, std::memory_order_release);
        g_owner.store(nullptr, std::memory_order_release);
    }
}

double SimulatedClock::seconds() const { return elapsedSeconds_; }

int64_t SimulatedClock::monotonicNs() const { return originNs_ + elapsedNs_; }

void SimulatedClock::advance(double seconds) {
    if (!(seconds > 0.0) || !std::isfinite(seconds)) return;
    elapsedSeconds_ += seconds;
    // About 292 years of nanoseconds fit; a run of the arena never comes near.
    double ns = std::round(elapsedSeconds_ * 1e9);
    elapsedNs_ = ns < 9.0e18 ? static_cast<int64_t>(ns) : static_cast<int64_t>(9.0e18);
    if (engaged_) g_monotonicNs.store(originNs_ + elapsedNs_, std::memory_order_release);
}

}  // namespace arena
