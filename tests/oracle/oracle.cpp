// The oracle, step by step as the algorithms read. Plain on purpose: every value is worked out
// where the algorithm names it, as often as it names it.
//
// Index
//  - vector helpers
//  - Quaternion, FrustumPlane, ViewFrustum, WorldLine
//  - frame: OnDrawFrame, StartDrill, ResetDrill
//  - target: DrawTargetQuadrant, OnGoalScored
//  - overlay: DrawScoreboard, DrawBallToNetLine, DrawWorldLine, IsCoveredByBall
#include "oracle/oracle.h"

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace oracle {

// --- vector helpers ---------------------------------------------------------------------------
namespace {

float Dot(Vector a, Vector b) { return a.X * b.X + a.Y * b.Y + a.Z * b.Z; }
Vector Cross(Vector a, Vector b) { return {a.Y * b.Z - a.Z * b.Y, a.Z * b.X - a.X * b.Z, a.X * b.Y - a.Y * b.X}; }
float Length(Vector v) { return std::sqrt(Dot(v, v)); }

// The order of the factors matters: as used in RotateVector, Hamilton(a, b) is the rotation b
// followed by the rotation a.
Quaternion Hamilton(Quaternion a, Quaternion b) {
    Quaternion r;
    r.W = a.W * b.W - a.X * b.X - a.Y * b.Y - a.Z * b.Z;
    r.X = a.W * b.X + a.X * b.W + a.Y * b.Z - a.Z * b.Y;
    r.Y = a.W * b.Y - a.X * b.Z + a.Y * b.W + a.Z * b.X;
    r.Z = a.W * b.Z + a.X * b.Y - a.Y * b.X + a.Z * b.W;
    return r;
}

const float kPiOver180 = 0.017453292f;

}  // namespace

// --- Quaternion -------------------------------------------------------------------------------
Quaternion Quaternion::FromRotator(Rotator rotation) {
    // A full turn is 65536 rotator units, so pi / 65536 turns units straight into half angles,
    // which is what a quaternion is built from. A yaw of 16384 gives pi / 4, so Z and W are both
    // about 0.7071, and RotateVector then takes (1, 0, 0) to (0, 1, 0).
    const float k = 3.14159265358979323846f / 65536.0f;
    const float SP = std::sin(static_cast<float>(rotation.Pitch) * k);
    const float CP = std::cos(static_cast<float>(rotation.Pitch) * k);
    const float SY = std::sin(static_cast<float>(rotation.Yaw) * k);
    const float CY = std::cos(static_cast<float>(rotation.Yaw) * k);
    const float SR = std::sin(static_cast<float>(rotation.Roll) * k);
    const float CR = std::cos(static_cast<float>(rotation.Roll) * k);
    Quaternion q;
    q.X = CR * SP * SY - SR * CP * CY;
    // The leading minus makes a positive pitch turn the X axis up towards +Z.
    q.Y = -CR * SP * CY - SR * CP * SY;
    q.Z = CR * CP * SY - SR * SP * CY;
    q.W = CR * CP * CY + SR * SP * SY;
    return q;
}

Vector Quaternion::RotateVector(Vector v) const {
    // Computes q * v * conjugate(q). The conjugate is the inverse only for a unit quaternion; any
    // other length would scale the result by its square.
    const Quaternion r = Hamilton(Hamilton(*this, Quaternion{v.X, v.Y, v.Z, 0.0f}), Quaternion{-X, -Y, -Z, W});
    return {r.X, r.Y, r.Z};
}

// --- FrustumPlane -----------------------------------------------------------------------------
FrustumPlane FrustumPlane::FromPoints(Vector a, Vector b, Vector c) {
    // The order of the points decides which way the normal faces: swapping a and c flips it, and
    // Contains would then accept the other side.
    const Vector m = Cross(a - b, c - b);
    FrustumPlane plane;
    plane.normal = m / Length(m);
    // Chosen so that Dot(normal, p) + offset is 0 on the plane and the signed distance from it
    // elsewhere, positive on the side the normal faces.
    plane.offset = -Dot(m, b) / Length(m);
    return plane;
}

bool FrustumPlane::CrossesLine(const WorldLine& line) const {
    const Vector D = (line.end - line.start) / Length(line.end - line.start);
    const Vector N = normal / Length(normal);
    // False only when the direction is exactly perpendicular to the normal. The segment's ends
    // play no part, so the crossing may lie far outside it; DrawClipped filters those out with
    // ContainsPoint.
    return Dot(D, N) != 0.0f;
}

Vector FrustumPlane::IntersectLine(const WorldLine& line) const {
    const Vector D = (line.end - line.start) / Length(line.end - line.start);
    // s is the signed distance of the start, and dividing by Dot(D, normal) turns it into a
    // distance along the line. With normal (0, 0, 1), offset -10, a start at Z = 4 and D pointing
    // up, s is -6 and the result lies at Z = 10. Call CrossesLine first, since that divisor must
    // not be 0.
    const float s = Dot(normal, line.start) + offset;
    return line.start - D * (s / Dot(D, normal));
}

// --- ViewFrustum ------------------------------------------------------------------------------
ViewFrustum::ViewFrustum(CanvasWrapper canvas, Quaternion rotation, Vector location, float fov, float nearDistance,
                         float farDistance) {
    Vector F = rotation.RotateVector({1.0f, 0.0f, 0.0f});
    Vector R = rotation.RotateVector({0.0f, 1.0f, 0.0f});
    Vector U = rotation.RotateVector({0.0f, 0.0f, 1.0f});
    // Scales away the rounding left by the rotation, so that the distances below are measured
    // along unit axes.
    F = F / Length(F);
    R = R / Length(R);
    U = U / Length(U);

    const Vector2 size = canvas.GetSize();
    const float a = static_cast<float>(size.X) / static_cast<float>(size.Y);
    // The field of view is horizontal; height follows from the aspect ratio. On a 1920 x 1080
    // canvas with fov 90, t is 1, so at distance 20000 the view is 40000 wide and 22500 high.
    const float t = std::tan(fov * 0.5f * kPiOver180);
    const float wf = 2.0f * t * farDistance, hf = wf / a;
    const float wn = 2.0f * t * nearDistance, hn = wn / a;

    const Vector Cn = location + F * nearDistance;
    const Vector Cf = location + F * farDistance;
    Vector hU = U * (hf * 0.5f), hR = R * (wf * 0.5f);
    // Both faces run top left, top right, bottom right, bottom left as seen along F: 0 to 3 on the
    // far face, 4 to 7 on the near one. The plane construction below relies on this numbering.
    corners[0] = Cf + hU - hR;
    corners[1] = Cf + hU + hR;
    corners[2] = Cf - hU + hR;
    corners[3] = Cf - hU - hR;
    hU = U * (hn * 0.5f);
    hR = R * (wn * 0.5f);
    corners[4] = Cn + hU - hR;
    corners[5] = Cn + hU + hR;
    corners[6] = Cn - hU + hR;
    corners[7] = Cn - hU - hR;

    // Top, bottom, left, right, near, far. Each triple is ordered so that its normal points into
    // the frustum, as Contains requires. The plane order matters too, because DrawClipped takes
    // crossings in this order.
    planes[0] = FrustumPlane::FromPoints(corners[0], corners[1], corners[4]);
    planes[1] = FrustumPlane::FromPoints(corners[2], corners[3], corners[6]);
    planes[2] = FrustumPlane::FromPoints(corners[0], corners[4], corners[3]);
    planes[3] = FrustumPlane::FromPoints(corners[5], corners[1], corners[6]);
    planes[4] = FrustumPlane::FromPoints(corners[4], corners[5], corners[7]);
    planes[5] = FrustumPlane::FromPoints(corners[1], corners[0], corners[2]);
}

ViewFrustum ViewFrustum::FromCamera(CanvasWrapper canvas, CameraWrapper camera, float nearDistance, float farDistance) {
    // These reads are host calls, so their order (FOV, location, rotation) is part of the
    // behaviour being compared.
    const float fov = camera.GetFOV();
    const Vector location = camera.GetLocation();
    const Rotator rotation = camera.GetRotation();
    return ViewFrustum(canvas, Quaternion::FromRotator(rotation), location, fov, nearDistance, farDistance);
}

bool ViewFrustum::Contains(Vector point, float radius) const {
    for (int i = 0; i < 6; ++i) {
        const Vector N = planes[i].normal / Length(planes[i].normal);
        // A positive radius pushes every plane outwards by that much. With radius 0 a point
        // exactly on a plane counts as outside.
        const float s = Dot(N, point) + planes[i].offset + radius;
        if (s <= 0.0f) return false;
    }
    return true;
}

// --- WorldLine --------------------------------------------------------------------------------
float WorldLine::ParameterAt(Vector point) const {
    const Vector E = end - start;
    // Projects the point onto the line: 0 at start, 1 at end, 0.5 halfway, and below 0 or above 1
    // beyond the ends.
    return Dot(E, point - start) / (Length(E) * Length(E));
}

bool WorldLine::ContainsPoint(Vector point) const {
    const Vector A = (start - point) / Length(start - point);
    const Vector D = (end - start) / Length(end - start);
    // The cross product of two unit vectors has the sine of their angle as its length, so this
    // bounds an angle seen from start, not a distance: about 1 unit of sideways error is allowed
    // 1000 units away. Opposite directions pass as well, which is why the parameter is checked
    // next.
    if (Length(Cross(D, A)) > 0.001f) return false;
    const float t = ParameterAt(point);
    return 0.0f <= t && t <= 1.0f;
}

void WorldLine::Draw(CanvasWrapper canvas) const {
    const Vector2F a = canvas.ProjectF(start);
    const Vector2F b = canvas.ProjectF(end);
    // A thickness of exactly 1 goes through the overload without a thickness argument, which is a
    // different canvas call.
    if (thickness == 1.0f) {
        canvas.DrawLine(a, b);
    } else {
        canvas.DrawLine(a, b, thickness);
    }
}

void WorldLine::DrawClipped(CanvasWrapper canvas, const ViewFrustum& frustum) const {
    const bool sIn = frustum.Contains(start, 0.0f);
    const bool eIn = frustum.Contains(end, 0.0f);
    // The frustum is convex, so with both ends inside the whole segment is inside.
    if (sIn && eIn) {
        Draw(canvas);
        return;
    }
    // The crossing point of every plane that passes, in plane order (at most six).
    Vector collected[6];
    int count = 0;
    for (int i = 0; i < 6; ++i) {
        const FrustumPlane& plane = frustum.planes[i];
        if (!plane.CrossesLine(*this)) continue;
        const Vector X = plane.IntersectLine(*this);
        // A crossing lies on its own plane, where a radius of 0 would reject it or leave it to
        // rounding; a radius of 1 lets it through. ContainsPoint drops crossings beyond the
        // segment's ends.
        if (frustum.Contains(X, 1.0f) && ContainsPoint(X)) collected[count++] = X;
    }
    if (count == 0) return;
    // With one end inside, that end is kept and the other is replaced by the first accepted
    // crossing in plane order, not by the nearest one.
    if (sIn) {
        WorldLine{start, collected[0], thickness}.Draw(canvas);
    } else if (eIn) {
        WorldLine{collected[0], end, thickness}.Draw(canvas);
    } else {
        // With both ends outside, a visible stretch needs an entry and an exit point.
        if (count < 2) return;
        const Vector A = collected[0];
        const Vector B = collected[1];
        // Plane order says nothing about direction along the line, so each end takes the nearer
        // crossing. For a line from 0 to 40 with A at 30 and B at 10, the new start is B and the
        // new end is A. Ties go to B.
        const Vector newStart = Length(start - B) <= Length(start - A) ? B : A;
        const Vector newEnd = Length(end - B) <= Length(end - A) ? B : A;
        WorldLine{newStart, newEnd, thickness}.Draw(canvas);
    }
}

// --- frame ------------------------------------------------------------------------------------
void Plugin::OnDrawFrame(CanvasWrapper canvas) {
    // Outside both modes the drill is reset on every frame and nothing is drawn.
    if (!gameWrapper.IsInFreeplay() && !gameWrapper.IsInCustomTraining()) {
        ResetDrill();
        return;
    }
    if (shootingEnabled) {
        ServerWrapper server = gameWrapper.GetGameEventAsServer();
        if (!server.IsNull()) {
            BallWrapper ball = server.GetBall();
            if (!ball.IsNull()) {
                // The clock starts on the first frame that has a ball, not when shooting is
                // enabled.
                if (!drillStarted) StartDrill();
                // Runs before the scoreboard, so a goal detected in this frame is already in the
                // count drawn below.
                DrawTargetQuadrant(canvas, targetQuadrant);
            }
        }
    }
    if (shootingEnabled && showScoreboard) DrawScoreboard(canvas);
    if (showBallToNetLine) DrawBallToNetLine(canvas);
}

void Plugin::StartDrill() {
    drillStartTime = Clock::now();
    drillStarted = true;
}

void Plugin::ResetDrill() {
    // goalScored and targetColor are left alone, so a scored state outlives the reset.
    drillStarted = false;
    drillStartTime = Clock::now();
    goalCount = 0;
}

// --- target -----------------------------------------------------------------------------------
void Plugin::DrawTargetQuadrant(CanvasWrapper& canvas, int quadrant) {
    // Relies on the caller having checked the server and the ball for null, as OnDrawFrame does.
    const Vector ball = gameWrapper.GetGameEventAsServer().GetBall().GetLocation();

    // Outline corners (x, z) in drawing order, and the detection box: x from, x to, z from, z to.
    const float cornerX[4][4] = {{880, 880, 0, 0}, {0, 0, -880, -880}, {0, -880, -880, 0}, {880, 0, 0, 880}};
    const float cornerZ[4][4] = {{600, 300, 300, 600}, {600, 300, 300, 600}, {300, 300, 0, 0}, {300, 300, 0, 0}};
    // Each box reaches 50 units past its outline on every side: quadrant 1 spans X 0 to 880 and Z
    // 300 to 600, and its box -50 to 930 and 250 to 650. Neighbouring boxes therefore overlap.
    const float box[4][4] = {{-50, 930, 250, 650}, {-930, 50, 250, 650}, {-930, 50, -50, 350}, {-50, 930, -50, 350}};

    if (quadrant >= 1 && quadrant <= 4) {
        const int q = quadrant - 1;
        // The bounds are inclusive, and the Y range starts 50 units behind the outline's plane at
        // 5120. This holds on each frame the ball stays in the box, so OnGoalScored must count
        // only once.
        if (ball.X <= box[q][1] && ball.X >= box[q][0] && ball.Z <= box[q][3] && ball.Z >= box[q][2] &&
            ball.Y <= 5220.0f && ball.Y >= 5170.0f)
            OnGoalScored();
    }
    if (quadrant >= 1 && quadrant <= 4) {
        const int q = quadrant - 1;
        for (int i = 0; i < 4; ++i) {
            const Vector from{cornerX[q][i], 5120.0f, cornerZ[q][i]};
            const Vector to{cornerX[q][(i + 1) % 4], 5120.0f, cornerZ[q][(i + 1) % 4]};
            // Each edge is drawn in both directions because a straight line stops at the first
            // sample the ball covers; the second pass shows the part on the ball's far side.
            DrawWorldLine(from, to, canvas, 50, false);
            DrawWorldLine(to, from, canvas, 50, false);
        }
    }
    // The text depends on the colour alone, not on goalScored. After a hit OnGoalScored has
    // already changed the colour, so it appears in the same frame.
    if (targetColor.R == scoredTargetColor.R && targetColor.G == scoredTargetColor.G &&
        targetColor.B == scoredTargetColor.B && targetColor.A == scoredTargetColor.A) {
        canvas.SetColor(scoredTargetColor);
        canvas.SetPosition(Vector2{1370, 990});
        canvas.DrawString("SCORE!", 5.0f, 5.0f);
    }
}

void Plugin::OnGoalScored() {
    // Latch: while it is nonzero, further frames with the ball in the box add no goals.
    if (goalScored != 0) return;
    goalCount = goalCount + 1;
    std::random_device source;
    std::mt19937 engine(source());
    std::vector<int> candidates;
    for (int N = 1; N <= 4; ++N)
        if (cvarManager.getCvar("whitelist_quadrant_" + std::to_string(N)).getBoolValue()) candidates.push_back(N);
    // An empty list would give the distribution an upper bound of -1, below its lower bound of 0.
    if (candidates.empty()) candidates = {1, 2, 3, 4};
    std::uniform_int_distribution<int> distribution(0, static_cast<int>(candidates.size()) - 1);
    goalScored = 1;
    targetColor = scoredTargetColor;
    // The host takes seconds: 1500 ms becomes 1.5. Dividing as float keeps the fraction.
    const float delay = static_cast<float>(goalResetTimeMs) / 1000.0f;
    gameWrapper.SetTimeout([](GameWrapper*) {}, delay);
}

// --- overlay ----------------------------------------------------------------------------------
void Plugin::DrawScoreboard(CanvasWrapper canvas) {
    long long seconds = 0;
    if (drillStarted)
        seconds = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - drillStartTime).count() /
                  1000000000;
    if (showScoreboardBackground) {
        const LinearColor color = cvarManager.getCvar("scoreboard_color").getColorValue();
        // The two triangles share the diagonal from (1630, 500) to (1860, 380) and together fill a
        // rectangle of 230 by 120.
        canvas.FillTriangle({1630, 380}, {1630, 500}, {1860, 380}, color);
        canvas.FillTriangle({1860, 380}, {1630, 500}, {1860, 500}, color);
    }
    canvas.SetColor(cvarManager.getCvar("scoreboard_text_color").getColorValue());
    // Whole seconds, without zero padding: 125 is shown as "2m 5s".
    const long long m = seconds / 60, r = seconds % 60;
    canvas.SetPosition({1650, 400});
    canvas.DrawString("Timer: " + std::to_string(m) + "m " + std::to_string(r) + "s", 2.0f, 2.0f);
    canvas.SetPosition({1650, 450});
    canvas.DrawString("Goals: " + std::to_string(goalCount), 2.0f, 2.0f);
}

void Plugin::DrawBallToNetLine(CanvasWrapper canvas) {
    ServerWrapper server = gameWrapper.GetGameEventAsServer();
    if (server.IsNull()) return;
    BallWrapper ball = server.GetBall();
    if (ball.IsNull()) return;
    const Vector location = ball.GetLocation();
    // The default is the point where the four quadrants meet; the others are quadrant centres,
    // such as X = 880 / 2 = 440 and Z = (300 + 600) / 2 = 450 for quadrant 1.
    Vector target{0.0f, 5120.0f, 300.0f};
    if (targetQuadrant == 1) target = {440.0f, 5120.0f, 450.0f};
    if (targetQuadrant == 2) target = {-440.0f, 5120.0f, 450.0f};
    if (targetQuadrant == 3) target = {-440.0f, 5120.0f, 150.0f};
    if (targetQuadrant == 4) target = {440.0f, 5120.0f, 150.0f};
    DrawWorldLine(location, target, canvas, 200, true);
    DrawWorldLine(target, location, canvas, 200, true);
}

void Plugin::DrawWorldLine(Vector start, Vector end, CanvasWrapper canvas, int count, bool arc) {
    // An arc gets half as many pieces as asked for: 200 gives 100, while a straight line with 50
    // keeps 50 sample steps.
    const int n = arc ? count / 2 : count;
    // The control point sits above the midpoint by 0.9 of the height difference. Heights 100 and
    // 300 put it at 180 + 200 = 380; equal heights leave it on the midpoint, and the curve is
    // straight.
    const Vector K{(start.X + end.X) * 0.5f, (start.Y + end.Y) * 0.5f,
                   std::fabs(end.Z - start.Z) * 0.9f + (start.Z + end.Z) * 0.5f};
    // A quadratic Bezier curve by repeated interpolation. At t = 0.5 it is a quarter start, half K
    // and a quarter end, so heights 100, 380 and 300 give 290.
    auto point = [&](float t) {
        const Vector A = start + (K - start) * t;
        const Vector B = K + (end - K) * t;
        return A + (B - A) * t;
    };
    std::vector<Vector> points(n > 0 ? 2 * n : 0);
    for (int i = 0; i < n; ++i) {
        points[2 * i] = point(static_cast<float>(i) / static_cast<float>(n));
        // The same expression yields the next piece's first point, so neighbouring pieces meet
        // exactly.
        points[2 * i + 1] = point(static_cast<float>(i + 1) / static_cast<float>(n));
    }

    if (arc) {
        canvas.SetColor(arcColor);
        for (int i = 0; i < n; ++i) {
            const WorldLine piece{points[2 * i], points[2 * i + 1], 3.0f};
            // The camera is read and the frustum rebuilt for each piece, so the number of host
            // calls grows with n.
            CameraWrapper camera = gameWrapper.GetCamera();
            const ViewFrustum frustum = ViewFrustum::FromCamera(canvas, camera, 50.0f, 20000.0f);
            piece.DrawClipped(canvas, frustum);
        }
        return;
    }

    Vector cut = end;
    if (n >= 1) {
        // Samples t_0 .. t_n: the first point of every piece, then the last piece's end.
        for (int k = 0; k <= n; ++k) {
            // With n = 50, k from 0 to 49 reads the even entries, and k = 50 reads points[99], the
            // curve's end.
            const Vector sample = k < n ? points[2 * k] : points[2 * n - 1];
            if (IsCoveredByBall(sample, canvas)) {
                cut = sample;
                break;
            }
        }
    }
    canvas.SetColor(targetColor);
    // The samples only decide where to stop; what is drawn is one straight line from start to the
    // cut, or to end if no sample is covered.
    const WorldLine line{start, cut, 3.0f};
    CameraWrapper camera = gameWrapper.GetCamera();
    const ViewFrustum frustum = ViewFrustum::FromCamera(canvas, camera, 50.0f, 20000.0f);
    line.DrawClipped(canvas, frustum);
}

bool Plugin::IsCoveredByBall(Vector point, CanvasWrapper canvas) {
    const Vector B = gameWrapper.GetGameEventAsServer().GetBall().GetLocation();
    const Vector Cam = gameWrapper.GetCamera().GetLocation();
    const float dist = Length(B - Cam);
    const float fov = gameWrapper.GetCamera().GetFOV();
    // Focal length in pixels for a screen width fixed at 1920, whatever the canvas size. With fov
    // 90 it is 960, so a radius of 100 at distance 1000 covers 96 pixels.
    const float focal = 1920.0f / (2.0f * std::tan(fov * kPiOver180 * 0.5f));
    const float radius = gameWrapper.GetGameEventAsServer().GetBall().GetRadius();
    const Vector2 p = canvas.Project(point);
    const Vector2 b = canvas.Project(B);
    // Whole-pixel differences, in integers wide enough for any two projected points.
    const float dx = static_cast<float>(static_cast<std::int64_t>(p.X) - static_cast<std::int64_t>(b.X));
    const float dy = static_cast<float>(static_cast<std::int64_t>(p.Y) - static_cast<std::int64_t>(b.Y));
    const float screenDist = std::sqrt(dx * dx + dy * dy);
    // Compares the ball's apparent radius with the distance on screen. Depth is not considered, so
    // a point in front of the ball also counts as covered; one exactly on the rim does not.
    return radius * focal / dist > screenDist;
}

}  // namespace oracle
