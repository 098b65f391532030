// JUnit files read back with expat, a strict XML parser that refuses anything that is not
// well-formed XML 1.0: the suites, their testcases and what each says. For the tests that run the
// `arena` command with --junit (the programs that include this link expat).
//
// Index
//  - Testcase, Suite, Junit   what the file holds
//  - ParseJunit               the file's text into them; wellFormed false (and why) when expat refuses it
#pragma once

#include <expat.h>

#include <map>
#include <string>
#include <vector>

namespace test_support {

struct Testcase {
    std::string name, outcome, message, text, out;  // outcome: "", "failure", "error", "skipped"
};
struct Suite {
    std::map<std::string, std::string> attributes;
    std::vector<Testcase> cases;
    std::string out;
};
struct Junit {
    bool wellFormed = false;
    std::string error;
    std::vector<Suite> suites;
};

inline Junit ParseJunit(const std::string& xml) {
    struct State {
        Junit j;
        std::vector<std::string> open;
        std::string text;
    } st;
    XML_Parser p = XML_ParserCreate("UTF-8");
    XML_SetUserData(p, &st);
    XML_SetElementHandler(
        p,
        [](void* data, const XML_Char* name, const XML_Char** attrs) {
            auto& s = *static_cast<State*>(data);
            const std::string n = name;
            std::map<std::string, std::string> a;
            for (int i = 0; attrs[i]; i += 2) a[attrs[i]] = attrs[i + 1];
            if (n == "testsuite") s.j.suites.push_back({a, {}, {}});
            if (n == "testcase" && !s.j.suites.empty()) s.j.suites.back().cases.push_back({a["name"], "", "", "", ""});
            if ((n == "failure" || n == "error" || n == "skipped") && !s.j.suites.empty() &&
                !s.j.suites.back().cases.empty()) {
                s.j.suites.back().cases.back().outcome = n;
                s.j.suites.back().cases.back().message = a["message"];
            }
            s.open.push_back(n);
            s.text.clear();
        },
        [](void* data, const XML_Char* name) {
            auto& s = *static_cast<State*>(data);
            const std::string n = name;
            s.open.pop_back();
            if (!s.j.suites.empty()) {
                Suite& suite = s.j.suites.back();
                if (n == "system-out" && !s.open.empty() && s.open.back() == "testsuite") suite.out = s.text;
                if (n == "system-out" && !s.open.empty() && s.open.back() == "testcase")
                    suite.cases.back().out = s.text;
                if ((n == "failure" || n == "error") && !suite.cases.empty()) suite.cases.back().text = s.text;
            }
            s.text.clear();
        });
    XML_SetCharacterDataHandler(p, [](void* data, const XML_Char* text, int length) {
        static_cast<State*>(data)->text.append(text, static_cast<std::size_t>(length));
    });
    st.j.wellFormed = XML_Parse(p, xml.data(), static_cast<int>(xml.size()), 1) == XML_STATUS_OK;
    if (!st.j.wellFormed)
        st.j.error = std::string(XML_ErrorString(XML_GetErrorCode(p))) + " at line " +
                     std::to_string(XML_GetCurrentLineNumber(p));
    XML_ParserFree(p);
    return st.j;
}

}  // namespace test_support
