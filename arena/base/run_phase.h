// The supervised run's child side: what the run is doing, kept where its parent can read it after
// the child has ended in any way (a signal, _exit, a kill at the time limit).
//
// Index
//  - publishPhasesTo  from now on every phase goes to this file (the parent names it)
//  - setPhase         "loading the module", "scenario line 3 (wait 1)", ...
//  - setFinished      the command is returning with this exit status; later ends are not its own
//  - publishWarning   a warning the report will hold, kept for a parent whose child ends first
//  - readPhase        the parent's reading of the file
//
// Without publishPhasesTo (an unsupervised process, the tests' own arenas) the calls do nothing.
//
// Traps:
//  - The file is written when the phase changes, never per frame or per plugin call: the cost is a
//    small write per scenario step.
//  - Module code may end the process at any moment, so each phase goes to the file at once (an
//    unbuffered stream, closed again); the parent reads it only once the child has ended.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace arena {

// The phase publishPhasesTo begins with, before the command has set one.
inline constexpr const char* kStartingPhase = "starting";

void publishPhasesTo(const std::string& file);
void setPhase(const std::string& phase);
void setFinished(int exitStatus);

// A warning of the run's (what a plugin changed of the process), as it is noted: should the process
// end before its report is written, the parent's report still holds it. Each is a line appended to
// FILE.warnings, so keep them few (each kind is noted once).
void publishWarning(const std::string& line);

// From a signal handler: one line that says whose fault ended the process ("the fault is in the
// memory of the unloaded module ..."), for the parent to add. Writes with system calls only.
void noteFault(const char* line);

struct PhaseRecord {
    std::string phase;                  // the last phase set; empty when none was
    std::optional<int> finishedWith;    // set by setFinished
    std::string fault;                  // noteFault's line; empty when none was noted
    std::vector<std::string> warnings;  // publishWarning's, in order
};
PhaseRecord readPhase(const std::string& file);

}  // namespace arena
