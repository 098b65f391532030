// Picture comparison and the difference picture. Both walk the pixels through one loop
// (forEachPixel), so the count a check reports and the pixels its picture marks never disagree.
#include "arena/picture/picture_diff.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace arena {

namespace {

int channelDifference(const uint8_t* a, const uint8_t* b) {
    return std::max({std::abs(a[0] - b[0]), std::abs(a[1] - b[1]), std::abs(a[2] - b[2]), std::abs(a[3] - b[3])});
}

// Calls visit(x, y, difference, masked) for every pixel of each row that is not byte-equal in both
// pictures; equal rows (the common case) cost one memcmp and no call.
template <typename Visit>
void forEachPixel(const Image& actual, const Image& expected, const std::vector<PixelRect>& masks, Visit visit) {
    const std::size_t stride = static_cast<std::size_t>(actual.width) * 4;
    for (int y = 0; y < actual.height; ++y) {
        const uint8_t* a = actual.rgba.data() + y * stride;
        const uint8_t* e = expected.rgba.data() + y * stride;
        if (std::memcmp(a, e, stride) == 0) continue;
        for (int x = 0; x < actual.width; ++x) {
            bool masked = false;
            for (const PixelRect& m : masks) masked = masked || m.contains(x, y);
            visit(x, y, channelDifference(a + 4 * x, e + 4 * x), masked);
        }
    }
}

}  // namespace

PictureDifference comparePictures(const Image& actual, const Image& expected, int tolerance,
                                  const std::vector<PixelRect>& masks) {
    PictureDifference d;
    if (actual.width != expected.width || actual.height != expected.height) return d;
    int left = actual.width, top = actual.height, right = -1, bottom = -1;
    forEachPixel(actual, expected, masks, [&](int x, int y, int difference, bool masked) {
        if (masked) return;
        d.largest = std::max(d.largest, difference);
        if (difference <= tolerance) return;
        ++d.pixels;
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    });
    if (d.pixels) d.box = {left, top, right - left + 1, bottom - top + 1};
    return d;
}

Image differencePicture(const Image& actual, const Image& expected, int tolerance,
                        const std::vector<PixelRect>& masks) {
    Image out;
    out.width = actual.width;
    out.height = actual.height;
    out.rgba.resize(actual.rgba.size());
    // Light grey keeps the scene readable behind the marks; masks are darker, to show what was left out.
    for (int y = 0; y < actual.height; ++y)
        for (int x = 0; x < actual.width; ++x) {
            const std::size_t i = (static_cast<std::size_t>(y) * actual.width + x) * 4;
            const int luma = (actual.rgba[i] * 77 + actual.rgba[i + 1] * 150 + actual.rgba[i + 2] * 29) >> 8;
            bool masked = false;
            for (const PixelRect& m : masks) masked = masked || m.contains(x, y);
            const uint8_t grey = static_cast<uint8_t>(masked ? 40 + luma / 4 : 160 + luma * 3 / 8);
            out.rgba[i] = out.rgba[i + 1] = out.rgba[i + 2] = grey;
            out.rgba[i + 3] = 255;
        }
    if (expected.width != actual.width || expected.height != actual.height) return out;
    forEachPixel(actual, expected, masks, [&](int x, int y, int difference, bool masked) {
        if (masked || difference <= tolerance) return;
        uint8_t* p = out.rgba.data() + (static_cast<std::size_t>(y) * out.width + x) * 4;
        p[0] = kDifferenceColour.r;
        p[1] = kDifferenceColour.g;
        p[2] = kDifferenceColour.b;
        p[3] = kDifferenceColour.a;
    });
    return out;
}

}  // namespace arena
