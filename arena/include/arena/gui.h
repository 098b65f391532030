// The arena's GUI pass, as the real host runs it.
//
// The arena owns the Dear ImGui context (fonts built, display size = canvas size). Before any GUI
// slot of a plugin it calls that plugin's SetUiContext. It shows a settings window with one page per
// loaded plugin (titled by GetSettingsTitle, DrawSettingsPanel inside), the plugins' own windows
// (console command "togglemenu KEY"), and asks every plugin window whether game input is blocked.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "arena/console.h"
#include "host/host_api.h"
#include "host/types.h"

struct ImGuiContext;
struct ImFont;
namespace BakkesMod::Plugin {
class PluginSettingsWindow;
class PluginWindow;
}  // namespace BakkesMod::Plugin

namespace arena {

class Gui {
public:
    // Registers the "togglemenu" command with the console.
    Gui(Console& console, Vector2 displaySize, const std::string& fontPath);
    ~Gui();
    Gui(const Gui&) = delete;
    Gui& operator=(const Gui&) = delete;

    ImGuiContext* context() const;
    ImFont* canvasFont() const;       // the font the canvas draws DrawString with
    float canvasFontSize() const;     // its pixel height at text scale 1.0

    // Either interface may be null. The plugin's GUI slots are called from the next frame on.
    void addPlugin(PluginId id, BakkesMod::Plugin::PluginSettingsWindow* settings,
                   BakkesMod::Plugin::PluginWindow* window);
    // Closes the plugin's page and window (OnWindowClosed if it was open); no slot is called after.
    void removePlugin(PluginId id);

    // One GUI frame, around the arena's frame: beginFrame starts the Dear ImGui frame (the canvas
    // may then draw into the background draw list), endFrame draws the settings window and the
    // plugin windows and finishes the frame (ImGui::Render).
    void beginFrame(double deltaSeconds);
    void endFrame();

    bool gameInputBlocked() const;  // some open plugin window answered WantsInputBlocked() true

    // Settings window and plugin windows, as a user would open them.
    void setSettingsOpen(bool open);
    bool settingsOpen() const;
    bool selectSettingsPage(const std::string& title);  // false if no page has this title
    bool windowOpen(const std::string& menuKey) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace arena
