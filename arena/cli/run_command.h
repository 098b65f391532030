// The `run` subcommand of the `arena` command: its options, and running it.
#pragma once

#include <CLI/CLI.hpp>

#include <string>
#include <vector>

#include "arena/scenario/scenario_runner.h"

namespace arena_cli {

struct RunCommand {
    CLI::App* app = nullptr;
    arena::RunOptions options;
    std::string scenarioPath;
    std::string size = "1920x1080";
    bool quiet = false;
};

// Adds `run` to the command line; `commandLine` is recorded in the report.
void addRunCommand(CLI::App& app, RunCommand& run, std::vector<std::string> commandLine);
// Exit status: 0 every expectation held; 1 a check, step or write failed; 2 bad input.
int runRunCommand(RunCommand& run);

}  // namespace arena_cli
