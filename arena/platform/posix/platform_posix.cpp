// The arena's platform calls on Linux: dlopen, a process-wide clock_gettime and random device, POSIX
// files.
//
// Index
//  - modules          dlopen / dlsym / dladdr / dlclose
//  - steady clock     two constant-initialised atomics and the clock_gettime override
//  - random device    one constant-initialised atomic and the std::random_device read override
//  - module threads   the pthread_create override: each thread's creating stack, and whether it runs
//  - files            through links, one locked temporary name, keep mode and owner, fsync + rename;
//                     mkdtemp; a file's identity (device, inode, ctime); folders this user owns
//  - processes        getpid, kill(pid, 0), SIGPIPE ignored
//  - process ends     on_exit, sigaction (fatal signals on their own stack, chained to the
//                     handler before), write(2), _exit
//
// Traps:
//  - clock_gettime may be called before main (sanitizer runtimes, static constructors) and from any
//    thread: it must touch only the two atomics, never an object that needs construction.
//  - The real clock is read with the raw system call. Looking the libc function up with dlsym could
//    recurse into this very override or allocate inside the dynamic loader.
//  - The executable exports the symbol (the arena's CMake asks the linker to), otherwise a module
//    loaded with dlopen would bind libstdc++'s steady clock to the real one. Because the override
//    reaches the whole process, attachSteadyClock has nothing to do here.
//  - std::random_device reads its number through one exported libstdc++ function,
//    std::random_device::_M_getval(), which a module imports. The executable defines and exports
//    that name too, so every module's reads come here (the same way as clock_gettime); while the
//    host's device is not engaged, the read goes on to libstdc++'s own function (dlsym RTLD_NEXT).
//    Constructing and destroying the device stay libstdc++'s, so a bad token still throws there.
//  - pthread_create is exported by the executable in the same way, so that every thread the
//    process starts (std::thread in a module goes through libstdc++ to it) passes here. The
//    override notes the return addresses of the creating stack and starts the thread through a
//    small trampoline that marks it running until its start routine returns or it exits; the real
//    function is the next one (libc's, or a sanitizer's interceptor before it; a sanitizer runtime
//    linked into the executable, as clang links it, has its interceptor here under its own name,
//    which must be called, or the sanitizer never learns of the thread). Nothing about the
//    thread itself changes. Whose thread it is, is decided only when asked (moduleThreads): the
//    addresses are then looked up while the module is still mapped. The note's lock is never held
//    while the dynamic loader is called, since a module's static initialiser may start a thread
//    inside dlopen.
#include "arena/platform/platform.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <openssl/evp.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>
#include <unwind.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <list>
#include <mutex>
#include <stdexcept>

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

// --- random device (the override has libstdc++'s name for std::random_device::_M_getval())

namespace {

std::atomic<arena::platform::RandomSource> g_randomSource{nullptr};

using GetValFn = unsigned int (*)(void*);

unsigned int realRandomRead(void* device) {
    static const GetValFn real = reinterpret_cast<GetValFn>(dlsym(RTLD_NEXT, "_ZNSt13random_device9_M_getvalEv"));
    if (!real) throw std::runtime_error("random_device could not be read");
    return real(device);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) unsigned int arenaRandomDeviceRead(void* device) __asm__(
    "_ZNSt13random_device9_M_getvalEv");
extern "C" unsigned int arenaRandomDeviceRead(void* device) {
    if (arena::platform::RandomSource source = g_randomSource.load(std::memory_order_acquire)) return source();
    return realRandomRead(device);
}

// --- module threads (the override has pthread_create's own name)

namespace {

constexpr int kCreatorFrames = 48;

struct StartedThread {
    std::atomic<pid_t> tid{0};
    void* creators[kCreatorFrames] = {};
    int frames = 0;
};

// The threads that run now, and what started each. Constructed on first use: a thread may be
// started before main.
struct StartedThreads {
    std::mutex mutex;
    std::list<StartedThread> running;
};
StartedThreads& startedThreads() {
    static StartedThreads* threads = new StartedThreads;  // never destroyed: threads outlive exit
    return *threads;
}

struct Trampoline {
    void* (*start)(void*);
    void* arg;
    std::list<StartedThread>::iterator entry;
};

struct Unwound {
    void** frames;
    int count, room;
};

_Unwind_Reason_Code noteFrame(struct _Unwind_Context* context, void* data) {
    Unwound& u = *static_cast<Unwound*>(data);
    if (u.count >= u.room) return _URC_END_OF_STACK;
    u.frames[u.count++] = reinterpret_cast<void*>(_Unwind_GetIP(context));
    return _URC_NO_REASON;
}

// Leaves the list when the start routine returns, and also when the thread exits or is cancelled
// inside it (both unwind through here).
struct LeaveOnEnd {
    std::list<StartedThread>::iterator entry;
    ~LeaveOnEnd() {
        StartedThreads& threads = startedThreads();
        std::lock_guard<std::mutex> lock(threads.mutex);
        threads.running.erase(entry);
    }
};

void* startNoted(void* raw) {
    Trampoline t = *static_cast<Trampoline*>(raw);
    delete static_cast<Trampoline*>(raw);
    t.entry->tid.store(static_cast<pid_t>(::syscall(SYS_gettid)), std::memory_order_release);
    LeaveOnEnd leave{t.entry};
    return t.start(t.arg);
}

using CreateFn = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

}  // namespace

// A sanitizer runtime linked into the executable defines this; otherwise it is null.
extern "C" int __interceptor_pthread_create(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*)
    __attribute__((weak));

extern "C" __attribute__((visibility("default"))) int pthread_create(pthread_t* thread, const pthread_attr_t* attr,
                                                                     void* (*start)(void*), void* arg) noexcept {
    static const CreateFn real = __interceptor_pthread_create
                                     ? &__interceptor_pthread_create
                                     : reinterpret_cast<CreateFn>(dlsym(RTLD_NEXT, "pthread_create"));
    if (!real) return EAGAIN;
    StartedThread noted;
    Unwound u{noted.creators, 0, kCreatorFrames};
    _Unwind_Backtrace(noteFrame, &u);
    noted.frames = u.count;
    StartedThreads& threads = startedThreads();
    std::list<StartedThread>::iterator entry;
    try {
        std::lock_guard<std::mutex> lock(threads.mutex);
        entry = threads.running.emplace(threads.running.end());
        std::copy(noted.creators, noted.creators + noted.frames, entry->creators);
        entry->frames = noted.frames;
    } catch (...) {
        return EAGAIN;  // no memory for the note: as pthread_create says when it has none
    }
    auto* t = new (std::nothrow) Trampoline{start, arg, entry};
    const int result = t ? real(thread, attr, startNoted, t) : EAGAIN;
    if (result != 0) {
        delete t;
        std::lock_guard<std::mutex> lock(threads.mutex);
        threads.running.erase(entry);
    }
    return result;
}

namespace arena::platform {

// --- modules

ModuleTarget moduleTarget() {
#if defined(__aarch64__)
    return {ModuleFormat::Elf, Machine::Aarch64};
#else
    return {ModuleFormat::Elf, Machine::X86_64};
#endif
}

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
    return dlinfo(module, RTLD_DI_LINKMAP, &map) == 0 && map && dladdr(address, &where) && where.dli_fname &&
           std::strcmp(where.dli_fname, map->l_name) == 0;
}

void* moduleLoadBase(ModuleHandle module) {
    struct link_map* map = nullptr;
    if (!module || dlinfo(module, RTLD_DI_LINKMAP, &map) != 0 || !map) return nullptr;
    return reinterpret_cast<void*>(map->l_addr);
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
    struct timespec ts {};
    if (realClockGettime(CLOCK_MONOTONIC, &ts) != 0) return 0;
    return static_cast<int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

void engageSteadyClock(int64_t ns) {
    g_monotonicNs.store(ns, std::memory_order_release);
    g_engaged.store(true, std::memory_order_release);
}

void releaseSteadyClock() { g_engaged.store(false, std::memory_order_release); }

void attachSteadyClock(ModuleHandle) {}

// --- random device

void engageRandomDevice(RandomSource source) { g_randomSource.store(source, std::memory_order_release); }

void releaseRandomDevice() { g_randomSource.store(nullptr, std::memory_order_release); }

bool attachRandomDevice(ModuleHandle, std::string*) { return true; }

// --- module threads

std::vector<ModuleThread> moduleThreads(ModuleHandle module) {
    struct Copy {
        pid_t tid;
        std::vector<void*> creators;
    };
    std::vector<Copy> copies;
    {
        StartedThreads& threads = startedThreads();
        std::lock_guard<std::mutex> lock(threads.mutex);
        for (const StartedThread& t : threads.running)
            copies.push_back({t.tid.load(std::memory_order_acquire), {t.creators, t.creators + t.frames}});
    }
    std::vector<ModuleThread> found;
    for (const Copy& c : copies) {
        // The first frame is this override's own; the return addresses after it point just past
        // their calls, which lie inside the caller.
        const bool ours = std::any_of(c.creators.begin(), c.creators.end(), [module](void* ip) {
            const auto at = reinterpret_cast<std::uintptr_t>(ip);
            return at > 1 && moduleContains(module, reinterpret_cast<const void*>(at - 1));
        });
        if (!ours) continue;
        ModuleThread thread;
        thread.id = static_cast<unsigned long>(c.tid);
        if (c.tid != 0) {
            std::ifstream comm("/proc/self/task/" + std::to_string(c.tid) + "/comm");
            std::getline(comm, thread.name);
        }
        found.push_back(std::move(thread));
    }
    return found;
}

// --- files

namespace {

// The file `path` finally names once every symbolic link on the way is followed (it need not
// exist). Returns an errno value, or 0.
int followLinks(std::string path, std::string& out) {
    for (int hops = 0; hops < 40; ++hops) {
        char target[4096];
        const ssize_t n = ::readlink(path.c_str(), target, sizeof target);
        if (n < 0) {
            if (errno != EINVAL && errno != ENOENT) return errno;
            out = path;  // not a link, or nothing there yet
            return 0;
        }
        if (static_cast<std::size_t>(n) == sizeof target) return ENAMETOOLONG;
        std::string next(target, static_cast<std::size_t>(n));
        if (next.front() != '/') {
            const std::size_t slash = path.rfind('/');
            next = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + next;
        }
        path = std::move(next);
    }
    return ELOOP;
}

bool writeAll(int fd, const std::string& contents) {
    std::size_t done = 0;
    while (done < contents.size()) {
        const ssize_t n = ::write(fd, contents.data() + done, contents.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Opens and locks `temp`, the one temporary name of a file. A save killed half-way leaves it behind
// and the next save takes it over; two saves at once take turns. Returns the descriptor or -1.
int lockTemporary(const std::string& temp, std::string& why) {
    for (int attempt = 0; attempt < 500; ++attempt) {
        // O_NOFOLLOW: a link planted under the temporary name is not written through.
        const int fd = ::open(temp.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            why = std::strerror(errno);
            return -1;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int err = errno;
            ::close(fd);
            if (err != EWOULDBLOCK) {
                why = std::strerror(err);
                return -1;
            }
            ::usleep(10'000);
            continue;
        }
        // The save that held the lock may have renamed this file into place meanwhile: only a lock on
        // the file still under the temporary name counts.
        struct stat locked {
        }, named{};
        if (::fstat(fd, &locked) == 0 && ::lstat(temp.c_str(), &named) == 0 && locked.st_dev == named.st_dev &&
            locked.st_ino == named.st_ino && S_ISREG(named.st_mode))
            return fd;
        ::close(fd);
    }
    why = "another process has been saving it for five seconds";
    return -1;
}

// Temporaries named FILE.tmp.PID may lie beside a settings file, left by a save of that naming that was
// killed half-way; those whose process is gone are removed.
void removeOldLeftovers(const std::string& file) {
    const std::filesystem::path p(file);
    const std::string prefix = p.filename().string() + ".tmp.";
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(p.parent_path().empty() ? "." : p.parent_path(), ec)) {
        const std::string name = entry.path().filename().string();
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
        const std::string digits = name.substr(prefix.size());
        if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) continue;
        const pid_t pid = static_cast<pid_t>(std::stol(digits));
        std::error_code typeError;
        if (pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH && entry.is_regular_file(typeError) &&
            !entry.is_symlink(typeError))
            ::unlink(entry.path().c_str());
    }
}

}  // namespace

bool replaceFile(const std::string& path, const std::string& contents, std::string* error) {
    auto fail = [error](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    std::string file;
    if (int err = followLinks(path, file)) return fail(std::strerror(err));
    struct stat old {};
    const bool exists = ::stat(file.c_str(), &old) == 0;
    if (!exists && errno != ENOENT) return fail(std::strerror(errno));
    if (exists && !S_ISREG(old.st_mode)) return fail("it is not a regular file");
    // Renaming over a file needs only the folder's permission: without this check a read-only file
    // would be replaced. Root may write anything, so a file with no write bit at all counts as
    // read-only for it too.
    if (exists && ((old.st_mode & 0222) == 0 || ::access(file.c_str(), W_OK) != 0))
        return fail("the file is read-only; it was left as it is");
    mode_t mode = 0;
    if (exists) {
        mode = old.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }

    const std::string temp = file + ".saving";
    std::string why;
    const int fd = lockTemporary(temp, why);
    if (fd < 0) return fail(why);
    bool ok = ::ftruncate(fd, 0) == 0 && writeAll(fd, contents) && ::fchmod(fd, mode) == 0;
    // Keep the owner too, where this process may (root, or a group it belongs to).
    if (ok && exists && (old.st_uid != ::geteuid() || old.st_gid != ::getegid()))
        (void)!::fchown(fd, old.st_uid, old.st_gid);
    ok = ok && ::fsync(fd) == 0 && ::rename(temp.c_str(), file.c_str()) == 0;
    const int err = errno;
    if (!ok) ::unlink(temp.c_str());
    ::close(fd);  // releases the lock
    if (!ok) return fail(std::strerror(err));
    removeOldLeftovers(file);
    return true;
}

std::string makeTempFolder(const std::string& prefix) {
    std::error_code ec;
    std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec) return {};
    std::string pattern = (base / (prefix + "XXXXXX")).string();
    return ::mkdtemp(pattern.data()) ? pattern : std::string();
}

bool fileIdentity(const std::string& path, FileIdentity& identity) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    identity.device = static_cast<std::uint64_t>(st.st_dev);
    identity.number = static_cast<std::uint64_t>(st.st_ino);
    identity.changed = static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec;
    return true;
}

bool ownFolder(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid();
}

// --- processes -----------------------------------------------------------------------------------

unsigned long currentProcessId() { return static_cast<unsigned long>(::getpid()); }

bool processRunning(unsigned long id) {
    if (id == 0 || id > 0x7fffffffUL) return false;
    return ::kill(static_cast<pid_t>(id), 0) == 0 || errno == EPERM;
}

uint64_t availableMemoryBytes() {
    // The free pages alone would leave out the page cache, which the kernel gives up on demand.
    if (std::FILE* f = std::fopen("/proc/meminfo", "r")) {
        char line[256];
        unsigned long long kb = 0;
        bool found = false;
        while (!found && std::fgets(line, sizeof line, f)) found = std::sscanf(line, "MemAvailable: %llu kB", &kb) == 1;
        std::fclose(f);
        if (found) return static_cast<uint64_t>(kb) * 1024;
    }
    const long pages = ::sysconf(_SC_AVPHYS_PAGES), size = ::sysconf(_SC_PAGESIZE);
    return pages > 0 && size > 0 ? static_cast<uint64_t>(pages) * static_cast<uint64_t>(size) : 0;
}

void ignoreBrokenPipe() { ::signal(SIGPIPE, SIG_IGN); }

const char* goldenSystem() { return ""; }

bool outputIsTerminal() { return ::isatty(STDOUT_FILENO) == 1; }

std::string hostName() {
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0) return {};
    return name;
}

std::string utcTimestamp() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    if (!::gmtime_r(&now, &parts)) return {};
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &parts);
    return text;
}

// Words of only these characters need no quotes; others go in single quotes, inside which a shell
// takes everything as it is but a single quote, which ends the quotes, is escaped and reopens them.
std::string commandWord(const std::string& word) {
    const bool plain = !word.empty() && std::all_of(word.begin(), word.end(), [](unsigned char c) {
        return std::isalnum(c) || (c != 0 && std::strchr("_-./=:,+@%", c) != nullptr);
    });
    if (plain) return word;
    std::string quoted = "'";
    for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// --- hashing -------------------------------------------------------------------------------------

bool sha256(const std::string& bytes, unsigned char digest[32]) {
    unsigned int length = 0;
    return EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) == 1 && length == 32;
}

// --- process ends

namespace {

void (*g_exitHook)(int) = nullptr;
void (*g_fatalNotice)(const char* signal) = nullptr;
void (*g_onTermination)(int) = nullptr;
constexpr int kFatalSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};
struct sigaction g_previous[sizeof kFatalSignals / sizeof kFatalSignals[0]];

const char* signalName(int sig) {
    switch (sig) {
        case SIGSEGV: return "SIGSEGV (segmentation fault)";
        case SIGABRT: return "SIGABRT (abort)";
        case SIGBUS: return "SIGBUS (bus error)";
        case SIGFPE: return "SIGFPE (arithmetic error)";
        case SIGILL: return "SIGILL (illegal instruction)";
        default: return "a fatal signal";
    }
}

void onExitCall(int status, void*) {
    if (g_exitHook) g_exitHook(status);
}

void (*g_faultPlace)(const void* data, const void* code) = nullptr;

const void* instructionOf(void* context) {
    if (!context) return nullptr;
    const ucontext_t* uc = static_cast<const ucontext_t*>(context);
#if defined(__x86_64__)
    return reinterpret_cast<const void*>(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
    return reinterpret_cast<const void*>(uc->uc_mcontext.pc);
#else
    (void)uc;
    return nullptr;
#endif
}

void onFatalSignal(int sig, siginfo_t* info, void* context) {
    if (g_fatalNotice) g_fatalNotice(signalName(sig));
    if (g_faultPlace && info && info->si_code > 0 && (sig == SIGSEGV || sig == SIGBUS || sig == SIGILL))
        g_faultPlace(info->si_addr, instructionOf(context));
    for (std::size_t i = 0; i < sizeof kFatalSignals / sizeof kFatalSignals[0]; ++i)
        if (kFatalSignals[i] == sig) sigaction(sig, &g_previous[i], nullptr);
    // A fault returns to the instruction and faults again, now into the previous handler; a signal
    // sent by raise, abort or kill is sent again.
    if (!info || info->si_code <= 0) raise(sig);
}

void onTerminationSignal(int sig) {
    if (g_onTermination) g_onTermination(sig);
}

}  // namespace

void onProcessExit(void (*hook)(int status)) {
    static bool registered = false;
    g_exitHook = hook;
    if (!registered) registered = on_exit(onExitCall, nullptr) == 0;
}

void installFatalSignalNotice(void (*notice)(const char* signal)) {
    g_fatalNotice = notice;
    // A stack of its own, so that a stack overflow still gets its notice (unless one is set).
    static char altStack[64 * 1024];
    stack_t current{};
    if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE)) {
        stack_t ss{};
        ss.ss_sp = altStack;
        ss.ss_size = sizeof altStack;
        sigaltstack(&ss, nullptr);
    }
    for (std::size_t i = 0; i < sizeof kFatalSignals / sizeof kFatalSignals[0]; ++i) {
        struct sigaction sa {};
        sa.sa_sigaction = onFatalSignal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_ONSTACK | SA_NODEFER | SA_SIGINFO;
        struct sigaction before {};
        if (sigaction(kFatalSignals[i], &sa, &before) == 0 && before.sa_sigaction != onFatalSignal)
            g_previous[i] = before;
    }
}

void setFaultPlaceHook(void (*hook)(const void* data, const void* code)) { g_faultPlace = hook; }

void catchTerminationSignals(void (*onSignal)(int signal), bool every) {
    g_onTermination = onSignal;
    for (int sig : {SIGTERM, SIGINT}) {
        struct sigaction sa {};
        sa.sa_handler = onTerminationSignal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = every ? SA_RESTART : SA_RESETHAND;
        sigaction(sig, &sa, nullptr);
    }
}

void endWithParent(bool atOnce) {
    const int signal = atOnce ? SIGKILL : SIGTERM;
    const pid_t parent = ::getppid();
    ::prctl(PR_SET_PDEATHSIG, signal);
    // A parent that ended before the request was made has already handed this process on.
    if (::getppid() != parent) ::kill(::getpid(), signal);
}

void writeError(const char* text) {
    std::size_t left = std::strlen(text);
    while (left > 0) {
        const ssize_t n = ::write(2, text, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        text += n;
        left -= static_cast<std::size_t>(n);
    }
}

void writeWholeFile(const char* path, const char* text) {
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return;
    for (std::size_t left = std::strlen(text); left > 0;) {
        const ssize_t n = ::write(fd, text, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text += n;
        left -= static_cast<std::size_t>(n);
    }
    ::close(fd);
}

void endProcess(int status) { ::_exit(status); }

void endProcessBySignal(int signal) {
    struct sigaction sa {};
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    sigaction(signal, &sa, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    ::kill(::getpid(), signal);
    ::_exit(128 + signal);
}

}  // namespace arena::platform
