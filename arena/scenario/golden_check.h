// Golden pictures: `expect golden NAME` compares a snapshot with the committed picture NAME.png in
// the scenario's goldens folder; `--update-goldens` writes this run's picture there instead.
//
// Index
//  - goldensFolder   where a scenario's goldens live: --goldens DIR, else SCENARIO.goldens/ beside it
//  - (ScriptDriver::checkGolden in golden_check.cpp: the check itself, declared in scenario_run.h)
//
// A golden is only ever written by --update-goldens, only inside the goldens folder, and never over
// something that is not a picture (a folder, a file that is not a PNG): that is the user's to remove.
#pragma once

#include <string>

#include "arena/scenario/scenario_runner.h"

namespace arena {

// "arena/scenarios/demo.scn" -> "arena/scenarios/demo.goldens" (a name without ".scn" keeps it
// whole: "checks" -> "checks.goldens"), unless options.goldensDir names another folder.
std::string goldensFolder(const std::string& scenarioFile, const RunOptions& options);

}  // namespace arena
