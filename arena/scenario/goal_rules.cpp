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

std::string goalRuleBroken(const GoalRuleFrame& prev, const GoalRuleFrame& cur) {
    const SessionView &a = prev.view, &b = cur.view;
    const bool counts = a.scoreboard && b.scoreboard;
    if (b.target != 0 && b.banner != b.outlineScored)
        return b.banner ? "SCORE! is drawn beside a white outline" : "the outline is green without SCORE!";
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
    }
    if (a.target != 0 && a.outlineScored && b.outlineScored && b.target == a.target && counts && b.goals != a.goals)
        return "the scoreboard went from Goals: " + std::to_string(a.goals) + " to Goals: " + std::to_string(b.goals) +
               " while the outline stayed green (a goal counts once)";
    if (prev.mode == GameMode::Other && cur.mode != GameMode::Other && b.scoreboard &&
        b.goals > (b.outlineScored ? 1 : 0))
        return "back in practice the scoreboard shows Goals: " + std::to_string(b.goals) + ", not a new drill's count";
    return {};
}

}  // namespace arena
