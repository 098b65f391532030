// PNG files from 8-bit RGBA pixels, written with libpng at a fast setting.
//
// Index
//  - PngRowOrder   top row first (pictures), or bottom row first (OpenGL read-backs, no flip needed)
//  - writePng      pixels, or an Image, to a file
//
// Speed over size: zlib level 1 and no row filter. On the arena's pictures (large flat areas) that is
// several times faster than a thorough setting and the files are still smaller than stb's.
#pragma once

#include <cstdint>
#include <string>

#include "arena/picture/image.h"

namespace arena {

enum class PngRowOrder { TopFirst, BottomFirst };

// Writes `width` x `height` pixels of 4 bytes (R, G, B, A), rows packed without padding, to `path`.
// A picture whose every pixel is opaque is stored without its alpha channel: it decodes to the same
// pixels, from a quarter less data. The file is written whole by writeFileAtomically (base/files.h):
// readers see the old file or the new one, a link at `path` is replaced, not followed. False with
// the reason in *error when there is no picture or the file cannot be written.
bool writePng(const std::string& path, const uint8_t* rgba, int width, int height, std::string* error = nullptr,
              PngRowOrder order = PngRowOrder::TopFirst);
bool writePng(const std::string& path, const Image& image, std::string* error = nullptr);

}  // namespace arena
