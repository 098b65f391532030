// The process-wide state a plugin shares with its host, on Linux: fenv and MXCSR, umask, getcwd,
// sigaction, setitimer, glibc's FILE buffers, pthread_atfork, PR_SET_CHILD_SUBREAPER and /proc, the
// X server's socket.
//
// Traps:
//  - Traps are enabled with feenableexcept; restoring them must clear pending flags first, or the
//    next instruction that touches them would trap in host code.
//  - A module's stdout buffer in its own image is unmapped by dlclose; the next printf writes into
//    nothing. Flushed and replaced while the module is still mapped.
//  - An adopted orphan may itself leave children while being ended: the loop runs until a scan of
//    /proc finds no child of ours.
#include "arena/platform/process_state.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fenv.h>
#include <link.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

namespace arena::platform {

// --- floating point -----------------------------------------------------------------------------

namespace {
#if defined(__x86_64__) || defined(__i386__)
// Bits of MXCSR, the SSE control register. fenv has no call for these two, so they are read and
// written beside it.
constexpr unsigned kFtz = 0x8000, kDaz = 0x0040;
#endif
}  // namespace

// Reads the traps that are enabled, not the exception flags already raised. Where there is no
// MXCSR, the two denormal fields keep their default of false.
FpControl readFpControl() {
    FpControl c;
    c.rounding = fegetround();
    c.traps = static_cast<unsigned>(fegetexcept());
#if defined(__x86_64__) || defined(__i386__)
    const unsigned csr = _mm_getcsr();
    c.flushToZero = csr & kFtz;
    c.denormalsAreZero = csr & kDaz;
#endif
    return c;
}

// Puts a control read by readFpControl back. Every trap is disabled before the wanted ones are
// enabled, because feenableexcept only adds: a trap the plugin turned on would otherwise survive.
void writeFpControl(const FpControl& c) {
    feclearexcept(FE_ALL_EXCEPT);
    fedisableexcept(FE_ALL_EXCEPT);
    if (c.traps) feenableexcept(static_cast<int>(c.traps));
    fesetround(c.rounding);
#if defined(__x86_64__) || defined(__i386__)
    // Read only after the fenv calls above, since MXCSR also holds the SSE rounding mode and trap
    // masks. A value read earlier would undo them when written back.
    unsigned csr = _mm_getcsr() & ~(kFtz | kDaz);
    if (c.flushToZero) csr |= kFtz;
    if (c.denormalsAreZero) csr |= kDaz;
    _mm_setcsr(csr);
#endif
}

// --- umask, working folder ----------------------------------------------------------------------

unsigned exchangeUmask(unsigned mask) { return static_cast<unsigned>(::umask(static_cast<mode_t>(mask))); }

// Empty when getcwd fails, for example because the folder was removed. Handing that empty string
// to setWorkingFolder fails in turn and changes nothing.
std::string workingFolder() {
    char path[PATH_MAX];
    return ::getcwd(path, sizeof path) ? std::string(path) : std::string();
}

bool workingFolder(char* out, std::size_t size) { return ::getcwd(out, size) != nullptr; }

bool setWorkingFolder(const std::string& path) { return ::chdir(path.c_str()) == 0; }

// --- signals ------------------------------------------------------------------------------------

namespace {

// Not SIGALRM: the host sets no timer, and a plugin's handler for its own timer must stay.
const int kKept[SignalDispositions::kSignals] = {SIGCHLD, SIGPIPE, SIGSEGV, SIGBUS, SIGFPE,
                                                 SIGILL,  SIGABRT, SIGTERM, SIGINT};
// The header keeps each disposition as raw bytes, so it needs no <signal.h>. This check guards the
// casts in the take and restore functions: a larger struct would be written past its slot.
static_assert(sizeof(struct sigaction) <= SignalDispositions::kBytes);

// sigabbrev_np gives the name without its prefix, "CHLD" for SIGCHLD, and null for a number it has
// no name for, so a real-time signal reads "signal 40".
std::string signalWord(int sig) {
    const char* abbreviation = ::sigabbrev_np(sig);
    return abbreviation ? std::string("SIG") + abbreviation : "signal " + std::to_string(sig);
}

// SA_SIGINFO tells which of the two handler members was set. The result serves for comparing,
// printing and range checks and is never called.
void* handlerOf(const struct sigaction& sa) {
    return (sa.sa_flags & SA_SIGINFO) ? reinterpret_cast<void*>(sa.sa_sigaction)
                                      : reinterpret_cast<void*>(sa.sa_handler);
}

std::string dispositionText(const struct sigaction& sa) {
    if (!(sa.sa_flags & SA_SIGINFO) && sa.sa_handler == SIG_DFL) return "the default";
    if (!(sa.sa_flags & SA_SIGINFO) && sa.sa_handler == SIG_IGN) return "ignored";
    char text[64];
    std::snprintf(text, sizeof text, "a handler at %p", handlerOf(sa));
    return text;
}

// The C library adds a flag of its own (SA_RESTORER, 0x04000000) that its headers do not name.
constexpr int kLibraryFlags = 0x04000000;
// Handler and flags decide. With the library's flag masked off, a default never touched (flags 0)
// equals a default installed through sigaction (flags 0x04000000), so no change is reported for
// it.
bool same(const struct sigaction& a, const struct sigaction& b) {
    return handlerOf(a) == handlerOf(b) && (a.sa_flags & ~kLibraryFlags) == (b.sa_flags & ~kLibraryFlags);
}

}  // namespace

// Slot i of raw belongs to kKept[i]. Restoring walks the same table, so its order must not differ
// between the two calls.
void takeSignalDispositions(SignalDispositions& into) {
    for (int i = 0; i < SignalDispositions::kSignals; ++i)
        ::sigaction(kKept[i], nullptr, reinterpret_cast<struct sigaction*>(into.raw[i]));
    into.taken = true;
}

std::vector<SignalChange> restoreSignalDispositions(const SignalDispositions& host) {
    std::vector<SignalChange> changes;
    // Without this, the zeroed bytes of an untaken struct would read as SIG_DFL with no flags, and
    // the host's handlers would be replaced by the default.
    if (!host.taken) return changes;
    for (int i = 0; i < SignalDispositions::kSignals; ++i) {
        const auto& kept = *reinterpret_cast<const struct sigaction*>(host.raw[i]);
        struct sigaction now {};
        if (::sigaction(kKept[i], nullptr, &now) != 0 || same(now, kept)) continue;
        // Both texts are made before the host's disposition goes back: `from` is what the host
        // had, `to` is what was found in its place.
        changes.push_back({signalWord(kKept[i]), dispositionText(kept), dispositionText(now)});
        ::sigaction(kKept[i], &kept, nullptr);
    }
    return changes;
}

// --- at unload ----------------------------------------------------------------------------------

std::vector<std::string> disarmIntervalTimers() {
    std::vector<std::string> disarmed;
    const std::pair<int, const char*> timers[] = {{ITIMER_REAL, "ITIMER_REAL"},
                                                  {ITIMER_VIRTUAL, "ITIMER_VIRTUAL"},
                                                  {ITIMER_PROF, "ITIMER_PROF"}};
    for (const auto& [which, name] : timers) {
        itimerval now{};
        if (::getitimer(which, &now) != 0) continue;
        // A zero it_value means the timer is not running, whatever its interval says.
        if (now.it_value.tv_sec == 0 && now.it_value.tv_usec == 0) continue;
        const itimerval off{};
        ::setitimer(which, &off, nullptr);
        char text[96];
        // The interval is what the timer reloads after each expiry: 0 s and 50000 us give 0.05,
        // printed as "ITIMER_REAL (every 0.05 s)". A zero interval means it would have fired once.
        const double every = static_cast<double>(now.it_interval.tv_sec) + now.it_interval.tv_usec * 1e-6;
        if (every > 0.0) std::snprintf(text, sizeof text, "%s (every %g s)", name, every);
        else std::snprintf(text, sizeof text, "%s (once)", name);
        disarmed.push_back(text);
    }
    return disarmed;
}

// Asks for every signal number, not just those in kKept, since a module may have hooked any of
// them. The module must still be mapped: a signal arriving before the reset runs its handler.
std::vector<std::string> resetHandlersInside(const void* begin, const void* end) {
    std::vector<std::string> reset;
    for (int sig = 1; sig < NSIG; ++sig) {
        // The system lets nobody change the disposition of these two.
        if (sig == SIGKILL || sig == SIGSTOP) continue;
        struct sigaction now {};
        // Also skips the numbers the C library reserves for its own threads, for which sigaction
        // fails.
        if (::sigaction(sig, nullptr, &now) != 0) continue;
        const void* handler = handlerOf(now);
        // The default and ignored dispositions are the small values 0 and 1, below any mapped
        // module, so they drop out here without a test of their own.
        if (handler < begin || handler >= end) continue;
        struct sigaction dfl {};
        dfl.sa_handler = SIG_DFL;
        sigemptyset(&dfl.sa_mask);
        ::sigaction(sig, &dfl, nullptr);
        reset.push_back(signalWord(sig));
    }
    return reset;
}

std::vector<std::string> releaseStdioBuffersInside(const void* begin, const void* end) {
    std::vector<std::string> released;
    // The host's own, for as long as the process runs: glibc keeps a buffer it already has when
    // setvbuf is given none, so the module's is replaced by one of these.
    static char hostBuffers[2][BUFSIZ];
    const std::pair<FILE*, const char*> streams[] = {{stdout, "stdout"}, {stderr, "stderr"}};
    for (int i = 0; i < 2; ++i) {
        FILE* stream = streams[i].first;
        // glibc's own field for the start of the stream's buffer; it is null until the stream has
        // been given or has allocated one.
        const void* buffer = stream->_IO_buf_base;
        if (!buffer || buffer < begin || buffer >= end) continue;
        // The pending bytes still lie in the module's buffer, so they must be written out before
        // the stream lets go of it.
        std::fflush(stream);
        // Unbuffered mode makes glibc drop the module's buffer for a tiny one inside the FILE
        // itself. stderr stays that way, which is its normal mode; stdout gets a full buffer next,
        // by line on a terminal and by block otherwise.
        std::setvbuf(stream, nullptr, _IONBF, 0);
        if (stream != stderr)
            std::setvbuf(stream, hostBuffers[i], ::isatty(::fileno(stream)) ? _IOLBF : _IOFBF, BUFSIZ);
        released.push_back(streams[i].second);
    }
    return released;
}

namespace {
struct RangeSearch {
    const char* name;
    // Starts as an inverted range so that the first segment sets both ends through min and max. An
    // end still 0 after the search means no segment was found.
    std::uintptr_t begin = UINTPTR_MAX, end = 0;
};
}  // namespace

// Finds the module's link map, then looks for the loaded object of the same name and spans its
// PT_LOAD segments. On false, `begin` and `end` are left as they were.
bool moduleImageRange(void* module, const void** begin, const void** end) {
    link_map* map = nullptr;
    if (!module || ::dlinfo(module, RTLD_DI_LINKMAP, &map) != 0 || !map) return false;
    RangeSearch search{map->l_name};
    ::dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            auto* s = static_cast<RangeSearch*>(data);
            // Returning 0 goes on to the next loaded object; the 1 further down ends the walk.
            if (!info->dlpi_name || std::strcmp(info->dlpi_name, s->name) != 0) return 0;
            for (int i = 0; i < info->dlpi_phnum; ++i) {
                const ElfW(Phdr)& ph = info->dlpi_phdr[i];
                if (ph.p_type != PT_LOAD) continue;
                const std::uintptr_t from = info->dlpi_addr + ph.p_vaddr;
                s->begin = std::min(s->begin, from);
                // p_memsz rather than p_filesz, so that zero-initialised data, where a static
                // buffer may lie, counts too. Segments at offsets 0 (size 0x1000) and 0x3000 (size
                // 0x800) give base to base + 0x3800, gaps included.
                s->end = std::max(s->end, static_cast<std::uintptr_t>(from + ph.p_memsz));
            }
            return 1;
        },
        &search);
    if (search.end == 0) return false;
    *begin = reinterpret_cast<const void*>(search.begin);
    *end = reinterpret_cast<const void*>(search.end);
    return true;
}

// --- forks --------------------------------------------------------------------------------------

void watchForks(void (*parent)(), void (*child)()) { ::pthread_atfork(nullptr, parent, child); }

// --- leftovers ----------------------------------------------------------------------------------

bool adoptOrphans() { return ::prctl(PR_SET_CHILD_SUBREAPER, 1) == 0; }

namespace {

// The state letter and name of process `pid` from /proc; false when it is gone.
bool readStat(pid_t pid, char& state, std::string& name, pid_t& parent) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(in, text)) return false;
    // The name may itself hold spaces and parentheses, so it runs from the first '(' to the last
    // ')'. In "4711 (a) b) S 1 ..." these are at 5 and 10: the name is "a) b", the state is at 12
    // and the parent's id starts at 14.
    const std::size_t open = text.find('('), close = text.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close + 4 > text.size()) return false;
    name = text.substr(open + 1, close - open - 1);
    state = text[close + 2];
    parent = static_cast<pid_t>(std::atol(text.c_str() + close + 4));
    return true;
}

// Compares the parent id of every process in /proc with our own, so adopted orphans are found as
// well as processes started here. An unreadable /proc gives an empty list.
std::vector<pid_t> childrenOfThisProcess() {
    std::vector<pid_t> found;
    const pid_t self = ::getpid();
    DIR* proc = ::opendir("/proc");
    if (!proc) return found;
    while (dirent* e = ::readdir(proc)) {
        char* rest = nullptr;
        const long pid = std::strtol(e->d_name, &rest, 10);
        // Skips entries that are not process ids: "self" parses as 0, and a name with anything
        // after its digits leaves `rest` on a character.
        if (pid <= 0 || *rest) continue;
        char state = 0;
        std::string name;
        pid_t parent = 0;
        // A process may end between readdir and this read; readStat then fails and it is passed
        // over.
        if (readStat(static_cast<pid_t>(pid), state, name, parent) && parent == self)
            found.push_back(static_cast<pid_t>(pid));
    }
    ::closedir(proc);
    return found;
}

}  // namespace

std::vector<std::string> endLeftoverProcesses() {
    std::vector<std::string> ended;
    // With orphans adopted, killing A hands its child B to this process: round one ends A, round
    // two finds and ends B, round three finds nothing and stops. The limit keeps a process that
    // respawns endlessly from holding the loop forever.
    for (int round = 0; round < 100; ++round) {
        const std::vector<pid_t> children = childrenOfThisProcess();
        if (children.empty()) break;
        for (pid_t pid : children) {
            char state = 0;
            std::string name;
            pid_t parent = 0;
            const bool known = readStat(pid, state, name, parent);
            // A zombie ('Z') or dead process ('X') had already finished, so it is reaped but not
            // reported as left running.
            if (known && state != 'Z' && state != 'X') ended.push_back(std::to_string(pid) + " \"" + name + "\"");
            ::kill(pid, SIGKILL);
            int status = 0;
            // Reaping removes the zombie, which the next scan would otherwise count as a child
            // again. Only an interrupted wait is repeated; any other error moves on.
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }
    }
    return ended;
}

void killProcessGroup(std::intptr_t group) {
    // kill with 0 signals the caller's own group, and with -1 every process it may signal, so
    // groups 0 and 1 must not get through.
    if (group > 1) ::kill(-static_cast<pid_t>(group), SIGKILL);
}

// --- parent -------------------------------------------------------------------------------------

unsigned long parentProcessId() { return static_cast<unsigned long>(::getppid()); }

bool processStopped(unsigned long id) {
    char state = 0;
    std::string name;
    pid_t parent = 0;
    // /proc shows 'T' for a process stopped by a signal and a lowercase 't' for one held by a
    // tracer. A process that is gone counts as not stopped.
    return readStat(static_cast<pid_t>(id), state, name, parent) && state == 'T';
}

void continueProcess(unsigned long id) { ::kill(static_cast<pid_t>(id), SIGCONT); }

void allowTerminalOutput() { ::signal(SIGTTOU, SIG_IGN); }

// SIGKILL cannot be caught, so no exit handlers run and no stdio buffers are flushed. The _exit
// keeps the promise of [[noreturn]], with the status a shell reports for that signal, 128 + 9 =
// 137.
void endAtOnce() {
    ::kill(::getpid(), SIGKILL);
    ::_exit(128 + SIGKILL);
}

// --- display ------------------------------------------------------------------------------------

std::string displayProblem() {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) return {};
    const std::string name = display;
    // Only a local display (":N", ":N.S", "unix:N") is checked: its socket answers or nothing does.
    std::string number;
    if (name[0] == ':') number = name.substr(1);
    else if (name.rfind("unix:", 0) == 0) number = name.substr(5);
    else return {};
    // Drops the screen: "1.0" becomes "1", and a number without a dot stays whole. Anything left
    // that is not all digits is not judged.
    number = number.substr(0, number.find('.'));
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) return {};
    const std::string path = "/tmp/.X11-unix/X" + number;
    auto answers = [](const std::string& socketPath, bool abstract) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return true;  // nothing to tell; let the window try
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // An abstract socket name starts with a zero byte and has no file behind it. The address
        // is zeroed, so starting the copy one byte in is enough.
        const std::size_t offset = abstract ? 1 : 0;
        std::memcpy(address.sun_path + offset, socketPath.c_str(),
                    std::min(socketPath.size(), sizeof address.sun_path - 1 - offset));
        // An abstract name is exactly as long as this length says, so no terminator may be
        // counted, while a file path counts its own. For display 1 the path has 17 characters: 2 +
        // 1 + 17 and 2 + 17 + 1 both give 20.
        const socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + socketPath.size() +
                                                        (abstract ? 0 : 1));
        const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), length) == 0;
        ::close(fd);
        return ok;
    };
    // A server may listen on either kind of socket, so one that answers is enough.
    if (answers(path, true) || answers(path, false)) return {};
    return "DISPLAY=" + name + " names no X server (nothing answers at " + path + "): start one, e.g. `Xvfb " + ":" +
           number + " &`, or set DISPLAY to a display that runs";
}

}  // namespace arena::platform
