// Who a console entry, a variable, a command or a timeout belongs to: a loaded plugin's number, or
// the arena itself.
#pragma once

#include <string>

namespace arena {

using PluginId = int;
inline constexpr PluginId kArenaOwner = 0;  // the arena itself, its scenarios and its user

// A plugin as warnings and notices name it: plugin 1 "Shooting by Quon".
inline std::string pluginInWords(PluginId id, const std::string& displayName) {
    return "plugin " + std::to_string(id) + " \"" + displayName + "\"";
}

}  // namespace arena
