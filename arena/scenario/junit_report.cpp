// JUnit XML from report.json files.
//
// Index
//  - xmlText     outside text made safe for an attribute or element of XML 1.0
//  - suiteXml    one scenario's testsuite: its checks, what went wrong outside them, its log
//  - junitXml    every suite in one <testsuites>
#include "arena/scenario/junit_report.h"

#include <filesystem>
#include <sstream>

#include <nlohmann/json.hpp>

#include "arena/base/text.h"

namespace arena {

namespace {

using Json = nlohmann::json;

std::string xmlText(const std::string& text) {
    // forTerminal leaves newlines and tabs and writes every other control character and every byte
    // that is not UTF-8 as text; XML also refuses the two non-characters U+FFFE and U+FFFF.
    const std::string safe = forTerminal(text);
    std::string out;
    out.reserve(safe.size() + 16);
    for (std::size_t i = 0; i < safe.size(); ++i) {
        const char c = safe[i];
        if (c == '\xEF' && i + 2 < safe.size() && safe[i + 1] == '\xBF' && (safe[i + 2] == '\xBE' || safe[i + 2] == '\xBF')) {
            out += safe[i + 2] == '\xBE' ? "\\u{FFFE}" : "\\u{FFFF}";
            i += 2;
            continue;
        }
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string str(const Json& j, const char* key) {
    return j.is_object() && j.contains(key) && j[key].is_string() ? j[key].get<std::string>() : std::string();
}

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
    const Json report = Json::parse(suite.reportText, nullptr, false);
    std::ostringstream body;
    Counts counts;
    double time = suite.seconds;
    std::string log;
    if (!report.is_object()) {
        testcase(body, counts, suite.name, "the run",
                 element("error", "the run left no report", "no readable report.json in " + suite.folder));
        ++counts.errors;
    } else {
        if (report.contains("wallSeconds") && report["wallSeconds"].is_number()) time = report["wallSeconds"].get<double>();
        const std::string status = str(report, "status");
        if (report.contains("expectations") && report["expectations"].is_array())
            for (const Json& check : report["expectations"]) {
                const std::string source = str(check, "step");
                const std::string name = "line " + std::to_string(check.value("line", 0)) + ": " + source;
                const std::string detail = str(check, "detail");
                std::string outcome, out;
                if (check.value("skipped", false)) {
                    outcome = "<skipped message=\"" + xmlText(detail) + "\"/>";
                    ++counts.skipped;
                } else if (!check.value("passed", false)) {
                    const bool step = str(check, "kind") == "step";
                    outcome = element(step ? "error" : "failure", detail, source + "\n" + detail);
                    ++(step ? counts.errors : counts.failures);
                }
                if (check.contains("golden") && check["golden"].is_object() && !check.value("passed", false))
                    for (const char* picture : {"actual", "expected", "diff"})
                        if (const std::string file = str(check["golden"], picture); !file.empty())
                            out += "[[ATTACHMENT|" + fs::absolute(fs::path(suite.folder) / file).lexically_normal().string() + "]]\n";
                testcase(body, counts, suite.name, name, outcome, out);
            }
        // What went wrong outside the checks: the run as a whole is an error.
        std::string problems;
        if (report.contains("problems") && report["problems"].is_array())
            for (const Json& p : report["problems"])
                if (p.is_string()) problems += p.get<std::string>() + "\n";
        if (status == "refused") problems += "the run was refused: " + str(report, "refused") + "\n";
        if (status != "finished" && status != "refused") problems += "the run did not finish (status \"" + status + "\")\n";
        if (report.contains("skipped") && report["skipped"].is_array() && !report["skipped"].empty())
            problems += std::to_string(report["skipped"].size()) + " steps were skipped\n";
        if (!problems.empty()) {
            testcase(body, counts, suite.name, "the run", element("error", problems.substr(0, problems.find('\n')), problems));
            ++counts.errors;
        }
        if (report.contains("timeline") && report["timeline"].is_array())
            for (const Json& e : report["timeline"]) {
                const std::string kind = str(e, "kind");
                if (kind != "log" && kind != "error" && kind != "command" && kind != "change") continue;
                const char* mark = kind == "error" ? ": error: " : kind == "command" ? "> " : kind == "change" ? ": set " : ": ";
                log += "[" + seconds(e.value("time", 0.0)) + " s] " + str(e, "by") + mark + str(e, "text") + "\n";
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
