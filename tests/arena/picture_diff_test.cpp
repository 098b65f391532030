// Pictures compared and read back: what a golden check rests on.
//
// Index
//  - PictureCompare      a table of changes: counted, largest difference, box, tolerance, masks, alpha
//  - DifferencePicture   marks exactly the pixels the comparison counts, over grey
//  - DiffThumbnail       a single changed pixel survives the contact sheet's scaling
//  - PngReader           round trips through the writer; every unreadable file says why and what
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "arena/picture/contact_sheet.h"
#include "arena/picture/picture_diff.h"
#include "arena/picture/png_reader.h"
#include "arena/picture/png_writer.h"
#include "arena/picture/renderer.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// A picture with no two neighbours alike, so that a shifted or missed pixel shows.
arena::Image Pattern(int width, int height, bool opaque = true) {
    arena::Image image;
    image.width = width;
    image.height = height;
    // The cast comes before the multiplication, so the byte count is worked out in size_t and not
    // in int.
    image.rgba.resize(static_cast<std::size_t>(width) * height * 4);
    // Multiplies the byte's index by a large odd constant and keeps bits 13 to 20 of the product:
    // bytes 0, 1, 2 and 3 become 0, 187, 119 and 51. Nothing is random, so two calls with the same
    // arguments give the same picture.
    for (std::size_t i = 0; i < image.rgba.size(); ++i) image.rgba[i] = static_cast<uint8_t>((i * 2654435761u) >> 13);
    // Alpha is every fourth byte, from index 3. With `opaque` false it keeps the patterned values,
    // which gives the PNG round trip a translucent picture.
    if (opaque)
        for (std::size_t i = 3; i < image.rgba.size(); i += 4) image.rgba[i] = 255;
    return image;
}

// A writable reference to one byte; rows follow each other from the top, four bytes a pixel, with
// channel 3 the alpha. In a picture 40 wide, (5, 7) channel 1 is byte (7 * 40 + 5) * 4 + 1 = 1141.
// The coordinates are not checked, and resizing `rgba` would leave the reference dangling.
uint8_t& Channel(arena::Image& image, int x, int y, int c) {
    return image.rgba[(static_cast<std::size_t>(y) * image.width + x) * 4 + c];
}

// --- PictureCompare -----------------------------------------------------------------------------

struct Change {
    // `by` is an amount without a sign: the test picks the direction. It has to stay within 128
    // for the byte not to wrap.
    int x, y, channel, by;
};

// The changes, tolerance and masks go in; `pixels`, `largest` and `box` are expected back.
// `largest` also takes in differences within the tolerance, while `pixels` and `box` take in only
// those beyond it.
struct CompareCase {
    const char* name;
    std::vector<Change> changes;
    int tolerance;
    std::vector<arena::PixelRect> masks;
    std::size_t pixels;
    int largest;
    arena::PixelRect box;
};

// GoogleTest finds this by argument type and prints the case's name in place of the struct's
// bytes.
void PrintTo(const CompareCase& c, std::ostream* os) { *os << c.name; }

class PictureCompare : public testing::TestWithParam<CompareCase> {};

TEST_P(PictureCompare, CountsLargestDifferenceAndBox) {
    const CompareCase& c = GetParam();
    const arena::Image golden = Pattern(40, 30);
    arena::Image actual = golden;
    for (const Change& ch : c.changes) {
        uint8_t& v = Channel(actual, ch.x, ch.y, ch.channel);
        // Values from 128 up go down and the others go up, so neither end of the byte's range is
        // crossed: 200 changed by 40 becomes 160, and 100 becomes 140.
        v = static_cast<uint8_t>(v >= 128 ? v - ch.by : v + ch.by);  // changed by exactly `by`
    }
    const arena::PictureDifference d = arena::comparePictures(actual, golden, c.tolerance, c.masks);
    EXPECT_EQ(d.pixels, c.pixels);
    EXPECT_EQ(d.largest, c.largest);
    EXPECT_EQ(d.box.x, c.box.x);
    EXPECT_EQ(d.box.y, c.box.y);
    EXPECT_EQ(d.box.width, c.box.width);
    EXPECT_EQ(d.box.height, c.box.height);
}

// A mask's right and bottom edges lie outside it: {4, 6, 2, 2} covers columns 4 and 5 and rows 6
// and 7, so (5, 7) is hidden and (6, 8) still counts. The box includes both of its extremes:
// columns 0 to 39 and rows 0 to 29 give 40 by 30.
INSTANTIATE_TEST_SUITE_P(
    Table, PictureCompare,
    testing::Values(
        CompareCase{"Same", {}, 0, {}, 0, 0, {}},
        CompareCase{"OneChannelByOne", {{5, 7, 1, 1}}, 0, {}, 1, 1, {5, 7, 1, 1}},
        CompareCase{"WithinTolerance", {{5, 7, 1, 3}}, 3, {}, 0, 3, {}},
        CompareCase{"JustBeyondTolerance", {{5, 7, 1, 4}}, 3, {}, 1, 4, {5, 7, 1, 1}},
        CompareCase{"AlphaCounts", {{0, 0, 3, 6}}, 0, {}, 1, 6, {0, 0, 1, 1}},
        CompareCase{"BoxOverCorners", {{0, 29, 0, 9}, {39, 0, 2, 20}, {10, 10, 1, 2}}, 0, {}, 3, 20, {0, 0, 40, 30}},
        CompareCase{"TwoChangesInOnePixelCountOnce", {{3, 3, 0, 5}, {3, 3, 2, 9}}, 0, {}, 1, 9, {3, 3, 1, 1}},
        CompareCase{"MaskedAway", {{5, 7, 1, 40}}, 0, {{4, 6, 2, 2}}, 0, 0, {}},
        CompareCase{"MaskEdgeExcluded", {{6, 8, 1, 40}}, 0, {{4, 6, 2, 2}}, 1, 40, {6, 8, 1, 1}},
        CompareCase{"OneOfTwoMasked", {{5, 7, 1, 40}, {20, 20, 0, 7}}, 0, {{5, 7, 1, 1}}, 1, 7, {20, 20, 1, 1}}),
    [](const testing::TestParamInfo<CompareCase>& info) { return std::string(info.param.name); });

// --- DifferencePicture --------------------------------------------------------------------------

TEST(DifferencePicture, MarksExactlyTheCountedPixelsOverGrey) {
    const arena::Image golden = Pattern(64, 48);
    arena::Image actual = golden;
    // Flipping the top bit moves a byte by exactly 128 whatever its value, far beyond the
    // tolerance of 2.
    for (int x = 10; x < 20; ++x) Channel(actual, x, 12, 0) = static_cast<uint8_t>(Channel(actual, x, 12, 0) ^ 0x80);
    uint8_t& small = Channel(actual, 30, 30, 2);
    small = static_cast<uint8_t>(small >= 128 ? small - 2 : small + 2);                    // within tol 2
    Channel(actual, 40, 40, 1) = static_cast<uint8_t>(Channel(actual, 40, 40, 1) ^ 0x80);  // masked
    const std::vector<arena::PixelRect> masks{{38, 38, 5, 5}};
    const arena::Image diff = arena::differencePicture(actual, golden, 2, masks);
    ASSERT_EQ(diff.width, 64);
    ASSERT_EQ(diff.height, 48);
    std::size_t marked = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            const arena::Rgba p = diff.pixel(x, y);
            // A grey has equal channels, so it cannot be mistaken for this colour.
            const bool isMark = p.r == 255 && p.g == 0 && p.b == 255 && p.a == 255;
            marked += isMark;
            EXPECT_EQ(isMark, y == 12 && x >= 10 && x < 20) << x << "," << y;
            if (!isMark) {
                EXPECT_TRUE(p.r == p.g && p.g == p.b && p.a == 255) << x << "," << y;
                // Brightness tells the mask apart: unmarked pixels outside it are at least 160,
                // those inside it are below.
                EXPECT_EQ(p.r >= 160, !masks[0].contains(x, y)) << "masks are darker: " << x << "," << y;
            }
        }
    // Ten pixels, columns 10 to 19 of row 12; the picture and the count must agree on the same
    // tolerance and masks.
    EXPECT_EQ(marked, arena::comparePictures(actual, golden, 2, masks).pixels);
}

TEST(DiffThumbnail, ASingleMarkedPixelSurvivesScaling) {
    const arena::Image golden = Pattern(1920, 1080);
    arena::Image actual = golden;
    // Inverting the byte turns v into 255 - v, an odd difference and so never zero: with tolerance
    // 0 the pixel is sure to count.
    Channel(actual, 1234, 567, 0) = static_cast<uint8_t>(Channel(actual, 1234, 567, 0) ^ 0xFF);
    const arena::Image diff = arena::differencePicture(actual, golden, 0);
    const arena::Image plain = arena::contactSheetThumbnail(diff);
    const arena::Image kept = arena::contactSheetThumbnail(diff, &arena::kDifferenceColour);
    auto marks = [](const arena::Image& image) {
        int n = 0;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x) {
                const arena::Rgba p = image.pixel(x, y);
                n += p.r == 255 && p.g == 0 && p.b == 255;
            }
        return n;
    };
    EXPECT_EQ(marks(plain), 0) << "averaged away without `keep`";
    EXPECT_EQ(marks(kept), 1);
    // The mark has to land where its pixel scales to, in a thumbnail of 600 by 338: 1234 * 600 /
    // 1920 is column 385 and 567 * 338 / 1080 is row 177.
    EXPECT_EQ(kept.pixel(1234 * 600 / 1920, 567 * 338 / 1080).g, 0);
}

// --- PngReader ----------------------------------------------------------------------------------

TEST(PngReader, ReadsBackWhatTheWriterWrote) {
    test_support::TempDir temp;
    for (const bool opaque : {true, false}) {
        const arena::Image written = Pattern(37, 21, opaque);
        const std::string file = temp.file(opaque ? "opaque.png" : "translucent.png");
        ASSERT_TRUE(arena::writePng(file, written));
        arena::Image read;
        std::string why;
        ASSERT_TRUE(arena::readPng(file, read, &why)) << why;
        EXPECT_EQ(read.width, 37);
        EXPECT_EQ(read.height, 21);
        EXPECT_TRUE(read.rgba == written.rgba) << (opaque ? "opaque" : "translucent");
    }
}

// `name` selects how the test makes the file, and `says` is a part of the message expected for it.
struct BadFileCase {
    const char* name;
    const char* says;
};

void PrintTo(const BadFileCase& c, std::ostream* os) { *os << c.name; }

class PngReaderRefuses : public testing::TestWithParam<BadFileCase> {};

TEST_P(PngReaderRefuses, SaysWhyAndNamesTheFile) {
    test_support::TempDir temp;
    const std::string good = temp.file("good.png");
    ASSERT_TRUE(arena::writePng(good, Pattern(64, 64)));
    const std::string bytes = test_support::readFile(good);
    const std::string name = GetParam().name;
    const fs::path file = temp.path / "golden.png";
    // A name without a branch here creates nothing, which is what "Missing" relies on. Each stream
    // is a temporary, closed at the end of its statement, so the bytes are on disk before the
    // reader opens the file.
    if (name == "Folder") fs::create_directory(file);
    else if (name == "Text") std::ofstream(file) << "not a picture at all\n";
    else if (name == "Empty") std::ofstream(file, std::ios::binary).flush();
    else if (name == "Truncated") std::ofstream(file, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    else if (name == "SignatureOnly") std::ofstream(file, std::ios::binary) << bytes.substr(0, 8);
    else if (name == "BadData") {
        std::string broken = bytes;
        // Damage starts at byte 100 and stops 20 bytes before the end, so the signature, the
        // header chunk and the closing IEND chunk stay whole and the fault lies between them. XOR
        // with a nonzero value changes each byte it touches.
        for (std::size_t i = 100; i < broken.size() - 20; i += 7) broken[i] = static_cast<char>(broken[i] ^ 0x5A);
        std::ofstream(file, std::ios::binary) << broken;
    }
    arena::Image read;
    std::string why;
    EXPECT_FALSE(arena::readPng(file.string(), read, &why));
    EXPECT_NE(why.find(file.string()), std::string::npos) << why;
    EXPECT_NE(why.find(GetParam().says), std::string::npos) << why;
}

// The texts are matched as substrings, so "damaged" also accepts the longer "damaged or cut-short"
// wording.
INSTANTIATE_TEST_SUITE_P(Table, PngReaderRefuses,
                         testing::Values(BadFileCase{"Missing", "no such file"}, BadFileCase{"Folder", "a folder"},
                                         BadFileCase{"Text", "not a PNG file"}, BadFileCase{"Empty", "empty file"},
                                         BadFileCase{"SignatureOnly", "damaged"},
                                         BadFileCase{"Truncated", "damaged or cut-short"},
                                         BadFileCase{"BadData", "damaged"}),
                         [](const testing::TestParamInfo<BadFileCase>& info) { return std::string(info.param.name); });

}  // namespace
