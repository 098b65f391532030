// The one file writer and the one reader (base/files.h), and the PNG writer that goes through it.
// (What a whole run does with links and FIFOs in its output folder is in
// platform/arena_outputs_test_posix.cpp.)
//
// Index
//  - FileWriterRefusals   a folder to write into that is missing or is a file, a folder at the path,
//                         a read-only file: refused with the reason, nothing written or changed
//  - FileWriterLinks      a link at the path is replaced by the file; what it named is untouched
//  - FileReader           bytes as they are (NUL, CR), a missing file, a folder, a limit
//  - PngThroughTheWriter  a link at a picture's path; a failed write leaves the old picture whole
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "arena/base/files.h"
#include "arena/picture/png_writer.h"
#include "support/files.h"
#include "support/module_tools.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using test_support::readFile;

void Put(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

// --- FileWriterRefusals -------------------------------------------------------------------------

struct Refusal {
    const char* name;
    const char* target;  // the path written, under the test's folder
    const char* reason;  // what follows "cannot write FILE: "; {FOLDER} is the folder it goes into
};

std::string Filled(std::string text, const std::string& folder) {
    if (const size_t at = text.find("{FOLDER}"); at != std::string::npos) text.replace(at, 8, folder);
    return text;
}

class FileWriterRefusals : public testing::TestWithParam<Refusal> {};

TEST_P(FileWriterRefusals, SayWhyAndLeaveEverythingAsItWas) {
    const Refusal& r = GetParam();
    test_support::TempDir dir;
    fs::create_directory(dir.path / "folder");
    Put(dir.path / "folder" / "inside.txt", "mine");
    Put(dir.path / "plain.txt", "a file, not a folder");
    Put(dir.path / "locked.json", "old");
    fs::permissions(dir.path / "locked.json", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);

    const std::string file = (dir.path / r.target).string();
    std::string why;
    EXPECT_FALSE(arena::writeFileAtomically(file, "new", &why));
    EXPECT_EQ(why, "cannot write " + file + ": " + Filled(r.reason, fs::path(file).parent_path().string()));

    EXPECT_EQ(readFile(dir.path / "folder" / "inside.txt"), "mine");
    EXPECT_EQ(readFile(dir.path / "plain.txt"), "a file, not a folder");
    EXPECT_EQ(readFile(dir.path / "locked.json"), "old");
    EXPECT_FALSE(fs::exists(dir.path / "missing")) << "no folder is made";
    std::vector<std::string> left;
    for (const auto& entry : fs::recursive_directory_iterator(dir.path))
        if (entry.path().filename().string().find(".saving") != std::string::npos)
            left.push_back(entry.path().string());
    EXPECT_TRUE(left.empty()) << "a temporary file was left: " << left.front();
    fs::permissions(dir.path / "locked.json", fs::perms::owner_all);
}

INSTANTIATE_TEST_SUITE_P(
    Writer, FileWriterRefusals,
    testing::Values(Refusal{"MissingFolder", "missing/report.json", "there is no folder {FOLDER}"},
                    Refusal{"MissingFolders", "missing/deeper/report.json", "there is no folder {FOLDER}"},
                    Refusal{"NotAFolder", "plain.txt/report.json", "{FOLDER} is not a folder"},
                    Refusal{"FolderAtThePath", "folder", "it is a directory"},
                    Refusal{"ReadOnlyFile", "locked.json", "the file is read-only; it was left as it is"}),
    [](const testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

TEST(FileWriterRefusals, WithoutAReasonAskedForStillRefuses) {
    test_support::TempDir dir;
    EXPECT_FALSE(arena::writeFileAtomically(dir.file("missing/a.json"), "x", nullptr));
    EXPECT_TRUE(arena::writeFileAtomically(dir.file("a.json"), "x", nullptr));
    EXPECT_EQ(readFile(dir.path / "a.json"), "x");
}

// --- FileWriterLinks ----------------------------------------------------------------------------

// A link at an output's path, to a file and to a folder outside: the output becomes a file of its
// own there and the link's target keeps what it held.
TEST(FileWriterLinks, ALinkAtThePathIsReplacedNotFollowed) {
    test_support::TempDir dir;
    fs::create_directory(dir.path / "out");
    fs::create_directory(dir.path / "elsewhere");
    Put(dir.path / "victim.txt", "not the arena's");
    std::string whyNot;
    if (!test_support::MakeSymbolicLink((dir.path / "victim.txt").string(), dir.file("out/report.json"), &whyNot))
        GTEST_SKIP() << "no symbolic links here: " << whyNot;
    ASSERT_TRUE(test_support::MakeSymbolicLink((dir.path / "elsewhere").string(), dir.file("out/page.html"), &whyNot));

    std::string why;
    ASSERT_TRUE(arena::writeFileAtomically(dir.file("out/report.json"), "{}\n", &why)) << why;
    ASSERT_TRUE(arena::writeFileAtomically(dir.file("out/page.html"), "<p>", &why)) << why;

    EXPECT_FALSE(test_support::IsSymbolicLink(dir.file("out/report.json")));
    EXPECT_FALSE(test_support::IsSymbolicLink(dir.file("out/page.html")));
    EXPECT_EQ(readFile(dir.path / "out" / "report.json"), "{}\n");
    EXPECT_EQ(readFile(dir.path / "out" / "page.html"), "<p>");
    EXPECT_EQ(readFile(dir.path / "victim.txt"), "not the arena's");
    EXPECT_TRUE(fs::is_empty(dir.path / "elsewhere"));
}

// --- FileReader ---------------------------------------------------------------------------------

TEST(FileReader, ReadsEveryByteAndRefusesWhatIsNotAFile) {
    test_support::TempDir dir;
    const std::string bytes = std::string("a\0b\r\nc", 6) + std::string(200'000, 'x');
    Put(dir.path / "data.bin", bytes);
    Put(dir.path / "empty.txt", "");
    fs::create_directory(dir.path / "folder");

    std::string read = "stale", why;
    EXPECT_TRUE(arena::readWholeFile(dir.file("data.bin"), read, &why)) << why;
    EXPECT_TRUE(read == bytes) << "read " << read.size() << " bytes of " << bytes.size();
    EXPECT_TRUE(arena::readWholeFile(dir.file("empty.txt"), read, &why));
    EXPECT_EQ(read, "");
    EXPECT_EQ(arena::fileText(dir.file("data.bin")).size(), bytes.size());

    read = "stale";
    EXPECT_FALSE(arena::readWholeFile(dir.file("none.txt"), read, &why));
    EXPECT_EQ(why, "no such file");
    EXPECT_EQ(read, "");
    EXPECT_FALSE(arena::readWholeFile(dir.file("folder"), read, &why));
    EXPECT_EQ(why, "it is a directory");
    EXPECT_EQ(arena::fileText(dir.file("none.txt")), "");
    EXPECT_EQ(arena::fileText(dir.file("folder")), "");
}

// Reading stops soon after the limit: the caller sees more than the limit and refuses the file,
// without the reader going through all of it.
TEST(FileReader, ALimitStopsTheReadSoonAfterIt) {
    test_support::TempDir dir;
    Put(dir.path / "big.txt", std::string(1'000'000, 'y'));
    std::string read;
    EXPECT_TRUE(arena::readWholeFile(dir.file("big.txt"), read, nullptr, 1000));
    EXPECT_GT(read.size(), 1000u);
    EXPECT_LT(read.size(), 1'000'000u);
    EXPECT_TRUE(arena::readWholeFile(dir.file("big.txt"), read, nullptr, 1'000'000));
    EXPECT_EQ(read.size(), 1'000'000u) << "a file of exactly the limit is whole";
}

// --- PngThroughTheWriter ------------------------------------------------------------------------

std::vector<uint8_t> Pixels(int width, int height, uint8_t shade) {
    std::vector<uint8_t> p(static_cast<size_t>(width) * height * 4, shade);
    for (size_t i = 3; i < p.size(); i += 4) p[i] = 255;
    return p;
}

TEST(PngThroughTheWriter, ALinkAtThePictureIsReplacedAndAFailureLeavesTheOldPicture) {
    test_support::TempDir dir;
    Put(dir.path / "victim.txt", "not a picture");
    const std::vector<uint8_t> pixels = Pixels(8, 8, 100);
    std::string whyNot, why;
    if (test_support::MakeSymbolicLink((dir.path / "victim.txt").string(), dir.file("shot.png"), &whyNot)) {
        ASSERT_TRUE(arena::writePng(dir.file("shot.png"), pixels.data(), 8, 8, &why)) << why;
        EXPECT_FALSE(test_support::IsSymbolicLink(dir.file("shot.png")));
        EXPECT_EQ(readFile(dir.path / "victim.txt"), "not a picture");
    } else {
        ASSERT_TRUE(arena::writePng(dir.file("shot.png"), pixels.data(), 8, 8, &why)) << why;
    }
    const std::string before = readFile(dir.path / "shot.png");
    EXPECT_EQ(before.substr(1, 3), "PNG");

    // A picture the writer refuses (no pixels) leaves the earlier file as it was, and so does one
    // that cannot be written where it is asked for.
    EXPECT_FALSE(arena::writePng(dir.file("shot.png"), pixels.data(), 0, 8, &why));
    EXPECT_EQ(readFile(dir.path / "shot.png"), before);
    EXPECT_FALSE(arena::writePng(dir.file("missing/shot.png"), pixels.data(), 8, 8, &why));
    EXPECT_EQ(why, "cannot write " + dir.file("missing/shot.png") + ": there is no folder " + dir.file("missing"));
    const std::vector<uint8_t> other = Pixels(8, 8, 200);
    ASSERT_TRUE(arena::writePng(dir.file("shot.png"), other.data(), 8, 8, &why)) << why;
    EXPECT_NE(readFile(dir.path / "shot.png"), before) << "replaced whole";
}

}  // namespace
