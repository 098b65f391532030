// The process-wide state a plugin shares with its host, on Windows: the C runtime's floating-point
// control word (_controlfp) and MXCSR, _umask, the working folder. Signals, interval timers, forks,
// orphans and X displays are not this system's: those calls do nothing here.
#include "arena/platform/process_state.h"

#include <direct.h>
#include <fenv.h>
#include <float.h>
#include <io.h>
#include <stdlib.h>

#include <xmmintrin.h>

#include <string>

namespace arena::platform {

namespace {
// Bits 15 and 6 of MXCSR: flush-to-zero for results, denormals-are-zero for operands.
constexpr unsigned kFtz = 0x8000, kDaz = 0x0040;
}  // namespace

// Changes nothing: _controlfp with a zero mask only returns the current word.
FpControl readFpControl() {
    FpControl c;
    c.rounding = fegetround();
    // _controlfp's mask bits are set for exceptions that do not trap.
    const unsigned word = _controlfp(0, 0);
    unsigned traps = 0;
    // The sense is inverted here: a word with only _EM_ZERODIVIDE clear gives traps ==
    // FE_DIVBYZERO.
    if (!(word & _EM_INVALID)) traps |= FE_INVALID;
    if (!(word & _EM_ZERODIVIDE)) traps |= FE_DIVBYZERO;
    if (!(word & _EM_OVERFLOW)) traps |= FE_OVERFLOW;
    if (!(word & _EM_UNDERFLOW)) traps |= FE_UNDERFLOW;
    if (!(word & _EM_INEXACT)) traps |= FE_INEXACT;
    c.traps = traps;
    const unsigned csr = _mm_getcsr();
    c.flushToZero = csr & kFtz;
    c.denormalsAreZero = csr & kDaz;
    return c;
}

void writeFpControl(const FpControl& c) {
    // Drops sticky exception flags first, since on x87 a pending one would trap once its exception
    // is unmasked.
    _clearfp();
    // Starts with all five masked, then clears the bit of each exception that is to trap.
    unsigned mask = _EM_INVALID | _EM_ZERODIVIDE | _EM_OVERFLOW | _EM_UNDERFLOW | _EM_INEXACT;
    if (c.traps & FE_INVALID) mask &= ~_EM_INVALID;
    if (c.traps & FE_DIVBYZERO) mask &= ~_EM_ZERODIVIDE;
    if (c.traps & FE_OVERFLOW) mask &= ~_EM_OVERFLOW;
    if (c.traps & FE_UNDERFLOW) mask &= ~_EM_UNDERFLOW;
    if (c.traps & FE_INEXACT) mask &= ~_EM_INEXACT;
    // _MCW_EM confines the change to the exception masks, leaving rounding to fesetround.
    _controlfp(mask, _MCW_EM);
    fesetround(c.rounding);
    // Read only now, because the two calls above also write MXCSR; an earlier value would undo
    // them.
    unsigned csr = _mm_getcsr() & ~(kFtz | kDaz);
    if (c.flushToZero) csr |= kFtz;
    if (c.denormalsAreZero) csr |= kDaz;
    _mm_setcsr(csr);
}

// Returns the previous mask, so passing the result back restores it.
unsigned exchangeUmask(unsigned mask) { return static_cast<unsigned>(_umask(static_cast<int>(mask))); }

std::string workingFolder() {
    // With a null buffer _getcwd allocates one with malloc, hence the free below.
    char* path = _getcwd(nullptr, 0);
    if (!path) return {};
    std::string text(path);
    free(path);
    return text;
}

// Fails when the path and its terminating null do not fit in size.
bool workingFolder(char* out, std::size_t size) { return _getcwd(out, static_cast<int>(size)) != nullptr; }

bool setWorkingFolder(const std::string& path) { return _chdir(path.c_str()) == 0; }

// Marks the snapshot as not taken; restoring reports no changes whatever it holds.
void takeSignalDispositions(SignalDispositions& into) { into.taken = false; }
std::vector<SignalChange> restoreSignalDispositions(const SignalDispositions&) { return {}; }

std::vector<std::string> disarmIntervalTimers() { return {}; }
std::vector<std::string> resetHandlersInside(const void*, const void*) { return {}; }
std::vector<std::string> releaseStdioBuffersInside(const void*, const void*) { return {}; }
// On false, neither output pointer has been written.
bool moduleImageRange(void*, const void**, const void**) { return false; }

void watchForks(void (*)(), void (*)()) {}
bool adoptOrphans() { return false; }
std::vector<std::string> endLeftoverProcesses() { return {}; }
void killProcessGroup(std::intptr_t) {}

unsigned long parentProcessId() { return 0; }
bool processStopped(unsigned long) { return false; }
void continueProcess(unsigned long) {}
void allowTerminalOutput() {}
// Unlike its neighbours this acts: _exit ends the process with status 1, skipping atexit handlers
// and static destructors.
void endAtOnce() { _exit(1); }

std::string displayProblem() { return {}; }

}  // namespace arena::platform
