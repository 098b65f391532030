// The arena's GUI pass.
//
// Index
//  - fonts            the GUI font and the canvas font, both from one TrueType file
//  - Impl             pages and windows of the loaded plugins, pending toggles, the input block
//  - construction     context, IO set-up, the "togglemenu" command
//  - plugins          addPlugin, removePlugin
//  - frame            beginFrame, endFrame (settings window, plugin windows, input block, Render)
//  - windows          toggleMenu and friends
//
// Traps:
//  - Every module carries its own Dear ImGui with its own current-context pointer. The arena hands
//    its context to a plugin (SetUiContext) right before that plugin's slots, every time, and makes
//    its own context current again before it touches Dear ImGui itself.
//  - A plugin closes its window by sending "togglemenu KEY" from inside DrawWindow. Opening and
//    closing are therefore deferred while the plugin windows are being drawn, so that
//    OnWindowClosed never runs inside the plugin's own DrawWindow call.

#include "arena/gui/gui.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "host/plugin.h"

namespace arena {

namespace {

constexpr float kGuiFontSize = 16.0f;
// DrawString's size at scale 1.0. The scoreboard draws two lines at scale 2.0, 50 px apart, from
// x = 1650 inside a background that ends at x = 1860: at 13 px, "Timer: 59m 59s" at scale 2 is
// about 177 px wide and 26 px high.
constexpr float kCanvasFontSize = 13.0f;
// The canvas font is rasterised at the size of the largest text the plugin draws (the banner at
// scale 5.0), so that it stays crisp; smaller text is scaled down from it.
constexpr float kCanvasFontRasterScale = 5.0f;
constexpr double kFallbackDelta = 1.0 / 120.0;

using BakkesMod::Plugin::PluginSettingsWindow;
using BakkesMod::Plugin::PluginWindow;

bool fileReadable(const std::string& path) {
    if (path.empty()) return false;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::fclose(f);
    return true;
}

}  // namespace

struct Gui::Impl {
    struct Entry {
        PluginId id = 0;
        PluginSettingsWindow* settings = nullptr;
        PluginWindow* window = nullptr;
        bool windowOpen = false;
    };

    Console& console;
    ImGuiContext* context = nullptr;
    ImFont* guiFont = nullptr;
    ImFont* canvasFont = nullptr;
    std::vector<Entry> entries;  // load order

    bool settingsOpen = false;
    std::string selectedPage;    // title; "" = the first page
    bool inFrame = false;
    bool drawingWindows = false;
    std::vector<std::string> pendingToggles;  // menu keys asked for while drawing plugin windows
    bool inputBlocked = false;
    PageScope pageScope;
    std::function<void()> hostWindows;

    explicit Impl(Console& c) : console(c) {}

    void makeCurrent() const { ImGui::SetCurrentContext(context); }

    // The slot calls below hand over the context first, every time: some other module may have
    // been handed the context since, and a module that never got it has a null current context.
    static void handOver(ImGuiContext* ctx, PluginSettingsWindow* s) {
        s->SetUiContext(reinterpret_cast<uintptr_t>(ctx));
    }
    static void handOver(ImGuiContext* ctx, PluginWindow* w) {
        w->SetUiContext(reinterpret_cast<uintptr_t>(ctx));
    }

    Entry* findByKey(const std::string& key) {
        for (Entry& e : entries) {
            if (!e.window) continue;
            handOver(context, e.window);
            if (e.window->GetMenuKey() == key) return &e;
        }
        return nullptr;
    }

    std::string pageTitle(const Entry& e) const {
        handOver(context, e.settings);
        return e.settings->GetSettingsTitle();
    }

    void applyToggle(Entry& e) {
        handOver(context, e.window);
        if (e.windowOpen) {
            e.windowOpen = false;
            e.window->OnWindowClosed();
        } else {
            e.windowOpen = true;
            e.window->OnWindowOpened();
        }
        makeCurrent();
    }

    std::string toggle(const std::string& key) {
        Entry* e = findByKey(key);
        makeCurrent();
        if (!e) {
            std::string known;
            for (Entry& other : entries) {
                if (!other.window) continue;
                handOver(context, other.window);
                known += (known.empty() ? "" : ", ") + other.window->GetMenuKey();
            }
            makeCurrent();
            return "togglemenu: no window has the menu key \"" + key + "\"" +
                   (known.empty() ? " (no plugin window is loaded)" : " (known: " + known + ")");
        }
        if (drawingWindows) {
            pendingToggles.push_back(key);
        } else {
            applyToggle(*e);
        }
        return "";
    }

    void drawSettingsWindow();
    void drawPluginWindows();
};

// --- construction ---------------------------------------------------------------------------------

Gui::Gui(Console& console, Vector2 displaySize, const std::string& fontPath)
    : impl_(std::make_unique<Impl>(console)) {
    IMGUI_CHECKVERSION();
    ImGuiContext* previous = ImGui::GetCurrentContext();
    impl_->context = ImGui::CreateContext();
    ImGui::SetCurrentContext(impl_->context);

    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // the arena keeps no window layout on disk
    io.LogFilename = nullptr;
    io.DisplaySize = ImVec2(float(std::max(displaySize.X, 1)), float(std::max(displaySize.Y, 1)));
    io.DeltaTime = float(kFallbackDelta);
    // No keyboard navigation: keys reach only the text field that has the keyboard. The arena's
    // own key numbering is just ImGuiKey, so KeysDown[ImGuiKey_Enter] is Enter.
    for (int k = 0; k < ImGuiKey_COUNT; ++k) io.KeyMap[k] = k;
    ImGui::StyleColorsDark();

    if (fileReadable(fontPath)) {
        impl_->guiFont = io.Fonts->AddFontFromFileTTF(fontPath.c_str(), kGuiFontSize);
        ImFontConfig big;
        big.OversampleH = 1;  // large glyphs need no horizontal oversampling
        big.OversampleV = 1;
        impl_->canvasFont = io.Fonts->AddFontFromFileTTF(
            fontPath.c_str(), kCanvasFontSize * kCanvasFontRasterScale, &big);
    }
    if (!impl_->guiFont || !impl_->canvasFont) {
        io.Fonts->Clear();
        console.log(kArenaOwner,
                    "gui: cannot read the font \"" + fontPath +
                        "\"; using Dear ImGui's built-in font",
                    LogEntry::Kind::Error);
        impl_->guiFont = io.Fonts->AddFontDefault();
        impl_->canvasFont = impl_->guiFont;
    }
    io.FontDefault = impl_->guiFont;
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);  // builds the atlas

    console.registerCommand("togglemenu", [this](const std::vector<std::string>& args) {
        if (args.size() != 1) return std::string("usage: togglemenu KEY");
        return toggleMenu(args[0]);
    });

    // Leave the process's current context as we found it, unless there was none.
    ImGui::SetCurrentContext(previous ? previous : impl_->context);
}

Gui::~Gui() {
    // The console may outlive us: the command must not call into a destroyed Gui.
    impl_->console.registerCommand("togglemenu", [](const std::vector<std::string>&) {
        return std::string("togglemenu: the GUI is gone");
    });
    if (impl_->inFrame) {
        ImGui::SetCurrentContext(impl_->context);
        ImGui::EndFrame();
    }
    ImGuiContext* current = ImGui::GetCurrentContext();
    ImGui::DestroyContext(impl_->context);
    if (current && current != impl_->context) ImGui::SetCurrentContext(current);
}

ImGuiContext* Gui::context() const { return impl_->context; }
ImFont* Gui::canvasFont() const { return impl_->canvasFont; }
float Gui::canvasFontSize() const {
    // The built-in fallback font is 13 px and cannot be enlarged without blurring; use it as is.
    return impl_->canvasFont == impl_->guiFont ? impl_->guiFont->FontSize : kCanvasFontSize;
}

// --- plugins ---------------------------------------------------------------------------------------

void Gui::addPlugin(PluginId id, PluginSettingsWindow* settings, PluginWindow* window) {
    if (!settings && !window) return;
    Impl::Entry e;
    e.id = id;
    e.settings = settings;
    e.window = window;
    impl_->entries.push_back(e);
}

void Gui::removePlugin(PluginId id) {
    auto it = std::find_if(impl_->entries.begin(), impl_->entries.end(),
                           [id](const Impl::Entry& e) { return e.id == id; });
    if (it == impl_->entries.end()) return;
    if (it->window && it->windowOpen) {
        it->windowOpen = false;
        Impl::handOver(impl_->context, it->window);
        it->window->OnWindowClosed();
        impl_->makeCurrent();
    }
    if (it->settings && impl_->pageScope.drawn) {
        // The scope's window is the arena's, but a driver must not aim at a page that is gone.
        impl_->pageScope = PageScope{};
    }
    impl_->entries.erase(it);
}

// --- frame -----------------------------------------------------------------------------------------

void Gui::beginFrame(double deltaSeconds) {
    impl_->makeCurrent();
    if (impl_->inFrame) ImGui::EndFrame();  // a frame that was never finished
    ImGuiIO& io = ImGui::GetIO();
    io.DeltaTime = (deltaSeconds > 0.0 && std::isfinite(deltaSeconds)) ? float(deltaSeconds)
                                                                       : float(kFallbackDelta);
    ImGui::NewFrame();
    impl_->inFrame = true;
}

void Gui::Impl::drawSettingsWindow() {
    pageScope = PageScope{};
    if (!settingsOpen) return;
    ImGui::SetNextWindowPos(ImVec2(40.0f, 40.0f), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(560.0f, 820.0f), ImGuiCond_FirstUseEver);
    bool open = true;
    if (!ImGui::Begin(kSettingsWindowName, &open)) {
        ImGui::End();
        settingsOpen = open;
        return;
    }

    // Page list: one selectable per plugin page.
    std::vector<std::pair<Entry*, std::string>> pages;
    for (Entry& e : entries)
        if (e.settings) pages.emplace_back(&e, pageTitle(e));
    makeCurrent();
    if (pages.empty()) {
        ImGui::TextDisabled("No plugin has a settings page.");
    }
    bool selectedExists = std::any_of(pages.begin(), pages.end(),
                                      [&](const auto& p) { return p.second == selectedPage; });
    if (!selectedExists && !pages.empty()) selectedPage = pages.front().second;
    for (size_t i = 0; i < pages.size(); ++i) {
        ImGui::PushID(int(i));
        if (i > 0) ImGui::SameLine();
        bool selected = pages[i].second == selectedPage;
        ImVec2 size = ImGui::CalcTextSize(pages[i].second.c_str());
        if (ImGui::Selectable(pages[i].second.c_str(), selected, 0, size))
            selectedPage = pages[i].second;
        ImGui::PopID();
    }
    ImGui::Separator();

    for (auto& [entry, title] : pages) {
        if (title != selectedPage) continue;
        // The page's IDs live under its title, so a header's open state survives a reload.
        ImGui::PushID(title.c_str());
        ImGuiWindow* window = ImGui::GetCurrentWindow();
        pageScope.window = window;
        pageScope.idSeed = window->IDStack.back();
        pageScope.cursorXBefore = ImGui::GetCursorPosX();
        handOver(context, entry->settings);
        entry->settings->DrawSettingsPanel();
        makeCurrent();
        pageScope.cursorXAfter = ImGui::GetCursorPosX();
        pageScope.drawn = true;
        ImGui::PopID();
        // Something of the host's after the page: it shows whether the page left the layout as it
        // found it.
        ImGui::Separator();
        ImGui::TextDisabled("%s", title.c_str());
        break;
    }
    ImGui::End();
    settingsOpen = open;
}

void Gui::Impl::drawPluginWindows() {
    drawingWindows = true;
    for (Entry& e : entries) {
        if (!e.window || !e.windowOpen) continue;
        // Beside the settings window on first use, so that neither hides the other, and large
        // enough to show its title and buttons even when the plugin draws nothing inside.
        ImGui::SetNextWindowPos(ImVec2(640.0f + 40.0f * float(&e - entries.data()), 40.0f),
                                ImGuiCond_FirstUseEver);
        ImGui::SetNextWindowSize(ImVec2(420.0f, 240.0f), ImGuiCond_FirstUseEver);
        handOver(context, e.window);
        e.window->DrawWindow();
        makeCurrent();
    }
    drawingWindows = false;
    std::vector<std::string> toggles;
    toggles.swap(pendingToggles);
    for (const std::string& key : toggles) {
        Entry* e = findByKey(key);
        if (e) applyToggle(*e);
    }
    makeCurrent();

    bool blocked = false;
    for (Entry& e : entries) {
        if (!e.window || !e.windowOpen) continue;
        handOver(context, e.window);
        if (e.window->WantsInputBlocked()) blocked = true;
    }
    makeCurrent();
    inputBlocked = blocked;
}

void Gui::endFrame() {
    impl_->makeCurrent();
    if (!impl_->inFrame) return;
    impl_->drawSettingsWindow();
    if (impl_->hostWindows) {
        impl_->hostWindows();
        impl_->makeCurrent();
    }
    impl_->drawPluginWindows();
    ImGui::Render();
    impl_->inFrame = false;
}

bool Gui::inFrame() const { return impl_->inFrame; }
bool Gui::gameInputBlocked() const { return impl_->inputBlocked; }
void Gui::setHostWindows(std::function<void()> draw) { impl_->hostWindows = std::move(draw); }

// --- windows ---------------------------------------------------------------------------------------

void Gui::setSettingsOpen(bool open) { impl_->settingsOpen = open; }
bool Gui::settingsOpen() const { return impl_->settingsOpen; }

bool Gui::selectSettingsPage(const std::string& title) {
    for (const Impl::Entry& e : impl_->entries) {
        if (e.settings && impl_->pageTitle(e) == title) {
            impl_->makeCurrent();
            impl_->selectedPage = title;
            return true;
        }
    }
    impl_->makeCurrent();
    return false;
}

std::string Gui::selectedSettingsPage() const {
    std::vector<std::string> pages = settingsPages();
    if (std::find(pages.begin(), pages.end(), impl_->selectedPage) != pages.end())
        return impl_->selectedPage;
    return pages.empty() ? std::string() : pages.front();
}

std::vector<std::string> Gui::settingsPages() const {
    std::vector<std::string> titles;
    for (const Impl::Entry& e : impl_->entries)
        if (e.settings) titles.push_back(impl_->pageTitle(e));
    impl_->makeCurrent();
    return titles;
}

bool Gui::windowOpen(const std::string& menuKey) const {
    Impl::Entry* e = impl_->findByKey(menuKey);
    impl_->makeCurrent();
    return e && e->windowOpen;
}

std::string Gui::toggleMenu(const std::string& menuKey) { return impl_->toggle(menuKey); }

std::string Gui::windowTitle(const std::string& menuKey) const {
    Impl::Entry* e = impl_->findByKey(menuKey);
    std::string title = e ? e->window->GetWindowTitle() : std::string();
    impl_->makeCurrent();
    return title;
}

const Gui::PageScope& Gui::lastPageScope() const { return impl_->pageScope; }

}  // namespace arena
