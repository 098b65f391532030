// Hello Plugin: the smallest plugin module the host loads, for docs/writing-a-plugin.md. It writes
// a greeting on the screen in freeplay, keeps the greeting and a switch in console variables, and
// shows both on a page of the host's settings window.
#include <imgui.h>

#include <cstdint>
#include <memory>
#include <string>

#include "host/plugin.h"
// The base class's members, defined once per module: exactly one source file includes this.
#include "host/plugin_base_impl.h"

class HelloPlugin : public BakkesMod::Plugin::BakkesModPlugin, public BakkesMod::Plugin::PluginSettingsWindow {
public:
    // The host has filled cvarManager and gameWrapper before it calls this.
    void onLoad() override {
        cvarManager->registerCvar("hello_enabled", "1", "Show the greeting").bindTo(enabled_);
        cvarManager->registerCvar("hello_text", "Hello, arena", "The greeting");
        gameWrapper->RegisterDrawable([this](CanvasWrapper canvas) { Draw(canvas); });
    }

    // --- the settings page: the host draws it inside its settings window, in its Dear ImGui context
    std::string GetSettingsTitle() override { return "Hello Plugin"; }
    void SetUiContext(uintptr_t ctx) override { ImGui::SetCurrentContext(reinterpret_cast<ImGuiContext*>(ctx)); }
    void DrawSettingsPanel() override {
        // The widget edits the bound cell; the variable is told, so that the console and the
        // config file follow.
        if (ImGui::Checkbox("Show the greeting", enabled_.get()))
            cvarManager->getCvar("hello_enabled").setValue(*enabled_ ? 1 : 0);
        ImGui::Text("Greeting: %s", cvarManager->getCvar("hello_text").getStringValue().c_str());
    }

private:
    // Called every frame with the frame's canvas.
    void Draw(CanvasWrapper& canvas) {
        if (!*enabled_ || !gameWrapper->IsInFreeplay()) return;
        canvas.SetColor(LinearColor{255.0f, 220.0f, 0.0f, 255.0f});
        canvas.SetPosition(Vector2{100, 100});
        canvas.DrawString(cvarManager->getCvar("hello_text").getStringValue(), 3.0f, 3.0f);
    }

    std::shared_ptr<bool> enabled_ = std::make_shared<bool>(true);
};

// --- the module boundary: what the host looks up by name --------------------------------------

namespace {
std::shared_ptr<BakkesMod::Plugin::BakkesModPlugin> plugin;
}

extern "C" {
HOST_EXPORT std::shared_ptr<BakkesMod::Plugin::BakkesModPlugin>* getPlugin();
HOST_EXPORT void deleteMe();

HOST_EXPORT PluginInfo exports = {
    kPluginSdkBuildVersion, __FILE__, "HelloPlugin", "Hello Plugin", "1.0", kPluginTypeFreeplay, getPlugin, deleteMe,
};

HOST_EXPORT std::shared_ptr<BakkesMod::Plugin::BakkesModPlugin>* getPlugin() {
    if (!plugin) plugin = std::make_shared<HelloPlugin>();
    return &plugin;
}

HOST_EXPORT void deleteMe() { plugin.reset(); }
}
