// Which scenarios a run plays: folders searched into their subfolders (not into *.goldens), --grep
// and --grep-invert, and --shard's parts, which together are the whole list in its order.
//
// Index
//  - ScenarioSelection        subfolders, goldens folders, grep, nothing matching
//  - ScenarioShards           every count of parts splits the list into runs that add up to it
//  - ScenarioShardWords       --shard I/N refused where it is not one
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "arena/scenario/scenario_selection.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// GoogleTest builds a new fixture object for each test, so every test gets its own temp folder and
// its own copy of the tree.
class ScenarioSelection : public testing::Test {
protected:
    void SetUp() override {
        // Five of the eight files should be found: notes.txt has the wrong extension and two lie
        // under *.goldens folders. b.scn is written before a.scn, so creation order differs from
        // the expected order, and a.scn exists twice to make two names clash.
        for (const char* f : {"b.scn", "a.scn", "notes.txt", "sub/c.scn", "sub/deeper/d.scn", "b.goldens/x.scn",
                              "sub/e.goldens/y.scn", "sub/a.scn"}) {
            // The parent folders must exist first, since ofstream creates the file but not its
            // folders.
            const fs::path p = temp.path / "suite" / f;
            fs::create_directories(p.parent_path());
            std::ofstream(p) << "wait 0.1\n";
        }
    }
    // Flattens each entry to "path=name", relative to the suite, so one comparison covers order,
    // path and name. The list is returned even when the selection is refused, which lets a test
    // check that it stayed empty.
    std::vector<std::string> paths(const arena::ScenarioSelection& how, bool* ok = nullptr,
                                   std::string* why = nullptr) {
        std::vector<arena::ScenarioEntry> found;
        const bool selected = arena::selectScenarios({suite()}, how, found, why);
        if (ok) *ok = selected;
        std::vector<std::string> out;
        for (const arena::ScenarioEntry& e : found)
            out.push_back(fs::relative(e.path, suite()).generic_string() + "=" + e.name);
        return out;
    }
    std::string suite() const { return (temp.path / "suite").string(); }
    test_support::TempDir temp;
};

TEST_F(ScenarioSelection, AFolderIsSearchedIntoItsSubfoldersButNotIntoGoldens) {
    // The name a is taken by the top folder's a.scn, so sub/a.scn becomes a-2.
    EXPECT_EQ(paths({}),
              (std::vector<std::string>{"a.scn=a", "b.scn=b", "sub/a.scn=a-2", "sub/c.scn=c", "sub/deeper/d.scn=d"}));
}

TEST_F(ScenarioSelection, GrepKeepsWhatMatchesAndGrepInvertWhatDoesNot) {
    arena::ScenarioSelection how;
    how.grep = "sub/";
    EXPECT_EQ(paths(how), (std::vector<std::string>{"sub/a.scn=a-2", "sub/c.scn=c", "sub/deeper/d.scn=d"}))
        << "a scenario keeps the folder name it has in the whole list";
    // grep is still set, so both filters apply: "sub/" leaves three and "deep" then removes
    // sub/deeper/d.scn.
    how.grepInvert = "deep";
    EXPECT_EQ(paths(how), (std::vector<std::string>{"sub/a.scn=a-2", "sub/c.scn=c"}));
    how = {};
    // Matches a whole file name after a slash or at the start, so sub/a.scn goes along with a.scn
    // and b.scn.
    how.grepInvert = "(^|/)[ab]\\.scn$";
    EXPECT_EQ(paths(how), (std::vector<std::string>{"sub/c.scn=c", "sub/deeper/d.scn=d"}));
}

TEST_F(ScenarioSelection, NothingMatchingIsRefusedWithALineThatSaysSo) {
    arena::ScenarioSelection how;
    how.grep = "zzz";
    bool ok = true;
    std::string why;
    EXPECT_TRUE(paths(how, &ok, &why).empty());
    EXPECT_FALSE(ok);
    EXPECT_EQ(why, "no scenario matches --grep zzz (of 5 found)");
    // An empty pattern counts as no filter, so the message names only --grep-invert.
    how.grep = "";
    how.grepInvert = ".";
    EXPECT_TRUE(paths(how, &ok, &why).empty());
    EXPECT_FALSE(ok);
    EXPECT_EQ(why, "no scenario matches --grep-invert . (of 5 found)");
}

// --- ScenarioShards -----------------------------------------------------------------------------

class ScenarioShards : public testing::TestWithParam<int> {};

TEST_P(ScenarioShards, ThePartsAreRunsOfTheListThatAddUpToIt) {
    test_support::TempDir temp;
    std::vector<std::string> inputs;
    for (int i = 0; i < 11; ++i) {
        // Starting at 10 keeps every number two digits long, so s10 to s20 sort the same by name
        // as by number.
        const std::string file = (temp.path / ("s" + std::to_string(10 + i) + ".scn")).string();
        std::ofstream(file) << "wait 0.1\n";
        inputs.push_back(file);
    }
    const int parts = GetParam();
    std::vector<std::string> joined;
    std::size_t smallest = 1000, largest = 0;
    for (int i = 1; i <= parts; ++i) {
        arena::ScenarioSelection how;
        // Parts count from 1, and an empty string from parseShard means success.
        ASSERT_EQ(arena::parseShard(std::to_string(i) + "/" + std::to_string(parts), how), "");
        std::vector<arena::ScenarioEntry> part, again;
        ASSERT_TRUE(arena::selectScenarios(inputs, how, part, nullptr));
        ASSERT_TRUE(arena::selectScenarios(inputs, how, again, nullptr));
        ASSERT_EQ(part.size(), again.size()) << "the same list splits the same way";
        smallest = std::min(smallest, part.size());
        largest = std::max(largest, part.size());
        for (const arena::ScenarioEntry& e : part) joined.push_back(e.path);
    }
    // Dealing scenarios out in turn would fail here: two parts would join as s10, s12 and so on.
    EXPECT_EQ(joined, inputs) << "in order, each scenario in exactly one part";
    // Eleven scenarios in 4 parts means three parts of 3 and one of 2.
    EXPECT_LE(largest - smallest, 1u);
}

// With 12 parts for 11 scenarios one part is empty, and selectScenarios must still succeed for it,
// unlike a grep that matches nothing.
INSTANTIATE_TEST_SUITE_P(Parts, ScenarioShards, testing::Values(1, 2, 3, 4, 11, 12));

// --- ScenarioShardWords -------------------------------------------------------------------------

TEST(ScenarioShardWords, OnlyIOfNIsTaken) {
    // Covers missing halves, an index of 0 or above the count, a zero count, a sign, letters and
    // trailing text. 1/10001 is refused for its count alone.
    for (const char* bad : {"", "2", "/2", "2/", "0/3", "4/3", "a/b", "1/0", "1/2x", "-1/2", "1/10001"}) {
        arena::ScenarioSelection how;
        EXPECT_NE(arena::parseShard(bad, how), "") << bad;
    }
    arena::ScenarioSelection how;
    EXPECT_EQ(arena::parseShard("3/7", how), "");
    EXPECT_EQ(how.shard, 3);
    EXPECT_EQ(how.shards, 7);
    EXPECT_NE(arena::regexProblem("(unclosed"), "");
    EXPECT_EQ(arena::regexProblem("a|b"), "");
}

}  // namespace
