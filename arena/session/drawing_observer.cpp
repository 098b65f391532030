// What one frame's canvas calls show: the scoreboard, the banner, the target outline.
//
// Index
//  - screen segments   the mouth's quadrant edges, projected and clipped at the near plane
//  - observe           one pass over the calls; the target is the quadrant with clearly most lines
#include "arena/session/drawing_observer.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "arena/world/canvas.h"

namespace arena {

namespace {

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

}  // namespace

// --- observe ------------------------------------------------------------------------------------

SessionView observe(const std::vector<CanvasCall>& calls, const Projector& projector) {
    SessionView v;
    v.calls = calls.size();
    int onQuadrant[4] = {0, 0, 0, 0};
    int greenLines = 0, outlineLines = 0;
    ScreenSegment edges[4][4];
    bool edgesReady = false;
    for (const CanvasCall& c : calls) {
        // The index comes from the element's address, so c must stay a reference into calls; a
        // copy would break it.
        const int index = static_cast<int>(&c - calls.data());
        switch (c.kind) {
        case CanvasCall::Kind::DrawString:
            if (startsWith(c.text, PluginDrawing::kGoalsPrefix)) {
                v.scoreboard = true;
                v.goalsCall = index;
                try {
                    // stoi stops at the first character after the number and throws when there is
                    // none or it does not fit an int. The count is then -1 while scoreboard stays
                    // true, which sends GoalTracker to the banner and outline instead.
                    v.goals = std::stoi(c.text.substr(PluginDrawing::kGoalsPrefix.size()));
                } catch (...) {
                    v.goals = -1;
                }
            } else if (startsWith(c.text, PluginDrawing::kTimerPrefix)) {
                v.timer = c.text.substr(PluginDrawing::kTimerPrefix.size());
            } else if (c.text == PluginDrawing::kBanner) {
                v.banner = true;
            }
            break;
        case CanvasCall::Kind::FillTriangle:
            v.scoreboardBackground = true;
            break;
        case CanvasCall::Kind::DrawLine:
        case CanvasCall::Kind::DrawLineWidth: {
            const bool white = sameColour(c.color, PluginDrawing::kOutline);
            const bool green = sameColour(c.color, PluginDrawing::kScoredOutline);
            if (!white && !green) break;  // the aiming arc and anything else
            double len = std::hypot(c.end.X - c.start.X, c.end.Y - c.start.Y);
            if (len < 1.0) break;         // a line cut at its start by the ball tells nothing
            // The projector is fixed for the frame, so the 16 edges are projected once, at the
            // first line that needs them.
            if (!edgesReady) {
                for (int q = 0; q < 4; ++q)
                    for (int e = 0; e < 4; ++e) {
                        const float* a = PluginDrawing::kQuadrantCorners[q][e];
                        // The modulo closes the outline: edge 3 runs from corner 3 back to corner
                        // 0.
                        const float* b = PluginDrawing::kQuadrantCorners[q][(e + 1) % 4];
                        const float y = PluginDrawing::kMouthY;
                        edges[q][e] = projectSegment(projector, {a[0], y, a[1]}, {b[0], y, b[1]});
                    }
                edgesReady = true;
            }
            bool onAny = false;
            for (int q = 0; q < 4; ++q)
                for (int e = 0; e < 4; ++e) {
                    const ScreenSegment& s = edges[q][e];
                    // Both ends must be near the same edge; a line from one edge across to another
                    // does not count.
                    if (s.valid && distanceToSegment(c.start.X, c.start.Y, s) <= PluginDrawing::kOnEdgePixels &&
                        distanceToSegment(c.end.X, c.end.Y, s) <= PluginDrawing::kOnEdgePixels) {
                        ++onQuadrant[q];
                        onAny = true;
                        // Leaves only the edge loop, so a line near a corner counts once for this
                        // quadrant but can still count for its neighbours.
                        break;
                    }
                }
            if (onAny) {
                // Counted once per line, however many quadrants share the edge, so it can be
                // compared with greenLines.
                ++outlineLines;
                if (green) ++greenLines;
            }
            break;
        }
        default:
            break;
        }
    }
    // Neighbouring quadrants share an edge; the target is the one that holds clearly the most lines.
    int best = -1, bestCount = 0, second = 0;
    // Keeps the two highest counts. Quadrant 1 drawn with one line per edge gives 4, 1, 0, 1,
    // because it shares an edge with quadrants 2 and 4; best is then 0 and second is 1.
    for (int q = 0; q < 4; ++q) {
        if (onQuadrant[q] > bestCount) {
            second = bestCount;
            bestCount = onQuadrant[q];
            best = q;
        } else if (onQuadrant[q] > second) {
            second = onQuadrant[q];
        }
    }
    // On a tie, such as 2 and 2, second equals bestCount and target stays 0.
    if (best >= 0 && bestCount > second) v.target = best + 1;
    // A single white line on an edge keeps this false, and so does a frame without outline lines.
    v.outlineScored = outlineLines > 0 && greenLines == outlineLines;
    return v;
}

}  // namespace arena
