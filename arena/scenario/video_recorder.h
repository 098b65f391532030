// The run as a video: `arena run --video` writes run.webm beside the report.
//
// Index
//  - VideoOptions    rate and size
//  - encoderInput    ffmpeg's options for the recorder's stream, up to the encoder
//  - videoRefusal    why this machine cannot make one (said at the start of the run), or empty
//  - VideoRecorder   pictures at the video's rate of game time, piped into ffmpeg by a thread of
//                    its own
//
// Frames are taken at the video's rate, not at every arena frame: video frame k (k = 0, 1, ...) is
// the first arena frame that ends at or after game time (k + 1) / rate, so a moment t of the run is
// at t seconds into the video. Game time that passes without a painted frame (GUI steps run their
// frames unpainted) repeats the last picture. ffmpeg encodes VP9 in its real-time mode into a
// file of its own name beside the video, which is renamed into place when it is whole: a run that
// dies leaves no half video under the video's name, and nothing is written through a link.
//
// The pictures go into the pipe from a writer thread, so that the run renders its next frames while
// ffmpeg takes the last ones: the run waits for the encoder only when kInFlight pictures are
// queued. The pictures travel by swapping buffers, never by copying them, and a frame that draws
// what the last one drew is not drawn again: its picture is the last one (repeat). A picture crosses
// the pipe once, with the time of its first video frame (matroska_frames.h); ffmpeg's fps filter
// repeats it for the frames it stands for, after converting it once.
#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "arena/picture/draw_print.h"
#include "arena/picture/image.h"
#include "arena/platform/fed_child.h"
#include "host/types.h"

namespace arena {

inline constexpr const char* kVideoName = "run.webm";

struct VideoOptions {
    double fps = 30.0;   // frames per second of game time
    Vector2 size{0, 0};  // 0x0: the run's picture size
};

// ffmpeg's options for reading what the recorder writes (pictures of `pictureSize`) up to the
// encoder: yuv420p frames at the video's rate and size.
std::vector<std::string> encoderInput(const VideoOptions& options, Vector2 pictureSize);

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
    // then. Its pixels are taken: `picture` is left with a buffer the recorder is done with (empty
    // at first), which the next capture draws into without allocating. False with why when the
    // encoder fails (the video is then lost; the run goes on).
    bool add(Image& picture, double time, std::string* error);
    // The arena frame that ended at `time` draws what the last picture shows (DrawDataPrint): that
    // picture again, for every video frame due by then, without drawing it. False when there is no
    // picture yet (nothing is written: the frame is to be captured and added), or with why when the
    // encoder fails.
    bool repeat(double time, std::string* error);
    // What the last picture was drawn from, for telling whether a frame draws it again.
    DrawDataPrint& lastDrawing() { return lastDrawing_; }
    // The run ended at game time `time`: the last picture is held to the end, the encoder finishes
    // and the file takes its name. False with why (ffmpeg's own words).
    bool finish(double time, std::string* error);

    int frames() const { return written_; }
    double fps() const { return fps_; }

    // Pictures queued for the encoder at most: enough to keep the pipe full while the next frame
    // renders, few enough that memory stays small (8 MB each at 1920x1080).
    static constexpr std::size_t kInFlight = 3;
    // Pictures the recorder holds at most: those queued, the one being written and the last one.
    static constexpr std::size_t kHeldPictures = kInFlight + 2;

private:
    using Picture = std::shared_ptr<Image>;
    struct Job {
        Picture picture;
        int frame = 0;  // the first video frame it stands for
    };

    bool queue(Picture picture, int copies, std::string* error);
    bool failed(std::string* error);
    void writeFrames();  // the writer thread
    void stopWriter();
    void abandon();

    platform::FedChild child_;
    std::string file_, partFile_, logFile_, logFolder_;
    Vector2 size_{0, 0};
    double fps_ = 30.0;
    int written_ = 0;        // video frames handed to the writer (a repeat hands over no picture)
    int sentFrame_ = -1;     // the video frame of the last picture queued
    bool lastSent_ = false;  // whether last_ is the picture last queued
    Picture last_;           // the picture of the latest frame, held until the run's end
    DrawDataPrint lastDrawing_;

    // Shared with the writer thread, under mutex_.
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Job> jobs_;
    std::vector<Picture> pool_;  // every picture made; one only the pool holds is free for reuse
    bool closing_ = false;
    std::string writeError_;  // set once the encoder stopped reading
    std::thread writer_;
};

}  // namespace arena
