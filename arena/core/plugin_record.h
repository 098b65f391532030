// One loaded plugin as the arena keeps it, and its teardown: unloading in the order that keeps the
// module's code mapped as long as anything of it may still run.
//
// Index
//  - PluginRecord     module handle, the shared copy, the plugin's drawables, where it is registered
//  - tearDownPlugin   stop calling it, onUnload, drop what it handed the arena, deleteMe, close
//
// The order of the teardown, and why, is in plugin_record.cpp.
#pragma once

#include "arena/base/plugin_boundary.h"
#include "arena/base/scheduler.h"
#include "arena/console/console.h"
#include "arena/core/arena.h"
#include "arena/core/game_views.h"
#include "arena/gui/gui.h"
#include "arena/platform/platform.h"
#include "host/plugin.h"

namespace arena {

// --- PluginRecord -------------------------------------------------------------------------------

struct PluginRecord {
    LoadedPlugin info;
    platform::ModuleHandle handle = nullptr;
    DestroyPluginFn destroy = nullptr;
    GameView* game = nullptr;
    bool active = false;  // drawables are called
    bool inGui = false;
    PluginDrawables drawables;
};

// --- tearDownPlugin -----------------------------------------------------------------------------

// Stops calling the plugin, lets it know, drops what it handed the arena (from the GUI, the
// scheduler, the console and its game view), releases the object and closes the module.
// `unloading` is false when onLoad failed: onUnload is not called then.
void tearDownPlugin(PluginRecord& r, bool unloading, PluginBoundary& boundary, Console& console, Scheduler& scheduler,
                    Gui& gui);

}  // namespace arena
