// A plugin's teardown, in the order that keeps the module's code mapped as long as anything of it
// may still run.
//
// Traps:
//  - Everything a plugin handed the arena (drawables, timeouts, binding cells, the shared plugin
//    object) may run module code when destroyed. All of it goes before the module is closed; closing is last.
//  - A module that still owns its plugin object after deleteMe would have it destroyed later from
//    unmapped code. Such a module is left loaded (and said so) rather than closed.
//  - A thread the module started that still runs after deleteMe would run on in unmapped code
//    and fault the moment it touches it, after the run had seemingly gone well. It gets a short
//    grace to end (a module may have told it to stop without waiting for it); one that still runs
//    then keeps the module open, and the error names it, which fails a scenario run.
#include "arena/core/plugin_record.h"

#include "arena/base/host_state.h"
#include "arena/base/module_allocator.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "arena/base/text.h"

namespace arena {

namespace {

constexpr std::int64_t kThreadGraceNs = 1'000'000'000;

// The module's threads that still run once the grace is over. The machine's clock: the steady
// clock may be the simulated one, which stands still here.
std::vector<platform::ModuleThread> threadsLeftRunning(platform::ModuleHandle module) {
    const std::int64_t until = platform::realSteadyNs() + kThreadGraceNs;
    std::vector<platform::ModuleThread> left = platform::moduleThreads(module);
    while (!left.empty() && platform::realSteadyNs() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        left = platform::moduleThreads(module);
    }
    return left;
}

// "2 threads of misbehaving.so still running at unload (\"worker\", \"poller\"): its code is kept mapped"
std::string threadsMessage(const std::string& path, const std::vector<platform::ModuleThread>& left) {
    std::string names;
    for (const platform::ModuleThread& t : left)
        names += (names.empty() ? "" : ", ") +
                 (t.name.empty() ? "thread " + std::to_string(t.id) : "\"" + visible(t.name) + "\"");
    return plural(left.size(), "thread") + " of " + std::filesystem::path(path).filename().string() +
           " still running at unload (" + names + "): its code is kept mapped";
}

}  // namespace

void tearDownPlugin(PluginRecord& r, bool unloading, PluginBoundary& boundary, Console& console, Scheduler& scheduler,
                    Gui& gui) {
    const PluginId id = r.info.id;
    r.active = false;
    if (r.inGui) gui.removePlugin(id);
    r.inGui = false;
    scheduler.dropOwner(id);
    if (unloading) boundary.guarded(id, "onUnload", [&] { r.info.plugin->onUnload(); });

    // What the plugin handed us holds module code: drop it while the module is still mapped.
    r.game->drawables = nullptr;
    r.drawables.clear();
    scheduler.dropOwner(id);
    console.detach(id);

    boundary.guarded(id, "deleteMe", [&] { r.destroy(); });
    // What would run module code or touch module memory once it is closed (a timer left armed, a
    // handler, stdout's buffer) is undone while it is still mapped.
    releaseModuleLeftovers(r.handle, pluginInWords(id, r.info.displayName));
    // Blocks of an allocator the plugin put into its Dear ImGui may lie in the module's memory and
    // stay in the shared context: such a module is not closed.
    const bool allocatorReplaced = forgetModuleAllocator(r.handle);
    const bool lastOwner = r.info.plugin.use_count() == 1;
    r.info.settings = nullptr;
    r.info.window = nullptr;
    r.info.plugin.reset();  // the object goes here if the module let go of it
    const std::vector<platform::ModuleThread> left = lastOwner ? threadsLeftRunning(r.handle)
                                                               : std::vector<platform::ModuleThread>();
    if (!left.empty()) {
        console.log(id, threadsMessage(r.info.path, left), LogEntry::Kind::Error);
    } else if (lastOwner) {
        // One whose Dear ImGui allocator was replaced stays mapped; the change's warning says so.
        if (std::string why; !allocatorReplaced && !platform::closeModule(r.handle, &why))
            console.log(id, "closing the module failed: " + why, LogEntry::Kind::Error);
    } else {
        console.log(id,
                    "the module still holds its plugin object after deleteMe; it stays loaded so "
                    "that the object is not destroyed from unmapped code",
                    LogEntry::Kind::Error);
    }
    r.handle = nullptr;
}

}  // namespace arena
