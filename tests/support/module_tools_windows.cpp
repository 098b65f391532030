// Module, program and file helpers for the tests on Windows: the PE file itself, the Windows loader,
// CreateProcessW, Win32 files.
#include <windows.h>

#include <algorithm>
#include <filesystem>

#include "arena/platform/platform.h"
#include "arena/platform/windows/platform_windows.h"
#include "support/module_tools.h"
#include "support/pe_file.h"

namespace test_support {

namespace {

using arena::windows::wide;

// Absolute, with backslashes: a path without a drive is on the current drive.
std::wstring windowsPath(const std::string& path) {
    // If the path cannot be made absolute, it is used as given instead of throwing. With C: as the
    // current drive, "/tmp/a" becomes "C:\tmp\a".
    std::error_code ec;
    std::filesystem::path full = std::filesystem::absolute(std::filesystem::path(wide(path)), ec);
    return (ec ? std::filesystem::path(wide(path)) : full).make_preferred().wstring();
}

}  // namespace

const char* const kFileInPathMessage = "No such file or directory";
const char* const kNullDevice = "NUL";

std::vector<std::string> ExportedNames(const std::string& modulePath, std::string* error) {
    PeFile pe;
    return pe.read(modulePath, error) ? pe.exportedNames : std::vector<std::string>{};
}

std::vector<std::string> NeededLibraries(const std::string& modulePath, std::string* error) {
    PeFile pe;
    return pe.read(modulePath, error) ? pe.importedLibraries : std::vector<std::string>{};
}

// The module links its C++ runtime statically: only Windows' own DLLs may remain.
bool IsLanguageRuntime(const std::string& library) {
    // The whole name is compared, ignoring case as Windows does for file names: "kernel32.dll"
    // matches "KERNEL32.dll".
    for (const char* system : {"KERNEL32.dll", "msvcrt.dll", "USER32.dll"})
        if (_stricmp(library.c_str(), system) == 0) return true;
    return false;
}

bool ModuleIsLoaded(const std::string& modulePath) {
    // GetModuleHandleW adds no reference, so there is nothing to give back. The full path keeps a
    // module of the same name in another folder from matching.
    return GetModuleHandleW(windowsPath(modulePath).c_str()) != nullptr;
}

bool IsAbsoluteOnBuildMachine(const std::string& text) {
    // Built here on Windows: a drive and a root. Cross-built on Linux: the Linux path, from its root.
    return std::filesystem::path(text).is_absolute() || (!text.empty() && text[0] == '/');
}

// --- files

bool MakeSymbolicLink(const std::string& target, const std::string& link, std::string* whyNot) {
    const std::wstring at = windowsPath(link);
    std::wstring to = wide(target);
    // The target is stored in the link as text, so it is not made absolute, which would lose a
    // relative link. "../a/b" is stored as "..\a\b".
    std::replace(to.begin(), to.end(), L'/', L'\\');
    if (!CreateSymbolicLinkW(at.c_str(), to.c_str(), SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE)) {
        // The code is read first, before another system call can replace it.
        const DWORD code = GetLastError();
        if (whyNot)
            *whyNot = code == ERROR_PRIVILEGE_NOT_HELD
                          ? "making symbolic links needs Developer Mode or an administrator here"
                          : "CreateSymbolicLinkW failed with error " + std::to_string(code);
        return false;
    }
    // Wine 8 reports success and makes nothing.
    if (!IsSymbolicLink(link)) {
        if (whyNot) *whyNot = "this system reports a symbolic link made but makes none (Wine 8 does so)";
        return false;
    }
    return true;
}

bool IsSymbolicLink(const std::string& path) {
    // FindFirstFileW describes the link itself, not what it points to, so a dangling link still
    // counts. dwReserved0 holds the reparse tag only when the attribute is set, and the tag tells
    // a symbolic link from other reparse points such as junctions. A missing path gives false.
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW(windowsPath(path).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return false;
    FindClose(search);
    return (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && found.dwReserved0 == IO_REPARSE_TAG_SYMLINK;
}

unsigned long ThisProcessId() { return GetCurrentProcessId(); }

// A save opens its temporary file for itself alone (share mode 0) while it writes it.
HeldLikeASave::HeldLikeASave(const std::string& path) {
    // Share mode 0 makes this fail while another handle has the file open, and makes later opens
    // fail until release(). OPEN_ALWAYS creates a missing file and keeps an existing one's
    // contents.
    HANDLE file = CreateFileW(windowsPath(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    // A failed open gives INVALID_HANDLE_VALUE, which is not null; storing it would make held()
    // true.
    if (file != INVALID_HANDLE_VALUE) handle_ = file;
}

void HeldLikeASave::release() {
    // A failed hold or an earlier release leaves null here, so the destructor's call closes
    // nothing twice.
    if (!handle_) return;
    CloseHandle(static_cast<HANDLE>(handle_));
    handle_ = nullptr;
}

}  // namespace test_support
