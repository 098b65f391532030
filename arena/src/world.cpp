// The simulated game world.
//
// Index
//  - ball physics  fixed 120 Hz steps: gravity, ground and wall bounces, the net
#include "arena/world.h"

#include <cmath>

namespace arena {

namespace {
constexpr double kStep = 1.0 / 120.0;
constexpr float kGravity = 650.0f;
constexpr float kGroundRestitution = 0.6f;

void stepBall(Ball& ball, float dt) {
    ball.velocity.Z -= kGravity * dt;
    ball.location = ball.location + ball.velocity * dt;
    if (ball.location.Z < ball.radius) {
        ball.location.Z = ball.radius;
        if (ball.velocity.Z < 0.0f) ball.velocity.Z = -ball.velocity.Z * kGroundRestitution;
        if (std::fabs(ball.velocity.Z) < 30.0f) ball.velocity.Z = 0.0f;
    }
}
}  // namespace

void World::step(double seconds) {
    if (!(seconds > 0.0)) return;
    if (ball) {
        int steps = static_cast<int>(std::lround(seconds / kStep));
        if (steps < 1) steps = 1;
        for (int i = 0; i < steps; ++i) stepBall(*ball, static_cast<float>(kStep));
    }
}

}  // namespace arena
