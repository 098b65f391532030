// Opening a plugin module as the host does: the checks of its file before the system loader maps
// it, and of its exported record after.
//
// Index
//  - OpenedModule       a mapped module and its checked record; closes the module unless handed on
//  - openPluginModule   path and file checks, open, "already loaded", the `exports` record's checks
//
// Nothing here runs plugin code beyond what the system loader runs when it maps a module: getPlugin
// and everything after it is the arena's (arena.cpp).
#pragma once

#include <functional>
#include <string>

#include "arena/base/plugin_id.h"
#include "arena/platform/platform.h"
#include "host/plugin.h"

namespace arena {

// --- OpenedModule -------------------------------------------------------------------------------

// Until the plugin is fully loaded, every way out closes the module again: the destructor closes
// `handle` (and stops watching its allocator) unless whoever takes the module over has set it back
// to null.
struct OpenedModule {
    platform::ModuleHandle handle = nullptr;
    PluginInfo info{};            // a copy of the module's `exports` record, checked
    std::string ownRandomDevice;  // why the host cannot serve its std::random_device (module_file_check.h)
    bool watched = false;         // its Dear ImGui's allocator is watched (module_allocator.h)

    OpenedModule() = default;
    ~OpenedModule();
    OpenedModule(const OpenedModule&) = delete;
    OpenedModule& operator=(const OpenedModule&) = delete;
};

// --- openPluginModule ---------------------------------------------------------------------------

// Which plugin already has the module `handle` open; 0 for none.
using LoadedAs = std::function<PluginId(platform::ModuleHandle handle)>;

// Checks the file at `path`, maps it and checks its record. Empty when `module` holds an open
// module with a record the host can use; otherwise why the module is refused, as the end of
// "Cannot load PATH: ...". A refused module that was already mapped stays in `module`, so that it
// is closed after the caller has told the refusal.
std::string openPluginModule(const std::string& path, const LoadedAs& loadedAs, OpenedModule& module);

}  // namespace arena
