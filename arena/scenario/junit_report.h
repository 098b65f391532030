// JUnit XML, the result format CI systems read, made from the reports of one run or of a folder run.
//
// Index
//  - JunitSuite   one scenario: its name, its folder and its report
//  - junitXml     <testsuites>, a <testsuite> per scenario, a <testcase> per check
//
// The mapping: a testcase per check, named by the check's own words (`expect golden practice-on`;
// a repeat within the suite gets " (2)"), its line in the message of what it found; its time the wall
// time the run spent since the check before, so that a suite's testcases add up to the suite's
// time. A check that failed is a <failure>, a step that failed an <error>, each with a `type` (the
// check's kind: "expect golden", "wait"); a check skipped on this system is <skipped>. A refused
// scenario's suite holds the refusal itself ("the run", type "refused": file, line and words); a run that did
// not finish (or left no report) and problems outside the checks (a plugin's errors, a lost output)
// are an <error> of "the run". Suites carry when the run began and on which machine (`timestamp`,
// `hostname`). The plugin's log goes in the suite's <system-out>, a failed golden's three pictures
// in its testcase's <system-out> as [[ATTACHMENT|/absolute/path]] lines, which CI attachment plugins
// pick up. Only what the Jenkins JUnit schema allows is written.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "arena/session/report.h"

namespace arena {

struct JunitSuite {
    std::string name;              // the scenario's name, as the suite is called
    std::string folder;            // its output folder: the report's picture names are relative to it
    std::optional<Report> report;  // none: the run left no report
    double seconds = 0.0;          // wall time, for a run without a report
};

// Text from plugins and scenarios is made safe for XML 1.0: characters XML cannot hold (controls,
// U+FFFE/FFFF) written as \xNN or \u{XXXX}, bytes that are not UTF-8 as U+FFFD, markup escaped.
std::string junitXml(const std::vector<JunitSuite>& suites);

}  // namespace arena
