// The player's controls in a live session: cameras, shooting at the point under the cursor, the
// ball, the game mode, and the short messages the session shows about them.
//
// Index
//  - PlayCamera      ball camera, free camera, fixed camera on the net
//  - PlayMessage     one line on screen for a few seconds (a refused shot, a mode change)
//  - PlayControls    what each control does to the World; free-camera flying and looking
//  - aimPoint        the world point under a screen pixel: on the goal mouth or the ground
//
// No window system here: the session turns keys and mouse events into these calls, so the same
// controls can be exercised without a display.
#pragma once

#include <optional>
#include <string>

#include "arena/world/world.h"

namespace arena {

enum class PlayCamera { Ball, Free, Net };
// "ball", "free", "net": in the status line (with " camera"), the state file and the report.
const char* cameraName(PlayCamera camera);
// The camera as the status line names it: the player's, unless a scenario placed a fixed camera
// while the player's is the ball camera ("fixed").
const char* shownCameraName(PlayCamera camera, CameraMode worldCamera);
const char* modeName(GameMode mode);  // "freeplay", "custom training", "match"

struct PlayMessage {
    std::string text;
    bool warning = false;  // drawn in a warning colour (a shot that cannot be made)
    double until = 0.0;    // session seconds after which it is gone
};

// Where a shot at a screen pixel goes: the point on the goal mouth (the plane y = 5120 between the
// posts and under the bar) or on the pitch's ground that the pixel shows, whichever is nearer.
struct AimPoint {
    Vector point{};  // what the ball's centre is sent through
    bool onNet = false;
};
std::optional<AimPoint> aimPoint(const Camera& camera, Vector2 canvasSize, float x, float y);

class PlayControls {
public:
    static constexpr float kMinSpeed = 500.0f;
    static constexpr float kMaxSpeed = 6000.0f;
    static constexpr float kSpeedStep = 100.0f;
    static constexpr float kDefaultSpeed = 3000.0f;
    static constexpr double kMessageSeconds = 3.0;

    PlayControls(World& world, Vector2 canvasSize);

    // Shoots the ball from where it is (from kick-off when there is none) through the point under
    // the pixel, at the current speed. False, with a message saying why, when nothing is under the
    // pixel or the speed cannot carry the ball there.
    bool shootAt(float x, float y, double now);
    // The last shot made: where the ball started, the point it was sent through, the speed.
    struct Shot {
        Vector from{}, to{};
        float speed = 0.0f;
    };
    const Shot& lastShot() const { return lastShot_; }
    void changeSpeed(int steps, double now);  // +-kSpeedStep per step, within kMinSpeed..kMaxSpeed
    float speed() const { return speed_; }

    void kickOff(double now);     // ball back to the kick-off spot, at rest
    void toggleBall(double now);  // removes the ball, or brings it back at kick-off
    void nextMode(double now);    // freeplay -> custom training -> match -> freeplay
    void nextCamera(double now);  // ball -> free -> net -> ball
    void setCamera(PlayCamera camera);
    PlayCamera camera() const { return camera_; }

    // Free camera: look by `dx`, `dy` pixels of mouse motion; fly along the camera's axes
    // (forward, right, up in -1..1) for `seconds`, faster when `fast`.
    void look(float dx, float dy);
    void fly(float forward, float right, float up, double seconds, bool fast);

    void say(const std::string& text, double now, bool warning = false);
    // The message to show at `now`, or null.
    const PlayMessage* message(double now) const;

private:
    World& world_;
    Vector2 canvasSize_;
    float speed_ = kDefaultSpeed;
    PlayCamera camera_ = PlayCamera::Ball;
    PlayMessage message_;
    Shot lastShot_;
};

}  // namespace arena
