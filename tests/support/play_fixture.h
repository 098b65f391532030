// Live sessions under test: a virtual display of the test's own, `arena play` on it, real input.
//
// Index
//  - Process         a child process with a time limit; killed (and reaped) when the test ends;
//                    other processes read from /proc (a child's child, whether one still runs)
//  - VirtualDisplay  Xvfb on a free display number (Xvfb picks it: -displayfd); always stopped
//  - LivePlay        `arena play` on that display, its state file, xdotool input, waits on state
//
// Nothing here sleeps for a fixed time to let something happen: every wait polls for a state and
// gives up at a deadline, so that a broken session fails the test instead of hanging it.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

namespace test_support {

using Clock = std::chrono::steady_clock;

// The real clock: an arena in the test process may drive CLOCK_MONOTONIC (steady_clock) with
// simulated time.
inline double realSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC_RAW, &ts);
    return static_cast<double>(ts.tv_sec) + ts.tv_nsec * 1e-9;
}

inline void pause(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

// --- Process ------------------------------------------------------------------------------------

class Process {
public:
    // Starts argv[0] (searched in PATH) with extra environment entries ("NAME=VALUE"), its output
    // going to `outputFile` (both streams). `keepFd` stays open in the child (e.g. -displayfd).
    Process(const std::vector<std::string>& argv, const std::vector<std::string>& env = {},
            const std::string& outputFile = "/dev/null", int keepFd = -1) {
        pid_ = ::fork();
        if (pid_ == 0) {
            ::setpgid(0, 0);
            int out = ::open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (out >= 0) {
                ::dup2(out, 1);
                ::dup2(out, 2);
            }
            int devnull = ::open("/dev/null", O_RDONLY);
            if (devnull >= 0) ::dup2(devnull, 0);
            if (keepFd >= 0) ::fcntl(keepFd, F_SETFD, 0);
            for (const std::string& e : env) ::putenv(const_cast<char*>(e.c_str()));
            std::vector<char*> args;
            for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            ::execvp(args[0], args.data());
            ::_exit(127);
        }
    }
    ~Process() { stop(); }
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    bool running() { return pid_ > 0 && !reaped_ && !poll(); }

    // Waits for the process to end by itself; false when it has not within `seconds`.
    bool wait(double seconds) {
        const double until = realSeconds() + seconds;
        while (!poll()) {
            if (realSeconds() > until) return false;
            pause(0.02);
        }
        return true;
    }
    int exitCode() const { return status_; }   // -1 when killed by a signal or not ended
    int endSignal() const { return signal_; }  // the signal that ended it, 0 when none did
    void signal(int sig) {
        if (pid_ > 0 && !reaped_) ::kill(pid_, sig);
    }

    // Asks the process (and its group) to end, then forces it.
    void stop() {
        if (pid_ <= 0 || reaped_) return;
        ::kill(-pid_, SIGTERM);
        if (!wait(5.0)) {
            ::kill(-pid_, SIGKILL);
            wait(5.0);
        }
    }

private:
    bool poll() {
        if (reaped_) return true;
        int status = 0;
        pid_t r = ::waitpid(pid_, &status, WNOHANG);
        if (r != pid_) return false;
        reaped_ = true;
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        signal_ = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        return true;
    }

    pid_t pid_ = -1;
    bool reaped_ = false;
    int status_ = -1;
    int signal_ = 0;
};

// Runs a short command to its end within `seconds`; its exit code, or -1 when it did not end.
inline int runCommand(const std::vector<std::string>& argv, const std::vector<std::string>& env = {},
                      double seconds = 10.0, const std::string& outputFile = "/dev/null") {
    Process p(argv, env, outputFile);
    if (!p.wait(seconds)) return -1;
    return p.exitCode();
}

// The first-started child of process `parent`, 0 when it has none: the supervised run or session
// of an `arena` command (the processes a run leaves, which the supervisor takes on, start later).
inline pid_t childOf(pid_t parent) {
    DIR* proc = ::opendir("/proc");
    if (!proc) return 0;
    pid_t found = 0;
    unsigned long long foundStart = 0;
    while (const dirent* e = ::readdir(proc)) {
        std::ifstream statFile(std::string("/proc/") + e->d_name + "/stat");
        std::string stat;
        std::getline(statFile, stat);
        const std::size_t close = stat.rfind(')');
        if (close == std::string::npos) continue;
        // After the name: state, ppid, then 17 more fields before the start time (in clock ticks).
        std::istringstream rest(stat.substr(close + 1));
        std::string state, field;
        long ppid = 0;
        if (!(rest >> state >> ppid) || ppid != parent) continue;
        for (int i = 0; i < 17; ++i) rest >> field;
        unsigned long long start = 0;
        if (!(rest >> start)) continue;
        if (found == 0 || start < foundStart) {
            found = static_cast<pid_t>(std::stol(e->d_name));
            foundStart = start;
        }
    }
    ::closedir(proc);
    return found;
}

// Waits until process `pid` (not this one's child) has ended: gone, or ended and not yet reaped
// by whoever took it on. False at the deadline.
inline bool waitUntilEnded(pid_t pid, double seconds) {
    for (const double until = realSeconds() + seconds; realSeconds() < until; pause(0.05)) {
        std::ifstream statFile("/proc/" + std::to_string(pid) + "/stat");
        std::string stat;
        std::getline(statFile, stat);
        const std::size_t close = stat.rfind(')');
        if (close == std::string::npos || close + 2 >= stat.size() || stat[close + 2] == 'Z') return true;
    }
    return false;
}

// --- VirtualDisplay -----------------------------------------------------------------------------

class VirtualDisplay {
public:
    VirtualDisplay(int width, int height, const std::string& logFile, bool withGlx = true) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return;
        std::vector<std::string> argv = {
            "Xvfb",      "-displayfd", std::to_string(fds[1]),
            "-screen",   "0",          std::to_string(width) + "x" + std::to_string(height) + "x24",
            "-nolisten", "tcp",        "-noreset"};
        if (!withGlx) {
            argv.push_back("-extension");
            argv.push_back("GLX");
        }
        server_ = std::make_unique<Process>(argv, std::vector<std::string>{}, logFile, fds[1]);
        ::close(fds[1]);
        // Xvfb writes the number it chose once it accepts connections.
        std::string number;
        const double until = realSeconds() + 20.0;
        while (realSeconds() < until) {
            pollfd p{fds[0], POLLIN, 0};
            if (::poll(&p, 1, 100) > 0) {
                char c;
                ssize_t n = ::read(fds[0], &c, 1);
                if (n <= 0 || c == '\n') break;
                number += c;
            }
            if (!server_->running()) break;
        }
        ::close(fds[0]);
        if (!number.empty()) name_ = ":" + number;
    }

    bool ready() const { return !name_.empty(); }
    const std::string& name() const { return name_; }
    std::string env() const { return "DISPLAY=" + name_; }

private:
    std::unique_ptr<Process> server_;
    std::string name_;
};

// --- LivePlay -----------------------------------------------------------------------------------

// Mesa's software renderer on one thread: a few frames per second at 1920x1080, as on a slow
// machine. Extra environment for a session that must hold up at that speed.
inline const std::vector<std::string> kSlowRenderer = {"LP_NUM_THREADS=1"};

// The environment a session under test gets besides DISPLAY. In a sanitizer build the leak check
// is left to the in-process tests: a live window's system libraries (SDL's D-Bus connection, the
// OpenGL driver that is unloaded before the process ends) leave allocations behind that the leak
// checker can no longer attribute.
inline std::vector<std::string> sessionEnvironment(const std::string& display) {
    std::vector<std::string> env = {display};
    if (const char* asan = std::getenv("ASAN_OPTIONS"))
        env.push_back(std::string("ASAN_OPTIONS=") + asan + ":detect_leaks=0");
    return env;
}

class LivePlay {
public:
    using Json = nlohmann::json;

    // `env`: more environment entries for the session ("NAME=VALUE"), such as a slow renderer's.
    LivePlay(const VirtualDisplay& display, const std::string& statePath, std::vector<std::string> args,
             const std::string& outputFile, const std::vector<std::string>& env = {})
        : display_(display), statePath_(statePath), outputFile_(outputFile) {
        args.insert(args.begin(), {ARENA_COMMAND, "play", "--state", statePath});
        std::vector<std::string> environment = sessionEnvironment(display.env());
        environment.insert(environment.end(), env.begin(), env.end());
        process_ = std::make_unique<Process>(args, environment, outputFile);
    }

    Process& process() { return *process_; }

    // The latest state the session wrote (null before the first).
    Json state() const {
        std::ifstream in(statePath_);
        if (!in) return Json();
        return Json::parse(in, nullptr, false);
    }

    // Polls the state until `ready` says yes; false at the deadline or when the session ended.
    bool waitFor(const std::function<bool(const Json&)>& ready, double seconds = 40.0) {
        const double until = realSeconds() + seconds;
        while (realSeconds() < until) {
            Json s = state();
            if (s.is_object() && ready(s)) {
                last_ = s;
                return true;
            }
            if (!process_->running()) return false;
            pause(0.02);
        }
        return false;
    }
    // Waits until the session is up: its window made and its first frames drawn.
    bool waitForWindow(double seconds = 40.0) {
        return waitFor(
            [](const Json& s) { return s["frame"].get<int>() >= 3 && s["window"].get<unsigned long>() != 0; }, seconds);
    }
    // Waits until the session has drawn `count` more frames than in the last state seen.
    bool waitFrames(int count) {
        int from = last_.is_object() ? last_["frame"].get<int>() : 0;
        return waitFor([&](const Json& s) { return s["frame"].get<int>() >= from + count; });
    }
    const Json& last() const { return last_; }

    // Real X input through xdotool, relative to the session's window.
    bool xdotool(std::vector<std::string> args) {
        args.insert(args.begin(), "xdotool");
        return runCommand(args, {display_.env()}, 15.0) == 0;
    }
    bool moveTo(float x, float y) {
        return xdotool({"mousemove", "--window", window(), std::to_string(static_cast<int>(x)),
                        std::to_string(static_cast<int>(y))});
    }
    bool clickAt(float x, float y) { return moveTo(x, y) && waitFrames(2) && xdotool({"click", "1"}); }
    bool key(const std::string& keys) { return xdotool({"key", keys}); }
    // Typed at `delayMs` between keys: 20 is a fast typist, 80 an ordinary one.
    bool type(const std::string& text, int delayMs = 20) {
        return xdotool({"type", "--delay", std::to_string(delayMs), text});
    }

    std::string log() const {
        std::ifstream in(outputFile_);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

private:
    std::string window() const {
        return last_.is_object() ? std::to_string(last_["window"].get<unsigned long>()) : "0";
    }

    const VirtualDisplay& display_;
    std::string statePath_;
    std::string outputFile_;
    std::unique_ptr<Process> process_;
    Json last_;
};

}  // namespace test_support
