// The video recorder with the real ffmpeg: pictures handed over by swapping buffers and written by a
// thread of its own come out in the run's order, each for as many video frames as it stood, none
// reused before it was written; a recorder dropped in the middle stops its encoder and leaves no file.
//
// Index
//  - VideoRecorderOrder    distinct pictures, more than the recorder holds, held for 1 to 4 frames;
//                          the decoded video shows each for as long as it stood
//  - VideoRecorderDropped  dropped while pictures are queued: no video, no partial file, no hang
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "arena/platform/fed_child.h"
#include "arena/scenario/video_recorder.h"
#include "support/files.h"
#include "support/module_tools.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

constexpr int kSide = 64;

// A picture of one colour; picture k of a run gets a colour of its own, far from the others'.
arena::Rgba ColourOf(int k) {
    const auto level = [](int v) { return static_cast<uint8_t>(v % 5 * 60); };
    return {level(k), level(k / 5 + 1), level(k / 25 + 2), 255};
}

void Fill(arena::Image& picture, arena::Rgba c) {
    picture.width = kSide;
    picture.height = kSide;
    picture.rgba.resize(static_cast<size_t>(kSide) * kSide * 4);
    for (size_t i = 0; i < picture.rgba.size(); i += 4) {
        picture.rgba[i] = c.r;
        picture.rgba[i + 1] = c.g;
        picture.rgba[i + 2] = c.b;
        picture.rgba[i + 3] = c.a;
    }
}

// The decoded video's frames, as RGBA; empty when ffmpeg cannot decode it.
std::vector<arena::Image> Decode(const fs::path& video, const test_support::TempDir& dir) {
    const std::string raw = dir.file("frames.rgba");
    if (test_support::RunProgram("/usr/bin/ffmpeg",
                                 {"-v", "error", "-nostdin", "-i", video.string(), "-f", "rawvideo", "-pix_fmt", "rgba",
                                  "-y", raw},
                                 dir.file("decode.out"), dir.file("decode.err"), 120) != 0)
        return {};
    const std::string bytes = test_support::readFile(raw);
    const size_t frameBytes = static_cast<size_t>(kSide) * kSide * 4;
    std::vector<arena::Image> frames;
    for (size_t at = 0; at + frameBytes <= bytes.size(); at += frameBytes) {
        arena::Image f;
        f.width = f.height = kSide;
        f.rgba.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                      bytes.begin() + static_cast<std::ptrdiff_t>(at + frameBytes));
        frames.push_back(std::move(f));
    }
    return frames;
}

bool Near(arena::Rgba a, arena::Rgba b) {
    // VP9 at the recorder's bit rate keeps a flat picture within a few levels; the colours of two
    // pictures are 60 levels apart in at least one channel.
    const auto close = [](int x, int y) { return std::abs(x - y) <= 12; };
    return close(a.r, b.r) && close(a.g, b.g) && close(a.b, b.b);
}

class VideoRecorderPosix : public testing::Test {
protected:
    void SetUp() override {
        if (arena::platform::findProgram("ffmpeg").empty()) GTEST_SKIP() << "ffmpeg is not installed";
    }
};

// --- VideoRecorderOrder -------------------------------------------------------------------------

TEST_F(VideoRecorderPosix, EveryPictureStandsInOrderForItsFrames) {
    test_support::TempDir dir;
    arena::VideoRecorder video;
    std::string why;
    ASSERT_TRUE(video.start(dir.path.string(), {kSide, kSide}, {30.0, {0, 0}}, &why)) << why;

    // Picture k ends the arena frame at video frame `ends[k]` (in thirtieths of a second); the plain
    // rule of the recorder: video frame j shows the first picture that ends at or after (j + 1) / 30.
    const std::vector<int> ends = {1, 3, 4, 8, 9, 10, 11, 14, 15, 16, 17, 18, 20, 21, 25, 26};
    ASSERT_GT(ends.size(), arena::VideoRecorder::kHeldPictures * 2) << "the pool's buffers come round again";
    const int total = 28;  // the run ends here: the last picture stands to the end
    std::vector<int> expected;
    for (int j = 0; j < total; ++j) {
        size_t k = 0;
        while (k + 1 < ends.size() && ends[k] < j + 1) ++k;
        expected.push_back(static_cast<int>(k));
    }

    arena::Image picture;
    for (size_t k = 0; k < ends.size(); ++k) {
        Fill(picture, ColourOf(static_cast<int>(k)));  // into whatever buffer the recorder handed back
        ASSERT_TRUE(video.add(picture, ends[k] / 30.0, &why)) << why;
    }
    ASSERT_TRUE(video.finish(total / 30.0, &why)) << why;
    EXPECT_EQ(video.frames(), total);

    const std::vector<arena::Image> frames = Decode(dir.path / arena::kVideoName, dir);
    ASSERT_EQ(frames.size(), static_cast<size_t>(total)) << test_support::readFile(dir.path / "decode.err");
    for (int j = 0; j < total; ++j) {
        const arena::Rgba shown = frames[static_cast<size_t>(j)].pixel(kSide / 2, kSide / 2);
        const arena::Rgba want = ColourOf(expected[static_cast<size_t>(j)]);
        EXPECT_TRUE(Near(shown, want)) << "video frame " << j << " shows (" << int(shown.r) << ", " << int(shown.g)
                                       << ", " << int(shown.b) << "), picture " << expected[static_cast<size_t>(j)]
                                       << " is (" << int(want.r) << ", " << int(want.g) << ", " << int(want.b) << ")";
    }
}

// --- VideoRecorderDropped -----------------------------------------------------------------------

TEST_F(VideoRecorderPosix, ADroppedRecorderLeavesNoVideo) {
    test_support::TempDir dir;
    {
        arena::VideoRecorder video;
        std::string why;
        ASSERT_TRUE(video.start(dir.path.string(), {kSide, kSide}, {30.0, {0, 0}}, &why)) << why;
        arena::Image picture;
        for (int k = 0; k < 8; ++k) {
            Fill(picture, ColourOf(k));
            ASSERT_TRUE(video.add(picture, (k + 1) * 4 / 30.0, &why)) << why;
        }
    }
    EXPECT_FALSE(fs::exists(dir.path / arena::kVideoName));
    EXPECT_FALSE(fs::exists(dir.path / (std::string(arena::kVideoName) + ".part")));
}

}  // namespace
