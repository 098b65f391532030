// Who a console entry, a variable, a command or a timeout belongs to: a loaded plugin's number, or
// the arena itself.
#pragma once

namespace arena {

using PluginId = int;
inline constexpr PluginId kArenaOwner = 0;  // the arena itself, its scenarios and its user

}  // namespace arena
