// The module boundary: what the host looks up in Trevanto.so / Trevanto.dll.
//
// Index
//  - BakkesModPlugin's members   exported, as the host expects them from every module
//  - (the module-wide values pluginInstance and globalCvarManager live in Trevanto.cpp)
//  - exported record             `exports`
//  - entry points                getPlugin, deleteMe
//
// Only the names here are visible outside the module (see exports.map); everything else, including
// the module's own copy of Dear ImGui, stays hidden.
#include <memory>

#include "Trevanto/Trevanto.h"
#include "host/plugin_base_impl.h"

#ifndef TREVANTO_SOURCE_FILE
#define TREVANTO_SOURCE_FILE __FILE__
#endif

extern "C" {
HOST_EXPORT std::shared_ptr<BakkesMod::Plugin::BakkesModPlugin>* getPlugin();
HOST_EXPORT void deleteMe();

// --- exported record --------------------------------------------------------------------------
HOST_EXPORT PluginInfo exports = {
    kPluginSdkBuildVersion,  // 95
    TREVANTO_SOURCE_FILE,
    "Trevanto",
    "Shooting by Quon",
    "1.0.0.495",
    kPluginTypeFreeplay,  // 1
    getPlugin,
    deleteMe,
};

// --- entry points -----------------------------------------------------------------------------
// The host calls these from one thread; the test-then-create is deliberately unguarded.
HOST_EXPORT std::shared_ptr<BakkesMod::Plugin::BakkesModPlugin>* getPlugin() {
    if (!pluginInstance) {
        pluginInstance = std::shared_ptr<BakkesMod::Plugin::BakkesModPlugin>(new Trevanto());
    }
    return &pluginInstance;
}

HOST_EXPORT void deleteMe() {
    // The object goes with its last reference; the host may still hold one.
    pluginInstance.reset();
}
}
