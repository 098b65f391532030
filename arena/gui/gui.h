// The arena's GUI pass, as the real host runs it.
//
// Index
//  - Gui              the context, the settings window with its pages, plugin windows, input block
//  - Gui::PageScope   where the selected page was drawn (for the GUI driver)
//
// The arena owns the Dear ImGui context (fonts built, display size = canvas size). Before any GUI
// slot of a plugin it calls that plugin's SetUiContext. It shows a settings window with one page per
// loaded plugin (titled by GetSettingsTitle, DrawSettingsPanel inside), the plugins' own windows
// (console command "togglemenu KEY"), and asks every open plugin window whether game input is
// blocked. Every call into a plugin goes through the plugin boundary; after a slot threw, what it
// left begun in Dear ImGui is ended, and the slot is not called again (its page shows why).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "arena/base/plugin_boundary.h"
#include "arena/console/console.h"
#include "host/host_api.h"
#include "host/types.h"

struct ImGuiContext;
struct ImGuiWindow;
struct ImFont;
namespace BakkesMod::Plugin {
class PluginSettingsWindow;
class PluginWindow;
}  // namespace BakkesMod::Plugin

namespace arena {

class Gui {
public:
    // Registers the "togglemenu" command with the console. A missing font file is reported in the
    // console's log and Dear ImGui's built-in font is used instead. Calls into plugins go through
    // `boundary` (the arena's); without one the GUI keeps a boundary of its own.
    Gui(Console& console, Vector2 displaySize, const std::string& fontPath, PluginBoundary* boundary = nullptr);
    ~Gui();
    Gui(const Gui&) = delete;
    Gui& operator=(const Gui&) = delete;

    ImGuiContext* context() const;
    ImFont* canvasFont() const;    // the font the canvas draws DrawString with
    float canvasFontSize() const;  // its pixel height at text scale 1.0

    // Either interface may be null. The plugin's GUI slots are called from the next frame on.
    void addPlugin(PluginId id, BakkesMod::Plugin::PluginSettingsWindow* settings,
                   BakkesMod::Plugin::PluginWindow* window);
    // Closes the plugin's page and window (OnWindowClosed if it was open); no slot is called after.
    void removePlugin(PluginId id);

    // One GUI frame, around the arena's frame: beginFrame starts the Dear ImGui frame (the canvas
    // may then draw into the background draw list), endFrame draws the settings window and the
    // plugin windows and finishes the frame (ImGui::Render). A delta of zero or less (or NaN) is
    // taken as 1/120 s: Dear ImGui refuses a frame without time.
    void beginFrame(double deltaSeconds);
    void endFrame();
    bool inFrame() const;

    bool gameInputBlocked() const;  // some open plugin window answered WantsInputBlocked() true

    // The host's own windows beyond the settings window (a live session's console, variables pane,
    // help): drawn in endFrame after the settings window and before the plugin windows.
    void setHostWindows(std::function<void()> draw);

    // Settings window and plugin windows, as a user would open them.
    static constexpr const char* kSettingsWindowName = "Settings";
    void setSettingsOpen(bool open);
    bool settingsOpen() const;
    bool selectSettingsPage(const std::string& title);  // false if no page has this title
    std::string selectedSettingsPage() const;           // "" when none
    std::vector<std::string> settingsPages() const;     // titles, in load order
    bool windowOpen(const std::string& menuKey) const;
    // Same as the console command "togglemenu KEY": empty on success, else why it was refused.
    // Opening or closing takes effect at once outside a GUI frame, and right after the plugin
    // windows have been drawn when asked for during one (a plugin asking from DrawWindow).
    std::string toggleMenu(const std::string& menuKey);
    std::string windowTitle(const std::string& menuKey) const;  // "" if no window has this key
    std::vector<std::string> menuKeys() const;                  // of every plugin window, in load order

    // Where the selected settings page was drawn in the last finished frame: the Dear ImGui window
    // and the ID seed in effect when DrawSettingsPanel was called, so that a label L on the page
    // has the ID ImHashStr(L, 0, idSeed); and the cursor's X position (window-relative) right after
    // the panel returned, which shows whether the panel left the indentation as it found it.
    struct PageScope {
        bool drawn = false;
        ImGuiWindow* window = nullptr;
        unsigned int idSeed = 0;
        float cursorXBefore = 0.0f;
        float cursorXAfter = 0.0f;
    };
    const PageScope& lastPageScope() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace arena
