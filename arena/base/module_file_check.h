// What a module file must be before the platform maps it, read from the file's bytes alone.
//
// Index
//  - checkModuleFile      refuses what would crash the system loader or cannot run here
//  - exportedObjectRoom   how many bytes an exported data symbol really has
//  - ownRandomDevice      a module whose std::random_device the host cannot serve
//
// A module file that lies about itself must never reach the system loader: a truncated ELF file
// maps pages past its end, and the first touch of one is a SIGBUS inside dlopen. So every loadable
// segment (ELF) or section (PE) must lie inside the file, and the file must be for this machine.
// Pure functions over bytes: the same code checks Linux and Windows modules on either system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "arena/platform/platform.h"  // ModuleTarget

namespace arena {

// --- checkModuleFile ----------------------------------------------------------------------------

// Empty when `file` is a 64-bit shared library of the target's format and machine whose loadable
// parts lie inside it; otherwise what is wrong, as the end of "Cannot load PATH: ...".
std::string checkModuleFile(std::span<const std::uint8_t> file, ModuleTarget target);

// --- exportedObjectRoom -------------------------------------------------------------------------

// The size in bytes of the exported data symbol `name` in a file checkModuleFile accepted: ELF
// gives the symbol's own size. PE records no sizes: there it is the room from the symbol to the end
// of its section. Empty when the file does not say (no such export, no symbol table).
std::optional<std::uint64_t> exportedObjectRoom(std::span<const std::uint8_t> file, std::string_view name);

// --- ownRandomDevice ---------------------------------------------------------------------------

// Why the host cannot serve the module's std::random_device, or empty. A Linux module linked with
// its own libstdc++ (-static-libstdc++) and that copy's symbols hidden reads the system's random
// numbers inside itself: it does not need libstdc++.so, does not export the device's read (an
// exported one is bound to the host's), and holds libstdc++'s random_device code. Empty too when
// the file does not say (no section headers). A Windows DLL is linked with libstdc++ as a rule,
// and its device reads the C runtime's rand_s, which the host serves (platform.h): always empty.
std::string ownRandomDevice(std::span<const std::uint8_t> file);

}  // namespace arena
