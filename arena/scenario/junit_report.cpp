// JUnit XML from typed reports.
//
// Index
//  - xmlText     outside text made safe for an attribute or element of XML 1.0
//  - suiteXml    one scenario's testsuite: its checks, what went wrong outside them, its log
//  - junitXml    every suite in one <testsuites>
#include "arena/scenario/junit_report.h"

#include <filesystem>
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
};

// One <testcase>: `outcome` is empty (passed), or a whole <failure>/<error>/<skipped> element.
void testcase(std::ostringstream& body, Counts& counts, const std::string& suite, const std::string& name,
              const std::string& outcome, const std::string& out = {}) {
    ++counts.tests;
    body << "    <testcase classname=\"" << xmlText(suite) << "\" name=\"" << xmlText(name) << "\" time=\"0\"";
    if (outcome.empty() && out.empty()) {
        body << "/>\n";
        return;
    }
    body << ">\n";
    if (!outcome.empty()) body << "      " << outcome << "\n";
    if (!out.empty()) body << "      <system-out>" << xmlText(out) << "</system-out>\n";
    body << "    </testcase>\n";
}

std::string element(const char* tag, const std::string& message, const std::string& text) {
    return std::string("<") + tag + " message=\"" + xmlText(message) + "\">" + xmlText(text) + "</" + tag + ">";
}

std::string suiteXml(const JunitSuite& suite) {
    namespace fs = std::filesystem;
    std::ostringstream body;
    Counts counts;
    double time = suite.seconds;
    std::string log;
    if (!suite.report) {
        testcase(body, counts, suite.name, "the run",
                 element("error", "the run left no report", "no readable report.json in " + suite.folder));
        ++counts.errors;
    } else {
        const Report& report = *suite.report;
        if (report.ran) time = report.wallSeconds;
        for (const ExpectResult& check : report.expectations) {
            const std::string name = "line " + std::to_string(check.line) + ": " + check.source;
            std::string outcome, out;
            if (check.skipped) {
                outcome = "<skipped message=\"" + xmlText(check.detail) + "\"/>";
                ++counts.skipped;
            } else if (!check.passed) {
                outcome = element(check.step ? "error" : "failure", check.detail, check.source + "\n" + check.detail);
                ++(check.step ? counts.errors : counts.failures);
            }
            if (check.golden && !check.passed)
                for (const std::string* file : {&check.golden->actual, &check.golden->expected, &check.golden->diff})
                    if (!file->empty())
                        out += "[[ATTACHMENT|" + fs::absolute(fs::path(suite.folder) / *file).lexically_normal().string() + "]]\n";
            testcase(body, counts, suite.name, name, outcome, out);
        }
        // What went wrong outside the checks: the run as a whole is an error.
        std::string problems;
        for (const std::string& p : report.problems) problems += p + "\n";
        if (report.status == ReportStatus::Refused) problems += "the run was refused: " + report.refused + "\n";
        if (report.status == ReportStatus::InProgress || report.status == ReportStatus::DidNotFinish)
            problems += std::string("the run did not finish (status \"") + reportStatusWords(report.status) + "\")\n";
        if (!report.skipped.empty()) problems += std::to_string(report.skipped.size()) + " steps were skipped\n";
        if (!problems.empty()) {
            testcase(body, counts, suite.name, "the run", element("error", problems.substr(0, problems.find('\n')), problems));
            ++counts.errors;
        }
        for (const TimelineEvent& e : report.timeline) {
            const std::string& kind = e.kind;
            if (kind != "log" && kind != "error" && kind != "command" && kind != "change") continue;
            const char* mark = kind == "error" ? ": error: " : kind == "command" ? "> " : kind == "change" ? ": set " : ": ";
            log += "[" + seconds(reporting::rounded(e.time)) + " s] " + e.by + mark + e.text + "\n";
        }
    }
    std::ostringstream xml;
    xml << "  <testsuite name=\"" << xmlText(suite.name) << "\" tests=\"" << counts.tests << "\" failures=\""
        << counts.failures << "\" errors=\"" << counts.errors << "\" skipped=\"" << counts.skipped << "\" time=\""
        << seconds(time) << "\">\n"
        << body.str();
    if (!log.empty()) xml << "    <system-out>" << xmlText(log) << "</system-out>\n";
    xml << "  </testsuite>\n";
    return xml.str();
}

}  // namespace

std::string junitXml(const std::vector<JunitSuite>& suites) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites name=\"arena\">\n";
    for (const JunitSuite& suite : suites) xml += suiteXml(suite);
    return xml + "</testsuites>\n";
}

}  // namespace arena
