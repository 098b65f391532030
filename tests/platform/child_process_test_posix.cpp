// Child processes: how a started program ended (its status or its signal), a wait with a limit and
// a kill, its output in files, what cannot be started, a process group of its own and a signal
// sent to it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "arena/platform/platform.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace {

namespace platform = arena::platform;

// Every wait in these tests is bounded: a child that does not end is killed, and the test fails.
constexpr int kLimitMs = 30'000;

struct EndCase {
    const char* script;
    bool exited;
    int status, signal;
};

class ChildEndPosix : public ::testing::TestWithParam<EndCase> {};

TEST_P(ChildEndPosix, TheWaitSaysHowTheChildEnded) {
    const EndCase& c = GetParam();
    platform::ignoreBrokenPipe();  // as the arena does; the child must not inherit it
    platform::Child child;
    std::string error;
    ASSERT_TRUE(platform::startChild({"/bin/sh", "-c", c.script}, {}, child, &error)) << error;
    platform::ChildEnd end;
    ASSERT_TRUE(platform::waitChild(child, kLimitMs, end)) << c.script << ": still running";
    EXPECT_EQ(end.exited, c.exited) << c.script;
    EXPECT_EQ(end.status, c.status) << c.script;
    EXPECT_EQ(end.signal, c.signal) << c.script;
    // Reaped: a second wait has nothing to wait for and says so at once.
    EXPECT_FALSE(platform::waitChild(child, kLimitMs, end));
}

INSTANTIATE_TEST_SUITE_P(Ends, ChildEndPosix,
                         ::testing::Values(EndCase{"exit 0", true, 0, 0}, EndCase{"exit 3", true, 3, 0},
                                           EndCase{"exit 255", true, 255, 0},
                                           EndCase{"kill -TERM $$", false, 0, SIGTERM},
                                           EndCase{"kill -SEGV $$", false, 0, SIGSEGV},
                                           EndCase{"kill -KILL $$", false, 0, SIGKILL},
                                           // A signal this process ignores is at its default in the child: a shell
                                           // cannot undo an ignored signal it inherits, so this would exit 0.
                                           EndCase{"kill -PIPE $$; exit 0", false, 0, SIGPIPE}));

TEST(ChildProcessPosix, AWaitPastItsLimitReturnsAndAKillEndsTheChild) {
    platform::Child child;
    std::string error;
    ASSERT_TRUE(platform::startChild({"/bin/sleep", "60"}, {}, child, &error)) << error;
    const unsigned long pid = static_cast<unsigned long>(child.id);
    platform::ChildEnd end;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(platform::waitChild(child, 200, end));
    const auto waited = std::chrono::steady_clock::now() - start;
    // At least its limit, which no machine can shorten; how much longer is the machine's business.
    EXPECT_GE(waited, std::chrono::milliseconds(190));
    EXPECT_FALSE(platform::waitChild(child, 0, end)) << "a zero wait looks and returns";
    EXPECT_TRUE(platform::processRunning(pid));
    platform::killChild(child);
    EXPECT_EQ(child.id, 0);
    EXPECT_FALSE(platform::processRunning(pid)) << "killed and reaped";
    platform::killChild(child);  // nothing left to kill: harmless
}

TEST(ChildProcessPosix, AChildDroppedWhileRunningIsKilledAndAMovedOneIsNot) {
    unsigned long pid = 0;
    platform::Child kept;
    {
        platform::Child child;
        std::string error;
        ASSERT_TRUE(platform::startChild({"/bin/sleep", "60"}, {}, child, &error)) << error;
        pid = static_cast<unsigned long>(child.id);
        kept = std::move(child);
        EXPECT_EQ(child.id, 0);
    }
    EXPECT_TRUE(platform::processRunning(pid)) << "the moved-from child owned nothing";
    { platform::Child dropped = std::move(kept); }
    EXPECT_FALSE(platform::processRunning(pid));
}

TEST(ChildProcessPosix, OutputGoesToTheNamedFilesWhichStartEmpty) {
    test_support::TempDir temp;
    platform::ChildOptions options;
    options.stdoutPath = temp.file("out.txt");
    options.stderrPath = temp.file("err.txt");
    std::ofstream(options.stdoutPath) << "left over from before, longer than what comes\n";
    platform::Child child;
    std::string error;
    ASSERT_TRUE(
        platform::startChild({"/bin/sh", "-c", "echo to out; echo to err >&2; exit 4", "name"}, options, child, &error))
        << error;
    platform::ChildEnd end;
    ASSERT_TRUE(platform::waitChild(child, kLimitMs, end));
    EXPECT_TRUE(end.exited);
    EXPECT_EQ(end.status, 4);
    EXPECT_EQ(test_support::readFile(options.stdoutPath), "to out\n");
    EXPECT_EQ(test_support::readFile(options.stderrPath), "to err\n");
}

TEST(ChildProcessPosix, WhatCannotBeStartedIsRefusedWithItsReason) {
    test_support::TempDir temp;
    struct Refused {
        std::vector<std::string> argv;
        std::string stdoutPath, said;
    };
    const std::string missing = temp.file("no-such-program");
    const std::string noFolder = temp.file("no-such-folder") + "/out.txt";
    for (const Refused& r :
         {Refused{{missing}, "", "cannot start " + missing},
          Refused{{"sleep", "1"}, "", "cannot start sleep"},  // not looked up on PATH
          Refused{{"/bin/true"}, noFolder, "cannot create " + noFolder}, Refused{{}, "", "no program to start"}}) {
        platform::Child child;
        platform::ChildOptions options;
        options.stdoutPath = r.stdoutPath;
        std::string error;
        EXPECT_FALSE(platform::startChild(r.argv, options, child, &error)) << r.said;
        EXPECT_EQ(error.rfind(r.said, 0), 0u) << error;
        EXPECT_EQ(child.id, 0);
    }
}

// A child in a group of its own is out of reach of what is sent to this one's group (a terminal's
// Ctrl-C); signalChild reaches it, and it ends as the signal says.
TEST(ChildProcessPosix, AChildInAGroupOfItsOwnGetsOnlyTheSignalsSentToIt) {
    for (const bool ownGroup : {false, true}) {
        SCOPED_TRACE(ownGroup);
        platform::Child child;
        platform::ChildOptions options;
        options.ownGroup = ownGroup;
        std::string error;
        ASSERT_TRUE(platform::startChild({"/bin/sleep", "30"}, options, child, &error)) << error;
        const pid_t pid = static_cast<pid_t>(child.id);
        EXPECT_EQ(::getpgid(pid) == pid, ownGroup);
        EXPECT_EQ(::getpgid(pid) == ::getpgrp(), !ownGroup);
        ASSERT_TRUE(platform::signalChild(child, SIGINT));
        platform::ChildEnd end;
        ASSERT_TRUE(platform::waitChild(child, kLimitMs, end));
        EXPECT_FALSE(end.exited);
        EXPECT_EQ(end.signal, SIGINT);
        EXPECT_FALSE(platform::signalChild(child, SIGINT)) << "a reaped child cannot be signalled";
    }
}

TEST(ChildProcessPosix, SignalsAreNamedAsPeopleKnowThem) {
    EXPECT_EQ(platform::signalText(SIGSEGV), "SIGSEGV (Segmentation fault)");
    EXPECT_EQ(platform::signalText(SIGKILL), "SIGKILL (Killed)");
    EXPECT_EQ(platform::signalText(0), "signal 0");
}

TEST(ChildProcessPosix, OwnExecutableIsThisTestProgram) {
    const std::filesystem::path self = platform::ownExecutable();
    EXPECT_TRUE(self.is_absolute());
    EXPECT_EQ(self.filename(), "trevanto_platform_tests");  // the platform tier's program
    EXPECT_TRUE(std::filesystem::is_regular_file(self));
}

}  // namespace
