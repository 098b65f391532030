// The session at its end, captured while the plugins are still loaded.
#include "arena/session/final_state.h"

#include "arena/core/arena.h"

namespace arena {

FinalState captureFinal(const Arena& arena, const SessionView& last, const std::string& cameraMode) {
    FinalState s;
    s.world = arena.world();
    s.last = last;
    s.cameraMode = cameraMode;
    s.settingsOpen = arena.gui().settingsOpen();
    for (const LoadedPlugin* p : arena.plugins()) s.plugins.push_back({p->displayName, p->className, p->version});
    s.variables = captureVariables(arena.console());
    return s;
}

std::vector<FinalState::Variable> captureVariables(const Console& console) {
    std::vector<FinalState::Variable> variables;
    for (const std::string& name : console.names())
        variables.push_back({name, console.value(name), console.kind(name)});
    return variables;
}

}  // namespace arena
