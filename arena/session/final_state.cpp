// The session at its end, captured while the plugins are still loaded.
#include "arena/session/final_state.h"

#include <charconv>

#include "arena/console/value_text.h"
#include "arena/core/arena.h"

namespace arena {

// Gathers a session's end state into one FinalState returned by value, with each plugin's names
// and version held as strings of its own. captureVariables and captureRanges each walk the
// console's names separately, and the second skips variables without bounds, so match their
// entries by name, not by index.
FinalState captureFinal(const Arena& arena, const SessionView& last, const std::string& cameraMode) {
    FinalState s;
    s.world = arena.world();
    s.last = last;
    s.cameraMode = cameraMode;
    s.settingsOpen = arena.gui().settingsOpen();
    for (const LoadedPlugin* p : arena.plugins()) s.plugins.push_back({p->displayName, p->className, p->version});
    s.variables = captureVariables(arena.console());
    s.ranges = captureRanges(arena.console());
    return s;
}

std::vector<FinalState::Variable> captureVariables(const Console& console) {
    std::vector<FinalState::Variable> variables;
    for (const std::string& name : console.names())
        variables.push_back({name, console.value(name), console.kind(name)});
    return variables;
}

namespace {

// As the console writes it (0.1, not 0.100000001490116), so that a report says what was registered.
double shortest(float bound) {
    const std::string text = value_text::formatFloat(bound);
    // Starts as the widened float because from_chars leaves its target untouched when parsing
    // fails.
    double d = bound;
    std::from_chars(text.data(), text.data() + text.size(), d);
    return d;
}

}  // namespace

std::vector<FinalState::Range> captureRanges(const Console& console) {
    std::vector<FinalState::Range> ranges;
    for (const std::string& name : console.names()) {
        const CvarSpec* spec = console.spec(name);
        // One bound is enough to be listed: a variable with only a minimum of 0 gets min 0 and an
        // empty max.
        if (!spec || (!spec->hasMin && !spec->hasMax)) continue;
        FinalState::Range r{name, {}, {}};
        if (spec->hasMin) r.min = shortest(spec->min);
        if (spec->hasMax) r.max = shortest(spec->max);
        ranges.push_back(r);
    }
    return ranges;
}

}  // namespace arena
