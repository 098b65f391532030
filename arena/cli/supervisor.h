// `arena run` supervised: the command starts a copy of itself for the run and watches it. The
// parent owns the verdict: it ends the run at its --timeout whatever the child is doing (loading a
// module, a frame, writing the report, blocked on a full pipe), and a child that ends in any other
// way than returning from its command (a signal, _exit, exit() from module code) leaves a report
// that says "did not finish", a line on stderr that says what ended it and during what, and a
// non-zero exit status.
//
// Index
//  - takeChildWords  the words that make a process the supervised child, taken off its command line
//  - superviseRun    the parent: start the child, wait with the time limit, the verdict
#pragma once

#include <string>
#include <vector>

#include "run_command.h"

namespace arena_cli {

// When `args` (the process's command line) is a supervised child's, removes the words the parent
// added, so that the rest reads exactly as the command line the user typed, and returns the file the
// child publishes its phases to (arena/core/run_phase.h). Empty for any other command line.
std::string takeChildWords(std::vector<std::string>& args);

// Runs `arena run` in a child process with the same command line (`args`, as typed); returns the
// exit status: the child's own when it finished, 1 when it did not.
int superviseRun(const std::vector<std::string>& args, const RunCommand& run);

}  // namespace arena_cli
