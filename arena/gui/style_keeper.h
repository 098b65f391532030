// The host's own Dear ImGui style, kept apart from each plugin's: a plugin's GUI slot draws with
// the style it set (as in the real host, where it shares one), and the host's windows, the world
// and every later picture keep the host's.
//
// Index
//  - StyleKeeper   before a slot: the plugin's style in; after it: the plugin's kept, the host's back
//  - styleChanges  what differs between two styles, in words
#pragma once

#include <imgui.h>

#include <map>
#include <string>

#include "arena/base/plugin_id.h"

namespace arena {

// The style a plugin left differs from the host's in these fields: "Alpha from 1 to 0.3,
// AntiAliasedLines from true to false, Colors[Text] from (1, 1, 1, 1) to (1, 0, 0, 1)"; empty when
// they are the same. FontGlobalScale (Dear ImGui keeps it in the IO) counts as part of the style.
std::string styleChanges(const ImGuiStyle& from, float fromScale, const ImGuiStyle& to, float toScale);

class StyleKeeper {
public:
    // Around one slot of plugin `id`, with the GUI's context current.
    void enter(PluginId id);
    // Returns what the plugin changed of the host's style in this call (empty: nothing).
    std::string leave(PluginId id);
    void forget(PluginId id) { plugins_.erase(id); }

private:
    struct Kept {
        ImGuiStyle style;
        float fontScale = 1.0f;
    };
    Kept host_;
    std::map<PluginId, Kept> plugins_;
    int depth_ = 0;
};

}  // namespace arena
