// The plugin boundary: what it says when a call into a plugin threw.
#include "arena/core/plugin_boundary.h"

namespace arena {

void PluginBoundary::report(PluginId id, const char* what, const std::string& message, std::string* why) {
    console_.log(id, std::string(what) + " threw: " + message, LogEntry::Kind::Error);
    if (why) *why = message;
}

}  // namespace arena
