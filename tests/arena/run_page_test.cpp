// The run's page made from a report: what is failed comes first and links into the timeline, checks
// sit among the events where they ran, snapshots where they were taken, and nothing from a plugin
// or a scenario becomes markup or a link out of the folder.
//
// Index
//  - helpers                 a report as a run writes it, cut to what the page reads
//  - RunPage                 verdicts, counts, failures first, order, pictures, escaping, links
//  - FolderPage              the table of a folder run
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "arena/scenario/folder_summary.h"
#include "arena/scenario/run_page.h"
#include "support/temp_dir.h"

namespace {

using Json = nlohmann::ordered_json;

// --- helpers ------------------------------------------------------------------------------------

Json failedRun() {
    // The tests take this run and change single fields of it. Its `passed` and `exitCode` are set
    // by hand, not worked out from the expectations, so a test that alters one has to alter the
    // other.
    Json r;
    r["schemaVersion"] = 2;
    r["arena"] = {{"version", "1.1.0"}, {"imgui", "1.86"}};
    r["scenario"] = "arena/scenarios/shots.scn";
    r["module"] = "build/Trevanto.so";
    r["size"] = {1920, 1080};
    r["fps"] = 120;
    r["status"] = "finished";
    r["moduleSha256"] = "ab12";
    r["passed"] = false;
    r["exitCode"] = 1;
    r["seed"] = 7;
    r["seedFrom"] = "--seed";
    // The single quotes are here to be escaped: the page must show them as &#39;.
    r["repeat"] = "arena run shots.scn --out 'my out' --seed 7";
    r["frames"] = 600;
    r["time"] = 5.0;
    r["wallSeconds"] = 1.5;
    r["problems"] = Json::array();
    // The second file name climbs out of the run's folder, so the page must not link it.
    r["snapshots"] = Json::array({{{"name", "goal"}, {"file", "goal.png"}, {"time", 2.0}},
                                  {{"name", "away"}, {"file", "../outside.png"}, {"time", 4.0}}});
    r["expectations"] = Json::array(
        {{{"line", 3}, {"step", "expect goals 1"}, {"kind", "expect"}, {"time", 2.0}, {"passed", true}, {"detail", ""}},
         {{"line", 6},
          {"step", "expect target 3"},
          {"kind", "expect"},
          {"time", 4.0},
          {"passed", false},
          {"detail", "the outline shows quadrant 2"}}});
    r["skipped"] = Json::array();
    r["timeline"] = Json::array(
        {{{"time", 0.0}, {"kind", "log"}, {"line", 0}, {"by", "Shooting by Quon"}, {"text", "Plugin loaded!"}},
         {{"time", 2.0}, {"kind", "goal"}, {"line", 2}, {"quadrant", 1}, {"text", "goal in quadrant 1"}},
         {{"time", 2.0}, {"kind", "snapshot"}, {"line", 3}, {"text", "goal"}},
         {{"time", 2.0}, {"kind", "step"}, {"line", 4}, {"text", "wait 2"}},
         {{"time", 4.0}, {"kind", "snapshot"}, {"line", 5}, {"text", "away"}}});
    r["final"] = {{"variables", {{"goal_reset_time", 4000}, {"show_dot_on_ball", true}}}};
    return r;
}

// A text that cannot be read as a report falls back to an empty Report, so a page is made in that
// case too.
std::string page(const std::string& text) {
    return arena::runPageHtml(arena::readReport(text).value_or(arena::Report()));
}
// Goes through the JSON text, so the tests also cover readReport and not just the HTML.
std::string page(const Json& report) { return page(report.dump()); }

// Returns the first place of `what`. It uses EXPECT because ASSERT cannot be used in a function
// that returns a value; after a miss the test goes on with npos, the largest size_t, but is
// already marked as failed.
std::size_t at(const std::string& html, const std::string& what) {
    const std::size_t p = html.find(what);
    EXPECT_NE(p, std::string::npos) << "the page lacks " << what;
    return p;
}

// --- RunPage ------------------------------------------------------------------------------------

TEST(RunPage, VerdictCountsAndRepeatLineHead) {
    const std::string html = page(failedRun());
    at(html, "<h1 id=\"verdict\">FAILED");
    at(html, "data-checks=\"2\" data-passed=\"1\"");
    at(html, "1 of 2 checks passed");
    at(html, "<code id=\"repeat\">arena run shots.scn --out &#39;my out&#39; --seed 7</code>");
    at(html, "data-copy=\"repeat\"");
    at(html, "7 (--seed)");

    Json passed = failedRun();
    passed["passed"] = true;
    // Removes the failed check, which leaves a single passed one to match the flag set above.
    passed["expectations"].erase(1);
    EXPECT_NE(page(passed).find("<h1 id=\"verdict\">PASSED"), std::string::npos);
    EXPECT_EQ(page(passed).find("What failed"), std::string::npos) << "a passed run has no failures section";

    Json unfinished = failedRun();
    unfinished["status"] = "did not finish";
    // The braces make a list holding one problem.
    unfinished["problems"] = {"the module called exit(0) during a plugin call"};
    const std::string u = page(unfinished);
    at(u, "DID NOT FINISH");
    at(u, "the module called exit(0) during a plugin call");
}

TEST(RunPage, FailuresComeFirstAndLinkToTheirRowInTheTimeline) {
    const std::string html = page(failedRun());
    const std::size_t failures = at(html, "What failed");
    // The link is made from the check's index, its script line and its step. It must match the id
    // of the timeline row below, or the jump leads nowhere.
    const std::size_t link = at(html, "<a href=\"#check-1\">line 6: expect target 3</a>");
    const std::size_t timeline = at(html, "id=\"timeline\"");
    const std::size_t row = at(html, "<tr id=\"check-1\" class=\"check fail\"");
    EXPECT_LT(failures, timeline);
    EXPECT_LT(link, timeline);
    EXPECT_GT(row, timeline);
    EXPECT_EQ(html.find("href=\"#check-0\""), std::string::npos) << "a passed check is not listed as failed";
}

TEST(RunPage, ChecksSitWhereTheyRanAndSnapshotsShowTheirPictures) {
    const std::string html = page(failedRun());
    // expect goals 1 (line 3, 2.0 s) runs after the goal and the snapshot of line 3, before line 4.
    const std::size_t goal = at(html, "goal in quadrant 1");
    const std::size_t check = at(html, "<tr id=\"check-0\"");
    // The closing tag ties the match to the end of a table cell.
    const std::size_t wait = at(html, "wait 2</td>");
    EXPECT_LT(goal, check);
    EXPECT_LT(check, wait);
    at(html, "<a class=\"thumb\" href=\"goal.png\"><img src=\"goal.png\" alt=\"goal\" loading=\"lazy\"");
    // The quote after the name limits this to an attribute value ending in it; the name shown as
    // plain text would not fail the test.
    EXPECT_EQ(html.find("outside.png\""), std::string::npos) << "a file outside the folder is never linked";
    at(html, "<td class=\"x\">goal_reset_time</td><td class=\"x\">4000</td>");
}

TEST(RunPage, TextFromPluginsAndScenariosStaysText) {
    Json r = failedRun();
    const std::string hostile = "<script>document.title='owned'</script><img src=x onerror=alert(1)> \x1b[31m";
    r["timeline"].push_back({{"time", 4.5}, {"kind", "log"}, {"by", "<b>Evil</b>"}, {"text", hostile}});
    r["expectations"][1]["detail"] = hostile;
    // The quote and bracket would close an attribute and its tag if the scenario's name were
    // written unescaped.
    r["scenario"] = "a\"><script>x()</script>.scn";
    r["repeat"] = hostile;
    const std::string html = page(r);
    // The page has a script of its own, so the search includes the start of the hostile one.
    EXPECT_EQ(html.find("<script>document"), std::string::npos);
    EXPECT_EQ(html.find("<img src=x"), std::string::npos);
    EXPECT_EQ(html.find("<b>Evil"), std::string::npos);
    EXPECT_EQ(html.find("<script>x()"), std::string::npos);
    EXPECT_EQ(html.find('\x1b'), std::string::npos) << "control characters are shown, not sent";
    // Markup characters become entities, while the escape byte becomes the four visible characters
    // \x1B.
    at(html, "&lt;script&gt;document.title=&#39;owned&#39;&lt;/script&gt;&lt;img src=x onerror=alert(1)&gt; \\x1B[31m");
    at(html, "&lt;b&gt;Evil&lt;/b&gt;");
    // The page's own script is the only one, and it comes last.
    EXPECT_EQ(html.find("<script>"), html.rfind("<script>"));
}

TEST(RunPage, GoldenComparisonAndVideoWhenTheReportHasThem) {
    Json r = failedRun();
    // The comparison belongs to the failed check, whose three pictures must all appear as image
    // sources.
    r["expectations"][1]["golden"] = {{"expected", "goal.expected.png"},
                                      {"actual", "goal.png"},
                                      {"diff", "goal.diff.png"}};
    r["video"] = {{"file", "run.webm"}, {"fps", 30}, {"frames", 150}};
    const std::string html = page(r);
    for (const char* file : {"goal.expected.png", "goal.png", "goal.diff.png"}) at(html, std::string("src=\"") + file);
    at(html, "class=\"compare\"");
    at(html, "type=\"range\"");
    at(html, "<video src=\"run.webm\"");
    // Times are written with four decimals, so the 4.0 s of the report reads 4.0000.
    at(html, "data-t=\"4.0000\"");

    // Replaces the whole video entry; an absolute path is refused just as one that climbs out of
    // the folder, and no player is written.
    r["video"] = {{"file", "/etc/passwd"}};
    EXPECT_EQ(page(r).find("<video"), std::string::npos);
}

TEST(RunPage, WhateverTheReportHoldsThePageIsMade) {
    // The cases go from text that is no JSON, through a root of the wrong type, to fields of the
    // wrong type.
    for (const char* text :
         {"", "not json", "[]", "{\"expectations\": 3, \"timeline\": {\"a\": 1}}", "{\"seed\": \"x\"}"}) {
        // The explicit std::string picks the overload: a plain char pointer converts to Json just
        // as well, and the call would be ambiguous.
        const std::string html = page(std::string(text));
        EXPECT_NE(html.find("</html>"), std::string::npos) << text;
    }
}

// --- FolderPage ---------------------------------------------------------------------------------

TEST(FolderPage, EveryScenarioLinksToItsOwnPage) {
    Json summary;
    // The first entry gives its result as a verdict and the others as a `passed` flag, and both
    // forms count: one passed of three, so the folder as a whole failed.
    summary["scenarios"] = Json::array(
        {{{"name", "demo"},
          {"folder", "demo"},
          {"verdict", "PASSED"},
          {"checks", {{"passed", 21}, {"total", 21}}},
          {"wallSeconds", 12.5}},
         {{"name", "<x>"}, {"folder", "odd name#1"}, {"passed", false}, {"firstFailure", "line 3: expect goals 1"}},
         {{"name", "escape"}, {"folder", "../up"}, {"passed", false}}});
    test_support::TempDir dir;
    const std::string file = dir.file("summary.json");
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is read.
    std::ofstream(file) << summary.dump();
    const std::optional<arena::FolderSummary> read = arena::readSummaryFile(file, nullptr);
    ASSERT_TRUE(read.has_value());
    const std::string html = arena::folderPageHtml(*read);
    at(html, "FAILED<small>1 of 3 scenarios passed");
    at(html, "<a href=\"demo/index.html\">demo</a></td><td class=\"k\">PASSED</td><td class=\"n\">21 of 21</td>"
             "<td class=\"t\">12.5 s</td>");
    // The folder is encoded for a URL and the name for HTML. Left raw, the # would start a
    // fragment and cut the path short at "odd name".
    at(html, "<a href=\"odd%20name%231/index.html\">&lt;x&gt;</a>");
    at(html, "line 3: expect goals 1");
    // The scenario still counts among the three, but its folder outside the run's own appears
    // nowhere on the page.
    EXPECT_EQ(html.find("../up"), std::string::npos);
}

}  // namespace
