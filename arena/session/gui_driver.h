// Drives the arena's GUI as a user would: by mouse and keyboard, widgets found by their labels.
//
// Index
//  - GuiDriver          settings window and pages, headers, checkboxes, the slider, colour fields,
//                       plugin windows' close buttons; low-level locate/hover/click/drag/type;
//                       instant (GUI frames only)
//  - stackToolPath      the path of the widget Dear ImGui's ID stack tool resolved (a live session's
//                       recorder names widgets with it)
//
// In the spirit of Dear ImGui's own test engine. Input goes only through ImGuiIO (mouse position,
// buttons, keys, characters); nothing ever calls a plugin to pretend that a widget changed. Every
// operation runs the arena frames it needs (Arena::frame), so simulated time passes as it would for
// a user, about six frames per click.
//
// Widgets are named by a path of labels, as the plugin wrote them: "Enable Shooting Practice",
// "##goal_reset_time", "Background Color/##W". Each '/' enters the ID scope of the part before it
// (ColorEdit4 pushes its label; its four number fields are "##X", "##Y", "##Z", "##W" for R, G, B,
// A). A path is hashed from the ID seed that was in effect where the settings page was drawn, so
// the page must be open and shown (openSettingsPage) when a page widget is used.
//
// A path that starts with "//TITLE/" names a widget in the window titled TITLE, as Dear ImGui's
// test engine names items: "//Hello Window/Shout" is the checkbox "Shout" of any window a plugin
// draws (hashed from that window's ID). The window must have been drawn in the last frame; one that
// is not open says which `togglemenu KEY` opens it.
//
// How a widget is found: its ID is made Dear ImGui's navigation target (SetFocusID); during the next
// frame the widget, if it was drawn, records its rectangle for navigation; the window is scrolled
// if the widget lies outside the visible part. The mouse then goes to the middle of that rectangle
// and the driver checks that Dear ImGui sees the widget hovered before it presses anything.
//
// Failures (page not loaded, widget not drawn, widget covered) return false and leave the reason in
// lastError(); nothing is pressed then. A widget that is not drawn makes the driver look at what is:
// the message lists the page's widgets by path and the closed headers that hold the wanted one.
//
// Listing what is shown (shownWidgets): Dear ImGui keeps no list of the items it drew, so the mouse
// visits a grid finer than any widget over the page and each widget it hovers is asked its path with
// Dear ImGui's own ID stack tool (the GetID hook that the Stack Tool window uses). The visits are GUI
// frames only (lookFrame): no game time passes but for the one frame that ends the listing.
#pragma once

#include <string>
#include <vector>

#include "arena/core/arena.h"

struct ImGuiWindow;

namespace arena {

class GuiDriver {
public:
    explicit GuiDriver(Arena& arena);

    // --- settings window and pages
    // Opens the settings window and shows the page with this title (the first page when empty).
    bool openSettingsPage(const std::string& title = "");
    void closeSettings();
    // Collapsing headers on the shown page. Clicks the header only when its state differs.
    bool setHeaderOpen(const std::string& label, bool open);
    bool headerOpen(const std::string& label);  // as Dear ImGui remembers it (false if unknown)

    // --- widgets on the shown page
    bool click(const std::string& path);  // checkbox, header, button: one left click
    // Drags an integer slider with the given range towards `value` (a value outside the range drags
    // past the slider's end). The press itself already moves the slider, as in Dear ImGui. Dear
    // ImGui reads the mouse in whole pixels, so the slider lands on the value of the nearest pixel;
    // for an exact value, typeInto.
    bool dragSlider(const std::string& path, int min, int max, int value);
    // Presses on a field and drags it horizontally by `pixels` (DragInt/DragFloat: one step a pixel).
    bool dragBy(const std::string& path, float pixels);
    // Ctrl+click turns a slider or drag field into a text field; the text replaces its content and
    // Enter confirms.
    bool typeInto(const std::string& path, const std::string& text);
    // One channel (0 R, 1 G, 2 B, 3 A) of a colour editor with this label, typed as 0..255.
    bool setColourChannel(const std::string& label, int channel, int value);
    // The text a slider or number field shows, read by Ctrl+clicking it and cancelling with Escape
    // (nothing changes). "" on failure.
    std::string fieldText(const std::string& path);

    // --- what is shown
    struct ShownWidget {
        std::string path;  // as a GUI step names it
        unsigned int id = 0;
        bool header = false;  // a collapsing header (it spans the page's width)
        // Known only when ranges were looked for (findRange):
        bool field = false;     // Ctrl+click makes it a text field: a slider, a drag or an input
        std::string low, high;  // a slider's or a bounded drag's ends, as it shows them; else empty
        // "PATH" (header, 0x1234ABCD); with ranges "PATH" (range 1000..10000, 0x...) or (field, 0x...)
        std::string describe() const;
    };
    // The widgets on the shown page, top to bottom (runs frames; the mouse ends outside the page).
    std::vector<ShownWidget> shownWidgets();
    // The widgets of the page, or with "//TITLE" of that window; false (lastError) when it was not
    // drawn. With `ranges`, each widget but a header is also tried for its range (findRange).
    bool shownWidgetsIn(const std::string& scope, std::vector<ShownWidget>& found, bool ranges = false);
    // Whether the widget is a field, and its ends when it has them: Dear ImGui keeps no widget's
    // range, so the value is pushed past each end twice (a slider stops at its end, so does a bounded
    // drag; an unbounded one goes on) and then typed back as it was. The plugin sees each of those
    // changes. A widget that is no field is pressed with Ctrl and released off it, so that a button
    // or a checkbox does not act.
    bool findRange(ShownWidget& w);
    // "shown: ...; closed headers that hold it: ..." for a path that was not found (runs frames and
    // opens and closes headers to look inside them).
    std::string describeShown(const std::string& wanted);

    // --- plugin windows
    bool closeWindow(const std::string& menuKey);  // clicks the window's close button

    // --- low level
    // The ID a path has on the shown page (0 when no page was drawn in the last frame).
    unsigned int pageId(const std::string& path) const;
    // Screen rectangle of a page widget, scrolled into view; false if it was not drawn.
    bool locate(const std::string& path, float rect[4]);
    bool moveMouse(float x, float y);  // runs one frame
    // Runs `count` whole frames; GUI frames only (lookFrame) while instant.
    void frames(int count);
    void lookFrame();
    // Instant: every operation runs GUI frames only, so no game time passes and no drawable is
    // called while a widget is clicked or typed into. A recording of a live session replays its
    // settings-window actions this way, between the plugin frames where the person made them.
    void setInstant(bool on) { instant_ = on; }
    bool instant() const { return instant_; }  // a GUI frame only: no game time, no world step, no drawable
    const std::string& lastError() const { return error_; }

private:
    // Where a path's widget lies: the shown settings page, or the window its "//TITLE/" names.
    struct Scope {
        bool drawn = false;
        ImGuiWindow* window = nullptr;
        unsigned int seed = 0;
        std::string rest;      // the path inside it
        std::string prefix;    // what its widgets' paths start with: "" on the page, "//T/" in a window
        std::string where;     // "on the settings page \"P\"", "in the window \"T\""
        std::string notDrawn;  // why it cannot be used
    };
    Scope scopeOf(const std::string& path) const;
    std::vector<ShownWidget> shownIn(const Scope& scope);
    bool fail(const std::string& message);
    bool pressAt(float x, float y, unsigned int expectHovered, bool ctrl);
    void releaseAll();
    // findRange's parts: whether a Ctrl+click makes a text field, and its text (false: the widget
    // could not be pressed); the text after a press at one end dragged `pixels` further out.
    bool fieldProbe(const std::string& path, bool& field, std::string& text);
    std::string pushedPast(const std::string& path, float pixels);
    // `look`: in GUI frames only (lookFrame), for listing; otherwise in whole frames, as a user would.
    bool locateId(ImGuiWindow* window, unsigned int id, float rect[4], bool look = false);

    Arena& arena_;
    std::string error_;
    bool instant_ = false;
};

// The path (as a GUI step names it) of the widget whose ID stack Dear ImGui's ID stack tool is
// resolving in the current context, relative to the page whose ID seed is `seed` ("" when the
// widget does not lie on that page). The tool resolves one level per frame while its
// LastActiveFrame is kept at the frame before; stackToolDone says when every level is resolved.
std::string stackToolPath(unsigned int seed);
bool stackToolDone();

}  // namespace arena
