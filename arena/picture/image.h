// A picture: RGBA pixels, top row first. What the renderer captures, PNG files hold, comparisons
// and the video read; its own header so that readers of pictures need not see the renderer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace arena {

struct Rgba {
    uint8_t r = 0, g = 0, b = 0, a = 0;
};

struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;  // width * height * 4, top row first

    bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    // (0,0,0,0) outside the picture.
    Rgba pixel(int x, int y) const {
        if (!contains(x, y)) return {};
        const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                               static_cast<std::size_t>(x)) *
                              4;
        return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
    }
};

}  // namespace arena
