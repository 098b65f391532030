// The rules of goal_rules.h, one after the other.
#include "arena/scenario/goal_rules.h"

#include <algorithm>

namespace arena {

bool insideDetectionBox(int q, Vector p) {
    if (q < 1 || q > 4) return false;
    float x0 = 1e9f, x1 = -1e9f, z0 = 1e9f, z1 = -1e9f;
    for (const auto& corner : PluginDrawing::kQuadrantCorners[q - 1]) {
        x0 = std::min(x0, corner[0]), x1 = std::max(x1, corner[0]);
        z0 = std::min(z0, corner[1]), z1 = std::max(z1, corner[1]);
    }
    const float m = 50.0f, y = PluginDrawing::kMouthY;
    return p.X <= x1 + m && p.X >= x0 - m && p.Z <= z1 + m && p.Z >= z0 - m && p.Y <= y + 100.0f && p.Y >= y + 50.0f;
}

namespace {

// The host runs a timeout at the first frame at least its delay after it was asked for (a delay of
// zero or less: the next frame); the plugin asks for goal_reset_time / 1000 in 32-bit floats.
double resetDue(double goalTime, int resetTimeMs) {
    const float delay = static_cast<float>(resetTimeMs) / 1000.0f;
    return delay > 0.0f ? goalTime + static_cast<double>(delay) : goalTime;
}

// The target a reset chose, against the quadrants allowed at the goal; empty when it may be.
std::string targetRefused(int target, const GoalRuleState& state) {
    if (target < 1 || target > 4 || state.allowed[target - 1]) return {};
    std::string allowed;
    for (int q = 1; q <= 4; ++q)
        if (state.allowed[q - 1]) allowed += (allowed.empty() ? "" : ", ") + std::to_string(q);
    return "the next target is quadrant " + std::to_string(target) + ", not one allowed at the goal (" + allowed + ")";
}

constexpr double kTolerance = 1e-9;  // the host's own for due times

}  // namespace

std::string goalRuleBroken(const GoalRuleFrame& prev, const GoalRuleFrame& cur, GoalRuleState& state) {
    const SessionView &a = prev.view, &b = cur.view;
    const bool counts = a.scoreboard && b.scoreboard;
    const bool due = state.pending && cur.time >= state.due - kTolerance;
    const auto goalShown = [&] {
        state.pending = true;
        state.goalTime = cur.time;
        state.due = resetDue(cur.time, cur.resetTimeMs);
        const bool any = cur.allowed[0] || cur.allowed[1] || cur.allowed[2] || cur.allowed[3];
        state.allowed = any ? cur.allowed : std::array<bool, 4>{true, true, true, true};
    };
    if (b.target != 0 && b.banner != b.outlineScored)
        return b.banner ? "SCORE! is drawn beside a white outline" : "the outline is green without SCORE!";
    // The reset: white again in the first frame it is due, never before; still green then only with
    // the ball in the (new) target's box, a new goal counted in that frame.
    if (state.pending && b.target != 0) {
        if (!b.outlineScored && !due)
            return "the outline turned white at " + std::to_string(cur.time) + " s, before the reset was due at " +
                   std::to_string(state.due) + " s (goal at " + std::to_string(state.goalTime) + " s)";
        if (!b.outlineScored) {
            state.pending = false;
            if (std::string refused = targetRefused(b.target, state); !refused.empty()) return refused;
        } else if (due) {
            if (std::string refused = targetRefused(b.target, state); !refused.empty()) return refused;
            if (!cur.ball || !insideDetectionBox(b.target, *cur.ball))
                return "the outline is still green at " + std::to_string(cur.time) + " s, after the reset was due at " +
                       std::to_string(state.due) + " s (goal at " + std::to_string(state.goalTime) + " s)";
            if (counts && a.target != 0 && a.outlineScored && b.goals != a.goals + 1)
                return "the reset was due and the ball lies in the new target's box, but the scoreboard went from Goals: " +
                       std::to_string(a.goals) + " to Goals: " + std::to_string(b.goals);
            goalShown();
            return {};
        }
    }
    if (a.target != 0 && !a.outlineScored && b.target == a.target && cur.ball) {
        const bool in = insideDetectionBox(a.target, *cur.ball);
        if (in && !b.outlineScored)
            return "the ball lies in the detection box of quadrant " + std::to_string(a.target) +
                   ", the target, and no goal is shown";
        if (!in && b.outlineScored)
            return "a goal is shown on quadrant " + std::to_string(a.target) + " with the ball outside its box";
        if (counts && b.goals != a.goals + (in ? 1 : 0))
            return "the scoreboard went from Goals: " + std::to_string(a.goals) +
                   " to Goals: " + std::to_string(b.goals) + (in ? " with one goal scored" : " with no goal scored");
        if (in) goalShown();
    }
    if (a.target != 0 && a.outlineScored && b.outlineScored && b.target != 0 && counts && b.goals != a.goals)
        return "the scoreboard went from Goals: " + std::to_string(a.goals) + " to Goals: " + std::to_string(b.goals) +
               " while the outline stayed green (a goal counts once)";
    // Back in practice: a green outline is a goal of this frame only when none was waiting for its
    // reset; one from before leaving stays green but no longer counts.
    if (prev.mode == GameMode::Other && cur.mode != GameMode::Other && b.scoreboard &&
        b.goals > (b.outlineScored && !state.pending ? 1 : 0))
        return "back in practice the scoreboard shows Goals: " + std::to_string(b.goals) + ", not a new drill's count" +
               (state.pending ? " (the goal at " + std::to_string(state.goalTime) + " s was before leaving)" : "");
    // A goal shown where the outline was not drawn the frame before (the ball came back, say).
    if (b.target != 0 && b.outlineScored && !state.pending && (a.target == 0 || !a.outlineScored)) goalShown();
    return {};
}

}  // namespace arena
