// The video recorder with the real ffmpeg: pictures handed over by swapping buffers and written by a
// thread of its own come out in the run's order, each for as many video frames as it stood, none
// reused before it was written; a recorder dropped in the middle stops its encoder and leaves no file.
//
// Index
//  - VideoRecorderOrder    distinct pictures, more than the recorder holds, held for 1 to 4 frames,
//                          some of them repeated; the decoded video shows each for as long as it stood
//  - VideoStreamAsFrames   the recorder's stream (each picture once, with its time) gives the encoder
//                          exactly the frames that every picture written for each of its frames gave
//  - VideoRecorderDropped  dropped while pictures are queued: no video, no partial file, no hang
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>

#include "arena/platform/fed_child.h"
#include "arena/scenario/matroska_frames.h"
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
    // A frame that draws what the last one drew hands over no picture (repeat): those are marked by
    // the picture before them again.
    const std::vector<int> ends = {1, 3, 4, 5, 8, 9, 10, 11, 12, 14, 15, 16, 17, 18, 19, 20, 21, 23, 25, 26};
    const std::vector<int> shows = {0, 1, 2, 2, 3, 4, 5, 6, 6, 7, 8, 9, 10, 11, 11, 12, 13, 13, 14, 15};
    ASSERT_GT(ends.size(), arena::VideoRecorder::kHeldPictures * 2) << "the pool's buffers come round again";
    const int total = 28;  // the run ends here: the last picture stands to the end
    std::vector<int> expected;
    for (int j = 0; j < total; ++j) {
        size_t k = 0;
        while (k + 1 < ends.size() && ends[k] < j + 1) ++k;
        expected.push_back(shows[k]);
    }

    arena::Image picture;
    for (size_t k = 0; k < ends.size(); ++k) {
        if (k > 0 && shows[k] == shows[k - 1]) {
            ASSERT_TRUE(video.repeat(ends[k] / 30.0, &why)) << why;
            continue;
        }
        Fill(picture, ColourOf(shows[k]));  // into whatever buffer the recorder handed back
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

// --- VideoStreamAsFrames ------------------------------------------------------------------------

// Pictures of noise, so that every colour conversion (chroma averaged over 2x2 pixels) is exercised.
std::vector<arena::Image> NoisyPictures(int count, Vector2 size) {
    std::mt19937 random(7);
    std::vector<arena::Image> pictures(static_cast<size_t>(count));
    for (arena::Image& p : pictures) {
        p.width = size.X;
        p.height = size.Y;
        p.rgba.resize(static_cast<size_t>(size.X) * size.Y * 4);
        for (size_t i = 0; i < p.rgba.size(); ++i) p.rgba[i] = i % 4 == 3 ? 255 : static_cast<uint8_t>(random());
    }
    return pictures;
}

// The frames' checksums ffmpeg gives its encoder (yuv420p), from `input` options up to the encoder.
std::string EncoderFrames(const std::vector<std::string>& input, const test_support::TempDir& dir, const char* name) {
    std::vector<std::string> args = {"-v", "error", "-nostdin"};
    args.insert(args.end(), input.begin(), input.end());
    const std::string sums = (dir.path / (std::string(name) + ".framemd5")).string();
    args.insert(args.end(), {"-pix_fmt", "yuv420p", "-c:v", "rawvideo", "-f", "framemd5", "-y", sums});
    if (test_support::RunProgram("/usr/bin/ffmpeg", args, (dir.path / (std::string(name) + ".out")).string(),
                                 (dir.path / (std::string(name) + ".err")).string(), 120) != 0)
        return "ffmpeg failed: " + test_support::readFile((dir.path / (std::string(name) + ".err")).string());
    std::string lines;
    std::istringstream in(test_support::readFile(sums));
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#') lines += line + "\n";
    return lines;
}

struct StreamCase {
    const char* name;
    double fps;
    Vector2 size;  // the video's; 0x0: the pictures'
};

class VideoStreamAsFrames : public VideoRecorderPosix, public testing::WithParamInterface<StreamCase> {};

// The oracle is what the encoder was fed before the stream: every picture written again for each
// video frame it stands for, as raw RGBA at the video's rate.
TEST_P(VideoStreamAsFrames, GiveTheEncoderTheFramesEveryPictureWrittenForEachFrameGave) {
    const StreamCase c = GetParam();
    test_support::TempDir dir;
    const Vector2 pictureSize{96, 64};
    const std::vector<arena::Image> pictures = NoisyPictures(6, pictureSize);
    const std::vector<int> firstFrames = {0, 1, 4, 5, 11, 12};  // picture k from firstFrames[k] on
    const int total = 20;                                       // the last picture is given again at frame 19

    std::ofstream stream(dir.file("stream.mkv"), std::ios::binary);
    std::ofstream raw(dir.file("frames.rgba"), std::ios::binary);
    const auto write = [](std::ofstream& out, const std::string& bytes) {
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    };
    write(stream, arena::matroskaHead(pictureSize, c.fps));
    for (size_t k = 0; k < pictures.size(); ++k) {
        const std::string pixels(pictures[k].rgba.begin(), pictures[k].rgba.end());
        write(stream, arena::matroskaFrame(firstFrames[k], c.fps, pixels.size()) + pixels);
        const int until = k + 1 < pictures.size() ? firstFrames[k + 1] : total;
        for (int j = firstFrames[k]; j < until; ++j) write(raw, pixels);
    }
    const std::string last(pictures.back().rgba.begin(), pictures.back().rgba.end());
    write(stream, arena::matroskaFrame(total - 1, c.fps, last.size()) + last);
    stream.close();
    raw.close();

    std::vector<std::string> input = arena::encoderInput({c.fps, c.size}, pictureSize);
    for (std::string& a : input)
        if (a == "pipe:0") a = dir.file("stream.mkv");
    char rate[32];
    std::snprintf(rate, sizeof rate, "%.9g", c.fps);
    std::vector<std::string> oracle = {"-f",    "rawvideo", "-pix_fmt", "rgba", "-s",
                                       "96x64", "-r",       rate,       "-i",   dir.file("frames.rgba")};
    if (c.size.X > 0)
        oracle.insert(oracle.end(),
                      {"-vf", "scale=" + std::to_string(c.size.X) + ":" + std::to_string(c.size.Y) + ":flags=area"});

    const std::string want = EncoderFrames(oracle, dir, "oracle");
    ASSERT_EQ(std::count(want.begin(), want.end(), '\n'), total) << want;
    EXPECT_EQ(EncoderFrames(input, dir, "stream"), want);
}

INSTANTIATE_TEST_SUITE_P(Rates, VideoStreamAsFrames,
                         testing::Values(StreamCase{"at30", 30.0, {0, 0}}, StreamCase{"at24", 24.0, {0, 0}},
                                         StreamCase{"at240", 240.0, {0, 0}}, StreamCase{"at12_5", 12.5, {0, 0}},
                                         StreamCase{"scaled", 30.0, {48, 32}}),
                         [](const testing::TestParamInfo<StreamCase>& info) { return info.param.name; });

}  // namespace
