// PNG writing with libpng: encoded in memory, then written whole by the one file writer.
//
// Index
//  - libpng glue   error, warning and write handlers; encode() is the only code libpng may longjmp out of
//  - writePng      checks, row pointers, opaque test, file; an Image
#include "arena/picture/png_writer.h"

#include <png.h>

#include <limits>
#include <vector>

#include "arena/base/files.h"

namespace arena {

// --- libpng glue --------------------------------------------------------------------------------

namespace {

void onError(png_structp png, png_const_charp message) {
    if (auto* why = static_cast<std::string*>(png_get_error_ptr(png))) *why = message;
    png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

void onWrite(png_structp png, png_bytep data, png_size_t length) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

void onFlush(png_structp) {}

// Trap: libpng reports errors by longjmp back into this function, which skips destructors. So it
// holds nothing that has one; the caller owns the rows, the file and the message.
bool encode(std::string* bytes, png_bytepp rows, int width, int height, bool opaque, std::string* why) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, why, onError, onWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, bytes, onWrite, onFlush);
    png_set_compression_level(png, 1);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 opaque ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE,
                 PNG_FILTER_TYPE_BASE);
    png_write_info(png, info);
    // The pixels stay RGBA in memory; libpng drops the fourth byte of each as it writes an RGB file.
    if (opaque) png_set_filler(png, 0, PNG_FILLER_AFTER);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool everyPixelOpaque(const uint8_t* rgba, size_t pixels) {
    for (size_t i = 0; i < pixels; ++i)
        if (rgba[4 * i + 3] != 255) return false;
    return true;
}

}  // namespace

// --- writePng -----------------------------------------------------------------------------------

bool writePng(const std::string& path, const uint8_t* rgba, int width, int height, std::string* error,
              PngRowOrder order) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    if (!rgba || width <= 0 || height <= 0) return fail("empty picture");
    if (static_cast<size_t>(width) > std::numeric_limits<size_t>::max() / 4 / static_cast<size_t>(height))
        return fail("picture too large");

    const size_t stride = static_cast<size_t>(width) * 4;
    std::vector<png_bytep> rows(static_cast<size_t>(height));
    for (size_t y = 0; y < rows.size(); ++y) {
        const size_t source = order == PngRowOrder::TopFirst ? y : rows.size() - 1 - y;
        // libpng takes non-const row pointers but only reads them when writing.
        rows[y] = const_cast<png_bytep>(rgba + source * stride);
    }
    const bool opaque = everyPixelOpaque(rgba, static_cast<size_t>(width) * static_cast<size_t>(height));

    std::string bytes, why;
    // The encoder's memory only: a failure leaves any file at `path` as it was.
    if (!encode(&bytes, rows.data(), width, height, opaque, &why))
        return fail("cannot write " + path + (why.empty() ? std::string() : " (" + why + ")"));
    return writeFileAtomically(path, bytes, error);
}

bool writePng(const std::string& path, const Image& image, std::string* error) {
    if (image.width <= 0 || image.height <= 0 ||
        image.rgba.size() != static_cast<size_t>(image.width) * image.height * 4) {
        if (error) *error = "empty picture";
        return false;
    }
    return writePng(path, image.rgba.data(), image.width, image.height, error);
}

}  // namespace arena
