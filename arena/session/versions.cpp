// The versions a report names.
#include "arena/session/versions.h"

#include <imgui.h>

namespace arena {

const char* arenaVersion() { return ARENA_VERSION; }
const char* imguiVersion() { return IMGUI_VERSION; }

}  // namespace arena
