// Hello Plugin: the smallest plugin module the host loads, for docs/writing-a-plugin.md. It writes
// a greeting on the screen in freeplay, keeps the greeting, its colour and a switch in console
// variables, shows them on a page of the host's settings window and in a window of its own, and
// logs one line when it loads.
#include <imgui.h>

#include <cstdint>
#include <memory>
#include <string>

#include "host/plugin.h"
// The base class's members, defined once per module: exactly one source file includes this.
#include "host/plugin_base_impl.h"

class HelloPlugin : public BakkesMod::Plugin::BakkesModPlugin,
                    public BakkesMod::Plugin::PluginSettingsWindow,
                    public BakkesMod::Plugin::PluginWindow {
public:
    // The host has filled cvarManager and gameWrapper before it calls this.
    void onLoad() override {
        cvarManager->registerCvar("hello_enabled", "1", "Show the greeting").bindTo(enabled_);
        cvarManager->registerCvar("hello_text", "Hello, arena", "The greeting");
        // A colour variable holds "#RRGGBBAA"; getColorValue reads it on the 0-255 scale.
        cvarManager->registerCvar("hello_color", "#FFDC00FF", "The greeting's colour");
        gameWrapper->RegisterDrawable([this](CanvasWrapper canvas) { Draw(canvas); });
        cvarManager->log("Hello Plugin loaded");  // the console's log, marked with the plugin's name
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

    // --- the plugin's own window: `togglemenu hello` opens and closes it
    std::string GetMenuKey() override { return "hello"; }
    std::string GetWindowTitle() override { return "Hello Window"; }
    void DrawWindow() override {
        bool open = true;
        if (ImGui::Begin(GetWindowTitle().c_str(), &open)) {
            if (ImGui::Checkbox("Show the greeting", enabled_.get()))
                cvarManager->getCvar("hello_enabled").setValue(*enabled_ ? 1 : 0);
            // Dear ImGui's colour editor works on 0 to 1; the variable on 0 to 255.
            const LinearColor c = cvarManager->getCvar("hello_color").getColorValue();
            float rgba[4] = {c.R / 255.0f, c.G / 255.0f, c.B / 255.0f, c.A / 255.0f};
            if (ImGui::ColorEdit4("Greeting colour", rgba))
                cvarManager->getCvar("hello_color")
                    .setValue(LinearColor{rgba[0] * 255.0f, rgba[1] * 255.0f, rgba[2] * 255.0f, rgba[3] * 255.0f});
        }
        ImGui::End();
        // The close button: the host closes the window when asked with the same command.
        if (!open) cvarManager->executeCommand("togglemenu " + GetMenuKey());
    }
    bool WantsInputBlocked() override { return ImGui::GetIO().WantCaptureMouse || ImGui::GetIO().WantCaptureKeyboard; }
    bool IsOverlayWindow() override { return true; }
    void OnWindowOpened() override {}
    void OnWindowClosed() override {}

private:
    // Called every frame with the frame's canvas.
    void Draw(CanvasWrapper& canvas) {
        if (!*enabled_ || !gameWrapper->IsInFreeplay()) return;
        canvas.SetColor(cvarManager->getCvar("hello_color").getColorValue());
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
