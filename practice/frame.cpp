// Frame dispatch and the practice drill.
//
// Index
//  - OnDrawFrame   mode gate, then target, scoreboard and ball-to-net line, in that order
//  - StartDrill, ResetDrill
//
// The game event and the ball are looked up afresh every frame; no handle outlives the frame.
#include "Trevanto/Trevanto.h"

// --- OnDrawFrame ------------------------------------------------------------------------------
void Trevanto::OnDrawFrame(CanvasWrapper canvas) {
    // Custom training is asked about only when the game is not in freeplay.
    if (!gameWrapper->IsInFreeplay() && !gameWrapper->IsInCustomTraining()) {
        ResetDrill();
        return;  // nothing at all outside the practice modes, not even the aiming line
    }

    if (*shootingEnabled) {
        ServerWrapper server = gameWrapper->GetGameEventAsServer();
        if (!server.IsNull()) {
            BallWrapper ball = server.GetBall();
            if (!ball.IsNull()) {
                // The drill's timer starts with the first practice frame that has a ball.
                if (!drillStarted) StartDrill();
                DrawTargetQuadrant(canvas, targetQuadrant);
            }
        }
    }

    // The scoreboard does not need a ball; the aiming line is not tied to practice being on.
    if (*shootingEnabled && *showScoreboard) DrawScoreboard(canvas);
    if (*showBallToNetLine) DrawBallToNetLine(canvas);
}

// --- StartDrill, ResetDrill -------------------------------------------------------------------
void Trevanto::StartDrill() {
    drillStartTime = Clock::now();
    drillStarted = true;
}

void Trevanto::ResetDrill() {
    // Only the drill: the target state and a pending goal reset are left alone.
    drillStarted = false;
    drillStartTime = Clock::now();
    goalCount = 0;
}
