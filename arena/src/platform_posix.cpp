// The arena's platform calls on Linux: dlopen, a process-wide clock_gettime, POSIX files.
//
// Index
//  - modules          dlopen / dlsym / dladdr / dlclose
//  - steady clock     two constant-initialised atomics and the clock_gettime override
//  - files            write + fsync + rename; mkdtemp
//
// Traps:
//  - clock_gettime may be called before main (sanitizer runtimes, static constructors) and from any
//    thread: it must touch only the two atomics, never an object that needs construction.
//  - The real clock is read with the raw system call. Looking the libc function up with dlsym could
//    recurse into this very override or allocate inside the dynamic loader.
//  - The executable exports the symbol (the arena's CMake asks the linker to), otherwise a module
//    loaded with dlopen would bind libstdc++'s steady clock to the real one. Because the override
//    reaches the whole process, attachSteadyClock has nothing to do here.
#include "arena/platform.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>

// --- steady clock (the override lives outside any namespace: it replaces libc's)

namespace {

std::atomic<bool> g_engaged{false};
std::atomic<int64_t> g_monotonicNs{0};

int realClockGettime(clockid_t id, struct timespec* ts) {
    return static_cast<int>(::syscall(SYS_clock_gettime, id, ts));
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int clock_gettime(clockid_t id, struct timespec* ts) {
    if (id == CLOCK_MONOTONIC && g_engaged.load(std::memory_order_acquire)) {
        int64_t ns = g_monotonicNs.load(std::memory_order_acquire);
        ts->tv_sec = static_cast<time_t>(ns / 1'000'000'000);
        ts->tv_nsec = static_cast<long>(ns % 1'000'000'000);
        return 0;
    }
    return realClockGettime(id, ts);
}

namespace arena::platform {

// --- modules

ModuleHandle openModule(const std::string& path, std::string* error) {
    // Without a slash dlopen searches the library path instead of the named file.
    std::string dlPath = path.find('/') == std::string::npos ? "./" + path : path;
    dlerror();
    void* handle = dlopen(dlPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle && error) {
        const char* why = dlerror();
        *error = why ? why : "unknown reason";
    }
    return handle;
}

void* findSymbol(ModuleHandle module, const char* name) { return dlsym(module, name); }

bool moduleContains(ModuleHandle module, const void* address) {
    struct link_map* map = nullptr;
    Dl_info where{};
    return dlinfo(module, RTLD_DI_LINKMAP, &map) == 0 && map && dladdr(address, &where) &&
           where.dli_fname && std::strcmp(where.dli_fname, map->l_name) == 0;
}

bool closeModule(ModuleHandle module, std::string* error) {
    if (dlclose(module) == 0) return true;
    if (error) {
        const char* why = dlerror();
        *error = why ? why : "unknown reason";
    }
    return false;
}

// --- steady clock

int64_t realSteadyNs() {
    struct timespec ts{};
    if (realClockGettime(CLOCK_MONOTONIC, &ts) != 0) return 0;
    return static_cast<int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

void engageSteadyClock(int64_t ns) {
    g_monotonicNs.store(ns, std::memory_order_release);
    g_engaged.store(true, std::memory_order_release);
}

void releaseSteadyClock() { g_engaged.store(false, std::memory_order_release); }

void attachSteadyClock(ModuleHandle) {}

// --- files

int openForReading(const std::string& path) { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK); }

bool replaceFile(const std::string& path, const std::string& contents, std::string* error) {
    std::string temp = path + ".tmp." + std::to_string(::getpid());
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    bool ok = fd >= 0;
    std::size_t done = 0;
    while (ok && done < contents.size()) {
        ssize_t n = ::write(fd, contents.data() + done, contents.size() - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += static_cast<std::size_t>(n);
    }
    if (ok) ok = ::fsync(fd) == 0;
    int err = errno;
    if (fd >= 0 && ::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok && ::rename(temp.c_str(), path.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        if (fd >= 0) ::unlink(temp.c_str());
        if (error) *error = std::strerror(err);
    }
    return ok;
}

std::string makeTempFolder(const std::string& prefix) {
    std::error_code ec;
    std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec) return {};
    std::string pattern = (base / (prefix + "XXXXXX")).string();
    return ::mkdtemp(pattern.data()) ? pattern : std::string();
}

}  // namespace arena::platform
