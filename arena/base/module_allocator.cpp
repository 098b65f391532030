// The allocator of each module's private Dear ImGui, watched around plugin calls.
//
// Index
//  - watched    the modules, where their three variables lie, what the outermost call began with
//  - words      an allocator in words: its functions' names in the module
//  - at load and unload
//  - around plugin calls
//  - what follows
#include "arena/base/module_allocator.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "arena/base/host_state.h"
#include "arena/platform/process_state.h"

namespace arena {

namespace {

// --- watched ------------------------------------------------------------------------------------

// The three variables, in this order: the alloc function, the free function, the user data.
constexpr int kParts = 3;

struct Allocator {
    std::uintptr_t part[kParts] = {};
    bool operator==(const Allocator&) const = default;
};

struct Watched {
    platform::ModuleHandle module = nullptr;
    std::uintptr_t base = 0;
    std::uintptr_t* at[kParts] = {};  // the variables in the module's memory
    Allocator taken;                  // what the outermost call began with
    std::shared_ptr<const ModuleSymbols> symbols;
    std::string fileName;
    PluginId id = 0;
    std::string who;
    bool replaced = false;
};

// Changed only on the host's thread outside plugin calls (load, unload), read around them.
std::vector<Watched> gWatched;

// The modules whose allocator was replaced: kept mapped to the end, so their ranges stay theirs.
struct Replaced {
    platform::ModuleHandle module = nullptr;
    const void* begin = nullptr;  // its image, where the system says; else moduleContains asks
    const void* end = nullptr;
};
constexpr int kMostReplaced = 16;
Replaced gReplaced[kMostReplaced];
std::atomic<int> gReplacedCount{0};

void noteReplaced(platform::ModuleHandle module) {
    const int n = gReplacedCount.load();
    for (int i = 0; i < n; ++i)
        if (gReplaced[i].module == module) return;
    if (n >= kMostReplaced) return;
    Replaced& r = gReplaced[n];
    r.module = module;
    if (!platform::moduleImageRange(module, &r.begin, &r.end)) r.begin = r.end = nullptr;
    gReplacedCount.store(n + 1);
}
std::atomic<std::uint64_t> gReplacements{0};
char gFaultLine[400] = {};
std::atomic<bool> gFaultLineSet{false};

// Plain loads and stores through volatile: the module changes these behind the compiler's back.
Allocator read(const Watched& w) {
    Allocator a;
    for (int i = 0; i < kParts; ++i) a.part[i] = *static_cast<volatile std::uintptr_t*>(w.at[i]);
    return a;
}
void write(const Watched& w, const Allocator& a) {
    for (int i = 0; i < kParts; ++i) *static_cast<volatile std::uintptr_t*>(w.at[i]) = a.part[i];
}

Watched* find(platform::ModuleHandle module) {
    for (Watched& w : gWatched)
        if (w.module == module) return &w;
    return nullptr;
}

// --- words --------------------------------------------------------------------------------------

// "countingAlloc", "misbehaving.so+0x1f40" (no symbol), "0x7f12ab000000" (outside the module).
std::string nameOf(const Watched& w, std::uintptr_t value) {
    if (value >= w.base) {
        std::string name = w.symbols->nameAt(value - w.base);
        if (!name.empty()) return name;
    }
    char text[64];
    if (value >= w.base && platform::moduleContains(w.module, reinterpret_cast<const void*>(value))) {
        std::snprintf(text, sizeof text, "+0x%llx", static_cast<unsigned long long>(value - w.base));
        return w.fileName + text;
    }
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
    return text;
}

// "MallocWrapper, FreeWrapper", with ", user data pool" when there is some.
std::string inWords(const Watched& w, const Allocator& a) {
    std::string text = nameOf(w, a.part[0]) + ", " + nameOf(w, a.part[1]);
    if (a.part[2]) text += ", user data " + nameOf(w, a.part[2]);
    return text;
}

const char* const kKept =
    "; the shared Dear ImGui context, which may hold blocks of that allocator, and the module are kept to the end "
    "of the process";

// Put back and named: `by` says who changed it ("plugin 1 \"Name\", onLoad").
void putBack(Watched& w, const Allocator& now, const Allocator& before, const std::string& by, bool own,
             const char* after) {
    write(w, before);
    const std::string whose = own ? "its Dear ImGui" : "the Dear ImGui of " + (w.who.empty() ? w.fileName : w.who);
    noteHostStateWarning(by + " changed the allocator of " + whose + " from " + inWords(w, before) + " to " +
                         inWords(w, now) + " (put back " + after + kKept + ")");
    w.replaced = true;
    noteReplaced(w.module);
    gReplacements.fetch_add(1);
    if (gFaultLineSet.load()) return;
    std::snprintf(gFaultLine, sizeof gFaultLine,
                  "the likely cause: %s changed the allocator of %s, and a block of it in the shared Dear "
                  "ImGui context reached the host's free()",
                  by.c_str(), whose.c_str());
    gFaultLineSet.store(true);
}

// The allocator imgui.cpp starts with: its own MallocWrapper and FreeWrapper, no user data.
std::optional<Allocator> defaultAllocator(const Watched& w) {
    Allocator a;
    for (const ModuleSymbol& s : w.symbols->symbols) {
        if (s.name.find("Wrapper") == std::string::npos) continue;
        const std::string name = readableSymbolName(s.name);
        if (name == "MallocWrapper") a.part[0] = w.base + s.offset;
        if (name == "FreeWrapper") a.part[1] = w.base + s.offset;
    }
    if (!a.part[0] || !a.part[1]) return std::nullopt;
    return a;
}

}  // namespace

// --- at load and unload -------------------------------------------------------------------------

bool watchModuleAllocator(platform::ModuleHandle module, const ModuleSymbols& symbols, const std::string& fileName) {
    if (!symbols.hasAllocator() || find(module)) return false;
    void* base = platform::moduleLoadBase(module);
    if (!base) return false;
    Watched w;
    w.module = module;
    w.base = reinterpret_cast<std::uintptr_t>(base);
    const std::uint64_t offsets[kParts] = {*symbols.allocFunc, *symbols.freeFunc, *symbols.userData};
    for (int i = 0; i < kParts; ++i) {
        w.at[i] = reinterpret_cast<std::uintptr_t*>(w.base + offsets[i]);
        // A table that does not describe the image mapped (another build at the same path) is not trusted.
        if (!platform::moduleContains(module, w.at[i])) return false;
    }
    w.symbols = std::make_shared<const ModuleSymbols>(symbols);
    w.fileName = fileName;
    if (const auto start = defaultAllocator(w); start && !(read(w) == *start)) {
        // Changed before any plugin call: only by the module's own code, whose functions are its
        // own. Anything else means the table is not this image's, and nothing is written into it.
        const Allocator now = read(w);
        for (int i = 0; i < 2; ++i)
            if (!platform::moduleContains(module, reinterpret_cast<const void*>(now.part[i]))) return false;
        putBack(w, now, *start, "the static initialisers of " + fileName, true, "after them");
    }
    gWatched.push_back(std::move(w));
    return true;
}

void nameModuleAllocatorOwner(platform::ModuleHandle module, PluginId id, const std::string& who) {
    if (Watched* w = find(module)) w->id = id, w->who = who;
}

bool forgetModuleAllocator(platform::ModuleHandle module) {
    const auto at = std::find_if(gWatched.begin(), gWatched.end(),
                                 [module](const Watched& w) { return w.module == module; });
    if (at == gWatched.end()) return false;
    const bool replaced = at->replaced;
    gWatched.erase(at);
    return replaced;
}

// --- around plugin calls ------------------------------------------------------------------------

void takeModuleAllocators() {
    for (Watched& w : gWatched) w.taken = read(w);
}

void restoreModuleAllocators(const PluginCall& call) {
    for (Watched& w : gWatched) {
        const Allocator now = read(w);
        if (now == w.taken) continue;
        putBack(w, now, w.taken, call.notice, w.id == call.id, "after the call");
    }
}

// --- what follows -------------------------------------------------------------------------------

std::uint64_t moduleAllocatorReplacements() { return gReplacements.load(); }

const char* moduleAllocatorFaultLine() { return gFaultLineSet.load() ? gFaultLine : nullptr; }

bool insideModuleWithReplacedAllocator(const void* block) {
    const int n = gReplacedCount.load(std::memory_order_relaxed);
    for (int i = 0; i < n; ++i) {
        const Replaced& r = gReplaced[i];
        if (r.end ? (block >= r.begin && block < r.end) : platform::moduleContains(r.module, block)) return true;
    }
    return false;
}

}  // namespace arena
