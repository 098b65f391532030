// Observation: what one frame's canvas calls show (scoreboard, banner, target outline).
//
// Goal count and target quadrant are read from what the plugin draws, never from the plugin object.
#include <algorithm>
#include <cmath>
#include <string>

#include "arena/canvas.h"
#include "arena/scenario.h"

namespace arena {

namespace {

// An edge in screen pixels. While valid is false the coordinates mean nothing and the edge must be
// skipped.
struct ScreenSegment {
    bool valid = false;
    double ax = 0, ay = 0, bx = 0, by = 0;
};

// The mouth's quadrants, corners (x, z) as the outline runs round them.
constexpr float kQuadrantCorners[4][4][2] = {
    {{880, 600}, {880, 300}, {0, 300}, {0, 600}},
    {{0, 600}, {0, 300}, {-880, 300}, {-880, 600}},
    {{0, 300}, {-880, 300}, {-880, 0}, {0, 0}},
    {{880, 300}, {0, 300}, {0, 0}, {880, 0}},
};

// Cuts the segment at depth 1 before projecting, because a point at or behind the camera has no
// usable screen position. With both ends nearer than that, the result stays invalid.
ScreenSegment projectSegment(const Projector& p, Vector a, Vector b) {
    const double nearDepth = 1.0;
    double da = p.depth(a) - nearDepth, db = p.depth(b) - nearDepth;
    ScreenSegment s;
    if (da < 0.0 && db < 0.0) return s;
    // Finds where the depth crosses the limit: da = -4 and db = 6 give -4 / -10 = 0.4, so a moves
    // 40% of the way to b. At most one of these two cuts runs, since both ends short has already
    // returned.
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
    // Clamping keeps the nearest point between the ends, so a line lying beyond an edge on the
    // same infinite line is not taken for part of it. A segment of zero length is measured from
    // its first end.
    double t = len2 > 0.0 ? std::clamp(((px - s.ax) * dx + (py - s.ay) * dy) / len2, 0.0, 1.0) : 0.0;
    return std::hypot(px - (s.ax + t * dx), py - (s.ay + t * dy));
}

// Exact comparison works for the values passed here, as 0 and 255 are exact in a float. A
// translucent colour does not match.
bool sameColour(LinearColor a, float r, float g, float b) {
    return a.R == r && a.G == g && a.B == b && a.A == 255.0f;
}

}  // namespace

// Reads one frame's calls in order; when a text of the same sort is drawn twice, the later one
// wins. The projector must be that of the same frame, or the lines will not fall on the projected
// edges.
SessionView observe(const std::vector<CanvasCall>& calls, const Projector& projector) {
    SessionView v;
    v.calls = calls.size();
    int onQuadrant[4] = {0, 0, 0, 0};
    int greenLines = 0, outlineLines = 0;
    ScreenSegment edges[4][4];
    bool edgesReady = false;
    for (const CanvasCall& c : calls) {
        const int index = static_cast<int>(&c - calls.data());
        switch (c.kind) {
        case CanvasCall::Kind::DrawString:
            if (c.text.rfind("Goals: ", 0) == 0) {
                v.scoreboard = true;
                v.goalsCall = index;
                try {
                    // Both prefixes are seven characters long. "Goals: 3" leaves "3"; text without
                    // a leading number, or one too large for an int, throws and becomes -1, while
                    // scoreboard stays true.
                    v.goals = std::stoi(c.text.substr(7));
                } catch (...) {
                    v.goals = -1;
                }
            } else if (c.text.rfind("Timer: ", 0) == 0) {
                v.timer = c.text.substr(7);
            } else if (c.text == "SCORE!") {
                v.banner = true;
            }
            break;
        case CanvasCall::Kind::FillTriangle:
            v.scoreboardBackground = true;
            break;
        case CanvasCall::Kind::DrawLine:
        case CanvasCall::Kind::DrawLineWidth: {
            const bool white = sameColour(c.color, 255, 255, 255), green = sameColour(c.color, 0, 255, 0);
            if (!white && !green) break;  // the aiming arc and anything else
            double len = std::hypot(c.end.X - c.start.X, c.end.Y - c.start.Y);
            if (len < 1.0) break;         // a line cut at its start by the ball tells nothing
            // The sixteen edges are projected once per frame, and only when a white or green line
            // long enough to judge turns up.
            if (!edgesReady) {
                for (int q = 0; q < 4; ++q)
                    for (int e = 0; e < 4; ++e) {
                        const float* a = kQuadrantCorners[q][e];
                        // The modulo joins the last corner back to the first, closing the outline.
                        const float* b = kQuadrantCorners[q][(e + 1) % 4];
                        edges[q][e] = projectSegment(projector, {a[0], 5120.0f, a[1]}, {b[0], 5120.0f, b[1]});
                    }
                edgesReady = true;
            }
            bool onAny = false;
            for (int q = 0; q < 4; ++q)
                for (int e = 0; e < 4; ++e) {
                    const ScreenSegment& s = edges[q][e];
                    // Both ends must lie within two pixels of the same edge, so a line that merely
                    // crosses or touches it is not counted.
                    if (s.valid && distanceToSegment(c.start.X, c.start.Y, s) <= 2.0 &&
                        distanceToSegment(c.end.X, c.end.Y, s) <= 2.0) {
                        ++onQuadrant[q];
                        onAny = true;
                        // Leaves only the edge loop: a line counts once per quadrant, yet still
                        // counts for a neighbour sharing that edge.
                        break;
                    }
                }
            if (onAny) {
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
    for (int q = 0; q < 4; ++q) {
        if (onQuadrant[q] > bestCount) {
            // The old leader becomes the runner-up. An equal count goes to the other branch,
            // making second equal to bestCount, so a tie is seen as one below.
            second = bestCount;
            bestCount = onQuadrant[q];
            best = q;
        } else if (onQuadrant[q] > second) {
            second = onQuadrant[q];
        }
    }
    // If quadrant 1 has four lines on each edge, it holds 16 while its two neighbours get 4 each
    // from the shared edges, and target becomes 1. A tie or no lines at all sets no target.
    if (best >= 0 && bestCount > second) v.target = best + 1;
    // One white line on the outline is enough to make this false, and so is a frame without an
    // outline.
    v.outlineScored = outlineLines > 0 && greenLines == outlineLines;
    return v;
}

}  // namespace arena
