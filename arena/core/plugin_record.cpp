// A plugin's teardown, in the order that keeps the module's code mapped as long as anything of it
// may still run.
//
// Traps:
//  - Everything a plugin handed the arena (drawables, timeouts, binding cells, the shared plugin
//    object) may run module code when destroyed. All of it goes before the module is closed; closing is last.
//  - A module that still owns its plugin object after deleteMe would have it destroyed later from
//    unmapped code. Such a module is left loaded (and said so) rather than closed.
#include "arena/core/plugin_record.h"

#include <string>

namespace arena {

void tearDownPlugin(PluginRecord& r, bool unloading, PluginBoundary& boundary, Console& console,
                    Scheduler& scheduler, Gui& gui) {
    const PluginId id = r.info.id;
    r.active = false;
    if (r.inGui) gui.removePlugin(id);
    r.inGui = false;
    scheduler.dropOwner(id);
    if (unloading) boundary.guarded(id, "onUnload", [&] { r.info.plugin->onUnload(); });

    // What the plugin handed us holds module code: drop it while the module is still mapped.
    r.game->drawables = nullptr;
    r.drawables.clear();
    scheduler.dropOwner(id);
    console.detach(id);

    boundary.guarded(id, "deleteMe", [&] { r.destroy(); });
    const bool lastOwner = r.info.plugin.use_count() == 1;
    r.info.settings = nullptr;
    r.info.window = nullptr;
    r.info.plugin.reset();  // the object goes here if the module let go of it
    if (lastOwner) {
        if (std::string why; !platform::closeModule(r.handle, &why))
            console.log(id, "closing the module failed: " + why, LogEntry::Kind::Error);
    } else {
        console.log(id,
                    "the module still holds its plugin object after deleteMe; it stays loaded so "
                    "that the object is not destroyed from unmapped code",
                    LogEntry::Kind::Error);
    }
    r.handle = nullptr;
}

}  // namespace arena
