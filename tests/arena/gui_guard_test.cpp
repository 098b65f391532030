// A plugin that misbehaves in its GUI slots or asks to unload itself, in one process with the real
// arena, its Dear ImGui context and the live session's module list (tests/fixtures/misbehaving.cpp).
//
// Index
//  - fixture            the misbehaving module in an arena with a module list; its order, set in the
//                       environment before it loads
//  - throws             settings page and window: the frame ends whole, the slot is not called again
//  - scopes left open   a slot that returns with a window begun and styles pushed
//  - asked from inside  unload and reload from any slot (a GUI slot is a plugin call like the
//                       others): done once the call has returned
#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "arena/core/arena.h"
#include "arena/play/hot_reload.h"
#include "support/misbehaving_module.h"

namespace {

using arena::LogEntry;

// --- fixture -------------------------------------------------------------------------------------

const std::string& kModule = test_support::kMisbehavingModule;

class GuiGuardTest : public testing::Test {
protected:
    // Loads the module with MISBEHAVE=`order`, the settings window open on its page.
    void Start(const std::string& order) {
        test_support::setEnvironment("MISBEHAVE", order);
        test_support::setEnvironment("MISBEHAVED", "");
        sim = std::make_unique<arena::Arena>();
        modules = std::make_unique<arena::HotReload>(*sim);
        std::string error;
        ASSERT_TRUE(modules->load(kModule, &error)) << error;
        sim->gui().setSettingsOpen(true);
        ASSERT_TRUE(sim->gui().selectSettingsPage("Misbehaving"));
    }
    void TearDown() override {
        modules.reset();
        sim.reset();
        test_support::setEnvironment("MISBEHAVE", "");
        test_support::setEnvironment("MISBEHAVED", "");
    }

    int Count(const std::string& text, LogEntry::Kind kind) const {
        int n = 0;
        for (const LogEntry& e : sim->console().history())
            if (e.kind == kind && e.text.find(text) != std::string::npos) ++n;
        return n;
    }
    std::string Log() const {
        std::string all;
        for (const LogEntry& e : sim->console().history()) all += std::to_string(e.owner) + ": " + e.text + "\n";
        return all;
    }
    ImGuiWindow* Window(const char* name) const {
        for (ImGuiWindow* w : sim->gui().context()->Windows)
            if (std::string(w->Name) == name) return w;
        return nullptr;
    }
    // Between frames every Dear ImGui stack is back where a frame starts.
    void ExpectStacksEmpty() const {
        ImGuiContext& g = *sim->gui().context();
        EXPECT_EQ(g.CurrentWindowStack.Size, 0);
        EXPECT_EQ(g.ColorStack.Size, 0);
        EXPECT_EQ(g.StyleVarStack.Size, 0);
        EXPECT_EQ(g.GroupStack.Size, 0);
        EXPECT_EQ(g.FontStack.Size, 0);
        EXPECT_EQ(g.BeginPopupStack.Size, 0);
    }

    std::unique_ptr<arena::Arena> sim;
    std::unique_ptr<arena::HotReload> modules;
};

struct SlotCase {
    const char* slot;
    const char* what;  // how the boundary names the call
};
const SlotCase kGuiSlots[] = {{"settings", "The settings page"}, {"window", "The window"}};

// --- throws --------------------------------------------------------------------------------------

TEST_F(GuiGuardTest, AThrowingGuiSlotEndsWhatItBeganAndIsNotCalledAgain) {
    for (const SlotCase& c : kGuiSlots) {
        SCOPED_TRACE(c.slot);
        Start(std::string("throw@") + c.slot);
        if (HasFatalFailure()) return;
        sim->frames(30);  // the window opens itself at 0.05 s
        ExpectStacksEmpty();
        EXPECT_EQ(Count(std::string("misbehaving: ") + c.slot + " ran", LogEntry::Kind::Log), 1) << Log();
        EXPECT_EQ(Count(std::string(c.what) + " threw: misbehaving in " + c.slot, LogEntry::Kind::Error), 1) << Log();
        // The arena's own windows go on; the plugin's window was closed.
        ImGuiWindow* settings = Window("Settings");
        ASSERT_NE(settings, nullptr);
        EXPECT_TRUE(settings->Active);
        if (std::string(c.slot) == "window") {
            EXPECT_FALSE(sim->gui().windowOpen("misbehaving"));
            EXPECT_NE(sim->gui().toggleMenu("misbehaving").find("threw an exception"), std::string::npos);
            ImGuiWindow* w = Window("Misbehaving window");
            ASSERT_NE(w, nullptr);
            EXPECT_FALSE(w->Active);
        } else {
            EXPECT_EQ(Count("That settings page is no longer drawn", LogEntry::Kind::Error), 1);
        }
        // The plugin's other slots still run, and it unloads normally.
        EXPECT_EQ(sim->canvasCalls().empty(), false);
        EXPECT_TRUE(modules->unload("misbehaving"));
        sim->frames(2);
        ExpectStacksEmpty();
        TearDown();
    }
}

// --- scopes left open ----------------------------------------------------------------------------

TEST_F(GuiGuardTest, AGuiSlotThatLeavesScopesOpenIsClosedAndNamed) {
    // Settings: the inner window and three pushes; window: the same and its own window.
    const struct {
        SlotCase slot;
        int scopes;
    } cases[] = {{kGuiSlots[0], 4}, {kGuiSlots[1], 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.slot.slot);
        Start(std::string("open@") + c.slot.slot);
        if (HasFatalFailure()) return;
        sim->frames(30);
        ExpectStacksEmpty();
        EXPECT_EQ(Count(std::string(c.slot.what) + " returned with " + std::to_string(c.scopes) +
                            " Dear ImGui scope(s) still open",
                        LogEntry::Kind::Error),
                  1)
            << Log();
        TearDown();
    }
}

// --- asked from inside ---------------------------------------------------------------------------

TEST_F(GuiGuardTest, UnloadOrReloadAskedForInsideAPluginCallIsDoneOnceTheCallReturned) {
    for (const char* verb : {"unload", "reload"}) {
        for (const char* slot : {"settings", "window", "drawable", "timeout"}) {
            SCOPED_TRACE(std::string(verb) + "@" + slot);
            Start(std::string(verb) + "@" + slot);
            if (HasFatalFailure()) return;
            const std::string firstCopy = modules->modules().at(0).copy;
            ASSERT_FALSE(firstCopy.empty());
            sim->frames(30);
            ExpectStacksEmpty();
            // The plugin's code went on after asking: nothing was unmapped under it.
            EXPECT_EQ(Count(std::string("misbehaving: still running after asking to ") + verb, LogEntry::Kind::Log), 1)
                << Log();
            EXPECT_EQ(Count(std::string("plugin ") + verb +
                                " misbehaving: asked for from inside a plugin call; done "
                                "once the call has returned",
                            LogEntry::Kind::Log),
                      1)
                << Log();
            EXPECT_EQ(Count("cannot be unloaded from inside a plugin call", LogEntry::Kind::Error), 0) << Log();
            const arena::ReloadableModule& m = modules->modules().at(0);
            EXPECT_FALSE(std::filesystem::exists(firstCopy));
            if (std::string(verb) == "unload") {
                EXPECT_EQ(m.id, 0);
                EXPECT_TRUE(m.copy.empty());
                EXPECT_TRUE(sim->plugins().empty());
            } else {
                EXPECT_EQ(m.loads, 2);
                ASSERT_EQ(sim->plugins().size(), 1u);
                EXPECT_EQ(sim->plugins()[0]->id, m.id);
                EXPECT_TRUE(std::filesystem::exists(m.copy));
            }
            TearDown();
        }
    }
}

}  // namespace
