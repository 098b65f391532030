// View geometry.
//
// Index
//  - vector helpers     dot, cross, length (32-bit floats, fixed operand order)
//  - Quaternion         FromRotator, RotateVector (Hamilton product)
//  - FrustumPlane       FromPoints, CrossesLine, IntersectLine
//  - ViewFrustum        construction from camera axes and aspect, FromCamera, Contains
//  - WorldLine          ParameterAt, ContainsPoint, Draw, DrawClipped
//
// The operand order of every sum below is deliberate: results are compared bit for bit against
// worked numbers and against a plain implementation (tests/oracle), and float addition is not
// associative. CrossesLine, IntersectLine and ContainsPoint are built from the line helpers below,
// which DrawClipped also uses with a line's direction and length worked out once per clip.
#include "overlay/view_geometry.h"

#include <cmath>

// --- vector helpers ---------------------------------------------------------------------------
namespace {

float Dot(Vector a, Vector b) { return a.X * b.X + a.Y * b.Y + a.Z * b.Z; }

Vector Cross(Vector a, Vector b) {
    return {a.Y * b.Z - a.Z * b.Y, a.Z * b.X - a.X * b.Z, a.X * b.Y - a.Y * b.X};
}

float Length(Vector v) { return std::sqrt(Dot(v, v)); }

// q ⊗ r, Hamilton's product.
Quaternion Multiply(const Quaternion& a, const Quaternion& b) {
    Quaternion r;
    r.W = a.W * b.W - a.X * b.X - a.Y * b.Y - a.Z * b.Z;
    r.X = a.W * b.X + a.X * b.W + a.Y * b.Z - a.Z * b.Y;
    r.Y = a.W * b.Y - a.X * b.Z + a.Y * b.W + a.Z * b.X;
    r.Z = a.W * b.Z + a.X * b.Y - a.Y * b.X + a.Z * b.W;
    return r;
}

// What the line tests take from a segment: its vector, length and direction, and the squared length
// as ParameterAt divides by it (the length times itself).
struct LineSpan {
    Vector e;
    float length;
    Vector direction;
    float lengthSquared;
};

LineSpan Span(const WorldLine& line) {
    LineSpan span;
    span.e = line.end - line.start;
    span.length = Length(span.e);
    span.direction = span.e / span.length;
    span.lengthSquared = span.length * span.length;
    return span;
}

// False only when the direction is exactly parallel to the plane. A zero-length line gives a NaN
// direction, which is "not exactly parallel" here; the crossing point it leads to is NaN and fails
// the later checks.
bool Crosses(Vector direction, Vector unitNormal) { return Dot(direction, unitNormal) != 0.0f; }

Vector Intersect(const FrustumPlane& plane, Vector start, Vector direction) {
    const float distance = Dot(plane.normal, start) + plane.offset;
    return start - direction * (distance / Dot(direction, plane.normal));
}

bool OnSegment(Vector start, const LineSpan& span, Vector point) {
    const Vector toStart = (start - point) / Length(start - point);
    // The sine of the angle between the two directions. For point == start both are NaN, the test
    // fails and the parameter (0) decides: the start counts as on the segment.
    if (Length(Cross(span.direction, toStart)) > 0.001f) return false;
    const float t = Dot(span.e, point - start) / span.lengthSquared;
    return 0.0f <= t && t <= 1.0f;
}

// Degrees to radians, as the float the camera code has always used.
constexpr float kDegreesToRadians = 0.017453292f;

}  // namespace

// --- Quaternion -------------------------------------------------------------------------------
Quaternion Quaternion::FromRotator(Rotator rotation) {
    // 65536 units are a full turn; multiplying by pi/65536 gives half the angle, which is what a
    // quaternion is made of.
    constexpr float k = static_cast<float>(3.14159265358979323846 / 65536.0);
    const float pitch = static_cast<float>(rotation.Pitch) * k;
    const float yaw = static_cast<float>(rotation.Yaw) * k;
    const float roll = static_cast<float>(rotation.Roll) * k;
    const float SP = std::sin(pitch), CP = std::cos(pitch);
    const float SY = std::sin(yaw), CY = std::cos(yaw);
    const float SR = std::sin(roll), CR = std::cos(roll);

    Quaternion q;
    q.X = CR * SP * SY - SR * CP * CY;
    q.Y = -CR * SP * CY - SR * CP * SY;
    q.Z = CR * CP * SY - SR * SP * CY;
    q.W = CR * CP * CY + SR * SP * SY;
    return q;
}

Vector Quaternion::RotateVector(Vector v) const {
    const Quaternion p{v.X, v.Y, v.Z, 0.0f};
    const Quaternion conjugate{-X, -Y, -Z, W};
    const Quaternion r = Multiply(Multiply(*this, p), conjugate);
    return {r.X, r.Y, r.Z};
}

// --- FrustumPlane -----------------------------------------------------------------------------
FrustumPlane FrustumPlane::FromPoints(Vector a, Vector b, Vector c) {
    const Vector m = Cross(a - b, c - b);
    const float length = Length(m);
    FrustumPlane plane;
    plane.normal = m / length;
    plane.offset = -Dot(m, b) / length;
    return plane;
}

bool FrustumPlane::CrossesLine(const WorldLine& line) const {
    return Crosses(Span(line).direction, normal / Length(normal));
}

Vector FrustumPlane::IntersectLine(const WorldLine& line) const {
    return Intersect(*this, line.start, Span(line).direction);
}

// --- ViewFrustum ------------------------------------------------------------------------------
ViewFrustum::ViewFrustum(CanvasWrapper canvas, Quaternion rotation, Vector location, float fov,
                         float nearDistance, float farDistance) {
    Vector forward = rotation.RotateVector({1.0f, 0.0f, 0.0f});
    Vector right = rotation.RotateVector({0.0f, 1.0f, 0.0f});
    Vector up = rotation.RotateVector({0.0f, 0.0f, 1.0f});
    forward = forward / Length(forward);
    right = right / Length(right);
    up = up / Length(up);

    const Vector2 size = canvas.GetSize();
    const float aspect = static_cast<float>(size.X) / static_cast<float>(size.Y);

    // The FOV is the horizontal angle: width comes from it, height from the aspect.
    const float t = std::tan(fov * 0.5f * kDegreesToRadians);
    auto width = [t](float d) { return 2.0f * t * d; };
    auto height = [&](float d) { return width(d) / aspect; };

    const Vector nearCentre = location + forward * nearDistance;
    const Vector farCentre = location + forward * farDistance;

    Vector halfUp = up * (height(farDistance) * 0.5f);
    Vector halfRight = right * (width(farDistance) * 0.5f);
    corners[FarTopLeft] = farCentre + halfUp - halfRight;
    corners[FarTopRight] = farCentre + halfUp + halfRight;
    corners[FarBottomRight] = farCentre - halfUp + halfRight;
    corners[FarBottomLeft] = farCentre - halfUp - halfRight;

    halfUp = up * (height(nearDistance) * 0.5f);
    halfRight = right * (width(nearDistance) * 0.5f);
    corners[NearTopLeft] = nearCentre + halfUp - halfRight;
    corners[NearTopRight] = nearCentre + halfUp + halfRight;
    corners[NearBottomRight] = nearCentre - halfUp + halfRight;
    corners[NearBottomLeft] = nearCentre - halfUp - halfRight;

    // The winding of each triple is what makes the normal point inwards; keep it.
    planes[Top] = FrustumPlane::FromPoints(corners[0], corners[1], corners[4]);
    planes[Bottom] = FrustumPlane::FromPoints(corners[2], corners[3], corners[6]);
    planes[Left] = FrustumPlane::FromPoints(corners[0], corners[4], corners[3]);
    planes[Right] = FrustumPlane::FromPoints(corners[5], corners[1], corners[6]);
    planes[Near] = FrustumPlane::FromPoints(corners[4], corners[5], corners[7]);
    planes[Far] = FrustumPlane::FromPoints(corners[1], corners[0], corners[2]);
    FindUnitNormals();
}

void ViewFrustum::FindUnitNormals() {
    for (int i = 0; i < 6; ++i) unitNormals_[i] = planes[i].normal / Length(planes[i].normal);
}

ViewFrustum ViewFrustum::FromCamera(CanvasWrapper canvas, CameraWrapper camera, float nearDistance,
                                    float farDistance) {
    const float fov = camera.GetFOV();
    const Vector location = camera.GetLocation();
    const Rotator rotation = camera.GetRotation();
    return ViewFrustum(canvas, Quaternion::FromRotator(rotation), location, fov, nearDistance,
                       farDistance);
}

bool ViewFrustum::Contains(Vector point, float radius) const {
    for (int i = 0; i < 6; ++i) {
        const float s = Dot(unitNormals_[i], point) + planes[i].offset + radius;
        // "<=": a point exactly on a plane is outside. A NaN distance is not rejected by this
        // test; the callers' other checks catch NaN points.
        if (s <= 0.0f) return false;
    }
    return true;
}

// --- WorldLine --------------------------------------------------------------------------------
float WorldLine::ParameterAt(Vector point) const {
    const LineSpan span = Span(*this);
    return Dot(span.e, point - start) / span.lengthSquared;
}

bool WorldLine::ContainsPoint(Vector point) const { return OnSegment(start, Span(*this), point); }

void WorldLine::Draw(CanvasWrapper canvas) const {
    const Vector2F a = canvas.ProjectF(start);
    const Vector2F b = canvas.ProjectF(end);
    if (thickness == 1.0f) {
        canvas.DrawLine(a, b);
    } else {
        canvas.DrawLine(a, b, thickness);
    }
}

void WorldLine::DrawClipped(CanvasWrapper canvas, const ViewFrustum& frustum) const {
    const bool startInside = frustum.Contains(start, 0.0f);
    const bool endInside = frustum.Contains(end, 0.0f);
    if (startInside && endInside) {
        Draw(canvas);
        return;
    }

    // Valid crossings in plane order. Only the first (one end inside) or the first two (both
    // outside) are ever used, and the checks have no side effects, so the walk stops there.
    const LineSpan span = Span(*this);  // the same for every plane
    const int wanted = (startInside || endInside) ? 1 : 2;
    Vector crossings[2];
    int found = 0;
    for (int i = 0; i < 6; ++i) {
        if (!Crosses(span.direction, frustum.unitNormals_[i])) continue;
        const Vector crossing = Intersect(frustum.planes[i], start, span.direction);
        if (!frustum.Contains(crossing, 1.0f)) continue;  // one world unit of tolerance
        if (!OnSegment(start, span, crossing)) continue;
        crossings[found++] = crossing;
        if (found == wanted) break;
    }
    if (found == 0) return;

    if (startInside) {
        WorldLine{start, crossings[0], thickness}.Draw(canvas);
    } else if (endInside) {
        WorldLine{crossings[0], end, thickness}.Draw(canvas);
    } else {
        if (found < 2) return;
        const Vector a = crossings[0];
        const Vector b = crossings[1];
        const Vector newStart = Length(start - b) <= Length(start - a) ? b : a;
        const Vector newEnd = Length(end - b) <= Length(end - a) ? b : a;
        WorldLine{newStart, newEnd, thickness}.Draw(canvas);
    }
}
