// The target quadrant: goal detection, outline and "SCORE!" banner.
//
// Index
//  - quadrant table   outline corners and inclusive detection boxes of quadrants 1 to 4
//  - DrawTargetQuadrant
//
// Positive x is the side the quadrant labels call left (seen from the field, facing the net).
#include "Trevanto/Trevanto.h"

// --- quadrant table ---------------------------------------------------------------------------
namespace {

constexpr float kGoalPlaneY = 5120.0f;
// The detection slab lies 50 to 100 units behind the goal mouth.
constexpr float kBoxMinY = 5170.0f;
constexpr float kBoxMaxY = 5220.0f;

struct Quadrant {
    float cornerX[4], cornerZ[4];  // outline, in drawing order; the last edge closes on the first
    float minX, maxX, minZ, maxZ;  // detection box: the quadrant widened by 50 on every side
};

constexpr Quadrant kQuadrants[4] = {
    {{880, 880, 0, 0}, {600, 300, 300, 600}, -50, 930, 250, 650},    // 1 top left
    {{0, 0, -880, -880}, {600, 300, 300, 600}, -930, 50, 250, 650},  // 2 top right
    {{0, -880, -880, 0}, {300, 300, 0, 0}, -930, 50, -50, 350},      // 3 bottom right
    {{880, 0, 0, 880}, {300, 300, 0, 0}, -50, 930, -50, 350},        // 4 bottom left
};

// Ordered comparisons only: a NaN coordinate is never inside.
bool InsideBox(const Quadrant& q, Vector p) {
    return p.X <= q.maxX && p.X >= q.minX && p.Z <= q.maxZ && p.Z >= q.minZ && p.Y <= kBoxMaxY && p.Y >= kBoxMinY;
}

}  // namespace

// --- DrawTargetQuadrant -----------------------------------------------------------------------
void Trevanto::DrawTargetQuadrant(CanvasWrapper& canvas, int quadrant) {
    // The caller checked the game event and the ball in this same frame.
    const Vector ball = gameWrapper->GetGameEventAsServer().GetBall().GetLocation();

    if (quadrant >= 1 && quadrant <= 4) {
        const Quadrant& q = kQuadrants[quadrant - 1];
        // Detection before drawing, so the frame of the goal is already green.
        if (InsideBox(q, ball)) OnGoalScored();

        // Every edge is drawn once from each end: each half stops where the ball hides it.
        for (int i = 0; i < 4; ++i) {
            const int j = (i + 1) % 4;
            const Vector from{q.cornerX[i], kGoalPlaneY, q.cornerZ[i]};
            const Vector to{q.cornerX[j], kGoalPlaneY, q.cornerZ[j]};
            DrawWorldLine(from, to, canvas, 50, false);
            DrawWorldLine(to, from, canvas, 50, false);
        }
    }

    // The banner follows the colour, not goalScored, and shows for any quadrant value.
    if (targetColor.R == scoredTargetColor.R && targetColor.G == scoredTargetColor.G &&
        targetColor.B == scoredTargetColor.B && targetColor.A == scoredTargetColor.A) {
        canvas.SetColor(scoredTargetColor);
        canvas.SetPosition(Vector2{1370, 990});
        canvas.DrawString("SCORE!", 5.0f, 5.0f);
    }
}
