// The simulated world: ball physics, shots, the practice net, cameras.
//
// Index
//  - WorldPhysics     gravity, step-size independence, bounces, walls
//  - WorldShot        solved shots pass through their target; unreachable ones are refused
//  - WorldNet         shots into each quadrant rest inside the plugin's detection slab, then respawn
//  - WorldCamera      ball camera behind the ball, and after a goal still in front of the goal with
//                     the mouth and the pitch in view; lookAt puts its target in the middle of the canvas
#include <gtest/gtest.h>

#include <cmath>

#include "arena/world/canvas.h"
#include "arena/world/world.h"
#include "support/readable.h"

namespace {

using arena::World;
using arena::Field::kBallRadius;

constexpr double kFrame = 1.0 / 120.0;

World BallAt(Vector location, Vector velocity = {}) {
    World w;
    w.placeBall(location);
    w.ball->velocity = velocity;
    return w;
}

// --- WorldPhysics -------------------------------------------------------------------------------

TEST(WorldPhysics, FallsUnderGravityExactly) {
    World w = BallAt({0, 0, 1000});
    for (int i = 0; i < 60; ++i) w.step(kFrame);
    // Half a second of free fall: 650/2 * 0.25 = 81.25 units, 325 units/s.
    EXPECT_NEAR(w.ball->location.Z, 1000.0f - 81.25f, 0.05f);
    EXPECT_NEAR(w.ball->velocity.Z, -325.0f, 0.05f);
}

TEST(WorldPhysics, ResultDoesNotDependOnHowTimeIsCut) {
    World a = BallAt({100, 200, 800}, {300, 900, 400});
    World b = a;
    for (int i = 0; i < 240; ++i) a.step(kFrame);
    b.step(0.5);
    b.step(1.5);
    EXPECT_FLOAT_EQ(a.ball->location.X, b.ball->location.X);
    EXPECT_FLOAT_EQ(a.ball->location.Y, b.ball->location.Y);
    EXPECT_FLOAT_EQ(a.ball->location.Z, b.ball->location.Z);
    // Frames shorter than a physics step accumulate: 1000 frames at 100000/s make 1.2 steps.
    World c = BallAt({0, 0, 800});
    for (int i = 0; i < 1000; ++i) c.step(1e-5);
    EXPECT_NEAR(c.ball->location.Z, 800.0f - 0.5f * 650.0f * float(kFrame * kFrame), 1e-3f);
}

TEST(WorldPhysics, BouncesOffTheGroundLowerEachTimeAndNeverSinks) {
    World w = BallAt({0, 0, 600});
    float lowest = 1e9f, peakAfterBounce = 0.0f;
    bool bounced = false;
    for (int i = 0; i < 600; ++i) {
        w.step(kFrame);
        lowest = std::min(lowest, w.ball->location.Z);
        if (w.ball->velocity.Z > 0.0f) bounced = true;
        if (bounced) peakAfterBounce = std::max(peakAfterBounce, w.ball->location.Z);
    }
    EXPECT_TRUE(bounced);
    EXPECT_GE(lowest, kBallRadius);
    EXPECT_GT(peakAfterBounce, kBallRadius + 0.2f * (600.0f - kBallRadius));
    EXPECT_LT(peakAfterBounce, 600.0f);
    EXPECT_FLOAT_EQ(w.ball->location.Z, kBallRadius);  // at rest after five seconds
}

TEST(WorldPhysics, WallsTurnTheBallBack) {
    struct Case {
        Vector from, velocity;
    };
    const Case cases[] = {{{3000, 0, 300}, {3000, 0, 0}},
                          {{-3000, 0, 300}, {-3000, 0, 0}},
                          {{0, -4000, 300}, {0, -3000, 0}},
                          {{2500, 3000, 300}, {0, 5000, 0}}};  // the end wall, wide of the goal
    for (const Case& c : cases) {
        World w = BallAt(c.from, c.velocity);
        float maxAbsX = 0, minY = 1e9f, maxY = -1e9f;
        for (int i = 0; i < 240; ++i) {
            w.step(kFrame);
            maxAbsX = std::max(maxAbsX, std::fabs(w.ball->location.X));
            minY = std::min(minY, w.ball->location.Y);
            maxY = std::max(maxY, w.ball->location.Y);
        }
        EXPECT_LE(maxAbsX, arena::Field::kHalfWidth - kBallRadius);
        EXPECT_GE(minY, -arena::Field::kHalfLength + kBallRadius);
        EXPECT_LE(maxY, arena::Field::kHalfLength - kBallRadius);
        // Moving away from the wall it hit.
        EXPECT_LT(w.ball->velocity.X * c.velocity.X + w.ball->velocity.Y * c.velocity.Y, 0.0f);
    }
}

// --- WorldShot ----------------------------------------------------------------------------------

struct ShotCase {
    Vector from, target;
    float speed;
};
void PrintTo(const ShotCase& c, std::ostream* os) {
    *os << "from " << test_support::readable(c.from) << " to " << test_support::readable(c.target) << " at " << c.speed;
}

class WorldShot : public testing::TestWithParam<ShotCase> {};

// The closest the ball's centre comes to the target, along straight pieces between physics steps.
float ClosestApproach(World& w, Vector target, int steps) {
    float best = 1e9f;
    Vector prev = w.ball->location;
    for (int i = 0; i < steps; ++i) {
        w.step(kFrame);
        Vector cur = w.ball->location;
        Vector d = cur - prev, p = target - prev;
        float len2 = d.X * d.X + d.Y * d.Y + d.Z * d.Z;
        float t = len2 > 0 ? std::clamp((p.X * d.X + p.Y * d.Y + p.Z * d.Z) / len2, 0.0f, 1.0f) : 0.0f;
        Vector q = prev + d * t - target;
        best = std::min(best, std::sqrt(q.X * q.X + q.Y * q.Y + q.Z * q.Z));
        prev = cur;
    }
    return best;
}

TEST_P(WorldShot, PassesThroughItsTargetPoint) {
    const ShotCase& c = GetParam();
    World w;
    std::string error;
    ASSERT_TRUE(w.shoot(c.from, c.target, c.speed, &error)) << error;
    Vector v = w.ball->velocity;
    EXPECT_NEAR(std::sqrt(v.X * v.X + v.Y * v.Y + v.Z * v.Z), c.speed, 0.5f);
    EXPECT_LT(ClosestApproach(w, c.target, 600), 3.0f);
}

INSTANTIATE_TEST_SUITE_P(Shots, WorldShot,
                         testing::Values(ShotCase{{0, 0, 93}, {440, 5120, 450}, 2500},
                                         ShotCase{{0, 3000, 93}, {-440, 5120, 150}, 1900},
                                         ShotCase{{-900, 2600, 93}, {440, 5120, 450}, 1900},
                                         ShotCase{{2000, -1000, 400}, {-1000, 1000, 100}, 1500}));

TEST(WorldShotRefusal, TooSlowOrStraightUpIsRefusedAndTheBallStays) {
    World w = BallAt({0, 0, 93});
    std::string error;
    EXPECT_FALSE(w.shoot({0, 0, 93}, {0, 5120, 300}, 200.0f, &error));
    EXPECT_NE(error.find("cannot reach the target (needs at least"), std::string::npos) << error;
    EXPECT_FALSE(w.shoot({0, 0, 93}, {0, 0, 500}, 3000.0f, &error));
    EXPECT_FLOAT_EQ(w.ball->velocity.Y, 0.0f);
    Vector v;
    float minimum = 0;
    EXPECT_FALSE(arena::solveShot({0, 0, 93}, {0, 5120, 300}, 200.0f, v, &minimum));
    EXPECT_TRUE(arena::solveShot({0, 0, 93}, {0, 5120, 300}, minimum + 1.0f, v));
}

// --- WorldNet -----------------------------------------------------------------------------------

// The plugin's detection box for a quadrant (inclusive bounds): x, z ranges; y 5170..5220.
struct Box {
    float x0, x1, z0, z1;
};
constexpr Box kBoxes[4] = {{-50, 930, 250, 650}, {-930, 50, 250, 650}, {-930, 50, -50, 350}, {-50, 930, -50, 350}};
const Vector kCentres[4] = {{440, 5120, 450}, {-440, 5120, 450}, {-440, 5120, 150}, {440, 5120, 150}};

class WorldNet : public testing::TestWithParam<int> {};

TEST_P(WorldNet, ShotIntoTheQuadrantRestsInItsDetectionBoxThenRespawns) {
    const int q = GetParam();
    World w;
    w.spawn = {0, 0, 93};
    ASSERT_TRUE(w.shoot({300, 2500, 93}, kCentres[q - 1], 1900));
    int framesInBox = 0, firstInBox = -1;
    float maxY = 0;
    for (int i = 0; i < 120 * 6 && w.respawns == 0; ++i) {
        w.step(kFrame);
        Vector p = w.ball->location;
        maxY = std::max(maxY, p.Y);
        const Box& b = kBoxes[q - 1];
        if (p.X <= b.x1 && p.X >= b.x0 && p.Z <= b.z1 && p.Z >= b.z0 && p.Y <= 5220 && p.Y >= 5170) {
            ++framesInBox;
            if (firstInBox < 0) firstInBox = i;
        }
    }
    EXPECT_GE(framesInBox, 20) << "the plugin needs the ball in the box at a frame";
    EXPECT_LE(maxY, 5220.0f);
    EXPECT_EQ(w.respawns, 1);
    EXPECT_FLOAT_EQ(w.ball->location.Y, 0.0f);
    EXPECT_FLOAT_EQ(w.ball->velocity.Y, 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Quadrants, WorldNet, testing::Values(1, 2, 3, 4));

// After a goal the game takes the ball out of the net and puts it back at kick-off: in every
// quadrant the ball is in the plugin's box on many frames first, and gone from the net well before
// a resting ball would respawn (which it does only when that is off).
TEST_P(WorldNet, KickOffAfterGoalTakesTheBallOutOfTheNetAfterTheDelay) {
    const int q = GetParam();
    World w;
    w.spawn = {0, 0, 93};
    w.kickOffAfterGoal = true;
    ASSERT_TRUE(w.shoot({300, 2500, 93}, kCentres[q - 1], 1900));
    int framesInBox = 0, framesInNet = 0;
    for (int i = 0; i < 120 * 6 && w.respawns == 0; ++i) {
        w.step(kFrame);
        const Vector p = w.ball->location;
        const Box& b = kBoxes[q - 1];
        framesInBox += p.X <= b.x1 && p.X >= b.x0 && p.Z <= b.z1 && p.Z >= b.z0 && p.Y <= 5220 && p.Y >= 5170;
        framesInNet += w.ballInNet();
    }
    EXPECT_GE(framesInBox, 20) << "the plugin needs the ball in the box at a frame";
    EXPECT_EQ(w.respawns, 1);
    EXPECT_EQ(framesInNet, static_cast<int>(std::lround(w.kickOffAfterGoalDelay / kFrame)) - 1)
        << "out of the net after the delay, counted from entering it";
    EXPECT_FALSE(w.ballInNet());
    EXPECT_FLOAT_EQ(w.ball->location.Y, 0.0f);
}

TEST(WorldNetMiss, WideShotBouncesOffTheEndWall) {
    World w;
    ASSERT_TRUE(w.shoot({600, 2600, 93}, {1500, 5120, 350}, 1800));
    bool turned = false;
    for (int i = 0; i < 360; ++i) {
        w.step(kFrame);
        EXPECT_LE(w.ball->location.Y, arena::Field::kHalfLength - kBallRadius + 0.01f);
        if (w.ball->velocity.Y < 0) turned = true;
    }
    EXPECT_TRUE(turned);
    EXPECT_FALSE(w.ballInNet());
}

// --- WorldCamera --------------------------------------------------------------------------------

TEST(WorldCamera, BallCameraStaysBehindTheBallLookingTowardsTheNet) {
    World w = BallAt({-900, 2600, 93});
    w.cameraMode = arena::CameraMode::Ball;
    w.step(kFrame);
    EXPECT_LT(w.camera.location.Y, w.ball->location.Y - 900.0f);
    EXPECT_GT(w.camera.location.Z, w.ball->location.Z);
    EXPECT_EQ(w.camera.rotation.Roll, 0);
    arena::Projector p(w.camera, {1920, 1080});
    EXPECT_GT(p.axes().forward[1], 0.9);  // towards +y, where the net is
    Vector2F ball = p.projectF(w.ball->location);
    EXPECT_GT(ball.X, 0.0f);
    EXPECT_LT(ball.X, 1920.0f);
    EXPECT_GT(ball.Y, 540.0f);  // below the middle: the camera looks over it
    EXPECT_LT(ball.Y, 1080.0f);
}

// Shots into each quadrant, from the middle and from wide: on every frame until the ball respawns the
// ball camera stays on the pitch, well in front of the goal line, below its highest, looking at the
// goal; while the ball is in the net the whole mouth (so the target quadrant), the ball, and the
// pitch in front of the goal are in the picture.
TEST(WorldCamera, BallCameraAfterAGoalSeesTheGoalAndThePitch) {
    using arena::Field::kGoalHalfWidth;
    using arena::Field::kGoalHeight;
    using arena::Field::kHalfLength;
    const Vector2 size{1920, 1080};
    auto inPicture = [&](const arena::Projector& p, Vector point) {
        Vector2F s = p.projectF(point);
        return p.depth(point) > 0.0 && s.X >= 0.0f && s.X <= size.X && s.Y >= 0.0f && s.Y <= size.Y;
    };
    for (int q = 1; q <= 4; ++q) {
        for (Vector from : {Vector{0, 3000, 93}, Vector{-900, 2600, 93}, Vector{2500, 3800, 93}}) {
            SCOPED_TRACE(testing::Message() << "quadrant " << q << " from " << from.X << " " << from.Y);
            World w;
            w.cameraMode = arena::CameraMode::Ball;
            ASSERT_TRUE(w.shoot(from, kCentres[q - 1], 1900));
            int framesInNet = 0;
            for (int i = 0; i < 120 * 6 && w.respawns == 0; ++i) {
                w.step(kFrame);
                const arena::Camera& c = w.camera;
                ASSERT_LE(c.location.Y, kHalfLength - 1500.0f) << "frame " << i;
                ASSERT_LE(c.location.Z, 1400.0f) << "frame " << i;
                ASSERT_LE(std::fabs(c.location.X), arena::Field::kHalfWidth) << "frame " << i;
                const arena::Projector p(c, size);
                ASSERT_GT(p.axes().forward[1], 0.7) << "frame " << i;
                if (!w.ballInNet()) continue;
                ++framesInNet;
                for (float x : {-kGoalHalfWidth, kGoalHalfWidth})
                    for (float z : {0.0f, kGoalHeight})
                        ASSERT_TRUE(inPicture(p, {x, kHalfLength, z}))
                            << "mouth corner " << x << " " << z << ", frame " << i;
                ASSERT_TRUE(inPicture(p, w.ball->location)) << "frame " << i;
                for (float x : {-kGoalHalfWidth, 0.0f, kGoalHalfWidth})
                    ASSERT_TRUE(inPicture(p, {x, kHalfLength - 300.0f, 0.0f}))
                        << "the pitch before the goal, frame " << i;
            }
            EXPECT_GT(framesInNet, 60);
            EXPECT_EQ(w.respawns, 1);
        }
    }
}

TEST(WorldCamera, LookAtPutsItsTargetInTheMiddle) {
    for (Vector target : {Vector{0, 5120, 300}, Vector{-700, 200, 50}, Vector{3000, -4000, 1800}}) {
        arena::Camera c = arena::lookAt({100, -1200, 400}, target, 90.0f);
        arena::Projector p(c, {1920, 1080});
        Vector2F s = p.projectF(target);
        EXPECT_NEAR(s.X, 960.0f, 1.5f);
        EXPECT_NEAR(s.Y, 540.0f, 1.5f);
        EXPECT_GT(p.depth(target), 0.0);
    }
}

}  // namespace
