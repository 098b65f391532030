// Folders of scenarios: `arena run DIR extra.scn --out OUT -j N` runs every scenario in a process of
// its own (a module's state must not carry over from one to the next), N at once, each into
// OUT/<scenario name>/, and sums them up in OUT/summary.json (and --junit).
//
// Index
//  - FolderRunOptions   what the folder run needs: the scenarios, where, how many at once, the
//                       options every child gets
//  - runFolder          start, watch and sum up the children; the exit status
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "arena/scenario/scenario_selection.h"

namespace arena {

struct FolderRunOptions {
    std::vector<std::string> inputs;  // scenario files and folders of them, as given
    ScenarioSelection selection;      // --grep, --grep-invert, --shard
    std::string outDir;               // OUT: a folder per scenario, summary.json
    int jobs = 1;                     // children at once
    std::vector<std::string>
        childOptions;             // words every `arena run` child gets after SCENARIO --out DIR (childRunWords)
    double timeoutSeconds = 0.0;  // each child's own --timeout; the parent ends a child that
                                  // outlives it by far (0: none)
    std::string junitPath;        // empty: none
    std::vector<std::string> commandLine;  // the folder run's own, for summary.json
    std::ostream* out = nullptr;           // a line per finished scenario, the summary
    std::ostream* err = nullptr;           // refusals
    bool terminal = false;                 // `out` is a terminal: a progress line too
    bool quiet = false;                    // only the verdict, the outputs, the failures
    bool githubAnnotations = false;        // GITHUB_ACTIONS=true: failures and the summary as workflow commands
};

// Runs every scenario as a child `arena run` (this program's own executable). Exit status: 0 when
// every scenario passed, 1 when one did not, 2 for bad inputs. SIGINT or SIGTERM stops the
// children, writes what finished, and ends the process as that signal does.
int runFolder(const FolderRunOptions& options);

}  // namespace arena
