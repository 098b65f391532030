// The player's controls in a live session.
//
// Index
//  - names
//  - aimPoint       a ray from the camera through the pixel, met with the goal mouth and the ground
//  - shooting       shootAt, changeSpeed
//  - ball and mode  kickOff, toggleBall, nextMode
//  - cameras        nextCamera, setCamera, look, fly
//  - messages
#include "arena/play/play_controls.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "arena/world/canvas.h"

namespace arena {

namespace {

// Where the net camera stands and what it looks at: the whole goal mouth, from in front of it.
constexpr Vector kNetCameraLocation{0.0f, 3000.0f, 420.0f};
constexpr Vector kNetCameraTarget{0.0f, Field::kHalfLength, 300.0f};

constexpr float kLookUnitsPerPixel = 24.0f;  // about 0.13 degrees of turn per pixel of mouse motion
constexpr int kMaxPitch = 15500;             // just short of straight up or down
constexpr float kFlySpeed = 1400.0f;         // units per second; three times that when fast

std::string whole(float v) { return std::to_string(static_cast<int>(std::lround(v))); }

}  // namespace

// --- names --------------------------------------------------------------------------------------

const char* cameraName(PlayCamera camera) {
    switch (camera) {
        case PlayCamera::Ball: return "ball";
        case PlayCamera::Free: return "free";
        case PlayCamera::Net: return "net";
    }
    return "";
}

const char* shownCameraName(PlayCamera camera, CameraMode worldCamera) {
    return camera == PlayCamera::Ball && worldCamera == CameraMode::Fixed ? "fixed" : cameraName(camera);
}

const char* modeName(GameMode mode) { return gameModeWords(mode).label; }

// --- aimPoint -----------------------------------------------------------------------------------

std::optional<AimPoint> aimPoint(const Camera& camera, Vector2 canvasSize, float x, float y) {
    const Projector projector(camera, canvasSize);
    const Projector::Axes& a = projector.axes();
    const double f = projector.focalLength();
    // The inverse of Projector::projectF for a point at depth 1.
    const double sx = x - canvasSize.X * 0.5, sy = canvasSize.Y * 0.5 - y;
    double dir[3];
    for (int i = 0; i < 3; ++i) dir[i] = a.forward[i] + (a.right[i] * sx + a.up[i] * sy) / f;
    const double origin[3] = {camera.location.X, camera.location.Y, camera.location.Z};

    std::optional<AimPoint> best;
    double bestT = std::numeric_limits<double>::infinity();
    auto at = [&](double t) {
        return Vector{static_cast<float>(origin[0] + dir[0] * t), static_cast<float>(origin[1] + dir[1] * t),
                      static_cast<float>(origin[2] + dir[2] * t)};
    };
    // The goal mouth.
    if (dir[1] > 0.0 && origin[1] < Field::kHalfLength) {
        double t = (Field::kHalfLength - origin[1]) / dir[1];
        Vector p = at(t);
        if (std::fabs(p.X) <= Field::kGoalHalfWidth && p.Z >= 0.0f && p.Z <= Field::kGoalHeight && t < bestT) {
            p.Y = Field::kHalfLength;
            best = AimPoint{p, true};
            bestT = t;
        }
    }
    // The ground inside the pitch: the ball's centre passes a ball's radius above the point.
    if (dir[2] < 0.0 && origin[2] > 0.0) {
        double t = -origin[2] / dir[2];
        Vector p = at(t);
        if (std::fabs(p.X) <= Field::kHalfWidth && std::fabs(p.Y) <= Field::kHalfLength && t < bestT) {
            p.Z = Field::kBallRadius;
            best = AimPoint{p, false};
            bestT = t;
        }
    }
    return best;
}

// --- shooting -----------------------------------------------------------------------------------

PlayControls::PlayControls(World& world, Vector2 canvasSize) : world_(world), canvasSize_(canvasSize) {
    setCamera(PlayCamera::Ball);
}

bool PlayControls::shootAt(float x, float y, double now) {
    std::optional<AimPoint> aim = aimPoint(world_.camera, canvasSize_, x, y);
    if (!aim) {
        say("Point at the net or the ground to shoot there", now, true);
        return false;
    }
    const Vector from = world_.ball ? world_.ball->location : world_.spawn;
    std::string why;
    Vector velocity;
    float minimum = 0.0f;
    if (!solveShot(from, aim->point, speed_, velocity, &minimum)) {
        if (std::isfinite(minimum) && speed_ < minimum)
            say("Speed " + whole(speed_) + " cannot reach that point: it needs at least " + whole(std::ceil(minimum)) +
                    " (mouse wheel or +/- to change)",
                now, true);
        else say("The ball is right at that point; aim further away", now, true);
        return false;
    }
    world_.shoot(from, aim->point, speed_, &why);
    lastShot_ = Shot{from, aim->point, speed_};
    return true;
}

void PlayControls::changeSpeed(int steps, double now) {
    speed_ = std::clamp(speed_ + kSpeedStep * static_cast<float>(steps), kMinSpeed, kMaxSpeed);
    say("Shot speed " + whole(speed_), now);
}

// --- ball and mode ------------------------------------------------------------------------------

void PlayControls::kickOff(double now) {
    world_.placeBall(world_.spawn);
    say("Ball back to kick-off", now);
}

void PlayControls::toggleBall(double now) {
    if (world_.ball) {
        world_.ball.reset();
        say("Ball removed", now);
    } else {
        world_.placeBall(world_.spawn);
        say("Ball back at kick-off", now);
    }
}

void PlayControls::nextMode(double now) {
    world_.mode = world_.mode == GameMode::Freeplay         ? GameMode::CustomTraining
                  : world_.mode == GameMode::CustomTraining ? GameMode::Other
                                                            : GameMode::Freeplay;
    say(std::string("Game mode: ") + modeName(world_.mode), now);
}

// --- cameras ------------------------------------------------------------------------------------

void PlayControls::setCamera(PlayCamera camera) {
    camera_ = camera;
    const float fov = world_.camera.fov;
    switch (camera) {
        case PlayCamera::Ball:
            world_.cameraMode = CameraMode::Ball;
            world_.updateBallCamera();
            break;
        case PlayCamera::Free:
            // Starts where the previous camera was, looking the same way, without roll.
            world_.cameraMode = CameraMode::Fixed;
            world_.camera.rotation.Roll = 0;
            break;
        case PlayCamera::Net:
            world_.cameraMode = CameraMode::Fixed;
            world_.camera = lookAt(kNetCameraLocation, kNetCameraTarget, fov);
            break;
    }
}

void PlayControls::nextCamera(double now) {
    setCamera(camera_ == PlayCamera::Ball   ? PlayCamera::Free
              : camera_ == PlayCamera::Free ? PlayCamera::Net
                                            : PlayCamera::Ball);
    std::string text = std::string(cameraName(camera_)) + " camera";
    text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    if (camera_ == PlayCamera::Free) text += ": W A S D to fly, Q E down and up, hold the right button to look";
    say(text, now);
}

void PlayControls::look(float dx, float dy) {
    if (camera_ != PlayCamera::Free) return;
    Rotator& r = world_.camera.rotation;
    // Moving the mouse right turns right (yaw grows towards +Y from +X), up looks up.
    r.Yaw = static_cast<int>((static_cast<long>(r.Yaw) + std::lround(dx * kLookUnitsPerPixel)) % 65536);
    r.Pitch = std::clamp(static_cast<int>(r.Pitch - std::lround(dy * kLookUnitsPerPixel)), -kMaxPitch, kMaxPitch);
}

void PlayControls::fly(float forward, float right, float up, double seconds, bool fast) {
    if (camera_ != PlayCamera::Free || !(seconds > 0.0)) return;
    const Projector projector(world_.camera, canvasSize_);
    const Projector::Axes& a = projector.axes();
    const double d = kFlySpeed * (fast ? 3.0 : 1.0) * seconds;
    Vector& p = world_.camera.location;
    p.X += static_cast<float>((a.forward[0] * forward + a.right[0] * right) * d);
    p.Y += static_cast<float>((a.forward[1] * forward + a.right[1] * right) * d);
    p.Z += static_cast<float>((a.forward[2] * forward + a.right[2] * right + up) * d);
    // Stay inside the arena, above the ground.
    p.X = std::clamp(p.X, -Field::kHalfWidth + 20.0f, Field::kHalfWidth - 20.0f);
    p.Y = std::clamp(p.Y, -Field::kHalfLength + 20.0f, Field::kHalfLength - 20.0f);
    p.Z = std::clamp(p.Z, 20.0f, Field::kCeiling - 20.0f);
}

// --- messages -----------------------------------------------------------------------------------

void PlayControls::say(const std::string& text, double now, bool warning) {
    message_ = PlayMessage{text, warning, now + kMessageSeconds};
}

const PlayMessage* PlayControls::message(double now) const {
    return !message_.text.empty() && now < message_.until ? &message_ : nullptr;
}

}  // namespace arena
