// The arena's GUI pass.
//
// Index
//  - fonts            the GUI font and the canvas font, both from one TrueType file
//  - unwinding        what a plugin's GUI slot left begun, ended (GuiMark, unwindTo)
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
//  - A slot that throws leaves Dear ImGui in the middle of what it was drawing (a window begun, a
//    style pushed). The state is marked before every slot call in a frame and unwound to the mark
//    after a throw, so the frame still ends (Dear ImGui would otherwise assert "Missing End()").
//    A slot that returns with something still begun is unwound the same way and said so.

#include "arena/gui/gui.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "arena/base/host_state.h"
#include "arena/base/module_allocator.h"
#include "arena/gui/host_imgui_allocator.h"
#include "arena/gui/style_keeper.h"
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

// --- unwinding -------------------------------------------------------------------------------------

// The Dear ImGui stacks a plugin's slot may push to, as they were before the call.
struct GuiMark {
    int windows = 0;
    ImGuiWindow* window = nullptr;
    int ids = 0, colors = 0, styleVars = 0, fonts = 0, focusScopes = 0, groups = 0, itemFlags = 0, disabled = 0,
        treeDepth = 0, itemWidths = 0, textWraps = 0;
    ImGuiTable* table = nullptr;
    ImGuiTabBar* tabBar = nullptr;
    ImGuiOldColumns* columns = nullptr;
    float indent = 0.0f;
};

GuiMark markGui() {
    ImGuiContext& g = *ImGui::GetCurrentContext();
    GuiMark m;
    m.windows = g.CurrentWindowStack.Size;
    m.window = g.CurrentWindow;
    if (m.window) {
        m.ids = m.window->IDStack.Size;
        m.treeDepth = m.window->DC.TreeDepth;
        m.itemWidths = m.window->DC.ItemWidthStack.Size;
        m.textWraps = m.window->DC.TextWrapPosStack.Size;
        m.columns = m.window->DC.CurrentColumns;
        m.indent = m.window->DC.Indent.x;
    }
    m.colors = g.ColorStack.Size;
    m.styleVars = g.StyleVarStack.Size;
    m.fonts = g.FontStack.Size;
    m.focusScopes = g.FocusScopeStack.Size;
    m.groups = g.GroupStack.Size;
    m.itemFlags = g.ItemFlagsStack.Size;
    m.disabled = g.DisabledStackSize;
    m.table = g.CurrentTable;
    m.tabBar = g.CurrentTabBar;
    return m;
}

// Ends, in the current window, what was pushed or begun since `m`; returns how many things.
int unwindWindowTo(const GuiMark& m) {
    ImGuiContext& g = *ImGui::GetCurrentContext();
    ImGuiWindow* w = g.CurrentWindow;
    int ended = 0;
    while (g.CurrentTable && g.CurrentTable != m.table &&
           (g.CurrentTable->OuterWindow == w || g.CurrentTable->InnerWindow == w)) {
        ImGui::EndTable();
        ++ended;
    }
    while (g.CurrentTabBar && g.CurrentTabBar != m.tabBar) {
        ImGui::EndTabBar();
        ++ended;
    }
    while (w->DC.CurrentColumns && w->DC.CurrentColumns != m.columns) {
        ImGui::EndColumns();
        ++ended;
    }
    for (; w->DC.TreeDepth > m.treeDepth; ++ended) ImGui::TreePop();
    for (; g.GroupStack.Size > m.groups; ++ended) ImGui::EndGroup();
    for (; w->IDStack.Size > m.ids; ++ended) ImGui::PopID();
    for (; g.DisabledStackSize > m.disabled; ++ended) ImGui::EndDisabled();
    for (; g.ColorStack.Size > m.colors; ++ended) ImGui::PopStyleColor();
    for (; g.ItemFlagsStack.Size > m.itemFlags; ++ended) ImGui::PopItemFlag();
    for (; g.StyleVarStack.Size > m.styleVars; ++ended) ImGui::PopStyleVar();
    for (; g.FocusScopeStack.Size > m.focusScopes; ++ended) ImGui::PopFocusScope();
    for (; g.FontStack.Size > m.fonts; ++ended) ImGui::PopFont();
    for (; w->DC.ItemWidthStack.Size > m.itemWidths; ++ended) ImGui::PopItemWidth();
    for (; w->DC.TextWrapPosStack.Size > m.textWraps; ++ended) ImGui::PopTextWrapPos();
    return ended;
}

// Ends the windows begun since `m` (with what each still had open), then what was pushed in the
// window current at the mark. `restoreLayout` also puts that window's indentation back and drops
// what was set for the next window or item (after a throw). Returns how many things were ended.
int unwindTo(const GuiMark& m, bool restoreLayout) {
    ImGuiContext& g = *ImGui::GetCurrentContext();
    int ended = 0;
    while (g.CurrentWindowStack.Size > m.windows) {
        ImGuiWindow* w = g.CurrentWindow;
        const ImGuiStackSizes& sizes = g.CurrentWindowStack.back().StackSizesOnBegin;
        GuiMark atBegin;
        atBegin.window = w;
        atBegin.ids = sizes.SizeOfIDStack;
        atBegin.colors = sizes.SizeOfColorStack;
        atBegin.styleVars = sizes.SizeOfStyleVarStack;
        atBegin.fonts = sizes.SizeOfFontStack;
        atBegin.focusScopes = sizes.SizeOfFocusScopeStack;
        atBegin.groups = sizes.SizeOfGroupStack;
        atBegin.itemFlags = sizes.SizeOfItemFlagsStack;
        atBegin.disabled = sizes.SizeOfDisabledStack;
        atBegin.table = m.table;
        atBegin.tabBar = m.tabBar;
        ended += unwindWindowTo(atBegin);
        if (w->Flags & ImGuiWindowFlags_Popup) ImGui::EndPopup();
        else if (w->Flags & ImGuiWindowFlags_ChildWindow) ImGui::EndChild();
        else ImGui::End();
        ++ended;
    }
    if (g.CurrentWindow == m.window && m.window) {
        ended += unwindWindowTo(m);
        if (restoreLayout) m.window->DC.Indent.x = m.indent;
    }
    if (restoreLayout) {
        g.NextWindowData.ClearFlags();
        g.NextItemData.ClearFlags();
    }
    return ended;
}

}  // namespace

struct Gui::Impl {
    struct Entry {
        PluginId id = 0;
        PluginSettingsWindow* settings = nullptr;
        PluginWindow* window = nullptr;
        bool windowOpen = false;
        bool pageThrew = false;    // DrawSettingsPanel threw: the page is not drawn again
        bool windowThrew = false;  // DrawWindow threw: the window is closed and not drawn again
    };
    // Slots that returned with something still begun, said once each: (plugin, slot).
    std::set<std::pair<PluginId, std::string>> leftOpen;

    Console& console;
    std::unique_ptr<PluginBoundary> ownBoundary;
    PluginBoundary* boundary = nullptr;
    ImGuiContext* context = nullptr;
    std::uint64_t allocatorReplacementsAtStart = 0;  // module_allocator.h: a context that saw one is kept
    ImFont* guiFont = nullptr;
    ImFont* canvasFont = nullptr;
    std::vector<Entry> entries;  // load order

    bool settingsOpen = false;
    std::string selectedPage;  // title; "" = the first page
    bool inFrame = false;
    bool drawingWindows = false;
    std::vector<std::string> pendingToggles;  // menu keys asked for while drawing plugin windows
    bool inputBlocked = false;
    PageScope pageScope;
    std::function<void()> hostWindows;
    StyleKeeper styles;

    Impl(Console& c, PluginBoundary* b) : console(c) {
        if (!b) ownBoundary = std::make_unique<PluginBoundary>(c.errorLog());
        boundary = b ? b : ownBoundary.get();
    }

    void makeCurrent() const { ImGui::SetCurrentContext(context); }

    // Calls one GUI slot of plugin `id` through the boundary: the context is handed over first,
    // every time (some other module may have been handed it since, and a module that never got it
    // has a null current context), and the arena's context is current again afterwards. In a frame,
    // what the slot left begun is ended: after a throw silently (the throw is the error), after a
    // normal return with an error line. Returns false when the slot threw.
    template <class Slot, class F>
    bool call(PluginId id, Slot* slot, const char* what, F&& f) {
        makeCurrent();
        const bool marked = inFrame;
        const GuiMark mark = marked ? markGui() : GuiMark{};
        styles.enter(id);
        std::string call;
        const bool ok = boundary->guarded(
            id, what,
            [&] {
                if (const PluginCall* c = boundary->currentCall()) call = c->notice;
                slot->SetUiContext(reinterpret_cast<uintptr_t>(context));
                f();
            },
            [&] {
                makeCurrent();
                if (marked) unwindTo(mark, true);
            });
        makeCurrent();
        // The plugin's page keeps the style it set; the host's windows and pictures keep the host's.
        if (const std::string changed = styles.leave(id); !changed.empty())
            noteHostStateWarning(call + " changed the shared Dear ImGui style: " + changed +
                                 " (the host's own is put back after each of its GUI calls)");
        if (ok && marked) {
            const int ended = unwindTo(mark, false);
            if (ended && leftOpen.emplace(id, what).second)
                console.log(id,
                            std::string(what) + " returned with " + std::to_string(ended) +
                                " Dear ImGui scope(s) still open (Begin without End, a push without a pop); "
                                "the arena closes them (said once)",
                            LogEntry::Kind::Error);
        }
        return ok;
    }

    std::string menuKey(Entry& e) {
        std::string key;
        if (!call(e.id, e.window, "GetMenuKey", [&] { key = e.window->GetMenuKey(); })) return {};
        return key;
    }

    Entry* findByKey(const std::string& key) {
        for (Entry& e : entries) {
            if (!e.window) continue;
            if (menuKey(e) == key && !key.empty()) return &e;
        }
        return nullptr;
    }

    std::string pageTitle(const Entry& e) {
        std::string title;
        if (!call(e.id, e.settings, "GetSettingsTitle", [&] { title = e.settings->GetSettingsTitle(); }))
            title = "plugin " + std::to_string(e.id);
        return title;
    }

    void applyToggle(Entry& e) {
        if (e.windowOpen) {
            e.windowOpen = false;
            call(e.id, e.window, "OnWindowClosed", [&] { e.window->OnWindowClosed(); });
        } else {
            e.windowOpen = true;
            call(e.id, e.window, "OnWindowOpened", [&] { e.window->OnWindowOpened(); });
        }
    }

    std::string toggle(const std::string& key) {
        Entry* e = findByKey(key);
        if (!e) {
            std::string known;
            for (Entry& other : entries) {
                if (!other.window) continue;
                known += (known.empty() ? "" : ", ") + menuKey(other);
            }
            return "togglemenu: no window has the menu key \"" + key + "\"" +
                   (known.empty() ? " (no plugin window is loaded)" : " (known: " + known + ")");
        }
        if (e->windowThrew && !e->windowOpen)
            return "togglemenu: the window \"" + key +
                   "\" threw an exception while drawing and stays closed until its module is loaded again";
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

Gui::Gui(Console& console, Vector2 displaySize, const std::string& fontPath, PluginBoundary* boundary)
    : impl_(std::make_unique<Impl>(console, boundary)) {
    IMGUI_CHECKVERSION();
    ImGuiContext* previous = ImGui::GetCurrentContext();
    useHostImGuiAllocator();
    impl_->context = ImGui::CreateContext();
    impl_->allocatorReplacementsAtStart = moduleAllocatorReplacements();
    ImGui::SetCurrentContext(impl_->context);

    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // the arena keeps no window layout on disk
    io.LogFilename = nullptr;
    io.DisplaySize = ImVec2(float(std::max(displaySize.X, 1)), float(std::max(displaySize.Y, 1)));
    io.DeltaTime = float(kFallbackDelta);
    // No keyboard navigation: keys reach only the text field that has the keyboard. The arena's
    // own key numbering is just ImGuiKey, so KeysDown[ImGuiKey_Enter] is Enter.
    for (int k = 0; k < ImGuiKey_COUNT; ++k) io.KeyMap[k] = k;
    // A frame may draw any amount: past 65,535 vertices a draw list goes on at a vertex offset
    // instead of tripping Dear ImGui's 16-bit index assertion. Every renderer of this context draws
    // through renderDrawData (picture/draw_data_render.h), which handles the offsets.
    io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
    ImGui::StyleColorsDark();

    if (fileReadable(fontPath)) {
        impl_->guiFont = io.Fonts->AddFontFromFileTTF(fontPath.c_str(), kGuiFontSize);
        ImFontConfig big;
        big.OversampleH = 1;  // large glyphs need no horizontal oversampling
        big.OversampleV = 1;
        impl_->canvasFont = io.Fonts->AddFontFromFileTTF(fontPath.c_str(), kCanvasFontSize * kCanvasFontRasterScale,
                                                         &big);
    }
    if (!impl_->guiFont || !impl_->canvasFont) {
        io.Fonts->Clear();
        console.log(kArenaOwner, "gui: cannot read the font \"" + fontPath + "\"; using Dear ImGui's built-in font",
                    LogEntry::Kind::Error);
        impl_->guiFont = io.Fonts->AddFontDefault();
        impl_->canvasFont = impl_->guiFont;
    }
    io.FontDefault = impl_->guiFont;
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);  // builds the atlas

    console.registerCommand(
        "togglemenu",
        [this](const std::vector<std::string>& args) {
            if (args.size() != 1) return std::string("usage: togglemenu KEY");
            return toggleMenu(args[0]);
        },
        kArenaOwner, "togglemenu KEY: opens or closes the plugin window with that menu key");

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
    // A plugin that replaced its Dear ImGui's allocator during a call may have left blocks of it in
    // this context: the host's free() of one would end the process. The context is kept, reachable,
    // to the end of the process (module_allocator.h).
    if (moduleAllocatorReplacements() != impl_->allocatorReplacementsAtStart) {
        static std::vector<ImGuiContext*> kept;
        kept.push_back(impl_->context);
        if (ImGui::GetCurrentContext() == impl_->context) ImGui::SetCurrentContext(nullptr);  // as DestroyContext does
        return;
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
        const PluginId id = it->id;
        PluginWindow* window = it->window;
        impl_->call(id, window, "OnWindowClosed", [&] { window->OnWindowClosed(); });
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
    io.DeltaTime = (deltaSeconds > 0.0 && std::isfinite(deltaSeconds)) ? float(deltaSeconds) : float(kFallbackDelta);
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
        if (ImGui::Selectable(pages[i].second.c_str(), selected, 0, size)) selectedPage = pages[i].second;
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
        if (entry->pageThrew) {
            ImGui::TextWrapped("This page threw an exception (see the console) and is not drawn again until its "
                               "module is loaded again.");
        } else {
            PluginSettingsWindow* page = entry->settings;
            if (!call(entry->id, page, "The settings page", [&] { page->DrawSettingsPanel(); })) {
                entry->pageThrew = true;
                console.log(entry->id, "That settings page is no longer drawn", LogEntry::Kind::Error);
            }
        }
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
        ImGui::SetNextWindowPos(ImVec2(640.0f + 40.0f * float(&e - entries.data()), 40.0f), ImGuiCond_FirstUseEver);
        ImGui::SetNextWindowSize(ImVec2(420.0f, 240.0f), ImGuiCond_FirstUseEver);
        PluginWindow* window = e.window;
        if (!call(e.id, window, "The window", [&] { window->DrawWindow(); })) {
            // Closed the ordinary way once the windows are drawn; not drawn again.
            e.windowThrew = true;
            const std::string key = menuKey(e);
            if (std::find(pendingToggles.begin(), pendingToggles.end(), key) == pendingToggles.end())
                pendingToggles.push_back(key);
            console.log(e.id, "That window is closed and no longer drawn", LogEntry::Kind::Error);
        }
    }
    drawingWindows = false;
    std::vector<std::string> toggles;
    toggles.swap(pendingToggles);
    for (const std::string& key : toggles) {
        Entry* e = findByKey(key);
        // A window that threw is only ever closed.
        if (e && !(e->windowThrew && !e->windowOpen)) applyToggle(*e);
    }

    bool blocked = false;
    for (Entry& e : entries) {
        if (!e.window || !e.windowOpen) continue;
        PluginWindow* window = e.window;
        bool wants = false;
        if (call(e.id, window, "WantsInputBlocked", [&] { wants = window->WantsInputBlocked(); }) && wants)
            blocked = true;
    }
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
    if (std::find(pages.begin(), pages.end(), impl_->selectedPage) != pages.end()) return impl_->selectedPage;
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
    std::string title;
    if (e) impl_->call(e->id, e->window, "GetWindowTitle", [&] { title = e->window->GetWindowTitle(); });
    return title;
}

std::vector<std::string> Gui::menuKeys() const {
    std::vector<std::string> keys;
    for (Impl::Entry& e : impl_->entries)
        if (e.window) keys.push_back(impl_->menuKey(e));
    return keys;
}

const Gui::PageScope& Gui::lastPageScope() const { return impl_->pageScope; }

}  // namespace arena
