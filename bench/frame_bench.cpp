// Frame cost of the plugin with the arena as host.
//
// Index
//  - allocation counter   a global operator new that counts; exported, so the module uses it too
//  - scene                the worst case: freeplay, practice, scoreboard with background, aiming
//                         line, the ball in front of the target so the outline's ball tests run
//  - benchmarks           worst-case frame, frame outside the practice modes, one arc call, one
//                         straight call
//  - parts of an arc piece   building the frustum, clipping and drawing one piece
//
// Run: build/bench/trevanto_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
// The counter "allocs" is heap allocations per iteration (module and arena together).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "Trevanto/Trevanto.h"
#include "arena/arena.h"
#include "overlay/view_geometry.h"

// --- allocation counter -----------------------------------------------------------------------
namespace {
std::atomic<long long> g_allocations{0};

void* Allocate(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}

void* AllocateAligned(std::size_t size, std::align_val_t alignment) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    const std::size_t a = static_cast<std::size_t>(alignment);
    if (void* p = std::aligned_alloc(a, (size + a - 1) / a * a)) return p;
    throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size ? size : 1);
}
void* operator new(std::size_t size, std::align_val_t a) { return AllocateAligned(size, a); }
void* operator new[](std::size_t size, std::align_val_t a) { return AllocateAligned(size, a); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

// --- scene ------------------------------------------------------------------------------------
namespace {

// Hangs over the middle of target 1's lower edge on screen (the camera looks along +Y from
// (0, -1000, 300), so z = 300 is the horizon): the straight outline's ball tests run and cut it.
const Vector kBallInFrontOfTarget{440.0f * 4000.0f / 6120.0f, 3000.0f, 300.0f};

struct Scene {
    arena::Arena sim;
    Trevanto* plugin = nullptr;

    explicit Scene(arena::GameMode mode, bool aimingLine = true) : sim(Options()) {
        std::string error;
        const arena::PluginId id = sim.load(TREVANTO_MODULE_PATH, &error);
        if (id == 0) {
            std::fprintf(stderr, "%s\n", error.c_str());
            std::abort();
        }
        plugin = static_cast<Trevanto*>(sim.plugin(id)->plugin.get());
        sim.console().set("shooting_enabled", "1");
        sim.console().set("show_scoreboard", "1");
        sim.console().set("scoreboard_show_background", "1");
        sim.console().set("show_ball_to_net_line", aimingLine ? "1" : "0");
        sim.world().mode = mode;
        sim.world().placeBall(kBallInFrontOfTarget);
        sim.frame();  // the drill starts here
    }

    static arena::ArenaOptions Options() {
        arena::ArenaOptions options;
        options.recordCanvas = false;
        // Google Benchmark times with the steady clock, which a simulated clock would take over.
        options.simulatedClock = false;
        return options;
    }
};

void RunFrames(benchmark::State& state, arena::GameMode mode, bool aimingLine = true) {
    Scene scene(mode, aimingLine);
    const long long before = g_allocations.load();
    for (auto _ : state) {
        // Gravity would pull the ball away from the target between frames.
        scene.sim.world().placeBall(kBallInFrontOfTarget);
        scene.sim.frame();
    }
    state.counters["allocs"] = benchmark::Counter(
        static_cast<double>(g_allocations.load() - before), benchmark::Counter::kAvgIterations);
    if (mode == arena::GameMode::Freeplay && scene.plugin->goalScored != 0)
        state.SkipWithError("a goal was scored: the scene is not the intended one");
}

// --- benchmarks -------------------------------------------------------------------------------
void BM_WorstCaseFrame(benchmark::State& state) { RunFrames(state, arena::GameMode::Freeplay); }
BENCHMARK(BM_WorstCaseFrame);

void BM_FrameOutsidePractice(benchmark::State& state) { RunFrames(state, arena::GameMode::Other); }
BENCHMARK(BM_FrameOutsidePractice);

// The worst case minus the aiming line's two arc calls: shows what the arcs cost within a frame.
void BM_WorstCaseFrameWithoutAimingLine(benchmark::State& state) {
    RunFrames(state, arena::GameMode::Freeplay, false);
}
BENCHMARK(BM_WorstCaseFrameWithoutAimingLine);

// One DrawWorldLine call on the module's plugin object and the arena's live game, with a canvas
// that neither records nor draws.
void RunWorldLine(benchmark::State& state, Vector start, Vector end, int count, bool arc) {
    Scene scene(arena::GameMode::Freeplay);
    arena::Projector projector(scene.sim.world().camera, scene.sim.options().canvasSize);
    arena::Canvas canvas(projector, false);
    const long long before = g_allocations.load();
    for (auto _ : state) {
        scene.plugin->DrawWorldLine(start, end, CanvasWrapper(&canvas), count, arc);
    }
    state.counters["allocs"] = benchmark::Counter(
        static_cast<double>(g_allocations.load() - before), benchmark::Counter::kAvgIterations);
}

void BM_DrawWorldLineArc(benchmark::State& state) {
    RunWorldLine(state, kBallInFrontOfTarget, {440.0f, 5120.0f, 450.0f}, 200, true);
}
BENCHMARK(BM_DrawWorldLineArc);

void BM_DrawWorldLineStraight(benchmark::State& state) {
    // Target 1's lower edge, which the ball covers in the middle: 26 or so ball tests.
    RunWorldLine(state, {880.0f, 5120.0f, 300.0f}, {0.0f, 5120.0f, 300.0f}, 50, false);
}
BENCHMARK(BM_DrawWorldLineStraight);

// --- parts of an arc piece --------------------------------------------------------------------
// Every arc piece fetches the camera and builds a fresh frustum, then clips and draws itself.
void BM_BuildFrustumFromCamera(benchmark::State& state) {
    Scene scene(arena::GameMode::Freeplay);
    arena::Projector projector(scene.sim.world().camera, scene.sim.options().canvasSize);
    arena::Canvas canvas(projector, false);
    for (auto _ : state) {
        ViewFrustum frustum = ViewFrustum::FromCamera(CanvasWrapper(&canvas),
                                                      scene.plugin->gameWrapper->GetCamera(), 50.0f, 20000.0f);
        benchmark::DoNotOptimize(frustum);
    }
}
BENCHMARK(BM_BuildFrustumFromCamera);

void BM_DrawClippedPieceInView(benchmark::State& state) {
    Scene scene(arena::GameMode::Freeplay);
    arena::Projector projector(scene.sim.world().camera, scene.sim.options().canvasSize);
    arena::Canvas canvas(projector, false);
    const ViewFrustum frustum = ViewFrustum::FromCamera(
        CanvasWrapper(&canvas), scene.plugin->gameWrapper->GetCamera(), 50.0f, 20000.0f);
    const WorldLine piece{{100.0f, 2000.0f, 400.0f}, {104.0f, 2051.0f, 402.0f}, 3.0f};
    for (auto _ : state) piece.DrawClipped(CanvasWrapper(&canvas), frustum);
}
BENCHMARK(BM_DrawClippedPieceInView);

}  // namespace

BENCHMARK_MAIN();
