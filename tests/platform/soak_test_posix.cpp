// Soak (Linux only: it reads the process through /proc and glibc): the real module loaded, run
// with its settings page and window drawn, and unloaded, many times in one arena. Nothing may pile
// up: file descriptors and mappings come back to where they were, and the heap grows by no more
// than the arena's own records of each cycle (its log lines and the per-plugin views it keeps for
// its lifetime by design).
//
// Index
//  - process readings   open descriptors, mappings, heap bytes in use
//  - SoakPosix          the cycles and the bounds
#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "arena/core/arena.h"

// AddressSanitizer replaces malloc: there the heap in use comes from its allocator.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes() __attribute__((weak));

namespace {

// --- process readings -----------------------------------------------------------------------------

std::size_t openDescriptors() {
    std::size_t n = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) n += !entry.path().empty();
    return n;
}

struct Mappings {
    std::size_t all = 0;
    std::size_t ofFiles = 0;   // those with a file behind them: libraries, fonts, drivers
    std::size_t ofModule = 0;  // those of the module's own file
};

Mappings mappings(const std::string& module) {
    std::ifstream maps("/proc/self/maps");
    Mappings m;
    for (std::string line; std::getline(maps, line);) {
        ++m.all;
        m.ofFiles += line.find(" /") != std::string::npos;
        m.ofModule += line.find(module) != std::string::npos;
    }
    return m;
}

std::size_t heapInUse() {
    if (__sanitizer_get_current_allocated_bytes) return __sanitizer_get_current_allocated_bytes();
    return mallinfo2().uordblks;
}

// --- SoakPosix ------------------------------------------------------------------------------------

// Heap growth allowed per cycle. Measured (RelWithDebInfo, 300 cycles): 1,633 bytes per cycle, every
// run the same; all of it the arena's own records: the log lines of each load and unload, and what
// it keeps per plugin id by design (a console view, a handle per variable, a game view).
constexpr double kHeapBytesPerCycle = 4096.0;

void cycle(arena::Arena& arena) {
    const arena::PluginId id = arena.load(TREVANTO_MODULE_PATH);
    ASSERT_GT(id, 0);
    arena.console().execute("shooting_enabled 1");
    arena.console().execute("togglemenu trevanto");  // the plugin's window
    arena.gui().setSettingsOpen(true);
    arena.gui().selectSettingsPage("Shooting By Quon");
    for (int f = 0; f < 4; ++f) arena.frame(true);
    ASSERT_FALSE(arena.canvasCalls().empty());
    ASSERT_TRUE(arena.unload(id));
}

TEST(SoakPosix, LoadRunUnloadCyclesLeaveNothingBehind) {
    const std::string module = std::filesystem::canonical(TREVANTO_MODULE_PATH).string();
    arena::ArenaOptions options;
    options.canvasSize = Vector2{640, 360};
    arena::Arena arena(options);
    arena.world().placeBall(Vector{0.0f, 3000.0f, 93.0f});
    // The first cycles fill what is made once (fonts, Dear ImGui's window settings, caches).
    for (int i = 0; i < 5; ++i) cycle(arena);

    const std::size_t fds = openDescriptors();
    const Mappings maps = mappings(module);
    EXPECT_EQ(maps.ofModule, 0u);
    const std::size_t heap = heapInUse();
    const int cycles = __sanitizer_get_current_allocated_bytes ? 60 : 300;
    for (int i = 0; i < cycles; ++i) {
        cycle(arena);
        if (HasFatalFailure()) return;
        EXPECT_EQ(openDescriptors(), fds) << "after cycle " << i;
        EXPECT_EQ(mappings(module).ofModule, 0u) << "after cycle " << i;
    }
    // The allocator maps and unmaps anonymous regions of its own as the heap moves: a few either way
    // is that, a few per cycle would be a leak. AddressSanitizer's allocator maps a region per size
    // class as each first grows, so under it the anonymous ones say nothing and only the mappings
    // of files are held: a library or driver mapped again each cycle would show there.
    const Mappings after = mappings(module);
    EXPECT_LE(after.ofFiles, maps.ofFiles + 2);
    if (!__sanitizer_get_current_allocated_bytes) {
        EXPECT_LE(after.all, maps.all + 8);
    }
    const double perCycle = (static_cast<double>(heapInUse()) - static_cast<double>(heap)) / cycles;
    RecordProperty("HeapBytesPerCycle", std::to_string(perCycle));
    std::printf("soak: %d cycles, heap %+.0f bytes per cycle, %zu descriptors, %zu mappings\n", cycles, perCycle, fds,
                maps.all);
    EXPECT_LT(perCycle, kHeapBytesPerCycle);
}

}  // namespace
