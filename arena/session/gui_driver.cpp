// GUI driver: mouse and keyboard through ImGuiIO, widgets found by label.
//
// Index
//  - helpers          context, IO, ID paths
//  - locating         SetFocusID + one frame -> the widget's navigation rectangle; scrolling
//  - pressing         hover check, press, release, drags, keys, typed text
//  - settings window  pages, headers
//  - widgets          click, dragSlider, dragBy, typeInto, setColourChannel, fieldText
//  - ranges           findRange: a field's ends, found by pushing past them
//  - plugin windows   openWindow, closeWindow
//
// Traps (Dear ImGui 1.86):
//  - NavRectRel is relative to the window's DC.CursorStartPos (which moves with the scroll), not to
//    window->Pos.
//  - Keyboard navigation is off in the arena's context, so Enter and Escape reach only the text
//    field that has the keyboard; the navigation target set here is used for finding rectangles only.
//  - A drag field ignores the mouse until it has moved past half the drag threshold from where it
//    was pressed, counting from the frame that crosses it; the first step is therefore larger.

#include "arena/session/gui_driver.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string_view>

#include <imgui.h>
#include <imgui_internal.h>

namespace arena {

namespace {

constexpr float kDragStep = 8.0f;  // pixels per frame while dragging

std::vector<std::string> splitPath(const std::string& path) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : path) {
        if (c == '/') {
            parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    parts.push_back(part);
    return parts;
}

// "//TITLE/PATH": a widget of the window titled TITLE.
constexpr std::string_view kWindowPathStart = "//";

bool sameIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// The down state of a key as Dear ImGui reads it: through the context's key map, which a window
// backend fills with its own key codes (SDL's scancodes in a live window), not with ImGuiKey.
bool& keyDown(ImGuiIO& io, ImGuiKey key) { return io.KeysDown[io.KeyMap[key]]; }

}  // namespace

GuiDriver::GuiDriver(Arena& arena) : arena_(arena) {}

bool GuiDriver::fail(const std::string& message) {
    error_ = message;
    return false;
}

// --- helpers ---------------------------------------------------------------------------------------

static ImGuiContext& ctx(Arena& arena) {
    ImGui::SetCurrentContext(arena.gui().context());
    return *arena.gui().context();
}

void GuiDriver::frames(int count) {
    for (int i = 0; i < count; ++i) {
        if (instant_) lookFrame();
        else arena_.frame();
    }
    ImGui::SetCurrentContext(arena_.gui().context());
}

// A GUI frame and nothing else: the windows are drawn (the plugin's page too) and answer the mouse,
// but no game time passes, the world stays and no drawable is called. For looking, never pressing.
void GuiDriver::lookFrame() {
    constexpr double kLookSeconds = 1e-3;  // Dear ImGui wants a frame to take some time
    arena_.gui().beginFrame(kLookSeconds);
    arena_.gui().endFrame();
    ImGui::SetCurrentContext(arena_.gui().context());
}

// --- scopes ----------------------------------------------------------------------------------------

GuiDriver::Scope GuiDriver::scopeOf(const std::string& path) const {
    Scope s;
    if (path.rfind(kWindowPathStart, 0) != 0) {
        const Gui::PageScope& page = arena_.gui().lastPageScope();
        s.drawn = page.drawn;
        s.window = page.window;
        s.seed = page.idSeed;
        s.rest = path;
        s.where = "on the settings page \"" + arena_.gui().selectedSettingsPage() + "\"";
        s.notDrawn = "no settings page was drawn in the last frame (open it first)";
        return s;
    }
    const std::size_t end = path.find('/', kWindowPathStart.size());
    const std::string title = path.substr(kWindowPathStart.size(),
                                          end == std::string::npos ? std::string::npos : end - kWindowPathStart.size());
    s.rest = end == std::string::npos ? std::string() : path.substr(end + 1);
    s.where = "in the window \"" + title + "\"";
    s.prefix = std::string(kWindowPathStart) + title + "/";
    // Which plugin window has that title, and how it opens. One its plugin asked to close is
    // closed, though Dear ImGui drew it in the frame of the click.
    std::string known;
    for (const std::string& key : arena_.gui().menuKeys()) {
        const std::string t = arena_.gui().windowTitle(key);
        if (t == title && !arena_.gui().windowOpen(key)) {
            s.notDrawn = "the window \"" + title + "\" is not open; `togglemenu " + key + "` opens it";
            return s;
        }
        known += (known.empty() ? "" : ", ") + ("\"" + t + "\" (togglemenu " + key + ")");
    }
    ImGui::SetCurrentContext(arena_.gui().context());
    ImGuiWindow* window = title.empty() ? nullptr : ImGui::FindWindowByName(title.c_str());
    // Between frames Active says whether the window was drawn in the frame that just ended.
    if (window && window->Active && !window->Hidden) {
        s.drawn = true;
        s.window = window;
        s.seed = window->ID;
        return s;
    }
    s.notDrawn = "no window titled \"" + title + "\" was drawn in the last frame" +
                 (known.empty() ? std::string(" (no plugin has a window)") : "; plugin windows: " + known);
    return s;
}

unsigned int GuiDriver::pageId(const std::string& path) const {
    const Scope scope = scopeOf(path);
    if (!scope.drawn) return 0;
    ImGuiID id = scope.seed;
    for (const std::string& part : splitPath(scope.rest)) id = ImHashStr(part.c_str(), 0, id);
    return id;
}

// --- locating --------------------------------------------------------------------------------------

bool GuiDriver::locateId(ImGuiWindow* window, unsigned int id, float rect[4], bool look) {
    ImGuiContext& g = ctx(arena_);
    bool scrolled = false;
    for (int attempt = 0; attempt < 4; ++attempt) {
        // A window that was just focused asks for its first item to become the navigation target
        // at the start of the next frame, which would override ours: cancel that, and try again
        // if it happened all the same.
        g.NavInitRequest = false;
        g.NavInitResultId = 0;
        ImGui::SetFocusID(id, window);
        if (look) lookFrame();
        else frames(1);
        if (g.NavId != id || !g.NavIdIsAlive) continue;
        ImRect r = window->NavRectRel[ImGuiNavLayer_Main];
        r.Translate(window->DC.CursorStartPos);
        g.NavDisableHighlight = true;  // no navigation frame in pictures
        const ImRect visible = window->InnerClipRect;
        if (!visible.Contains(r) && !scrolled) {
            ImGui::ScrollToRect(window, r);
            scrolled = true;
            continue;  // the scroll applies at the next Begin; measure again
        }
        rect[0] = r.Min.x;
        rect[1] = r.Min.y;
        rect[2] = r.Max.x;
        rect[3] = r.Max.y;
        return visible.Contains(r.GetCenter());
    }
    return false;
}

bool GuiDriver::locate(const std::string& path, float rect[4]) {
    const Scope scope = scopeOf(path);
    if (!scope.drawn) return fail(scope.notDrawn);
    ImGuiID id = pageId(path);
    if (!locateId(scope.window, id, rect)) {
        const std::string shown = describeShown(path);
        return fail("widget \"" + path + "\" is not shown " + scope.where + "; " + shown);
    }
    return true;
}

// --- what is shown ---------------------------------------------------------------------------------

// The path of the widget under the mouse, read with Dear ImGui's ID stack tool: while the tool is
// active, the GetID call that makes the hovered ID (and then each ID on its stack) reports the
// text it hashed. One stack level is resolved per frame.
static std::string hoveredPath(GuiDriver& driver, ImGuiContext& g, unsigned int seed) {
    ImGuiStackTool& tool = g.DebugStackTool;
    for (int i = 0; i < 16; ++i) {
        tool.LastActiveFrame = g.FrameCount;  // "the tool window was shown in the last frame"
        driver.lookFrame();
        if (tool.StackLevel >= tool.Results.Size && tool.Results.Size > 0) break;
    }
    std::string path = stackToolPath(seed);
    tool.LastActiveFrame = -1;
    return path;
}

std::string stackToolPath(unsigned int seed) {
    const ImGuiStackTool& tool = GImGui->DebugStackTool;
    std::string path;
    bool inPage = false;
    for (const ImGuiStackLevelInfo& level : tool.Results) {
        if (inPage) {
            std::string part = level.QuerySuccess ? level.Desc : "?";
            // The tool quotes the strings it hashed.
            if (part.size() >= 2 && part.front() == '"' && part.back() == '"') part = part.substr(1, part.size() - 2);
            path += (path.empty() ? "" : "/") + part;
        }
        if (level.ID == seed) inPage = true;
    }
    return path;
}

bool stackToolDone() {
    const ImGuiStackTool& tool = GImGui->DebugStackTool;
    return tool.Results.Size > 0 && tool.StackLevel >= tool.Results.Size;
}

std::vector<GuiDriver::ShownWidget> GuiDriver::shownWidgets() { return shownIn(scopeOf("")); }

bool GuiDriver::shownWidgetsIn(const std::string& path, std::vector<ShownWidget>& found, bool ranges) {
    const Scope scope = scopeOf(path);
    if (!scope.drawn) return fail(scope.notDrawn);
    found = shownIn(scope);
    // A widget that cannot be pressed (covered by another window) is listed without its range.
    if (ranges)
        for (ShownWidget& w : found)
            if (!w.header) findRange(w);
    error_.clear();
    return true;
}

std::vector<GuiDriver::ShownWidget> GuiDriver::shownIn(const Scope& scope) {
    std::vector<ShownWidget> found;
    if (!scope.drawn) return found;
    ImGuiContext& g = ctx(arena_);
    ImGuiWindow* window = scope.window;
    releaseAll();
    const ImRect area = window->InnerClipRect;
    // A grid finer than any widget: rows half a line apart, columns narrower than a checkbox.
    const float rowStep = std::max(4.0f, g.FontSize * 0.5f);
    const float columnStep = std::max(8.0f, g.FontSize);
    for (float y = area.Min.y + rowStep * 0.5f; y < area.Max.y; y += rowStep)
        for (float x = area.Min.x + columnStep * 0.5f; x < area.Max.x; x += columnStep) {
            g.IO.MousePos = ImVec2(x, y);
            lookFrame();
            const ImGuiID id = g.HoveredId;
            if (!id || std::any_of(found.begin(), found.end(), [id](const ShownWidget& w) { return w.id == id; }))
                continue;
            ShownWidget w;
            w.id = id;
            w.path = hoveredPath(*this, g, scope.seed);
            if (w.path.empty()) continue;  // the page itself, not a widget on it
            w.path = scope.prefix + w.path;
            float rect[4];
            // A collapsing header spans the content width; no other widget of a page does.
            if (locateId(window, id, rect, true))
                w.header = rect[2] - rect[0] >= window->ContentRegionRect.GetWidth() * 0.95f;
            found.push_back(w);
        }
    g.IO.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
    frames(1);
    return found;
}

std::string GuiDriver::ShownWidget::describe() const {
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%08X", id);
    const std::string kind = header         ? "header, "
                             : !low.empty() ? "range " + low + ".." + high + ", "
                             : field        ? "field, "
                                            : "";
    return "\"" + path + "\" (" + kind + hex + ")";
}

std::string GuiDriver::describeShown(const std::string& wanted) {
    const std::string keepError = error_;
    const Scope scope = scopeOf(wanted);
    std::vector<ShownWidget> shown = shownIn(scope);
    std::string list;
    for (const ShownWidget& w : shown) list += (list.empty() ? "" : ", ") + w.describe();
    // Look inside the closed headers: open one, look for the widget, close it again.
    std::string holders;
    for (const ShownWidget& w : shown) {
        if (!w.header || headerOpen(w.path) || !scope.drawn) continue;
        float rect[4];
        if (!locateId(scope.window, w.id, rect)) continue;
        if (!pressAt((rect[0] + rect[2]) * 0.5f, (rect[1] + rect[3]) * 0.5f, w.id, false)) continue;
        releaseAll();
        frames(1);
        const bool inside = locateId(scope.window, pageId(wanted), rect);
        if (locateId(scope.window, w.id, rect) &&
            pressAt((rect[0] + rect[2]) * 0.5f, (rect[1] + rect[3]) * 0.5f, w.id, false)) {
            releaseAll();
            frames(1);
        }
        if (inside) holders += (holders.empty() ? "\"" : ", \"") + w.path + "\"";
    }
    error_ = keepError;
    std::string text = "shown: " + (list.empty() ? std::string("nothing") : list);
    if (!holders.empty()) text += "; it is inside the closed header " + holders + " (open it first)";
    return text;
}

// --- pressing --------------------------------------------------------------------------------------

bool GuiDriver::moveMouse(float x, float y) {
    ImGuiIO& io = ctx(arena_).IO;
    io.MousePos = ImVec2(x, y);
    frames(1);
    return true;
}

void GuiDriver::releaseAll() {
    ImGuiIO& io = ctx(arena_).IO;
    for (bool& down : io.MouseDown) down = false;
    io.KeyCtrl = false;
    for (bool& down : io.KeysDown) down = false;
}

// Hovers (x, y) for one frame, checks that Dear ImGui sees `expectHovered` there (0: no check), then
// presses the left button for one frame. The button stays down.
bool GuiDriver::pressAt(float x, float y, unsigned int expectHovered, bool ctrl) {
    ImGuiContext& g = ctx(arena_);
    releaseAll();
    // Two presses within the double-click time would make a double click, which turns a number
    // field into a text field: wait as a user would.
    for (int i = 0; i < 1000 && g.Time - g.IO.MouseClickedTime[0] < g.IO.MouseDoubleClickTime; ++i) frames(1);
    g.IO.MousePos = ImVec2(x, y);
    frames(1);
    if (expectHovered != 0 && g.HoveredId != expectHovered) {
        std::ostringstream why;
        why << "the widget at (" << x << ", " << y << ") is not reachable by the mouse";
        if (g.HoveredWindow) why << " (the mouse is over window \"" << g.HoveredWindow->Name << "\")";
        return fail(why.str());
    }
    g.IO.KeyCtrl = ctrl;
    g.IO.MouseDown[0] = true;
    frames(1);
    return true;
}

static void pressKey(GuiDriver& driver, Arena& arena, ImGuiKey key) {
    keyDown(ctx(arena).IO, key) = true;
    driver.frames(1);
    keyDown(ctx(arena).IO, key) = false;
    driver.frames(1);
}

// --- settings window ---------------------------------------------------------------------------------

bool GuiDriver::openSettingsPage(const std::string& title) {
    Gui& gui = arena_.gui();
    std::vector<std::string> pages = gui.settingsPages();
    if (pages.empty()) return fail("no loaded plugin has a settings page");
    // People write a title as they remember it ("Shooting by Quon" for "Shooting By Quon").
    std::string wanted = title.empty() ? pages.front() : title;
    for (const std::string& p : pages)
        if (sameIgnoringCase(p, wanted)) wanted = p;
    if (!gui.selectSettingsPage(wanted)) {
        std::string known;
        for (const std::string& p : pages) known += (known.empty() ? "\"" : ", \"") + p + "\"";
        return fail("no settings page is titled \"" + wanted + "\" (pages: " + known + ")");
    }
    gui.setSettingsOpen(true);
    frames(1);
    if (!gui.lastPageScope().drawn) return fail("the settings page \"" + wanted + "\" was not drawn");
    return true;
}

void GuiDriver::closeSettings() {
    arena_.gui().setSettingsOpen(false);
    frames(1);
}

bool GuiDriver::headerOpen(const std::string& label) {
    const Scope scope = scopeOf(label);
    if (!scope.drawn) return false;
    // CollapsingHeader keeps its state in the window's storage under its own ID.
    return scope.window->StateStorage.GetInt(pageId(label), 0) != 0;
}

bool GuiDriver::setHeaderOpen(const std::string& label, bool open) {
    if (const Scope scope = scopeOf(label); !scope.drawn) return fail(scope.notDrawn);
    if (headerOpen(label) == open) {
        float rect[4];
        return locate(label, rect);  // still make sure the header is there
    }
    return click(label);
}

// --- widgets ---------------------------------------------------------------------------------------

bool GuiDriver::click(const std::string& path) {
    float r[4];
    if (!locate(path, r)) return false;
    unsigned int id = pageId(path);
    if (!pressAt((r[0] + r[2]) * 0.5f, (r[1] + r[3]) * 0.5f, id, false)) return false;
    releaseAll();
    frames(1);  // buttons, checkboxes and headers report the click on release
    return true;
}

bool GuiDriver::dragSlider(const std::string& path, int min, int max, int value) {
    if (max <= min) return fail("dragSlider: the range is empty");
    float r[4];
    if (!locate(path, r)) return false;
    unsigned int id = pageId(path);
    // Dear ImGui's horizontal slider: 2 px padding each side, a grab at least GrabMinSize wide (or
    // one value's share of the width), the grab's centre follows the mouse.
    const ImGuiStyle& style = ctx(arena_).Style;
    const float padding = 2.0f;
    const float sliderSize = (r[2] - r[0]) - padding * 2.0f;
    const double range = double(max) - double(min);
    float grab = std::max(float(sliderSize / (range + 1.0)), style.GrabMinSize);
    grab = std::min(grab, sliderSize);
    const float usable = sliderSize - grab;
    const float usableMin = r[0] + padding + grab * 0.5f;
    const double t = (double(value) - double(min)) / range;
    // Dear ImGui floors the mouse position to whole pixels, so the slider lands on the pixel
    // nearest the value: within (max - min) / usable values of it.
    const float target = std::round(usableMin + float(std::clamp(t, 0.0, 1.0)) * usable);
    const float y = (r[1] + r[3]) * 0.5f;
    if (!pressAt(target, y, id, false)) return false;
    if (t < 0.0 || t > 1.0) {
        // Past the end: keep dragging outward; the slider holds at its limit.
        ImGuiIO& io = ctx(arena_).IO;
        io.MousePos.x = t < 0.0 ? r[0] - 40.0f : r[2] + 40.0f;
        frames(1);
    }
    releaseAll();
    frames(1);
    return true;
}

bool GuiDriver::dragBy(const std::string& path, float pixels) {
    float r[4];
    if (!locate(path, r)) return false;
    unsigned int id = pageId(path);
    const float x0 = (r[0] + r[2]) * 0.5f, y = (r[1] + r[3]) * 0.5f;
    if (!pressAt(x0, y, id, false)) return false;
    ImGuiIO& io = ctx(arena_).IO;
    const float threshold = io.MouseDragThreshold;
    float moved = 0.0f;
    const float dir = pixels < 0.0f ? -1.0f : 1.0f;
    const float total = std::fabs(pixels);
    while (moved < total) {
        float step = std::min(moved == 0.0f ? std::max(kDragStep, threshold) : kDragStep, total - moved);
        moved += step;
        ctx(arena_).IO.MousePos.x = x0 + dir * moved;
        frames(1);
    }
    releaseAll();
    frames(1);
    return true;
}

bool GuiDriver::typeInto(const std::string& path, const std::string& text) {
    float r[4];
    if (!locate(path, r)) return false;
    unsigned int id = pageId(path);
    if (!pressAt((r[0] + r[2]) * 0.5f, (r[1] + r[3]) * 0.5f, id, true)) return false;
    releaseAll();
    frames(1);
    ImGuiContext& g = ctx(arena_);
    if (g.ActiveId != id || !g.InputTextState.ID)
        return fail("widget \"" + path + "\" did not turn into a text field on Ctrl+click");
    // Replace whatever the field shows: select all, then type.
    g.IO.KeyCtrl = true;
    keyDown(g.IO, ImGuiKey_A) = true;
    frames(1);
    releaseAll();
    frames(1);
    ctx(arena_).IO.AddInputCharactersUTF8(text.c_str());
    frames(1);
    pressKey(*this, arena_, ImGuiKey_Enter);
    return true;
}

bool GuiDriver::setColourChannel(const std::string& label, int channel, int value) {
    static const char* const kFields[] = {"##X", "##Y", "##Z", "##W"};
    if (channel < 0 || channel > 3) return fail("colour channel must be 0 (R) to 3 (A)");
    return typeInto(label + "/" + kFields[channel], std::to_string(value));
}

std::string GuiDriver::fieldText(const std::string& path) {
    float r[4];
    if (!locate(path, r)) return "";
    unsigned int id = pageId(path);
    if (!pressAt((r[0] + r[2]) * 0.5f, (r[1] + r[3]) * 0.5f, id, true)) return "";
    releaseAll();
    frames(1);
    ImGuiContext& g = ctx(arena_);
    if (g.ActiveId != id || !g.InputTextState.ID) {
        fail("widget \"" + path + "\" did not turn into a text field on Ctrl+click");
        return "";
    }
    std::string text = g.InputTextState.TextA.Data ? g.InputTextState.TextA.Data : "";
    pressKey(*this, arena_, ImGuiKey_Escape);  // leave it unchanged
    return text;
}

// --- ranges ---------------------------------------------------------------------------------------

bool GuiDriver::fieldProbe(const std::string& path, bool& field, std::string& text) {
    field = false;
    float r[4];
    if (!locate(path, r)) return false;
    const unsigned int id = pageId(path);
    if (!pressAt((r[0] + r[2]) * 0.5f, (r[1] + r[3]) * 0.5f, id, true)) return false;
    ImGuiContext& g = ctx(arena_);
    if (g.ActiveId == id && g.InputTextState.ID == id) {
        text = g.InputTextState.TextA.Data ? g.InputTextState.TextA.Data : "";
        releaseAll();
        frames(1);
        pressKey(*this, arena_, ImGuiKey_Escape);  // leave it unchanged
        field = true;
        return true;
    }
    // Buttons and checkboxes act on a release over them: the mouse leaves first (to no position at
    // all, so that nothing is dragged either).
    g.IO.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
    frames(1);
    releaseAll();
    frames(1);
    return true;
}

std::string GuiDriver::pushedPast(const std::string& path, float pixels) {
    float r[4];
    if (!locate(path, r)) return "";
    const float x = pixels < 0.0f ? r[0] + 2.0f : r[2] - 2.0f;
    if (!pressAt(x, (r[1] + r[3]) * 0.5f, pageId(path), false)) return "";
    ImGuiIO& io = ctx(arena_).IO;
    io.KeyShift = true;  // a drag field moves ten times as far
    io.MousePos.x = x + pixels;
    frames(1);
    releaseAll();
    io.KeyShift = false;
    frames(1);
    return fieldText(path);
}

bool GuiDriver::findRange(ShownWidget& w) {
    // Dear ImGui takes a mouse position below -256000 for none: the pushes stay above it.
    constexpr float kPush = 100000.0f;
    std::string start;
    w.field = false;
    w.low.clear();
    w.high.clear();
    if (!fieldProbe(w.path, w.field, start)) return false;
    if (!w.field) return true;
    const std::string low = pushedPast(w.path, -kPush), lower = pushedPast(w.path, -2.0f * kPush);
    const std::string high = pushedPast(w.path, kPush), higher = pushedPast(w.path, 2.0f * kPush);
    if (!low.empty() && low == lower && !high.empty() && high == higher && low != high) {
        w.low = low;
        w.high = high;
    }
    return typeInto(w.path, start);  // as it was
}

// --- plugin windows --------------------------------------------------------------------------------

bool GuiDriver::openWindow(const std::string& menuKey) {
    Gui& gui = arena_.gui();
    if (gui.windowTitle(menuKey).empty()) return fail("no window has the menu key \"" + menuKey + "\"");
    if (gui.windowOpen(menuKey)) return true;
    if (arena_.console().execute("togglemenu " + menuKey)) return true;
    const auto& said = arena_.console().history();
    return fail("the console refused togglemenu " + menuKey + (said.empty() ? std::string() : ": " + said.back().text));
}

bool GuiDriver::closeWindow(const std::string& menuKey) {
    Gui& gui = arena_.gui();
    std::string title = gui.windowTitle(menuKey);
    if (title.empty()) return fail("no window has the menu key \"" + menuKey + "\"");
    if (!gui.windowOpen(menuKey)) return fail("the window \"" + title + "\" is not open");
    ImGuiContext& g = ctx(arena_);
    ImGuiWindow* window = ImGui::FindWindowByName(title.c_str());
    if (!window || !window->WasActive) return fail("the window \"" + title + "\" was not drawn");
    // The close button sits at the right end of the title bar: one font size square plus frame
    // padding, hashed as "#CLOSE" from the window's own ID.
    const ImRect bar = window->TitleBarRect();
    const float font = window->CalcFontSize();
    const float x = bar.Max.x - g.Style.FramePadding.x - font * 0.5f;
    const float y = bar.Min.y + g.Style.FramePadding.y + font * 0.5f;
    if (!pressAt(x, y, ImHashStr("#CLOSE", 0, window->ID), false)) return false;
    releaseAll();
    frames(1);
    return true;
}

}  // namespace arena
