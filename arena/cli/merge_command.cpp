// The `merge` subcommand.
#include "merge_command.h"

#include <iostream>

#include "arena/scenario/github_annotations.h"

namespace arena_cli {

// Registers a subcommand that joins folder-run outputs and, once the command line is parsed,
// passes its options to arena::mergeFolderRuns. CLI11 writes the parsed values straight into
// m.options, so m must stay alive and in place until the parse is over.
void addMergeCommand(CLI::App& app, MergeCommand& m, std::vector<std::string> commandLine) {
    m.options.commandLine = std::move(commandLine);
    CLI::App* merge = app.add_subcommand(
        "merge",
        "Join the outputs of several folder runs (the shards of one list) into one summary, page and JUnit file");
    m.app = merge;
    merge->add_option("DIR", m.options.folders, "a folder run's output folder (its --out), with its summary.json")
        ->required()
        ->type_name("");
    merge->add_option("--out", m.options.outDir, "where the joined summary.json, page and scenario folders go")
        ->required()
        ->type_name("DIR")
        ->check([](const std::string& dir) { return dir.empty() ? "needs a directory" : ""; });
    merge->add_option("--junit", m.options.junitPath, "also write one JUnit XML file of every scenario")
        ->type_name("FILE");
    merge->footer("Exit status: 0 when every scenario passed, 1 when one did not, 2 for bad input.");
}

int runMergeCommand(MergeCommand& m) {
    // The streams and the GitHub Actions flag are not command-line options, so they are filled in
    // just before the merge, whose return value becomes the exit status.
    m.options.out = &std::cout;
    m.options.err = &std::cerr;
    m.options.githubAnnotations = arena::underGithubActions();
    return arena::mergeFolderRuns(m.options);
}

}  // namespace arena_cli
