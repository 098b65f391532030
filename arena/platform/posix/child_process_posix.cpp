// Child processes on Linux: posix_spawn, waitpid with a limit (a pidfd to poll where the kernel has
// one, short sleeps where it has not), SIGKILL, /proc/self/exe.
//
// Traps:
//  - The output files are opened here, before the spawn, so that a file that cannot be created is
//    refused with its own name and reason instead of a child that ends at once with status 127.
//  - Signals this process ignores (SIGPIPE: ignoreBrokenPipe) would stay ignored across exec; the
//    child gets every signal at its default action and an empty mask, as a shell starts a program.
//  - Time limits are measured on the machine's clock: the steady clock of this process may be the
//    simulated one.
#include "arena/platform/platform.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

extern char** environ;

namespace arena::platform {

namespace {

// A descriptor closed when it goes out of scope.
struct Descriptor {
    int fd = -1;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

bool openOutput(const std::string& path, Descriptor& out, std::string* error) {
    out.fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out.fd >= 0) return true;
    if (error) *error = "cannot create " + path + ": " + std::strerror(errno);
    return false;
}

ChildEnd endFromStatus(int status) {
    ChildEnd end;
    if (WIFEXITED(status)) {
        end.exited = true;
        end.status = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        end.signal = WTERMSIG(status);
    }
    return end;
}

// Reaps the child if it has ended; true with `end` filled then.
bool reapIfEnded(Child& child, ChildEnd& end) {
    int status = 0;
    pid_t got;
    do got = ::waitpid(static_cast<pid_t>(child.id), &status, WNOHANG);
    while (got < 0 && errno == EINTR);
    if (got == 0) return false;
    // got < 0: the child is gone already (reaped by someone else); nothing more will come of it.
    end = got > 0 ? endFromStatus(status) : ChildEnd{};
    child.id = 0;
    return true;
}

// Waits up to `ms` (>= 0) for the child to become reapable, or for a signal to this process.
void pause(pid_t pid, int ms) {
    static const bool havePidfd = [] {
        errno = 0;
        ::syscall(SYS_pidfd_open, 0, 0);  // pid 0 is never valid: ENOSYS tells an old kernel
        return errno != ENOSYS;
    }();
    if (havePidfd) {
        Descriptor pidfd{static_cast<int>(::syscall(SYS_pidfd_open, pid, 0))};
        if (pidfd.fd >= 0) {
            pollfd p{pidfd.fd, POLLIN, 0};
            ::poll(&p, 1, ms);
            return;
        }
    }
    const int step = ms < 10 ? ms : 10;
    timespec ts{0, static_cast<long>(step) * 1'000'000};
    ::nanosleep(&ts, nullptr);
}

}  // namespace

bool startChild(const std::vector<std::string>& argv, const ChildOptions& options, Child& child, std::string* error) {
    killChild(child);
    if (argv.empty()) {
        if (error) *error = "no program to start";
        return false;
    }
    Descriptor out, err;
    if (!options.stdoutPath.empty() && !openOutput(options.stdoutPath, out, error)) return false;
    if (!options.stderrPath.empty() && !openOutput(options.stderrPath, err, error)) return false;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (out.fd >= 0) posix_spawn_file_actions_adddup2(&actions, out.fd, 1);
    if (err.fd >= 0) posix_spawn_file_actions_adddup2(&actions, err.fd, 2);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setsigmask(&attributes, &none);
    short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
    if (options.ownGroup) {
        posix_spawnattr_setpgroup(&attributes, 0);
        flags |= POSIX_SPAWN_SETPGROUP;
    }
    posix_spawnattr_setflags(&attributes, flags);

    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    const int failed = ::posix_spawn(&pid, argv[0].c_str(), &actions, &attributes, args.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (failed) {
        if (error) *error = "cannot start " + argv[0] + ": " + std::strerror(failed);
        return false;
    }
    child.id = pid;
    return true;
}

bool waitChild(Child& child, int timeoutMs, ChildEnd& end) {
    if (child.id == 0) return false;
    const int64_t deadline = timeoutMs < 0 ? -1 : realSteadyNs() + int64_t{timeoutMs} * 1'000'000;
    while (!reapIfEnded(child, end)) {
        int left = 1000;
        if (deadline >= 0) {
            const int64_t now = realSteadyNs();
            if (now >= deadline) return false;
            left = static_cast<int>(std::min<int64_t>((deadline - now + 999'999) / 1'000'000, 1000));
        }
        pause(static_cast<pid_t>(child.id), left);
    }
    return true;
}

void killChild(Child& child) {
    if (child.id == 0) return;
    const pid_t pid = static_cast<pid_t>(child.id);
    ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    child.id = 0;
}

bool signalChild(Child& child, int signal) {
    return child.id != 0 && ::kill(static_cast<pid_t>(child.id), signal) == 0;
}

std::string ownExecutable() {
    std::string path(4096, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= path.size()) return {};
    path.resize(static_cast<std::size_t>(n));
    return path;
}

std::string signalText(int signal) {
    const char* abbreviation = ::sigabbrev_np(signal);
    if (!abbreviation) return "signal " + std::to_string(signal);
    const char* description = ::strsignal(signal);
    return std::string("SIG") + abbreviation + (description ? std::string(" (") + description + ")" : std::string());
}

}  // namespace arena::platform
