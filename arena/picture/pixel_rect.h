// A rectangle of pixels: a mask of a golden check, the box around a picture's differences. On its
// own so that the scenario language can name one without the picture code.
#pragma once

namespace arena {

struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool contains(int px, int py) const { return px >= x && py >= y && px - x < width && py - y < height; }
};

}  // namespace arena
