// GitHub Actions' workflow commands for a run's results: under GITHUB_ACTIONS=true a failed check
// is also a `::error file=SCENARIO,line=LINE,title=...::MESSAGE` line, which GitHub shows beside
// the scenario's line in the diff view, and a folder run's summary a `::notice`, as GitHub's own
// runners' reporters do.
//
// Index
//  - underGithubActions   whether the environment says so
//  - errorAnnotations     a report's failed checks and problems, one command each
//  - noticeAnnotation     a line of summary
#pragma once

#include <string>
#include <vector>

#include "arena/session/report.h"

namespace arena {

// GITHUB_ACTIONS is "true" in every step of a GitHub Actions job.
bool underGithubActions();

// The commands for `report`'s failures: each failed check or step with its scenario line (a failed
// golden's difference picture named in the message, in `outDir`), each problem outside the checks
// and a refusal on the scenario as a whole. Paths under the current folder are given relative to
// it, as GitHub finds files from the checkout.
std::vector<std::string> errorAnnotations(const Report& report, const std::string& outDir);

// `::notice title=TITLE::MESSAGE`
std::string noticeAnnotation(const std::string& title, const std::string& message);

}  // namespace arena
