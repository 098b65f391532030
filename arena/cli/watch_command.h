// `arena run SCENARIO|FOLDER --watch`: a loop for authors. Runs, then waits for a change of the
// module file, of a scenario it ran or of that scenario's goldens, says which, and runs again: every
// scenario when the module changed, else only the scenarios that changed. Ctrl-C (SIGINT) or SIGTERM
// while it waits ends it with the last run's exit status.
//
// Each run is the command's own: one scenario is a supervised run as without --watch; a folder is a
// folder run (a process per scenario) of the scenarios that changed. Nothing of a module is loaded
// into the watching process, so a rebuilt module is loaded afresh by the next run.
#pragma once

#include <string>
#include <vector>

#include "run_command.h"

namespace arena_cli {

// `args`: the command line as typed. The exit status of the last run.
int watchRunCommand(const std::vector<std::string>& args, RunCommand& run);

}  // namespace arena_cli
