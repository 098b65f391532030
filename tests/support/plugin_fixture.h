// The real module loaded into the arena, for the plugin's tests.
//
// Index
//  - PluginArena        loads TREVANTO_MODULE_PATH into a fresh arena; reads the plugin's fields
//  - PluginGui          the same with a GUI driver, for the settings page and plugin windows
//  - call helpers       filter the last frame's canvas calls
//
// The arena steps ball physics (gravity, the net, the end wall) before every frame's drawables.
// Tests that need the ball exactly where they put it use ExactArena: at 100000 frames per second no
// physics step (1/120 s) falls within a short test.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Trevanto/Trevanto.h"
#include "arena/core/arena.h"
#include "arena/session/gui_driver.h"

namespace plugin_test {

using Kind = arena::CanvasCall::Kind;

inline arena::ArenaOptions Options(double framesPerSecond = 120.0) {
    arena::ArenaOptions options;
    options.framesPerSecond = framesPerSecond;
    return options;
}

class PluginArena : public testing::Test {
protected:
    explicit PluginArena(arena::ArenaOptions options = Options()) : sim(options) {}

    void SetUp() override {
        std::string error;
        id = sim.load(TREVANTO_MODULE_PATH, &error);
        ASSERT_NE(id, 0) << error;
        // The plugin object starts with its BakkesModPlugin base, so both views share one address.
        plugin = static_cast<Trevanto*>(sim.plugin(id)->plugin.get());
    }

    void Set(const std::string& name, const std::string& value) {
        ASSERT_EQ(sim.console().set(name, value), "") << name << " " << value;
    }

    // Places the ball at rest and runs one frame.
    void FrameWithBallAt(Vector location) {
        sim.world().placeBall(location);
        sim.frame();
    }

    std::vector<arena::CanvasCall> Calls(Kind kind) const {
        std::vector<arena::CanvasCall> out;
        for (const auto& call : sim.canvasCalls())
            if (call.kind == kind) out.push_back(call);
        return out;
    }

    std::vector<std::string> Texts() const {
        std::vector<std::string> out;
        for (const auto& call : Calls(Kind::DrawString)) out.push_back(call.text);
        return out;
    }

    arena::Arena sim;  // the host, with the real module loaded
    arena::PluginId id = 0;
    Trevanto* plugin = nullptr;
};

class PluginGui : public PluginArena {
protected:
    void SetUp() override {
        PluginArena::SetUp();
        if (HasFatalFailure()) return;
        driver = std::make_unique<arena::GuiDriver>(sim);
        sim.frames(2);  // Dear ImGui lays a new window out in its second frame
    }

    // Where the console's history stands now, to read what came after.
    size_t mark() const { return sim.console().history().size(); }

    std::unique_ptr<arena::GuiDriver> driver;
};

class ExactArena : public PluginArena {
protected:
    ExactArena() : PluginArena(Options(100000.0)) {}
};

inline bool SameColor(LinearColor a, LinearColor b) { return a.R == b.R && a.G == b.G && a.B == b.B && a.A == b.A; }

inline const LinearColor kWhite{255.0f, 255.0f, 255.0f, 255.0f};
inline const LinearColor kGreen{0.0f, 255.0f, 0.0f, 255.0f};
inline const LinearColor kArcColor{168.0f, 172.0f, 186.0f, 255.0f};

}  // namespace plugin_test
