// Exploration: `arena explore --module M` plays random sessions of a plugin, each a scenario run in
// a supervised child like any `arena run`, and checks after every step that the plugin did not
// crash, hang or make a problem the run reports, and that the session is repeatable (played again
// with its seed in a fresh process, every step draws the same canvas calls and the timeline holds
// the same events). The first failure is shrunk (fewer steps, then simpler values) to a plain
// scenario, DIR/failing.scn, that `arena run` fails the same way.
//
// Index
//  - ExploreOptions      what to explore and how much
//  - Catalogue           what the plugin offers: its console variables (with the bounds they were
//                        registered with), its windows, and the widgets of the settings page and of
//                        each window (with a field's ends), found by probe runs
//  - drawSession         K random steps from the catalogue, from one seed
//  - explore             the sessions, the shrinking, the outputs; the exit status
//
// Nothing of a module lives in the exploring process: every session, probe and shrinking attempt is
// a child `arena run` whose report.json is read back.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "arena/language/scenario.h"
#include "arena/session/final_state.h"

namespace arena {

struct ExploreOptions {
    std::string specPath;  // a scenario with `explore` actions and `always` checks; empty: none
    std::string modulePath;
    int runs = 100;          // sessions
    int steps = 20;          // the most steps in one session
    std::uint32_t seed = 1;  // session i is drawn from (seed, i)
    std::string outDir = "explore-out";
    int jobs = 2;                  // children at once
    double sessionTimeout = 60.0;  // each child's --timeout (a hang is a failure)
    double timeLimit = 0.0;        // no session starts after this many seconds; 0: none
    std::string junitPath;
    std::vector<std::string> commandLine;
    std::ostream* out = nullptr;  // lines a person reads; the progress line on a terminal
    bool terminal = false;
    std::string executable;  // the `arena` program the children run
};

struct Catalogue {
    struct Variable {
        std::string name, value;  // its value at load: the default, or what a settings file kept
        enum class Kind { Bool, Int, Colour, Text } kind = Kind::Text;
        std::optional<double> min, max;  // the bounds it was registered with
    };
    using Window = FinalState::Window;  // `togglemenu KEY` opens it
    struct Widget {
        std::string path;
        std::string window;  // the menu key of the window it is in; empty: the settings page
        bool header = false;
        std::vector<std::string> headers;  // the headers that must be open for it to show
        std::string low, high;             // a slider's or a bounded drag's ends, as it shows them
    };
    std::vector<Variable> variables;
    std::vector<Window> windows;
    std::vector<Widget> widgets;
    bool page = false;  // a settings page with widgets
    // From a SPEC: the steps every session begins with (its `always` checks among them), and the
    // `explore` actions drawn instead of the ones above.
    std::vector<Step> prelude;
    std::vector<Step> actions;
};

// K random steps (1 to `steps`) for session `index`, from the catalogue (the prelude not among them).
std::vector<Step> drawSession(const Catalogue& catalogue, std::uint32_t seed, int index, int steps);

// Exit status: 0 every session held, 1 a failure (shrunk, written), 2 could not explore.
int explore(const ExploreOptions& options);

}  // namespace arena
