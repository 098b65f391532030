// The run as a video: `arena run --video` writes run.webm beside the report.
//
// Index
//  - VideoOptions    rate and size
//  - videoRefusal    why this machine cannot make one (said at the start of the run), or empty
//  - VideoRecorder   pictures at the video's rate of game time, piped into ffmpeg
//
// Frames are taken at the video's rate, not at every arena frame: video frame k (k = 0, 1, ...) is
// the first arena frame that ends at or after game time (k + 1) / rate, so a moment t of the run is
// at t seconds into the video. Game time that passes without a painted frame (GUI steps run their
// frames unpainted) repeats the last picture. ffmpeg encodes VP9 in its real-time mode into a
// file of its own name beside the video, which is renamed into place when it is whole: a run that
// dies leaves no half video under the video's name, and nothing is written through a link.
#pragma once

#include <string>

#include "arena/picture/image.h"
#include "host/types.h"
#include "arena/platform/fed_child.h"

namespace arena {

inline constexpr const char* kVideoName = "run.webm";

struct VideoOptions {
    double fps = 30.0;       // frames per second of game time
    Vector2 size{0, 0};      // 0x0: the run's picture size
};

// Why `arena run --video` cannot work here (no ffmpeg: names the Debian package), or empty.
std::string videoRefusal();

class VideoRecorder {
public:
    VideoRecorder() = default;
    ~VideoRecorder();  // an encoder still running is stopped, its partial file removed
    VideoRecorder(const VideoRecorder&) = delete;
    VideoRecorder& operator=(const VideoRecorder&) = delete;

    // Starts ffmpeg for pictures of `pictureSize`, writing `outDir`/run.webm. False with why.
    bool start(const std::string& outDir, Vector2 pictureSize, const VideoOptions& options, std::string* error);
    bool running() const { return child_.id >= 0; }

    // Whether an arena frame that ends at game time `time` is to be painted and handed to add().
    bool due(double time) const;
    // The picture of the arena frame that ended at `time`: written for every video frame due by
    // then. False with why when the encoder fails (the video is then lost; the run goes on).
    bool add(const Image& picture, double time, std::string* error);
    // The run ended at game time `time`: the last picture is held to the end, the encoder finishes
    // and the file takes its name. False with why (ffmpeg's own words).
    bool finish(double time, std::string* error);

    int frames() const { return written_; }
    double fps() const { return fps_; }

private:
    bool write(const Image& picture, std::string* error);
    void abandon();

    platform::FedChild child_;
    std::string file_, partFile_, logFile_, logFolder_;
    Vector2 size_{0, 0};
    double fps_ = 30.0;
    int written_ = 0;
    Image last_;
};

}  // namespace arena
