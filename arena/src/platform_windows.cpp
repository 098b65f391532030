// The arena's platform calls on Windows: LoadLibrary, patched clock imports, Win32 files.
//
// Index
//  - text             UTF-8 <-> UTF-16, the system's error messages
//  - modules          LoadLibraryExW / GetProcAddress / GetModuleHandleExW / FreeLibrary
//  - steady clock     QueryPerformanceCounter/-Frequency replaced in a module's import table
//  - files            write + FlushFileBuffers + MoveFileExW; CreateDirectoryW
//
// Traps:
//  - Each module binds its own imports, so no override in the arena can reach a module's
//    std::chrono::steady_clock the way the Linux build's clock_gettime does. MinGW's steady clock
//    reads QueryPerformanceCounter and QueryPerformanceFrequency (through its clock_gettime);
//    attachSteadyClock points a module's import slots for the two at ours. The executable gets the
//    same treatment when the clock is first engaged, so that code linked into it sees game time too.
//  - Our replacements call the real functions through pointers taken from kernel32 itself, never
//    through our own (possibly patched) import slots.
//  - The replacement always reports a frequency of 1 GHz and counts in nanoseconds, engaged or not:
//    a caller that reads the frequency and the counter in two calls never mixes two time bases.
#include "arena/platform.h"
#include "platform_windows.h"

#include <windows.h>
#include <bcrypt.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace {

// --- text

std::wstring wide(const std::string& text) {
    if (text.empty()) return {};
    int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
}

std::string narrow(const std::wstring& text) {
    if (text.empty()) return {};
    int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr,
                        nullptr);
    return out;
}

// A path as Windows takes it: absolute (a path without a drive is on the current drive) and with
// backslashes, which LoadLibrary requires.
std::wstring windowsPath(const std::string& path) {
    std::filesystem::path p(wide(path));
    std::error_code ec;
    std::filesystem::path full = std::filesystem::absolute(p, ec);
    return (ec ? p : full).make_preferred().wstring();
}

// --- steady clock state: constant-initialised, valid before any constructor runs

std::atomic<bool> g_engaged{false};
std::atomic<int64_t> g_simulatedNs{0};

using QueryFn = BOOL(WINAPI*)(LARGE_INTEGER*);

QueryFn kernelFunction(const char* name) {
    return reinterpret_cast<QueryFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), name)));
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

// Points the module's import slots for the two clock functions at ours.
void patchClockImports(HMODULE module) {
    auto* base = reinterpret_cast<unsigned char*>(module);
    auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
    if (dos->e_magic != IMAGE_DOS_SIGNATURE) return;
    auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (!dir.VirtualAddress) return;
    for (auto* imp = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress); imp->Name; ++imp) {
        if (_stricmp(reinterpret_cast<const char*>(base + imp->Name), "kernel32.dll") != 0) continue;
        if (!imp->OriginalFirstThunk) continue;  // without names we cannot tell the slots apart
        auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + imp->OriginalFirstThunk);
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + imp->FirstThunk);
        for (; names->u1.AddressOfData; ++names, ++slots) {
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
            const char* name = reinterpret_cast<const char*>(
                reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData)->Name);
            QueryFn replacement = std::strcmp(name, "QueryPerformanceCounter") == 0     ? simulatedCounter
                                  : std::strcmp(name, "QueryPerformanceFrequency") == 0 ? simulatedFrequency
                                                                                        : nullptr;
            if (!replacement) continue;
            DWORD old = 0;
            if (!VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, PAGE_READWRITE, &old)) continue;
            slots->u1.Function = reinterpret_cast<ULONG_PTR>(replacement);
            VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, old, &old);
        }
    }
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

// --- files

bool replaceFile(const std::string& path, const std::string& contents, std::string* error) {
    const std::wstring target = windowsPath(path);
    // Refused in the same words as on Linux (Windows would refuse the rename too, as "access denied";
    // Wine renames over it).
    const DWORD attributes = GetFileAttributesW(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
        if (error) *error = "the file is read-only; it was left as it is";
        return false;
    }
    const std::wstring temp = target + L".tmp." + std::to_wstring(GetCurrentProcessId());
    HANDLE file = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    bool ok = file != INVALID_HANDLE_VALUE;
    std::size_t done = 0;
    while (ok && done < contents.size()) {
        DWORD written = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(contents.size() - done, 1u << 30));
        ok = WriteFile(file, contents.data() + done, chunk, &written, nullptr) && written > 0;
        done += written;
    }
    if (ok) ok = FlushFileBuffers(file);
    DWORD code = GetLastError();
    if (file != INVALID_HANDLE_VALUE && !CloseHandle(file) && ok) {
        ok = false;
        code = GetLastError();
    }
    if (ok && !MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        ok = false;
        code = GetLastError();
    }
    if (!ok) {
        if (file != INVALID_HANDLE_VALUE) DeleteFileW(temp.c_str());
        if (error) *error = systemMessage(code);
    }
    return ok;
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

}  // namespace arena::platform
