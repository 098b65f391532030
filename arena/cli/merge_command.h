// The `merge` subcommand: joins the outputs of several folder runs (arena/scenario/folder_merge.h).
#pragma once

#include <CLI/CLI.hpp>

#include <string>
#include <vector>

#include "arena/scenario/folder_merge.h"

namespace arena_cli {

struct MergeCommand {
    CLI::App* app = nullptr;
    arena::MergeOptions options;
};

void addMergeCommand(CLI::App& app, MergeCommand& merge, std::vector<std::string> commandLine);
int runMergeCommand(MergeCommand& merge);

}  // namespace arena_cli
