// The arena's platform calls on Windows: LoadLibrary, patched clock imports, Win32 files.
//
// Index
//  - text             UTF-8 <-> UTF-16, the system's error messages
//  - modules          LoadLibraryExW / GetProcAddress / GetModuleHandleExW / FreeLibrary
//  - steady clock     QueryPerformanceCounter/-Frequency replaced in a module's import table
//  - random device    rand_s, RtlGenRandom and the lookup of either replaced in a module's imports
//  - module threads   not tracked here
//  - files            through links (final path, reparse data), one temporary name held exclusively,
//                     attributes and own access rules kept, FlushFileBuffers + rename of the open
//                     file; CreateDirectoryW; a file's identity (volume, file index, change time)
//  - processes        GetCurrentProcessId, OpenProcess + GetExitCodeProcess
//  - child processes  child_process_windows.cpp
//  - process ends     atexit (the status is not passed on), the C runtime's signal(), _write, _exit
//
// Traps:
//  - Each module binds its own imports, so no override in the arena can reach a module's
//    std::chrono::steady_clock the way the Linux build's clock_gettime does. MinGW's steady clock
//    reads QueryPerformanceCounter and QueryPerformanceFrequency (through its clock_gettime);
//    attachSteadyClock points a module's import slots for the two at ours. The executable gets the
//    same treatment when the clock is first engaged, so that code linked into it sees game time too.
//  - Our replacements call the real functions through pointers taken from kernel32 itself, never
//    through our own (possibly patched) import slots.
//  - MinGW's std::random_device (libstdc++ linked into the module) reads the CRT's rand_s for the
//    "default" token. The CRT part linked into the module finds rand_s on first use with
//    GetProcAddress(msvcrt, "rand_s"), falling back to advapi32's SystemFunction036 (RtlGenRandom),
//    and keeps the answer. attachRandomDevice points the module's GetProcAddress import at a
//    lookup that hands out our rand_s and RtlGenRandom, and any direct import of either at ours
//    (a module built against the UCRT imports rand_s). The other tokens ("rdrand", "rdseed") read
//    the processor's instruction inside the module, which no host can serve; the plugin asks for
//    the default device.
//  - The replacement always reports a frequency of 1 GHz and counts in nanoseconds, engaged or not:
//    a caller that reads the frequency and the counter in two calls never mixes two time bases.
#include "arena/platform/windows/platform_windows.h"
#include "arena/platform/platform.h"

#include <windows.h>
#include <aclapi.h>
#include <bcrypt.h>
#include <winioctl.h>

#include <io.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <utility>
#include <vector>

// --- text

namespace arena::windows {

std::wstring wide(const std::string& text) {
    if (text.empty()) return {};
    int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
}

std::string narrow(const std::wstring& text) {
    if (text.empty()) return {};
    int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

std::wstring windowsPath(const std::string& path) {
    std::filesystem::path p(wide(path));
    std::error_code ec;
    std::filesystem::path full = std::filesystem::absolute(p, ec);
    return (ec ? p : full).make_preferred().wstring();
}

}  // namespace arena::windows

namespace {

using arena::windows::narrow;
using arena::windows::wide;
using arena::windows::windowsPath;

// --- steady clock state: constant-initialised, valid before any constructor runs

std::atomic<bool> g_engaged{false};
std::atomic<int64_t> g_simulatedNs{0};

using QueryFn = BOOL(WINAPI*)(LARGE_INTEGER*);

QueryFn kernelFunction(const char* name) {
    return reinterpret_cast<QueryFn>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), name)));
}

int64_t realNs() {
    static const QueryFn counter = kernelFunction("QueryPerformanceCounter");
    static const QueryFn frequency = kernelFunction("QueryPerformanceFrequency");
    LARGE_INTEGER c{}, f{};
    if (!counter || !frequency || !counter(&c) || !frequency(&f) || f.QuadPart <= 0) return 0;
    const int64_t seconds = c.QuadPart / f.QuadPart;
    return seconds * 1'000'000'000 + (c.QuadPart % f.QuadPart) * 1'000'000'000 / f.QuadPart;
}

BOOL WINAPI simulatedCounter(LARGE_INTEGER* count) {
    count->QuadPart = g_engaged.load(std::memory_order_acquire) ? g_simulatedNs.load(std::memory_order_acquire)
                                                                : realNs();
    return TRUE;
}

BOOL WINAPI simulatedFrequency(LARGE_INTEGER* frequency) {
    frequency->QuadPart = 1'000'000'000;
    return TRUE;
}

// Points each of the module's import slots for which `replacementFor(dll, function)` names a
// function at that function. Returns how many slots it changed.
template <class ReplacementFor>
int patchImports(HMODULE module, ReplacementFor&& replacementFor) {
    auto* base = reinterpret_cast<unsigned char*>(module);
    auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
    if (dos->e_magic != IMAGE_DOS_SIGNATURE) return 0;
    auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (!dir.VirtualAddress) return 0;
    int patched = 0;
    for (auto* imp = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress); imp->Name; ++imp) {
        const char* dll = reinterpret_cast<const char*>(base + imp->Name);
        if (!imp->OriginalFirstThunk) continue;  // without names we cannot tell the slots apart
        auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + imp->OriginalFirstThunk);
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + imp->FirstThunk);
        for (; names->u1.AddressOfData; ++names, ++slots) {
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
            const char* name = reinterpret_cast<const char*>(
                reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData)->Name);
            void* replacement = replacementFor(dll, name);
            if (!replacement) continue;
            DWORD old = 0;
            if (!VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, PAGE_READWRITE, &old)) continue;
            slots->u1.Function = reinterpret_cast<ULONG_PTR>(replacement);
            VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, old, &old);
            ++patched;
        }
    }
    return patched;
}

// Points the module's import slots for the two clock functions at ours.
void patchClockImports(HMODULE module) {
    patchImports(module, [](const char* dll, const char* name) -> void* {
        if (_stricmp(dll, "kernel32.dll") != 0) return nullptr;
        if (std::strcmp(name, "QueryPerformanceCounter") == 0) return reinterpret_cast<void*>(simulatedCounter);
        if (std::strcmp(name, "QueryPerformanceFrequency") == 0) return reinterpret_cast<void*>(simulatedFrequency);
        return nullptr;
    });
}

// --- random device: constant-initialised, valid before any constructor runs

std::atomic<arena::platform::RandomSource> g_randomSource{nullptr};

using RandSFn = int(__cdecl*)(unsigned int*);
using GenRandomFn = BOOLEAN(WINAPI*)(void*, ULONG);
using GetProcAddressFn = FARPROC(WINAPI*)(HMODULE, LPCSTR);

// The system's own functions, looked up through kernel32 itself, never through a patched slot.
GetProcAddressFn realGetProcAddress() {
    static const auto real = reinterpret_cast<GetProcAddressFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetProcAddress")));
    return real;
}

GenRandomFn realGenRandom() {
    static const auto real = reinterpret_cast<GenRandomFn>(
        reinterpret_cast<void*>(realGetProcAddress()(LoadLibraryW(L"advapi32.dll"), "SystemFunction036")));
    return real;
}

BOOLEAN WINAPI hostGenRandom(void* buffer, ULONG length) {
    arena::platform::RandomSource source = g_randomSource.load(std::memory_order_acquire);
    if (!source) {
        const GenRandomFn real = realGenRandom();
        return real ? real(buffer, length) : FALSE;
    }
    auto* out = static_cast<unsigned char*>(buffer);
    for (ULONG done = 0; done < length; done += 4) {
        const uint32_t value = source();
        std::memcpy(out + done, &value, std::min<ULONG>(4, length - done));
    }
    return TRUE;
}

// msvcrt's rand_s: 0, or EINVAL when it cannot deliver. The system's rand_s is RtlGenRandom too.
int __cdecl hostRandS(unsigned int* value) {
    if (!value) return EINVAL;
    return hostGenRandom(value, sizeof *value) ? 0 : EINVAL;
}

bool isRandomFunction(const char* name, void** replacement) {
    if (std::strcmp(name, "rand_s") == 0) *replacement = reinterpret_cast<void*>(hostRandS);
    else if (std::strcmp(name, "SystemFunction036") == 0) *replacement = reinterpret_cast<void*>(hostGenRandom);
    else return false;
    return true;
}

// A module that looks its random source up at run time (MinGW's rand_s does, on first use) is
// handed ours; every other name goes to the system's GetProcAddress. Names below 64K are ordinals.
FARPROC WINAPI hostGetProcAddress(HMODULE module, LPCSTR name) {
    void* replacement = nullptr;
    if (reinterpret_cast<ULONG_PTR>(name) > 0xFFFF && isRandomFunction(name, &replacement))
        return reinterpret_cast<FARPROC>(replacement);
    return realGetProcAddress()(module, name);
}

}  // namespace

namespace arena::windows {

// The system's text for an error code, without its trailing line break and full stop.
std::string systemMessage(unsigned long code) {
    wchar_t* buffer = nullptr;
    DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                 FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string text = n && buffer ? narrow(std::wstring(buffer, n)) : std::string();
    if (buffer) LocalFree(buffer);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.'))
        text.pop_back();
    if (text.empty()) text = "error " + std::to_string(code);
    return text;
}

}  // namespace arena::windows

namespace arena::platform {

using windows::systemMessage;

// --- modules

ModuleTarget moduleTarget() { return {ModuleFormat::Pe, Machine::X86_64}; }

ModuleHandle openModule(const std::string& path, std::string* error) {
    // No message boxes for a missing dependency: the failure is reported to the caller.
    const UINT previous = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    HMODULE module = LoadLibraryExW(windowsPath(path).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    const DWORD code = GetLastError();
    SetErrorMode(previous);
    if (!module && error) *error = systemMessage(code);
    return module;
}

void* findSymbol(ModuleHandle module, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
}

bool moduleContains(ModuleHandle module, const void* address) {
    HMODULE owner = nullptr;
    return GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                              static_cast<LPCWSTR>(address), &owner) &&
           owner == static_cast<HMODULE>(module);
}

void* moduleLoadBase(ModuleHandle module) { return module; }  // an HMODULE is its image's base

bool closeModule(ModuleHandle module, std::string* error) {
    if (FreeLibrary(static_cast<HMODULE>(module))) return true;
    if (error) *error = systemMessage(GetLastError());
    return false;
}

// --- steady clock

int64_t realSteadyNs() { return realNs(); }

void engageSteadyClock(int64_t ns) {
    static const bool executablePatched = (patchClockImports(GetModuleHandleW(nullptr)), true);
    (void)executablePatched;
    g_simulatedNs.store(ns, std::memory_order_release);
    g_engaged.store(true, std::memory_order_release);
}

void releaseSteadyClock() { g_engaged.store(false, std::memory_order_release); }

void attachSteadyClock(ModuleHandle module) { patchClockImports(static_cast<HMODULE>(module)); }

// --- random device

void engageRandomDevice(RandomSource source) { g_randomSource.store(source, std::memory_order_release); }

void releaseRandomDevice() { g_randomSource.store(nullptr, std::memory_order_release); }

bool attachRandomDevice(ModuleHandle module, std::string* error) {
    const int patched = patchImports(static_cast<HMODULE>(module), [](const char* dll, const char* name) -> void* {
        void* replacement = nullptr;
        if (isRandomFunction(name, &replacement)) return replacement;
        if (_stricmp(dll, "kernel32.dll") == 0 && std::strcmp(name, "GetProcAddress") == 0)
            return reinterpret_cast<void*>(hostGetProcAddress);
        return nullptr;
    });
    if (patched > 0) return true;
    if (error)
        *error = "it imports neither rand_s, RtlGenRandom nor GetProcAddress, so its random numbers come from "
                 "inside the module (such as the processor's RDRAND instruction), which no host can serve";
    return false;
}

// --- module threads

// Threads are not tracked on Windows: nothing here sees every thread the process starts (a DLL
// starts them with _beginthreadex or CreateThread, bound in its own imports), so a module is freed
// as it asks, threads or not.
std::vector<ModuleThread> moduleThreads(ModuleHandle) { return {}; }

// --- files

namespace {

// Handles closed on every way out.
struct Handle {
    HANDLE h = INVALID_HANDLE_VALUE;
    Handle() = default;
    explicit Handle(HANDLE handle) : h(handle) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() { close(); }
    bool valid() const { return h != INVALID_HANDLE_VALUE; }
    void close() {
        if (valid()) CloseHandle(h);
        h = INVALID_HANDLE_VALUE;
    }
};

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

bool notThere(DWORD code) { return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND; }

// The layout of a symbolic link's reparse data (the system's header declaring it is the driver kit's).
struct SymbolicLinkData {
    DWORD tag;
    WORD dataLength, reserved;
    WORD substituteOffset, substituteLength, printOffset, printLength;
    ULONG flags;  // 1: relative to the link's folder
    WCHAR names[1];
};

// The target a symbolic link at `link` names, or empty when `link` is no symbolic link.
std::wstring symbolicLinkTarget(const std::wstring& link) {
    Handle h(CreateFileW(link.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!h.valid()) return {};
    alignas(8) unsigned char buffer[MAXIMUM_REPARSE_DATA_BUFFER_SIZE];
    DWORD got = 0;
    if (!DeviceIoControl(h.h, FSCTL_GET_REPARSE_POINT, nullptr, 0, buffer, sizeof buffer, &got, nullptr) ||
        got < offsetof(SymbolicLinkData, names))
        return {};
    const auto* data = reinterpret_cast<const SymbolicLinkData*>(buffer);
    if (data->tag != IO_REPARSE_TAG_SYMLINK) return {};
    const auto text = [&](WORD offset, WORD length) {
        if (offsetof(SymbolicLinkData, names) + std::size_t{offset} + length > got) return std::wstring();
        return std::wstring(data->names + offset / sizeof(WCHAR), length / sizeof(WCHAR));
    };
    std::wstring target = text(data->printOffset, data->printLength);
    if (target.empty()) {
        target = text(data->substituteOffset, data->substituteLength);
        if (target.rfind(L"\\??\\", 0) == 0) target[1] = L'\\';  // \??\C:\... is \\?\C:\... to Win32
    }
    if (target.empty() || !(data->flags & 1)) return target;
    return (std::filesystem::path(link).parent_path() / target).lexically_normal().wstring();
}

// Finds the file `path` finally names, with every link on the way followed, and what is there now.
// `found` is false when nothing is there yet (a new file, or a link to a file not made yet).
struct FinalFile {
    std::wstring path;
    bool found = false;
    DWORD attributes = 0;
};

std::string followLinks(const std::wstring& path, FinalFile& out) {
    std::wstring name = path;
    for (int hops = 0; hops < 40; ++hops) {
        // Opening follows every kind of link (also a folder's on the way); the handle then knows the
        // file's real name.
        Handle h(CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                             FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        if (h.valid()) {
            out.found = true;
            BY_HANDLE_FILE_INFORMATION info{};
            if (GetFileType(h.h) != FILE_TYPE_DISK) return "it is not a regular file";  // NUL, CON, a pipe
            if (!GetFileInformationByHandle(h.h, &info)) return systemMessage(GetLastError());
            out.attributes = info.dwFileAttributes;
            if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return "it is not a regular file";
            std::wstring real(MAX_PATH, L'\0');
            for (;;) {
                const DWORD n = GetFinalPathNameByHandleW(h.h, real.data(), static_cast<DWORD>(real.size()), 0);
                if (n == 0) return systemMessage(GetLastError());
                if (n < real.size()) {
                    real.resize(n);
                    break;
                }
                real.resize(n);
            }
            out.path = real;
            return {};
        }
        const DWORD code = GetLastError();
        if (!notThere(code)) return systemMessage(code);
        // Nothing to open: a new file, or a link whose target is not made yet (that target is made).
        std::wstring next = symbolicLinkTarget(name);
        if (next.empty()) {
            out.path = name;
            return {};
        }
        name = std::move(next);
    }
    return systemMessage(ERROR_CANT_RESOLVE_FILENAME);
}

// Whether this user may write the existing file `path`: its read-only attribute, then its access
// rules (renaming over a file needs only the folder's, so both are asked here).
bool writable(const std::wstring& path, DWORD attributes) {
    if (attributes & FILE_ATTRIBUTE_READONLY) return false;
    Handle h(CreateFileW(path.c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING, 0, nullptr));
    return h.valid() || GetLastError() != ERROR_ACCESS_DENIED;
}

// Opens `temp`, the one temporary name of a file, for this save alone: no other process may open it
// while the handle is held (share mode 0), so two saves take turns and the file renamed into place
// is the one written here. A save killed half-way leaves the file behind; the next save takes it
// over. A link planted under the name is not followed.
std::string lockTemporary(const std::wstring& temp, Handle& out) {
    for (int attempt = 0; attempt < 500; ++attempt) {
        Handle h(CreateFileW(temp.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE | READ_CONTROL | WRITE_DAC, 0, nullptr,
                             OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
        if (!h.valid()) {
            const DWORD code = GetLastError();
            if (code != ERROR_SHARING_VIOLATION && code != ERROR_LOCK_VIOLATION) return systemMessage(code);
            Sleep(10);
            continue;
        }
        BY_HANDLE_FILE_INFORMATION info{};
        if (!GetFileInformationByHandle(h.h, &info)) return systemMessage(GetLastError());
        if (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))
            return "its temporary name is taken by something that is not a regular file";
        std::swap(out.h, h.h);
        return {};
    }
    return "another process has been saving it for five seconds";
}

bool writeAll(HANDLE file, const std::string& contents) {
    LARGE_INTEGER start{};
    if (!SetFilePointerEx(file, start, nullptr, FILE_BEGIN) || !SetEndOfFile(file)) return false;
    std::size_t done = 0;
    while (done < contents.size()) {
        DWORD written = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(contents.size() - done, 1u << 30));
        if (!WriteFile(file, contents.data() + done, chunk, &written, nullptr) || written == 0) return false;
        done += written;
    }
    return true;
}

// Gives the new file what the old one had: its attributes (hidden, system, not indexed; archive,
// as for any changed file) and its access rules when they are its own rather than its folder's.
bool keepWhatTheFileHad(HANDLE temp, const std::wstring& old, DWORD attributes) {
    FILE_BASIC_INFO basic{};  // zero times: left as they are
    constexpr DWORD kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    basic.FileAttributes = (attributes & kept) | FILE_ATTRIBUTE_ARCHIVE;
    if (!SetFileInformationByHandle(temp, FileBasicInfo, &basic, sizeof basic)) return false;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoW(old.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl, nullptr,
                              &descriptor) != ERROR_SUCCESS)
        return true;  // nothing to copy that can be read; the folder's rules apply
    // Rules inherited from the folder the new file inherits by itself; only the file's own are copied.
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    const bool isProtected = GetSecurityDescriptorControl(descriptor, &control, &revision) &&
                             (control & SE_DACL_PROTECTED);
    bool ownRules = isProtected;
    for (DWORD i = 0; dacl && !ownRules && i < dacl->AceCount; ++i) {
        void* ace = nullptr;
        ownRules = GetAce(dacl, i, &ace) && !(static_cast<ACE_HEADER*>(ace)->AceFlags & INHERITED_ACE);
    }
    DWORD result = ERROR_SUCCESS;
    if (dacl && ownRules)
        result = SetSecurityInfo(temp, SE_FILE_OBJECT,
                                 DACL_SECURITY_INFORMATION | (isProtected ? PROTECTED_DACL_SECURITY_INFORMATION
                                                                          : UNPROTECTED_DACL_SECURITY_INFORMATION),
                                 nullptr, nullptr, dacl, nullptr);
    LocalFree(descriptor);
    if (result != ERROR_SUCCESS) SetLastError(result);
    return result == ERROR_SUCCESS;
}

// Renames the open file `file` to `target`, replacing what is there.
bool renameOpenFile(HANDLE file, const std::wstring& target) {
    const std::size_t nameBytes = target.size() * sizeof(wchar_t);
    std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + nameBytes);
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    info->ReplaceIfExists = TRUE;
    info->RootDirectory = nullptr;
    info->FileNameLength = static_cast<DWORD>(nameBytes);
    std::memcpy(info->FileName, target.data(), nameBytes);
    return SetFileInformationByHandle(file, FileRenameInfo, info, static_cast<DWORD>(buffer.size()));
}

void deleteOpenFile(HANDLE file) {
    FILE_DISPOSITION_INFO dispose{TRUE};
    SetFileInformationByHandle(file, FileDispositionInfo, &dispose, sizeof dispose);
}

// Temporaries named FILE.tmp.PID may lie beside a settings file, left by a save of that naming that was
// killed half-way; those whose process is gone are removed.
void removeOldLeftovers(const std::wstring& file) {
    const std::filesystem::path p(file);
    const std::wstring prefix = p.filename().wstring() + L".tmp.";
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(p.parent_path(), ec)) {
        const std::wstring name = entry.path().filename().wstring();
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
        const std::wstring digits = name.substr(prefix.size());
        if (digits.size() > 9 || digits.find_first_not_of(L"0123456789") != std::wstring::npos) continue;
        const DWORD pid = static_cast<DWORD>(std::stoul(digits));
        if (HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid)) {
            CloseHandle(process);
            continue;
        }
        if (GetLastError() != ERROR_INVALID_PARAMETER) continue;  // there, but not ours to look at
        const DWORD attributes = GetFileAttributesW(entry.path().c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES &&
            !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
            DeleteFileW(entry.path().c_str());
    }
}

}  // namespace

bool replaceFile(const std::string& path, const std::string& contents, std::string* error) {
    auto fail = [error](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    FinalFile file;
    if (std::string why = followLinks(windowsPath(path), file); !why.empty()) return fail(why);
    // Renaming over a file needs only the folder's permission: without this check a read-only file
    // would be replaced.
    if (file.found && !writable(file.path, file.attributes)) return fail("the file is read-only; it was left as it is");

    Handle temp;
    if (std::string why = lockTemporary(file.path + L".saving", temp); !why.empty()) return fail(why);
    bool ok = writeAll(temp.h, contents) && (!file.found || keepWhatTheFileHad(temp.h, file.path, file.attributes)) &&
              FlushFileBuffers(temp.h) && renameOpenFile(temp.h, file.path);
    if (!ok) {
        const DWORD code = GetLastError();
        deleteOpenFile(temp.h);
        return fail(systemMessage(code));
    }
    temp.close();
    removeOldLeftovers(file.path);
    return true;
}

std::string makeTempFolder(const std::string& prefix) {
    // The user's temporary folder is the user's own; a fresh name is enough.
    std::error_code ec;
    std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec) return {};
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        const unsigned long long tag = (static_cast<unsigned long long>(GetCurrentProcessId()) << 32) ^
                                       static_cast<unsigned long long>(realNs()) ^ counter.fetch_add(1);
        char suffix[17];
        std::snprintf(suffix, sizeof suffix, "%016llx", tag);
        std::filesystem::path folder = base / (wide(prefix) + wide(suffix));
        if (CreateDirectoryW(folder.c_str(), nullptr)) return narrow(folder.wstring());
        if (GetLastError() != ERROR_ALREADY_EXISTS) return {};
    }
    return {};
}

bool fileIdentity(const std::string& path, FileIdentity& identity) {
    HANDLE file = CreateFileW(wide(path).c_str(), FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info{};
    FILE_BASIC_INFO basic{};
    const bool ok = GetFileInformationByHandle(file, &info) &&
                    GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic);
    CloseHandle(file);
    if (!ok) return false;
    identity.device = info.dwVolumeSerialNumber;
    identity.number = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    identity.changed = basic.ChangeTime.QuadPart;
    return true;
}

bool ownFolder(const std::string& path) {
    // The user's temporary folder is the user's own; only a real folder (no link) counts.
    const DWORD attributes = GetFileAttributesW(wide(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
           !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// --- processes -----------------------------------------------------------------------------------

unsigned long currentProcessId() { return static_cast<unsigned long>(GetCurrentProcessId()); }

uint64_t availableMemoryBytes() {
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    return GlobalMemoryStatusEx(&status) ? static_cast<uint64_t>(status.ullAvailPhys) : 0;
}

bool processRunning(unsigned long id) {
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(id));
    if (!process) return GetLastError() == ERROR_ACCESS_DENIED;
    DWORD code = 0;
    const bool running = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
    CloseHandle(process);
    return running;
}

void ignoreBrokenPipe() {}  // Windows sends no signal for a closed pipe; the write fails

const char* goldenSystem() { return "windows"; }

bool outputIsTerminal() { return _isatty(_fileno(stdout)) != 0; }

std::string hostName() {
    char name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD size = sizeof name;
    if (!GetComputerNameA(name, &size)) return {};
    return std::string(name, size);
}

std::string utcTimestamp() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    if (gmtime_s(&parts, &now) != 0) return {};
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &parts);
    return text;
}

// A program splits its command line as CommandLineToArgvW does: blanks separate words, double quotes
// group them, and backslashes are plain unless they stand before a double quote, where 2n of them
// stand for n and 2n+1 for n and a quote taken as it is. Words with blanks, quotes or the characters
// cmd.exe gives a meaning outside quotes (& | < > ^ ( )) go in double quotes.
std::string commandWord(const std::string& word) {
    const bool plain = !word.empty() && std::all_of(word.begin(), word.end(), [](unsigned char c) {
        return std::isalnum(c) || c >= 0x80 || (c != 0 && std::strchr("_-./=:,+@%\\'", c) != nullptr);
    });
    if (plain) return word;
    std::string quoted = "\"";
    std::size_t backslashes = 0;
    for (char c : word) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes before a quote are doubled, and the quote gets one of its own.
        quoted.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
        backslashes = 0;
        quoted += c;
    }
    // Before the closing quote, backslashes are doubled.
    quoted.append(2 * backslashes, '\\');
    return quoted + "\"";
}

// --- hashing -------------------------------------------------------------------------------------

bool sha256(const std::string& bytes, unsigned char digest[32]) {
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    if (BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0) != 0) return false;
    BCRYPT_HASH_HANDLE hash = nullptr;
    bool ok = BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0) == 0;
    ok = ok && BCryptHashData(hash, reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data())),
                              static_cast<ULONG>(bytes.size()), 0) == 0;
    ok = ok && BCryptFinishHash(hash, digest, 32, 0) == 0;
    if (hash) BCryptDestroyHash(hash);
    BCryptCloseAlgorithmProvider(algorithm, 0);
    return ok;
}

// --- process ends

namespace {

void (*g_exitHook)(int) = nullptr;
void (*g_fatalNotice)(const char* signal) = nullptr;
void (*g_onTermination)(int) = nullptr;

void onExitCall() {
    if (g_exitHook) g_exitHook(-1);
}

const char* signalName(int sig) {
    switch (sig) {
        case SIGSEGV: return "SIGSEGV (access violation)";
        case SIGABRT: return "SIGABRT (abort)";
        case SIGFPE: return "SIGFPE (arithmetic error)";
        case SIGILL: return "SIGILL (illegal instruction)";
        default: return "a fatal signal";
    }
}

void onFatalSignal(int sig) {
    if (g_fatalNotice) g_fatalNotice(signalName(sig));
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

void onTerminationSignal(int sig) {
    std::signal(sig, SIG_DFL);  // a second one ends the process
    if (g_onTermination) g_onTermination(sig);
}

}  // namespace

void onProcessExit(void (*hook)(int status)) {
    static bool registered = false;
    g_exitHook = hook;
    if (!registered) registered = std::atexit(onExitCall) == 0;
}

void installFatalSignalNotice(void (*notice)(const char* signal)) {
    g_fatalNotice = notice;
    for (int sig : {SIGSEGV, SIGABRT, SIGFPE, SIGILL}) std::signal(sig, onFatalSignal);
}

void setFaultPlaceHook(void (*)(const void*, const void*)) {}  // the C runtime's signal() does not say where

void catchTerminationSignals(void (*onSignal)(int signal), bool every) {
    (void)every;  // the C runtime resets a handler when it runs: each signal is caught once
    g_onTermination = onSignal;
    for (int sig : {SIGTERM, SIGINT}) std::signal(sig, onTerminationSignal);
}

void endWithParent(bool) {}  // a child here is not told of its parent's end

void writeError(const char* text) {
    const std::size_t length = std::strlen(text);
    if (length) _write(2, text, static_cast<unsigned int>(length));
}

void writeWholeFile(const char* path, const char* text) {
    if (std::FILE* f = std::fopen(path, "wb")) {
        std::fputs(text, f);
        std::fclose(f);
    }
}

void endProcess(int status) { _exit(status); }

void endProcessBySignal(int signal) {
    std::signal(signal, SIG_DFL);
    std::raise(signal);
    _exit(3);
}

}  // namespace arena::platform
