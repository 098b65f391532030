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
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// --- vector helpers ---------------------------------------------------------------------------
namespace {

float Dot(Vector a, Vector b) { return a.X * b.X + a.Y * b.Y + a.Z * b.Z; }

Vector Cross(Vector a, Vector b) { return {a.Y * b.Z - a.Z * b.Y, a.Z * b.X - a.X * b.Z, a.X * b.Y - a.Y * b.X}; }

float Length(Vector v) { return std::sqrt(Dot(v, v)); }

// q ⊗ r, Hamilton's product. Inlined into RotateVector: a call per product costs more than it.
[[gnu::always_inline]] inline Quaternion Multiply(const Quaternion& a, const Quaternion& b) {
    Quaternion r;
    r.W = a.W * b.W - a.X * b.X - a.Y * b.Y - a.Z * b.Z;
    r.X = a.W * b.X + a.X * b.W + a.Y * b.Z - a.Z * b.Y;
    r.Y = a.W * b.Y - a.X * b.Z + a.Y * b.W + a.Z * b.X;
    r.Z = a.W * b.Z + a.X * b.Y - a.Y * b.X + a.Z * b.W;
    return r;
}

// q ⊗ (v, 0) ⊗ q*. Inlined where the vector is a constant axis: the compiler then drops only what
// IEEE arithmetic allows (x * 1 is x, x - 0 is x, and the unused W), so the result is the same float.
[[gnu::always_inline]] inline Vector Rotate(const Quaternion& q, Vector v) {
    const Quaternion p{v.X, v.Y, v.Z, 0.0f};
    const Quaternion conjugate{-q.X, -q.Y, -q.Z, q.W};
    const Quaternion r = Multiply(Multiply(q, p), conjugate);
    return {r.X, r.Y, r.Z};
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

// The six planes of a frustum and their unit normals, as FrustumPlane::FromPoints and
// FindUnitNormals work them out, four planes at a time. SSE arithmetic is IEEE arithmetic lane by
// lane, and every lane does the same operations in the same order as the scalar code, so the bits
// are the same; the tests hold the frustum to a plain implementation.
constexpr int kPlaneCorners[6][3] = {{0, 1, 4}, {2, 3, 6}, {0, 4, 3}, {5, 1, 6}, {4, 5, 7}, {1, 0, 2}};

#if defined(__SSE2__)
struct Lanes {
    __m128 x, y, z;
};

// Corner `which` (0, 1, 2: a, b, c of FromPoints) of planes P0..P3, one plane a lane. The indices
// are constants, so this is four loads a component.
template <int P0, int P1, int P2, int P3>
[[gnu::always_inline]] inline Lanes Gather(const Vector* corners, int which) {
    const Vector& c0 = corners[kPlaneCorners[P0][which]];
    const Vector& c1 = corners[kPlaneCorners[P1][which]];
    const Vector& c2 = corners[kPlaneCorners[P2][which]];
    const Vector& c3 = corners[kPlaneCorners[P3][which]];
    return {_mm_setr_ps(c0.X, c1.X, c2.X, c3.X), _mm_setr_ps(c0.Y, c1.Y, c2.Y, c3.Y),
            _mm_setr_ps(c0.Z, c1.Z, c2.Z, c3.Z)};
}
Lanes Sub(Lanes a, Lanes b) { return {_mm_sub_ps(a.x, b.x), _mm_sub_ps(a.y, b.y), _mm_sub_ps(a.z, b.z)}; }
Lanes DivBy(Lanes a, __m128 s) { return {_mm_div_ps(a.x, s), _mm_div_ps(a.y, s), _mm_div_ps(a.z, s)}; }
__m128 DotLanes(Lanes a, Lanes b) {
    return _mm_add_ps(_mm_add_ps(_mm_mul_ps(a.x, b.x), _mm_mul_ps(a.y, b.y)), _mm_mul_ps(a.z, b.z));
}
Lanes CrossLanes(Lanes a, Lanes b) {
    return {_mm_sub_ps(_mm_mul_ps(a.y, b.z), _mm_mul_ps(a.z, b.y)),
            _mm_sub_ps(_mm_mul_ps(a.z, b.x), _mm_mul_ps(a.x, b.z)),
            _mm_sub_ps(_mm_mul_ps(a.x, b.y), _mm_mul_ps(a.y, b.x))};
}

// Planes P0..P3 (a plane may repeat to fill the lanes); the first `count` lanes are kept.
template <int P0, int P1, int P2, int P3>
[[gnu::always_inline]] inline void PlaneLanes(const Vector* corners, FrustumPlane* out, Vector* unit, int count) {
    const Lanes a = Gather<P0, P1, P2, P3>(corners, 0), b = Gather<P0, P1, P2, P3>(corners, 1),
                c = Gather<P0, P1, P2, P3>(corners, 2);
    const Lanes m = CrossLanes(Sub(a, b), Sub(c, b));
    const __m128 length = _mm_sqrt_ps(DotLanes(m, m));
    const Lanes normal = DivBy(m, length);
    const __m128 minusDot = _mm_xor_ps(DotLanes(m, b), _mm_set1_ps(-0.0f));  // -x flips the sign bit
    const __m128 offset = _mm_div_ps(minusDot, length);
    const Lanes unitNormal = DivBy(normal, _mm_sqrt_ps(DotLanes(normal, normal)));
    alignas(16) float nx[4], ny[4], nz[4], o[4], ux[4], uy[4], uz[4];
    _mm_store_ps(nx, normal.x);
    _mm_store_ps(ny, normal.y);
    _mm_store_ps(nz, normal.z);
    _mm_store_ps(o, offset);
    _mm_store_ps(ux, unitNormal.x);
    _mm_store_ps(uy, unitNormal.y);
    _mm_store_ps(uz, unitNormal.z);
    const int planes[4] = {P0, P1, P2, P3};
    for (int i = 0; i < count; ++i) {
        out[planes[i]].normal = {nx[i], ny[i], nz[i]};
        out[planes[i]].offset = o[i];
        unit[planes[i]] = {ux[i], uy[i], uz[i]};
    }
}
#endif

void PlanesFromCorners(const Vector* corners, FrustumPlane* planes, Vector* unit) {
#if defined(__SSE2__)
    PlaneLanes<0, 1, 2, 3>(corners, planes, unit, 4);
    PlaneLanes<4, 5, 4, 5>(corners, planes, unit, 2);
#else
    for (int i = 0; i < 6; ++i) {
        const int* k = kPlaneCorners[i];
        planes[i] = FrustumPlane::FromPoints(corners[k[0]], corners[k[1]], corners[k[2]]);
        unit[i] = planes[i].normal / Length(planes[i].normal);
    }
#endif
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

Vector Quaternion::RotateVector(Vector v) const { return Rotate(*this, v); }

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
ViewFrustum::ViewFrustum(CanvasWrapper canvas, Quaternion rotation, Vector location, float fov, float nearDistance,
                         float farDistance) {
    Vector forward = Rotate(rotation, {1.0f, 0.0f, 0.0f});
    Vector right = Rotate(rotation, {0.0f, 1.0f, 0.0f});
    Vector up = Rotate(rotation, {0.0f, 0.0f, 1.0f});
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

    // Top (0, 1, 4), bottom (2, 3, 6), left (0, 4, 3), right (5, 1, 6), near (4, 5, 7), far
    // (1, 0, 2): the winding of each triple is what makes the normal point inwards; keep it.
    PlanesFromCorners(corners, planes, unitNormals_);
}

void ViewFrustum::FindUnitNormals() {
    for (int i = 0; i < 6; ++i) unitNormals_[i] = planes[i].normal / Length(planes[i].normal);
}

ViewFrustum ViewFrustum::FromCamera(CanvasWrapper canvas, CameraWrapper camera, float nearDistance, float farDistance) {
    const float fov = camera.GetFOV();
    const Vector location = camera.GetLocation();
    const Rotator rotation = camera.GetRotation();
    return ViewFrustum(canvas, Quaternion::FromRotator(rotation), location, fov, nearDistance, farDistance);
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
