// How the config file is saved, the same on every system: through links to the real file, a
// read-only file or one that is no file at all left alone, and one temporary name per file that
// saves take turns on and that takes over what a killed save left.
// What only one system has: console_config_test_posix.cpp (modes, owners, kill -9) and
// console_config_test_windows.cpp (attributes, access rules).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>

#include "arena/platform/platform.h"
#include "support/console_test_support.h"
#include "support/module_tools.h"
#include "support/temp_dir.h"

namespace {

using namespace console_test;
using test_support::TempDir;

TEST(ConsoleConfigSave, WritesThroughLinksToTheRealFile) {
    TempDir dir;
    const std::string real = dir.file("real.cfg"), link = dir.file("link.cfg"), dangling = dir.file("dangling.cfg");
    writeFile(real, "// mine\nn \"1\"\n");
    std::string whyNot;
    if (!test_support::MakeSymbolicLink("real.cfg", link, &whyNot))  // relative to the link's folder
        GTEST_SKIP() << "no symbolic links to test with: " << whyNot;
    ASSERT_TRUE(test_support::MakeSymbolicLink(dir.file("new.cfg"), dangling, &whyNot)) << whyNot;  // not made yet
    {
        Console console(link);
        console.registerCvar(1, spec("n", "0", true));
        EXPECT_EQ(console.value("n"), "1");
        EXPECT_TRUE(console.execute("n 2"));
        EXPECT_TRUE(console.configErrors().empty()) << console.configErrors()[0];
    }
    EXPECT_TRUE(test_support::IsSymbolicLink(link));
    EXPECT_EQ(readFile(real), "// mine\nn \"2\"\n");
    Console console(dangling);
    console.registerCvar(1, spec("n", "0", true));
    EXPECT_TRUE(console.execute("n 3"));
    EXPECT_TRUE(test_support::IsSymbolicLink(dangling));
    EXPECT_EQ(readFile(dir.file("new.cfg")), "n \"3\"\n");
}

TEST(ConsoleConfigSave, AReadOnlyFileIsLeftAloneAndTheFailureKept) {
    TempDir dir;
    const std::string cfg = dir.file("config.cfg");
    writeFile(cfg, "n \"1\"\n");
    std::filesystem::permissions(cfg, std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
    const std::filesystem::perms before = std::filesystem::status(cfg).permissions();
    ASSERT_EQ(before & std::filesystem::perms::owner_write, std::filesystem::perms::none);
    Console console(cfg);
    console.registerCvar(1, spec("n", "0", true));
    EXPECT_TRUE(console.execute("n 2"));
    EXPECT_TRUE(console.execute("n 3"));
    EXPECT_EQ(readFile(cfg), "n \"1\"\n");
    EXPECT_EQ(std::filesystem::status(cfg).permissions(), before);
    const std::vector<std::string> expected{"Cannot save settings to " + cfg +
                                            ": the file is read-only; it was left as it is"};
    EXPECT_EQ(console.configErrors(), expected);  // once, not at every change
    ASSERT_NE(lastError(console), nullptr);
    EXPECT_EQ(lastError(console)->text, expected[0]);
    EXPECT_EQ(namesIn(dir.path), std::set<std::string>{"config.cfg"});
}

// The console never saves over what it could not read; the platform's replace refuses it too.
TEST(ConsoleConfigSave, WhatIsNotARegularFileIsNeverReplaced) {
    TempDir dir;
    std::string why;
    EXPECT_FALSE(arena::platform::replaceFile(dir.path.string(), "n \"1\"\n", &why));
    EXPECT_EQ(why, "it is not a regular file");
    EXPECT_TRUE(std::filesystem::is_directory(dir.path));
    why.clear();
    EXPECT_FALSE(arena::platform::replaceFile(test_support::kNullDevice, "n \"1\"\n", &why));
    EXPECT_EQ(why, "it is not a regular file");
    EXPECT_FALSE(std::filesystem::exists(dir.path.string() + ".saving"));
}

// Two saves of one file take turns on its temporary name; one that never gets its turn gives up
// and says so, leaving the file as it was.
TEST(ConsoleConfigSave, ASaveWaitsForOneInProgressAndGivesUpOnOneThatNeverEnds) {
    using namespace std::chrono_literals;
    TempDir dir;
    const std::string cfg = dir.file("config.cfg");
    writeFile(cfg, "n \"1\"\n");
    Console console(cfg);
    console.registerCvar(1, spec("n", "0", true));
    {
        test_support::HeldLikeASave other(cfg + ".saving");
        ASSERT_TRUE(other.held());
        EXPECT_TRUE(console.execute("n 2"));
        EXPECT_EQ(readFile(cfg), "n \"1\"\n");
        const std::vector<std::string> expected{"Cannot save settings to " + cfg +
                                                ": another process has been saving it for five seconds"};
        EXPECT_EQ(console.configErrors(), expected);
    }
    test_support::HeldLikeASave other(cfg + ".saving");
    ASSERT_TRUE(other.held());
    const auto start = std::chrono::steady_clock::now();
    std::thread finisher([&] {
        std::this_thread::sleep_for(300ms);
        other.release();
    });
    EXPECT_TRUE(console.execute("n 3"));
    const auto waited = std::chrono::steady_clock::now() - start;
    finisher.join();
    EXPECT_GE(waited, 250ms);
    EXPECT_EQ(readFile(cfg), "n \"3\"\n");
    EXPECT_EQ(console.configErrors().size(), 1u);
    EXPECT_EQ(namesIn(dir.path), std::set<std::string>{"config.cfg"});
}

// A save killed half-way leaves its temporary file; the next save takes it over. Temporary files
// of the older FILE.tmp.PID naming are removed once their process is gone.
TEST(ConsoleConfigSave, WhatAKilledSaveLeftIsTakenOverAndOldLeftoversOfGoneProcessesRemoved) {
    TempDir dir;
    const std::string cfg = dir.file("config.cfg");
    writeFile(cfg, "n \"1\"\n");
    writeFile(cfg + ".saving", "n \"half-wri");
    const std::string live = "config.cfg.tmp." + std::to_string(test_support::ThisProcessId());
    writeFile(dir.file("config.cfg.tmp.999999996"), "left by an older arena whose process is gone");
    writeFile(dir.file(live.c_str()), "a live process's: kept");
    Console console(cfg);
    console.registerCvar(1, spec("n", "0", true));
    EXPECT_TRUE(console.execute("n 2"));
    EXPECT_TRUE(console.configErrors().empty()) << console.configErrors()[0];
    EXPECT_EQ(readFile(cfg), "n \"2\"\n");
    EXPECT_EQ(namesIn(dir.path), (std::set<std::string>{"config.cfg", live}));
}

}  // namespace
