// Option checks that `arena run` and `arena play` share.
#include "options.h"

#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>

#include "arena/base/random_device.h"
#include "arena/base/text.h"

namespace arena_cli {

// Holds the option checks, option groups and path helpers that the subcommands share. A check
// returns an empty string to accept its text and a message to refuse it. Most session options are
// bound directly to the settings, but modules are collected in a list that takeModules has to
// apply after the parse; findScenario and makeAbsolute belong to that later stage too. parseSize
// leaves `size` untouched when it refuses.
std::string parseSize(const std::string& text, Vector2& size) {
    int w = 0, h = 0;
    char x = 0, extra = 0;
    // Exactly three fields must be filled: "1920x1080" gives 3, "1920" gives 1, and "1920x1080p"
    // gives 4 because `extra` takes the trailing letter.
    if (std::sscanf(text.c_str(), "%d%c%d%c", &w, &x, &h, &extra) != 3 || (x != 'x' && x != 'X') || w < 64 || h < 64 ||
        w > 8192 || h > 8192)
        return "must be WxH with each side 64 to 8192, not \"" + arena::visible(text) + "\"";
    size = {w, h};
    return {};
}

namespace {

// Why `text` is not a number within [min, max] (above min when `aboveMin`), or empty. NaN and
// infinities are not numbers here: no limit or rate can be one.
std::string numberProblem(const std::string& text, double min, double max, bool aboveMin) {
    double v = 0.0;
    std::size_t used = 0;
    try {
        v = std::stod(text, &used);
    } catch (const std::exception&) {
        // stod throws both for text without a number and for a value beyond a double's range, such
        // as 1e999; both are reported as not a number.
        used = 0;
    }
    // stod stops at the first character it cannot use, so "60fps" leaves `used` at 2 of 5 and is
    // refused. It also reads "nan" and "inf", which is why isfinite is needed.
    if (used == 0 || used != text.size() || !std::isfinite(v))
        return "must be a number, not \"" + arena::visible(text) + "\"";
    // With a lower limit of 0, positiveNumber refuses 0 and numberFrom accepts it; the upper limit
    // is allowed in both.
    if (aboveMin ? !(v > min && v <= max) : !(v >= min && v <= max))
        return std::string("must be ") + (aboveMin ? "above " : "from ") + CLI::detail::to_string(min) + " to " +
               CLI::detail::to_string(max) + ", not " + arena::visible(text);
    return {};
}

}  // namespace

CLI::Validator numberFrom(double min, double max) {
    return CLI::Validator([min, max](std::string& text) { return numberProblem(text, min, max, false); }, "");
}

CLI::Validator positiveNumber(double max) {
    return CLI::Validator([max](std::string& text) { return numberProblem(text, 0.0, max, true); }, "");
}

void addSeedOption(CLI::App& command, std::optional<std::uint32_t>& seed) {
    command
        .add_option_function<std::string>(
            "--seed",
            [&seed](const std::string& text) {
                std::uint32_t value = 0;
                arena::parseSeed(text, value);
                seed = value;
            },
            "seed the random device the module reads, 0 to 4294967295: the same seed gives the same "
            "targets (default: the scenario's `seed`, else a new one, written in the report)")
        ->type_name("N")
        ->check([](const std::string& text) {
            std::uint32_t value = 0;
            return arena::parseSeed(text, value);
        });
}

void addSessionOptions(CLI::App& command, arena::SessionSettings& settings, std::vector<std::string>& modules,
                       std::string& sizeText, const std::string& sizeIs, const std::string& fpsIs) {
    // expected(1) makes each --module take one word, so in `--module a.so demo` the scenario is
    // not swallowed as a second module. TakeAll keeps every repetition instead of refusing the
    // second.
    command
        .add_option("--module", modules,
                    "the plugin module to load (default: " ARENA_DEFAULT_MODULE
                    "); given again, each loads beside the others, in order; overrides the scenario's `module` lines")
        ->type_name("PATH")
        ->expected(1)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    // The check does the conversion: parseSize writes settings.size, while sizeText only holds the
    // text. Without --size the check does not run and settings.size keeps the value it had.
    command.add_option("--size", sizeText, sizeIs)
        ->type_name("WxH")
        ->capture_default_str()
        ->check([&settings](const std::string& text) { return parseSize(text, settings.size); });
    command.add_option("--fps", settings.fps, fpsIs)
        ->type_name("N")
        ->capture_default_str()
        ->check(numberFrom(1.0, 2000.0));
    command.add_option("--config", settings.configPath, "keep the plugin's saved settings in FILE (default: not kept)")
        ->type_name("FILE");
    addSeedOption(command, settings.seed);
}

void takeModules(const std::vector<std::string>& modules, arena::SessionSettings& settings) {
    // With no --module the paths already in `settings` stand. Given a, b and c, modulePath becomes
    // a and moreModulePaths b and c.
    if (modules.empty()) return;
    settings.modulesGiven = true;
    settings.modulePath = modules.front();
    settings.moreModulePaths.assign(modules.begin() + 1, modules.end());
}

std::string findScenario(const std::string& given, std::string* looked) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // A word with a slash counts as a path even when nothing is there. It goes back unchanged and
    // *looked stays as it was, which callers use to leave out their "no scenario named" line.
    if (fs::exists(given, ec) || given.find('/') != std::string::npos) return given;
    // The project a person works in comes first: its scenarios beside the ones this build ships.
    const fs::path here = fs::path("arena") / "scenarios" / (given + ".scn");
    const fs::path shipped = fs::path(ARENA_SCENARIO_DIR) / (given + ".scn");
    // In the sources' own folder both are the same file: it is named as this build's.
    const bool same = fs::equivalent(here.parent_path(), shipped.parent_path(), ec);
    // When the current folder has no arena/scenarios, equivalent reports an error through `ec` and
    // `same` is false; the lookup then falls through to the shipped file.
    if (!same && fs::is_regular_file(here, ec)) return here.string();
    if (fs::is_regular_file(shipped, ec)) return shipped.string();
    *looked = same ? shipped.string() : here.string() + " (in the current folder) or " + shipped.string();
    return given;
}

void makeAbsolute(std::initializer_list<std::string*> paths) {
    for (std::string* path : paths) {
        if (path->empty()) continue;
        std::error_code ec;
        const std::filesystem::path absolute = std::filesystem::absolute(*path, ec);
        // lexically_normal works on the text alone, so the output need not exist yet: "out/../a"
        // in /w becomes /w/a. If no absolute form can be had, the path stays as given.
        if (!ec) *path = absolute.lexically_normal().string();
    }
}

}  // namespace arena_cli
