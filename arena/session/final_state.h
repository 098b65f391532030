// The session at its end, as every report tells it: the world, what the plugin shows, the plugins
// loaded and the console's variables. Kept apart from the report writer, so that what holds a
// result need not compile JSON.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "arena/console/console.h"
#include "arena/session/drawing_observer.h"
#include "arena/world/world.h"

namespace arena {

class Arena;

// The session's state at its end.
struct FinalState {
    World world;
    SessionView last;
    std::string cameraMode;  // "ball", "fixed", "free", "net"
    bool settingsOpen = false;
    struct Plugin {
        std::string name, className, version;
    };
    std::vector<Plugin> plugins;
    struct Variable {
        std::string name, value;
        CvarKind kind = CvarKind::Text;
    };
    std::vector<Variable> variables;
    // The variables registered with a minimum or a maximum, and those bounds.
    struct Range {
        std::string name;
        std::optional<double> min, max;
    };
    std::vector<Range> ranges;
};

// Captured while the plugins are still loaded.
FinalState captureFinal(const Arena& arena, const SessionView& last, const std::string& cameraMode);
// Every console variable with its value and kind, in registration order.
std::vector<FinalState::Variable> captureVariables(const Console& console);
// The bounds variables were registered with, in registration order.
std::vector<FinalState::Range> captureRanges(const Console& console);

}  // namespace arena
