// View geometry: what the camera sees, and world segments clipped to it.
//
// Index
//  - Quaternion    camera rotation built from a Rotator; rotates vectors
//  - WorldLine     a world segment with a pixel thickness; draws itself whole or clipped
//  - FrustumPlane  a plane whose normal points into the view
//  - ViewFrustum   eight corners and six planes (top, bottom, left, right, near, far)
//
// Plain values, built and dropped within one drawing call. Everything is 32-bit float arithmetic in
// a fixed order of operations; the clipping relies on IEEE comparisons with NaN (a degenerate
// direction yields NaN, and NaN fails every ordered test), so never build this with -ffast-math.
//
// Speed: a value that the algorithms work out again and again from the same inputs within one
// frustum or one clip (a plane's unit normal, a line's direction) is worked out once, with the same
// operations in the same order, so it is the same float. Nothing outlives the frustum or the call.
#pragma once

#include "host/types.h"
#include "host/wrappers.h"

struct Quaternion {
    float X = 0.0f;
    float Y = 0.0f;
    float Z = 0.0f;
    float W = 1.0f;

    static Quaternion FromRotator(Rotator rotation);
    Vector RotateVector(Vector v) const;
};

struct ViewFrustum;

struct WorldLine {
    Vector start;
    Vector end;
    float thickness = 1.0f;  // exactly 1.0 selects the host's thin line

    float ParameterAt(Vector point) const;
    bool ContainsPoint(Vector point) const;
    void Draw(CanvasWrapper canvas) const;
    void DrawClipped(CanvasWrapper canvas, const ViewFrustum& frustum) const;
};

struct FrustumPlane {
    Vector normal;        // unit length, pointing into the frustum
    float offset = 0.0f;  // normal . P + offset is the signed distance of P, positive inside

    static FrustumPlane FromPoints(Vector a, Vector b, Vector c);
    bool CrossesLine(const WorldLine& line) const;
    Vector IntersectLine(const WorldLine& line) const;
};

struct ViewFrustum {
    enum Corner {
        FarTopLeft,
        FarTopRight,
        FarBottomRight,
        FarBottomLeft,
        NearTopLeft,
        NearTopRight,
        NearBottomRight,
        NearBottomLeft
    };
    enum Plane { Top, Bottom, Left, Right, Near, Far };

    Vector corners[8];
    FrustumPlane planes[6];

    ViewFrustum() { FindUnitNormals(); }
    // `fov` is the horizontal field of view in degrees; the vertical extent follows from the
    // canvas's aspect ratio.
    ViewFrustum(CanvasWrapper canvas, Quaternion rotation, Vector location, float fov, float nearDistance,
                float farDistance);
    static ViewFrustum FromCamera(CanvasWrapper canvas, CameraWrapper camera, float nearDistance, float farDistance);

    // Whether a sphere about `point` is not wholly outside any plane; radius 0 tests the point.
    bool Contains(Vector point, float radius) const;

private:
    friend struct WorldLine;
    // Each plane's normal divided once more by its own length, as every containment and crossing
    // test takes it: worked out when the frustum is built. The planes are fixed from then on.
    Vector unitNormals_[6];
    void FindUnitNormals();
};
