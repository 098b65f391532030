// The plugin's settings page, driven by mouse and keyboard in the arena's GUI.
//
// Index
//  - fixture            the real module loaded into an arena; console changes since a mark
//  - closed page        only the header; nothing written
//  - practice switch    writes "shooting_enabled", starts / resets the drill
//  - slider             range, no write from showing, one write per move
//  - quadrant switches  write their variable, follow the console
//  - colours            "#000000CC" shows as 0,0,0,204; raising alpha writes 255
//  - scoreboard         the background switch reaches the next frame's canvas
//  - indentation        the host's layout after the page is the same in every state
//  - canvas font        the scoreboard's text fits its background
//
// Every change goes through GuiDriver (mouse and keys into ImGuiIO). Values "set elsewhere" are set
// through the console, as a user at the host's console would.
#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Trevanto/Trevanto.h"
#include "arena/core/arena.h"
#include "arena/session/gui_driver.h"
#include "support/plugin_fixture.h"

namespace {

using arena::LogEntry;

class GuiSettingsTest : public plugin_test::PluginGui {
protected:
    arena::Console& console() { return sim.console(); }
    // "NAME VALUE" of every variable change since the mark.
    std::vector<std::string> changesSince(size_t from) {
        std::vector<std::string> out;
        const auto& h = sim.console().history();
        for (size_t i = from; i < h.size(); ++i)
            if (h[i].kind == LogEntry::Kind::Change) out.push_back(h[i].text);
        return out;
    }
    // Page open, "Settings" header open, practice on (set at the console).
    void openPracticePage() {
        Set("shooting_enabled", "1");
        ASSERT_TRUE(driver->openSettingsPage("Shooting By Quon")) << driver->lastError();
        ASSERT_TRUE(driver->setHeaderOpen("Settings", true)) << driver->lastError();
    }
    int fillTriangles() const {
        int n = 0;
        for (const arena::CanvasCall& c : sim.canvasCalls()) n += c.kind == arena::CanvasCall::Kind::FillTriangle;
        return n;
    }
};

// --- opening ----------------------------------------------------------------------------------------

// A page is found by its title in any case, as a person remembers it; a title that is no page's
// still lists the pages.
TEST_F(GuiSettingsTest, PageTitleIsFoundInAnyCase) {
    for (const char* title : {"Shooting by Quon", "SHOOTING BY QUON", "Shooting By Quon"}) {
        ASSERT_TRUE(driver->openSettingsPage(title)) << title << ": " << driver->lastError();
        EXPECT_EQ(sim.gui().selectedSettingsPage(), "Shooting By Quon");
    }
    EXPECT_FALSE(driver->openSettingsPage("Shooting by Quo"));
    EXPECT_NE(driver->lastError().find("(pages: \"Shooting By Quon\")"), std::string::npos) << driver->lastError();
}

// --- closed page -------------------------------------------------------------------------------------

TEST_F(GuiSettingsTest, ClosedSettingsHeaderShowsOnlyItselfAndReadsOrWritesNothing) {
    Set("shooting_enabled", "1");
    ASSERT_TRUE(driver->openSettingsPage()) << driver->lastError();
    EXPECT_EQ(sim.gui().selectedSettingsPage(), "Shooting By Quon");
    ASSERT_FALSE(driver->headerOpen("Settings"));
    // Cells out of step with their variables: a panel that wrote what it shows would be caught.
    *plugin->goalResetTimeMs = 7777;
    *plugin->showScoreboard = false;
    // Without a game event and with the scoreboard off no drawable looks anything up, so every
    // look-up during these frames would be the panel's.
    sim.world().hasGameEvent = false;
    sim.frame();
    const size_t lookupsBefore = console().lookups(id);
    size_t from = mark();
    driver->frames(5);
    EXPECT_EQ(console().lookups(id), lookupsBefore);
    float rect[4];
    EXPECT_TRUE(driver->locate("Settings", rect)) << driver->lastError();
    EXPECT_FALSE(driver->locate("Enable Shooting Practice", rect));
    EXPECT_TRUE(changesSince(from).empty());
    EXPECT_EQ(console().value("goal_reset_time"), "4000");
    const auto& scope = sim.gui().lastPageScope();
    EXPECT_EQ(scope.cursorXAfter, scope.cursorXBefore);
}

TEST_F(GuiSettingsTest, ShowingEveryPartWritesNothing) {
    openPracticePage();
    Set("scoreboard_show_background", "1");
    ASSERT_TRUE(driver->setHeaderOpen("Show Only Certain Quadrants?", true)) << driver->lastError();
    ASSERT_TRUE(driver->setHeaderOpen("Extra Features", true)) << driver->lastError();
    *plugin->goalResetTimeMs = 7777;
    *plugin->showBallToNetLine = true;
    size_t from = mark();
    const size_t lookupsBefore = console().lookups(id);
    driver->frames(5);
    // Shown values are read afresh in every call: four quadrant switches and two colours a frame.
    EXPECT_GE(console().lookups(id) - lookupsBefore, 5u * 6u);
    float rect[4];
    for (const char* label :
         {"##goal_reset_time", "Bottom Left", "Background Color/##W", "Text Color/##X", "Show Ball to Net Line"})
        EXPECT_TRUE(driver->locate(label, rect)) << label << ": " << driver->lastError();
    EXPECT_TRUE(changesSince(from).empty());
}

// --- practice switch ---------------------------------------------------------------------------------

TEST_F(GuiSettingsTest, PracticeSwitchWritesAndStartsThenResetsTheDrill) {
    // Practice off and the drill stopped (a frame outside freeplay); no game event, so that only
    // the panel can start the drill.
    Set("shooting_enabled", "0");
    sim.world().mode = arena::GameMode::Other;
    sim.frames(1);
    sim.world().mode = arena::GameMode::Freeplay;
    sim.world().hasGameEvent = false;
    ASSERT_TRUE(driver->openSettingsPage()) << driver->lastError();
    ASSERT_TRUE(driver->setHeaderOpen("Settings", true)) << driver->lastError();
    plugin->goalCount = 3;
    ASSERT_FALSE(plugin->drillStarted);
    const auto startBefore = plugin->drillStartTime;

    size_t from = mark();
    ASSERT_TRUE(driver->click("Enable Shooting Practice")) << driver->lastError();
    EXPECT_EQ(changesSince(from), std::vector<std::string>{"shooting_enabled 1"});
    EXPECT_TRUE(*plugin->shootingEnabled);
    EXPECT_TRUE(plugin->drillStarted);
    EXPECT_GT(plugin->drillStartTime, startBefore);
    EXPECT_EQ(plugin->goalCount, 3);
    // The rest of the page is shown now.
    float rect[4];
    EXPECT_TRUE(driver->locate("##goal_reset_time", rect)) << driver->lastError();

    from = mark();
    ASSERT_TRUE(driver->click("Enable Shooting Practice")) << driver->lastError();
    EXPECT_EQ(changesSince(from), std::vector<std::string>{"shooting_enabled 0"});
    EXPECT_FALSE(plugin->drillStarted);
    EXPECT_EQ(plugin->goalCount, 0);
    EXPECT_FALSE(driver->locate("##goal_reset_time", rect));
}

// --- slider ------------------------------------------------------------------------------------------

TEST_F(GuiSettingsTest, SliderShowsAnOutsideValueUnchangedAndWritesOnlyWhenMoved) {
    openPracticePage();
    Set("goal_reset_time", "500");
    size_t from = mark();
    driver->frames(3);
    EXPECT_EQ(driver->fieldText("##goal_reset_time"), "500") << driver->lastError();
    driver->frames(3);
    EXPECT_TRUE(changesSince(from).empty());
    EXPECT_EQ(console().value("goal_reset_time"), "500");

    // The mouse moves in whole pixels: a value in the range is met to within one pixel's worth.
    float rect[4];
    ASSERT_TRUE(driver->locate("##goal_reset_time", rect)) << driver->lastError();
    const int perPixel = int(std::ceil(9000.0 / (rect[2] - rect[0] - 14.0)));
    ASSERT_LT(perPixel, 100);
    struct Drag {
        int to;
        int expect;
        int tolerance;
    };
    for (Drag d :
         {Drag{5000, 5000, perPixel}, Drag{20000, 10000, 0}, Drag{-3000, 1000, 0}, Drag{7250, 7250, perPixel}}) {
        from = mark();
        ASSERT_TRUE(driver->dragSlider("##goal_reset_time", 1000, 10000, d.to)) << driver->lastError();
        const int now = *plugin->goalResetTimeMs;
        EXPECT_NEAR(now, d.expect, d.tolerance) << "drag to " << d.to;
        EXPECT_EQ(console().value("goal_reset_time"), std::to_string(now));
        EXPECT_EQ(changesSince(from), std::vector<std::string>{"goal_reset_time " + std::to_string(now)});
    }
    // Typed into the slider (Ctrl+click), the value is exact.
    ASSERT_TRUE(driver->typeInto("##goal_reset_time", "6543")) << driver->lastError();
    EXPECT_EQ(console().value("goal_reset_time"), "6543");
}

// A window backend numbers the keys its own way (the live window's are SDL's scancodes) and writes
// its numbers into the context's key map. Typing goes through that map, so a value typed into a field
// replaces the field's text under either numbering, not adds to it ("25003000").
TEST_F(GuiSettingsTest, TypedValueReplacesTheFieldsTextWhateverTheKeyNumbering) {
    openPracticePage();
    ImGuiIO& io = sim.gui().context()->IO;
    for (const bool backendNumbers : {false, true}) {
        if (backendNumbers)
            for (int k = 0; k < ImGuiKey_COUNT; ++k) io.KeyMap[k] = 100 + k;  // none equal to ImGuiKey's own
        for (const char* value : {"2500", "3000"})
            ASSERT_TRUE(driver->typeInto("##goal_reset_time", value)) << driver->lastError();
        EXPECT_EQ(console().value("goal_reset_time"), "3000")
            << (backendNumbers ? "a backend's key numbers" : "ImGuiKey's");
    }
}

// --- quadrant switches -------------------------------------------------------------------------------

TEST_F(GuiSettingsTest, QuadrantSwitchWritesItsVariableAndFollowsTheConsole) {
    openPracticePage();
    ASSERT_TRUE(driver->setHeaderOpen("Show Only Certain Quadrants?", true)) << driver->lastError();
    const std::string before = console().value("whitelist_quadrant_3");
    bool on = false;
    ASSERT_TRUE(arena::parseBool(before, on));

    size_t from = mark();
    ASSERT_TRUE(driver->click("Bottom Right")) << driver->lastError();
    EXPECT_EQ(changesSince(from), std::vector<std::string>{std::string("whitelist_quadrant_3 ") + (on ? "0" : "1")});

    // Set back at the console; the page shows it at once, so the next click flips it again.
    Set("whitelist_quadrant_3", on ? "1" : "0");
    from = mark();
    ASSERT_TRUE(driver->click("Bottom Right")) << driver->lastError();
    EXPECT_EQ(changesSince(from), std::vector<std::string>{std::string("whitelist_quadrant_3 ") + (on ? "0" : "1")});
    for (const char* other : {"whitelist_quadrant_1", "whitelist_quadrant_2", "whitelist_quadrant_4"})
        EXPECT_EQ(console().value(other), before) << other;
}

// --- colours -----------------------------------------------------------------------------------------

TEST_F(GuiSettingsTest, BackgroundColourShowsOnTheUnitScaleAndAlphaRaisesTo255) {
    openPracticePage();
    Set("scoreboard_show_background", "1");
    Set("scoreboard_color", "#000000CC");
    driver->frames(1);
    size_t from = mark();
    // 0xCC / 255 = 0.8, which the editor's number fields show as 204.
    EXPECT_EQ(driver->fieldText("Background Color/##X"), "0") << driver->lastError();
    EXPECT_EQ(driver->fieldText("Background Color/##Z"), "0") << driver->lastError();
    EXPECT_EQ(driver->fieldText("Background Color/##W"), "204") << driver->lastError();
    EXPECT_TRUE(changesSince(from).empty());

    ASSERT_TRUE(driver->dragBy("Background Color/##W", 120.0f)) << driver->lastError();
    EXPECT_EQ(console().value("scoreboard_color"), "#000000FF");
    LinearColor c{};
    ASSERT_TRUE(arena::parseColour(console().value("scoreboard_color"), c));
    EXPECT_EQ(c.A, 255.0f);
    for (const std::string& change : changesSince(from)) EXPECT_EQ(change.rfind("scoreboard_color ", 0), 0u) << change;

    // A typed channel goes out as the same whole number.
    ASSERT_TRUE(driver->setColourChannel("Text Color", 1, 128)) << driver->lastError();
    EXPECT_EQ(console().value("scoreboard_text_color"), "#FF80FFFF");
}

// --- scoreboard --------------------------------------------------------------------------------------

TEST_F(GuiSettingsTest, BackgroundSwitchReachesTheScoreboardOnTheNextFrame) {
    openPracticePage();
    driver->frames(1);
    EXPECT_EQ(fillTriangles(), 0);
    size_t from = mark();
    ASSERT_TRUE(driver->click("Show Scoreboard Background")) << driver->lastError();
    EXPECT_EQ(changesSince(from), std::vector<std::string>{"scoreboard_show_background 1"});
    EXPECT_TRUE(*plugin->showScoreboardBackground);
    // The click lands in the GUI pass, after this frame's drawing.
    EXPECT_EQ(fillTriangles(), 0);
    driver->frames(1);
    EXPECT_EQ(fillTriangles(), 2);
    float rect[4];
    EXPECT_TRUE(driver->locate("Background Color/##X", rect)) << driver->lastError();
}

// --- indentation -------------------------------------------------------------------------------------

TEST_F(GuiSettingsTest, LayoutAfterThePageIsTheSameInEveryState) {
    ASSERT_TRUE(driver->openSettingsPage()) << driver->lastError();
    const auto& scope = sim.gui().lastPageScope();
    std::vector<float> seen;
    auto check = [&](const char* state) {
        driver->frames(1);
        ASSERT_TRUE(scope.drawn) << state;
        EXPECT_EQ(scope.cursorXAfter, scope.cursorXBefore) << state;
        seen.push_back(scope.cursorXAfter);
    };
    check("settings closed");
    ASSERT_TRUE(driver->setHeaderOpen("Settings", true)) << driver->lastError();
    check("practice off");
    Set("shooting_enabled", "1");
    Set("show_scoreboard", "0");
    check("practice on, scoreboard off");
    Set("show_scoreboard", "1");
    check("scoreboard on, background off");
    Set("scoreboard_show_background", "1");
    check("background on");
    ASSERT_TRUE(driver->setHeaderOpen("Show Only Certain Quadrants?", true)) << driver->lastError();
    ASSERT_TRUE(driver->setHeaderOpen("Extra Features", true)) << driver->lastError();
    check("every header open");
    for (float x : seen) EXPECT_EQ(x, seen.front());
}

// --- canvas font -------------------------------------------------------------------------------------

TEST_F(GuiSettingsTest, ScoreboardTextFitsItsBackground) {
    arena::Gui& gui = sim.gui();
    ImFont* font = gui.canvasFont();
    ASSERT_NE(font, nullptr);
    // Lines start at x = 1650 (background ends at 1860) and y = 400 and 450 (it ends at 500).
    ImVec2 timer = font->CalcTextSizeA(gui.canvasFontSize() * 2.0f, 1e9f, 0.0f, "Timer: 59m 59s");
    EXPECT_LE(timer.x, 1860.0f - 1650.0f - 10.0f);
    EXPECT_LE(timer.y, 50.0f);
    // Rasterised at least as large as the banner's scale 5.0 needs.
    EXPECT_GE(font->FontSize, gui.canvasFontSize() * 5.0f);
}

}  // namespace
