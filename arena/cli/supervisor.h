// `arena run` and `arena play` supervised: the command starts a copy of itself for the run or the
// session and watches it. The parent owns the verdict: it ends the child at its time limit whatever
// the child is doing (loading a module, a frame, writing the report, blocked on a full pipe), and a
// child that ends in any other way than returning from its command (a signal, kill -9, _exit, exit()
// from module code) leaves a report that says "did not finish", a line on stderr that says what
// ended it and during what, and a non-zero exit status.
//
// Index
//  - takeChildWords  the words that make a process the supervised child, taken off its command line
//  - superviseRun    `arena run`: its --timeout, its report in --out
//  - supervisePlay   `arena play`: its --exit-after, its --report; signals passed on to the session
#pragma once

#include <string>
#include <vector>

#include "play_command.h"
#include "run_command.h"

namespace arena_cli {

// When `args` (the process's command line) is a supervised child's, removes the words the parent
// added, so that the rest reads exactly as the command line the user typed, and returns the file the
// child publishes its phases to (arena/core/run_phase.h). Empty for any other command line.
std::string takeChildWords(std::vector<std::string>& args);

// Runs `arena run` in a child process with the same command line (`args`, as typed); returns the
// exit status: the child's own when it finished, 1 when it did not.
int superviseRun(const std::vector<std::string>& args, const RunCommand& run);

// The same for `arena play`. The session's child has a process group of its own: a terminal's
// Ctrl-C reaches this parent alone, which passes every SIGTERM and SIGINT on, once, so the session
// ends as an unsupervised one would (a second signal ends it at once).
int supervisePlay(const std::vector<std::string>& args, const PlayCommand& play);

}  // namespace arena_cli
