// The simulated game world: mode, game event, ball and camera.
//
// Index
//  - GameMode, Ball, Camera   what the host reports to plugins
//  - Field                    the fixed geometry: pitch, walls, the practice net
//  - CameraMode               fixed camera or ball camera
//  - World                    state + fixed-step ball physics, shots, respawn, camera follow
//  - solveShot                launch velocity that carries the ball from a spot to a target point
//
// Units are the game's: X and Y horizontal, Z up; the net the plugin practises on has its mouth in
// the plane y = 5120 (posts at x = +-880, crossbar at z = 600).
//
// Physics runs in fixed steps of 1/120 s whatever the frame rate; the remainder carries over to the
// next call, so 120 frames of 1/120 s and one call of 1 s give the same ball. Within a step gravity
// is integrated exactly (constant acceleration), so a solved shot passes through its target point
// up to rounding, with no dependence on the step size.
//
// The net is shallow on purpose: the plugin counts a goal only while the ball's centre is 50 to 100
// units behind the mouth (y 5170..5220). The net's back wall stops the centre at y = 5208.75, inside
// that slab, so a ball in the net is seen there on many consecutive frames, as it rolls down.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "arena/world/game_mode.h"
#include "host/types.h"

namespace arena {

struct Ball {
    Vector location{0.0f, 0.0f, 93.0f};
    Vector velocity{0.0f, 0.0f, 0.0f};
    float radius = 91.25f;
};

struct Camera {
    Vector location{0.0f, -1000.0f, 300.0f};
    Rotator rotation{0, 16384, 0};  // looking along +Y, towards the net
    float fov = 90.0f;              // horizontal, degrees
};

namespace Field {
inline constexpr float kHalfWidth = 4096.0f;   // side walls at x = +-4096
inline constexpr float kHalfLength = 5120.0f;  // end walls at y = +-5120
inline constexpr float kCeiling = 2044.0f;
inline constexpr float kGoalHalfWidth = 880.0f;  // posts
inline constexpr float kGoalHeight = 600.0f;     // crossbar
inline constexpr float kNetBackY = 5300.0f;      // back of the practice net
inline constexpr float kGravity = 650.0f;        // units / s^2, downwards
inline constexpr float kBallRadius = 91.25f;
inline constexpr double kPhysicsStep = 1.0 / 120.0;
}  // namespace Field

enum class CameraMode { Fixed, Ball };
const char* cameraModeName(CameraMode mode);  // "fixed", "ball"

// A camera at `location` looking at `target`, with no roll. The target must differ from the location.
Camera lookAt(Vector location, Vector target, float fov = 90.0f);

// Launch velocity for a ball at `from` to pass through `target` at `speed`, on the flatter of the
// two possible arcs. Returns false (and sets *minimumSpeed when given) when the speed is too low to
// reach the target at all, or when from and target coincide horizontally.
bool solveShot(Vector from, Vector target, float speed, Vector& velocity, float* minimumSpeed = nullptr);

// The centre of a quadrant of the goal mouth, numbered as the plugin numbers them (1 top left,
// 2 top right, 3 bottom right, 4 bottom left, seen from the pitch); the mouth's middle for any other.
Vector quadrantCentre(int quadrant);

struct World {
    GameMode mode = GameMode::Freeplay;
    bool hasGameEvent = true;
    std::optional<Ball> ball = Ball{};
    Camera camera;

    CameraMode cameraMode = CameraMode::Fixed;
    Vector spawn{0.0f, 0.0f, 93.0f};  // where the ball reappears after resting in the net
    double respawnDelay = 1.5;        // seconds of rest in the net before the ball respawns
    int respawns = 0;                 // how often the ball has respawned
    // After a goal the game takes the ball out of the net and puts it back at kick-off, so that a
    // ball left lying there cannot count again when the next target lands on its quadrant. Off (as
    // scenarios start), a ball stays in the net until it has rested there respawnDelay seconds.
    bool kickOffAfterGoal = false;
    double kickOffAfterGoalDelay = 1.0;  // seconds in the net first: the plugin sees the goal on many frames

    // Advances the simulation by `seconds` (ball physics, camera that follows the ball).
    void step(double seconds);

    // Places the ball at rest (creating it if absent).
    void placeBall(Vector location);
    // Places the ball at `from` and launches it towards `target`. False (ball unchanged) when the
    // shot cannot reach the target; *error then says why.
    bool shoot(Vector from, Vector target, float speed, std::string* error = nullptr);
    // Puts the camera where the ball camera would be now (no-op without a ball).
    void updateBallCamera();

    // Whether the ball's centre is inside the net (behind the mouth plane).
    bool ballInNet() const;

    // The game's own event: the ball's centre went into the net (across the goal line, or placed
    // there), whatever any plugin draws. Each entry is the quadrant of the mouth it went in by,
    // numbered as quadrantCentre numbers them; taken (and cleared) once per frame by the session.
    std::vector<int> takeNetEntries();

private:
    double pending_ = 0.0;    // simulated time not yet stepped
    double restInNet_ = 0.0;  // seconds the ball has lain still in the net
    double inNet_ = 0.0;      // seconds the ball has been in the net, still or not
    bool wasInNet_ = false;   // at the end of the last physics step
    std::vector<int> netEntries_;
    void noteNetEntry(Vector before);
    void physicsStep(float dt);
};

}  // namespace arena
