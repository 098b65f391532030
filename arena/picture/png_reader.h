// PNG files back into pixels: the golden pictures a scenario compares its snapshots with.
//
// Index
//  - readPng   a file's pixels as 8-bit RGBA, or why they cannot be had
//
// Every failure is said in words a scenario writer can act on: a folder, a file that is not a PNG,
// a PNG that is cut short or damaged.
#pragma once

#include <string>

#include "arena/picture/image.h"

namespace arena {

// Reads `path` into `out` (RGBA, top row first; a picture without alpha reads as opaque). False with
// the reason in *error, `out` then unspecified.
bool readPng(const std::string& path, Image& out, std::string* error = nullptr);

}  // namespace arena
