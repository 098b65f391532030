// The run as a video, through ffmpeg.
//
// Index
//  - videoRefusal
//  - VideoRecorder: start, due, add, finish; abandon
#include "arena/scenario/video_recorder.h"

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "arena/base/files.h"
#include "arena/base/text.h"
#include "arena/platform/platform.h"

namespace arena {

namespace fs = std::filesystem;

namespace {

// How long ffmpeg may take to finish once its input has ended (it holds a few frames at most).
constexpr int kFinishMs = 120 * 1000;

// A frame time that is a whole number of video frames, allowing for the rounding of sums of frame
// lengths (1/120 s is not a binary fraction).
constexpr double kSlack = 1e-6;

std::string readLog(const std::string& file) {
    std::string text = fileText(file);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return forTerminal(text, 2000);
}

}  // namespace

std::string videoRefusal() {
    if (platform::findProgram("ffmpeg").empty())
        return "--video needs ffmpeg, which is not installed here (Debian's package \"ffmpeg\"; "
               "scripts/install-deps installs it)";
    return {};
}

VideoRecorder::~VideoRecorder() { abandon(); }

void VideoRecorder::abandon() {
    if (running()) platform::finishFedChild(child_, 0);
    std::error_code ec;
    if (!partFile_.empty()) fs::remove(partFile_, ec);
    if (!logFolder_.empty()) fs::remove_all(logFolder_, ec);
    partFile_.clear();
    logFolder_.clear();
}

bool VideoRecorder::start(const std::string& outDir, Vector2 pictureSize, const VideoOptions& options,
                          std::string* error) {
    fps_ = options.fps;
    size_ = pictureSize;
    file_ = (fs::path(outDir) / kVideoName).string();
    partFile_ = file_ + ".part";
    logFolder_ = platform::makeTempFolder("arena-video-");
    if (logFolder_.empty()) {
        if (error) *error = "cannot make a temporary folder for the encoder's messages";
        return false;
    }
    logFile_ = (fs::path(logFolder_) / "ffmpeg.log").string();
    std::error_code ec;
    fs::remove(partFile_, ec);  // an entry left there (a link too) goes; ffmpeg creates the file anew
    char rate[32];
    std::snprintf(rate, sizeof rate, "%.9g", fps_);
    std::vector<std::string> argv = {
        "ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin",
        "-f", "rawvideo", "-pix_fmt", "rgba",
        "-s", std::to_string(size_.X) + "x" + std::to_string(size_.Y), "-r", rate, "-i", "pipe:0"};
    const Vector2 out = options.size.X > 0 ? options.size : size_;
    if (out.X != size_.X || out.Y != size_.Y)
        argv.insert(argv.end(), {"-vf", "scale=" + std::to_string(out.X) + ":" + std::to_string(out.Y) + ":flags=area"});
    // VP9 in real-time mode: several times faster than VP8 here at a similar size, and sharp enough
    // for text at its bit rate. yuv420p is what browsers play.
    argv.insert(argv.end(), {"-c:v", "libvpx-vp9", "-deadline", "realtime", "-cpu-used", "8", "-row-mt", "1",
                             "-b:v", "4M", "-pix_fmt", "yuv420p", "-an", "-f", "webm", partFile_});
    std::string why;
    if (!platform::startFedChild(argv, logFile_, child_, &why)) {
        if (error) *error = "cannot start ffmpeg: " + why;
        abandon();
        return false;
    }
    return true;
}

bool VideoRecorder::due(double time) const {
    return running() && static_cast<double>(written_ + 1) / fps_ <= time + kSlack;
}

bool VideoRecorder::write(const Image& picture, std::string* error) {
    std::string why;
    if (platform::feedChild(child_, picture.rgba.data(), picture.rgba.size(), &why)) {
        ++written_;
        return true;
    }
    platform::finishFedChild(child_, 1000);
    const std::string said = readLog(logFile_);
    if (error) *error = "the video encoder failed: " + why + (said.empty() ? std::string() : ": " + said);
    abandon();
    return false;
}

bool VideoRecorder::add(const Image& picture, double time, std::string* error) {
    if (!running()) return false;
    if (picture.width != size_.X || picture.height != size_.Y) {
        if (error) *error = "a picture of another size than the video's";
        return false;
    }
    while (due(time))
        if (!write(picture, error)) return false;
    last_ = picture;
    return true;
}

bool VideoRecorder::finish(double time, std::string* error) {
    if (!running()) return false;
    // The last picture stands until the run's end: the video lasts as long as the run's game time.
    const int total = static_cast<int>(std::lround(time * fps_));
    while (written_ < total && !last_.rgba.empty())
        if (!write(last_, error)) return false;
    const int status = platform::finishFedChild(child_, kFinishMs);
    const std::string said = readLog(logFile_);
    std::error_code ec;
    if (status != 0 || written_ == 0) {
        if (error)
            *error = written_ == 0 ? "the run showed no frame to make a video of"
                                   : "the video encoder failed" +
                                         (status < 0 ? std::string(" (it was stopped or ended by a signal)")
                                                     : " with exit status " + std::to_string(status)) +
                                         (said.empty() ? std::string() : ": " + said);
        abandon();
        return false;
    }
    // A rename replaces whatever is at the video's name (a link itself, not what it points to).
    fs::rename(partFile_, file_, ec);
    if (ec) {
        if (error) *error = "cannot write " + file_ + ": " + ec.message();
        abandon();
        return false;
    }
    partFile_.clear();
    abandon();
    return true;
}

}  // namespace arena
