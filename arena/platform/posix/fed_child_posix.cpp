// A program fed through a pipe, on Linux: posix_spawnp with the pipe as its standard input.
//
// The pipe's write end is close-on-exec, so no other child the arena starts keeps it open (the
// encoder would never see the end of its input). SIGPIPE is ignored for the whole run
// (ignoreBrokenPipe), so a write to an encoder that died fails with EPIPE instead of ending the
// arena.
#include "arena/platform/fed_child.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace arena::platform {

namespace {

// A pipe holds 64 KiB unless asked for more: a frame of 8 MB would take 128 writes, each a wake-up
// of the reader. The most an unprivileged process may ask for is fs.pipe-max-size (1 MiB unless
// set otherwise); a refusal leaves the pipe as it was, which still works.
void growPipe(int fd) {
    long size = 1 << 20;
    if (std::FILE* f = std::fopen("/proc/sys/fs/pipe-max-size", "r")) {
        long most = 0;
        if (std::fscanf(f, "%ld", &most) == 1 && most > 0) size = std::min(most, 8L << 20);
        std::fclose(f);
    }
    while (size > 65536 && ::fcntl(fd, F_SETPIPE_SZ, static_cast<int>(size)) < 0) size /= 2;
}

}  // namespace

std::string findProgram(const std::string& program) {
    if (program.empty() || program.find('/') != std::string::npos) return {};
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= dirs.size()) {
        std::size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        const std::string dir = dirs.substr(start, end - start);
        start = end + 1;
        if (dir.empty() || dir.front() != '/') continue;  // a relative entry would depend on the current folder
        const std::string candidate = dir + "/" + program;
        struct stat st {};
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

bool startFedChild(const std::vector<std::string>& argv, const std::string& logPath, FedChild& child,
                   std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    if (argv.empty()) return fail("no program to start");
    const std::string program = argv[0].find('/') == std::string::npos ? findProgram(argv[0]) : argv[0];
    if (program.empty()) return fail(argv[0] + " is not installed (not found on PATH)");
    ::unlink(logPath.c_str());  // a link planted there goes, its target stays untouched
    const int log = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (log < 0) return fail("cannot create " + logPath + ": " + std::strerror(errno));
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        const int e = errno;
        ::close(log);
        return fail(std::string("cannot make a pipe: ") + std::strerror(e));
    }
    growPipe(fds[1]);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], 0);  // dup2 clears close-on-exec on 0, 1, 2
    posix_spawn_file_actions_adddup2(&actions, log, 1);
    posix_spawn_file_actions_adddup2(&actions, log, 2);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[0]);
    ::close(log);
    if (rc != 0) {
        ::close(fds[1]);
        return fail("cannot start " + program + ": " + std::strerror(rc));
    }
    child.id = pid;
    child.input = fds[1];
    return true;
}

bool feedChild(FedChild& child, const void* data, std::size_t size, std::string* error) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(child.input, p, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (error)
                *error = errno == EPIPE ? "it stopped reading its input (it has ended)"
                                        : std::string("cannot write to it: ") + std::strerror(errno);
            return false;
        }
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

int finishFedChild(FedChild& child, int timeoutMs) {
    if (child.input >= 0) ::close(child.input);
    child.input = -1;
    if (child.id < 0) return -1;
    const pid_t pid = static_cast<pid_t>(child.id);
    child.id = -1;
    int status = 0;
    const timespec pause{0, 10 * 1000 * 1000};
    for (int waited = 0;; waited += 10) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (done < 0 && errno != EINTR) return -1;
        if (waited >= timeoutMs) {
            ::kill(pid, SIGKILL);
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            return -1;
        }
        ::nanosleep(&pause, nullptr);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void stopFedChild(FedChild& child) {
    if (child.id >= 0) ::kill(static_cast<pid_t>(child.id), SIGKILL);
}

}  // namespace arena::platform
