// The `explore` subcommand of the `arena` command: random sessions of a plugin, checked after every
// step, the first failure shrunk (arena/scenario/explorer.h).
#pragma once

#include <CLI/CLI.hpp>

#include <optional>
#include <string>
#include <vector>

#include "arena/scenario/explorer.h"

namespace arena_cli {

struct ExploreCommand {
    CLI::App* app = nullptr;
    arena::ExploreOptions options;
    std::optional<std::uint32_t> seed;
};

void addExploreCommand(CLI::App& app, ExploreCommand& e, std::vector<std::string> commandLine);
// Exit status: 0 every session held, 1 a failure (shrunk into OUT/failing.scn), 2 bad input.
int runExploreCommand(ExploreCommand& e);

}  // namespace arena_cli
