// Child processes on POSIX: posix_spawn, waitpid polled against a time limit, SIGKILL.
#include "arena/platform/platform.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

extern char** environ;

namespace arena::platform {

Child::~Child() = default;

bool startChild(const std::vector<std::string>& argv, const ChildOptions& options, Child& child, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    if (argv.empty()) return fail("no program to start");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Opened by the child itself, so that this process holds no descriptor that later children inherit.
    const int flags = O_WRONLY | O_CREAT | O_TRUNC;
    if (!options.stdoutPath.empty())
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, options.stdoutPath.c_str(), flags, 0644);
    if (!options.stderrPath.empty())
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, options.stderrPath.c_str(), flags, 0644);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return fail("cannot start " + argv[0] + ": " + std::strerror(rc));
    child.id = pid;
    return true;
}

bool waitChild(Child& child, int timeoutMs, ChildEnd& end) {
    if (child.id <= 0) return false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    for (;;) {
        int status = 0;
        const pid_t got = ::waitpid(static_cast<pid_t>(child.id), &status, timeoutMs < 0 ? 0 : WNOHANG);
        if (got == static_cast<pid_t>(child.id)) {
            end = ChildEnd{};
            if (WIFEXITED(status)) {
                end.exited = true;
                end.status = WEXITSTATUS(status);
            } else if (WIFSIGNALED(status)) {
                end.signal = WTERMSIG(status);
            }
            child.id = 0;
            return true;
        }
        if (got < 0 && errno != EINTR) return false;
        if (timeoutMs >= 0 && std::chrono::steady_clock::now() >= until) return false;
        if (got == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void killChild(Child& child) {
    if (child.id <= 0) return;
    ::kill(static_cast<pid_t>(child.id), SIGKILL);
    int status = 0;
    while (::waitpid(static_cast<pid_t>(child.id), &status, 0) < 0 && errno == EINTR) {
    }
    child.id = 0;
}

std::string ownExecutable() {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : self.string();
}

}  // namespace arena::platform
