// Ball-to-net line: an arched aiming line from the ball to the centre of the target quadrant.
//
// Index
//  - target points      centre of each quadrant on the goal plane; the net's centre otherwise
//  - DrawBallToNetLine
#include "Trevanto/Trevanto.h"

// --- target points ----------------------------------------------------------------------------
namespace {

Vector TargetPoint(int quadrant) {
    switch (quadrant) {
        case 1: return {440.0f, 5120.0f, 450.0f};
        case 2: return {-440.0f, 5120.0f, 450.0f};
        case 3: return {-440.0f, 5120.0f, 150.0f};
        case 4: return {440.0f, 5120.0f, 150.0f};
        default: return {0.0f, 5120.0f, 300.0f};
    }
}

}  // namespace

// --- DrawBallToNetLine ------------------------------------------------------------------------
void Trevanto::DrawBallToNetLine(CanvasWrapper canvas) {
    Vector ballLocation;
    {
        ServerWrapper server = gameWrapper->GetGameEventAsServer();
        if (server.IsNull()) return;
        BallWrapper ball = server.GetBall();
        if (ball.IsNull()) return;
        ballLocation = ball.GetLocation();
    }
    const Vector target = TargetPoint(targetQuadrant);
    // The same arc from both ends (the control point does not depend on the order).
    DrawWorldLine(ballLocation, target, canvas, 200, true);
    DrawWorldLine(target, ballLocation, canvas, 200, true);
}
