// Goal handling and the next target.
//
// Index
//  - seed           DrawGoalSeed, ReadSystemRandom
//  - GoalReset      the timeout callable and its builder
//  - OnGoalScored   count once, read the whitelist, request the reset
//  - OnGoalReset    draw the next target, back to waiting
#include "practice/goal.h"

#include <chrono>
#include <string>
#include <utility>

#include "Trevanto/Trevanto.h"

// --- seed -------------------------------------------------------------------------------------
std::uint32_t ReadSystemRandom() {
    std::random_device device;  // constructing it may throw as well as reading it
    return static_cast<std::uint32_t>(device());
}

std::uint32_t DrawGoalSeed(RandomSource randomSource) noexcept {
    try {
        return randomSource();
    } catch (...) {
        // Not reproducible and not secret, which is all a target draw needs.
        const auto ns = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
        return static_cast<std::uint32_t>(ns ^ (ns >> 32));
    }
}

// --- GoalReset --------------------------------------------------------------------------------
bool GoalReset::operator()(GameWrapper* /*unused*/) {
    if (alive.expired()) return false;
    plugin->OnGoalReset(candidates, engine, distribution);
    return true;
}

GoalReset MakeGoalReset(Trevanto& plugin, std::vector<int> candidates, std::mt19937 engine,
                        std::uniform_int_distribution<int> distribution) {
    return GoalReset{&plugin, plugin.lifetimeToken, std::move(candidates), engine, distribution};
}

// --- OnGoalScored -----------------------------------------------------------------------------
void Trevanto::OnGoalScored() {
    // The one test that makes a goal count once, while the ball stays and while the reset waits.
    if (goalScored != 0) return;
    ++goalCount;

    // A fresh engine per goal; no engine survives from one goal to the next.
    std::mt19937 engine(DrawGoalSeed(&ReadSystemRandom));

    // The whitelist as it is at this goal; later changes apply from the next goal on.
    bool allowed[4];
    bool any = false;
    for (int n = 1; n <= 4; ++n) {
        allowed[n - 1] = cvarManager->getCvar("whitelist_quadrant_" + std::to_string(n)).getBoolValue();
        any = any || allowed[n - 1];
    }
    // None allowed means all four, for this goal only; the variables keep their values.
    if (!any) {
        for (bool& a : allowed) a = true;
    }

    std::vector<int> candidates;
    candidates.reserve(4);
    for (int n = 1; n <= 4; ++n) {
        if (allowed[n - 1]) candidates.push_back(n);
    }
    std::uniform_int_distribution<int> distribution(0, static_cast<int>(candidates.size()) - 1);

    goalScored = 1;
    targetColor = scoredTargetColor;

    // Not clamped: what the host does with zero or a negative delay is its own matter.
    const float delay = static_cast<float>(*goalResetTimeMs) / 1000.0f;
    gameWrapper->SetTimeout(MakeGoalReset(*this, std::move(candidates), engine, distribution), delay);
}

// --- OnGoalReset ------------------------------------------------------------------------------
void Trevanto::OnGoalReset(const std::vector<int>& candidates, std::mt19937& engine,
                           std::uniform_int_distribution<int>& distribution) {
    // The current target stays a candidate: the same quadrant may come again.
    targetQuadrant = candidates[static_cast<size_t>(distribution(engine))];
    goalScored = 0;
    targetColor = idleTargetColor;
}
