// The simulated game world.
//
// Index
//  - camera helpers   lookAt, the ball camera
//  - shots            solveShot, World::shoot
//  - physics          fixed 120 Hz steps: gravity, ground, walls, posts, the net, respawn
//  - the net          the ball's entries into it, the game's own event
//  - names            cameraModeName
//  - quadrantCentre   where a shot "to target" aims
#include "arena/world/world.h"

#include <algorithm>
#include <cmath>

namespace arena {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr float kGroundRestitution = 0.6f;
constexpr float kWallRestitution = 0.6f;
constexpr float kNetSideRestitution = 0.2f;
constexpr float kNetFloorRestitution = 0.25f;
constexpr float kNetDrag = 4.0f;         // 1/s, on the horizontal speed of a ball in the net
constexpr float kRollingDamping = 0.8f;  // 1/s, while the ball rolls
constexpr float kRestSpeed = 25.0f;      // below this the ball counts as lying still

// Ball camera: this far behind the ball, this high above it, looking at a point this far beyond it.
constexpr float kBallCamDistance = 1100.0f;
constexpr float kBallCamHeight = 260.0f;
constexpr float kBallCamLead = 1000.0f;
// The ball camera stands on the line from this point through the ball. The point lies far behind the
// net, so the camera stays behind the ball (never beside it) also while the ball is in the net.
const Vector kBallCamAim{0.0f, Field::kHalfLength + 7000.0f, 0.0f};
// As the game's ball camera keeps the goal in view: the camera stays at least this far in front of
// the goal line (the whole mouth fits the picture from there, with the pitch before it), it never
// looks at a point behind the goal line (the back of the net), and it stays below this height.
constexpr float kBallCamGoalDistance = 2000.0f;
constexpr float kBallCamHighest = 1400.0f;

int toUnits(double radians) {
    double units = radians * 32768.0 / kPi;
    return static_cast<int>(std::lround(std::clamp(units, -65536.0, 65536.0)));
}

float length(Vector v) { return std::sqrt(v.X * v.X + v.Y * v.Y + v.Z * v.Z); }

}  // namespace

// --- camera helpers ---------------------------------------------------------------------------

Camera lookAt(Vector location, Vector target, float fov) {
    Vector d = target - location;
    double horizontal = std::hypot(static_cast<double>(d.X), static_cast<double>(d.Y));
    Camera camera;
    camera.location = location;
    camera.fov = fov;
    // Positive pitch looks up; yaw 0 looks along +X, 16384 along +Y.
    camera.rotation.Pitch = toUnits(std::atan2(static_cast<double>(d.Z), horizontal));
    camera.rotation.Yaw = horizontal > 0.0 ? toUnits(std::atan2(static_cast<double>(d.Y), static_cast<double>(d.X)))
                                           : 16384;
    camera.rotation.Roll = 0;
    return camera;
}

void World::updateBallCamera() {
    if (!ball) return;
    Vector b = ball->location;
    double dx = kBallCamAim.X - b.X, dy = kBallCamAim.Y - b.Y;
    double len = std::hypot(dx, dy);
    if (len < 1.0) {
        dx = 0.0;
        dy = 1.0;
        len = 1.0;
    }
    dx /= len;
    dy /= len;
    // Back along the line far enough to stay in front of the goal; the aim point lies beyond the
    // goal, so dy > 0 here.
    const double frontmost = Field::kHalfLength - kBallCamGoalDistance;
    const double distance = std::max(static_cast<double>(kBallCamDistance), (b.Y - frontmost) / dy);
    Vector location{static_cast<float>(b.X - dx * distance), static_cast<float>(b.Y - dy * distance),
                    std::clamp(b.Z + kBallCamHeight, 60.0f, kBallCamHighest)};
    // Keep the camera inside the arena.
    location.X = std::clamp(location.X, -Field::kHalfWidth + 50.0f, Field::kHalfWidth - 50.0f);
    location.Y = std::clamp(location.Y, -Field::kHalfLength + 50.0f, static_cast<float>(frontmost));
    // Look over the ball along the same line, slightly down (verticals stay nearly upright), at
    // most as far as the goal line.
    const double lead = std::min(static_cast<double>(kBallCamLead), (Field::kHalfLength - b.Y) / dy);
    Vector ahead{static_cast<float>(b.X + dx * lead), static_cast<float>(b.Y + dy * lead),
                 b.Z + kBallCamHeight * 0.25f};
    float fov = camera.fov;
    camera = lookAt(location, ahead, fov);
}

// --- shots ------------------------------------------------------------------------------------

bool solveShot(Vector from, Vector target, float speed, Vector& velocity, float* minimumSpeed) {
    const double g = Field::kGravity;
    double dx = static_cast<double>(target.X) - from.X;
    double dy = static_cast<double>(target.Y) - from.Y;
    double h = static_cast<double>(target.Z) - from.Z;
    double d = std::hypot(dx, dy);
    // Lowest speed that reaches the point: v^2 = g (h + sqrt(h^2 + d^2)).
    double vmin = std::sqrt(g * (h + std::hypot(h, d)));
    if (minimumSpeed) *minimumSpeed = static_cast<float>(vmin);
    if (!(d > 1e-3) || !(speed > 0.0f) || !std::isfinite(speed)) return false;
    double v = speed;
    double v2 = v * v;
    double disc = v2 * v2 - g * (g * d * d + 2.0 * h * v2);
    if (disc < 0.0) return false;
    double tanTheta = (v2 - std::sqrt(disc)) / (g * d);  // the flatter arc
    double theta = std::atan(tanTheta);
    double horizontal = v * std::cos(theta);
    velocity.X = static_cast<float>(horizontal * dx / d);
    velocity.Y = static_cast<float>(horizontal * dy / d);
    velocity.Z = static_cast<float>(v * std::sin(theta));
    return true;
}

void World::placeBall(Vector location) {
    if (!ball) ball = Ball{};
    ball->location = location;
    ball->velocity = {0.0f, 0.0f, 0.0f};
    restInNet_ = 0.0;
    inNet_ = 0.0;
    if (cameraMode == CameraMode::Ball) updateBallCamera();
}

bool World::shoot(Vector from, Vector target, float speed, std::string* error) {
    Vector velocity;
    float minimum = 0.0f;
    if (!solveShot(from, target, speed, velocity, &minimum)) {
        if (error) {
            *error = std::isfinite(minimum) && speed < minimum
                         ? "speed " + std::to_string(static_cast<int>(speed)) +
                               " cannot reach the target (needs at least " +
                               std::to_string(static_cast<int>(std::ceil(minimum))) + ")"
                         : std::string("the target must differ from the spot horizontally and the speed be positive");
        }
        return false;
    }
    placeBall(from);
    ball->velocity = velocity;
    return true;
}

bool World::ballInNet() const {
    return ball && ball->location.Y > Field::kHalfLength && std::fabs(ball->location.X) <= Field::kGoalHalfWidth &&
           ball->location.Z <= Field::kGoalHeight;
}

// --- physics ----------------------------------------------------------------------------------

void World::physicsStep(float dt) {
    Ball& b = *ball;
    const float r = b.radius;
    Vector p = b.location;
    Vector v = b.velocity;
    const bool wasInGoal = p.Y > Field::kHalfLength - r && std::fabs(p.X) <= Field::kGoalHalfWidth &&
                           p.Z <= Field::kGoalHeight;

    // Exact under constant gravity.
    p.X += v.X * dt;
    p.Y += v.Y * dt;
    p.Z += v.Z * dt - 0.5f * Field::kGravity * dt * dt;
    v.Z -= Field::kGravity * dt;

    // Ground, with rolling resistance while the ball touches it.
    if (p.Z < r) {
        p.Z = r;
        // The net's floor is soft: a ball that fell into it stops bouncing soon.
        if (v.Z < 0.0f) v.Z = -v.Z * (p.Y > Field::kHalfLength ? kNetFloorRestitution : kGroundRestitution);
        if (v.Z < 60.0f) v.Z = 0.0f;  // stop micro-bounces: the ball now rolls
    }
    if (p.Z <= r && v.Z == 0.0f) {
        float k = std::exp(-kRollingDamping * dt);
        v.X *= k;
        v.Y *= k;
        if (std::hypot(v.X, v.Y) < 5.0f) v.X = v.Y = 0.0f;
    }
    // Ceiling and side walls.
    if (p.Z > Field::kCeiling - r) {
        p.Z = Field::kCeiling - r;
        if (v.Z > 0.0f) v.Z = -v.Z * kWallRestitution;
    }
    if (p.X > Field::kHalfWidth - r) {
        p.X = Field::kHalfWidth - r;
        if (v.X > 0.0f) v.X = -v.X * kWallRestitution;
    }
    if (p.X < -Field::kHalfWidth + r) {
        p.X = -Field::kHalfWidth + r;
        if (v.X < 0.0f) v.X = -v.X * kWallRestitution;
    }
    // Back wall at -y (no net there).
    if (p.Y < -Field::kHalfLength + r) {
        p.Y = -Field::kHalfLength + r;
        if (v.Y < 0.0f) v.Y = -v.Y * kWallRestitution;
    }

    // The end wall at +y with the practice net. A ball whose centre reaches the mouth (half a ball
    // of tolerance at the posts and the bar) goes in; anything else bounces off the wall.
    const bool inMouth = std::fabs(p.X) <= Field::kGoalHalfWidth - 0.5f * r && p.Z <= Field::kGoalHeight - 0.5f * r;
    if (p.Y > Field::kHalfLength - r) {
        if (wasInGoal || inMouth) {
            // Inside the goal: side nets, roof and back net hold the ball.
            const float maxX = Field::kGoalHalfWidth - r;
            const float maxZ = Field::kGoalHeight - r;
            const float maxY = Field::kNetBackY - r;
            if (p.Y > Field::kHalfLength) {
                // The mesh drags on a ball that lies in it, so it settles within a second or so.
                float drag = std::exp(-kNetDrag * dt);
                v.X *= drag;
                v.Y *= drag;
                if (p.X > maxX) {
                    p.X = maxX;
                    if (v.X > 0.0f) v.X = -v.X * kNetSideRestitution;
                }
                if (p.X < -maxX) {
                    p.X = -maxX;
                    if (v.X < 0.0f) v.X = -v.X * kNetSideRestitution;
                }
                if (p.Z > maxZ) {
                    p.Z = maxZ;
                    if (v.Z > 0.0f) v.Z = -v.Z * kNetSideRestitution;
                }
            }
            if (p.Y > maxY) {
                p.Y = maxY;
                if (v.Y > 0.0f) {
                    v.Y = 0.0f;   // the net swallows the ball's speed: it drops where it is
                    v.X *= 0.3f;  // the mesh gives and takes the sideways speed with it
                    if (v.Z > 0.0f) v.Z *= 0.3f;
                }
            }
        } else {
            p.Y = Field::kHalfLength - r;
            if (v.Y > 0.0f) v.Y = -v.Y * kWallRestitution;
        }
    }

    b.location = p;
    b.velocity = v;
}

void World::step(double seconds) {
    if (!(seconds > 0.0) || !std::isfinite(seconds)) return;
    pending_ += seconds;
    // Keep the tolerance well below a step so that 1/120 s frames step exactly once each.
    while (pending_ >= Field::kPhysicsStep - 1e-9) {
        pending_ -= Field::kPhysicsStep;
        if (!ball) {
            wasInNet_ = false;
            continue;
        }
        const Vector before = ball->location;
        physicsStep(static_cast<float>(Field::kPhysicsStep));
        noteNetEntry(before);
        inNet_ = ballInNet() ? inNet_ + Field::kPhysicsStep : 0.0;
        if (kickOffAfterGoal && inNet_ >= kickOffAfterGoalDelay - 1e-9) {
            placeBall(spawn);
            ++respawns;
        } else if (ballInNet() && length(ball->velocity) < kRestSpeed) {
            restInNet_ += Field::kPhysicsStep;
            if (restInNet_ >= respawnDelay) {
                placeBall(spawn);
                ++respawns;
            }
        } else {
            restInNet_ = 0.0;
        }
    }
    if (pending_ < 0.0) pending_ = 0.0;
    if (cameraMode == CameraMode::Ball) updateBallCamera();
}

// --- the net -----------------------------------------------------------------------------------

static int mouthQuadrant(float x, float z) {
    // Positive x is the side the plugin's labels call left.
    const bool top = z >= 0.5f * Field::kGoalHeight;
    if (x >= 0.0f) return top ? 1 : 4;
    return top ? 2 : 3;
}

void World::noteNetEntry(Vector before) {
    const bool inNet = ballInNet();
    if (inNet && !wasInNet_) {
        // Where the centre crossed the plane of the mouth; a ball placed in the net, where it lies.
        Vector at = ball->location;
        const float dy = at.Y - before.Y;
        if (before.Y <= Field::kHalfLength && dy > 0.0f) {
            const float t = (Field::kHalfLength - before.Y) / dy;
            at = before + (at - before) * t;
        }
        netEntries_.push_back(mouthQuadrant(at.X, at.Z));
    }
    wasInNet_ = inNet;
}

std::vector<int> World::takeNetEntries() {
    std::vector<int> taken;
    taken.swap(netEntries_);
    return taken;
}

// --- names --------------------------------------------------------------------------------------

const char* cameraModeName(CameraMode mode) { return mode == CameraMode::Ball ? "ball" : "fixed"; }

// --- quadrantCentre ----------------------------------------------------------------------------

Vector quadrantCentre(int quadrant) {
    switch (quadrant) {
        case 1: return {440.0f, 5120.0f, 450.0f};
        case 2: return {-440.0f, 5120.0f, 450.0f};
        case 3: return {-440.0f, 5120.0f, 150.0f};
        case 4: return {440.0f, 5120.0f, 150.0f};
        default: return {0.0f, 5120.0f, 300.0f};
    }
}

}  // namespace arena
