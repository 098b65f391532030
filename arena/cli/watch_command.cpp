// The watch loop of `arena run --watch`.
//
// Index
//  - what is watched   the module, the scenarios (a folder's, found again at every look), the modules
//                      their own `module` lines name, their goldens
//  - why               the changes between two looks, in words, and the scenarios to run again
//  - watchRunCommand   run, look until something changed, run again; a signal ends the waiting
//
// Traps:
//  - A change is seen by polling each file's size and modification time (no inotify: the same code on
//    every system). Editors save in several steps, so a change counts once two looks agree.
//  - The scenarios and the module are looked at as they were when a run began, so an edit made while
//    it ran starts the next one at once; the goldens as they were when it ended, so that the goldens
//    an --update-goldens run wrote itself do not start another.
#include "watch_command.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>
#include <thread>

#include "arena/base/text.h"
#include "arena/language/scenario.h"
#include "arena/platform/platform.h"
#include "arena/scenario/folder_run.h"
#include "arena/scenario/golden_check.h"
#include "arena/scenario/scenario_selection.h"
#include "options.h"
#include "supervisor.h"

namespace arena_cli {

namespace fs = std::filesystem;

namespace {

constexpr int kLookMs = 250;  // a person's edit is seen within about half a second

volatile std::sig_atomic_t endSignal = 0;
void onEndSignal(int signal) { endSignal = signal; }

// --- what is watched -----------------------------------------------------------------------------

struct FileState {
    bool exists = false;
    std::uintmax_t size = 0;
    std::int64_t modified = 0;
    bool operator==(const FileState&) const = default;
};

FileState stateOf(const fs::path& file) {
    std::error_code ec;
    FileState s;
    if (!fs::is_regular_file(file, ec)) return s;
    s.exists = true;
    s.size = fs::file_size(file, ec);
    s.modified = static_cast<std::int64_t>(fs::last_write_time(file, ec).time_since_epoch().count());
    return s;
}

using Files = std::map<std::string, FileState>;

// The scenario files the inputs name now (a folder's may come and go); the inputs themselves when
// they name none, so that a missing one is watched until it appears.
std::vector<std::string> scenariosNamed(const std::vector<std::string>& inputs,
                                        const arena::ScenarioSelection& selection) {
    std::vector<arena::ScenarioEntry> entries;
    std::vector<std::string> files;
    if (arena::selectScenarios(inputs, selection, entries, nullptr))
        for (const arena::ScenarioEntry& e : entries) files.push_back(e.path);
    else files = inputs;
    return files;
}

// Each scenario's own modules, from its `module` lines (none where the command's --module overrides
// them, or where the scenario does not read: its run says why).
using OwnModules = std::map<std::string, std::vector<std::string>>;
OwnModules ownModulesOf(const std::vector<std::string>& scenarios, const arena::RunOptions& options) {
    OwnModules own;
    if (options.modulesGiven) return own;
    for (const std::string& s : scenarios) {
        arena::Scenario scenario;
        std::vector<std::string> errors;
        if (arena::loadScenario(s, scenario, errors) && !scenario.modules.empty())
            own[s] = arena::scenarioModulePaths(scenario);
    }
    return own;
}

Files scenarioFiles(const std::vector<std::string>& scenarios, const std::vector<std::string>& modules,
                    const OwnModules& own) {
    Files files;
    for (const std::string& m : modules) files[m] = stateOf(m);
    for (const auto& [scenario, paths] : own)
        for (const std::string& m : paths) files[m] = stateOf(m);
    for (const std::string& s : scenarios) files[s] = stateOf(s);
    return files;
}

// Every file in each scenario's goldens folder, by scenario; a golden being written (FILE.saving) is
// not one yet.
std::map<std::string, Files> goldenFiles(const std::vector<std::string>& scenarios, const arena::RunOptions& options) {
    std::map<std::string, Files> goldens;
    for (const std::string& s : scenarios) {
        Files& files = goldens[s];
        std::error_code ec;
        const fs::path folder = arena::goldensFolder(s, options);
        if (!fs::is_directory(folder, ec)) continue;
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(folder, ec))
            if (e.path().extension() != ".saving" && e.is_regular_file(ec))
                files[e.path().string()] = stateOf(e.path());
    }
    return goldens;
}

// --- why -----------------------------------------------------------------------------------------

struct Changes {
    bool module = false;
    std::vector<std::string> scenarios;  // to run again, in the list's order
    std::vector<std::string> lines;      // why, for the person watching
    bool any() const { return module || !scenarios.empty() || !lines.empty(); }
};

std::string listed(const std::vector<std::string>& names) {
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i)
        text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    return text;
}

Changes changesBetween(const Files& before, const std::map<std::string, Files>& goldensBefore, const Files& now,
                       const std::map<std::string, Files>& goldensNow, const std::vector<std::string>& scenarios,
                       const std::vector<std::string>& modules, const OwnModules& own) {
    Changes c;
    const auto was = [&](const std::string& file) {
        const auto it = before.find(file);
        return it == before.end() ? FileState{} : it->second;
    };
    std::set<std::string> said;
    const auto changed = [&](const std::string& module) {
        if (now.at(module) == was(module)) return false;
        if (said.insert(module).second)
            c.lines.push_back("the module " + module + (now.at(module).exists ? " changed" : " is gone"));
        return true;
    };
    for (const std::string& module : modules)
        if (changed(module)) c.module = true;
    // A module only some scenarios name runs those again, the first time they are edited or not.
    std::set<std::string> byModule;
    for (const auto& [scenario, paths] : own)
        for (const std::string& m : paths)
            if (before.count(m) && changed(m)) byModule.insert(scenario);
    std::vector<std::string> edited, added;
    for (const std::string& s : scenarios) {
        const FileState then = was(s), state = now.at(s);
        if (state == then && byModule.count(s)) {
            c.scenarios.push_back(s);
            continue;
        }
        if (state == then) {
            const auto g = goldensNow.find(s), gb = goldensBefore.find(s);
            const bool goldensChanged = (g == goldensNow.end()) != (gb == goldensBefore.end()) ||
                                        (g != goldensNow.end() && g->second != gb->second);
            if (goldensChanged) {
                c.scenarios.push_back(s);
                c.lines.push_back("the goldens of " + s + " changed");
            }
            continue;
        }
        if (!state.exists) continue;  // gone: nothing to run
        (then.exists ? edited : added).push_back(s);
        c.scenarios.push_back(s);
    }
    for (const auto& [file, state] : before)
        if (state.exists && !now.count(file)) c.lines.push_back(file + " is gone");
    if (!edited.empty()) c.lines.push_back(listed(edited) + " changed");
    if (!added.empty()) c.lines.push_back(listed(added) + (added.size() == 1 ? " is new" : " are new"));
    return c;
}

// Waits `ms`, or less when a signal came.
void pause(int ms) {
    for (int waited = 0; waited < ms && !endSignal; waited += 50)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

}  // namespace

// --- watchRunCommand -----------------------------------------------------------------------------

int watchRunCommand(const std::vector<std::string>& typed, RunCommand& run) {
    const bool folder = isFolderRun(run);
    // Each run is a run of its own: its report, its repeat line and its children's command lines
    // are those of the command without --watch (a flag: it takes no value to remove with it).
    std::vector<std::string> args;
    for (const std::string& word : typed)
        if (word != "--watch") args.push_back(word);
    std::vector<std::string>& recorded = run.options.commandLine;
    recorded.erase(std::remove(recorded.begin(), recorded.end(), std::string("--watch")), recorded.end());
    std::vector<std::string> inputs;
    for (const std::string& given : run.scenarioPaths) {
        std::string looked;
        inputs.push_back(findScenario(given, &looked));
    }
    takeModules(run.modules, run.options);
    const std::vector<std::string> modules = arena::allModules(run.options);
    std::vector<std::string> toRun;  // empty: every scenario
    int status = 0;
    for (;;) {
        const std::vector<std::string> scenarios = scenariosNamed(inputs, run.selection);
        Files atStart = scenarioFiles(scenarios, modules, ownModulesOf(scenarios, run.options));
        if (!folder) {
            status = superviseRun(args, run);
        } else {
            arena::FolderRunOptions f = folderRunOptions(run);
            if (!toRun.empty()) {
                f.inputs = toRun;
                f.selection.shard = f.selection.shards = 0;  // the shard's own scenarios, already chosen
            }
            status = arena::runFolder(f);
        }
        std::cout.flush();
        std::map<std::string, Files> goldensAfter = goldenFiles(scenarios, run.options);

        endSignal = 0;
        arena::platform::catchTerminationSignals(&onEndSignal);
        std::cout << "arena: watching the module, "
                  << (scenarios.size() == 1 ? "the scenario and its"
                                            : std::to_string(scenarios.size()) + " scenarios and their")
                  << " goldens for changes (Ctrl-C ends the watch)" << std::endl;
        Changes changes;
        while (!endSignal) {
            pause(kLookMs);
            const std::vector<std::string> now = scenariosNamed(inputs, run.selection);
            OwnModules own = ownModulesOf(now, run.options);
            Files files = scenarioFiles(now, modules, own);
            std::map<std::string, Files> goldens = goldenFiles(now, run.options);
            changes = changesBetween(atStart, goldensAfter, files, goldens, now, modules, own);
            if (!changes.any()) continue;
            // Counted once two looks agree: a save in several steps is seen whole.
            for (;;) {
                pause(kLookMs);
                if (endSignal) break;
                const std::vector<std::string> again = scenariosNamed(inputs, run.selection);
                own = ownModulesOf(again, run.options);
                const Files filesAgain = scenarioFiles(again, modules, own);
                const std::map<std::string, Files> goldensAgain = goldenFiles(again, run.options);
                if (filesAgain == files && goldensAgain == goldens) break;
                files = filesAgain;
                goldens = goldensAgain;
            }
            const std::vector<std::string> settled = scenariosNamed(inputs, run.selection);
            changes = changesBetween(atStart, goldensAfter, files, goldens, settled, modules,
                                     ownModulesOf(settled, run.options));
            if (changes.module || !changes.scenarios.empty()) break;
            // Nothing to run (a scenario was removed): said once, and the new state is the one to compare with.
            for (const std::string& line : changes.lines) std::cout << "arena: " << arena::forTerminal(line) << "\n";
            std::cout.flush();
            atStart = files;
            goldensAfter = goldens;
        }
        if (endSignal) break;
        std::string line = listed(changes.lines) + ": ";
        if (changes.module && folder) line += "running every scenario again";
        else if (!folder) line += "running it again";
        else line += changes.scenarios.size() == 1 ? "running it again" : "running them again";
        std::cout << "arena: " << arena::forTerminal(line) << std::endl;
        toRun = changes.module || !folder ? std::vector<std::string>() : changes.scenarios;
    }
    std::cout << "arena: the watch ended; the last run's exit status: " << status << std::endl;
    return status;
}

}  // namespace arena_cli
