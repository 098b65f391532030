// `arena merge DIR... --out DIR`: the outputs of several folder runs (the shards of one list, run
// on several CI machines) joined into one: each scenario's folder copied in, one summary.json, one
// page and one JUnit file.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace arena {

struct MergeOptions {
    std::vector<std::string> folders;  // the folder runs' output folders (each with summary.json)
    std::string outDir;
    std::string junitPath;                 // empty: none
    std::vector<std::string> commandLine;  // the merge's own, for summary.json
    std::ostream* out = nullptr;           // what was written, the verdict
    std::ostream* err = nullptr;           // why it could not merge
    bool githubAnnotations = false;        // GITHUB_ACTIONS=true: the summary as a `::notice` too
};

// Exit status: 0 when every scenario of every folder run passed, 1 when one did not (or did not
// run), 2 when a folder is not a folder run's output or the outputs cannot be written.
int mergeFolderRuns(const MergeOptions& options);

}  // namespace arena
