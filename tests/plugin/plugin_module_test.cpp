// The module boundary and loading: record, entry points, exported names, onLoad, console variables,
// the goal-reset guard and the seed fallback.
//
// Index
//  - PluginModule         the exported record and getPlugin / deleteMe, read straight from the file
//  - PluginModuleSymbols  the names the module file exports; what the module needs at run time
//  - PluginModuleLoading  onLoad's log line and order, the twelve variables, bindings both ways
//  - GoalResetGuard       a reset that runs after the object is gone touches nothing
//  - PluginModuleGoalSeed a failing random source does not stop the goal
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "arena/platform/platform.h"
#include "practice/goal.h"
#include "support/module_tools.h"
#include "support/plugin_fixture.h"
#include "support/temp_dir.h"

namespace {

using plugin_test::PluginArena;
using PluginPtr = std::shared_ptr<BakkesMod::Plugin::BakkesModPlugin>;

// --- PluginModule -----------------------------------------------------------------------------
// Opens the module as the host's loader would, without the arena in between.
class PluginModule : public testing::Test {
protected:
    void SetUp() override {
        std::string error;
        handle = arena::platform::openModule(TREVANTO_MODULE_PATH, &error);
        ASSERT_NE(handle, nullptr) << error;
        record = arena::platform::findSymbol(handle, "exports");
        getPlugin = reinterpret_cast<CreatePluginFn>(arena::platform::findSymbol(handle, "getPlugin"));
        deleteMe = reinterpret_cast<DestroyPluginFn>(arena::platform::findSymbol(handle, "deleteMe"));
        ASSERT_NE(record, nullptr);
        ASSERT_NE(getPlugin, nullptr);
        ASSERT_NE(deleteMe, nullptr);
    }
    void TearDown() override {
        if (deleteMe) deleteMe();
        if (handle) arena::platform::closeModule(handle, nullptr);
    }

    void* handle = nullptr;
    void* record = nullptr;
    CreatePluginFn getPlugin = nullptr;
    DestroyPluginFn deleteMe = nullptr;
};

TEST_F(PluginModule, RecordHoldsExactlyTheDescription) {
    unsigned char raw[64];
    std::memcpy(raw, record, sizeof raw);
    PluginInfo info;
    std::memcpy(&info, raw, sizeof info);

    EXPECT_EQ(info.sdkBuildVersion, 95);
    EXPECT_EQ(info.pluginType, 1);
    EXPECT_STREQ(info.pluginClassName, "Trevanto");
    EXPECT_STREQ(info.displayName, "Shooting by Quon");
    EXPECT_STREQ(info.versionString, "1.0.0.495");
    ASSERT_NE(info.sourceFilePath, nullptr);
    const std::filesystem::path source(info.sourceFilePath);
    // The path where the module was built, absolute by that machine's rules.
    EXPECT_TRUE(test_support::IsAbsoluteOnBuildMachine(info.sourceFilePath)) << source;
    EXPECT_EQ(source.filename(), "Trevanto.cpp");
    EXPECT_TRUE(std::filesystem::exists(source)) << source;
    EXPECT_EQ(reinterpret_cast<void*>(info.createPlugin), reinterpret_cast<void*>(getPlugin));
    EXPECT_EQ(reinterpret_cast<void*>(info.destroyPlugin), reinterpret_cast<void*>(deleteMe));
    // The two padding words are zero.
    for (int i : {4, 5, 6, 7, 44, 45, 46, 47}) EXPECT_EQ(raw[i], 0) << "byte " << i;
}

TEST_F(PluginModule, GetPluginHandsOutOneObjectUntilDeleteMe) {
    deleteMe();  // nothing to delete yet: harmless

    PluginPtr* first = getPlugin();
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(*first);
    BakkesMod::Plugin::BakkesModPlugin* object = first->get();
    PluginPtr* second = getPlugin();
    EXPECT_EQ(second, first);
    EXPECT_EQ(second->get(), object);
    EXPECT_EQ(first->use_count(), 1);  // one object, one owner: the module

    // A host copy keeps the object alive across deleteMe; the module lets go of it.
    std::weak_ptr<BakkesMod::Plugin::BakkesModPlugin> watch = *first;
    PluginPtr hostCopy = *first;
    auto* trevanto = static_cast<Trevanto*>(hostCopy.get());
    trevanto->goalCount = 7;
    trevanto->targetQuadrant = 3;
    trevanto->isWindowOpen = true;
    deleteMe();
    EXPECT_FALSE(*first);
    EXPECT_FALSE(watch.expired());
    deleteMe();  // twice: harmless
    hostCopy.reset();
    EXPECT_TRUE(watch.expired());

    // A fresh object with every initial value.
    PluginPtr* again = getPlugin();
    ASSERT_TRUE(*again);
    const auto* fresh = static_cast<const Trevanto*>(again->get());
    EXPECT_EQ(fresh->targetQuadrant, 1);
    EXPECT_EQ(fresh->goalCount, 0);
    EXPECT_EQ(fresh->goalScored, 0);
    EXPECT_FALSE(fresh->drillStarted);
    EXPECT_EQ(fresh->drillStartTime.time_since_epoch().count(), 0);
    EXPECT_FALSE(fresh->isWindowOpen);
    EXPECT_EQ(fresh->windowTitle, "Shooting By Quon");
    EXPECT_TRUE(plugin_test::SameColor(fresh->targetColor, plugin_test::kWhite));
    EXPECT_TRUE(plugin_test::SameColor(fresh->idleTargetColor, plugin_test::kWhite));
    EXPECT_TRUE(plugin_test::SameColor(fresh->scoredTargetColor, plugin_test::kGreen));
    EXPECT_TRUE(plugin_test::SameColor(fresh->arcColor, plugin_test::kArcColor));
    EXPECT_FALSE(fresh->shootingEnabled);  // cells are made by onLoad
    EXPECT_FALSE(fresh->goalResetTimeMs);
    EXPECT_FALSE(fresh->cvarManager);
    EXPECT_FALSE(fresh->gameWrapper);
}

// --- PluginModuleSymbols ----------------------------------------------------------------------
TEST(PluginModuleSymbols, OnlyTheRecordEntryPointsAndPluginBaseAreExported) {
    std::string error;
    const std::vector<std::string> names = test_support::ExportedNames(TREVANTO_MODULE_PATH, &error);
    ASSERT_FALSE(names.empty()) << "no exported names found in " << TREVANTO_MODULE_PATH << " " << error;

    const std::string base = "N9BakkesMod6Plugin15BakkesModPlugin";
    std::set<std::string> found;
    for (const std::string& name : names) {
        found.insert(name);
        const bool boundary = name == "exports" || name == "getPlugin" || name == "deleteMe";
        const bool pluginBase = name.rfind("_Z" + base, 0) == 0 || name == "_ZTV" + base + "E" ||
                                name == "_ZTI" + base + "E" || name == "_ZTS" + base + "E";
        EXPECT_TRUE(boundary || pluginBase) << "unexpected export " << name;
        EXPECT_EQ(name.find("ImGui"), std::string::npos) << name;
    }
    // Everything the host looks up is there.
    for (const std::string& expected :
         {std::string("exports"), std::string("getPlugin"), std::string("deleteMe"), "_Z" + base + "C1Ev",
          "_Z" + base + "C1ERKS1_", "_Z" + base + "C1EOS1_", "_Z" + base + "aSERKS1_", "_Z" + base + "aSEOS1_",
          "_Z" + base + "D1Ev", "_Z" + base + "6onLoadEv", "_Z" + base + "8onUnloadEv", "_ZTV" + base + "E",
          "_ZTI" + base + "E", "_ZTS" + base + "E"}) {
        EXPECT_EQ(found.count(expected), 1u) << "missing export " << expected;
    }
}

// The module carries its own Dear ImGui and stb: at run time it needs nothing but the C and C++
// runtimes (and the sanitizers' runtimes in a sanitizer build).
TEST(PluginModuleSymbols, NeedsOnlyTheLanguageRuntimes) {
    std::string error;
    const std::vector<std::string> needed = test_support::NeededLibraries(TREVANTO_MODULE_PATH, &error);
    ASSERT_FALSE(needed.empty()) << "no needed library found for " << TREVANTO_MODULE_PATH << " " << error;
    for (const std::string& library : needed)
        EXPECT_TRUE(test_support::IsLanguageRuntime(library)) << "the module depends on " << library;
}

// --- PluginModuleLoading ----------------------------------------------------------------------
class PluginModuleLoading : public testing::Test {
protected:
    arena::Arena sim;
};

int CountLogs(const arena::Console& console, const std::string& text) {
    int n = 0;
    for (const auto& entry : console.history())
        if (entry.kind == arena::LogEntry::Kind::Log && entry.text == text) ++n;
    return n;
}

TEST_F(PluginModuleLoading, LogsOnceBeforeAnyVariableExists) {
    arena::Console& console = sim.console();
    // Every log entry is stamped by the time source; here it reports how many variables exist.
    console.setTimeSource([&console] { return static_cast<double>(console.names().size()); });

    const arena::PluginId id = sim.load(TREVANTO_MODULE_PATH);
    ASSERT_NE(id, 0);
    int seen = 0;
    for (const auto& entry : console.history()) {
        if (entry.kind == arena::LogEntry::Kind::Log && entry.text == "Plugin loaded!") {
            ++seen;
            EXPECT_EQ(entry.owner, id);
            EXPECT_EQ(entry.time, 0.0) << "variables existed before the log line";
        }
    }
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(console.names().size(), 12u);

    // Once per load.
    ASSERT_TRUE(sim.unload(id));
    ASSERT_NE(sim.load(TREVANTO_MODULE_PATH), 0);
    EXPECT_EQ(CountLogs(console, "Plugin loaded!"), 2);
}

struct VariableRow {
    const char* name;
    const char* defaultValue;
    const char* description;
};

constexpr VariableRow kVariables[] = {
    {"shooting_enabled", "1", "Enable shooting practice"},
    {"show_scoreboard", "1", "Show Scoreboard"},
    {"scoreboard_color", "#000000CC", "color of overlay"},
    {"scoreboard_text_color", "#FFFFFF", "color of overlay text"},
    {"scoreboard_show_background", "0", "Show background of overlay"},
    {"goal_reset_time", "4000", "Time it takes for goal to reset after scoring (in milliseconds)"},
    {"show_ball_to_net_line", "0", "Show Ball to Net Line"},
    {"show_dot_on_ball", "0", "Show Dot on Ball"},
    {"whitelist_quadrant_1", "true", "Whitelist Quadrant 1"},
    {"whitelist_quadrant_2", "true", "Whitelist Quadrant 2"},
    {"whitelist_quadrant_3", "true", "Whitelist Quadrant 3"},
    {"whitelist_quadrant_4", "true", "Whitelist Quadrant 4"},
};

TEST_F(PluginModuleLoading, RegistersTheTwelveVariablesInOrder) {
    ASSERT_NE(sim.load(TREVANTO_MODULE_PATH), 0);
    const arena::Console& console = sim.console();
    const std::vector<std::string> names = console.names();
    ASSERT_EQ(names.size(), std::size(kVariables));
    for (std::size_t i = 0; i < names.size(); ++i) {
        const VariableRow& row = kVariables[i];
        SCOPED_TRACE(row.name);
        EXPECT_EQ(names[i], row.name);
        const arena::CvarSpec* spec = console.spec(row.name);
        ASSERT_NE(spec, nullptr);
        EXPECT_EQ(spec->defaultValue, row.defaultValue);
        EXPECT_EQ(spec->description, row.description);
        EXPECT_EQ(console.value(row.name), row.defaultValue);
        // The six trailing arguments, by position.
        EXPECT_TRUE(spec->searchable);
        EXPECT_FALSE(spec->hasMin);
        EXPECT_EQ(spec->min, 0.0f);
        EXPECT_FALSE(spec->hasMax);
        EXPECT_EQ(spec->max, 0.0f);
        EXPECT_TRUE(spec->saveToCfg);
    }
}

class PluginModuleBindings : public PluginArena {};

TEST_F(PluginModuleBindings, CellsHoldTheVariablesFromLoadOn) {
    // Bound at load: the defaults, not the cells' own first contents (400 for the reset time).
    EXPECT_TRUE(*plugin->shootingEnabled);
    EXPECT_TRUE(*plugin->showScoreboard);
    EXPECT_FALSE(*plugin->showScoreboardBackground);
    EXPECT_EQ(*plugin->goalResetTimeMs, 4000);
    EXPECT_FALSE(*plugin->showBallToNetLine);
    EXPECT_FALSE(*plugin->showDotOnBall);

    // And on every change made on the console.
    Set("shooting_enabled", "0");
    Set("show_scoreboard", "false");
    Set("scoreboard_show_background", "1");
    Set("goal_reset_time", "1500");
    Set("show_ball_to_net_line", "true");
    Set("show_dot_on_ball", "1");
    EXPECT_FALSE(*plugin->shootingEnabled);
    EXPECT_FALSE(*plugin->showScoreboard);
    EXPECT_TRUE(*plugin->showScoreboardBackground);
    EXPECT_EQ(*plugin->goalResetTimeMs, 1500);
    EXPECT_TRUE(*plugin->showBallToNetLine);
    EXPECT_TRUE(*plugin->showDotOnBall);
}

TEST(PluginModuleBindingsAcrossRuns, SavedValuesApplyAtTheNextLoad) {
    test_support::TempDir dir;
    arena::ArenaOptions options;
    options.configPath = dir.file("arena.cfg");
    {
        arena::Arena first(options);
        ASSERT_NE(first.load(TREVANTO_MODULE_PATH), 0);
        ASSERT_EQ(first.console().set("scoreboard_show_background", "1"), "");
        ASSERT_EQ(first.console().set("goal_reset_time", "2500"), "");
        ASSERT_EQ(first.console().set("shooting_enabled", "0"), "");
    }
    {
        arena::Arena second(options);
        const arena::PluginId id = second.load(TREVANTO_MODULE_PATH);
        ASSERT_NE(id, 0);
        auto* plugin = static_cast<Trevanto*>(second.plugin(id)->plugin.get());
        EXPECT_TRUE(*plugin->showScoreboardBackground);
        EXPECT_EQ(*plugin->goalResetTimeMs, 2500);
        EXPECT_FALSE(*plugin->shootingEnabled);
    }
}

TEST_F(PluginModuleBindings, UnloadKeepsValuesAndReloadBindsThemAgain) {
    Set("goal_reset_time", "1200");
    ASSERT_TRUE(sim.unload(id));
    EXPECT_EQ(sim.console().value("goal_reset_time"), "1200");
    const arena::PluginId again = sim.load(TREVANTO_MODULE_PATH);
    ASSERT_NE(again, 0);
    auto* reloaded = static_cast<Trevanto*>(sim.plugin(again)->plugin.get());
    EXPECT_EQ(*reloaded->goalResetTimeMs, 1200);
    EXPECT_EQ(sim.console().names().size(), 12u);
}

// --- GoalResetGuard ---------------------------------------------------------------------------
TEST_F(PluginModule, GoalResetAfterTheObjectIsGoneTouchesNothing) {
    PluginPtr* slot = getPlugin();
    ASSERT_TRUE(*slot);
    auto* trevanto = static_cast<Trevanto*>(slot->get());
    trevanto->goalScored = 1;
    trevanto->targetColor = trevanto->scoredTargetColor;

    // While the object lives, the callback does its work: one candidate, so target 3.
    GoalReset live = MakeGoalReset(*trevanto, {3}, std::mt19937(1), std::uniform_int_distribution<int>(0, 0));
    EXPECT_TRUE(live(nullptr));
    EXPECT_EQ(trevanto->targetQuadrant, 3);
    EXPECT_EQ(trevanto->goalScored, 0);
    EXPECT_TRUE(plugin_test::SameColor(trevanto->targetColor, plugin_test::kWhite));

    // A reset pending while the host lets go of the object (deleteMe, no other owner).
    trevanto->goalScored = 1;
    host::GameApi::Timeout pending = MakeGoalReset(*trevanto, {2}, std::mt19937(1),
                                                   std::uniform_int_distribution<int>(0, 0));
    GoalReset direct = MakeGoalReset(*trevanto, {4}, std::mt19937(1), std::uniform_int_distribution<int>(0, 0));
    deleteMe();
    EXPECT_FALSE(*slot);
    // Runs late: under AddressSanitizer any touch of the freed object would be reported.
    EXPECT_FALSE(direct(nullptr));
    pending(nullptr);
    // The callbacks hold module code (the token's control block): they go before dlclose.
}

// --- PluginModuleGoalSeed ---------------------------------------------------------------------
int sourceCalls = 0;

std::uint32_t FailingSource() {
    ++sourceCalls;
    throw std::runtime_error("random device unavailable");
}

std::uint32_t FixedSource() {
    ++sourceCalls;
    return 123456789u;
}

TEST(PluginModuleGoalSeed, UsesTheRandomSourceWhenItDelivers) {
    sourceCalls = 0;
    EXPECT_EQ(DrawGoalSeed(&FixedSource), 123456789u);
    EXPECT_EQ(sourceCalls, 1);
}

TEST(PluginModuleGoalSeed, FallsBackToTheSteadyClockWhenTheSourceThrows) {
    sourceCalls = 0;
    std::uint32_t seed = 0;
    EXPECT_NO_THROW(seed = DrawGoalSeed(&FailingSource));
    EXPECT_EQ(sourceCalls, 1);
    // The fallback follows the clock: two seeds drawn at different times differ.
    std::uint32_t later = seed;
    for (int i = 0; i < 1000 && later == seed; ++i) later = DrawGoalSeed(&FailingSource);
    EXPECT_NE(later, seed);
}

TEST(PluginModuleGoalSeed, SystemSourceDelivers) { EXPECT_NO_THROW(ReadSystemRandom()); }

}  // namespace
