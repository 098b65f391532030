// The game views: what each call returns and the host-call record entry it notes.
//
// Index
//  - BallView, ServerView, CameraView
//  - GameView    drawables into the plugin's list, timeouts through the scheduler and the boundary
//  - GameViews
#include "arena/core/game_views.h"

#include <utility>

namespace arena {

using K = HostCall::Kind;

// --- BallView, ServerView, CameraView -----------------------------------------------------------

Vector BallView::location() {
    // The call is noted before the world is read, so the record holds it even when there is no
    // ball. The object tag is what tells this GetLocation from the server's and the camera's.
    log_.addMade([&] { return HostCall(K::GetLocation, {}, {}, "ball"); });
    // A plugin may still hold the pointer it got from ServerView::ball() after the ball is gone,
    // so the null case is tested again here and answered with a default Vector.
    return world_.ball ? world_.ball->location : Vector{};
}

float BallView::radius() {
    log_.addMade([&] { return HostCall(K::GetRadius); });
    return world_.ball ? world_.ball->radius : 0.0f;
}

Vector ServerView::location() {
    log_.addMade([&] { return HostCall(K::GetLocation, {}, {}, "server"); });
    return Vector{};
}

host::BallApi* ServerView::ball() {
    log_.addMade([&] { return HostCall(K::GetBall); });
    // The pointer is to the one BallView that GameViews owns, not to the world's ball. It stays
    // valid when the ball comes and goes, because each read goes back to the World.
    return world_.ball ? &ball_ : nullptr;
}

Vector CameraView::location() {
    log_.addMade([&] { return HostCall(K::GetLocation, {}, {}, "camera"); });
    return world_.camera.location;
}

Rotator CameraView::rotation() {
    log_.addMade([&] { return HostCall(K::GetRotation); });
    return world_.camera.rotation;
}

float CameraView::fov() {
    log_.addMade([&] { return HostCall(K::GetFOV); });
    return world_.camera.fov;
}

// --- GameView -----------------------------------------------------------------------------------

void GameView::registerDrawable(Drawable drawable) {
    views_.log_.addMade([&] { return HostCall(K::RegisterDrawable); });
    // Appending to a deque leaves references to its existing elements valid, so a drawable may get
    // here while it is itself being called. Iterators do not survive that.
    if (drawables && drawable) drawables->push_back(PluginDrawable{std::move(drawable), true});
}

void GameView::setTimeout(Timeout callback, float seconds) {
    // Noted before the checks below, so a timeout that is then refused still appears in the
    // record.
    views_.log_.addMade([&] { return HostCall(K::SetTimeout, {seconds}); });
    if (!drawables || !callback) return;
    PluginBoundary& boundary = views_.boundary_;
    PluginId id = id_;
    // The pending callback keeps this pointer into the GameView, which therefore has to outlive
    // the timeout; GameViews::make() keeps every view for that reason.
    GameWrapper* self = &self_;
    // The delay counts from the simulated clock: half a second asked for at 12.0 s is passed on as
    // 0.5 with 12.0 as the present time, however long the frames take on the machine.
    views_.scheduler_.schedule(
        id,
        [&boundary, id, self, callback = std::move(callback)]() {
            boundary.guarded(id, "A timeout callback", [&] { callback(self); });
        },
        static_cast<double>(seconds), views_.clock_.seconds());
}

bool GameView::isInFreeplay() {
    views_.log_.addMade([&] { return HostCall(K::IsInFreeplay); });
    return views_.world_.mode == GameMode::Freeplay;
}

bool GameView::isInCustomTraining() {
    views_.log_.addMade([&] { return HostCall(K::IsInCustomTraining); });
    return views_.world_.mode == GameMode::CustomTraining;
}

host::ServerApi* GameView::gameEventAsServer() {
    views_.log_.addMade([&] { return HostCall(K::GetGameEventAsServer); });
    // Plugins must expect null here, whereas camera() returns a view in every mode.
    return views_.world_.hasGameEvent ? &views_.server_ : nullptr;
}

host::CameraApi* GameView::camera() {
    views_.log_.addMade([&] { return HostCall(K::GetCamera); });
    return &views_.camera_;
}

// --- GameViews ----------------------------------------------------------------------------------

GameViews::GameViews(const World& world, HostCallLog& log, Scheduler& scheduler, PluginBoundary& boundary,
                     const SimulatedClock& clock)
    : world_(world),
      log_(log),
      scheduler_(scheduler),
      boundary_(boundary),
      clock_(clock),
      ball_(world, log),
      server_(world, ball_, log),
      camera_(world, log) {}

GameView& GameViews::make(PluginId id) {
    // Each view has its own allocation, so growth of the vector does not move it, and references
    // returned earlier stay good. A new view's drawables pointer is null: it refuses drawables and
    // timeouts until the caller sets it.
    games_.push_back(std::make_unique<GameView>(*this, id));
    return *games_.back();
}

}  // namespace arena
