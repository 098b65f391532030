// Golden pictures through whole runs with the real module: `expect golden`, --update-goldens, the
// pictures a mismatch leaves, the report and the contact sheet, and every golden that cannot judge.
//
// Index
//  - GoldenParse       the step's words; names that would lead out of the goldens folder
//  - GoldenRun         accept, pass, detect a change, tolerate what the check allows, update
//  - GoldenUnreadable  a golden that is not a picture of this size: failed, named, left alone (table)
#include <gtest/gtest.h>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "arena/picture/png_reader.h"
#include "arena/picture/png_writer.h"
#include "arena/platform/platform.h"
#include "arena/scenario/golden_check.h"
#include "arena/scenario/scenario_runner.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// --- GoldenParse --------------------------------------------------------------------------------

TEST(GoldenParse, ReadsTolMaxPixelsAndMasks) {
    arena::Scenario s;
    std::vector<std::string> errors;
    // Steps are numbered from zero in script order, so steps[2] is the check with all the options
    // and steps[3] the bare one. errors[0] is read just when the parse fails, since a streamed
    // message is not evaluated on success.
    ASSERT_TRUE(
        arena::parseScenario("wait 0.1\nsnapshot one\nexpect golden one tol 3 max-pixels 20 mask 1 2 3 4 mask 5 6 7 8\n"
                             "expect golden one\n",
                             "g.scn", s, errors))
        << errors[0];
    const arena::Expectation& e = s.steps[2].expect;
    EXPECT_EQ(e.what, arena::Expectation::What::Golden);
    EXPECT_EQ(e.name, "one");
    EXPECT_EQ(e.tolerance, 3);
    EXPECT_EQ(e.maxPixels, 20);
    // An assertion that ends the test, because masks[1] is read next. That entry comes from "mask
    // 5 6 7 8", so x is 5, y 6, width 7 and height 8.
    ASSERT_EQ(e.masks.size(), 2u);
    EXPECT_EQ(e.masks[1].x, 5);
    EXPECT_EQ(e.masks[1].height, 8);
    EXPECT_EQ(s.steps[3].expect.tolerance, 0) << "exact by default";
    EXPECT_EQ(s.steps[3].expect.maxPixels, 0);
}

TEST(GoldenParse, RefusesWhatCannotBeAGoldenOfAnEarlierSnapshot) {
    // Each pair holds the faulty step and a part of the message expected for it. "later" is a
    // snapshot that does exist in the script, but after the check, which shows that order counts
    // and not just the name.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"expect golden ../escape", "must not hold '/', '\\' or '..'"},
        {"expect golden a/b", "must not hold '/', '\\' or '..'"},
        {"expect golden ..", "must not hold"},
        {"expect golden later", "no snapshot of that name before this line"},
        {"expect golden one tol 256", "tolerance must be 0 to 255"},
        {"expect golden one max-pixels -1", "must not be negative"},
        {"expect golden one mask 1 2 0 4", "width and height must be positive"},
        {"expect golden one mask 1 2 3", "mask height"},
        {"expect golden one fuzzy", "unexpected \"fuzzy\""},
    };
    for (const auto& [line, says] : cases) {
        arena::Scenario s;
        // Fresh for each case, so errors[0] can only come from the line under test.
        std::vector<std::string> errors;
        // The faulty step sits between two good snapshots and is thus always the second line of
        // the script, which is why each message must carry "g.scn:2: ".
        EXPECT_FALSE(arena::parseScenario("snapshot one\n" + line + "\nsnapshot later\n", "g.scn", s, errors)) << line;
        ASSERT_FALSE(errors.empty()) << line;
        EXPECT_NE(errors[0].find("g.scn:2: "), std::string::npos) << errors[0];
        EXPECT_NE(errors[0].find(says), std::string::npos) << line << " -> " << errors[0];
    }
}

TEST(GoldenParse, GoldensFolderIsBesideTheScenarioUnlessGiven) {
    arena::RunOptions o;
    // The extension is replaced rather than extended: demo.scn gives demo.goldens. A name without
    // an extension, as in the next case, just gets the suffix.
    EXPECT_EQ(arena::goldensFolder("arena/scenarios/demo.scn", o), "arena/scenarios/demo.goldens");
    EXPECT_EQ(arena::goldensFolder("checks", o), "checks.goldens");
    o.goldensDir = "elsewhere";
    EXPECT_EQ(arena::goldensFolder("arena/scenarios/demo.scn", o), "elsewhere");
}

// --- GoldenRun ----------------------------------------------------------------------------------

// Two pictures of a seeded drill: the outline, then the aiming line; golden checks on both, the
// first one after the second snapshot was taken.
const char* const kScript = R"(seed 7
mode freeplay
camera fixed 0 3400 300 look 0 5120 300
ball 0 3000 93
console shooting_enabled 1
wait 0.2
snapshot outline
console show_ball_to_net_line 1
wait 0.1
snapshot line
expect golden line
expect golden outline
)";

// The golden checks as Linux runs them, against NAME.png. A system that draws through its own
// OpenGL driver reads goldens of its own (GoldenOwnSystem below), so these are Linux's.
class GoldenRun : public testing::Test {
protected:
    void SetUp() override {
        // goldenSystem() gives an empty string on Linux, so the test is on its first character.
        // Skipping in SetUp keeps the test body from running at all.
        if (*arena::platform::goldenSystem())
            GTEST_SKIP() << "this system checks goldens of its own (NAME." << arena::platform::goldenSystem()
                         << ".png); these tests are of Linux's";
    }
    // Each call parses the script anew but uses the same output and goldens folders. Runs within
    // one test therefore build on each other: one with update set writes the goldens that a later
    // plain run is judged against.
    arena::RunResult Run(bool update = false, const char* script = kScript) {
        arena::Scenario s;
        std::vector<std::string> errors;
        // The path passed here decides where the goldens go: drill.scn in the temporary folder
        // leads to drill.goldens beside it, the folder that the goldens member names. The script
        // itself is handed over as text, so no scenario file is written.
        EXPECT_TRUE(arena::parseScenario(script, (temp.path / "drill.scn").string(), s, errors))
            << (errors.empty() ? "" : errors[0]);
        arena::RunOptions o;
        // Tests below rely on this size: the rectangles they alter must lie inside 320x180, and
        // the messages about a golden of another size quote it.
        o.size = {320, 180};
        o.modulePath = TREVANTO_MODULE_PATH;
        o.outDir = out.string();
        o.updateGoldens = update;
        o.commandLine = {"arena", "run", s.file, "--out", o.outDir};
        return arena::runScenario(s, o);
    }
    // Finds a check by the exact words of its step and returns the first match, so a step repeated
    // in a script cannot be reached this way. The result refers into r, which must outlive it; a
    // temporary run result lasts just to the end of the full expression.
    const arena::ExpectResult& Check(const arena::RunResult& r, const std::string& source) {
        for (const arena::ExpectResult& e : r.expectations)
            if (e.source == source) return e;
        ADD_FAILURE() << "no check " << source;
        return r.expectations.front();
    }
    arena::Image Picture(const fs::path& file) {
        arena::Image image;
        std::string why;
        EXPECT_TRUE(arena::readPng(file.string(), image, &why)) << why;
        return image;
    }
    // Must stay declared before the two paths below, because members are initialized in order of
    // declaration and both paths are built from temp.path.
    test_support::TempDir temp;
    const fs::path out = temp.path / "out";
    const fs::path goldens = temp.path / "drill.goldens";
};

// On a system with goldens of its own, a check whose own golden is not there is skipped, says why,
// and does not fail the run; --update-goldens writes the system's own.
class GoldenOwnSystem : public GoldenRun {
protected:
    // Replaces the base class's SetUp without calling it, since that one skips on exactly the
    // systems these tests are for. On any system one of the two fixtures runs and the other is
    // skipped.
    void SetUp() override {
        if (!*arena::platform::goldenSystem()) GTEST_SKIP() << "Linux checks the goldens themselves (GoldenRun)";
    }
};

TEST_F(GoldenOwnSystem, WithoutItsOwnGoldenTheCheckIsSkippedAndSaysWhy) {
    const std::string system = arena::platform::goldenSystem();
    arena::RunResult r = Run();
    const arena::ExpectResult& c = Check(r, "expect golden outline");
    EXPECT_TRUE(c.skipped);
    // A skipped check also counts as passed; skipped is what tells it apart from one that was
    // really compared.
    EXPECT_TRUE(c.passed) << c.detail;
    EXPECT_NE(c.detail.find("skipped on " + system), std::string::npos) << c.detail;
    EXPECT_NE(c.detail.find("outline." + system + ".png"), std::string::npos) << c.detail;
    // Assigning to r ends the life of the result c refers to, so c must not be read after this.
    r = Run(true);
    EXPECT_TRUE(fs::is_regular_file(goldens / ("outline." + system + ".png")));
    EXPECT_FALSE(fs::exists(goldens / "outline.png")) << "Linux's golden is not this system's to write";
}

TEST_F(GoldenRun, WithoutAGoldenFailsAndSaysHowToAcceptIt) {
    // The temporary folder is new for each test, so this first run finds no goldens folder.
    const arena::RunResult r = Run();
    EXPECT_EQ(r.exitCode, 1);
    const arena::ExpectResult& c = Check(r, "expect golden line");
    EXPECT_FALSE(c.passed);
    EXPECT_NE(c.detail.find("there is no golden picture " + (goldens / "line.png").string()), std::string::npos)
        << c.detail;
    EXPECT_NE(c.detail.find((out / "line.png").string()), std::string::npos) << c.detail;
    // The seed comes from the script's "seed 7" line; the command line that Run passes has neither
    // of these options.
    EXPECT_NE(c.detail.find("--seed 7 --update-goldens"), std::string::npos) << c.detail;
    EXPECT_FALSE(fs::exists(goldens)) << "only --update-goldens writes goldens";
}

TEST_F(GoldenRun, UpdateWritesNewThenUnchangedAndTheSeededRunPassesBitForBit) {
    // The same update run is made twice, then a plain one: the first must report new goldens, the
    // second find nothing to change, the third compare clean against what the first wrote.
    arena::RunResult first = Run(true);
    ASSERT_EQ(first.exitCode, 0);
    EXPECT_EQ(Check(first, "expect golden line").golden->update, "new");
    EXPECT_EQ(Check(first, "expect golden outline").golden->update, "new");
    const std::string lineGolden = test_support::readFile(goldens / "line.png");
    EXPECT_EQ(lineGolden, test_support::readFile(out / "line.png")) << "the golden is the run's picture, byte for byte";

    const arena::RunResult again = Run(true);
    EXPECT_EQ(again.exitCode, 0);
    EXPECT_EQ(Check(again, "expect golden line").golden->update, "unchanged");
    EXPECT_EQ(test_support::readFile(goldens / "line.png"), lineGolden);

    const arena::RunResult check = Run();
    EXPECT_EQ(check.exitCode, 0);
    for (const char* source : {"expect golden line", "expect golden outline"}) {
        const arena::ExpectResult& c = Check(check, source);
        EXPECT_TRUE(c.passed) << c.detail;
        EXPECT_EQ(c.golden->difference.pixels, 0u);
        EXPECT_EQ(c.golden->difference.largest, 0) << "the same seed, build and module: the same bits";
    }
    // The diff and expected pictures belong to a mismatch, so a passing check must leave neither
    // in the output folder.
    EXPECT_FALSE(fs::exists(out / "line.diff.png"));
    EXPECT_FALSE(fs::exists(out / "line.expected.png"));
}

TEST_F(GoldenRun, AChangeFailsWithItsCountBoxAndPicturesAndUpdateAcceptsIt) {
    ASSERT_EQ(Run(true).exitCode, 0);
    // Another drawing of one corner: as if the plugin had moved something there.
    arena::Image golden = Picture(goldens / "outline.png");
    // Ten rows of fifteen columns make 150 pixels, in a box at (30, 10) of 15x10. The offset + 1
    // picks the green channel, and flipping bit 0x40 moves it by exactly 64 whatever its value
    // was, which gives the largest difference expected below.
    for (int y = 10; y < 20; ++y)
        for (int x = 30; x < 45; ++x) golden.rgba[(static_cast<std::size_t>(y) * golden.width + x) * 4 + 1] ^= 0x40;
    ASSERT_TRUE(arena::writePng((goldens / "outline.png").string(), golden));
    // Kept as bytes, for two comparisons after the failed run: the expected picture in the output
    // folder must be a copy of this file, and the golden itself must be untouched.
    const std::string changedGolden = test_support::readFile(goldens / "outline.png");

    const arena::RunResult r = Run();
    EXPECT_EQ(r.exitCode, 1);
    const arena::ExpectResult& c = Check(r, "expect golden outline");
    EXPECT_FALSE(c.passed);
    EXPECT_TRUE(Check(r, "expect golden line").passed);
    EXPECT_EQ(c.golden->difference.pixels, 150u);
    EXPECT_EQ(c.golden->difference.largest, 64);
    EXPECT_NE(c.detail.find("150 pixels differ from " + (goldens / "outline.png").string()), std::string::npos)
        << c.detail;
    EXPECT_NE(c.detail.find("largest channel difference 64, within the box (30, 10) 15x10"), std::string::npos)
        << c.detail;
    EXPECT_NE(c.detail.find((out / "outline.diff.png").string()), std::string::npos) << c.detail;
    EXPECT_EQ(test_support::readFile(out / "outline.expected.png"), changedGolden);
    const arena::Image diff = Picture(out / "outline.diff.png");
    // Counts again, independently of the run: the snapshot against the altered golden at tolerance
    // 0 must give the same 150 pixels.
    EXPECT_EQ(arena::comparePictures(Picture(out / "outline.png"), golden, 0).pixels, 150u);
    // (30, 10) is the top left pixel of the altered box and (29, 10) its neighbour just outside.
    // The diff picture marks a changed pixel in magenta and shows an unchanged one in grey, hence
    // the three equal channels.
    const arena::Rgba mark = diff.pixel(30, 10), plain = diff.pixel(29, 10);
    EXPECT_TRUE(mark.r == 255 && mark.g == 0 && mark.b == 255);
    EXPECT_TRUE(plain.r == plain.g && plain.g == plain.b);
    EXPECT_EQ(test_support::readFile(goldens / "outline.png"), changedGolden) << "a failed check writes no golden";
    // The contact sheet shows the diff of the failed golden, and the report names the three pictures.
    EXPECT_EQ(r.diffThumbnails.count("outline"), 1u);
    // Snapshots are listed in the order they were taken, so outline is entry 0 although its check
    // is the last step of the script.
    EXPECT_EQ(r.snapshots[0].failed, 1) << "counted on the snapshot it names";
    EXPECT_EQ(r.snapshots[1].failed, 0);
    const nlohmann::json report = test_support::readJson(out / "report.json");
    bool found = false;
    for (const auto& e : report["expectations"])
        if (e["step"] == "expect golden outline") {
            found = true;
            // The report gives bare file names, whereas the check's detail text gives full paths.
            EXPECT_EQ(e["golden"]["actual"], "outline.png");
            EXPECT_EQ(e["golden"]["expected"], "outline.expected.png");
            EXPECT_EQ(e["golden"]["diff"], "outline.diff.png");
            EXPECT_EQ(e["golden"]["pixels"], 150);
            // The order is x, y, width, height.
            EXPECT_EQ(e["golden"]["box"], nlohmann::json({30, 10, 15, 10}));
        }
    EXPECT_TRUE(found) << report.dump(2);

    const arena::RunResult accepted = Run(true);
    EXPECT_EQ(accepted.exitCode, 0);
    EXPECT_EQ(Check(accepted, "expect golden outline").golden->update, "changed (150 pixels)");
    EXPECT_EQ(test_support::readFile(goldens / "outline.png"), test_support::readFile(out / "outline.png"));
    EXPECT_FALSE(fs::exists(out / "outline.diff.png")) << "the next run removes what the failed one left";
}

// Equal files decide at once; a golden of the same pixels in other bytes (another encoder, an alpha
// channel stored) is decided on its pixels and passes just the same.
TEST_F(GoldenRun, TheSamePixelsInOtherBytesAreTheSamePicture) {
    ASSERT_EQ(Run(true).exitCode, 0);
    const arena::Image golden = Picture(goldens / "line.png");
    // Writes the decoded pixels back through stb with four channels, so the picture stays the same
    // while the file's bytes change.
    ASSERT_TRUE(stbi_write_png((goldens / "line.png").string().c_str(), golden.width, golden.height, 4,
                               golden.rgba.data(), golden.width * 4));
    // Guards the premise of the test: were the bytes still equal, the comparison of files would
    // settle the check and the pixels would never be looked at.
    ASSERT_NE(test_support::readFile(goldens / "line.png"), test_support::readFile(out / "line.png"));
    const arena::RunResult r = Run();
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(Check(r, "expect golden line").passed) << Check(r, "expect golden line").detail;
    EXPECT_EQ(Check(r, "expect golden line").golden->difference.pixels, 0u);
    EXPECT_EQ(Check(Run(true), "expect golden line").golden->update, "unchanged");
}

TEST_F(GoldenRun, TolMaxPixelsAndMasksAllowWhatTheySay) {
    ASSERT_EQ(Run(true).exitCode, 0);
    arena::Image golden = Picture(goldens / "outline.png");
    // Four rows of five columns make 20 altered pixels, and the offset without an addition picks
    // the red channel.
    for (int y = 100; y < 104; ++y)
        for (int x = 200; x < 205; ++x) {
            uint8_t& v = golden.rgba[(static_cast<std::size_t>(y) * golden.width + x) * 4];
            // Steps away from the nearer end of the range so the byte cannot wrap: 254 becomes 251
            // and 1 becomes 4. The difference is thus exactly 3 at each pixel.
            v = static_cast<uint8_t>(v >= 128 ? v - 3 : v + 3);
        }
    ASSERT_TRUE(arena::writePng((goldens / "outline.png").string(), golden));
    // Each limit is tried on both sides of its edge: 2 and 3 for the tolerance, 19 and 20 for the
    // pixel count. The mask of height 4 covers rows 100 to 103; height 3 leaves the five pixels of
    // row 103 showing, until a second mask covers them.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"", false},
        {" tol 2", false},
        {" tol 3", true},
        {" max-pixels 19", false},
        {" max-pixels 20", true},
        {" mask 200 100 5 4", true},
        {" mask 200 100 5 3", false},
        {" mask 200 100 5 3 mask 200 103 5 1", true},
    };
    for (const auto& [words, passes] : cases) {
        const std::string script = std::string(kScript) + "expect golden outline" + words + "\n";
        const arena::RunResult r = Run(false, script.c_str());
        // The appended check is the last one, so it is taken by position. With no extra words it
        // reads the same as the script's own outline check, which Check would return instead. That
        // earlier check is exact and fails in every case, so the exit code says nothing here.
        const arena::ExpectResult& c = r.expectations.back();
        EXPECT_EQ(c.passed, passes) << words << ": " << c.detail;
    }
}

// --- GoldenUnreadable ---------------------------------------------------------------------------

struct UnreadableCase {
    // Selects the damage done in the test body and also ends the test's name, so it must be unique
    // and made of letters and digits.
    const char* name;
    const char* says;
};

// GoogleTest finds this by argument lookup and prints the case's name instead of the raw bytes of
// the struct.
void PrintTo(const UnreadableCase& c, std::ostream* os) { *os << c.name; }

// GoldenRun already derives from testing::Test, so the parameter comes through WithParamInterface;
// TestWithParam would bring in a second Test base. The skip in GoldenRun's SetUp applies here too.
class GoldenUnreadable : public GoldenRun, public testing::WithParamInterface<UnreadableCase> {};

TEST_P(GoldenUnreadable, FailsNamedAndIsLeftAsItIsAlsoByUpdate) {
    ASSERT_EQ(Run(true).exitCode, 0);
    const fs::path file = goldens / "line.png";
    const std::string name = GetParam().name;
    const std::string good = test_support::readFile(file);
    // The name must be free first, because one case puts a folder in the file's place.
    fs::remove(file);
    if (name == "Folder") {
        fs::create_directory(file);
        std::ofstream(file / "keep.txt") << "mine";
    } else if (name == "NotAPng") {
        std::ofstream(file) << "notes, not a picture\n";
    } else if (name == "Truncated") {
        // The first third keeps the start of a real PNG, so this case gets past the point where
        // NotAPng is refused and fails on the missing rest.
        std::ofstream(file, std::ios::binary) << good.substr(0, good.size() / 3);
    } else if (name == "OtherSize") {
        arena::Image small;
        small.width = 64;
        small.height = 64;
        small.rgba.assign(64 * 64 * 4, 200);
        ASSERT_TRUE(arena::writePng(file.string(), small));
    }
    // A folder has no bytes to read; that case is judged by the file kept inside it instead.
    const std::string before = fs::is_directory(file) ? "" : test_support::readFile(file);
    const arena::RunResult r = Run();
    EXPECT_EQ(r.exitCode, 1);
    const arena::ExpectResult& c = Check(r, "expect golden line");
    EXPECT_FALSE(c.passed);
    EXPECT_NE(c.detail.find(file.string()), std::string::npos) << c.detail;
    EXPECT_NE(c.detail.find(GetParam().says), std::string::npos) << c.detail;
    EXPECT_TRUE(Check(r, "expect golden outline").passed) << "one bad golden fails only its own check";

    const arena::RunResult updated = Run(true);
    if (name == "OtherSize") {
        // A picture of another size is a golden that changed: --update-goldens replaces it.
        EXPECT_EQ(updated.exitCode, 0);
        EXPECT_EQ(Check(updated, "expect golden line").golden->update, "changed (64x64 to 320x180)");
        return;
    }
    // For the other three cases the update run must fail as well: what cannot be read as a picture
    // is reported and left in place, so whatever a user has put there is not lost.
    EXPECT_EQ(updated.exitCode, 1);
    EXPECT_NE(Check(updated, "expect golden line").detail.find("not replaced"), std::string::npos);
    if (name == "Folder") EXPECT_EQ(test_support::readFile(file / "keep.txt"), "mine");
    else EXPECT_EQ(test_support::readFile(file), before);
}

INSTANTIATE_TEST_SUITE_P(Table, GoldenUnreadable,
                         testing::Values(UnreadableCase{"Folder", "a folder"},
                                         UnreadableCase{"NotAPng", "not a PNG file"},
                                         UnreadableCase{"Truncated", "damaged or cut-short"},
                                         UnreadableCase{"OtherSize", "is 64x64 pixels, the snapshot 320x180"}),
                         [](const testing::TestParamInfo<UnreadableCase>& info) {
                             // Becomes the last part of the test's full name, so a single case can
                             // be picked with a filter, such as one ending in /Truncated.
                             return std::string(info.param.name);
                         });

}  // namespace
