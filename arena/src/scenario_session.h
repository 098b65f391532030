// The session behind a scenario run: the arena, the renderer and the GUI driver, played step by step.
// Shared by the files that run the steps (scenario_session.cpp), check the expectations
// (scenario_expectations.cpp) and write the report (scenario_report.cpp). Private to the arena library.
#pragma once

#include <iomanip>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "arena/arena.h"
#include "arena/gui_driver.h"
#include "arena/platform.h"
#include "arena/scenario.h"

namespace arena {

// Wall-clock seconds: the steady clock follows game time while the arena runs; this does not.
inline double wallSeconds() { return static_cast<double>(platform::realSteadyNs()) * 1e-9; }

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
    bool newTargetDue = false;  // a goal was seen; the next white outline is the next target
    bool lastBanner = false;
    Image lastImage;
    std::unique_ptr<Projector> lastImageProjector;
    std::map<std::string, Image> keptImages;  // snapshots that a later `over` blends with
    std::set<std::string> neededLater;        // their names
    int paintedFrame = -1;
    bool goalSeen = false;  // set by look() when a frame shows a goal the frame before did not
    bool stopped = false;   // a step failed or the time ran out: the rest is skipped
    int line = 0;           // the scenario line being run (0: loading, unloading)
    size_t consoleSeen = 0; // console history entries already in the timeline
    double deadline = 0.0;  // wall clock; 0: none
    std::map<PluginId, std::string> pluginNames;  // kept for what is said while unloading

    ScenarioSession(const Scenario& s, const RunOptions& o, RunResult& r) : scenario(s), options(o), result(r) {}

    void say(const std::string& text) const {
        if (options.progress) *options.progress << text << std::endl;
    }
    std::string stamp() const { return stampAt(arena->time()); }
    static std::string stampAt(double t) { return "[" + fixed(t, 2) + " s]"; }

    void event(TimelineEvent e) {
        e.time = arena->time();
        e.line = line;
        result.timeline.push_back(std::move(e));
    }

    // --- running the steps (scenario_session.cpp) ----------------------------------------------
    void drainConsole();
    void look();
    void frame(bool paint = true);
    bool timedOut();
    void runUntil(double t);
    void failStep(const Step& s, const std::string& why);
    void run(const Step& s);
    void snapshot(const Step& s);

    // --- expectations (scenario_expectations.cpp) -----------------------------------------------
    bool checkPixel(const Expectation& e, std::string& detail) const;
    bool sameValue(const std::string& name, const std::string& want, const std::string& got) const;
    bool textOnCanvas(const CanvasCall& c, std::string& where) const;
    void expect(const Step& s);

    // --- report (scenario_report.cpp) -----------------------------------------------------------
    std::string ownerName(PluginId id) const;
};

}  // namespace arena
