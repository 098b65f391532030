// The `run` subcommand of the `arena` command: its options, and running it.
#pragma once

#include <CLI/CLI.hpp>

#include <iostream>
#include <string>
#include <vector>

#include "arena/scenario/folder_run.h"
#include "arena/scenario/scenario_runner.h"
#include "arena/scenario/scenario_selection.h"

namespace arena_cli {

struct RunCommand {
    CLI::App* app = nullptr;
    arena::RunOptions options;
    std::vector<std::string> scenarioPaths;  // one file: a run as always; more, or a folder: a folder run
    int jobs = 0;                            // -j N for a folder run; 0: the number of cores
    std::string size = "1920x1080";
    std::string videoSize;
    bool quiet = false;
    std::string junitPath;               // --junit FILE: the results as JUnit XML, for CI
    bool list = false;                   // --list: print the scenarios the run would play, run none
    bool watch = false;                  // --watch: run again when the module or a scenario changes (watch_command.h)
    arena::ScenarioSelection selection;  // --grep, --grep-invert, --shard
    std::vector<std::string> modules;    // --module, each time it is given
};

// Adds `run` to the command line; `commandLine` is recorded in the report.
void addRunCommand(CLI::App& app, RunCommand& run, std::vector<std::string> commandLine);
// Whether the command names several scenarios, a folder of them or a shard (each scenario then runs
// in its own process).
bool isFolderRun(const RunCommand& run);
// The folder run's options for the scenarios `r` names (all of them: the caller may narrow the inputs).
arena::FolderRunOptions folderRunOptions(const RunCommand& r);
// Exit status: 0 every expectation held (a folder run: every scenario passed); 1 a check, step or
// write failed (a scenario failed); 2 bad input.
int runRunCommand(RunCommand& run);
}  // namespace arena_cli
