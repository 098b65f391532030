// Which scenarios a run plays: files and folders to scenario files (folders searched into their
// subfolders), those whose path matches --grep (or not --grep-invert), and one part of them for
// --shard I/N.
//
// Index
//  - ScenarioEntry, expandScenarios   inputs to scenario files, each with its folder name in OUT
//  - ScenarioSelection, selectScenarios   --grep, --grep-invert, --shard on top
#pragma once

#include <string>
#include <vector>

namespace arena {

struct ScenarioEntry {
    std::string path;  // the scenario file
    std::string name;  // its folder in OUT: the file's name without .scn, a suffix when names clash
};

// The scenarios the inputs name: a file as it is; a folder's *.scn files, searched into its
// subfolders, in name order of their paths (a folder named *.goldens holds pictures, not
// scenarios, and is not searched). False with why in *error for a missing input or a folder
// without scenarios.
bool expandScenarios(const std::vector<std::string>& inputs, std::vector<ScenarioEntry>& scenarios, std::string* error);

struct ScenarioSelection {
    std::string grep;           // ECMAScript; empty: every scenario
    std::string grepInvert;     // ECMAScript; empty: none left out
    int shard = 0, shards = 0;  // --shard I/N: the I-th (from 1) of N parts; 0/0: the whole list
};

// Empty when `text` is "I/N" with 1 <= I <= N <= 10000 (goes to `selection`), else why not.
std::string parseShard(const std::string& text, ScenarioSelection& selection);
// Empty when `regex` is an ECMAScript regular expression, else why not.
std::string regexProblem(const std::string& regex);

// expandScenarios, then the scenarios whose path matches `grep` and does not match `grepInvert`
// (the path with "/" between its folders, on Windows too),
// then the shard: the list cut into N runs of consecutive scenarios whose lengths differ by one at
// most, so that the same list always splits the same way whatever runs them. Folder names are
// given before the cut, so a scenario keeps its name in every shard. False with a line that says
// why in *error when an input is missing or nothing matches; an empty shard is not an error.
bool selectScenarios(const std::vector<std::string>& inputs, const ScenarioSelection& selection,
                     std::vector<ScenarioEntry>& scenarios, std::string* error);

}  // namespace arena
