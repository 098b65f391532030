// Scenarios written in the test itself, run through the arena with the real module: the scenario
// tests' shared steps.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "arena/scenario/scenario_runner.h"

namespace test_support {

// Parses `script` (a parse error fails the test) and runs it with the built module.
inline arena::RunResult RunScript(const std::string& script, Vector2 size, double fps = 120.0) {
    arena::Scenario s;
    std::vector<std::string> errors;
    EXPECT_TRUE(arena::parseScenario(script, "test.scn", s, errors)) << (errors.empty() ? "" : errors[0]);
    arena::RunOptions o;
    o.size = size;
    o.fps = fps;
    o.modulePath = TREVANTO_MODULE_PATH;
    return arena::runScenario(s, o);
}

// The run ended well and every one of its expectations held.
inline void ExpectAllHeld(const arena::RunResult& r) {
    EXPECT_EQ(r.exitCode, 0) << r.error;
    EXPECT_FALSE(r.expectations.empty());
    for (const arena::ExpectResult& e : r.expectations)
        EXPECT_TRUE(e.passed) << "line " << e.line << ": " << e.source << " -- " << e.detail;
}

}  // namespace test_support
