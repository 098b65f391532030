// What a plugin module is to the host: the plugin base classes and the exported record.
//
// Index
//  - BakkesMod::Plugin::BakkesModPlugin        every plugin object; the host fills its two handles
//  - BakkesMod::Plugin::PluginSettingsWindow   a page in the host's settings window
//  - BakkesMod::Plugin::PluginWindow           a window of the plugin's own
//  - PluginInfo                                the record a module exports as `exports`
//
// The virtual slots are in the order the host's ABI fixes; never reorder, insert or remove one.
// BakkesModPlugin is part of the module's public surface (the host reads its fields and calls
// through its virtual table), so it is the one class with default visibility. Its members are
// defined in plugin_base_impl.h, which exactly one source file of each module includes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "host/export.h"
#include "host/wrappers.h"

namespace BakkesMod::Plugin {

class HOST_EXPORT BakkesModPlugin {
public:
    std::shared_ptr<CVarManagerWrapper> cvarManager;
    std::shared_ptr<GameWrapper> gameWrapper;

    BakkesModPlugin();
    BakkesModPlugin(const BakkesModPlugin& other);
    BakkesModPlugin(BakkesModPlugin&& other) noexcept;
    BakkesModPlugin& operator=(const BakkesModPlugin& other);
    BakkesModPlugin& operator=(BakkesModPlugin&& other) noexcept;
    // Deliberately not virtual: the host never deletes a plugin through this base. Plugin objects
    // are destroyed through PluginSettingsWindow or by the shared owner that knows their type.
    ~BakkesModPlugin();

    virtual void onLoad();
    virtual void onUnload();
};

class PluginSettingsWindow {
public:
    virtual ~PluginSettingsWindow() = default;
    virtual void DrawSettingsPanel() = 0;
    virtual std::string GetSettingsTitle() = 0;
    // `ctx` is the address of the host's Dear ImGui context.
    virtual void SetUiContext(uintptr_t ctx) = 0;
};

class PluginWindow {
public:
    virtual void DrawWindow() = 0;
    virtual std::string GetMenuKey() = 0;
    virtual std::string GetWindowTitle() = 0;
    virtual void SetUiContext(uintptr_t ctx) = 0;
    virtual bool WantsInputBlocked() = 0;
    virtual bool IsOverlayWindow() = 0;
    virtual void OnWindowOpened() = 0;
    virtual void OnWindowClosed() = 0;

protected:
    // No destructor slot: the host never deletes a plugin through this interface.
    ~PluginWindow() = default;
};

}  // namespace BakkesMod::Plugin

// The record a module exports under the unmangled name `exports`.
constexpr int kPluginSdkBuildVersion = 95;
constexpr int kPluginTypeFreeplay = 1;

using CreatePluginFn = std::shared_ptr<BakkesMod::Plugin::BakkesModPlugin>* (*)();
using DestroyPluginFn = void (*)();

struct PluginInfo {
    int sdkBuildVersion;
    const char* sourceFilePath;
    const char* pluginClassName;
    const char* displayName;
    const char* versionString;
    int pluginType;
    CreatePluginFn createPlugin;
    DestroyPluginFn destroyPlugin;
};

// The host reads this record as raw memory; its layout is fixed.
static_assert(sizeof(PluginInfo) == 64);
static_assert(alignof(PluginInfo) == 8);
static_assert(offsetof(PluginInfo, sdkBuildVersion) == 0);
static_assert(offsetof(PluginInfo, sourceFilePath) == 8);
static_assert(offsetof(PluginInfo, pluginClassName) == 16);
static_assert(offsetof(PluginInfo, displayName) == 24);
static_assert(offsetof(PluginInfo, versionString) == 32);
static_assert(offsetof(PluginInfo, pluginType) == 40);
static_assert(offsetof(PluginInfo, createPlugin) == 48);
static_assert(offsetof(PluginInfo, destroyPlugin) == 56);

// Names the host looks up in a module.
constexpr const char* kPluginExportsSymbol = "exports";
constexpr const char* kPluginCreateSymbol = "getPlugin";
constexpr const char* kPluginDestroySymbol = "deleteMe";
