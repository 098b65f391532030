// Outside text on its way to a person or a report: UTF-8 checks, escaping for messages, cutting.
//
// Index
//  - TextUtf8Forms     which byte sequences are well-formed UTF-8, and what validUtf8 makes of them
//  - TextVisible       what a message shows of a word: escapes, invisible marks named, long words
//                      cut
//  - TextForTerminal   what reaches a terminal: controls that start escape sequences escaped, lines
//                      and tabs kept, long text cut
//  - TextByteOrderMark skipped at the start only
#include <gtest/gtest.h>

#include <string>

#include "arena/base/text.h"
#include "support/readable.h"

namespace {

// --- TextUtf8Forms ----------------------------------------------------------------------------

struct Utf8Case {
    const char* name;
    std::string bytes;
    std::string valid;  // what validUtf8 gives
};
void PrintTo(const Utf8Case& c, std::ostream* os) { *os << c.name; }

class TextUtf8Forms : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(TextUtf8Forms, InvalidBytesBecomeReplacementCharacters) {
    EXPECT_EQ(arena::validUtf8(GetParam().bytes), GetParam().valid);
}

const std::string kReplacement = "\xEF\xBF\xBD";

INSTANTIATE_TEST_SUITE_P(
    Text, TextUtf8Forms,
    ::testing::Values(Utf8Case{"Ascii", "goal_reset_time 4000", "goal_reset_time 4000"},
                      Utf8Case{"TwoThreeAndFourByteCharacters", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xAF",
                               "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xAF"},
                      Utf8Case{"LoneLatin1Byte", "caf\xE9", "caf" + kReplacement},
                      Utf8Case{"LoneContinuationByte", "a\x80z", "a" + kReplacement + "z"},
                      Utf8Case{"CutSequenceAtTheEnd", "x\xE2\x82", "x" + kReplacement + kReplacement},
                      Utf8Case{"OverlongSlash", "\xC0\xAF", kReplacement + kReplacement},
                      Utf8Case{"Surrogate", "\xED\xA0\x80", kReplacement + kReplacement + kReplacement},
                      Utf8Case{"AboveTheLastCodePoint", "\xF4\x90\x80\x80",
                               kReplacement + kReplacement + kReplacement + kReplacement},
                      Utf8Case{"NulIsValid", std::string("a\0b", 3), std::string("a\0b", 3)}),
    [](const auto& info) { return std::string(info.param.name); });

// --- TextVisible ------------------------------------------------------------------------------

struct VisibleCase {
    const char* name;
    std::string bytes;
    std::string shown;
};
void PrintTo(const VisibleCase& c, std::ostream* os) { *os << c.name; }

class TextVisible : public ::testing::TestWithParam<VisibleCase> {};

TEST_P(TextVisible, ShowsWhatIsThere) { EXPECT_EQ(arena::visible(GetParam().bytes), GetParam().shown); }

INSTANTIATE_TEST_SUITE_P(Text, TextVisible,
                         ::testing::Values(VisibleCase{"PlainWordsAsTheyAre", "Top Left", "Top Left"},
                                           VisibleCase{"AccentsAsTheyAre", "caf\xC3\xA9", "caf\xC3\xA9"},
                                           VisibleCase{"BytesThatAreNotUtf8", "caf\xE9", "caf\\xE9"},
                                           VisibleCase{"ControlCharacters", std::string("a\x01\x1B[2J\0", 7),
                                                       "a\\x01\\x1B[2J\\x00"},
                                           VisibleCase{"Tab", "a\tb", "a\\tb"},
                                           VisibleCase{"ByteOrderMark", "\xEF\xBB\xBFmode", "\\u{FEFF}mode"},
                                           VisibleCase{"ZeroWidthSpace", "a\xE2\x80\x8B", "a\\u{200B}"},
                                           VisibleCase{"RightToLeftOverride", "\xE2\x80\xAEtxt", "\\u{202E}txt"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TextVisible, ALongWordIsCutAndItsLengthGiven) {
    const std::string word(1'000'000, 'w');
    const std::string shown = arena::visible(word);
    EXPECT_EQ(shown, std::string(80, 'w') + "... (1000000 bytes)");
    EXPECT_EQ(arena::visible(word, 10), "wwwwwwwwww... (1000000 bytes)");
    // Never in the middle of a character.
    EXPECT_EQ(arena::visible("\xC3\xA9\xC3\xA9", 3), "\xC3\xA9\xC3\xA9");
    EXPECT_EQ(arena::visible("\xC3\xA9\xC3\xA9\xC3\xA9", 3), "\xC3\xA9\xC3\xA9... (6 bytes)");
}

// --- TextForTerminal ----------------------------------------------------------------------------

TEST(TextForTerminal, ControlsThatStartEscapeSequencesAreEscaped) {
    // The window title (OSC ... BEL), colours (CSI), the C1 CSI as UTF-8, DEL, a NUL, a cut UTF-8 byte.
    EXPECT_EQ(arena::forTerminal(std::string("\x1B]0;title\x07\x1B[31mred\x1B[0m \xC2\x9B"
                                             "2J\x7F\0\xC3",
                                             30)),
              "\\x1B]0;title\\x07\\x1B[31mred\\x1B[0m \\u{009B}2J\\x7F\\x00\\xC3");
    // Lines, tabs and printable text of every script stay as they are; a carriage return does not
    // (it would let a line overwrite the one shown before it).
    EXPECT_EQ(arena::forTerminal("two\nlines\tand caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xAF"),
              "two\nlines\tand caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xAF");
    EXPECT_EQ(arena::forTerminal("over\rwritten"), "over\\x0Dwritten");
    EXPECT_EQ(arena::forTerminal(std::string(1'000'000, 'q'), 4), "qqqq... (1000000 bytes)");
}

// --- TextByteOrderMark ------------------------------------------------------------------------

TEST(TextByteOrderMark, SkippedAtTheStartOnly) {
    std::string text = "\xEF\xBB\xBFmode freeplay";
    EXPECT_TRUE(arena::skipByteOrderMark(text));
    EXPECT_EQ(text, "mode freeplay");
    EXPECT_FALSE(arena::skipByteOrderMark(text));
    std::string inside = "a\xEF\xBB\xBF";
    EXPECT_FALSE(arena::skipByteOrderMark(inside));
    EXPECT_EQ(inside, "a\xEF\xBB\xBF");
}

}  // namespace
