// Timeouts on the simulated clock, and the steady clock that follows it.
//
// Index
//  - Scheduler               once, due order, zero/negative/NaN delays, scheduling while running,
//                            dropOwner
//  - SchedulerSimulatedClock CLOCK_MONOTONIC and std::chrono::steady_clock follow game time while
//                            engaged
#include <gtest/gtest.h>
#include <time.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "arena/base/clock.h"
#include "arena/base/scheduler.h"

namespace {

using arena::Scheduler;

TEST(Scheduler, RunsEachCallbackOnceAfterItsDelayInDueOrder) {
    Scheduler s;
    std::vector<std::string> ran;
    s.schedule(1, [&] { ran.push_back("late"); }, 0.5, 10.0);
    s.schedule(1, [&] { ran.push_back("early"); }, 0.25, 10.0);
    s.schedule(2, [&] { ran.push_back("tie-first"); }, 0.25, 10.0);
    s.run(10.2);
    EXPECT_TRUE(ran.empty());
    s.run(10.25);
    EXPECT_EQ(ran, (std::vector<std::string>{"early", "tie-first"}));
    s.run(11.0);
    s.run(12.0);
    EXPECT_EQ(ran, (std::vector<std::string>{"early", "tie-first", "late"}));
    EXPECT_EQ(s.pending(), 0u);
}

TEST(Scheduler, ZeroNegativeAndNaNDelaysRunAtTheNextRunNeverTheCurrentOne) {
    Scheduler s;
    std::vector<std::string> ran;
    s.schedule(1, [&] {
        ran.push_back("zero");
        // Scheduled while running: waits for the next run even though it is "due".
        s.schedule(1, [&] { ran.push_back("nested"); }, 0.0, 1.0);
    }, 0.0, 1.0);
    s.schedule(1, [&] { ran.push_back("negative"); }, -3.0, 1.0);
    s.schedule(1, [&] { ran.push_back("nan"); }, std::nan(""), 1.0);
    s.run(1.0);
    EXPECT_EQ(ran, (std::vector<std::string>{"zero", "negative", "nan"}));
    s.run(1.0);
    EXPECT_EQ(ran.back(), "nested");
    EXPECT_EQ(s.pending(), 0u);
}

TEST(Scheduler, ADelayOfWholeFramesIsNotLostToRounding) {
    // 4 s at 120 frames per second is due on the 480th frame, not the 481st.
    Scheduler s;
    arena::SimulatedClock clock(false);
    for (int i = 0; i < 37; ++i) clock.advance(1.0 / 120.0);
    int ranAt = -1;
    int frame = 0;
    s.schedule(1, [&] { ranAt = frame; }, static_cast<double>(4000 / 1000.0f), clock.seconds());
    for (frame = 1; frame <= 481 && ranAt < 0; ++frame) {
        clock.advance(1.0 / 120.0);
        s.run(clock.seconds());
    }
    EXPECT_EQ(ranAt, 480);
}

TEST(Scheduler, DropOwnerForgetsOnlyThatOwnersCallbacks) {
    Scheduler s;
    int mine = 0, theirs = 0;
    s.schedule(1, [&] { ++mine; }, 0.1, 0.0);
    s.schedule(1, [&] { ++mine; }, 0.0, 0.0);
    s.schedule(2, [&] { ++theirs; }, 0.1, 0.0);
    EXPECT_EQ(s.pending(1), 2u);
    s.dropOwner(1);
    EXPECT_EQ(s.pending(1), 0u);
    EXPECT_EQ(s.pending(2), 1u);
    s.run(1.0);
    EXPECT_EQ(mine, 0);
    EXPECT_EQ(theirs, 1);
}

TEST(Scheduler, ACallbackMayDropItsOwnersOtherTimeouts) {
    Scheduler s;
    int ran = 0;
    s.schedule(1, [&] { ++ran; s.dropOwner(1); }, 0.1, 0.0);
    s.schedule(1, [&] { ++ran; }, 0.2, 0.0);
    s.run(1.0);
    EXPECT_EQ(ran, 1);
}

// --- SchedulerSimulatedClock ------------------------------------------------------------------

int64_t monotonicNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

TEST(SchedulerSimulatedClock, SteadyClockFollowsGameTimeWhileEngaged) {
    arena::SimulatedClock clock(true);
    ASSERT_TRUE(clock.engaged());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(monotonicNs(), clock.monotonicNs());
    clock.advance(90.0);  // a minute and a half of game time, in no real time at all
    clock.advance(-5.0);  // ignored
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count(), 90000);
    EXPECT_DOUBLE_EQ(clock.seconds(), 90.0);

    // Only one clock drives the process; other clocks are the real ones.
    arena::SimulatedClock second(true);
    EXPECT_FALSE(second.engaged());
    timespec realtime{};
    EXPECT_EQ(clock_gettime(CLOCK_REALTIME, &realtime), 0);
    EXPECT_GT(realtime.tv_sec, 1'600'000'000);  // a real date, not game time
}

TEST(SchedulerSimulatedClock, RealTimeReturnsWhenDisengaged) {
    int64_t simulated = 0;
    {
        arena::SimulatedClock clock(true);
        clock.advance(0.001);
        simulated = monotonicNs();
        EXPECT_EQ(simulated, clock.monotonicNs());
    }
    // The real clock moves on its own again.
    const int64_t a = monotonicNs();
    timespec pause{0, 2'000'000};
    nanosleep(&pause, nullptr);
    EXPECT_GE(monotonicNs() - a, 2'000'000);
}

}  // namespace
