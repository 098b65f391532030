// The `play` subcommand of the `arena` command: its options, and running it.
#pragma once

#include <CLI/CLI.hpp>

#include <string>
#include <vector>

#include "arena/language/scenario.h"
#include "arena/play/play.h"

namespace arena_cli {

struct PlayCommand {
    CLI::App* app = nullptr;
    arena::PlayOptions options;
    std::string size = "1920x1080";
    std::string scenarioPath;  // empty: a session for the person from the start
    arena::Scenario scenario;
    std::vector<std::string> modules;  // --module, each time it is given
};

// Adds `play` to the command line; `commandLine` is what a failed scenario's repeat command starts from.
void addPlayCommand(CLI::App& app, PlayCommand& play, std::vector<std::string> commandLine);
int runPlayCommand(PlayCommand& play);

}  // namespace arena_cli
