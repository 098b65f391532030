// Trevanto, "Shooting by Quon": the plugin object.
//
// Index
//  - fields, in the order the object lays them out (settings cells, window, drill, target, colours)
//  - host slots: onLoad (Trevanto.cpp), settings page and window (ui/)
//  - frame and drill: OnDrawFrame, StartDrill, ResetDrill (practice/frame.cpp)
//  - target and goals: DrawTargetQuadrant (practice/target.cpp), OnGoalScored, OnGoalReset
//    (practice/goal.cpp; the timeout callback itself is GoalReset in practice/goal.h)
//  - overlay: DrawWorldLine, IsCoveredByBall (overlay/world_line.cpp), DrawScoreboard
//    (overlay/scoreboard.cpp), DrawBallToNetLine (overlay/ball_to_net_line.cpp)
//
// The host never overlaps its calls into the plugin, so no field is guarded.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "host/plugin.h"

class Trevanto : public BakkesMod::Plugin::BakkesModPlugin,
                 public BakkesMod::Plugin::PluginSettingsWindow,
                 public BakkesMod::Plugin::PluginWindow {
public:
    using Clock = std::chrono::steady_clock;

    // Settings, each a cell shared with the host's console-variable binding (made in onLoad).
    std::shared_ptr<bool> shootingEnabled;
    std::shared_ptr<bool> showBallToNetLine;
    std::shared_ptr<bool> showDotOnBall;
    std::shared_ptr<bool> showScoreboard;
    std::shared_ptr<bool> showScoreboardBackground;
    std::shared_ptr<int> goalResetTimeMs;

    // Plugin window.
    bool isWindowOpen = false;
    std::string windowTitle = "Shooting By Quon";

    // Practice drill.
    Clock::time_point drillStartTime{};
    bool drillStarted = false;
    int goalCount = 0;

    // Target.
    int goalScored = 0;
    int targetQuadrant = 1;
    LinearColor targetColor{255.0f, 255.0f, 255.0f, 255.0f};
    LinearColor idleTargetColor{255.0f, 255.0f, 255.0f, 255.0f};
    LinearColor scoredTargetColor{0.0f, 255.0f, 0.0f, 255.0f};
    LinearColor arcColor{168.0f, 172.0f, 186.0f, 255.0f};

    // --- host slots
    void onLoad() override;

    void DrawSettingsPanel() override;
    std::string GetSettingsTitle() override;
    void SetUiContext(uintptr_t ctx) override;

    void DrawWindow() override;
    std::string GetMenuKey() override;
    std::string GetWindowTitle() override;
    bool WantsInputBlocked() override;
    bool IsOverlayWindow() override;
    void OnWindowOpened() override;
    void OnWindowClosed() override;

    // --- frame and drill
    void OnDrawFrame(CanvasWrapper canvas);
    void StartDrill();
    void ResetDrill();

    // --- target and goals
    void DrawTargetQuadrant(CanvasWrapper& canvas, int quadrant);
    void OnGoalScored();
    // The body of the goal-reset callback: draws the next target with the callback's own engine,
    // distribution and candidates (copies made at the goal), then returns to waiting.
    void OnGoalReset(const std::vector<int>& candidates, std::mt19937& engine,
                     std::uniform_int_distribution<int>& distribution);

    // --- overlay
    void DrawWorldLine(Vector start, Vector end, CanvasWrapper canvas, int count, bool arc);
    bool IsCoveredByBall(Vector point, CanvasWrapper canvas);
    void DrawScoreboard(CanvasWrapper canvas);
    void DrawBallToNetLine(CanvasWrapper canvas);

    // Lives exactly as long as the object. A goal-reset callback keeps only a weak reference to it,
    // so a callback that the host runs after the object is gone sees it expired and touches nothing.
    // Last field on purpose: it is released first, before anything a callback could read.
    std::shared_ptr<const int> lifetimeToken = std::make_shared<const int>(0);
};

// Module-wide values (Trevanto.cpp): the one plugin object, which getPlugin hands out, and the
// host's console handle, kept from onLoad until the module is unloaded.
extern std::shared_ptr<BakkesMod::Plugin::BakkesModPlugin> pluginInstance;
extern std::shared_ptr<CVarManagerWrapper> globalCvarManager;
