// Who said or changed something, as people read it: "arena", or the name the plugin was loaded
// under (also after it is unloaded), or "plugin N" for an id no plugin had.
#pragma once

#include <string>

#include "arena/console/console.h"

namespace arena {

class Arena;

std::string ownerName(const Arena& arena, PluginId id);

}  // namespace arena
