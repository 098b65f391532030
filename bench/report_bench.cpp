// The run's report with many console variables: writing report.json, reading it back (the
// supervising parent's report of a run that did not finish, which reads the child's and adds to it)
// and the run's page made from it. Each should grow linearly with the variables: 300,000 take a
// moment, not minutes.
//
// Run: build/bench/trevanto_bench --benchmark_filter=Report
#include <benchmark/benchmark.h>

#include <string>

#include "arena/scenario/run_page.h"
#include "arena/scenario/scenario_runner.h"

namespace {

// A finished run whose plugin registered `variables` console variables, of all three kinds.
arena::RunResult runWithVariables(int variables) {
    arena::RunResult result;
    result.finished = true;
    result.end.variables.reserve(static_cast<std::size_t>(variables));
    for (int i = 0; i < variables; ++i) {
        const arena::CvarKind kind = i % 3 == 0   ? arena::CvarKind::Bool
                                     : i % 3 == 1 ? arena::CvarKind::Int
                                                  : arena::CvarKind::Text;
        result.end.variables.push_back(
            {"plugin_variable_" + std::to_string(i), kind == arena::CvarKind::Bool ? "1" : std::to_string(i), kind});
    }
    for (int i = 0; i < 10'000; ++i) result.pluginFrameSeconds.add(0.0001 * (i % 97));
    return result;
}

arena::RunOptions options() {
    arena::RunOptions o;
    o.modulePath = "Trevanto.so";
    o.commandLine = {"arena", "run", "many.scn"};
    return o;
}

void ReportWrite(benchmark::State& state) {
    const arena::RunResult result = runWithVariables(static_cast<int>(state.range(0)));
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string report = arena::reportText(arena::runReport("many.scn", options(), result));
        bytes = report.size();
        benchmark::DoNotOptimize(report.data());
    }
    state.counters["report_MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(ReportWrite)->Arg(30'000)->Arg(300'000)->Unit(benchmark::kMillisecond);

void ReportReadBack(benchmark::State& state) {
    const std::string report = arena::reportText(
        arena::runReport("many.scn", options(), runWithVariables(static_cast<int>(state.range(0)))));
    for (auto _ : state) {
        std::optional<arena::Report> read = arena::readReport(report);
        arena::markUnfinished(*read, "its process ended");
        const std::string unfinished = arena::reportText(*read);
        benchmark::DoNotOptimize(unfinished.data());
    }
}
BENCHMARK(ReportReadBack)->Arg(30'000)->Arg(300'000)->Unit(benchmark::kMillisecond);

void ReportPage(benchmark::State& state) {
    const arena::Report report = arena::runReport("many.scn", options(),
                                                  runWithVariables(static_cast<int>(state.range(0))));
    for (auto _ : state) {
        const std::string page = arena::runPageHtml(report);
        benchmark::DoNotOptimize(page.data());
    }
}
BENCHMARK(ReportPage)->Arg(30'000)->Arg(300'000)->Unit(benchmark::kMillisecond);

}  // namespace
