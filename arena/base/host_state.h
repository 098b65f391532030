// The host keeps its own state: what a plugin changes of the process-wide state it shares with the
// host (the locale, the working folder, the umask, the floating-point control, the signals the host
// relies on, the allocator of each module's Dear ImGui: module_allocator.h) is put back after each
// plugin call and named, and a copy of the process a plugin makes with fork() ends at once, before
// it runs any more code.
//
// Index
//  - around plugin calls  taken before the outermost call, put back after it (the plugin boundary)
//  - at unload            timers left armed, handlers and stdio buffers inside the module
//  - what was changed     warnings (said, the run goes on), faults (the run fails)
//
// A warning reads "plugin 1 \"Name\", onLoad changed the locale from \"C\" to \"de_DE.UTF-8\" (put
// back after the call)". In the real game such a change reaches the game and every other plugin;
// the arena keeps its results its own and tells the plugin's author.
//
// Traps:
//  - The first call takes the host's baseline (umask, working folder): the host itself never
//    changes them, so a later difference is a plugin's.
//  - The copy of a fork() is ended in its atfork handler, before fork() returns into module code:
//    it writes nothing and holds no pipe open. fork() followed by exec is refused the same way;
//    posix_spawn, system() and popen make no such copy and still work.
#pragma once

#include <string>
#include <vector>

#include "arena/base/plugin_boundary.h"

namespace arena {

// --- around plugin calls

// Called by the plugin boundary before the outermost plugin call and after it.
void takeHostState();
void restoreHostState(const PluginCall& call);

// --- at unload

// Undoes what module `handle` (still mapped) left that would run its code or touch its memory after
// it is closed, each a warning under `who` ("plugin 1 \"Name\"").
void releaseModuleLeftovers(void* handle, const std::string& who);
// From now on a fault in the memory of a module unloaded before (its code or data) is put on that
// module: a line on stderr, and for a supervised run its parent's report (run_phase.h noteFault).
void watchUnloadedModules();

// --- what was changed

// Notes a warning (said once: the same text again is not noted twice).
void noteHostStateWarning(const std::string& text);
// What plugins changed and the host put back, in the order noted.
std::vector<std::string> hostStateWarnings();
// What makes the run fail: a fork in a plugin call ("the module forked in onLoad (plugin 1
// \"Name\"): its copy was ended at once").
std::vector<std::string> hostStateFaults();

}  // namespace arena
