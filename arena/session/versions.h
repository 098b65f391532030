// The versions a report names: the arena's own and Dear ImGui's.
#pragma once

namespace arena {

const char* arenaVersion();
const char* imguiVersion();

}  // namespace arena
