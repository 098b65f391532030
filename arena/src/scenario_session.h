// The session behind a scenario run: the arena, the renderer and the GUI driver, played step by step.
// Shared by the files that run the steps (scenario_session.cpp), check the expectations
// (scenario_expectations.cpp) and write the report (scenario_report.cpp). Private to the arena library.
#pragma once

#include <time.h>

#include <iomanip>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "arena/arena.h"
#include "arena/gui_driver.h"
#include "arena/scenario.h"

namespace arena {

// Wall-clock seconds. CLOCK_MONOTONIC follows game time while the arena runs; the raw clock does not.
inline double wallSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC_RAW, &ts);
    return static_cast<double>(ts.tv_sec) + ts.tv_nsec * 1e-9;
}

inline std::string fixed(double v, int digits = 2) {
    std::ostringstream s;
    s << std::fixed << std::setprecision(digits) << v;
    return s.str();
}

struct ScenarioSession {
    const Scenario& scenario;
    const RunOptions& options;
    RunResult& result;
    std::unique_ptr<Arena> arena;
    std::unique_ptr<Renderer> renderer;  // declared after the arena: destroyed before it
    std::unique_ptr<GuiDriver> driver;
    SessionView last;
    int lastKnownTarget = 0;
    bool lastBanner = false;
    std::unique_ptr<Projector> lastImageProjector;
    std::map<std::string, size_t> imageByName;
    int paintedFrame = -1;
    bool goalSeen = false;  // set by look() when a frame shows a goal the frame before did not

    ScenarioSession(const Scenario& s, const RunOptions& o, RunResult& r) : scenario(s), options(o), result(r) {}

    // The latest snapshot (kept in result.images, not copied); an empty picture before the first.
    const Image& lastImage() const {
        static const Image none;
        return result.images.empty() ? none : result.images.back();
    }

    void say(const std::string& line) const {
        if (options.progress) *options.progress << line << std::endl;
    }
    std::string stamp() const { return "[" + fixed(arena->time(), 2) + " s]"; }

    void event(TimelineEvent e) {
        e.time = arena->time();
        result.timeline.push_back(std::move(e));
    }

    // --- running the steps (scenario_session.cpp) ----------------------------------------------
    void look();
    void frame(bool paint = true);
    void runUntil(double t);
    void failStep(const Step& s, const std::string& why);
    void run(const Step& s);
    void snapshot(const Step& s);

    // --- expectations (scenario_expectations.cpp) -----------------------------------------------
    bool checkPixel(const Expectation& e, std::string& detail) const;
    bool sameValue(const std::string& name, const std::string& want, const std::string& got) const;
    void expect(const Step& s);

    // --- report (scenario_report.cpp) -----------------------------------------------------------
    std::string ownerName(PluginId id) const;
    void mergeConsoleHistory();
    std::string reportJson() const;
};

}  // namespace arena
