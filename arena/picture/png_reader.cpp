// PNG reading with libpng's simplified API, which returns its errors instead of jumping out of them.
#include "arena/picture/png_reader.h"

#include <png.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>

namespace arena {

bool readPng(const std::string& path, Image& out, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = path + ": " + why;
        return false;
    };
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (!fs::exists(status)) return fail("no such file");
    if (fs::is_directory(status)) return fail("a folder, not a PNG file");
    // A FIFO would wait for a writer, and a device never ends.
    if (!fs::is_regular_file(status)) return fail("not a regular file");

    // The signature first, so that a text file or a JPEG is called what it is, not "damaged".
    unsigned char signature[8] = {};
    {
        std::ifstream in(path, std::ios::binary);
        if (!in) return fail(std::string("cannot be read: ") + std::strerror(errno));
        in.read(reinterpret_cast<char*>(signature), sizeof signature);
        if (in.gcount() == 0) return fail("an empty file, not a PNG");
        if (in.gcount() < static_cast<std::streamsize>(sizeof signature) ||
            png_sig_cmp(signature, 0, sizeof signature) != 0)
            return fail("not a PNG file (it does not begin with the PNG signature)");
    }

    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return fail(std::string("a damaged PNG (") + image.message + ")");
    image.format = PNG_FORMAT_RGBA;
    if (image.width == 0 || image.height == 0 || image.width > 1u << 15 || image.height > 1u << 15) {
        png_image_free(&image);
        return fail("a PNG of " + std::to_string(image.width) + "x" + std::to_string(image.height) +
                    " pixels, too large for a picture of the arena");
    }
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    out.rgba.assign(PNG_IMAGE_SIZE(image), 0);
    if (!png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr)) {
        const std::string why = image.message;
        png_image_free(&image);
        return fail("a damaged or cut-short PNG (" + why + ")");
    }
    return true;
}

}  // namespace arena
