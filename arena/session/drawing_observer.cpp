// What one frame's canvas calls show: the scoreboard, the banner, the target outline.
//
// Index
//  - screen segments   the mouth's quadrant edges, projected and clipped at the near plane
//  - observe           one pass over the calls; the target is the quadrant with clearly most lines
//                      (an upright edge read with the stretch above it that a cut line may reach)
#include "arena/session/drawing_observer.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <utility>

#include "arena/world/canvas.h"

namespace arena {

namespace {

constexpr double kShapeLinePixels = 3.0 * PluginDrawing::kOnEdgePixels;

// One quadrant edge in screen pixels. valid stays false when the edge has no usable projection,
// and the coordinates are then plain zeros, so callers must test it before measuring a distance.
struct ScreenSegment {
    bool valid = false;
    double ax = 0, ay = 0, bx = 0, by = 0;
};

// --- screen segments ----------------------------------------------------------------------------

ScreenSegment projectSegment(const Projector& p, Vector a, Vector b) {
    const double nearDepth = 1.0;
    double da = p.depth(a) - nearDepth, db = p.depth(b) - nearDepth;
    ScreenSegment s;
    // With both ends nearer than the near plane nothing of the edge can be drawn, so it stays
    // invalid. Past this point at most one end needs clipping.
    if (da < 0.0 && db < 0.0) return s;
    // The two depths have opposite signs here, so the divisor is never zero. With da = -1 and db =
    // 3 the factor is -1 / -4 = 0.25, and a moves a quarter of the way towards b.
    if (da < 0.0) a = a + (b - a) * static_cast<float>(da / (da - db));
    if (db < 0.0) b = b + (a - b) * static_cast<float>(db / (db - da));
    Vector2F sa = p.projectF(a), sb = p.projectF(b);
    if (!std::isfinite(sa.X) || !std::isfinite(sa.Y) || !std::isfinite(sb.X) || !std::isfinite(sb.Y)) return s;
    s = {true, sa.X, sa.Y, sb.X, sb.Y};
    return s;
}

double distanceToSegment(double px, double py, const ScreenSegment& s) {
    double dx = s.bx - s.ax, dy = s.by - s.ay;
    double len2 = dx * dx + dy * dy;
    // Clamping t measures to the segment, not to the endless line through it: from (13, 4) to the
    // segment (0, 0)-(10, 0), t is cut from 1.3 to 1 and the distance is 5. A segment of zero
    // length is treated as a point.
    double t = len2 > 0.0 ? std::clamp(((px - s.ax) * dx + (py - s.ay) * dy) / len2, 0.0, 1.0) : 0.0;
    return std::hypot(px - (s.ax + t * dx), py - (s.ay + t * dy));
}

bool sameColour(LinearColor a, LinearColor b) { return a.R == b.R && a.G == b.G && a.B == b.B && a.A == b.A; }

// Searching backwards from position 0 can match only at the start, so the rest of the text is
// never scanned.
bool startsWith(const std::string& text, std::string_view prefix) { return text.rfind(prefix, 0) == 0; }

// The count of "Goals: N": the prefix, then a whole number and nothing else ("Goals: 3 of 5" is
// another plugin's text). -1 when the text is not one.
int goalCountOf(const std::string& text) {
    if (!startsWith(text, PluginDrawing::kGoalsPrefix)) return -1;
    const std::string digits = text.substr(PluginDrawing::kGoalsPrefix.size());
    if (digits.empty() || digits.size() > 9) return -1;
    for (char c : digits)
        if (c < '0' || c > '9') return -1;
    return std::stoi(digits);
}

// Whether some part of a projected edge lies on the canvas (sampled along it).
bool onCanvas(const ScreenSegment& s, const Projector& p) {
    if (!s.valid) return false;
    const Vector2 size = p.canvasSize();
    for (int i = 0; i <= 16; ++i) {
        const double t = i / 16.0, x = s.ax + t * (s.bx - s.ax), y = s.ay + t * (s.by - s.ay);
        if (x >= 0.0 && y >= 0.0 && x <= size.X && y <= size.Y) return true;
    }
    return false;
}

}  // namespace

// --- observe ------------------------------------------------------------------------------------

namespace {

constexpr int kEveryPlugin = -1;

// One pass; lines only of the plugin `linesBy` (kEveryPlugin: of all).
SessionView observeLines(const std::vector<CanvasCall>& calls, const Projector& projector, int linesBy) {
    SessionView v;
    v.calls = calls.size();
    int onQuadrant[4] = {0, 0, 0, 0};
    // Per colour (0 white, 1 green): the lines on the mouth's edges.
    int linesIn[2] = {0, 0};
    // Per quadrant, of the lines long enough to show the shape: the edges of it they lie on (bit e),
    // and whether one lies on other quadrants' edges only. A line on one of the quadrant's edges is
    // its own, also where it lies on a neighbour's edge too (a shared edge, or the stretch above a
    // corner that both reach).
    unsigned drawnOf[4] = {0, 0, 0, 0};
    bool foreignTo[4] = {false, false, false, false};
    // The edges as the mouth has them, and the stretch of each that the plugin's lines may cover.
    ScreenSegment edges[4][4], reach[4][4];
    bool edgesReady = false;
    for (const CanvasCall& c : calls) {
        const int index = static_cast<int>(&c - calls.data());
        switch (c.kind) {
            case CanvasCall::Kind::DrawString:
                if (const int count = goalCountOf(c.text); count >= 0) {
                    v.scoreboard = true;
                    v.goalsCall = index;
                    v.goals = count;
                } else if (startsWith(c.text, PluginDrawing::kTimerPrefix)) {
                    v.timer = c.text.substr(PluginDrawing::kTimerPrefix.size());
                } else if (c.text == PluginDrawing::kBanner) {
                    v.banner = true;
                }
                break;
            case CanvasCall::Kind::FillTriangle: v.scoreboardBackground = true; break;
            case CanvasCall::Kind::DrawLine:
            case CanvasCall::Kind::DrawLineWidth: {
                if (linesBy != kEveryPlugin && c.by != linesBy) break;
                const bool white = sameColour(c.color, PluginDrawing::kOutline);
                const bool green = sameColour(c.color, PluginDrawing::kScoredOutline);
                if (!white && !green) break;  // the aiming arc and anything else
                double len = std::hypot(c.end.X - c.start.X, c.end.Y - c.start.Y);
                if (len < 1.0) break;  // a line cut at its start by the ball tells nothing
                if (!edgesReady) {
                    for (int q = 0; q < 4; ++q)
                        for (int e = 0; e < 4; ++e) {
                            const float* a = PluginDrawing::kQuadrantCorners[q][e];
                            const float* b = PluginDrawing::kQuadrantCorners[q][(e + 1) % 4];
                            const float y = PluginDrawing::kMouthY;
                            edges[q][e] = projectSegment(projector, {a[0], y, a[1]}, {b[0], y, b[1]});
                            // An upright edge reaches on above its top corner (kUprightOvershoot).
                            Vector low{a[0], y, a[1]}, high{b[0], y, b[1]};
                            if (low.Z > high.Z) std::swap(low, high);
                            high.Z += static_cast<float>(PluginDrawing::kUprightOvershoot) * (high.Z - low.Z);
                            reach[q][e] = projectSegment(projector, low, high);
                        }
                    edgesReady = true;
                }
                unsigned on = 0;
                for (int q = 0; q < 4; ++q) {
                    bool counted = false;
                    for (int e = 0; e < 4; ++e) {
                        const ScreenSegment& s = reach[q][e];
                        if (s.valid && distanceToSegment(c.start.X, c.start.Y, s) <= PluginDrawing::kOnEdgePixels &&
                            distanceToSegment(c.end.X, c.end.Y, s) <= PluginDrawing::kOnEdgePixels) {
                            if (!counted) ++onQuadrant[q];
                            counted = true;
                            on |= 1u << (q * 4 + e);
                        }
                    }
                }
                if (on == 0) break;
                ++linesIn[green ? 1 : 0];
                // A line a few pixels long, near a corner, lies on both edges there: it says nothing
                // of the shape.
                if (len <= kShapeLinePixels) break;
                for (int q = 0; q < 4; ++q) {
                    const unsigned mine = on >> (q * 4) & 0xFu;
                    drawnOf[q] |= mine;
                    foreignTo[q] = foreignTo[q] || mine == 0;
                }
                break;
            }
            default: break;
        }
    }
    // Neighbouring quadrants share an edge; the target is the one that holds clearly the most lines.
    int best = -1, bestCount = 0, second = 0;
    for (int q = 0; q < 4; ++q) {
        if (onQuadrant[q] > bestCount) {
            second = bestCount;
            bestCount = onQuadrant[q];
            best = q;
        } else if (onQuadrant[q] > second) {
            second = onQuadrant[q];
        }
    }
    if (best < 0 || bestCount <= second) return v;
    // An outline is one colour, on that quadrant's edges only, and round it: on every edge that
    // shows on the canvas but one (the ball may hide one), at least two. Lines on the mouth's other
    // edges, in both colours, or on one edge only (a trail, a goal frame) are another plugin's.
    const int colour = linesIn[1] > 0 ? 1 : 0;
    if (linesIn[0] > 0 && linesIn[1] > 0) return v;
    int visible = 0, drawnEdges = 0;
    for (int e = 0; e < 4; ++e) {
        visible += onCanvas(edges[best][e], projector) ? 1 : 0;
        drawnEdges += (drawnOf[best] >> e & 1u) ? 1 : 0;
    }
    if (foreignTo[best] || drawnEdges < std::max(2, visible - 1)) return v;
    v.target = best + 1;
    v.outlineScored = colour == 1;
    return v;
}

}  // namespace

SessionView observe(const std::vector<CanvasCall>& calls, const Projector& projector) {
    SessionView v = observeLines(calls, projector, kEveryPlugin);
    if (v.target != 0) return v;
    // Several plugins' lines together are no outline; one plugin's among them may be.
    std::set<PluginId> drawers;
    for (const CanvasCall& c : calls)
        if (c.kind == CanvasCall::Kind::DrawLine || c.kind == CanvasCall::Kind::DrawLineWidth) drawers.insert(c.by);
    if (drawers.size() < 2) return v;
    for (PluginId by : drawers) {
        const SessionView one = observeLines(calls, projector, by);
        if (one.target == 0) continue;
        v.target = one.target;
        v.outlineScored = one.outlineScored;
        break;
    }
    return v;
}

}  // namespace arena
