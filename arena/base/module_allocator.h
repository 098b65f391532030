// The allocator of each module's private Dear ImGui: read around every outermost plugin call, put
// back when a plugin call replaced it, and named.
//
// Index
//  - at load and unload   which modules are watched (those whose file has a symbol table)
//  - around plugin calls  taken before the outermost call, put back after it (host_state.cpp)
//  - what follows         the shared context and the module kept to the end; a fault's line
//
// Each module links its own copy of Dear ImGui and draws into the host's shared context. A plugin
// that calls ImGui::SetAllocatorFunctions replaces the allocator of its copy only: the blocks its
// copy then allocates into the shared context come from that allocator, and the host's copy frees
// them later with the C library's free() (when a vector grows, at DestroyContext): an abort that
// names nobody. So the host reads the three variables of the copy's allocator before and after
// each outermost plugin call (three loads a module, no file read), and a change is a warning once:
// "plugin 1 \"Name\", onLoad changed the allocator of its Dear ImGui from MallocWrapper,
// FreeWrapper to countingAlloc, countingFree (put back after the call; ...)".
//
// Traps:
//  - Put back after the call, the foreign allocator outlives no call, but what the copy allocated
//    with it within that call may stay in the shared context. After a change the host neither
//    destroys that context (gui.cpp) nor closes the module (its memory may hold such blocks) before
//    the process ends, and its own copy never hands free() a block that lies in such a module's
//    memory (gui/host_imgui_allocator.h). A block of a foreign allocator elsewhere (a slab on the
//    heap) that the host frees still ends the process: the fault's line names the change.
//  - A stripped module (no symbol table) cannot be watched: its copy's allocator is not seen.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "arena/base/module_symbols.h"
#include "arena/base/plugin_boundary.h"
#include "arena/platform/platform.h"

namespace arena {

// --- at load and unload

// Watches `module`, mapped from the file whose symbol table is `symbols` (`fileName` names it in
// words). Its static initialisers have run: what they changed is put back and named now. False
// when there is nothing to watch (no symbol table, no Dear ImGui in it).
bool watchModuleAllocator(platform::ModuleHandle module, const ModuleSymbols& symbols, const std::string& fileName);
// The plugin the module was loaded as, for the warnings: `who` is "plugin 1 \"Name\"".
void nameModuleAllocatorOwner(platform::ModuleHandle module, PluginId id, const std::string& who);
// Stops watching `module` (before it is closed). True when a plugin call had replaced its
// allocator: then the module must stay mapped to the end of the process.
bool forgetModuleAllocator(platform::ModuleHandle module);

// --- around plugin calls

void takeModuleAllocators();
void restoreModuleAllocators(const PluginCall& call);

// --- what follows

// How many replacements were put back in this process: a Dear ImGui context that lived through one
// may hold blocks of a foreign allocator and is not destroyed.
std::uint64_t moduleAllocatorReplacements();
// For a signal handler: the line that names the first replacement ("the likely cause: plugin 1 ..."),
// or null.
const char* moduleAllocatorFaultLine();
// Whether `block` lies in the memory of a module whose allocator was replaced (a pool in its image):
// the host's Dear ImGui must not hand it to free(). Cheap while no replacement was seen.
bool insideModuleWithReplacedAllocator(const void* block);

}  // namespace arena
