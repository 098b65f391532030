// Goal handling helpers: the goal-reset callback and the seed of the next target's draw.
//
// Index
//  - GoalReset      the callable handed to the host's SetTimeout after a counted goal
//  - MakeGoalReset  builds it for a plugin object
//  - DrawGoalSeed   one 32-bit seed from a random source that may fail
//
// Both are free of host calls, so they can be exercised on a real plugin object directly.
#pragma once

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

class GameWrapper;
class Trevanto;

// Owns, by value, everything the next target's draw needs: its own copies of the candidate list,
// the engine state as seeded at the goal, and the distribution. The plugin keeps nothing of it.
struct GoalReset {
    Trevanto* plugin = nullptr;
    // Expires with the plugin object. The host may run a timeout after the object is gone (the
    // host dropped its last reference while the timeout was pending): then nothing is touched.
    std::weak_ptr<const int> alive;
    std::vector<int> candidates;
    std::mt19937 engine;
    std::uniform_int_distribution<int> distribution;

    // Returns whether the reset ran (false when the plugin object was already released). The host
    // calls it through a callable returning void and ignores the answer.
    bool operator()(GameWrapper* unused);
};

GoalReset MakeGoalReset(Trevanto& plugin, std::vector<int> candidates, std::mt19937 engine,
                        std::uniform_int_distribution<int> distribution);

// Returns a value from `randomSource`. If the source throws (the system's random source cannot
// deliver), the goal is already counted, so the draw must still go on: the seed then comes from the
// steady clock instead. Never throws.
using RandomSource = std::uint32_t (*)();
std::uint32_t DrawGoalSeed(RandomSource randomSource) noexcept;

// The system's non-deterministic random source (std::random_device); may throw.
std::uint32_t ReadSystemRandom();
