// The run as a video, through ffmpeg.
//
// Index
//  - videoRefusal
//  - VideoRecorder: start, due; abandon
//  - the writer thread: writeFrames, stopWriter, failed, queue
//  - add, repeat, finish
#include "arena/scenario/video_recorder.h"

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "arena/base/files.h"
#include "arena/base/text.h"
#include "arena/platform/platform.h"
#include "arena/scenario/matroska_frames.h"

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

// Where ffmpeg is, looked up once: the run asks before the module loads, so a plugin that changes
// PATH cannot take the encoder away.
const std::string& encoderPath() {
    static const std::string path = platform::findProgram("ffmpeg");
    return path;
}

}  // namespace

std::string videoRefusal() {
    if (encoderPath().empty())
        return "--video needs ffmpeg, which is not installed here (Debian's package \"ffmpeg\"; "
               "scripts/install-deps installs it)";
    return {};
}

std::vector<std::string> encoderInput(const VideoOptions& options, Vector2 pictureSize) {
    char rate[32];
    std::snprintf(rate, sizeof rate, "%.9g", options.fps);
    // Each picture comes once, at its first video frame; the fps filter repeats it for the frames it
    // stands for, after the colour conversion (format), so a repeat costs neither the pipe nor that.
    std::string filters = "format=yuv420p,fps=" + std::string(rate);
    const Vector2 out = options.size.X > 0 ? options.size : pictureSize;
    if (out.X != pictureSize.X || out.Y != pictureSize.Y)
        filters = "scale=" + std::to_string(out.X) + ":" + std::to_string(out.Y) + ":flags=area," + filters;
    return {"-f", "matroska", "-i", "pipe:0", "-vf", filters};
}

VideoRecorder::~VideoRecorder() { abandon(); }

// Trap: the writer may be blocked in a write to the pipe; killing ffmpeg makes that write fail, and
// only then can the thread be joined. The pipe is closed after the join, never under a write.
void VideoRecorder::abandon() {
    if (writer_.joinable()) {
        platform::stopFedChild(child_);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            closing_ = true;
            jobs_.clear();
        }
        changed_.notify_all();
        writer_.join();
    }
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
    std::vector<std::string> argv = {encoderPath().empty() ? std::string("ffmpeg") : encoderPath(), "-hide_banner",
                                     "-loglevel", "error", "-nostdin"};
    const std::vector<std::string> input = encoderInput(options, size_);
    argv.insert(argv.end(), input.begin(), input.end());
    // VP9 in real-time mode: several times faster than VP8 here at a similar size, and sharp enough
    // for text at its bit rate. yuv420p is what browsers play.
    argv.insert(argv.end(), {"-c:v", "libvpx-vp9", "-deadline", "realtime", "-cpu-used", "8", "-row-mt", "1", "-b:v",
                             "4M", "-pix_fmt", "yuv420p", "-an", "-f", "webm", partFile_});
    std::string why;
    if (!platform::startFedChild(argv, logFile_, child_, &why)) {
        if (error) *error = "cannot start ffmpeg: " + why;
        abandon();
        return false;
    }
    closing_ = false;
    writeError_.clear();
    writer_ = std::thread(&VideoRecorder::writeFrames, this);
    return true;
}

bool VideoRecorder::due(double time) const {
    return running() && static_cast<double>(written_ + 1) / fps_ <= time + kSlack;
}

// --- the writer thread ---------------------------------------------------------------------------

void VideoRecorder::writeFrames() {
    std::string why;
    const std::string head = matroskaHead(size_, fps_);
    if (!platform::feedChild(child_, head.data(), head.size(), &why)) {
        std::lock_guard<std::mutex> lock(mutex_);
        writeError_ = why;
        jobs_.clear();
        return;
    }
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [&] { return !jobs_.empty() || closing_; });
            if (jobs_.empty()) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        changed_.notify_all();  // room in the queue
        const std::string frame = matroskaFrame(job.frame, fps_, job.picture->rgba.size());
        bool ok = platform::feedChild(child_, frame.data(), frame.size(), &why) &&
                  platform::feedChild(child_, job.picture->rgba.data(), job.picture->rgba.size(), &why);
        {
            // Dropped under the lock: the run reuses a picture once only its pool holds it, and the
            // lock orders this thread's reads of the pixels before the run's next writes to them.
            std::lock_guard<std::mutex> lock(mutex_);
            job.picture.reset();
            if (!ok) {
                writeError_ = why;
                jobs_.clear();
            }
        }
        changed_.notify_all();
        if (!ok) return;
    }
}

void VideoRecorder::stopWriter() {
    if (!writer_.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        closing_ = true;
    }
    changed_.notify_all();
    writer_.join();
}

// Whether the writer found the encoder gone; then the video is lost, with ffmpeg's own words.
bool VideoRecorder::failed(std::string* error) {
    std::string why;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        why = writeError_;
    }
    if (why.empty()) return false;
    stopWriter();
    platform::finishFedChild(child_, 1000);
    const std::string said = readLog(logFile_);
    if (error) *error = "the video encoder failed: " + why + (said.empty() ? std::string() : ": " + said);
    abandon();
    return true;
}

bool VideoRecorder::queue(Picture picture, int copies, std::string* error) {
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return jobs_.size() < kInFlight || !writeError_.empty(); });
        if (writeError_.empty()) jobs_.push_back({std::move(picture), written_});
    }
    changed_.notify_all();
    if (failed(error)) return false;
    sentFrame_ = written_;
    written_ += copies;
    return true;
}

// --- add, repeat, finish ---------------------------------------------------------------------------------

bool VideoRecorder::add(Image& picture, double time, std::string* error) {
    if (!running()) return false;
    if (failed(error)) return false;
    if (picture.width != size_.X || picture.height != size_.Y) {
        if (error) *error = "a picture of another size than the video's";
        return false;
    }
    int copies = 0;
    while (static_cast<double>(written_ + copies + 1) / fps_ <= time + kSlack) ++copies;
    // A picture of the pool that neither the queue, the writer nor last_ holds; a new one while the
    // pool is smaller than what can be held at once.
    Picture free;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        auto unused = [&] {
            for (const Picture& p : pool_)
                if (p.use_count() == 1) return p;
            return Picture();
        };
        changed_.wait(lock, [&] { return (free = unused()) || pool_.size() < kHeldPictures || !writeError_.empty(); });
        if (!free && writeError_.empty()) free = pool_.emplace_back(std::make_shared<Image>());
    }
    if (failed(error)) return false;
    std::swap(free->rgba, picture.rgba);
    std::swap(free->width, picture.width);
    std::swap(free->height, picture.height);
    last_ = free;
    lastSent_ = copies > 0;
    return copies == 0 || queue(std::move(free), copies, error);
}

bool VideoRecorder::repeat(double time, std::string* error) {
    if (!running() || !last_) return false;
    if (failed(error)) return false;
    int copies = 0;
    while (static_cast<double>(written_ + copies + 1) / fps_ <= time + kSlack) ++copies;
    if (copies == 0) return true;
    // The last picture may still be queued or being written: a second job only reads it too.
    if (!lastSent_) {
        lastSent_ = true;
        return queue(last_, copies, error);
    }
    // The encoder has the picture already: its frames follow from the time of the next one.
    written_ += copies;
    return true;
}

bool VideoRecorder::finish(double time, std::string* error) {
    if (!running()) return false;
    // The last picture stands until the run's end: the video lasts as long as the run's game time.
    const int total = static_cast<int>(std::lround(time * fps_));
    // The fps filter ends the video at the last picture it was given: the last one is given again at
    // the last frame (the frames it stood for by repeats, and those to the end).
    if (written_ < total) written_ = total;
    if (last_ && sentFrame_ < written_ - 1) {
        written_ -= 1;
        if (!queue(last_, 1, error)) return false;
    }
    stopWriter();
    if (failed(error)) return false;
    last_.reset();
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
