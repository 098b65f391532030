// Timeouts on the simulated clock.
//
// Index
//  - schedule   due time and the "not in this run" rule
//  - run        earliest due first, one at a time, so callbacks may schedule or drop freely
//  - dropOwner, pending
//
// A callback may schedule another timeout, or drop its owner's, while run() is calling it: run()
// therefore takes the callback out of the list before calling it and looks for the next due entry
// afresh each time. With a handful of timeouts that is cheaper than any queue, and allocates nothing.
#include "arena/base/scheduler.h"

#include <cmath>
#include <utility>

namespace arena {

namespace {
// Time points closer than this count as equal. The simulated clock counts nanoseconds, and a delay
// of exactly 480 frames must not slip to the 481st because of rounding in the sums.
constexpr double kTimeTolerance = 1e-9;
}  // namespace

void Scheduler::schedule(PluginId owner, std::function<void()> callback, double delaySeconds,
                         double now) {
    if (!callback) return;
    // A delay of zero or less, or NaN, means the next run; the sequence number keeps it out of a
    // run that is already in progress.
    double due = delaySeconds > 0.0 ? now + delaySeconds : now;
    timeouts_.push_back(Timeout{owner, due, nextSequence_++, std::move(callback)});
}

void Scheduler::run(double now) {
    // Only what was scheduled before this run started may run in it.
    const unsigned long long endSequence = nextSequence_;
    for (;;) {
        std::size_t best = timeouts_.size();
        for (std::size_t i = 0; i < timeouts_.size(); ++i) {
            const Timeout& t = timeouts_[i];
            if (t.sequence >= endSequence || !(t.due <= now + kTimeTolerance)) continue;
            if (best == timeouts_.size() || t.due < timeouts_[best].due ||
                (t.due == timeouts_[best].due && t.sequence < timeouts_[best].sequence))
                best = i;
        }
        if (best == timeouts_.size()) return;
        std::function<void()> callback = std::move(timeouts_[best].callback);
        timeouts_.erase(timeouts_.begin() + static_cast<std::ptrdiff_t>(best));
        callback();
    }
}

void Scheduler::dropOwner(PluginId owner) {
    std::erase_if(timeouts_, [owner](const Timeout& t) { return t.owner == owner; });
}

std::size_t Scheduler::pending(PluginId owner) const {
    std::size_t n = 0;
    for (const Timeout& t : timeouts_) n += t.owner == owner;
    return n;
}

std::size_t Scheduler::pending() const { return timeouts_.size(); }

}  // namespace arena
