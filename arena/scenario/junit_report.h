// JUnit XML, the result format CI systems read, made from the reports of one run or of a folder run.
//
// Index
//  - JunitSuite   one scenario: its name, its folder and its report
//  - junitXml     <testsuites>, a <testsuite> per scenario, a <testcase> per check
//
// The mapping: a check that failed is a <failure> with its message; a step that failed, a run that
// did not finish (or was refused, or left no report) and problems outside the checks (a plugin's
// errors, a lost output) are <error>s; a check skipped on this system is <skipped>. The plugin's log
// goes in the suite's <system-out>, a failed golden's three pictures in its testcase's <system-out>
// as [[ATTACHMENT|/absolute/path]] lines, which CI attachment plugins pick up.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "arena/session/report.h"

namespace arena {

struct JunitSuite {
    std::string name;        // the scenario's name, as the suite is called
    std::string folder;      // its output folder: the report's picture names are relative to it
    std::optional<Report> report;  // none: the run left no report
    double seconds = 0.0;    // wall time, for a run without a report
};

// Text from plugins and scenarios is made safe for XML 1.0: characters XML cannot hold (controls,
// U+FFFE/FFFF) written as \xNN or \u{XXXX}, bytes that are not UTF-8 as U+FFFD, markup escaped.
std::string junitXml(const std::vector<JunitSuite>& suites);

}  // namespace arena
