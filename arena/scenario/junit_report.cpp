// JUnit XML from typed reports.
//
// Index
//  - xmlText     outside text made safe for an attribute or element of XML 1.0
//  - casesOf     one report's testcases: its checks, the refusal, what went wrong outside them
//  - suiteXml    one scenario's testsuite: the testcases' times, its log
//  - junitXml    every suite in one <testsuites>
#include "arena/scenario/junit_report.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>

#include "arena/base/text.h"
#include "arena/session/report_writer.h"

namespace arena {

namespace {

std::string xmlText(const std::string& text) { return markup(text); }

std::string seconds(double s) {
    std::ostringstream o;
    o.precision(3);
    o << std::fixed << s;
    return o.str();
}

struct Counts {
    int tests = 0, failures = 0, errors = 0, skipped = 0;
    long long ms = 0;  // the suite's time: its testcases' times added up
};

// One testcase as it will be written.
struct Case {
    std::string name;
    std::string outcome;  // empty (passed), or a whole <failure>/<error>/<skipped> element
    std::string out;      // its <system-out>
    double seconds = 0.0;
};

std::string element(const char* tag, const std::string& type, const std::string& message, const std::string& text) {
    return std::string("<") + tag + " type=\"" + xmlText(type) + "\" message=\"" + xmlText(message) + "\">" +
           xmlText(text) + "</" + tag + ">";
}

std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// A check's kind in its own words: "expect golden" for `expect golden NAME`, "wait" for a step.
std::string kindOf(const ExpectResult& check) {
    std::istringstream words(check.source);
    std::string first, second;
    words >> first >> second;
    return check.step || second.empty() ? first : first + " " + second;
}

// The testcases of one report: a check each, named by its own words (a repeat gets " (2)"), the
// line in its message; the refusal; what went wrong outside the checks.
std::vector<Case> casesOf(const Report& report, const std::string& folder) {
    namespace fs = std::filesystem;
    std::vector<Case> cases;
    std::map<std::string, int> seen;
    double checked = 0.0;
    for (const ExpectResult& check : report.expectations) {
        Case c;
        const std::string words = check.source.empty() ? "line " + std::to_string(check.line) : check.source;
        const int n = ++seen[words];
        c.name = n == 1 ? words : words + " (" + std::to_string(n) + ")";
        const std::string message = "line " + std::to_string(check.line) + ": " + check.detail;
        if (check.skipped) {
            c.outcome = "<skipped message=\"" + xmlText(message) + "\"/>";
        } else if (!check.passed) {
            c.outcome = element(check.step ? "error" : "failure", kindOf(check), message,
                                report.scenario + ":" + std::to_string(check.line) + ": " + check.source + "\n" +
                                    check.detail);
        }
        if (check.golden && !check.passed)
            for (const std::string* file : {&check.golden->actual, &check.golden->expected, &check.golden->diff})
                if (!file->empty())
                    c.out += "[[ATTACHMENT|" + fs::absolute(fs::path(folder) / *file).lexically_normal().string() +
                             "]]\n";
        // As the report prints them, so that the file is the same whether the report was read back.
        c.seconds = reporting::rounded(check.wallSeconds);
        checked += c.seconds;
        cases.push_back(std::move(c));
    }
    // The refusal itself: the scenario's file, line and words as the reader said them.
    if (report.status == ReportStatus::Refused) {
        const std::string why = report.refused.empty() ? "the run was refused" : report.refused;
        cases.push_back({"the run", element("error", "refused", firstLine(why), why), "", 0.0});
    }
    // What went wrong outside the checks: the run as a whole is an error. It takes the run's time
    // after its last check (unloading, the outputs).
    std::string problems;
    for (const std::string& p : report.problems) problems += p + "\n";
    const bool unfinished = report.status == ReportStatus::InProgress || report.status == ReportStatus::DidNotFinish;
    if (unfinished)
        problems += std::string("the run did not finish (status \"") + reportStatusWords(report.status) + "\")\n";
    if (!report.skipped.empty()) problems += std::to_string(report.skipped.size()) + " steps were skipped\n";
    if (!problems.empty())
        cases.push_back({"the run",
                         element("error", unfinished ? "did not finish" : "problem", firstLine(problems), problems), "",
                         report.ran ? std::max(0.0, reporting::rounded(report.wallSeconds) - checked) : 0.0});
    return cases;
}

std::string suiteXml(const JunitSuite& suite, Counts& total) {
    std::vector<Case> cases;
    std::string log, stamp;
    if (!suite.report) {
        cases.push_back(
            {"the run",
             element("error", "no report", "the run left no report", "no readable report.json in " + suite.folder), "",
             suite.seconds});
    } else {
        const Report& report = *suite.report;
        cases = casesOf(report, suite.folder);
        if (!report.startedAt.empty()) stamp += " timestamp=\"" + xmlText(report.startedAt) + "\"";
        if (!report.hostname.empty()) stamp += " hostname=\"" + xmlText(report.hostname) + "\"";
        for (const TimelineEvent& e : report.timeline) {
            const std::string& kind = e.kind;
            if (kind != "log" && kind != "error" && kind != "command" && kind != "change") continue;
            const char* mark = kind == "error"     ? ": error: "
                               : kind == "command" ? "> "
                               : kind == "change"  ? ": set "
                                                   : ": ";
            log += "[" + seconds(reporting::rounded(e.time)) + " s] " + e.by + mark + e.text + "\n";
        }
    }
    // Times in whole milliseconds of the running sum, so that the testcases add up to the suite
    // exactly as written.
    Counts counts;
    std::ostringstream body;
    double running = 0.0;
    for (const Case& c : cases) {
        const long long before = std::llround(running * 1000.0);
        running += std::max(0.0, c.seconds);
        const long long ms = std::llround(running * 1000.0) - before;
        counts.ms += ms;
        ++counts.tests;
        counts.failures += c.outcome.rfind("<failure", 0) == 0;
        counts.errors += c.outcome.rfind("<error", 0) == 0;
        counts.skipped += c.outcome.rfind("<skipped", 0) == 0;
        body << "    <testcase classname=\"" << xmlText(suite.name) << "\" name=\"" << xmlText(c.name) << "\" time=\""
             << seconds(static_cast<double>(ms) / 1000.0) << "\"";
        if (c.outcome.empty() && c.out.empty()) {
            body << "/>\n";
            continue;
        }
        body << ">\n";
        if (!c.outcome.empty()) body << "      " << c.outcome << "\n";
        if (!c.out.empty()) body << "      <system-out>" << xmlText(c.out) << "</system-out>\n";
        body << "    </testcase>\n";
    }
    total.tests += counts.tests;
    total.failures += counts.failures;
    total.errors += counts.errors;
    total.skipped += counts.skipped;
    total.ms += counts.ms;
    std::ostringstream xml;
    xml << "  <testsuite name=\"" << xmlText(suite.name) << "\" tests=\"" << counts.tests << "\" failures=\""
        << counts.failures << "\" errors=\"" << counts.errors << "\" skipped=\"" << counts.skipped << "\" time=\""
        << seconds(static_cast<double>(counts.ms) / 1000.0) << "\"" << stamp << ">\n"
        << body.str();
    if (!log.empty()) xml << "    <system-out>" << xmlText(log) << "</system-out>\n";
    xml << "  </testsuite>\n";
    return xml.str();
}

}  // namespace

std::string junitXml(const std::vector<JunitSuite>& suites) {
    Counts total;
    std::string body;
    for (const JunitSuite& suite : suites) body += suiteXml(suite, total);
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites name=\"arena\" tests=\"" +
           std::to_string(total.tests) + "\" failures=\"" + std::to_string(total.failures) + "\" errors=\"" +
           std::to_string(total.errors) + "\" time=\"" + seconds(static_cast<double>(total.ms) / 1000.0) + "\">\n" +
           body + "</testsuites>\n";
}

}  // namespace arena
