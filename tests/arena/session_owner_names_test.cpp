// Who said something, as reports and the console window name it: a line keeps the name it was said
// under, also once its plugin is unloaded and loaded again under another number.
#include <gtest/gtest.h>

#include "arena/core/arena.h"
#include "arena/session/owner_names.h"
#include "arena/session/timeline.h"

TEST(SessionOwnerNames, ALineKeepsItsSpeakerAfterAReload) {
    arena::Arena sim;
    std::string error;
    const arena::PluginId first = sim.load(TREVANTO_MODULE_PATH, &error);
    ASSERT_NE(first, 0) << error;
    ASSERT_TRUE(sim.unload(first));
    const arena::PluginId second = sim.load(TREVANTO_MODULE_PATH, &error);
    ASSERT_NE(second, 0) << error;
    ASSERT_NE(second, first);

    EXPECT_EQ(arena::ownerName(sim, first), "Shooting by Quon");
    EXPECT_EQ(arena::ownerName(sim, second), "Shooting by Quon");
    EXPECT_EQ(arena::ownerName(sim, arena::kArenaOwner), "arena");
    EXPECT_EQ(arena::ownerName(sim, 42), "plugin 42");

    int loadedLines = 0;
    for (const arena::LogEntry& entry : sim.console().history()) {
        if (entry.text != "Plugin loaded!") continue;
        ++loadedLines;
        EXPECT_EQ(arena::timelineEventOf(sim, entry).by, "Shooting by Quon") << "said by plugin " << entry.owner;
    }
    EXPECT_EQ(loadedLines, 2);
}
