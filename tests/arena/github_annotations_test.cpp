// GitHub Actions' workflow commands for a report: one line each whatever the texts hold, the
// properties' separators escaped, a refusal's lines on their own lines of the scenario.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "arena/scenario/github_annotations.h"

namespace {

// Four entries go in and three commands are expected out: the expectation that passed yields none,
// the two others and the problem yield one each, in that order.
arena::Report failedRun() {
    arena::Report r;
    r.scenario = "suite/shots.scn";
    arena::ExpectResult held;
    held.line = 3;
    held.source = "expect goals 0";
    held.passed = true;
    // Neither this one nor the golden one sets passed; both are expected as errors, so the default
    // has to mean not passed.
    arena::ExpectResult failed;
    failed.line = 7;
    failed.source = "expect text \"a, b: c\"";
    // One text holds a percent sign, a newline and a carriage return, and each comes out
    // differently: %25, %0A and a visible \x0D. The percent sign has to be escaped before the
    // newline, or the % of %0A would itself become %25.
    failed.detail = "100% wrong\nsecond line\r";
    arena::ExpectResult golden;
    golden.line = 9;
    golden.source = "expect golden shot";
    golden.detail = "12 pixels differ";
    // The optional needs a value before diff can be set through the arrow.
    golden.golden = arena::GoldenResult{};
    golden.golden->diff = "shot.diff.png";
    r.expectations = {held, failed, golden};
    r.problems = {"Shooting by Quon: A drawable threw: boom"};
    return r;
}

TEST(GithubAnnotations, EachFailureIsOneCommandOnItsLine) {
    const std::vector<std::string> lines = arena::errorAnnotations(failedRun(), "out");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0],
              "::error file=suite/shots.scn,line=7,title=expect text \"a%2C b%3A c\"::100%25 wrong%0Asecond line\\x0D")
        << "a carriage return is shown, as on a terminal";
    EXPECT_EQ(
        lines[1],
        "::error file=suite/shots.scn,line=9,title=expect golden shot::12 pixels differ (difference: out/shot.diff.png)");
    // The problem carries no line, so the property is left out. Its colons stay as they are
    // because only property values have their separators escaped.
    EXPECT_EQ(lines[2], "::error file=suite/shots.scn,title=the run::Shooting by Quon: A drawable threw: boom");
    for (const std::string& l : lines) EXPECT_EQ(l.find('\n'), std::string::npos) << l;
}

TEST(GithubAnnotations, ARefusalPointsAtEachLineTheReaderRefused) {
    arena::Report r;
    r.scenario = "bad.scn";
    r.status = arena::ReportStatus::Refused;
    // The first two lines start with the scenario and a number, which move into file and line and
    // leave the message; the third has no such prefix and is kept whole.
    r.refused = "bad.scn:2: unknown step \"jump\"\nbad.scn:14: expect needs a value\nCannot load m.so: no such file";
    const std::vector<std::string> lines = arena::errorAnnotations(r, "out");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "::error file=bad.scn,line=2,title=refused::unknown step \"jump\"");
    EXPECT_EQ(lines[1], "::error file=bad.scn,line=14,title=refused::expect needs a value");
    EXPECT_EQ(lines[2], "::error file=bad.scn,title=refused::Cannot load m.so: no such file");
    EXPECT_EQ(arena::noticeAnnotation("arena run: PASSED", "8 of 8, 100%"),
              "::notice title=arena run%3A PASSED::8 of 8, 100%25");
}

}  // namespace
