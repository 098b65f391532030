// What one frame of the plugin's drawing shows: the scoreboard, the banner, the target outline.
//
// Index
//  - PluginDrawing   everything the arena reads from the plugin's drawing, in one place
//  - SessionView     one frame, read
//  - observe         reads one frame's canvas calls
//
// Goal count and target quadrant are read from what the plugin draws, never from the plugin
// object: the arena knows a module only through its exported record, like the real host. The
// scoreboard's "Goals: N" text gives the count; the target is the quadrant of the goal mouth on
// whose projected edges the frame's outline lines lie; a goal shows as the banner, a green outline
// or a higher count (the goal tracker takes any of them).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "host/types.h"

namespace arena {

class Projector;
struct CanvasCall;

// --- PluginDrawing ------------------------------------------------------------------------------

namespace PluginDrawing {
inline constexpr std::string_view kGoalsPrefix = "Goals: ";  // the scoreboard's count: "Goals: 3"
inline constexpr std::string_view kTimerPrefix = "Timer: ";  // the scoreboard's time: "Timer: 0m 7s"
inline constexpr std::string_view kBanner = "SCORE!";        // shown from a goal to the next target
// The outline's colours (0..255, opaque): white while waiting, green from a goal to the next target.
inline constexpr LinearColor kOutline{255.0f, 255.0f, 255.0f, 255.0f};
inline constexpr LinearColor kScoredOutline{0.0f, 255.0f, 0.0f, 255.0f};
// The mouth's quadrants 1..4, corners (x, z) in the plane y = kMouthY as the outline runs round them.
inline constexpr float kMouthY = 5120.0f;
inline constexpr float kQuadrantCorners[4][4][2] = {
    {{880, 600}, {880, 300}, {0, 300}, {0, 600}},
    {{0, 600}, {0, 300}, {-880, 300}, {-880, 600}},
    {{0, 300}, {-880, 300}, {-880, 0}, {0, 0}},
    {{880, 300}, {0, 300}, {0, 0}, {880, 0}},
};
// A line lies on an edge when both its ends are this close to it, in pixels.
inline constexpr double kOnEdgePixels = 2.0;
// Where the ball hides an edge, the line ends at the first hidden sample of an arc through the
// edge's ends whose control point is lifted 0.9 of their height difference over their middle. On an
// upright edge that sample may lie above the edge's top, on the same line: the arc peaks at
// k^2 / (2k - 1) of the height with k = 1.4, so up to (k - 1)^2 / (2k - 1) of it, 27 units on a
// quadrant. The line then runs on past the corner, up a neighbour's edge or over the crossbar.
inline constexpr double kUprightOvershoot = (1.4 - 1.0) * (1.4 - 1.0) / (2.0 * 1.4 - 1.0);
}  // namespace PluginDrawing

// --- SessionView --------------------------------------------------------------------------------

struct SessionView {
    bool scoreboard = false;  // "Goals: " drawn in the frame
    int goals = -1;           // its number, -1 when not drawn
    int goalsCall = -1;       // the index of its DrawString call
    std::string timer;        // "Timer: ..." text, "" when not drawn
    bool scoreboardBackground = false;
    bool banner = false;         // "SCORE!" drawn
    int target = 0;              // 1..4 from the outline, 0 when no outline or ambiguous
    bool outlineScored = false;  // the outline is drawn green
    std::size_t calls = 0;
};

// --- observe ------------------------------------------------------------------------------------

SessionView observe(const std::vector<CanvasCall>& calls, const Projector& projector);

}  // namespace arena
