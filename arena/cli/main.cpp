// The `arena` command: runs a scenario with a plugin module loaded and leaves pictures and a report.
//
// Index
//  - usage
//  - argument parsing   options may come before or after the scenario; --opt=value or --opt value
//  - main               exit 0: every expectation held; 1: one failed; 2: bad usage or input
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "arena/scenario.h"

namespace {

const char* kUsage =
    "usage: arena run SCENARIO [--out DIR] [--size WxH] [--fps N] [--config FILE] [--module PATH]\n"
    "       arena --help\n"
    "\n"
    "Runs a scripted practice session with a plugin module loaded, as the game's plugin host would,\n"
    "and renders the snapshots the script asks for.\n"
    "\n"
    "  run SCENARIO    the script to play (see README.md, \"Scenario format\")\n"
    "  --out DIR       where snapshots, contact-sheet.png and report.json go (default: out)\n"
    "  --size WxH      picture and canvas size in pixels (default: 1920x1080)\n"
    "  --fps N         plugin frames per second of game time (default: 120)\n"
    "  --config FILE   keep the plugin's saved settings in FILE (default: settings are not kept)\n"
    "  --module PATH   the plugin module to load (default: the Trevanto module of this build)\n"
    "\n"
    "Exit status: 0 when every expectation held, 1 when one failed, 2 for bad usage or input.\n";

int usageError(const std::string& message) {
    std::cerr << "arena: " << message << "\n\n" << kUsage;
    return 2;
}

bool parseSize(const std::string& text, Vector2& size) {
    int w = 0, h = 0;
    char x = 0, extra = 0;
    if (std::sscanf(text.c_str(), "%d%c%d%c", &w, &x, &h, &extra) != 3 || (x != 'x' && x != 'X')) return false;
    size = {w, h};
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usageError("missing command");
    std::string command = argv[1];
    if (command == "--help" || command == "-h" || command == "help") {
        std::cout << kUsage;
        return 0;
    }
    if (command != "run") return usageError("unknown command \"" + command + "\"");

    arena::RunOptions options;
    options.outDir = "out";
    options.modulePath = ARENA_DEFAULT_MODULE;
    options.progress = &std::cout;
    std::string scenarioPath;
    for (int i = 2; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            return 0;
        }
        if (arg.rfind("--", 0) == 0) {
            std::string name = arg, value;
            size_t eq = arg.find('=');
            if (eq != std::string::npos) {
                name = arg.substr(0, eq);
                value = arg.substr(eq + 1);
            } else {
                if (i + 1 >= argc) return usageError(arg + " needs a value");
                value = argv[++i];
            }
            if (name == "--out") {
                if (value.empty()) return usageError("--out needs a directory");
                options.outDir = value;
            } else if (name == "--size") {
                if (!parseSize(value, options.size) || options.size.X < 64 || options.size.Y < 64 || options.size.X > 8192 ||
                    options.size.Y > 8192)
                    return usageError("--size must be WxH with each side 64 to 8192, not \"" + value + "\"");
            } else if (name == "--fps") {
                char* end = nullptr;
                double fps = std::strtod(value.c_str(), &end);
                if (value.empty() || *end != '\0' || !(fps >= 1.0 && fps <= 2000.0))
                    return usageError("--fps must be a number from 1 to 2000, not \"" + value + "\"");
                options.fps = fps;
            } else if (name == "--config") {
                options.configPath = value;
            } else if (name == "--module") {
                options.modulePath = value;
            } else {
                return usageError("unknown option " + name);
            }
        } else if (scenarioPath.empty()) {
            scenarioPath = arg;
        } else {
            return usageError("more than one scenario given (\"" + scenarioPath + "\" and \"" + arg + "\")");
        }
    }
    if (scenarioPath.empty()) return usageError("missing SCENARIO");

    arena::Scenario scenario;
    std::vector<std::string> errors;
    if (!arena::loadScenario(scenarioPath, scenario, errors)) {
        for (const std::string& e : errors) std::cerr << e << "\n";
        std::cerr << "arena: the scenario was refused; nothing ran\n";
        return 2;
    }
    arena::RunResult result = arena::runScenario(scenario, options);
    if (result.exitCode == 2) {
        std::cerr << "arena: " << result.error << "\n";
        return 2;
    }
    std::cout << "arena: pictures in " << options.outDir << "/ (contact sheet: "
              << (result.contactSheetFile.empty() ? "none" : result.contactSheetFile) << ")\n";
    return result.exitCode;
}
