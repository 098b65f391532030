// The host's random device through the real module: a seed decides every target the plugin draws.
//
// Index
//  - PluginRandomDevice   same seed, same targets over thousands of goals; another seed or none,
//                         others; one read per goal; each load its own sequence, the same on every run
//
// The plugin still seeds its engine from std::random_device at every goal; the arena decides what
// that device says (arena/base/random_device.h).
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Trevanto/Trevanto.h"
#include "arena/core/arena.h"

namespace {

// Ball positions inside each quadrant's detection box, well clear of the others' boxes.
const Vector kInQuadrant[5] = {
    {}, {440.0f, 5200.0f, 450.0f}, {-440.0f, 5200.0f, 450.0f}, {-440.0f, 5200.0f, 150.0f}, {440.0f, 5200.0f, 150.0f}};
const Vector kKickoff{0.0f, 0.0f, 93.0f};

struct Drawn {
    std::vector<int> targets;  // the target after each goal's reset
    std::uint64_t reads = 0;   // what the modules read from the seeded device
    std::optional<std::uint32_t> seed;
};

// Loads the real module `loads` times in one arena (unloading in between) and scores `goals` goals
// per load, each in the quadrant the plugin shows, all four quadrants allowed.
Drawn ScoreGoals(std::optional<std::uint32_t> seed, int goals, int loads = 1) {
    arena::ArenaOptions options;
    options.randomSeed = seed;
    arena::Arena sim(options);
    Drawn drawn;
    drawn.seed = sim.randomSeed();
    for (int load = 0; load < loads; ++load) {
        std::string error;
        const arena::PluginId id = sim.load(TREVANTO_MODULE_PATH, &error);
        EXPECT_NE(id, 0) << error;
        if (id == 0) return drawn;
        auto* plugin = static_cast<Trevanto*>(sim.plugin(id)->plugin.get());
        EXPECT_EQ(sim.console().set("goal_reset_time", "10"), "");
        for (int goal = 0; goal < goals; ++goal) {
            sim.world().placeBall(kInQuadrant[plugin->targetQuadrant]);
            sim.frame();
            EXPECT_EQ(plugin->goalScored, 1) << "goal " << goal;
            for (int frame = 0; frame < 10 && plugin->goalScored != 0; ++frame) {
                sim.world().placeBall(kKickoff);
                sim.frame();
            }
            EXPECT_EQ(plugin->goalScored, 0) << "goal " << goal << ": the reset did not run";
            if (plugin->goalScored != 0) return drawn;
            drawn.targets.push_back(plugin->targetQuadrant);
        }
        sim.unload(id);
    }
    drawn.reads = sim.randomReads();
    return drawn;
}

TEST(PluginRandomDevice, OneSeedGivesOneSequenceOfTargets) {
    constexpr int kGoals = 3000;
    const Drawn first = ScoreGoals(12345u, kGoals);
    const Drawn second = ScoreGoals(12345u, kGoals);
    ASSERT_EQ(first.targets.size(), static_cast<std::size_t>(kGoals));
    EXPECT_EQ(first.seed, std::optional<std::uint32_t>(12345u));
    EXPECT_EQ(first.targets, second.targets);
    // One read of the device per goal, as the plugin seeds one engine per goal.
    EXPECT_EQ(first.reads, static_cast<std::uint64_t>(kGoals));
    // A fair spread, not one quadrant over and over: each of the four about a quarter of the time.
    std::array<int, 5> count{};
    for (int t : first.targets) ++count[static_cast<std::size_t>(t)];
    for (int q = 1; q <= 4; ++q) {
        EXPECT_GT(count[static_cast<std::size_t>(q)], kGoals / 4 - 150) << "quadrant " << q;
        EXPECT_LT(count[static_cast<std::size_t>(q)], kGoals / 4 + 150) << "quadrant " << q;
    }
    // Another seed, and the system's device (no seed), give other sequences.
    EXPECT_NE(ScoreGoals(12346u, kGoals).targets, first.targets);
    const Drawn unseeded = ScoreGoals(std::nullopt, 200);
    EXPECT_EQ(unseeded.seed, std::nullopt);
    EXPECT_EQ(unseeded.reads, 0u);
    EXPECT_NE(unseeded.targets, std::vector<int>(first.targets.begin(), first.targets.begin() + 200));
}

// Each load of the module starts a sequence of its own (a reload does not replay the targets of the
// load before it), and the loads' sequences are the same on every run with the seed.
TEST(PluginRandomDevice, EachLoadHasItsOwnSequenceTheSameOnEveryRun) {
    constexpr int kGoals = 100;
    const Drawn first = ScoreGoals(7u, kGoals, 3);
    const Drawn second = ScoreGoals(7u, kGoals, 3);
    ASSERT_EQ(first.targets.size(), static_cast<std::size_t>(3 * kGoals));
    EXPECT_EQ(first.targets, second.targets);
    const auto load = [&](int n) {
        return std::vector<int>(first.targets.begin() + n * kGoals, first.targets.begin() + (n + 1) * kGoals);
    };
    EXPECT_NE(load(0), load(1));
    EXPECT_NE(load(1), load(2));
    EXPECT_EQ(first.reads, static_cast<std::uint64_t>(3 * kGoals));
}

// Only one arena serves the device at a time: a second one says so and follows the system's.
TEST(PluginRandomDevice, ASecondSeededArenaSaysItDoesNotServeTheDevice) {
    arena::ArenaOptions options;
    options.randomSeed = 1u;
    arena::Arena first(options);
    arena::Arena second(options);
    EXPECT_EQ(first.randomSeed(), std::optional<std::uint32_t>(1u));
    EXPECT_EQ(second.randomSeed(), std::nullopt);
    ASSERT_FALSE(second.console().history().empty());
    EXPECT_NE(second.console().history().back().text.find("another arena serves the random device"), std::string::npos);
}

}  // namespace
