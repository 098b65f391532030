// The run's page: how long making index.html from a report takes, for a run whose log is long.
//
// Run: build/bench/trevanto_bench --benchmark_filter=RunPage
#include <benchmark/benchmark.h>

#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "arena/scenario/run_page.h"

namespace {

// A report as a run writes it, with `logLines` lines of the plugin's log in its timeline, a check
// and a snapshot every hundred lines.
std::string reportWithLog(int logLines) {
    nlohmann::ordered_json r;
    r["schemaVersion"] = 2;
    r["scenario"] = "arena/scenarios/demo.scn";
    r["status"] = "finished";
    r["passed"] = false;
    r["exitCode"] = 1;
    r["time"] = logLines / 100.0;
    // Built apart and put in at the end: the report keeps its keys in a vector, so a reference to
    // one of its members would not outlive the next key.
    nlohmann::ordered_json timeline = nlohmann::ordered_json::array(), checks = nlohmann::ordered_json::array(),
                           snapshots = nlohmann::ordered_json::array();
    for (int i = 0; i < logLines; ++i) {
        const double t = i / 100.0;
        timeline.push_back({{"time", t},
                            {"kind", "log"},
                            {"line", i / 100},
                            {"by", "Shooting by Quon"},
                            {"text", "line " + std::to_string(i) + ": <the plugin says & something>"}});
        if (i % 100 == 99) {
            const std::string name = "shot" + std::to_string(i / 100);
            timeline.push_back({{"time", t}, {"kind", "snapshot"}, {"line", i / 100}, {"text", name}});
            snapshots.push_back({{"name", name}, {"file", name + ".png"}, {"time", t}});
            checks.push_back(
                {{"line", i / 100},
                 {"step", "expect golden " + name},
                 {"kind", "expect"},
                 {"time", t},
                 {"passed", i % 200 == 99},
                 {"detail", "129 pixels differ"},
                 {"golden",
                  {{"expected", name + ".expected.png"}, {"actual", name + ".png"}, {"diff", name + ".diff.png"}}}});
        }
    }
    r["timeline"] = std::move(timeline);
    r["expectations"] = std::move(checks);
    r["snapshots"] = std::move(snapshots);
    return r.dump();
}

void RunPage(benchmark::State& state) {
    const arena::Report report = *arena::readReport(reportWithLog(static_cast<int>(state.range(0))));
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string page = arena::runPageHtml(report);
        bytes = page.size();
        benchmark::DoNotOptimize(page.data());
    }
    state.counters["page_kB"] = static_cast<double>(bytes) / 1024.0;
}
BENCHMARK(RunPage)->Arg(300)->Arg(3000)->Unit(benchmark::kMillisecond);

}  // namespace
