// Timeouts on the simulated clock.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "arena/base/plugin_id.h"

namespace arena {

class Scheduler {
public:
    // Runs `callback` once, at the first run() whose time is at least now + delay. A delay of zero
    // or less (or NaN) runs at the next run(), never within the run() that is in progress.
    void schedule(PluginId owner, std::function<void()> callback, double delaySeconds, double now);
    // Runs every callback due at `now`, in due order (ties in scheduling order).
    void run(double now);
    void dropOwner(PluginId owner);  // forgets its pending callbacks without running them
    std::size_t pending(PluginId owner) const;
    std::size_t pending() const;

private:
    struct Timeout {
        PluginId owner;
        double due;
        unsigned long long sequence;
        std::function<void()> callback;
    };
    std::vector<Timeout> timeouts_;
    // While run() calls back: the due timeouts it took out, in order; those not run yet are still
    // pending (dropOwner empties their callbacks).
    std::vector<Timeout>* running_ = nullptr;
    unsigned long long nextSequence_ = 0;
};

}  // namespace arena
