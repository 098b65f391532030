// The host's own state around plugin calls, what a module leaves at unload, and the notes of both.
//
// Index
//  - notes                the warnings and faults, said once each
//  - baseline             the host's umask, working folder, locale, taken at the first call
//  - forks                the atfork handlers: the copy ends, the original notes the fault
//  - around plugin calls  take, restore
//  - at unload            timers, handlers, stdio buffers
#include "arena/base/host_state.h"

#include <atomic>
#include <cfenv>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <locale>
#include <mutex>
#include <set>
#include <utility>

#include "arena/base/module_allocator.h"
#include "arena/base/run_phase.h"
#include "arena/platform/platform.h"
#include "arena/platform/process_state.h"

namespace arena {

// --- notes --------------------------------------------------------------------------------------

namespace {

constexpr std::size_t kMostNotes = 200;  // a plugin that changes something in every frame says so once per kind

// "rounding to nearest, no traps"; "rounding upward, traps on invalid, division by zero, flush-to-zero".
std::string fpControlText(const platform::FpControl& c) {
    std::string text;
    switch (c.rounding) {
        case FE_TONEAREST: text = "rounding to nearest"; break;
        case FE_UPWARD: text = "rounding upward"; break;
        case FE_DOWNWARD: text = "rounding downward"; break;
        case FE_TOWARDZERO: text = "rounding toward zero"; break;
        default: text = "rounding mode " + std::to_string(c.rounding);
    }
    if (!c.traps) {
        text += ", no traps";
    } else {
        std::string traps;
        const std::pair<int, const char*> names[] = {{FE_INVALID, "invalid"},
                                                     {FE_DIVBYZERO, "division by zero"},
                                                     {FE_OVERFLOW, "overflow"},
                                                     {FE_UNDERFLOW, "underflow"},
                                                     {FE_INEXACT, "inexact"}};
        for (const auto& [bit, name] : names)
            if (c.traps & static_cast<unsigned>(bit)) traps += (traps.empty() ? "" : ", ") + std::string(name);
        text += ", traps on " + traps;
    }
    if (c.flushToZero) text += ", flush-to-zero";
    if (c.denormalsAreZero) text += ", denormals-are-zero";
    return text;
}

std::mutex& notesMutex() {
    static std::mutex m;
    return m;
}
std::vector<std::string>& warnings() {
    static std::vector<std::string> list;
    return list;
}
std::vector<std::string>& faults() {
    static std::vector<std::string> list;
    return list;
}
std::set<std::string>& seen() {
    static std::set<std::string> texts;
    return texts;
}

// False when it was noted before (or the list is full).
bool note(std::vector<std::string>& list, const std::string& text) {
    std::lock_guard<std::mutex> lock(notesMutex());
    if (list.size() >= kMostNotes || !seen().insert(text).second) return false;
    list.push_back(text);
    return true;
}

// A warning goes to the supervising parent at once too: the process may not live to write it.
void warn(const std::string& text) {
    if (note(warnings(), text)) publishWarning(text);
}

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

std::string maskText(unsigned mask) {
    char text[16];
    std::snprintf(text, sizeof text, "%04o", mask);
    return text;
}

}  // namespace

void noteHostStateWarning(const std::string& text) { warn(text); }

std::vector<std::string> hostStateWarnings() {
    std::lock_guard<std::mutex> lock(notesMutex());
    return warnings();
}

std::vector<std::string> hostStateFaults() {
    std::lock_guard<std::mutex> lock(notesMutex());
    return faults();
}

// --- baseline -----------------------------------------------------------------------------------

namespace {

struct Baseline {
    bool taken = false;
    unsigned long pid = 0;
    unsigned umask = 0;
    std::string cLocale;
    std::locale cxxLocale;
    std::locale streamLocale[3];
};
Baseline gBaseline;

// What the outermost plugin call began with.
struct Taken {
    platform::FpControl fp;
    char cLocale[256] = {};
    char folder[4096] = {};
    platform::SignalDispositions signals;
};
Taken gTaken;

std::ostream* const kStreams[3] = {&std::cout, &std::cerr, &std::clog};
const char* const kStreamNames[3] = {"std::cout", "std::cerr", "std::clog"};

void takeBaseline();

}  // namespace

// --- forks --------------------------------------------------------------------------------------

namespace {

// In the copy: a fork from a plugin call, or from a thread that is not the host's (a module's own),
// ends here, before fork() returns into the module.
void inCopy() {
    if (fatalSignalNotice() || !onPluginCallThread()) platform::endProcess(125);
}

// In the original: the fault, under the call it came from.
void inOriginal() {
    PluginCall call;
    if (fatalSignalNotice() && onPluginCallThread() && pluginCallInProgress(&call))
        note(faults(), std::string("the module forked in ") + call.what + " (plugin " + std::to_string(call.id) +
                           " \"" + call.name + "\"): its copy was ended at once");
    else if (!onPluginCallThread())
        note(faults(), "the module forked on a thread of its own: its copy was ended at once");
}

void takeBaseline() {
    gBaseline.taken = true;
    gBaseline.pid = platform::currentProcessId();
    const unsigned mask = platform::exchangeUmask(022);
    platform::exchangeUmask(mask);
    gBaseline.umask = mask;
    const char* c = std::setlocale(LC_ALL, nullptr);
    gBaseline.cLocale = c ? c : "C";
    gBaseline.cxxLocale = std::locale();
    for (int i = 0; i < 3; ++i) gBaseline.streamLocale[i] = kStreams[i]->getloc();
    platform::watchForks(&inOriginal, &inCopy);
}

}  // namespace

// --- around plugin calls ------------------------------------------------------------------------

void takeHostState() {
    if (!gBaseline.taken) takeBaseline();
    gTaken.fp = platform::readFpControl();
    const char* c = std::setlocale(LC_ALL, nullptr);
    std::snprintf(gTaken.cLocale, sizeof gTaken.cLocale, "%s", c ? c : "C");
    if (!platform::workingFolder(gTaken.folder, sizeof gTaken.folder)) gTaken.folder[0] = '\0';
    platform::takeSignalDispositions(gTaken.signals);
    takeModuleAllocators();
}

void restoreHostState(const PluginCall& call) {
    // A copy that got here without fork()'s handlers (a raw clone) runs no more host code either.
    if (platform::currentProcessId() != gBaseline.pid) platform::endProcess(125);
    restoreModuleAllocators(call);
    const auto in = [&call] { return std::string(call.notice) + " changed "; };
    const char* const putBack = " (put back after the call)";

    const platform::FpControl fp = platform::readFpControl();
    if (!(fp == gTaken.fp)) {
        warn(in() + "the floating-point control from " + fpControlText(gTaken.fp) + " to " + fpControlText(fp) +
             putBack);
        platform::writeFpControl(gTaken.fp);
    }
    const unsigned mask = platform::exchangeUmask(gBaseline.umask);
    if (mask != gBaseline.umask)
        warn(in() + "the umask from " + maskText(gBaseline.umask) + " to " + maskText(mask) + putBack);

    // The C++ global locale first: setting it sets the C locale too, which is put back next.
    if (!(std::locale() == gBaseline.cxxLocale)) {
        warn(in() + "the C++ global locale from " + quoted(gBaseline.cxxLocale.name()) + " to " +
             quoted(std::locale().name()) + putBack);
        std::locale::global(gBaseline.cxxLocale);
    }
    const char* c = std::setlocale(LC_ALL, nullptr);
    if (c && std::strcmp(c, gTaken.cLocale) != 0) {
        warn(in() + "the locale from " + quoted(gTaken.cLocale) + " to " + quoted(c) + putBack);
        std::setlocale(LC_ALL, gTaken.cLocale);
    }
    for (int i = 0; i < 3; ++i) {
        if (kStreams[i]->getloc() == gBaseline.streamLocale[i]) continue;
        warn(in() + "the locale of " + kStreamNames[i] + " from " + quoted(gBaseline.streamLocale[i].name()) + " to " +
             quoted(kStreams[i]->getloc().name()) + putBack);
        kStreams[i]->imbue(gBaseline.streamLocale[i]);
    }

    char folder[sizeof gTaken.folder];
    if (gTaken.folder[0] && platform::workingFolder(folder, sizeof folder) && std::strcmp(folder, gTaken.folder) != 0) {
        warn(in() + "the working folder from " + quoted(gTaken.folder) + " to " + quoted(folder) + putBack);
        platform::setWorkingFolder(gTaken.folder);
    }

    for (const platform::SignalChange& s : platform::restoreSignalDispositions(gTaken.signals))
        warn(in() + "the disposition of " + s.signal + " from " + s.from + " to " + s.to + putBack);
}

// --- at unload ----------------------------------------------------------------------------------

namespace {

// The images of modules that were unloaded, for a fault that lands in one of them later: fixed
// storage a signal handler reads.
struct UnloadedImage {
    std::atomic<const void*> begin{nullptr}, end{nullptr};
    char line[320] = {};
};
constexpr int kMostUnloaded = 16;
UnloadedImage gUnloaded[kMostUnloaded];
std::atomic<int> gUnloadedCount{0};

void noteUnloadedImage(const void* begin, const void* end, const std::string& who) {
    const int i = gUnloadedCount.load();
    if (i >= kMostUnloaded) return;
    UnloadedImage& u = gUnloaded[i];
    std::snprintf(u.line, sizeof u.line,
                  "the fault is in the memory of the unloaded module of %s (its code or data, after its unload): "
                  "something it left behind",
                  who.c_str());
    u.begin.store(begin);
    u.end.store(end);
    gUnloadedCount.store(i + 1);
}

// In the signal handler of a fault: whose memory it was.
void onFaultPlace(const void* data, const void* code) {
    const int n = gUnloadedCount.load();
    for (int i = 0; i < n; ++i) {
        const void* begin = gUnloaded[i].begin.load();
        const void* end = gUnloaded[i].end.load();
        const bool inside = (data >= begin && data < end) || (code >= begin && code < end);
        if (!inside) continue;
        platform::writeError("arena: ");
        platform::writeError(gUnloaded[i].line);
        platform::writeError("\n");
        noteFault(gUnloaded[i].line);
        return;
    }
}

}  // namespace

void watchUnloadedModules() { platform::setFaultPlaceHook(&onFaultPlace); }

void releaseModuleLeftovers(void* handle, const std::string& who) {
    const std::string left = who + " left ";
    for (const std::string& timer : platform::disarmIntervalTimers())
        warn(left + "an interval timer armed at unload: " + timer + ", disarmed");
    const void* begin = nullptr;
    const void* end = nullptr;
    if (!platform::moduleImageRange(handle, &begin, &end)) return;
    noteUnloadedImage(begin, end, who);
    for (const std::string& signal : platform::resetHandlersInside(begin, end))
        warn(left + "a handler of " + signal + " in its own code at unload: set back to the default");
    for (const std::string& stream : platform::releaseStdioBuffersInside(begin, end))
        warn(left + "the buffer of " + stream + " in its own memory at unload: flushed and replaced");
}

}  // namespace arena
