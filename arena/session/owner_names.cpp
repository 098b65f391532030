// Who said or changed something, as people read it.
#include "arena/session/owner_names.h"

#include "arena/core/arena.h"

namespace arena {

std::string ownerName(const Arena& arena, PluginId id) {
    if (id == kArenaOwner) return "arena";
    if (std::string name = arena.pluginName(id); !name.empty()) return name;
    return "plugin " + std::to_string(id);
}

}  // namespace arena
