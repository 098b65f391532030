// The two clocks: simulated time (the scheduler's clock, and the monotonic clock plugins read), and
// the wall clock, the machine's own, for what takes real time (frame times, bounds, run lengths).
//
// Index
//  - SimulatedClock
//  - wallSeconds
//
// While a SimulatedClock is engaged, the steady clock of the loaded plugins (std::chrono::
// steady_clock; see platform.h) reports the simulated time instead of the machine's, so that a plugin
// timing its drill with the steady clock sees game time. The arena runs frames much faster than
// real time; without this the on-screen timer would show wall-clock seconds. Only one SimulatedClock
// may be engaged at a time.
#pragma once

#include <cstdint>

namespace arena {

class SimulatedClock {
public:
    // Starts at a non-zero origin so that a time point of 0 is never "now".
    explicit SimulatedClock(bool engageMonotonic);
    ~SimulatedClock();
    SimulatedClock(const SimulatedClock&) = delete;
    SimulatedClock& operator=(const SimulatedClock&) = delete;

    double seconds() const;        // simulated seconds since construction
    int64_t monotonicNs() const;   // what CLOCK_MONOTONIC reports while engaged
    void advance(double seconds);  // negative values are ignored

    bool engaged() const { return engaged_; }  // false when another clock was engaged first

private:
    int64_t originNs_;
    double elapsedSeconds_ = 0.0;  // summed in seconds: no rounding drift from frame to frame
    int64_t elapsedNs_ = 0;
    bool engaged_;
};

// The machine's steady clock in seconds (platform::realSteadyNs): real time, whatever the simulated
// clock says. The process's own steady clock is game time while a session runs (the plugin's timer,
// timeouts and physics all read one clock), so real time is read here, never from std::chrono.
double wallSeconds();

}  // namespace arena
