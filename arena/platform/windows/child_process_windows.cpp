// Child processes on Windows: CreateProcessW with the command line quoted as programs split it,
// WaitForSingleObject, TerminateProcess.
#include "arena/platform/platform.h"

#include <windows.h>

#include <string>

namespace arena::platform {

namespace {

std::wstring wide(const std::string& text) {
    if (text.empty()) return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
}

HANDLE openOutput(const std::string& path) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    return CreateFileW(wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit,
                       CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

Child::~Child() {
    if (id) CloseHandle(reinterpret_cast<HANDLE>(id));
}

bool startChild(const std::vector<std::string>& argv, const ChildOptions& options, Child& child, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    if (argv.empty()) return fail("no program to start");
    std::string line;
    for (const std::string& a : argv) line += (line.empty() ? "" : " ") + commandWord(a);
    std::wstring commandLine = wide(line);
    HANDLE out = options.stdoutPath.empty() ? GetStdHandle(STD_OUTPUT_HANDLE) : openOutput(options.stdoutPath);
    HANDLE err = options.stderrPath.empty() ? GetStdHandle(STD_ERROR_HANDLE) : openOutput(options.stderrPath);
    if (out == INVALID_HANDLE_VALUE || err == INVALID_HANDLE_VALUE) {
        if (!options.stdoutPath.empty() && out != INVALID_HANDLE_VALUE) CloseHandle(out);
        if (!options.stderrPath.empty() && err != INVALID_HANDLE_VALUE) CloseHandle(err);
        return fail("cannot open the child's output files");
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION info{};
    const BOOL started = CreateProcessW(wide(argv[0]).c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                        nullptr, &startup, &info);
    const DWORD why = GetLastError();
    if (!options.stdoutPath.empty()) CloseHandle(out);
    if (!options.stderrPath.empty()) CloseHandle(err);
    if (!started) return fail("cannot start " + argv[0] + " (error " + std::to_string(why) + ")");
    CloseHandle(info.hThread);
    if (child.id) CloseHandle(reinterpret_cast<HANDLE>(child.id));
    child.id = reinterpret_cast<std::intptr_t>(info.hProcess);
    return true;
}

bool waitChild(Child& child, int timeoutMs, ChildEnd& end) {
    if (!child.id) return false;
    const HANDLE process = reinterpret_cast<HANDLE>(child.id);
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
    if (!child.id) return;
    const HANDLE process = reinterpret_cast<HANDLE>(child.id);
    TerminateProcess(process, 1);
    WaitForSingleObject(process, INFINITE);
    CloseHandle(process);
    child.id = 0;
}

std::string ownExecutable() {
    std::wstring path(32768, L'\0');
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    path.resize(n);
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), out.data(), bytes, nullptr, nullptr);
    return out;
}

}  // namespace arena::platform
