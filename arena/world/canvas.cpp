// The frame's canvas: the camera model, and drawing that is recorded and/or sent to Dear ImGui.
//
// Index
//  - numeric guards   float and int conversions that can never be undefined behaviour
//  - Projector        camera axes from the Rotator (quaternion), horizontal FOV, canvas aspect
//  - Canvas           recording, and drawing into a Dear ImGui draw list
//
// The plugin clips its world lines against a frustum it builds from the same camera with the same
// formulas (quaternion from the Rotator with k = pi/65536, axes by rotating the unit vectors,
// t = tan(fov/2), height = width / aspect). Its near rectangle must land exactly on the canvas
// edges, or clipped lines would stop short of the screen border or run past it. The constants are
// the plugin's 32-bit ones, promoted; the arithmetic is double so that the canvas adds no error.
#include "arena/world/canvas.h"

#include <imgui.h>

#include <cmath>
#include <limits>

namespace arena {

// --- numeric guards ---------------------------------------------------------------------------

namespace {

// double -> float without the undefined behaviour of converting an out-of-range value.
float toFloat(double v) {
    if (std::isnan(v)) return std::numeric_limits<float>::quiet_NaN();
    if (v > static_cast<double>(std::numeric_limits<float>::max())) return std::numeric_limits<float>::infinity();
    if (v < -static_cast<double>(std::numeric_limits<float>::max())) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(v);
}

// float -> int pixel: clamped to +-2^30, truncated toward zero, NaN to 0.
int toPixel(float v) {
    constexpr float kLimit = 1073741824.0f;  // 2^30, exact in float
    if (std::isnan(v)) return 0;
    if (v >= kLimit) return 1073741824;
    if (v <= -kLimit) return -1073741824;
    return static_cast<int>(v);
}

bool finite(Vector2F p) { return std::isfinite(p.X) && std::isfinite(p.Y); }

ImU32 toImColor(LinearColor c) {
    auto channel = [](float v) -> ImU32 {
        if (!(v > 0.0f)) return 0;  // also NaN
        if (v >= 255.0f) return 255;
        return static_cast<ImU32>(std::lround(v));
    };
    return IM_COL32(channel(c.R), channel(c.G), channel(c.B), channel(c.A));
}

struct Quat {
    double x, y, z, w;
};

Quat fromRotator(Rotator r) {
    // Half angles: k = pi / 65536 as the plugin's 32-bit constant.
    const double k = static_cast<double>(3.14159265358979323846f / 65536.0f);
    const double p = static_cast<double>(r.Pitch) * k;
    const double y = static_cast<double>(r.Yaw) * k;
    const double o = static_cast<double>(r.Roll) * k;
    const double sp = std::sin(p), cp = std::cos(p);
    const double sy = std::sin(y), cy = std::cos(y);
    const double sr = std::sin(o), cr = std::cos(o);
    return Quat{cr * sp * sy - sr * cp * cy, -cr * sp * cy - sr * cp * sy, cr * cp * sy - sr * sp * cy,
                cr * cp * cy + sr * sp * sy};
}

Quat hamilton(Quat a, Quat b) {
    return Quat{a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
                a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

// The vector part of q * v * conjugate(q), normalised.
void rotateUnit(Quat q, double vx, double vy, double vz, double out[3]) {
    Quat r = hamilton(hamilton(q, Quat{vx, vy, vz, 0.0}), Quat{-q.x, -q.y, -q.z, q.w});
    double len = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z);
    if (!(len > 0.0)) len = 1.0;
    out[0] = r.x / len;
    out[1] = r.y / len;
    out[2] = r.z / len;
}

}  // namespace

// --- Projector --------------------------------------------------------------------------------

Projector::Projector(const Camera& camera, Vector2 canvasSize) : size_(canvasSize) {
    Quat q = fromRotator(camera.rotation);
    rotateUnit(q, 1, 0, 0, axes_.forward);
    rotateUnit(q, 0, 1, 0, axes_.right);
    rotateUnit(q, 0, 0, 1, axes_.up);
    location_[0] = camera.location.X;
    location_[1] = camera.location.Y;
    location_[2] = camera.location.Z;
    // pi/180 as the plugin's 32-bit constant. A degenerate FOV or canvas gives a non-finite focal
    // length and with it non-finite points, which project() turns into defined pixels.
    const double t = std::tan(static_cast<double>(camera.fov) * 0.5 * static_cast<double>(0.017453292f));
    focal_ = (static_cast<double>(canvasSize.X) * 0.5) / t;
}

double Projector::depth(Vector point) const {
    const double d[3] = {point.X - location_[0], point.Y - location_[1], point.Z - location_[2]};
    return d[0] * axes_.forward[0] + d[1] * axes_.forward[1] + d[2] * axes_.forward[2];
}

double Projector::focalLength() const { return focal_; }

Vector2F Projector::projectF(Vector point) const {
    const double d[3] = {point.X - location_[0], point.Y - location_[1], point.Z - location_[2]};
    auto dot = [&d](const double a[3]) { return d[0] * a[0] + d[1] * a[1] + d[2] * a[2]; };
    // Behind the camera the mirror image is used; on the camera plane the division gives inf or NaN.
    const double z = std::fabs(dot(axes_.forward));
    const double x = static_cast<double>(size_.X) * 0.5 + focal_ * dot(axes_.right) / z;
    const double y = static_cast<double>(size_.Y) * 0.5 - focal_ * dot(axes_.up) / z;
    return Vector2F{toFloat(x), toFloat(y)};
}

Vector2 Projector::project(Vector point) const {
    Vector2F p = projectF(point);
    return Vector2{toPixel(p.X), toPixel(p.Y)};
}

// --- Canvas -----------------------------------------------------------------------------------

Canvas::Canvas(const Projector& projector, bool record, CanvasTarget target)
    : projector_(projector), record_(record), target_(target) {}

void Canvas::begin(CanvasTarget target, PluginId by) {
    target_ = target;
    by_ = by;
    color_ = LinearColor{255.0f, 255.0f, 255.0f, 255.0f};
    position_ = Vector2{};
}

CanvasCall* Canvas::record(CanvasCall::Kind kind) {
    if (!record_) return nullptr;
    CanvasCall& call = calls_.emplace_back();
    call.kind = kind;
    call.color = color_;
    call.position = position_;
    call.by = by_;
    return &call;
}

using K = HostCall::Kind;

Vector2 Canvas::size() {
    if (log_) log_->addMade([&] { return HostCall(K::GetSize); });
    return projector_.canvasSize();
}

Vector2 Canvas::project(Vector location) {
    if (log_) log_->addMade([&] { return HostCall(K::Project, {location.X, location.Y, location.Z}); });
    return projector_.project(location);
}

Vector2F Canvas::projectF(Vector location) {
    if (log_) log_->addMade([&] { return HostCall(K::ProjectF, {location.X, location.Y, location.Z}); });
    return projector_.projectF(location);
}

void Canvas::setColor(LinearColor color) {
    if (log_) log_->addMade([&] { return HostCall(K::SetColor, {color.R, color.G, color.B, color.A}); });
    color_ = color;
    record(CanvasCall::Kind::SetColor);
}

void Canvas::setPosition(Vector2 position) {
    if (log_) log_->addMade([&] { return HostCall(K::SetPosition, {double(position.X), double(position.Y)}); });
    position_ = position;
    record(CanvasCall::Kind::SetPosition);
}

void Canvas::drawString(const std::string& text, float xScale, float yScale) {
    if (log_) log_->addMade([&] { return HostCall(K::DrawString, {xScale, yScale}, text); });
    if (CanvasCall* c = record(CanvasCall::Kind::DrawString)) {
        c->text = text;
        c->xScale = xScale;
        c->yScale = yScale;
    }
    ImDrawList* list = target_.drawList;
    if (!list || text.empty()) return;
    const float size = target_.baseFontSize * yScale;
    // A silly scale draws nothing rather than glyphs the size of a continent.
    if (!(size > 0.0f && size < 16384.0f) || !(xScale > 0.0f && xScale < 1024.0f)) return;
    std::size_t drawn = text.size();
    if (drawn > kMaxDrawnStringBytes) {
        drawn = kMaxDrawnStringBytes;
        while (drawn > 0 && (static_cast<unsigned char>(text[drawn]) & 0xC0) == 0x80) --drawn;  // UTF-8 continuation
        if (cutString_ == 0) cutString_ = text.size();
    }
    const ImVec2 at(static_cast<float>(position_.X), static_cast<float>(position_.Y));
    const int first = list->VtxBuffer.Size;
    list->AddText(target_.font, size, at, toImColor(color_), text.data(), text.data() + drawn);
    // Dear ImGui scales text uniformly; stretch the new glyphs sideways for a different x scale.
    if (xScale != yScale) {
        const float stretch = xScale / yScale;
        for (int i = first; i < list->VtxBuffer.Size; ++i)
            list->VtxBuffer[i].pos.x = at.x + (list->VtxBuffer[i].pos.x - at.x) * stretch;
    }
}

void Canvas::drawLine(Vector2F start, Vector2F end) {
    if (log_) log_->addMade([&] { return HostCall(K::DrawLine, {start.X, start.Y, end.X, end.Y}); });
    if (CanvasCall* c = record(CanvasCall::Kind::DrawLine)) {
        c->start = start;
        c->end = end;
    }
    if (target_.drawList && finite(start) && finite(end))
        target_.drawList->AddLine(ImVec2(start.X, start.Y), ImVec2(end.X, end.Y), toImColor(color_), 1.0f);
}

void Canvas::drawLine(Vector2F start, Vector2F end, float width) {
    if (log_) log_->addMade([&] { return HostCall(K::DrawLineWidth, {start.X, start.Y, end.X, end.Y, width}); });
    if (CanvasCall* c = record(CanvasCall::Kind::DrawLineWidth)) {
        c->start = start;
        c->end = end;
        c->width = width;
    }
    if (target_.drawList && finite(start) && finite(end) && width > 0.0f && width < 16384.0f)
        target_.drawList->AddLine(ImVec2(start.X, start.Y), ImVec2(end.X, end.Y), toImColor(color_), width);
}

void Canvas::fillTriangle(Vector2 a, Vector2 b, Vector2 c, LinearColor color) {
    if (log_)
        log_->addMade([&] {
            return HostCall(K::FillTriangle, {double(a.X), double(a.Y), double(b.X), double(b.Y), double(c.X),
                                              double(c.Y), color.R, color.G, color.B, color.A});
        });
    if (CanvasCall* call = record(CanvasCall::Kind::FillTriangle)) {
        call->color = color;  // the triangle's own colour, not the one set for lines and text
        call->a = a;
        call->b = b;
        call->c = c;
    }
    if (target_.drawList) {
        auto v = [](Vector2 p) { return ImVec2(static_cast<float>(p.X), static_cast<float>(p.Y)); };
        // Triangles that share an edge (the scoreboard's background) must meet without a seam, as
        // on a game's renderer: anti-aliased fringes would overlap there and darken the edge.
        const ImDrawListFlags flags = target_.drawList->Flags;
        target_.drawList->Flags &= ~ImDrawListFlags_AntiAliasedFill;
        target_.drawList->AddTriangleFilled(v(a), v(b), v(c), toImColor(color));
        target_.drawList->Flags = flags;
    }
}

}  // namespace arena
