// Simulated time, and the steady clock that loaded modules read while it is engaged.
//
// Index
//  - owner            which SimulatedClock drives the platform's steady-clock hook
//  - SimulatedClock
//  - wallSeconds
//
// How modules come to see this time is the platform's business (platform.h): on Linux the
// process's CLOCK_MONOTONIC follows it, on Windows each loaded module's clock imports do.
#include "arena/base/clock.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "arena/platform/platform.h"

namespace {

std::atomic<const arena::SimulatedClock*> g_owner{nullptr};

}  // namespace

namespace arena {

SimulatedClock::SimulatedClock(bool engageMonotonic)
    // Start where the real monotonic clock stands, so that engaging it does not make the steady
    // clock jump; and never at 0, which callers use as "no time point".
    : originNs_(std::max<int64_t>(platform::realSteadyNs(), 1'000'000'000)), engaged_(false) {
    if (engageMonotonic) {
        const SimulatedClock* expected = nullptr;
        if (g_owner.compare_exchange_strong(expected, this)) {
            platform::engageSteadyClock(originNs_);
            engaged_ = true;
        }
    }
}

SimulatedClock::~SimulatedClock() {
    if (engaged_) {
        platform::releaseSteadyClock();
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
    if (engaged_) platform::engageSteadyClock(originNs_ + elapsedNs_);
}

double wallSeconds() { return static_cast<double>(platform::realSteadyNs()) * 1e-9; }

}  // namespace arena
