// Frame cost of the plugin with the arena as host: the module against the oracle.
//
// Index
//  - allocation counter   a global operator new that counts; exported, so the module uses it too
//  - scene                the worst case: freeplay, practice, scoreboard with background, aiming
//                         line, the ball in front of the target so the outline's ball tests run
//  - ReplayCanvas         answers projections as a real canvas answered them once, draws nothing
//  - whole frames         the arena's frame (world, GUI, projection) with the plugin's drawing
//  - plugin only          the drawing alone, on a ReplayCanvas: the arena's costs are left out
//  - rendered frames      the live window's frame at 1920x1080: world painted, plugin, GUI, rendered
//                         by Mesa's software renderer (offscreen: the live window's rasterizer)
//  - static copy          pieces of the geometry, from the plugin code linked into this program
//  - ratios               a table of module / oracle from this one run
//
// "module" is the built module, Trevanto.so (TREVANTO_BENCH_MODULE names another to time instead).
// "oracle" is tests/oracle: the per-frame drawing written plainly as its algorithms read, which the
// tests prove the module the same as. In whole-frame "oracle" rows the module is loaded with its
// drawing switched off and the oracle draws, as a drawable of its own.
//
// Run: build/bench/trevanto_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
// The counter "allocs" is heap allocations per iteration (module, arena and oracle together).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include <algorithm>
#include <functional>
#include <map>
#include <vector>

#include "Trevanto/Trevanto.h"
#include "arena/core/arena.h"
#include "arena/picture/painter.h"
#include "arena/picture/renderer.h"
#include "oracle/oracle.h"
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

const char* ModulePath() {
    const char* other = std::getenv("TREVANTO_BENCH_MODULE");
    return other && *other ? other : TREVANTO_MODULE_PATH;
}

// What a frame draws. Worst: everything. Outline: the eight straight world lines with their ball
// tests. Arc: the aiming line's two arc calls, nothing else.
enum class Drawing { Worst, WorstWithoutArc, Outline, Arc };

struct Settings {
    bool shooting, scoreboard, line;
};

Settings SettingsFor(Drawing d) {
    switch (d) {
        case Drawing::Worst: return {true, true, true};
        case Drawing::WorstWithoutArc: return {true, true, false};
        case Drawing::Outline: return {true, false, false};
        case Drawing::Arc: return {false, false, true};
    }
    return {};
}

enum class Code { Module, Oracle };

struct Scene {
    arena::Arena sim;
    Trevanto* plugin = nullptr;
    oracle::Plugin oraclePlugin;

    Scene(arena::GameMode mode, Drawing drawing, Code code) : sim(Options()) {
        std::string error;
        const arena::PluginId id = sim.load(ModulePath(), &error);
        if (id == 0) {
            std::fprintf(stderr, "%s\n", error.c_str());
            std::abort();
        }
        plugin = static_cast<Trevanto*>(sim.plugin(id)->plugin.get());
        const Settings s = SettingsFor(drawing);
        sim.console().set("scoreboard_show_background", "1");
        sim.world().mode = mode;
        sim.world().placeBall(kBallInFrontOfTarget);
        // The oracle works on the module's host views; its drawing settings are its own.
        oraclePlugin.gameWrapper = *plugin->gameWrapper;
        oraclePlugin.cvarManager = *plugin->cvarManager;
        oraclePlugin.shootingEnabled = s.shooting;
        oraclePlugin.showScoreboard = s.scoreboard;
        oraclePlugin.showScoreboardBackground = true;
        oraclePlugin.showBallToNetLine = s.line;
        oraclePlugin.goalResetTimeMs = *plugin->goalResetTimeMs;
        if (code == Code::Module) {
            sim.console().set("shooting_enabled", s.shooting ? "1" : "0");
            sim.console().set("show_scoreboard", s.scoreboard ? "1" : "0");
            sim.console().set("show_ball_to_net_line", s.line ? "1" : "0");
        } else {
            sim.console().set("shooting_enabled", "0");
            sim.console().set("show_scoreboard", "0");
            sim.console().set("show_ball_to_net_line", "0");
            plugin->gameWrapper->RegisterDrawable([this](CanvasWrapper canvas) { oraclePlugin.OnDrawFrame(canvas); });
        }
        sim.frame();  // the drill starts here
    }

    static arena::ArenaOptions Options() {
        arena::ArenaOptions options;
        options.recordCanvas = false;
        // Google Benchmark times with the steady clock, which a simulated clock would take over.
        options.simulatedClock = false;
        return options;
    }

    bool goalScored() const { return plugin->goalScored != 0 || oraclePlugin.goalScored != 0; }
};

void CountAllocations(benchmark::State& state, long long before) {
    state.counters["allocs"] = benchmark::Counter(static_cast<double>(g_allocations.load() - before),
                                                  benchmark::Counter::kAvgIterations);
}

// --- ReplayCanvas -----------------------------------------------------------------------------
// The first frame goes to a real projection and the answers are kept; later frames get the same
// answers in the same order. Drawing calls only count. So a plugin-only row times the plugin, not
// the arena's projection or its draw lists.
class ReplayCanvas final : public host::CanvasApi {
public:
    explicit ReplayCanvas(const arena::Projector& projector) : projector_(projector) {}

    void StartFrame() {
        recording_ = points_.empty() && screenPoints_.empty();
        nextPoint_ = nextScreenPoint_ = 0;
        lines = 0;
    }
    bool replayedAll() const { return nextPoint_ == points_.size() && nextScreenPoint_ == screenPoints_.size(); }
    int lines = 0;
    bool mismatch = false;  // a later frame asked for more projections than the first

    Vector2 size() override { return projector_.canvasSize(); }
    Vector2 project(Vector location) override {
        if (recording_) return points_.emplace_back(projector_.project(location));
        if (nextPoint_ < points_.size()) return points_[nextPoint_++];
        mismatch = true;
        return projector_.project(location);
    }
    Vector2F projectF(Vector location) override {
        if (recording_) return screenPoints_.emplace_back(projector_.projectF(location));
        if (nextScreenPoint_ < screenPoints_.size()) return screenPoints_[nextScreenPoint_++];
        mismatch = true;
        return projector_.projectF(location);
    }
    void setColor(LinearColor) override {}
    void setPosition(Vector2) override {}
    void drawString(const std::string&, float, float) override {}
    void drawLine(Vector2F, Vector2F) override { ++lines; }
    void drawLine(Vector2F, Vector2F, float) override { ++lines; }
    void fillTriangle(Vector2, Vector2, Vector2, LinearColor) override {}

private:
    const arena::Projector& projector_;
    bool recording_ = true;
    std::vector<Vector2> points_;
    std::vector<Vector2F> screenPoints_;
    size_t nextPoint_ = 0, nextScreenPoint_ = 0;
};

// --- whole frames -----------------------------------------------------------------------------
void StepWholeFrames(Scene& scene, int frames) {
    for (int i = 0; i < frames; ++i) {
        // Gravity would pull the ball away from the target between frames.
        scene.sim.world().placeBall(kBallInFrontOfTarget);
        scene.sim.frame();
    }
}

void WholeFrames(benchmark::State& state, arena::GameMode mode, Drawing drawing, Code code) {
    Scene scene(mode, drawing, code);
    const long long before = g_allocations.load();
    for (auto _ : state) StepWholeFrames(scene, 1);
    CountAllocations(state, before);
    if (scene.goalScored()) state.SkipWithError("a goal was scored: the scene is not the intended one");
}

// --- plugin only ------------------------------------------------------------------------------
void PluginOnly(benchmark::State& state, Drawing drawing, Code code) {
    Scene scene(arena::GameMode::Freeplay, drawing, code);
    ReplayCanvas canvas(scene.sim.projector());
    auto draw = [&] {
        canvas.StartFrame();
        if (code == Code::Module) {
            scene.sim.drawPlugins(canvas);
        } else {
            scene.oraclePlugin.OnDrawFrame(CanvasWrapper(&canvas));
        }
    };
    draw();  // records the projections
    const long long before = g_allocations.load();
    for (auto _ : state) draw();
    CountAllocations(state, before);
    state.counters["lines"] = canvas.lines;
    if (canvas.mismatch || !canvas.replayedAll()) state.SkipWithError("the frames asked for different projections");
    if (scene.goalScored()) state.SkipWithError("a goal was scored: the scene is not the intended one");
}

// --- rendered frames ----------------------------------------------------------------------------
// The arena's whole frame as the live window makes it at 1920x1080: the world painted with the
// ball camera behind the ball, the plugin's worst-case drawing, the GUI; then rendered and read
// back (the window swaps instead of reading back). Mesa's software renderer rasterizes on
// LP_NUM_THREADS threads; 0 rasterizes on the calling thread, for counting instructions. The
// "plain-painting" row paints the world the plain way, every piece whole and through the font atlas:
// the same picture, for comparison.
struct RenderedScene {
    Scene scene{arena::GameMode::Freeplay, Drawing::Worst, Code::Module};
    std::unique_ptr<arena::Renderer> renderer;
    arena::Image image;

    explicit RenderedScene(arena::Painting painting = arena::Painting::Fast) {
        arena::Arena& sim = scene.sim;
        sim.paintWorld = [&sim, painting](ImDrawList& drawList, const arena::Projector& projector) {
            arena::paintWorld(drawList, projector, sim.world(), painting);
        };
        sim.world().cameraMode = arena::CameraMode::Ball;
        std::string why;
        renderer = arena::Renderer::create(sim.gui(), sim.options().canvasSize, &why);
        if (!renderer) std::fprintf(stderr, "no offscreen OpenGL: %s\n", why.c_str());
    }
    void frame() {
        scene.sim.world().placeBall(kBallInFrontOfTarget);
        scene.sim.frame(true);
        renderer->capture(image);
    }
};

void RenderedFrames(benchmark::State& state, arena::Painting painting) {
    RenderedScene r(painting);
    if (!r.renderer) {
        state.SkipWithError("no offscreen OpenGL");
        return;
    }
    r.frame();
    const long long before = g_allocations.load();
    for (auto _ : state) r.frame();
    CountAllocations(state, before);
    if (r.scene.goalScored()) state.SkipWithError("a goal was scored: the scene is not the intended one");
}

// --- static copy ------------------------------------------------------------------------------
// Not the module: the plugin's geometry as linked into this program ("module" rows), and the
// oracle's, one arc piece's work apart.
void StaticFrustum(benchmark::State& state, Code code) {
    Scene scene(arena::GameMode::Freeplay, Drawing::Worst, Code::Module);
    ReplayCanvas canvas(scene.sim.projector());
    GameWrapper game = *scene.plugin->gameWrapper;
    for (auto _ : state) {
        if (code == Code::Module) {
            ViewFrustum f = ViewFrustum::FromCamera(CanvasWrapper(&canvas), game.GetCamera(), 50.0f, 20000.0f);
            benchmark::DoNotOptimize(f);
        } else {
            oracle::ViewFrustum f = oracle::ViewFrustum::FromCamera(CanvasWrapper(&canvas), game.GetCamera(), 50.0f,
                                                                    20000.0f);
            benchmark::DoNotOptimize(f);
        }
    }
}

void StaticClip(benchmark::State& state, Code code, Vector start, Vector end) {
    Scene scene(arena::GameMode::Freeplay, Drawing::Worst, Code::Module);
    ReplayCanvas canvas(scene.sim.projector());
    GameWrapper game = *scene.plugin->gameWrapper;
    const ViewFrustum moduleFrustum = ViewFrustum::FromCamera(CanvasWrapper(&canvas), game.GetCamera(), 50.0f,
                                                              20000.0f);
    const oracle::ViewFrustum oracleFrustum = oracle::ViewFrustum::FromCamera(CanvasWrapper(&canvas), game.GetCamera(),
                                                                              50.0f, 20000.0f);
    for (auto _ : state) {
        canvas.StartFrame();
        if (code == Code::Module) {
            WorldLine{start, end, 3.0f}.DrawClipped(CanvasWrapper(&canvas), moduleFrustum);
        } else {
            oracle::WorldLine{start, end, 3.0f}.DrawClipped(CanvasWrapper(&canvas), oracleFrustum);
        }
    }
}

// --- registration -----------------------------------------------------------------------------
void Pair(const std::string& name, const std::function<void(benchmark::State&, Code)>& run) {
    benchmark::RegisterBenchmark((name + "/oracle").c_str(), [run](benchmark::State& s) { run(s, Code::Oracle); });
    benchmark::RegisterBenchmark((name + "/module").c_str(), [run](benchmark::State& s) { run(s, Code::Module); });
}

void RegisterAll() {
    using arena::GameMode;
    Pair("WholeFrame/Worst",
         [](benchmark::State& s, Code c) { WholeFrames(s, GameMode::Freeplay, Drawing::Worst, c); });
    Pair("WholeFrame/WorstWithoutArc",
         [](benchmark::State& s, Code c) { WholeFrames(s, GameMode::Freeplay, Drawing::WorstWithoutArc, c); });
    // Alone: in an oracle row the module's own mode check would run beside the oracle's.
    benchmark::RegisterBenchmark("WholeFrame/OutsidePractice/module", [](benchmark::State& s) {
        WholeFrames(s, GameMode::Other, Drawing::Worst, Code::Module);
    });
    // The renderer works on threads of its own: real time, not this thread's CPU time.
    benchmark::RegisterBenchmark("RenderedFrame/1920x1080/module",
                                 [](benchmark::State& s) { RenderedFrames(s, arena::Painting::Fast); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("RenderedFrame/1920x1080/plain-painting",
                                 [](benchmark::State& s) { RenderedFrames(s, arena::Painting::Plain); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    Pair("PluginOnly/Worst", [](benchmark::State& s, Code c) { PluginOnly(s, Drawing::Worst, c); });
    Pair("PluginOnly/Outline8Straight", [](benchmark::State& s, Code c) { PluginOnly(s, Drawing::Outline, c); });
    Pair("PluginOnly/Arc2Calls", [](benchmark::State& s, Code c) { PluginOnly(s, Drawing::Arc, c); });
    Pair("StaticCopy/BuildFrustum", [](benchmark::State& s, Code c) { StaticFrustum(s, c); });
    Pair("StaticCopy/ClipPieceInView", [](benchmark::State& s, Code c) {
        StaticClip(s, c, {100.0f, 2000.0f, 400.0f}, {104.0f, 2051.0f, 402.0f});
    });
    Pair("StaticCopy/ClipLineThroughView", [](benchmark::State& s, Code c) {
        StaticClip(s, c, {-30000.0f, 3000.0f, 300.0f}, {30000.0f, 3000.0f, 320.0f});
    });
}

// --- ratios -----------------------------------------------------------------------------------
// Prints what it is given and keeps each row's CPU time per iteration (the median when repeated).
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            const std::string name = run.run_name.str();
            const double cpu = run.GetAdjustedCPUTime();
            if (run.run_type == Run::RT_Aggregate) {
                if (run.aggregate_name == "median") medians_[name] = cpu;
            } else {
                plain_[name].push_back(cpu);
            }
        }
    }

    void PrintRatios() const {
        std::printf("\nmodule / oracle (CPU time per iteration; medians when repeated)\n");
        std::printf("%-32s %12s %12s %8s\n", "row", "oracle", "module", "ratio");
        std::vector<std::string> names;
        for (const auto& entry : medians_) names.push_back(entry.first);
        for (const auto& entry : plain_) names.push_back(entry.first);
        std::sort(names.begin(), names.end());
        names.erase(std::unique(names.begin(), names.end()), names.end());
        for (const std::string& name : names) {
            const auto slash = name.rfind("/oracle");
            if (slash == std::string::npos || slash + 7 != name.size()) continue;
            const std::string row = name.substr(0, slash);
            const double oracle = Value(row + "/oracle"), module = Value(row + "/module");
            if (oracle > 0 && module > 0)
                std::printf("%-32s %12.3f %12.3f %8.3f\n", row.c_str(), oracle, module, module / oracle);
        }
    }

private:
    double Value(const std::string& name) const {
        if (auto m = medians_.find(name); m != medians_.end()) return m->second;
        auto p = plain_.find(name);
        if (p == plain_.end() || p->second.empty()) return 0.0;
        std::vector<double> v = p->second;
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    }
    std::map<std::string, double> medians_;
    std::map<std::string, std::vector<double>> plain_;
};

}  // namespace

// --- instruction counts -------------------------------------------------------------------------
// `trevanto_bench --frames=N` draws N plugin-only worst-case frames with each variant and nothing
// else, for counting instructions, which a busy machine does not disturb:
//   valgrind --tool=callgrind --toggle-collect='*DrawFramesModule*' build/bench/trevanto_bench --frames=200:module
//   valgrind --tool=callgrind --toggle-collect='*DrawFramesOracle*' build/bench/trevanto_bench --frames=200:oracle
// and divide each total by N. `--whole-frames=N:module|oracle` runs N of the arena's whole
// worst-case frames instead (toggle on '*WholeFramesModule*' and '*WholeFramesOracle*').
namespace {

[[gnu::noinline]] void WholeFramesModule(Scene& scene, int frames) { StepWholeFrames(scene, frames); }
[[gnu::noinline]] void WholeFramesOracle(Scene& scene, int frames) { StepWholeFrames(scene, frames); }

// `which` is "module", "oracle" or empty for both.
int CountWholeFrames(int frames, const std::string& which) {
    for (Code code : {Code::Module, Code::Oracle}) {
        const bool ofModule = code == Code::Module;
        if (which == (ofModule ? "oracle" : "module")) continue;
        Scene scene(arena::GameMode::Freeplay, Drawing::Worst, code);
        (ofModule ? WholeFramesModule : WholeFramesOracle)(scene, frames);
        std::printf("%s: %d whole worst-case frames\n", ofModule ? "module" : "oracle", frames);
        if (scene.goalScored()) return 1;
    }
    return 0;
}

// `--rendered-frames=N`: N rendered 1920x1080 frames, for callgrind (with LP_NUM_THREADS=0 the
// rasterizer runs on this thread and is counted):
//   LP_NUM_THREADS=0 valgrind --tool=callgrind --toggle-collect='*RenderFrames*' build/bench/trevanto_bench --rendered-frames=10
// callgrind_annotate --inclusive=yes then splits it: arena::paintWorld, the plugin's drawables,
// Gui::endFrame, ImGui_ImplOpenGL2_RenderDrawData, glFinish (rasterizing) and the read back.
[[gnu::noinline]] void RenderFrames(RenderedScene& r, int frames) {
    for (int i = 0; i < frames; ++i) r.frame();
}

int CountRenderedFrames(int frames) {
    RenderedScene r;
    if (!r.renderer) return 1;
    r.frame();  // the first frame compiles the renderer's shaders
    RenderFrames(r, frames);
    std::printf("%d rendered 1920x1080 frames\n", frames);
    return r.scene.goalScored() ? 1 : 0;
}

[[gnu::noinline]] void DrawFramesModule(Scene& scene, ReplayCanvas& canvas, int frames) {
    for (int i = 0; i < frames; ++i) {
        canvas.StartFrame();
        scene.sim.drawPlugins(canvas);
    }
}

[[gnu::noinline]] void DrawFramesOracle(Scene& scene, ReplayCanvas& canvas, int frames) {
    for (int i = 0; i < frames; ++i) {
        canvas.StartFrame();
        scene.oraclePlugin.OnDrawFrame(CanvasWrapper(&canvas));
    }
}

// `which` is "module", "oracle" or empty for both (`--frames=N:module` counts cycles of one with
// perf stat).
int CountFrames(int frames, const std::string& which) {
    if (which != "oracle") {
        Scene scene(arena::GameMode::Freeplay, Drawing::Worst, Code::Module);
        ReplayCanvas canvas(scene.sim.projector());
        DrawFramesModule(scene, canvas, 1);  // records the projections
        DrawFramesModule(scene, canvas, frames);
        std::printf("module: %d worst-case frames, %d lines in the last\n", frames, canvas.lines);
        if (scene.goalScored()) return 1;
    }
    if (which != "module") {
        Scene scene(arena::GameMode::Freeplay, Drawing::Worst, Code::Oracle);
        ReplayCanvas canvas(scene.sim.projector());
        DrawFramesOracle(scene, canvas, 1);
        DrawFramesOracle(scene, canvas, frames);
        std::printf("oracle: %d worst-case frames, %d lines in the last\n", frames, canvas.lines);
        if (scene.goalScored()) return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // The variant after the colon of --frames=N:VARIANT and --whole-frames=N:VARIANT ("" for both).
    auto variant = [&](std::string& which) {
        const char* colon = std::strchr(argv[1], ':');
        which = colon ? colon + 1 : "";
        if (which.empty() || which == "module" || which == "oracle") return true;
        std::fprintf(stderr, "trevanto_bench: %s: the variant must be module or oracle\n", argv[1]);
        return false;
    };
    std::string which;
    if (argc == 2 && std::strncmp(argv[1], "--frames=", 9) == 0)
        return variant(which) ? CountFrames(std::atoi(argv[1] + 9), which) : 2;
    if (argc == 2 && std::strncmp(argv[1], "--whole-frames=", 15) == 0)
        return variant(which) ? CountWholeFrames(std::atoi(argv[1] + 15), which) : 2;
    if (argc == 2 && std::strncmp(argv[1], "--rendered-frames=", 18) == 0)
        return CountRenderedFrames(std::atoi(argv[1] + 18));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RegisterAll();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
