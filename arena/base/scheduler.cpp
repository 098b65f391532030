// Timeouts on the simulated clock.
//
// Index
//  - schedule   due time and the "not in this run" rule
//  - run        earliest due first, one at a time, so callbacks may schedule or drop freely
//  - dropOwner, pending
//
// A callback may schedule another timeout, or drop its owner's, while run() is calling it. run()
// takes the due timeouts out in one pass and sorts them (n log n in what is due, linear in the
// rest: a module that asks for 200,000 timeouts costs a frame no more than that); dropOwner and
// pending see the ones taken out that have not run yet.
#include "arena/base/scheduler.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace arena {

namespace {
// Time points closer than this count as equal. The simulated clock counts nanoseconds, and a delay
// of exactly 480 frames must not slip to the 481st because of rounding in the sums.
constexpr double kTimeTolerance = 1e-9;
}  // namespace

void Scheduler::schedule(PluginId owner, std::function<void()> callback, double delaySeconds, double now) {
    if (!callback) return;
    // A delay of zero or less, or NaN, means the next run; the sequence number keeps it out of a
    // run that is already in progress.
    double due = delaySeconds > 0.0 ? now + delaySeconds : now;
    timeouts_.push_back(Timeout{owner, due, nextSequence_++, std::move(callback)});
}

void Scheduler::run(double now) {
    // Only what was scheduled before this run started may run in it. That set can only shrink while
    // the run goes on (a callback's new timeouts are for later runs; dropOwner removes), so taking
    // it out once, sorted, runs it in exactly the order a fresh search before each call would.
    const unsigned long long endSequence = nextSequence_;
    std::vector<Timeout> due;
    std::size_t kept = 0;
    for (Timeout& t : timeouts_) {
        if (t.sequence < endSequence && t.due <= now + kTimeTolerance) due.push_back(std::move(t));
        else timeouts_[kept++] = std::move(t);
    }
    timeouts_.resize(kept);
    if (due.empty()) return;
    std::sort(due.begin(), due.end(), [](const Timeout& a, const Timeout& b) {
        return a.due < b.due || (a.due == b.due && a.sequence < b.sequence);
    });
    std::vector<Timeout>* outer = std::exchange(running_, &due);
    std::size_t next = 0;
    try {
        for (; next < due.size(); ++next) {
            std::function<void()> callback = std::move(due[next].callback);
            due[next].callback = nullptr;
            if (callback) callback();
        }
    } catch (...) {
        // What did not run stays pending, as if the run had stopped before it.
        for (std::size_t i = next + 1; i < due.size(); ++i)
            if (due[i].callback) timeouts_.push_back(std::move(due[i]));
        running_ = outer;
        throw;
    }
    running_ = outer;
}

void Scheduler::dropOwner(PluginId owner) {
    std::erase_if(timeouts_, [owner](const Timeout& t) { return t.owner == owner; });
    if (running_)
        for (Timeout& t : *running_)
            if (t.owner == owner) t.callback = nullptr;
}

std::size_t Scheduler::pending(PluginId owner) const {
    std::size_t n = 0;
    for (const Timeout& t : timeouts_) n += t.owner == owner;
    if (running_)
        for (const Timeout& t : *running_) n += t.owner == owner && t.callback;
    return n;
}

std::size_t Scheduler::pending() const {
    std::size_t n = timeouts_.size();
    if (running_)
        for (const Timeout& t : *running_) n += t.callback ? 1 : 0;
    return n;
}

}  // namespace arena
