// Child processes on Windows: CreateProcessW (inheritable copies of the standard handles),
// WaitForSingleObject with a limit, TerminateProcess, GetModuleFileNameW.
//
// Traps:
//  - The output files are opened here, before the start, so that a file that cannot be created is
//    refused with its own name and reason instead of a child that ends at once.
//  - The three standard handles go to a child together or not at all (STARTF_USESTDHANDLES): the
//    ones not redirected are inheritable copies of this process's own.
//  - No process ends by a signal here, and none can be sent one: signalChild says so by returning
//    false, and a child's end is always its exit code.
#include "arena/platform/platform.h"
#include "arena/platform/windows/platform_windows.h"

#include <windows.h>

#include <utility>

namespace arena::platform {

using arena::windows::narrow;
using arena::windows::wide;
using arena::windows::windowsPath;

// --- child processes -----------------------------------------------------------------------------

namespace {

// An inheritable copy of a handle this process holds, for the child's standard streams; null when
// there is none (a program without a console).
HANDLE inheritable(HANDLE handle) {
    HANDLE copy = nullptr;
    if (handle && handle != INVALID_HANDLE_VALUE)
        DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy, 0, TRUE, DUPLICATE_SAME_ACCESS);
    return copy;
}

HANDLE createOutput(const std::string& path, std::string* error) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE file = CreateFileW(windowsPath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) return file;
    if (error) *error = "cannot create " + path + ": " + arena::windows::systemMessage(GetLastError());
    return nullptr;
}

}  // namespace

bool startChild(const std::vector<std::string>& argv, const ChildOptions& options, Child& child, std::string* error) {
    killChild(child);
    if (argv.empty()) {
        if (error) *error = "no program to start";
        return false;
    }
    // The three standard handles go to the child together or not at all: the ones not redirected
    // are inheritable copies of this process's own.
    const bool redirect = !options.stdoutPath.empty() || !options.stderrPath.empty();
    HANDLE streams[3] = {nullptr, nullptr, nullptr};
    auto closeStreams = [&] {
        for (HANDLE& h : streams)
            if (h) CloseHandle(std::exchange(h, nullptr));
    };
    if (redirect) {
        streams[0] = inheritable(GetStdHandle(STD_INPUT_HANDLE));
        streams[1] = options.stdoutPath.empty() ? inheritable(GetStdHandle(STD_OUTPUT_HANDLE))
                                                : createOutput(options.stdoutPath, error);
        if (!options.stdoutPath.empty() && !streams[1]) return closeStreams(), false;
        streams[2] = options.stderrPath.empty() ? inheritable(GetStdHandle(STD_ERROR_HANDLE))
                                                : createOutput(options.stderrPath, error);
        if (!options.stderrPath.empty() && !streams[2]) return closeStreams(), false;
    }
    std::string line;
    for (const std::string& arg : argv) line += (line.empty() ? "" : " ") + commandWord(arg);
    std::wstring commandLine = wide(line);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    if (redirect) {
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = streams[0];
        startup.hStdOutput = streams[1];
        startup.hStdError = streams[2];
    }
    PROCESS_INFORMATION process{};
    const std::wstring program = windowsPath(argv[0]);
    const BOOL started = CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, redirect ? TRUE : FALSE,
                                        0, nullptr, nullptr, &startup, &process);
    const DWORD code = GetLastError();
    closeStreams();
    if (!started) {
        if (error) *error = "cannot start " + argv[0] + ": " + arena::windows::systemMessage(code);
        return false;
    }
    CloseHandle(process.hThread);
    child.id = reinterpret_cast<std::intptr_t>(process.hProcess);
    return true;
}

bool waitChild(Child& child, int timeoutMs, ChildEnd& end) {
    if (child.id == 0) return false;
    HANDLE process = reinterpret_cast<HANDLE>(child.id);
    if (WaitForSingleObject(process, timeoutMs < 0 ? INFINITE : static_cast<DWORD>(timeoutMs)) != WAIT_OBJECT_0)
        return false;
    DWORD code = 0;
    GetExitCodeProcess(process, &code);
    end = ChildEnd{};
    end.exited = true;
    end.status = static_cast<int>(code);
    CloseHandle(process);
    child.id = 0;
    return true;
}

void killChild(Child& child) {
    if (child.id == 0) return;
    HANDLE process = reinterpret_cast<HANDLE>(child.id);
    TerminateProcess(process, 1);
    WaitForSingleObject(process, INFINITE);
    CloseHandle(process);
    child.id = 0;
}

bool signalChild(Child&, int) { return false; }  // no signals between processes here

std::string ownExecutable() {
    std::wstring path(32768, L'\0');
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0 || n >= path.size()) return {};
    path.resize(n);
    return narrow(path);
}

std::string signalText(int signal) { return "signal " + std::to_string(signal); }  // no child ends by one here

}  // namespace arena::platform
