// The oracle: the plugin's per-frame drawing written plainly, step by step as its algorithms read,
// with no regard for speed. The module must do on the host exactly what this does: the same host
// calls in the same order with the same arguments, the same canvas calls bit for bit.
//
// Index
//  - geometry   Quaternion, WorldLine, FrustumPlane, ViewFrustum (namespace oracle)
//  - Plugin     the frame: mode gate, drill, target quadrant with goal, scoreboard, aiming line,
//               world lines and the ball test
//
// It works on the same host views as the module (its handles are copies of the module's), so the
// arena's host-call log can hold both side by side. Kept apart from the plugin's sources on purpose:
// nothing here may be shared with the code it checks. The benchmark uses it as "today's code".
#pragma once

#include <chrono>

#include "host/wrappers.h"

namespace oracle {

// --- geometry ---------------------------------------------------------------------------------
struct Quaternion {
    float X = 0.0f, Y = 0.0f, Z = 0.0f, W = 1.0f;
    static Quaternion FromRotator(Rotator rotation);
    Vector RotateVector(Vector v) const;
};

struct ViewFrustum;

struct WorldLine {
    Vector start, end;
    float thickness = 1.0f;
    float ParameterAt(Vector point) const;
    bool ContainsPoint(Vector point) const;
    void Draw(CanvasWrapper canvas) const;
    void DrawClipped(CanvasWrapper canvas, const ViewFrustum& frustum) const;
};

struct FrustumPlane {
    Vector normal;
    float offset = 0.0f;
    static FrustumPlane FromPoints(Vector a, Vector b, Vector c);
    bool CrossesLine(const WorldLine& line) const;
    Vector IntersectLine(const WorldLine& line) const;
};

struct ViewFrustum {
    Vector corners[8];
    FrustumPlane planes[6];
    ViewFrustum(CanvasWrapper canvas, Quaternion rotation, Vector location, float fov, float nearDistance,
                float farDistance);
    static ViewFrustum FromCamera(CanvasWrapper canvas, CameraWrapper camera, float nearDistance, float farDistance);
    bool Contains(Vector point, float radius) const;
};

// --- Plugin -----------------------------------------------------------------------------------
// The plugin object's fields that a frame reads or writes, and its per-frame operations.
struct Plugin {
    using Clock = std::chrono::steady_clock;

    GameWrapper gameWrapper;
    CVarManagerWrapper cvarManager;

    // Values of the shared settings cells.
    bool shootingEnabled = false;
    bool showScoreboard = false;
    bool showScoreboardBackground = false;
    bool showBallToNetLine = false;
    int goalResetTimeMs = 0;

    Clock::time_point drillStartTime{};
    bool drillStarted = false;
    int goalCount = 0;

    int goalScored = 0;
    int targetQuadrant = 1;
    LinearColor targetColor{255.0f, 255.0f, 255.0f, 255.0f};
    LinearColor idleTargetColor{255.0f, 255.0f, 255.0f, 255.0f};
    LinearColor scoredTargetColor{0.0f, 255.0f, 0.0f, 255.0f};
    LinearColor arcColor{168.0f, 172.0f, 186.0f, 255.0f};

    void OnDrawFrame(CanvasWrapper canvas);
    void StartDrill();
    void ResetDrill();
    void DrawTargetQuadrant(CanvasWrapper& canvas, int quadrant);
    // Counts the goal and hands the host a timeout with the delay, as the plugin does. The timeout
    // itself does nothing: tests drop it, and what the reset chooses is not this oracle's matter.
    void OnGoalScored();
    void DrawScoreboard(CanvasWrapper canvas);
    void DrawBallToNetLine(CanvasWrapper canvas);
    void DrawWorldLine(Vector start, Vector end, CanvasWrapper canvas, int count, bool arc);
    bool IsCoveredByBall(Vector point, CanvasWrapper canvas);
};

}  // namespace oracle
