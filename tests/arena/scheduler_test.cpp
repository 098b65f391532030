// Timeouts on the simulated clock, and the steady clock that follows it.
//
// Index
//  - Scheduler               once, due order, zero/negative/NaN delays, scheduling while running,
//                            dropOwner; the same order as a plain search (the oracle); 200,000 at once
//  - SchedulerSimulatedClock CLOCK_MONOTONIC and std::chrono::steady_clock follow game time while
//                            engaged
#include <gtest/gtest.h>
#include <time.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "arena/base/clock.h"
#include "arena/base/scheduler.h"

namespace {

using arena::Scheduler;

TEST(Scheduler, RunsEachCallbackOnceAfterItsDelayInDueOrder) {
    Scheduler s;
    std::vector<std::string> ran;
    s.schedule(
        1, [&] { ran.push_back("late"); }, 0.5, 10.0);
    s.schedule(
        1, [&] { ran.push_back("early"); }, 0.25, 10.0);
    s.schedule(
        2, [&] { ran.push_back("tie-first"); }, 0.25, 10.0);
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
    s.schedule(
        1,
        [&] {
            ran.push_back("zero");
            // Scheduled while running: waits for the next run even though it is "due".
            s.schedule(
                1, [&] { ran.push_back("nested"); }, 0.0, 1.0);
        },
        0.0, 1.0);
    s.schedule(
        1, [&] { ran.push_back("negative"); }, -3.0, 1.0);
    s.schedule(
        1, [&] { ran.push_back("nan"); }, std::nan(""), 1.0);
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
    s.schedule(
        1, [&] { ranAt = frame; }, static_cast<double>(4000 / 1000.0f), clock.seconds());
    for (frame = 1; frame <= 481 && ranAt < 0; ++frame) {
        clock.advance(1.0 / 120.0);
        s.run(clock.seconds());
    }
    EXPECT_EQ(ranAt, 480);
}

TEST(Scheduler, DropOwnerForgetsOnlyThatOwnersCallbacks) {
    Scheduler s;
    int mine = 0, theirs = 0;
    s.schedule(
        1, [&] { ++mine; }, 0.1, 0.0);
    s.schedule(
        1, [&] { ++mine; }, 0.0, 0.0);
    s.schedule(
        2, [&] { ++theirs; }, 0.1, 0.0);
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
    s.schedule(
        1,
        [&] {
            ++ran;
            s.dropOwner(1);
        },
        0.1, 0.0);
    s.schedule(
        1, [&] { ++ran; }, 0.2, 0.0);
    s.run(1.0);
    EXPECT_EQ(ran, 1);
}

// The plain scheduler of old, searched afresh before each call: the oracle for the order.
class PlainScheduler {
public:
    void schedule(int owner, std::function<void()> callback, double delay, double now) {
        timeouts_.push_back({owner, delay > 0.0 ? now + delay : now, next_++, std::move(callback)});
    }
    void run(double now) {
        const unsigned long long end = next_;
        for (;;) {
            std::size_t best = timeouts_.size();
            for (std::size_t i = 0; i < timeouts_.size(); ++i) {
                const T& t = timeouts_[i];
                if (t.sequence >= end || !(t.due <= now + 1e-9)) continue;
                if (best == timeouts_.size() || t.due < timeouts_[best].due ||
                    (t.due == timeouts_[best].due && t.sequence < timeouts_[best].sequence))
                    best = i;
            }
            if (best == timeouts_.size()) return;
            auto callback = std::move(timeouts_[best].callback);
            timeouts_.erase(timeouts_.begin() + static_cast<std::ptrdiff_t>(best));
            callback();
        }
    }
    void dropOwner(int owner) {
        std::erase_if(timeouts_, [owner](const T& t) { return t.owner == owner; });
    }
    std::size_t pending(int owner) const {
        std::size_t n = 0;
        for (const T& t : timeouts_) n += t.owner == owner;
        return n;
    }

private:
    struct T {
        int owner;
        double due;
        unsigned long long sequence;
        std::function<void()> callback;
    };
    std::vector<T> timeouts_;
    unsigned long long next_ = 0;
};

// Callbacks that schedule, drop owners and count pending ones, on random times: the scheduler runs
// them in exactly the oracle's order and sees the same pending counts.
template <class S>
std::vector<std::string> playRandomTimeouts(unsigned seed) {
    S s;
    std::vector<std::string> seen;
    unsigned state = seed;
    auto random = [&state](unsigned n) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % n;
    };
    std::function<void(int, int)> add = [&](int id, int depth) {
        const int owner = static_cast<int>(random(4));
        const double delay = static_cast<double>(random(40)) * 0.05 - 0.2;  // some zero or negative
        const unsigned what = random(6);
        s.schedule(
            owner,
            [&, id, owner, what, depth] {
                seen.push_back(std::to_string(id) + " pending " + std::to_string(s.pending(owner)));
                if (what == 0) s.dropOwner(static_cast<int>(random(4)));
                if (what == 1 && depth < 3) add(id * 10 + 1, depth + 1);
            },
            delay, 0.0);
    };
    for (int i = 0; i < 300; ++i) add(i, 0);
    for (double now = 0.0; now < 3.0; now += 1.0 / 7.0) s.run(now);
    return seen;
}

TEST(Scheduler, RunsExactlyAsThePlainSearchDoes) {
    for (unsigned seed : {1u, 7u, 42u, 2026u}) {
        const auto want = playRandomTimeouts<PlainScheduler>(seed);
        EXPECT_EQ(playRandomTimeouts<Scheduler>(seed), want) << "seed " << seed;
        EXPECT_GT(want.size(), 20u);
    }
}

// 200,000 timeouts due in one frame, in reverse order of scheduling: all run, in due order. (A
// search before each call made this one frame take minutes.)
TEST(Scheduler, TwoHundredThousandTimeoutsRunInOneFrameInDueOrder) {
    Scheduler s;
    constexpr int kMany = 200'000;
    std::vector<int> order;
    order.reserve(kMany);
    for (int i = 0; i < kMany; ++i)
        s.schedule(
            1, [&order, i] { order.push_back(i); }, 1.0 - i * 1e-6, 0.0);
    s.run(1.0);
    ASSERT_EQ(order.size(), static_cast<std::size_t>(kMany));
    for (int i = 0; i < kMany; ++i) ASSERT_EQ(order[i], kMany - 1 - i);
    EXPECT_EQ(s.pending(), 0u);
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
