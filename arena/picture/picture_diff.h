// Two pictures of one size compared pixel by pixel: how many differ, by how much, where; and a picture
// of the difference that a person can read at a glance.
//
// Index
//  - PictureDifference    what a comparison found
//  - comparePictures      count the pixels whose largest channel difference exceeds a tolerance
//  - differencePicture    those pixels in kDifferenceColour over a faded grey copy of the picture
//
// A pixel differs when one of its four channels (alpha too) differs by more than the tolerance.
// Tolerance 0 asks for the same bytes; that case costs little more than a memcmp per row.
#pragma once

#include <cstddef>
#include <vector>

#include "arena/picture/image.h"
#include "arena/picture/pixel_rect.h"

namespace arena {

struct PictureDifference {
    std::size_t pixels = 0;  // pixels that differ by more than the tolerance (masks aside)
    int largest = 0;         // the largest channel difference among all compared pixels
    PixelRect box;           // the smallest rectangle holding every differing pixel (empty when none)
};

// The two pictures must have the same size (the caller says so when not). Pixels inside a mask are
// not compared.
PictureDifference comparePictures(const Image& actual, const Image& expected, int tolerance,
                                  const std::vector<PixelRect>& masks = {});

// The colour of a differing pixel in a difference picture; no pixel of the faded grey copy has it.
inline constexpr Rgba kDifferenceColour{255, 0, 255, 255};

// `actual` faded to light grey, masked pixels darker, and every pixel that comparePictures counts in
// kDifferenceColour.
Image differencePicture(const Image& actual, const Image& expected, int tolerance,
                        const std::vector<PixelRect>& masks = {});

}  // namespace arena
