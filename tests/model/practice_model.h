// A small model of the practice rules, stepped frame by frame beside the real module: what a frame
// must show given what the world and the settings were.
//
// Index
//  - Shown           what the model expects one frame to draw
//  - PracticeModel   the drill (timer, goals), the target (waiting or scored, the reset's due time
//                    and candidates), the settings the module reads (the aiming line's too);
//                    frame(), the settings page's switch, reload
//
// The model knows the game (mode, event, ball, game time) and the settings, never the plugin
// object: like the arena, it reads the module only from its drawing. The next target is a random
// draw, so after a reset the model knows only the candidates; the first frame that shows the outline
// again names the one drawn, which must be among them.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/types.h"

namespace practice_model {

// The detection boxes, (x, z) bounds inclusive, y from 5170 to 5220: each quadrant widened by 50.
struct Box {
    float x0, x1, z0, z1;
};
inline constexpr Box kBoxes[5] = {
    {0, 0, 0, 0}, {-50, 930, 250, 650}, {-930, 50, 250, 650}, {-930, 50, -50, 350}, {-50, 930, -50, 350}};

inline bool insideBox(int quadrant, Vector p) {
    if (quadrant < 1 || quadrant > 4) return false;
    const Box& b = kBoxes[quadrant];
    return p.X <= b.x1 && p.X >= b.x0 && p.Z <= b.z1 && p.Z >= b.z0 && p.Y <= 5220.0f && p.Y >= 5170.0f;
}

struct Shown {
    bool nothing = false;      // outside freeplay and custom training: no canvas call at all
    bool outline = false;      // the target outline (and detection) ran
    bool aimingLine = false;   // the ball-to-net line
    std::vector<int> targets;  // the quadrants the outline may be on (one, or the reset's candidates)
    bool scored = false;       // green outline and SCORE!
    bool scoreboard = false;
    int goals = 0;
    std::string timer;  // the scoreboard's time after "Timer: ", "0m 7s"
};

class PracticeModel {
public:
    static constexpr double kDueTolerance = 1e-9;

    // The world and the settings as the module reads them in the frame.
    bool practiceMode = true;  // freeplay or custom training
    bool gameEvent = true;
    bool shootingEnabled = true, showScoreboard = true;
    bool showBallToNetLine = false;  // not tied to practice being on, only to the mode
    int goalResetMs = 4000;
    std::array<bool, 4> whitelist{true, true, true, true};

    // One frame at game time `seconds` (`ns` as the module's steady clock counts it) with the ball
    // at `ball` (none: no ball); `shownTarget` is the quadrant the frame's outline is on (0: none).
    // Due resets run first, as the host runs timeouts before the drawables.
    Shown frame(double seconds, std::int64_t ns, std::optional<Vector> ball, int shownTarget);

    // The settings page's "Enable Shooting Practice" switched to `on` at game time `ns`.
    void panelSwitch(bool on, std::int64_t ns) {
        shootingEnabled = on;
        if (on) startDrill(ns);
        else resetDrill();
    }
    // A reload: a fresh plugin object (target 1, waiting, no drill); the host dropped the pending
    // reset; the settings come back from the console's values.
    void reload() {
        drillStarted_ = false;
        goals_ = 0;
        target_ = {1};
        scored_ = false;
        resetDue_.reset();
    }

    int goals() const { return goals_; }
    bool scored() const { return scored_; }
    std::string describe() const;

private:
    void startDrill(std::int64_t ns) {
        drillStart_ = ns;
        drillStarted_ = true;
    }
    void resetDrill() {
        drillStarted_ = false;
        goals_ = 0;
    }

    bool drillStarted_ = false;
    std::int64_t drillStart_ = 0;
    int goals_ = 0;
    std::vector<int> target_{1};  // one quadrant, or the candidates of a reset not yet seen
    bool scored_ = false;
    std::optional<double> resetDue_;  // seconds of game time
    std::vector<int> candidates_;     // read at the goal
};

inline std::string timerText(std::int64_t elapsedNs) {
    const std::int64_t s = elapsedNs / 1'000'000'000;
    return std::to_string(s / 60) + "m " + std::to_string(s % 60) + "s";
}

inline Shown PracticeModel::frame(double seconds, std::int64_t ns, std::optional<Vector> ball, int shownTarget) {
    // The host counts a timeout due within a nanosecond of its time as due.
    if (resetDue_ && *resetDue_ <= seconds + kDueTolerance) {
        target_ = candidates_;
        scored_ = false;
        resetDue_.reset();
    }
    Shown shown;
    if (!practiceMode) {
        resetDrill();
        shown.nothing = true;
        return shown;
    }
    if (shootingEnabled && gameEvent && ball) {
        if (!drillStarted_) startDrill(ns);
        // A target not seen since its reset is the one the outline shows now, if that is a candidate.
        if (target_.size() > 1) {
            for (int t : target_)
                if (t == shownTarget) target_ = {t};
        }
        shown.outline = true;
        if (target_.size() == 1 && !scored_ && insideBox(target_.front(), *ball)) {
            ++goals_;
            scored_ = true;
            candidates_.clear();
            bool any = false;
            for (int n = 1; n <= 4; ++n) any = any || whitelist[n - 1];
            for (int n = 1; n <= 4; ++n)
                if (whitelist[n - 1] || !any) candidates_.push_back(n);
            const float delay = static_cast<float>(goalResetMs) / 1000.0f;
            resetDue_ = delay > 0.0f ? seconds + static_cast<double>(delay) : seconds;
        }
        shown.targets = target_;
        shown.scored = scored_;
    }
    if (shootingEnabled && showScoreboard) {
        shown.scoreboard = true;
        shown.goals = goals_;
        shown.timer = timerText(drillStarted_ ? ns - drillStart_ : 0);
    }
    // The line finds the game event and the ball itself, whether practice is on or not.
    shown.aimingLine = showBallToNetLine && gameEvent && ball.has_value();
    return shown;
}

inline std::string PracticeModel::describe() const {
    std::string t;
    for (int q : target_) t += (t.empty() ? "" : "|") + std::to_string(q);
    return "model: target " + t + (scored_ ? " scored" : " waiting") + ", goals " + std::to_string(goals_) +
           (drillStarted_ ? ", drill running" : ", no drill") +
           (resetDue_ ? ", reset due at " + std::to_string(*resetDue_) + " s" : "");
}

}  // namespace practice_model
