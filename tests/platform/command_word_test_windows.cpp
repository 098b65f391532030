// A command's words as Windows' command line reads them back: what a failed run prints to run it
// again must give the program the very words it had.
#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "arena/platform/platform.h"

namespace {

// The first call, with no buffer, returns the length in UTF-16 units and the second fills a string
// of that size. The byte count is passed rather than -1, so no terminator is counted and the
// result can equal a parsed word. For "" both calls return 0 and the string stays empty.
std::wstring Wide(const std::string& utf8) {
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
    return wide;
}

TEST(CommandWordWindows, TheCommandLineReadsEveryWordBackUnchanged) {
    // A backslash is special only before a quote: "C:\My Scenarios\" needs quotes for its blank,
    // and its last backslash must then be doubled or it would escape the closing quote.
    const std::vector<std::string> words = {
        "plain",           "C:\\Users\\me\\goals.scn",
        "with blank",      "C:\\My Scenarios\\",
        "say \"hi\"",      "back\\\"quote",
        "a&b|c<d>e^f",     "",
        "ends\\\\",        "it's",
        "tab\there",       "\\\\server\\share",
        "\xC3\xBC-umlaut",
    };
    std::string line = "arena.exe";
    for (const std::string& w : words) line += " " + arena::platform::commandWord(w);
    int count = 0;
    // The first word is parsed by the program name's own rules, so arena.exe takes that place and
    // words[i] comes back as argv[i + 1].
    LPWSTR* argv = CommandLineToArgvW(Wide(line).c_str(), &count);
    ASSERT_NE(argv, nullptr);
    // Stops here on a mismatch, since the loop below indexes argv by the size of words.
    ASSERT_EQ(count, static_cast<int>(words.size()) + 1) << line;
    for (std::size_t i = 0; i < words.size(); ++i) EXPECT_EQ(std::wstring(argv[i + 1]), Wide(words[i])) << line;
    LocalFree(argv);
}

TEST(CommandWordWindows, PathsAndPlainWordsStayAsTheyAre) {
    for (const char* w : {"arena.exe", "C:\\Users\\me\\goals.scn", "--seed", "1280x720", "Z:/tmp/out"})
        EXPECT_EQ(arena::platform::commandWord(w), w);
}

}  // namespace
