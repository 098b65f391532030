// The rules of the Jenkins JUnit schema (the xunit plugin's junit-10.xsd), written as checks on a
// JUnit file read with expat: which elements, in which order, with which attributes (required,
// allowed, their types), and what CI readers further rely on: a suite's counts are its testcases',
// its time their times added up, and names are unique within a suite.
//
// Index
//  - JenkinsSchemaProblems   every rule the file breaks, one line each (empty: none)
#pragma once

#include <expat.h>

#include <cmath>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace test_support {

namespace junit_schema {

// One element of the parsed file. Each node owns its children through unique_ptr, so a node keeps
// its address when its parent's vector grows; the bare parent pointer and the parser's current
// position rely on that.
struct Node {
    std::string name;
    std::map<std::string, std::string> attributes;
    std::vector<std::unique_ptr<Node>> children;
    std::string text;
    Node* parent = nullptr;
};

// What the schema says of one element name. The table in rules() fills the fields by position:
// required attributes, allowed attributes, children, textOnly.
struct Rule {
    std::set<std::string> required, allowed;  // allowed includes required
    // Children in this order, each with at most `most` of it (0: any number).
    std::vector<std::pair<std::string, int>> children;
    // When set, any child element is a problem. Such rules also list no children.
    bool textOnly = false;
};

// Built on the first call and kept for the life of the program, so references into the table stay
// valid throughout the recursion in check.
inline const std::map<std::string, Rule>& rules() {
    static const std::map<std::string, Rule> r = {
        {"testsuites", {{}, {"name", "time", "tests", "failures", "disabled", "errors"}, {{"testsuite", 0}}, false}},
        {"testsuite",
         {{"name", "tests"},
          {"name", "tests", "failures", "errors", "time", "disabled", "skipped", "timestamp", "hostname", "id",
           "package"},
          {{"properties", 1}, {"testcase", 0}, {"system-out", 1}, {"system-err", 1}},
          false}},
        {"properties", {{}, {}, {{"property", 0}}, false}},
        {"property", {{"name", "value"}, {"name", "value"}, {}, true}},
        {"testcase",
         {{"name"},
          {"name", "assertions", "time", "classname", "status"},
          {{"skipped", 1}, {"error", 0}, {"failure", 0}, {"system-out", 0}, {"system-err", 0}},
          false}},
        {"failure", {{}, {"type", "message"}, {}, true}},
        {"error", {{}, {"type", "message"}, {}, true}},
        {"skipped", {{}, {"message"}, {}, true}},
        {"system-out", {{}, {}, {}, true}},
        {"system-err", {{}, {}, {}, true}},
    };
    return r;
}

// regex_match must cover the whole value, so "", "-1" and "3 " are refused.
inline bool isCount(const std::string& v) { return std::regex_match(v, std::regex("[0-9]+")); }
// Plain decimals only: "2" and "0.125" pass, "1.", ".5" and "1e3" do not.
inline bool isTime(const std::string& v) { return std::regex_match(v, std::regex("[0-9]+(\\.[0-9]+)?")); }
// Checks the shape, not the ranges, and takes neither a fraction of a second nor a zone suffix.
inline bool isTimestamp(const std::string& v) {
    return std::regex_match(v, std::regex("[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}"));
}

// Appends the problems of `n` and, by recursion, of its children. Most broken rules don't stop the
// check, so one run reports several at once.
inline void check(const Node& n, std::vector<std::string>& problems) {
    const std::string where = "<" + n.name +
                              (n.attributes.count("name") ? " name=\"" + n.attributes.at("name") + "\"" : "") + ">";
    const auto rule = rules().find(n.name);
    // Without a rule there is nothing to hold its attributes or children against, so the descent
    // ends here.
    if (rule == rules().end()) {
        problems.push_back(where + ": not an element of the schema");
        return;
    }
    const Rule& r = rule->second;
    for (const std::string& a : r.required)
        if (!n.attributes.count(a)) problems.push_back(where + ": lacks the required attribute " + a);
    for (const auto& [a, v] : n.attributes) {
        if (!r.allowed.count(a) && !r.required.count(a))
            problems.push_back(where + ": attribute " + a + " is not allowed");
        // These names mean a count on whichever element carries them, so the test needs no element
        // name.
        if ((a == "tests" || a == "failures" || a == "errors" || a == "skipped" || a == "disabled") && !isCount(v))
            problems.push_back(where + ": " + a + "=\"" + v + "\" is not a count");
        if (a == "time" && !isTime(v)) problems.push_back(where + ": time=\"" + v + "\" is not a number of seconds");
        if (a == "timestamp" && !isTimestamp(v))
            problems.push_back(where + ": timestamp=\"" + v + "\" is not ISO 8601");
    }
    if (r.textOnly && !n.children.empty()) problems.push_back(where + ": holds elements; only text is allowed");
    // Children in the schema's order, each no more often than it allows.
    std::size_t slot = 0;
    // Counts only the children whose rule sets a limit; the short-circuit below skips the others.
    std::map<std::string, int> seen;
    for (const auto& c : n.children) {
        while (slot < r.children.size() && r.children[slot].first != c->name) ++slot;
        // `slot` only moves forward and stays put on a repeat. In a testsuite, testcase, testcase,
        // system-out moves it to 1, 1, 2; a further testcase finds no match from 2 on and ends up
        // here. With `slot` at the end every later child would fail too, so the loop stops after
        // one report.
        if (slot == r.children.size()) {
            problems.push_back(where + ": <" + c->name + "> is not allowed here, or out of order");
            break;
        }
        if (r.children[slot].second && ++seen[c->name] > r.children[slot].second)
            problems.push_back(where + ": more than " + std::to_string(r.children[slot].second) + " <" + c->name + ">");
        // Runs before the totals below, whose attributes["name"] adds an empty name to a testcase
        // that has none; the missing attribute has been reported by then.
        check(*c, problems);
    }
    if (n.name == "testsuite") {
        int tests = 0, failures = 0, errors = 0, skipped = 0;
        // Times are added as whole milliseconds, since sums of doubles drift: 0.1 and 0.2 give 100
        // + 200 = 300, which equals a suite time of "0.3".
        long long ms = 0;
        std::set<std::string> names;
        for (const auto& c : n.children) {
            if (c->name != "testcase") continue;
            ++tests;
            if (!names.insert(c->attributes["name"]).second)
                problems.push_back(where + ": two testcases are named \"" + c->attributes["name"] + "\"");
            // isTime comes first because std::stod throws on text that is no number. A testcase
            // without a usable time adds nothing.
            if (c->attributes.count("time") && isTime(c->attributes["time"]))
                ms += std::llround(std::stod(c->attributes["time"]) * 1000.0);
            for (const auto& o : c->children) {
                // Counts elements, not testcases: a testcase holding two failures adds 2.
                failures += o->name == "failure";
                errors += o->name == "error";
                skipped += o->name == "skipped";
            }
        }
        // Compares as text, so "03" does not match a count of 3. An absent attribute passes here;
        // the required ones were dealt with above.
        const auto says = [&](const char* a, int count) {
            if (n.attributes.count(a) && n.attributes.at(a) != std::to_string(count))
                problems.push_back(where + ": " + a + "=\"" + n.attributes.at(a) + "\" but it holds " +
                                   std::to_string(count));
        };
        says("tests", tests);
        says("failures", failures);
        says("errors", errors);
        says("skipped", skipped);
        if (n.attributes.count("time") && isTime(n.attributes.at("time")) &&
            std::llround(std::stod(n.attributes.at("time")) * 1000.0) != ms)
            problems.push_back(where + ": time=\"" + n.attributes.at("time") +
                               "\" is not its testcases' times added up (" + std::to_string(ms) + " ms)");
    }
}

}  // namespace junit_schema

// Works in two steps: expat's callbacks build a tree of Nodes, then check walks it from the root.
inline std::vector<std::string> JenkinsSchemaProblems(const std::string& xml) {
    using junit_schema::Node;
    // The handlers are captureless lambdas, as expat takes plain function pointers; they reach
    // this state through the user data pointer. `at` is the innermost open element, null outside
    // the root.
    struct State {
        std::unique_ptr<Node> root;
        Node* at = nullptr;
    } st;
    XML_Parser p = XML_ParserCreate("UTF-8");
    XML_SetUserData(p, &st);
    XML_SetElementHandler(
        p,
        [](void* data, const XML_Char* name, const XML_Char** attrs) {
            auto& s = *static_cast<State*>(data);
            auto node = std::make_unique<Node>();
            node->name = name;
            // expat passes names and values alternately, ended by a null: name, value, name,
            // value, null.
            for (int i = 0; attrs[i]; i += 2) node->attributes[attrs[i]] = attrs[i + 1];
            node->parent = s.at;
            // Taken before the move below, which leaves `node` empty.
            Node* raw = node.get();
            if (s.at) s.at->children.push_back(std::move(node));
            else s.root = std::move(node);
            s.at = raw;
        },
        [](void* data, const XML_Char*) {
            auto& s = *static_cast<State*>(data);
            // Closing the root sets this back to null.
            s.at = s.at->parent;
        });
    XML_SetCharacterDataHandler(p, [](void* data, const XML_Char* text, int length) {
        auto& s = *static_cast<State*>(data);
        // Appends, because expat may deliver one run of text in several calls.
        if (s.at) s.at->text.append(text, static_cast<std::size_t>(length));
    });
    std::vector<std::string> problems;
    // The last argument marks this as the final piece, so a file that stops halfway is an error.
    // The error code and line must be read before the parser is freed.
    if (XML_Parse(p, xml.data(), static_cast<int>(xml.size()), 1) != XML_STATUS_OK)
        problems.push_back(std::string("not well-formed XML: ") + XML_ErrorString(XML_GetErrorCode(p)) + " at line " +
                           std::to_string(XML_GetCurrentLineNumber(p)));
    XML_ParserFree(p);
    // After a parse error the tree may be partial, and checking it would add misleading problems.
    if (!problems.empty()) return problems;
    // check would accept any element it has a rule for, such as a lone testcase, so the root's
    // name is tested here.
    if (!st.root || (st.root->name != "testsuites" && st.root->name != "testsuite"))
        return {"the root is not <testsuites> or <testsuite>"};
    junit_schema::check(*st.root, problems);
    return problems;
}

}  // namespace test_support
