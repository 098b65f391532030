// The `play` subcommand of the `arena` command: its options, and running it.
#pragma once

#include <CLI/CLI.hpp>

#include "arena/play/play.h"

namespace arena_cli {

struct PlayCommand {
    CLI::App* app = nullptr;
    arena::PlayOptions options;
    std::string size = "1920x1080";
};

// Adds `play` to the command line.
void addPlayCommand(CLI::App& app, PlayCommand& play);
int runPlayCommand(PlayCommand& play);

}  // namespace arena_cli
