// World lines: the one way the overlay draws lines that belong to the game world.
//
// Index
//  - fixed values       frustum depths, line thickness, arc lift, reference screen width
//  - curve              ArcControlPoint, ArcPoint
//  - IsCoveredByBall    is a world point inside the ball's disc on screen
//  - DrawWorldLine      arc mode (clipped pieces of a quadratic curve) and straight mode (a line
//                       cut where the ball hides it)
//
// Nothing is cached on purpose: the camera and the ball are fetched afresh for every piece and every
// test, so a frame always draws against the state the host reports at that moment.
#include <cmath>
#include <cstdint>
#include <vector>

#include "overlay/world_line.h"

#include "Trevanto/Trevanto.h"
#include "overlay/view_geometry.h"

// --- fixed values -----------------------------------------------------------------------------
namespace {

constexpr float kNearDistance = 50.0f;
constexpr float kFarDistance = 20000.0f;
constexpr float kLineThickness = 3.0f;
constexpr float kArcLift = 0.9f;
// The ball test always assumes a 1920-pixel-wide screen, whatever the canvas's width.
constexpr float kReferenceScreenWidth = 1920.0f;
constexpr float kDegreesToRadians = 0.017453292f;

float Length(Vector v) { return std::sqrt(v.X * v.X + v.Y * v.Y + v.Z * v.Z); }

}  // namespace

// --- curve ------------------------------------------------------------------------------------
Vector ArcControlPoint(Vector start, Vector end) {
    return {(start.X + end.X) * 0.5f, (start.Y + end.Y) * 0.5f,
            std::fabs(end.Z - start.Z) * kArcLift + (start.Z + end.Z) * 0.5f};
}

Vector ArcPoint(Vector start, Vector control, Vector end, float t) {
    const Vector a = start + (control - start) * t;
    const Vector b = control + (end - control) * t;
    return a + (b - a) * t;
}

// --- IsCoveredByBall --------------------------------------------------------------------------
bool Trevanto::IsCoveredByBall(Vector point, CanvasWrapper canvas) {
    const Vector ball = gameWrapper->GetGameEventAsServer().GetBall().GetLocation();
    const Vector camera = gameWrapper->GetCamera().GetLocation();
    const float dist = Length(ball - camera);
    const float fov = gameWrapper->GetCamera().GetFOV();
    const float focal = kReferenceScreenWidth / (2.0f * std::tan(fov * kDegreesToRadians * 0.5f));
    const float radius = gameWrapper->GetGameEventAsServer().GetBall().GetRadius();

    const Vector2 p = canvas.Project(point);
    const Vector2 b = canvas.Project(ball);
    // Whole-pixel differences. Widened to 64 bits: two far-off-screen points can lie more than
    // INT_MAX pixels apart, and a 32-bit difference would overflow.
    const float dx = static_cast<float>(static_cast<int64_t>(p.X) - static_cast<int64_t>(b.X));
    const float dy = static_cast<float>(static_cast<int64_t>(p.Y) - static_cast<int64_t>(b.Y));
    const float screenDist = std::sqrt(dx * dx + dy * dy);

    // Strict: a point exactly on the rim is not covered.
    return radius * focal / dist > screenDist;
}

// --- DrawWorldLine ----------------------------------------------------------------------------
void Trevanto::DrawWorldLine(Vector start, Vector end, CanvasWrapper canvas, int count, bool arc) {
    const int n = arc ? count / 2 : count;

    const Vector control = ArcControlPoint(start, end);

    // Piece i joins samples i and i + 1, stored as the pair (2i, 2i + 1). Each sample is worked out
    // once: sample k ends piece k - 1 and starts piece k.
    std::vector<Vector> points(n > 0 ? 2 * static_cast<size_t>(n) : 0);
    if (n > 0) points[0] = ArcPoint(start, control, end, 0.0f / static_cast<float>(n));
    for (int k = 1; k <= n; ++k) {
        const Vector point = ArcPoint(start, control, end, static_cast<float>(k) / static_cast<float>(n));
        points[2 * k - 1] = point;
        if (k < n) points[2 * k] = point;
    }

    if (arc) {
        canvas.SetColor(arcColor);
        for (int i = 0; i < n; ++i) {
            const WorldLine piece{points[2 * i], points[2 * i + 1], kLineThickness};
            const ViewFrustum frustum = ViewFrustum::FromCamera(canvas, gameWrapper->GetCamera(), kNearDistance,
                                                                kFarDistance);
            piece.DrawClipped(canvas, frustum);
        }
        return;
    }

    // Straight mode: test the samples t_0 .. t_n in order and stop the line at the first one the
    // ball covers. The samples follow the curve even though the drawn line is straight.
    Vector cut = end;
    if (n >= 1) {
        if (IsCoveredByBall(points[0], canvas)) {
            cut = points[0];
        } else {
            for (int i = 0; i < n; ++i) {
                if (IsCoveredByBall(points[2 * i + 1], canvas)) {
                    cut = points[2 * i + 1];
                    break;
                }
            }
        }
    }
    canvas.SetColor(targetColor);
    const WorldLine line{start, cut, kLineThickness};
    const ViewFrustum frustum = ViewFrustum::FromCamera(canvas, gameWrapper->GetCamera(), kNearDistance, kFarDistance);
    line.DrawClipped(canvas, frustum);
}
