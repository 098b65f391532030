// `arena play` where the arena has no window system (the Windows build has no SDL2): it says so in
// one line and ends as "could not start", loading nothing.
#include <gtest/gtest.h>

#include <sstream>

#include "arena/play/play.h"

TEST(PlayWindowWindows, NoLiveWindowHereEndsAsCouldNotStart) {
    arena::PlayOptions options;
    options.modulePath = TREVANTO_MODULE_PATH;
    options.exitAfter = 1.0;
    std::ostringstream out, err;
    EXPECT_EQ(arena::runPlay(options, out, err), 2);
    EXPECT_EQ(err.str().rfind("arena play: no live window here", 0), 0u) << err.str();
    EXPECT_EQ(err.str().find('\n'), err.str().size() - 1) << "one line: " << err.str();
    EXPECT_EQ(out.str(), "");
}
