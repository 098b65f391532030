// The command lines a run hands on: to run it again, to watch it live, to accept its pictures as
// goldens, and the words a folder run's children get. All are built with CommandLine
// (session/command_line.h), so each option is written one way and numbers in one form.
#include "arena/scenario/scenario_runner.h"
#include "arena/session/command_line.h"

namespace arena {

std::string repeatCommand(const std::vector<std::string>& commandLine, const std::string& scenarioFile,
                          std::uint32_t seed) {
    CommandLine line = commandLine.empty() ? CommandLine({"arena", "run", scenarioFile}) : CommandLine(commandLine);
    return line.without("--seed").seed(seed).text();
}

std::string watchCommand(const RunOptions& options, const std::string& scenarioFile, std::uint32_t seed) {
    CommandLine line;
    line.word(options.commandLine.empty() ? "arena" : options.commandLine.front()).word("play").word(scenarioFile);
    return line.seed(seed).settings(options).text();
}

std::string acceptCommand(const RunOptions& options, const std::string& scenarioFile,
                          std::optional<std::uint32_t> seed) {
    std::string line = seed ? repeatCommand(options.commandLine, scenarioFile, *seed)
                            : CommandLine(options.commandLine).text();
    if (line.empty()) line = CommandLine({"arena", "run", scenarioFile}).text();
    return line + " --update-goldens";
}

std::vector<std::string> childRunWords(const RunOptions& options) {
    CommandLine line;
    // Unless the run named modules, each scenario runs with its own `module` lines (or the default).
    line.settings(options, options.modulesGiven);
    if (options.timeoutSeconds > 0.0) line.option("--timeout", options.timeoutSeconds);
    if (options.seed) line.seed(*options.seed);
    if (!options.goldensDir.empty()) line.option("--goldens", options.goldensDir);
    if (options.updateGoldens) line.word("--update-goldens");
    if (!options.echo) line.word("--quiet");
    if (options.video) {
        line.word("--video").option("--video-fps", options.videoFps);
        if (options.videoSize.X != 0 || options.videoSize.Y != 0)
            line.option("--video-size", sizeWord(options.videoSize));
    }
    return line.words();
}

}  // namespace arena
