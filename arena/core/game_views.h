// The game as plugins read it: views over the World, and one GameView per plugin.
//
// Index
//  - BallView, ServerView, CameraView   the ball, the game event and the camera over the World
//  - PluginDrawable                     a drawable a plugin registered
//  - GameView                           the game as one plugin sees it: drawables, timeouts, mode
//  - GameViews                          the shared views and every plugin's GameView
//
// Every view notes its calls in the host-call record while a test has it on.
//
// Traps:
//  - The views a plugin holds (console, game) are never freed while the arena lives: a module's
//    static copy of its console handle may outlive the plugin object and even a failed close.
//    GameViews keeps every GameView it made; the console keeps its own views.
#pragma once

#include <deque>
#include <memory>
#include <vector>

#include "arena/base/clock.h"
#include "arena/base/host_calls.h"
#include "arena/base/plugin_boundary.h"
#include "arena/base/plugin_id.h"
#include "arena/base/scheduler.h"
#include "arena/world/world.h"
#include "host/host_api.h"
#include "host/wrappers.h"

namespace arena {

// --- BallView, ServerView, CameraView -----------------------------------------------------------

class BallView final : public host::BallApi {
public:
    BallView(const World& world, HostCallLog& log) : world_(world), log_(log) {}
    Vector location() override;
    float radius() override;

private:
    const World& world_;
    HostCallLog& log_;
};

class ServerView final : public host::ServerApi {
public:
    ServerView(const World& world, BallView& ball, HostCallLog& log) : world_(world), ball_(ball), log_(log) {}
    Vector location() override;
    host::BallApi* ball() override;

private:
    const World& world_;
    BallView& ball_;
    HostCallLog& log_;
};

class CameraView final : public host::CameraApi {
public:
    CameraView(const World& world, HostCallLog& log) : world_(world), log_(log) {}
    Vector location() override;
    Rotator rotation() override;
    float fov() override;

private:
    const World& world_;
    HostCallLog& log_;
};

// --- PluginDrawable -----------------------------------------------------------------------------

struct PluginDrawable {
    host::GameApi::Drawable call;
    bool alive = true;  // false once it threw: it is not called again
};

// A deque: a drawable may register another while called.
using PluginDrawables = std::deque<PluginDrawable>;

// --- GameView -----------------------------------------------------------------------------------

class GameViews;

// The game as one plugin sees it. Once its plugin is unloaded it accepts nothing new.
class GameView final : public host::GameApi {
public:
    GameView(GameViews& views, PluginId id) : views_(views), id_(id), self_(this) {}
    GameView(const GameView&) = delete;
    GameView& operator=(const GameView&) = delete;

    // Where the plugin's drawables go; null once it is unloaded, and then the view takes no drawable
    // and no timeout.
    PluginDrawables* drawables = nullptr;

    void registerDrawable(Drawable drawable) override;
    void setTimeout(Timeout callback, float seconds) override;
    bool isInFreeplay() override;
    bool isInCustomTraining() override;
    host::ServerApi* gameEventAsServer() override;
    host::CameraApi* camera() override;

private:
    GameViews& views_;
    PluginId id_;
    GameWrapper self_;  // what timeout callbacks receive
};

// --- GameViews ----------------------------------------------------------------------------------

// The ball, game event and camera views every plugin shares, and each plugin's GameView. Timeouts
// go to `scheduler` on `clock`'s time and run through `boundary`.
class GameViews {
public:
    GameViews(const World& world, HostCallLog& log, Scheduler& scheduler, PluginBoundary& boundary,
              const SimulatedClock& clock);
    GameViews(const GameViews&) = delete;
    GameViews& operator=(const GameViews&) = delete;

    // A new view for plugin `id`, kept as long as this object (see Traps).
    GameView& make(PluginId id);

private:
    friend class GameView;

    const World& world_;
    HostCallLog& log_;
    Scheduler& scheduler_;
    PluginBoundary& boundary_;
    const SimulatedClock& clock_;
    BallView ball_;
    ServerView server_;
    CameraView camera_;
    std::vector<std::unique_ptr<GameView>> games_;  // kept for the arena's lifetime
};

}  // namespace arena
