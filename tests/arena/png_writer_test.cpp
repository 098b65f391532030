// PNG writing: what a file decodes to, with a decoder other than the one that wrote it.
//
// Index
//  - helpers            pictures to write, decoding with stb_image
//  - PngWriterRoundTrip decoded pixels equal the written ones (opaque, translucent, odd sizes, row
//                       order)
//  - PngWriterRefusals  no picture, a file that cannot be written
//  - PngWriterRendered  a real arena frame (world, translucent drawing) survives writing unchanged
#include <gtest/gtest.h>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "arena/core/arena.h"
#include "arena/picture/painter.h"
#include "arena/picture/png_writer.h"
#include "arena/picture/renderer.h"
#include "support/temp_dir.h"

namespace {

// --- helpers ----------------------------------------------------------------------------------
struct Decoded {
    int width = 0, height = 0, channels = 0;  // channels as stored in the file
    std::vector<uint8_t> rgba;                // always expanded to four
};

Decoded Decode(const std::string& path) {
    Decoded d;
    if (unsigned char* p = stbi_load(path.c_str(), &d.width, &d.height, &d.channels, 4)) {
        d.rgba.assign(p, p + static_cast<size_t>(d.width) * d.height * 4);
        stbi_image_free(p);
    }
    return d;
}

// Every channel varies, in a pattern with no long runs, so that nothing is hidden by compression.
std::vector<uint8_t> Pattern(int width, int height, bool opaque) {
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
    for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<uint8_t>((i * 2654435761u) >> 13);
    if (opaque)
        for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
    return rgba;
}

// --- PngWriterRoundTrip -----------------------------------------------------------------------
struct RoundTripCase {
    const char* name;
    int width, height;
    bool opaque;
    int storedChannels;  // an opaque picture is stored without alpha
};

void PrintTo(const RoundTripCase& c, std::ostream* os) {
    *os << c.width << "x" << c.height << (c.opaque ? " opaque" : " translucent");
}

class PngWriterRoundTrip : public testing::TestWithParam<RoundTripCase> {};

TEST_P(PngWriterRoundTrip, DecodesToTheSamePixels) {
    const RoundTripCase& c = GetParam();
    test_support::TempDir dir;
    const std::string file = dir.file("picture.png");
    const std::vector<uint8_t> pixels = Pattern(c.width, c.height, c.opaque);
    std::string error;
    ASSERT_TRUE(arena::writePng(file, pixels.data(), c.width, c.height, &error)) << error;

    const Decoded d = Decode(file);
    EXPECT_EQ(d.width, c.width);
    EXPECT_EQ(d.height, c.height);
    EXPECT_EQ(d.channels, c.storedChannels);
    EXPECT_TRUE(d.rgba == pixels);
}

INSTANTIATE_TEST_SUITE_P(Pictures, PngWriterRoundTrip,
                         testing::Values(RoundTripCase{"OpaqueIsStoredAsRgb", 64, 48, true, 3},
                                         RoundTripCase{"TranslucentKeepsItsAlpha", 64, 48, false, 4},
                                         RoundTripCase{"OnePixel", 1, 1, true, 3},
                                         RoundTripCase{"OddSizeTranslucent", 7, 3, false, 4},
                                         RoundTripCase{"WideAndFlat", 1921, 2, true, 3}),
                         [](const testing::TestParamInfo<RoundTripCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(PngWriterRoundTripRows, BottomFirstPixelsAreWrittenTopFirst) {
    // What OpenGL reads back has the bottom row first; the file must not be upside down.
    test_support::TempDir dir;
    const int width = 5, height = 4;
    const std::vector<uint8_t> topFirst = Pattern(width, height, false);
    std::vector<uint8_t> bottomFirst(topFirst.size());
    const size_t row = width * 4;
    for (int y = 0; y < height; ++y)
        std::copy_n(topFirst.begin() + (height - 1 - y) * row, row, bottomFirst.begin() + y * row);

    const std::string file = dir.file("flipped.png");
    ASSERT_TRUE(arena::writePng(file, bottomFirst.data(), width, height, nullptr, arena::PngRowOrder::BottomFirst));
    EXPECT_TRUE(Decode(file).rgba == topFirst);
}

// --- PngWriterRefusals ------------------------------------------------------------------------
TEST(PngWriterRefusals, NoPictureAndUnwritableFileAreErrorsAndLeaveNoFile) {
    test_support::TempDir dir;
    const std::vector<uint8_t> pixels = Pattern(4, 4, true);
    std::string error;
    EXPECT_FALSE(arena::writePng(dir.file("empty.png"), pixels.data(), 0, 4, &error));
    EXPECT_EQ(error, "empty picture");
    EXPECT_FALSE(arena::writePng(dir.file("null.png"), nullptr, 4, 4, &error));
    EXPECT_FALSE(std::filesystem::exists(dir.file("empty.png")));

    const std::string missing = dir.file("no-such-folder/picture.png");
    EXPECT_FALSE(arena::writePng(missing, pixels.data(), 4, 4, &error));
    EXPECT_NE(error.find("cannot write " + missing), std::string::npos) << error;
}

// --- PngWriterRendered ------------------------------------------------------------------------
TEST(PngWriterRendered, ArenaFrameIsOpaqueAndDecodesToTheCapturedPixels) {
    arena::ArenaOptions options;
    options.canvasSize = {320, 180};
    arena::Arena sim(options);
    std::string error;
    auto renderer = arena::Renderer::create(sim.gui(), options.canvasSize, &error);
    ASSERT_TRUE(renderer) << error;
    sim.paintWorld = [&sim](ImDrawList& list, const arena::Projector& projector) {
        arena::paintWorld(list, projector, sim.world());
    };
    sim.frame(true);

    arena::Image image;
    ASSERT_TRUE(renderer->capture(image));
    ASSERT_EQ(image.width, 320);
    ASSERT_EQ(image.height, 180);
    // The world has translucent parts (the net, the ball's shadow); the picture is opaque anyway.
    for (size_t i = 3; i < image.rgba.size(); i += 4) ASSERT_EQ(image.rgba[i], 255) << "byte " << i;
    // Top row first: the sky at the top is not the pitch at the bottom.
    const arena::Rgba top = image.pixel(160, 2), bottom = image.pixel(160, 178);
    EXPECT_TRUE(top.r != bottom.r || top.g != bottom.g || top.b != bottom.b);

    test_support::TempDir dir;
    const std::string file = dir.file("frame.png");
    ASSERT_TRUE(arena::writePng(file, image, &error)) << error;
    const Decoded d = Decode(file);
    EXPECT_EQ(d.channels, 3);
    EXPECT_TRUE(d.rgba == image.rgba);

    // A second capture reuses the picture's storage.
    const uint8_t* storage = image.rgba.data();
    sim.frame(true);
    ASSERT_TRUE(renderer->capture(image));
    EXPECT_EQ(image.rgba.data(), storage);
}

}  // namespace
