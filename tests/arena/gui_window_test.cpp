// The plugin's window and the arena's window handling: "togglemenu", the close button, the input
// block, the hand-over of the Dear ImGui context, unloading.
//
// Index
//  - fixture          the real module in an arena, console commands since a mark
//  - togglemenu       opens and closes the window by menu key; unknown keys refused
//  - close button     exactly one "togglemenu trevanto", then the arena closes the window
//  - input block      asked of open windows only, answered from the whole context
//  - context          no context before SetUiContext; the plugin draws into the arena's afterwards
//  - unloading        pages and windows go before the module
#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <memory>
#include <string>
#include <vector>

#include "Trevanto/Trevanto.h"
#include "arena/core/arena.h"
#include "arena/platform/platform.h"
#include "arena/session/gui_driver.h"
#include "support/plugin_fixture.h"

namespace {

using arena::LogEntry;

class GuiWindowTest : public plugin_test::PluginGui {
protected:
    std::vector<std::string> entriesSince(size_t from, LogEntry::Kind kind, arena::PluginId owner) {
        std::vector<std::string> out;
        const auto& h = sim.console().history();
        for (size_t i = from; i < h.size(); ++i)
            if (h[i].kind == kind && h[i].owner == owner) out.push_back(h[i].text);
        return out;
    }
    ImGuiWindow* arenaWindow(const char* name) {
        ImGuiContext* ctx = sim.gui().context();
        for (ImGuiWindow* w : ctx->Windows)
            if (std::string(w->Name) == name) return w;
        return nullptr;
    }
};

// --- togglemenu --------------------------------------------------------------------------------------

TEST_F(GuiWindowTest, TogglemenuOpensAndClosesTheWindowByItsMenuKey) {
    EXPECT_EQ(sim.gui().windowTitle("trevanto"), "Shooting By Quon");
    ASSERT_TRUE(sim.console().execute("togglemenu trevanto"));
    EXPECT_TRUE(plugin->isWindowOpen);
    EXPECT_TRUE(sim.gui().windowOpen("trevanto"));
    sim.frames(2);
    ImGuiWindow* w = arenaWindow("Shooting By Quon");
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->Active);

    ASSERT_TRUE(sim.console().execute("togglemenu trevanto"));
    EXPECT_FALSE(plugin->isWindowOpen);
    EXPECT_FALSE(sim.gui().windowOpen("trevanto"));
    sim.frames(2);
    EXPECT_FALSE(w->Active);  // DrawWindow is no longer called
}

TEST_F(GuiWindowTest, UnknownOrMissingMenuKeyIsRefused) {
    struct Case {
        const char* line;
        const char* says;
    };
    for (Case c : {Case{"togglemenu nosuchwindow", "nosuchwindow"}, Case{"togglemenu", "usage"},
                   Case{"togglemenu a b", "usage"}}) {
        size_t from = mark();
        EXPECT_FALSE(sim.console().execute(c.line)) << c.line;
        auto errors = entriesSince(from, LogEntry::Kind::Error, arena::kArenaOwner);
        ASSERT_EQ(errors.size(), 1u) << c.line;
        EXPECT_NE(errors[0].find(c.says), std::string::npos) << errors[0];
    }
    EXPECT_FALSE(plugin->isWindowOpen);
}

// --- close button ------------------------------------------------------------------------------------

TEST_F(GuiWindowTest, CloseButtonSendsOneTogglemenuAndTheArenaClosesTheWindow) {
    ASSERT_TRUE(sim.console().execute("togglemenu trevanto"));
    sim.frames(2);
    size_t from = mark();
    ASSERT_TRUE(driver->closeWindow("trevanto")) << driver->lastError();
    sim.frames(5);
    EXPECT_EQ(entriesSince(from, LogEntry::Kind::Command, id), std::vector<std::string>{"togglemenu trevanto"});
    EXPECT_TRUE(entriesSince(from, LogEntry::Kind::Error, id).empty());
    EXPECT_FALSE(plugin->isWindowOpen);
    EXPECT_FALSE(sim.gui().windowOpen("trevanto"));
}

TEST_F(GuiWindowTest, ClosedCollapsedWindowSendsNothingUntilExpanded) {
    ASSERT_TRUE(sim.console().execute("togglemenu trevanto"));
    sim.frames(2);
    ImGui::SetCurrentContext(sim.gui().context());
    ImGui::SetWindowCollapsed("Shooting By Quon", true);
    sim.frames(2);
    size_t from = mark();
    ASSERT_TRUE(driver->closeWindow("trevanto")) << driver->lastError();
    sim.frames(3);
    EXPECT_TRUE(entriesSince(from, LogEntry::Kind::Command, id).empty());
    EXPECT_FALSE(plugin->isWindowOpen);  // Dear ImGui cleared the flag all the same
    EXPECT_TRUE(sim.gui().windowOpen("trevanto"));

    ImGui::SetCurrentContext(sim.gui().context());
    ImGui::SetWindowCollapsed("Shooting By Quon", false);
    sim.frames(3);
    EXPECT_EQ(entriesSince(from, LogEntry::Kind::Command, id), std::vector<std::string>{"togglemenu trevanto"});
    EXPECT_FALSE(sim.gui().windowOpen("trevanto"));
}

// --- input block -------------------------------------------------------------------------------------

TEST_F(GuiWindowTest, GameInputIsBlockedWhileAnOpenWindowAnswersSo) {
    ASSERT_TRUE(driver->openSettingsPage()) << driver->lastError();
    ImGuiWindow* settings = arenaWindow(arena::Gui::kSettingsWindowName);
    ASSERT_NE(settings, nullptr);
    const ImVec2 overSettings = settings->Rect().GetCenter();
    // The plugin's window is closed: nobody is asked.
    driver->moveMouse(overSettings.x, overSettings.y);
    driver->frames(1);
    EXPECT_FALSE(sim.gui().gameInputBlocked());

    ASSERT_TRUE(sim.console().execute("togglemenu trevanto"));
    driver->frames(2);
    // The plugin answers from the whole context: the mouse over the settings window counts.
    EXPECT_TRUE(sim.gui().gameInputBlocked());
    driver->moveMouse(1900.0f, 1060.0f);
    driver->frames(1);
    EXPECT_FALSE(sim.gui().gameInputBlocked());
}

// --- context -----------------------------------------------------------------------------------------

using GuiContextDeathTest = ::testing::Test;

// The module creates no context of its own: before the host hands one over, Dear ImGui inside the
// module has none, and asking it anything crashes.
TEST(GuiWindowContextDeathTest, ModuleHasNoContextBeforeSetUiContext) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            void* module = arena::platform::openModule(TREVANTO_MODULE_PATH, nullptr);
            if (!module) std::abort();
            auto get = reinterpret_cast<CreatePluginFn>(arena::platform::findSymbol(module, kPluginCreateSymbol));
            auto* object = static_cast<Trevanto*>(get()->get());
            std::fprintf(stderr, "wants input: %d\n", object->WantsInputBlocked() ? 1 : 0);
            std::fprintf(stderr, "survived\n");
        },
        "");
}

TEST_F(GuiWindowTest, AfterSetUiContextThePluginDrawsIntoTheArenasContext) {
    ASSERT_EQ(arenaWindow("Shooting By Quon"), nullptr);
    ASSERT_TRUE(sim.console().execute("togglemenu trevanto"));
    sim.frames(1);
    ImGuiWindow* w = arenaWindow("Shooting By Quon");
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->Active);
    // The settings page is drawn into the arena's settings window.
    ASSERT_TRUE(driver->openSettingsPage()) << driver->lastError();
    EXPECT_EQ(sim.gui().lastPageScope().window, arenaWindow(arena::Gui::kSettingsWindowName));
    float rect[4];
    EXPECT_TRUE(driver->locate("Settings", rect)) << driver->lastError();
}

// --- unloading ---------------------------------------------------------------------------------------

TEST_F(GuiWindowTest, UnloadingClosesThePageAndTheWindowFirst) {
    ASSERT_TRUE(driver->openSettingsPage()) << driver->lastError();
    ASSERT_TRUE(sim.console().execute("togglemenu trevanto"));
    sim.frames(2);
    ASSERT_TRUE(sim.unload(id));
    plugin = nullptr;
    sim.frames(3);
    EXPECT_TRUE(sim.gui().settingsPages().empty());
    EXPECT_FALSE(sim.gui().lastPageScope().drawn);
    EXPECT_FALSE(sim.gui().windowOpen("trevanto"));
    EXPECT_FALSE(sim.console().execute("togglemenu trevanto"));
    EXPECT_FALSE(arenaWindow("Shooting By Quon")->Active);

    // Loaded again: a fresh page and a closed window.
    std::string error;
    id = sim.load(TREVANTO_MODULE_PATH, &error);
    ASSERT_NE(id, 0) << error;
    ASSERT_TRUE(driver->openSettingsPage("Shooting By Quon")) << driver->lastError();
    EXPECT_FALSE(sim.gui().windowOpen("trevanto"));
}

}  // namespace
