// Painting the simulated world into a Dear ImGui draw list.
//
// Index
//  - palette
//  - clipping and projection    near-plane clipping of polygons and segments, then projection
//  - covered rows               rows an opaque polygon covers from edge to edge: nothing under it there
//  - texturing                fills without the font atlas, lines with it
//  - pieces                     sky, ground, markings, walls, net, goal frame, ball
//  - paintWorld, ballScreenDisc
#include "arena/picture/painter.h"

#include <GL/gl.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "arena/world/canvas.h"

namespace arena {

namespace {

// --- palette ----------------------------------------------------------------------------------

constexpr ImU32 kSkyTop = IM_COL32(48, 86, 148, 255);
constexpr ImU32 kSkyHorizon = IM_COL32(150, 184, 222, 255);
constexpr ImU32 kGrassA = IM_COL32(46, 112, 58, 255);
constexpr ImU32 kGrassB = IM_COL32(54, 126, 66, 255);
constexpr ImU32 kMarking = IM_COL32(222, 232, 222, 255);
constexpr ImU32 kWall = IM_COL32(40, 52, 84, 255);
constexpr ImU32 kWallTrim = IM_COL32(92, 124, 196, 255);
constexpr ImU32 kWallSeam = IM_COL32(70, 86, 128, 255);
constexpr ImU32 kNetFill = IM_COL32(30, 34, 44, 255);
constexpr ImU32 kNetFloor = IM_COL32(38, 70, 44, 255);
constexpr ImU32 kNetMesh = IM_COL32(170, 176, 190, 150);
constexpr ImU32 kFrame = IM_COL32(238, 132, 36, 255);  // the orange goal's posts and crossbar
constexpr ImU32 kShadow = IM_COL32(0, 0, 0, 90);

constexpr float kNear = 5.0f;  // world units in front of the camera

// --- clipping and projection ------------------------------------------------------------------

Vector lerp(Vector a, Vector b, float t) { return a + (b - a) * t; }

// --- covered rows ------------------------------------------------------------------------------
// What is painted under an opaque polygon's inside never shows: Dear ImGui fills a convex polygon's
// inside (all but a fringe of half a pixel along its edges) with its colour at full alpha, which
// blending turns into exactly that colour whatever lay under it. So rows of the picture that such a
// polygon covers from edge to edge need nothing painted there before it. The band is found with a
// margin of two pixels inside every edge and beyond both sides of the picture, and only whole
// pixel rows count; everything else is painted as before. The picture stays the same to the bit
// (PainterTest compares it with the painting of every piece whole).

constexpr float kCoverMargin = 2.0f;  // pixels

struct RowBand {
    int top = 0, bottom = 0;  // rows [top, bottom)
    bool empty() const { return bottom <= top; }
};

// The rows on which the convex polygon `s` (clockwise, y down) covers the picture's full width.
RowBand coveredRows(const std::vector<ImVec2>& s, Vector2 size) {
    if (s.size() < 3) return {};
    double lo = 0.0, hi = static_cast<double>(size.Y);
    // Both ends of a row, beyond the picture's sides, must lie inside every edge by the margin.
    for (const double x : {-static_cast<double>(kCoverMargin), static_cast<double>(size.X) + kCoverMargin}) {
        for (size_t i = 0; i < s.size(); ++i) {
            const double ax = s[i].x, ay = s[i].y;
            const double bx = s[(i + 1) % s.size()].x, by = s[(i + 1) % s.size()].y;
            const double ex = bx - ax, ey = by - ay;
            const double len = std::hypot(ex, ey);
            if (!(len > 0.0)) continue;
            // Clockwise on screen (y down): inside lies where ex * (y - ay) - ey * (x - ax) >= 0,
            // at least the margin from the edge: ex * (y - ay) >= ey * (x - ax) + margin * len.
            const double rhs = ey * (x - ax) + kCoverMargin * len;
            if (ex > 0.0) lo = std::max(lo, ay + rhs / ex);
            else if (ex < 0.0) hi = std::min(hi, ay + rhs / ex);
            else if (rhs > 0.0) return {};
        }
    }
    if (!(hi > lo)) return {};
    RowBand band{static_cast<int>(std::ceil(lo)), static_cast<int>(std::floor(hi))};
    band.top = std::clamp(band.top, 0, size.Y);
    band.bottom = std::clamp(band.bottom, 0, size.Y);
    return band;
}

// --- texturing --------------------------------------------------------------------------------
// Dear ImGui gives every vertex of a fill the font atlas's white pixel as its texture coordinate,
// and its renderer multiplies the vertex colour by what it samples there: by exactly one. Mesa's
// software renderer spends more time on that sampling than on anything else in a frame, so fills are
// drawn with texturing off, which gives the same colours to the bit. Lines keep the texture: Dear
// ImGui draws thin ones from a texture of their own. The switch is a callback in the draw list, run
// by the OpenGL renderer between the draw commands; Dear ImGui's render-state reset turns the
// texture back on.

void texturingOff(const ImDrawList*, const ImDrawCmd*) { glDisable(GL_TEXTURE_2D); }

struct Painter {
    ImDrawList& dl;
    const Projector& proj;
    float px;    // pixels per 1080-line unit: keeps screen-space widths in proportion to the picture
    bool plain;  // everything through the font atlas, as Dear ImGui draws it

    mutable bool texturing = true;
    // Before a fill: texturing off (unless painting plain). Before a line: texturing on.
    void forFills() const { setTexturing(plain); }
    void forLines() const { setTexturing(true); }
    void setTexturing(bool on) const {
        if (on == texturing) return;
        dl.AddCallback(on ? ImDrawCallback_ResetRenderState : texturingOff, nullptr);
        texturing = on;
    }

    ImVec2 screen(Vector p) const {
        Vector2F s = proj.projectF(p);
        return {s.X, s.Y};
    }

    // Sutherland-Hodgman against the near plane, then projection. Polygons are convex and planar,
    // so the projected outline is the projection of the clipped polygon.
    void polygon(const std::vector<Vector>& points, ImU32 colour) const { fill(outline(points), colour); }

    void fill(const std::vector<ImVec2>& s, ImU32 colour) const {
        if (s.size() < 3) return;
        forFills();
        dl.AddConvexPolyFilled(s.data(), static_cast<int>(s.size()), colour);
    }

    // The polygon on screen, clockwise (y down), as Dear ImGui's anti-aliased fill wants it; empty
    // when nothing of it lies in front of the camera.
    std::vector<ImVec2> outline(const std::vector<Vector>& points) const {
        std::vector<Vector> clipped;
        clipped.reserve(points.size() + 2);
        for (size_t i = 0; i < points.size(); ++i) {
            const Vector& a = points[i];
            const Vector& b = points[(i + 1) % points.size()];
            double da = proj.depth(a) - kNear;
            double db = proj.depth(b) - kNear;
            if (da >= 0.0) clipped.push_back(a);
            if ((da >= 0.0) != (db >= 0.0)) clipped.push_back(lerp(a, b, static_cast<float>(da / (da - db))));
        }
        if (clipped.size() < 3) return {};
        std::vector<ImVec2> s;
        s.reserve(clipped.size());
        for (const Vector& p : clipped) {
            ImVec2 q = screen(p);
            if (!std::isfinite(q.x) || !std::isfinite(q.y)) return {};
            s.push_back(q);
        }
        double area = 0.0;
        for (size_t i = 0; i < s.size(); ++i) {
            const ImVec2& a = s[i];
            const ImVec2& b = s[(i + 1) % s.size()];
            area += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
        }
        if (area < 0.0) std::reverse(s.begin(), s.end());
        return s;
    }

    // A segment in screen space, clipped to the near plane.
    void line(Vector a, Vector b, ImU32 colour, float width) const {
        double da = proj.depth(a) - kNear;
        double db = proj.depth(b) - kNear;
        if (da < 0.0 && db < 0.0) return;
        if (da < 0.0) a = lerp(a, b, static_cast<float>(da / (da - db)));
        if (db < 0.0) b = lerp(b, a, static_cast<float>(db / (db - da)));
        ImVec2 sa = screen(a), sb = screen(b);
        if (!std::isfinite(sa.x) || !std::isfinite(sa.y) || !std::isfinite(sb.x) || !std::isfinite(sb.y)) return;
        forLines();
        dl.AddLine(sa, sb, colour, width * px);
    }

    // A flat strip on the ground (a painted line), `width` world units wide, with square ends half
    // its width beyond a and b: lines that meet at a corner or a bend cover it whole, with no notch
    // on the outside and no gap between the pieces of a curve.
    void groundStrip(Vector a, Vector b, float width, ImU32 colour) const {
        float dx = b.X - a.X, dy = b.Y - a.Y;
        float len = std::sqrt(dx * dx + dy * dy);
        if (len <= 0.0f) return;
        const float half = width * 0.5f;
        Vector n{-dy / len * half, dx / len * half, 0.0f};
        Vector e{dx / len * half, dy / len * half, 0.0f};
        polygon({a - e + n, b + e + n, b + e - n, a - e - n}, colour);
    }

    // --- pieces -------------------------------------------------------------------------------

    // The whole picture's gradient, drawn only on the rows outside the bands of `skip` (clip
    // rectangles: the gradient, and so every pixel drawn, is that of the whole picture).
    void sky(const std::vector<RowBand>& skip) const {
        Vector2 size = proj.canvasSize();
        const float w = static_cast<float>(size.X), h = static_cast<float>(size.Y);
        const RowBand whole{0, size.Y};
        for (const RowBand& rows : rowsOutside(skip)) {
            const bool clipped = rows.top != whole.top || rows.bottom != whole.bottom;
            if (clipped) dl.PushClipRect({0.0f, static_cast<float>(rows.top)}, {w, static_cast<float>(rows.bottom)});
            forFills();
            dl.AddRectFilledMultiColor({0, 0}, {w, h}, kSkyTop, kSkyTop, kSkyHorizon, kSkyHorizon);
            if (clipped) dl.PopClipRect();
        }
    }

    // The picture's rows outside every band of `skip`, top to bottom.
    std::vector<RowBand> rowsOutside(std::vector<RowBand> skip) const {
        const int height = proj.canvasSize().Y;
        skip.erase(std::remove_if(skip.begin(), skip.end(), [](const RowBand& b) { return b.empty(); }), skip.end());
        std::sort(skip.begin(), skip.end(), [](const RowBand& a, const RowBand& b) { return a.top < b.top; });
        std::vector<RowBand> rows;
        int from = 0;
        for (const RowBand& b : skip) {
            if (b.top > from) rows.push_back({from, b.top});
            from = std::max(from, b.bottom);
        }
        if (height > from) rows.push_back({from, height});
        return rows;
    }

    // One polygon for the whole pitch, then every other stripe on top: adjacent anti-aliased
    // polygons would leave a faint seam of whatever lies behind them along their shared edge.
    // Where one stripe covers whole rows, the pitch's polygon under it is left out (skipCovered).
    // Returns the rows of the pitch's polygon left out.
    int ground(const std::vector<ImVec2>& pitch, bool skipCovered) const {
        const float w = Field::kHalfWidth, l = Field::kHalfLength;
        const int bands = 10;
        std::vector<std::vector<ImVec2>> stripes;
        std::vector<RowBand> covered;
        for (int i = 0; i < bands; i += 2) {
            float y0 = -l + 2.0f * l * i / bands, y1 = -l + 2.0f * l * (i + 1) / bands;
            stripes.push_back(outline({{-w, y0, 0}, {w, y0, 0}, {w, y1, 0}, {-w, y1, 0}}));
            if (skipCovered) covered.push_back(coveredRows(stripes.back(), proj.canvasSize()));
        }
        fillOutside(pitch, kGrassA, covered);
        for (const std::vector<ImVec2>& stripe : stripes) fill(stripe, kGrassB);
        int left = proj.canvasSize().Y;
        for (const RowBand& rows : rowsOutside(covered)) left -= rows.bottom - rows.top;
        return left;
    }

    // Fills `s` on the rows outside every band of `skip`.
    void fillOutside(const std::vector<ImVec2>& s, ImU32 colour, const std::vector<RowBand>& skip) const {
        const Vector2 size = proj.canvasSize();
        const float w = static_cast<float>(size.X);
        for (const RowBand& rows : rowsOutside(skip)) {
            const bool clipped = rows.top != 0 || rows.bottom != size.Y;
            if (clipped) dl.PushClipRect({0.0f, static_cast<float>(rows.top)}, {w, static_cast<float>(rows.bottom)});
            fill(s, colour);
            if (clipped) dl.PopClipRect();
        }
    }

    void markings() const {
        const float w = Field::kHalfWidth, l = Field::kHalfLength, t = 24.0f;
        const float in = 40.0f;  // boundary line just inside the walls
        groundStrip({-w + in, -l + in, 0}, {w - in, -l + in, 0}, t, kMarking);
        groundStrip({-w + in, l - in, 0}, {w - in, l - in, 0}, t, kMarking);
        groundStrip({-w + in, -l + in, 0}, {-w + in, l - in, 0}, t, kMarking);
        groundStrip({w - in, -l + in, 0}, {w - in, l - in, 0}, t, kMarking);
        groundStrip({-w + in, 0, 0}, {w - in, 0, 0}, t, kMarking);  // halfway line
        // Centre circle and spot.
        const int segments = 72;
        const float radius = 1000.0f;
        for (int i = 0; i < segments; ++i) {
            float a0 = 2.0f * 3.14159265f * i / segments, a1 = 2.0f * 3.14159265f * (i + 1) / segments;
            groundStrip({radius * std::cos(a0), radius * std::sin(a0), 0},
                        {radius * std::cos(a1), radius * std::sin(a1), 0}, t, kMarking);
        }
        // Goal areas in front of both ends.
        for (float s : {-1.0f, 1.0f}) {
            float front = s * (l - 1100.0f), back = s * (l - in);
            groundStrip({-1500, front, 0}, {1500, front, 0}, t, kMarking);
            groundStrip({-1500, front, 0}, {-1500, back, 0}, t, kMarking);
            groundStrip({1500, front, 0}, {1500, back, 0}, t, kMarking);
        }
    }

    std::vector<std::vector<ImVec2>> wallOutlines() const {
        const float w = Field::kHalfWidth, l = Field::kHalfLength, h = Field::kCeiling;
        const float gw = Field::kGoalHalfWidth, gh = Field::kGoalHeight;
        return {outline({{-w, -l, 0}, {w, -l, 0}, {w, -l, h}, {-w, -l, h}}),
                outline({{-w, -l, 0}, {-w, l, 0}, {-w, l, h}, {-w, -l, h}}),
                outline({{w, -l, 0}, {w, l, 0}, {w, l, h}, {w, -l, h}}),
                // The end wall around the goal's opening, in three convex pieces. The pieces beside
                // the opening reach a little above the crossbar, under the piece above it, so that
                // no seam shows.
                outline({{-w, l, gh}, {w, l, gh}, {w, l, h}, {-w, l, h}}),
                outline({{-w, l, 0}, {-gw, l, 0}, {-gw, l, gh + 20.0f}, {-w, l, gh + 20.0f}}),
                outline({{gw, l, 0}, {w, l, 0}, {w, l, gh + 20.0f}, {gw, l, gh + 20.0f}})};
    }

    void walls(const std::vector<std::vector<ImVec2>>& outlines) const {
        const float w = Field::kHalfWidth, l = Field::kHalfLength, h = Field::kCeiling;
        const float gw = Field::kGoalHalfWidth, gh = Field::kGoalHeight;
        for (const std::vector<ImVec2>& o : outlines) fill(o, kWall);
        // Panel seams: a wall reads as a wall, not as sky, also where it fills the picture. Seams
        // every 1024 units along each wall and at two heights; none across the goal's opening.
        const float seam = 1024.0f, top = gh + 40.0f;
        for (float z : {h / 3.0f, 2.0f * h / 3.0f}) {
            line({-w, -l, z}, {w, -l, z}, kWallSeam, 1.5f);
            line({-w, l, z}, {w, l, z}, kWallSeam, 1.5f);
            line({-w, -l, z}, {-w, l, z}, kWallSeam, 1.5f);
            line({w, -l, z}, {w, l, z}, kWallSeam, 1.5f);
        }
        for (float x = -w + seam; x < w - 1.0f; x += seam) {
            line({x, -l, 0}, {x, -l, h}, kWallSeam, 1.5f);
            line({x, l, std::fabs(x) <= gw + 40.0f ? top : 0.0f}, {x, l, h}, kWallSeam, 1.5f);
        }
        for (float y = -l + seam; y < l - 1.0f; y += seam) {
            line({-w, y, 0}, {-w, y, h}, kWallSeam, 1.5f);
            line({w, y, 0}, {w, y, h}, kWallSeam, 1.5f);
        }
        // Trim along the top and the foot of the walls shows their shape.
        for (float z : {0.0f, h}) {
            line({-w, -l, z}, {w, -l, z}, kWallTrim, 2.0f);
            line({-w, l, z}, {w, l, z}, kWallTrim, 2.0f);
            line({-w, -l, z}, {-w, l, z}, kWallTrim, 2.0f);
            line({w, -l, z}, {w, l, z}, kWallTrim, 2.0f);
        }
        for (float x : {-w, w})
            for (float y : {-l, l}) line({x, y, 0}, {x, y, h}, kWallTrim, 2.0f);
    }

    void net() const {
        const float gw = Field::kGoalHalfWidth, gh = Field::kGoalHeight;
        const float y0 = Field::kHalfLength, y1 = Field::kNetBackY;
        // A backdrop across the opening first: the net's faces share edges, and their anti-aliased
        // seams then blend with the same colour.
        polygon({{-gw, y0, 0}, {gw, y0, 0}, {gw, y0, gh}, {-gw, y0, gh}}, kNetFill);
        polygon({{-gw, y0, 0}, {gw, y0, 0}, {gw, y1, 0}, {-gw, y1, 0}}, kNetFloor);
        polygon({{-gw, y1, 0}, {gw, y1, 0}, {gw, y1, gh}, {-gw, y1, gh}}, kNetFill);
        polygon({{-gw, y0, 0}, {-gw, y1, 0}, {-gw, y1, gh}, {-gw, y0, gh}}, kNetFill);
        polygon({{gw, y0, 0}, {gw, y1, 0}, {gw, y1, gh}, {gw, y0, gh}}, kNetFill);
        polygon({{-gw, y0, gh}, {gw, y0, gh}, {gw, y1, gh}, {-gw, y1, gh}}, kNetFill);
        // Mesh on the back, the sides and the roof.
        const float cell = 80.0f;
        for (float x = -gw; x <= gw + 0.5f; x += cell) {
            line({x, y1, 0}, {x, y1, gh}, kNetMesh, 1.0f);
            line({x, y0, gh}, {x, y1, gh}, kNetMesh, 1.0f);
        }
        for (float z = 0.0f; z <= gh + 0.5f; z += cell * 0.75f) {
            line({-gw, y1, z}, {gw, y1, z}, kNetMesh, 1.0f);
            line({-gw, y0, z}, {-gw, y1, z}, kNetMesh, 1.0f);
            line({gw, y0, z}, {gw, y1, z}, kNetMesh, 1.0f);
        }
        for (float y = y0; y <= y1 + 0.5f; y += (y1 - y0) / 3.0f) {
            line({-gw, y, 0}, {-gw, y, gh}, kNetMesh, 1.0f);
            line({gw, y, 0}, {gw, y, gh}, kNetMesh, 1.0f);
            line({-gw, y, gh}, {gw, y, gh}, kNetMesh, 1.0f);
        }
    }

    // Posts and crossbar stand just outside the mouth, so the plugin's outline (drawn on the mouth's
    // edges) stays visible beside them.
    void goalFrame() const {
        const float gw = Field::kGoalHalfWidth, gh = Field::kGoalHeight, l = Field::kHalfLength;
        const float t = 40.0f;
        polygon({{gw, l, 0}, {gw + t, l, 0}, {gw + t, l, gh + t}, {gw, l, gh + t}}, kFrame);
        polygon({{-gw - t, l, 0}, {-gw, l, 0}, {-gw, l, gh + t}, {-gw - t, l, gh + t}}, kFrame);
        polygon({{-gw, l, gh}, {gw, l, gh}, {gw, l, gh + t}, {-gw, l, gh + t}}, kFrame);
    }

    void ballShadow(const Ball& ball) const {
        const int segments = 32;
        std::vector<Vector> points;
        points.reserve(segments);
        float r = ball.radius * 0.9f;
        for (int i = 0; i < segments; ++i) {
            float a = 2.0f * 3.14159265f * i / segments;
            points.push_back({ball.location.X + r * std::cos(a), ball.location.Y + r * std::sin(a), 1.0f});
        }
        polygon(points, kShadow);
    }

    // A shaded sphere: rings from the rim to a highlight towards the upper left.
    void ball(const ScreenDisc& disc) const {
        if (!disc.visible) return;
        const int rings = 24;
        const float lightX = -0.35f, lightY = -0.4f;
        forFills();
        for (int i = 0; i < rings; ++i) {
            float f = 1.0f - static_cast<float>(i) / rings;  // 1 at the rim
            float r = disc.radius * f;
            float shift = disc.radius * (1.0f - f);
            float light = 0.45f + 0.55f * (1.0f - f * f);
            int c = static_cast<int>(std::clamp(105.0f + 120.0f * light, 0.0f, 255.0f));  // silver, never white
            dl.AddCircleFilled({disc.x + lightX * shift, disc.y + lightY * shift}, r,
                               IM_COL32(c, c, std::min(c + 8, 255), 255));
        }
        forLines();
        dl.AddCircle({disc.x, disc.y}, disc.radius, IM_COL32(60, 62, 70, 255), 0, std::max(1.0f, 1.5f * px));
    }
};

}  // namespace

ScreenDisc ballScreenDisc(const Projector& projector, const World& world) {
    ScreenDisc disc;
    if (!world.ball) return disc;
    double depth = projector.depth(world.ball->location);
    if (!(depth > kNear)) return disc;
    Vector2F centre = projector.projectF(world.ball->location);
    double radius = world.ball->radius * projector.focalLength() / depth;
    if (!std::isfinite(centre.X) || !std::isfinite(centre.Y) || !std::isfinite(radius)) return disc;
    // Far off-screen discs are not drawn; this also keeps Dear ImGui's circle tessellation bounded.
    Vector2 size = projector.canvasSize();
    if (centre.X + radius < 0 || centre.Y + radius < 0 || centre.X - radius > size.X || centre.Y - radius > size.Y ||
        radius > 8.0 * std::max(size.X, size.Y))
        return disc;
    disc.visible = true;
    disc.x = centre.X;
    disc.y = centre.Y;
    disc.radius = static_cast<float>(radius);
    return disc;
}

int paintWorld(ImDrawList& drawList, const Projector& projector, const World& world, Painting painting) {
    Vector2 size = projector.canvasSize();
    const bool plain = painting == Painting::Plain, skipCovered = !plain;
    Painter p{drawList, projector, size.Y > 0 ? static_cast<float>(size.Y) / 1080.0f : 1.0f, plain};
    const ScreenDisc disc = ballScreenDisc(projector, world);
    const bool ballBehindWall = world.ball && world.ball->location.Y > Field::kHalfLength;
    const float w = Field::kHalfWidth, l = Field::kHalfLength;
    const std::vector<ImVec2> pitch = p.outline({{-w, -l, 0}, {w, -l, 0}, {w, l, 0}, {-w, l, 0}});

    const std::vector<std::vector<ImVec2>> walls = p.wallOutlines();
    // The pitch and the walls are painted after the sky (and the net), so the sky is left out
    // where one of them covers whole rows.
    std::vector<RowBand> coveredSky;
    if (skipCovered) {
        coveredSky.push_back(coveredRows(pitch, size));
        for (const std::vector<ImVec2>& wall : walls) coveredSky.push_back(coveredRows(wall, size));
    }
    p.sky(coveredSky);
    int rowsLeftOut = size.Y;
    for (const RowBand& rows : p.rowsOutside(coveredSky)) rowsLeftOut -= rows.bottom - rows.top;
    p.net();
    if (ballBehindWall) {
        p.ballShadow(*world.ball);
        p.ball(disc);
    }
    rowsLeftOut += p.ground(pitch, skipCovered);
    p.markings();
    p.walls(walls);
    p.goalFrame();
    if (world.ball && !ballBehindWall) {
        p.ballShadow(*world.ball);
        p.ball(disc);
    }
    p.forLines();  // Dear ImGui's own render state again, for what is drawn after the world
    return rowsLeftOut;
}

bool isPainterCallback(void (*callback)(const ImDrawList*, const ImDrawCmd*)) { return callback == texturingOff; }

}  // namespace arena
