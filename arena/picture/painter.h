// Painting the simulated world into a Dear ImGui draw list.
//
// Index
//  - paintWorld      sky, practice net, pitch with markings, walls, goal frame, ball with shadow
//  - ballScreenDisc  where the ball's disc lies on screen
//
// Everything is drawn with the same Projector the plugins' canvas uses, so the world and the
// overlay line up to the pixel. World polygons and lines are clipped against a near plane in front
// of the camera before they are projected: the Projector mirrors points behind the camera, which
// would fold a polygon that reaches behind the camera across the screen.
//
// Painter's order, valid while the camera is inside the pitch (y < 5120): what lies behind the end
// wall's opening (the net, a ball in it) first, then the pitch and walls around the opening, then the
// goal frame, then a ball in front of the wall.
#pragma once

#include "arena/world/world.h"

struct ImDrawList;
struct ImDrawCmd;

namespace arena {

class Projector;

// How much work the painting spares the renderer; either way the picture is the same to the bit.
enum class Painting {
    // Leaves out what a later opaque piece covers whole rows of (the sky under the pitch, the pitch
    // under its stripes), which spares a full-screen layer or two, and draws fills with texturing
    // off: Dear ImGui draws them through its font atlas's white pixel, which Mesa's software
    // renderer spends most of a frame sampling.
    Fast,
    // Every piece whole, everything through the font atlas: the plain painting, for comparison.
    Plain,
};

// Returns the rows of full-picture layers left out (0 when painting Plain). The draw list ends in
// Dear ImGui's own render state, as it began.
int paintWorld(ImDrawList& drawList, const Projector& projector, const World& world,
               Painting painting = Painting::Fast);

// Whether `callback` is one the painter puts into a draw list (turning texturing off before fills):
// it sets render state and draws nothing, so a frame with it draws only what its commands say.
bool isPainterCallback(void (*callback)(const ImDrawList*, const ImDrawCmd*));

struct ScreenDisc {
    bool visible = false;  // false when the ball is absent or not in front of the camera
    float x = 0.0f, y = 0.0f, radius = 0.0f;
};
// The ball's disc: centre at the projected location, radius = ball radius * focal length / depth.
ScreenDisc ballScreenDisc(const Projector& projector, const World& world);

}  // namespace arena
