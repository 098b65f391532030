// A command's words as a POSIX shell reads them back: what a failed run prints to run it again must
// give the program the very words it had.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "arena/platform/platform.h"
#include "support/files.h"
#include "support/module_tools.h"
#include "support/temp_dir.h"

namespace {

const std::vector<std::string> kWords = {
    "plain",           "/tmp/out/report.json",
    "--size=1280x720", "with blank",
    "it's here",       "say \"hi\"",
    "back\\slash",     "$HOME",
    "*.scn",           "a;b&c|d",
    "two\nlines",      "",
    "ends\\",          "'",
    "tab\there",       "ü-umlaut",
};

TEST(CommandWordPosix, TheShellReadsEveryWordBackUnchanged) {
    test_support::TempDir temp;
    std::string line = "printf '[%s]\\n'";
    std::string expected;
    for (const std::string& w : kWords) {
        line += " " + arena::platform::commandWord(w);
        expected += "[" + w + "]\n";
    }
    const std::string out = (temp.path / "stdout").string(), err = (temp.path / "stderr").string();
    ASSERT_EQ(test_support::RunProgram("/bin/sh", {"-c", line}, out, err), 0) << test_support::readFile(err);
    EXPECT_EQ(test_support::readFile(out), expected) << line;
}

TEST(CommandWordPosix, PlainWordsStayAsTheyAre) {
    for (const char* w : {"arena", "/tmp/x/goals.scn", "--seed", "1280x720", "a.b-c_d=e:f,g+h@i%j"})
        EXPECT_EQ(arena::platform::commandWord(w), w);
}

}  // namespace
