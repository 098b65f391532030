// The process-wide state a plugin shares with its host, read and put back: the floating-point
// control, the umask, the working folder, the dispositions of the signals the host relies on, the
// interval timers; a forked copy of the process; the processes a run leaves; the display a live
// session would open its window on. process_state_posix.cpp and process_state_windows.cpp implement
// it.
//
// Index
//  - floating point   rounding, traps, flush-to-zero: read, put back
//  - umask            exchanged (the host's own for its outputs)
//  - working folder   read, put back
//  - signals          the dispositions the host relies on, taken and put back
//  - at unload        interval timers left armed, handlers and stdio buffers inside a module
//  - forks            a copy of the process made by fork()
//  - leftovers        the processes a supervised run left, ended and named
//  - parent           whether the process that started this one is gone or stopped
//  - display          whether DISPLAY names an X server that answers
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace arena::platform {

// --- floating point

struct FpControl {
    int rounding = 0;               // fegetround()
    unsigned traps = 0;             // the exceptions that trap (FE_* bits)
    bool flushToZero = false;       // results too small become zero
    bool denormalsAreZero = false;  // inputs too small read as zero
    bool operator==(const FpControl&) const = default;
};
FpControl readFpControl();
void writeFpControl(const FpControl& control);

// --- umask: sets it, returns the one before (Windows: the C runtime's _umask, read-only bit only).

unsigned exchangeUmask(unsigned mask);

// --- working folder

std::string workingFolder();
// Into `out` (`size` bytes), allocating nothing; false when it does not fit or cannot be read.
bool workingFolder(char* out, std::size_t size);
bool setWorkingFolder(const std::string& path);

// --- signals
//
// The dispositions of SIGCHLD, SIGPIPE, the fault signals (SIGSEGV, SIGBUS, SIGFPE, SIGILL,
// SIGABRT), SIGTERM, SIGINT. Windows: the C runtime cannot be asked without changing a
// handler, so nothing is taken and nothing put back there.

struct SignalDispositions {
    static constexpr int kSignals = 9;
    static constexpr int kBytes = 160;  // a struct sigaction
    alignas(16) unsigned char raw[kSignals][kBytes] = {};
    bool taken = false;
};
void takeSignalDispositions(SignalDispositions& into);
struct SignalChange {
    std::string signal, from, to;  // "SIGCHLD", "the default", "ignored"
};
// Puts back every disposition that differs from `host`; what differed, in words (usually nothing:
// no allocation then).
std::vector<SignalChange> restoreSignalDispositions(const SignalDispositions& host);

// --- at unload: what a module leaves that would run module code or touch module memory later.
// Each is undone and said in words ("ITIMER_REAL, every 0.05 s, disarmed").

// Interval timers (setitimer) still armed.
std::vector<std::string> disarmIntervalTimers();
// Signal handlers whose code lies in [begin, end): set back to the default.
std::vector<std::string> resetHandlersInside(const void* begin, const void* end);
// stdout and stderr buffers that lie in [begin, end): flushed and replaced by the C library's own.
std::vector<std::string> releaseStdioBuffersInside(const void* begin, const void* end);
// The address range a module's image occupies (its loaded segments); false when unknown.
bool moduleImageRange(void* module, const void** begin, const void** end);

// --- forks

// `parent` runs in this process after a fork() made a copy of it, `child` in the copy (atfork
// handlers; posix_spawn and system() make none). Windows: no fork, nothing happens.
void watchForks(void (*parent)(), void (*child)());

// --- leftovers

// This process adopts every process the ones it starts leave behind (a subreaper), so that a run's
// daemons and copies end up here. False where the system cannot (Windows).
bool adoptOrphans();
// Ends (SIGKILL) and reaps every child process left, again until none is left (adopted orphans
// included); those that were still running, in words: "4711 \"sleep\"". Windows: nothing.
std::vector<std::string> endLeftoverProcesses();
// Ends a process group at once (SIGKILL); nothing where the system has none.
void killProcessGroup(std::intptr_t group);

// --- parent

unsigned long parentProcessId();
// Whether process `id` is stopped (SIGSTOP, Ctrl-Z), not merely traced. Windows: false.
bool processStopped(unsigned long id);
// Lets a stopped process go on (SIGCONT). Windows: nothing.
void continueProcess(unsigned long id);
// A process in a group of its own writes to the terminal even where the terminal stops background
// writers (stty tostop): SIGTTOU ignored. Windows: nothing.
void allowTerminalOutput();
// Ends this process at once, as SIGKILL does (Windows: TerminateProcess's way, status 1).
[[noreturn]] void endAtOnce();

// --- display

// Why a live window cannot open on the display the environment names, in one line ("DISPLAY=:5
// names no X server: ..."), or empty when it names one that answers, or none is named (Windows).
std::string displayProblem();

}  // namespace arena::platform
