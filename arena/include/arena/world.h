// The simulated game world: mode, game event, ball and camera.
//
// Units are the game's: X and Y horizontal, Z up; the net the plugin practises on has its mouth in
// the plane y = 5120 (posts at x = +-880, crossbar at z = 600).
#pragma once

#include <optional>

#include "host/types.h"

namespace arena {

enum class GameMode { Freeplay, CustomTraining, Other };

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

struct World {
    GameMode mode = GameMode::Freeplay;
    bool hasGameEvent = true;
    std::optional<Ball> ball = Ball{};
    Camera camera;

    // Advances the simulation by `seconds` (ball physics, camera that follows the ball).
    void step(double seconds);
};

}  // namespace arena
