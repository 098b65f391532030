// The few things the arena does differently on Linux and on Windows, behind one small interface.
// platform_posix.cpp and platform_windows.cpp implement it; no other file needs an #ifdef.
//
// Index
//  - module target    the format and machine of the module files this host loads
//  - modules          open a plugin module, find its symbols, close it; errors in the loader's words
//  - steady clock     the simulated time that loaded modules read from std::chrono::steady_clock
//  - random device    the host's numbers that loaded modules read from std::random_device
//  - module threads   the threads a module started that still run
//  - files            replace a file's contents atomically, make a private temporary folder, a file's
//                     identity, folders this user owns
//  - processes        this process, whether another still runs, a closed output pipe, a command's
//                     words as this system's command line reads them
//  - child processes  start a program, wait for it with a limit, kill it; this program's own path
//  - pictures         whose golden pictures this system compares with
//  - hashing          SHA-256
//  - process ends     exit hook, fatal-signal notice, SIGTERM/SIGINT as a request, ending at once
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace arena {

// --- module target: the format and machine of the module files a host loads. Plain values, so the
// module-file check can judge a file for either system on either system.

enum class ModuleFormat { Elf, Pe };
enum class Machine { X86_64, Aarch64 };

struct ModuleTarget {
    ModuleFormat format = ModuleFormat::Elf;
    Machine machine = Machine::X86_64;
};

}  // namespace arena

namespace arena::platform {

// --- modules

// The format and machine of the module files this host loads; the arena checks a file against it
// (module_file_check.h) before openModule maps it.
ModuleTarget moduleTarget();

// An open module (dlopen handle, HMODULE). Opening one file twice gives the same handle.
using ModuleHandle = void*;

// Opens the module at `path` with every symbol resolved now. On failure returns null and sets
// *error to the system loader's own explanation.
ModuleHandle openModule(const std::string& path, std::string* error);

// The address of the exported `name`, or null. On Linux this also searches the module's
// dependencies; ask moduleContains whether the address is the module's own.
void* findSymbol(ModuleHandle module, const char* name);

// Whether `address` lies in the image of `module` itself (not in a library it depends on).
bool moduleContains(ModuleHandle module, const void* address);

// The address the module's image is loaded at: what the offsets of its file's symbols count from
// (module_symbols.h). Linux: the load bias of its link map; Windows: the HMODULE. Null when unknown.
void* moduleLoadBase(ModuleHandle module);

// Drops this process's reference to the module. On failure returns false with the loader's reason.
bool closeModule(ModuleHandle module, std::string* error);

// --- steady clock
//
// While engaged, std::chrono::steady_clock in every module the arena has prepared (on Linux: in
// the whole process) reads `ns` nanoseconds. Only clock.cpp drives this; see SimulatedClock.

int64_t realSteadyNs();              // the machine's monotonic clock, never the simulated one
void engageSteadyClock(int64_t ns);  // engages the simulated clock at `ns`, or moves it there
void releaseSteadyClock();           // back to the machine's clock

// Makes a freshly opened module read the simulated clock while it is engaged. Call it before any
// code of the module runs beyond its own initialisation.
void attachSteadyClock(ModuleHandle module);

// --- random device
//
// While engaged, std::random_device in every module the arena has prepared (on Linux: in the whole
// process) returns what `source` returns instead of the system's random numbers. Only
// random_device.cpp drives this; see SeededRandomDevice.

using RandomSource = uint32_t (*)();
void engageRandomDevice(RandomSource source);
void releaseRandomDevice();  // back to the system's random numbers

// Makes a freshly opened module read the host's random device while it is engaged. Call it before
// any code of the module runs beyond its own initialisation. Returns false, with why in *error, when
// the module reads its random numbers without a call the host can serve.
bool attachRandomDevice(ModuleHandle module, std::string* error);

// --- module threads

struct ModuleThread {
    unsigned long id = 0;  // the system's thread id
    std::string name;      // as the system names it ("" when it has none)
};
// The threads still running that were started from code of `module`: its static
// initialisers, a plugin call, or another thread of its own. The module must still be open. On
// Linux every thread the process starts is noted; on Windows threads are not tracked and the list
// is empty.
std::vector<ModuleThread> moduleThreads(ModuleHandle module);

// --- files

// Replaces the contents of `path` by `contents` as one step: written to a temporary file beside it,
// flushed to disk, then renamed over `path`. Readers see the old file or the new one, never a part.
// A link is followed: the file it names is replaced and the link stays. The file keeps its
// permissions (and owner, where allowed); a read-only file is refused and left alone. The temporary
// name is the same for every save of a file ("FILE.saving"), locked while written, so a save killed
// half-way leaves nothing the next save does not take over.
// On failure `path` is unchanged, the temporary file is gone and *error says why.
bool replaceFile(const std::string& path, const std::string& contents, std::string* error);

// Creates a new, empty folder only this user can enter, under the system's temporary folder, named
// `prefix` plus a unique suffix. Returns its path, or empty on failure.
std::string makeTempFolder(const std::string& prefix);

// What tells one file from another that has the same size and modification time: its device and
// file number (a file put in its place by a rename has another) and the time its contents or
// attributes last changed, which a program cannot set back (a rewrite in place changes it).
struct FileIdentity {
    std::uint64_t device = 0, number = 0;
    std::int64_t changed = 0;  // nanoseconds, in the system's own epoch
    bool operator==(const FileIdentity&) const = default;
};
// False when the file cannot be looked at.
bool fileIdentity(const std::string& path, FileIdentity& identity);

// Whether `path` is a folder (not a link to one) that belongs to this user.
bool ownFolder(const std::string& path);

// --- processes

unsigned long currentProcessId();
// Whether a process with this id is running (a process of another user counts).
bool processRunning(unsigned long id);
// Bytes of memory the machine can give a process now without swapping (Linux: MemAvailable; Windows:
// the available physical memory); 0 when the system does not say.
uint64_t availableMemoryBytes();
// A write to a closed pipe (`arena run ... | head`) fails with an error instead of ending the
// process, so that the run still writes its outputs.
void ignoreBrokenPipe();
// Whether standard output is a terminal (a person watching), not a file or a pipe.
bool outputIsTerminal();
// This machine's name ("" when the system does not say), for results that CI gathers from several.
std::string hostName();
// The system's calendar time now, in UTC, as ISO 8601 to the second: "2027-01-03T19:59:31".
std::string utcTimestamp();
// `word` written so that this system's command line reads it back as one word, unchanged: a POSIX
// shell's quoting on Linux, Windows' command-line rules on Windows. Plain words stay as they are.
std::string commandWord(const std::string& word);

// --- child processes

struct Child;
void killChild(Child& child);

// A process this one started. Moving it is fine; copying is not. A child that is dropped while it
// still runs is killed and reaped, so no started process outlives its owner unseen.
struct Child {
    Child() = default;
    Child(Child&& other) noexcept : id(std::exchange(other.id, 0)) {}
    Child& operator=(Child&& other) noexcept {
        if (this != &other) {
            killChild(*this);
            id = std::exchange(other.id, 0);
        }
        return *this;
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child() { killChild(*this); }

    // The pid on POSIX, the process handle on Windows; 0 once the child has been reaped.
    std::intptr_t id = 0;
};

struct ChildEnd {
    bool exited = false;  // ended by returning or exit(): `status` is its exit status
    int status = 0;
    int signal = 0;  // POSIX: ended by this signal (0 if it exited); Windows: 0
};

struct ChildOptions {
    std::string stdoutPath, stderrPath;  // empty: the child shares this process's stream
    // POSIX: the child starts a process group of its own, so that what a terminal sends to this
    // one's (Ctrl-C) reaches it only when this process passes it on (signalChild). Windows: no effect.
    bool ownGroup = false;
};

// Starts argv[0] (a path, not looked up on PATH) with argv. False with *error when it cannot: the
// program cannot be started, or an output file cannot be created (it is truncated when it exists).
// The child starts with every signal at its default action and none blocked.
bool startChild(const std::vector<std::string>& argv, const ChildOptions& options, Child& child, std::string* error);
// Waits at most `timeoutMs` (negative: without limit). True with `end` filled when the child has
// ended; it is then reaped, and waiting again returns false at once, as for a child never started.
bool waitChild(Child& child, int timeoutMs, ChildEnd& end);
// Ends the child at once (SIGKILL / TerminateProcess) and reaps it. Nothing happens when it has
// already been reaped.
void killChild(Child& child);
// Sends the child SIGTERM or SIGINT, as a request to end. False where the system cannot (Windows)
// or the child has been reaped.
bool signalChild(Child& child, int signal);
// This program's own executable, for starting a copy of itself; empty when the system cannot say.
std::string ownExecutable();
// A signal as people know it: "SIGSEGV (Segmentation fault)"; "signal N" when the system has no name.
std::string signalText(int signal);

// --- pictures
// Which system's golden pictures this one compares with: "" where the shared goldens were drawn
// (Linux: OSMesa's software rasteriser), else the name of this system's own ("windows": WGL and the
// machine's OpenGL driver round and smooth edges their own way, so Linux goldens cannot judge them).
const char* goldenSystem();

// --- hashing
// SHA-256 of `bytes` with the system's crypto library (OpenSSL here, CNG on Windows).
bool sha256(const std::string& bytes, unsigned char digest[32]);

// --- process ends

// Runs `hook` with the exit status when the process calls exit() (from the arena or a module); -1
// where the system does not pass the status on.
void onProcessExit(void (*hook)(int status));
// On a fatal signal (SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL), calls notice() with the signal's
// name as people read it ("SIGSEGV (segmentation fault)"), then hands the signal to the handler
// that was there before (the default action: the process ends as the signal says). notice() runs
// inside the signal handler: it may only read memory and writeError.
void installFatalSignalNotice(void (*notice)(const char* signal));
// After notice(), on a fault: where it was (the address it touched, the instruction), for the host
// to name whose memory that was. Runs inside the signal handler. Windows: not called.
void setFaultPlaceHook(void (*hook)(const void* data, const void* code));
// The first SIGTERM or SIGINT calls onSignal(number) from the signal handler (it may only set a
// flag); a second one has the default action, unless `every` (each one calls onSignal).
void catchTerminationSignals(void (*onSignal)(int signal), bool every = false);
// This process is sent SIGKILL (`atOnce`: it ends whatever it ignores) or SIGTERM (it may end in
// order) when the process that started it ends, however that ends (kill -9 too), so that a
// supervised run or session never outlives its parent unwatched. Windows: no effect.
void endWithParent(bool atOnce);
// Writes `text` to stderr without buffering or allocating.
void writeError(const char* text);
// Creates or replaces `path` with `text`, with system calls only (safe in a signal handler).
void writeWholeFile(const char* path, const char* text);
// Ends the process at once with `status` (no exit hooks, no destructors), or as signal `signal`
// would by default.
[[noreturn]] void endProcess(int status);
[[noreturn]] void endProcessBySignal(int signal);

}  // namespace arena::platform
