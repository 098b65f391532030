// The few things the arena does differently on Linux and on Windows, behind one small interface.
// platform_posix.cpp and platform_windows.cpp implement it; no other file needs an #ifdef.
//
// Index
//  - modules          open a plugin module, find its symbols, close it; errors in the loader's words
//  - steady clock     the simulated time that loaded modules read from std::chrono::steady_clock
//  - random device    the host's numbers that loaded modules read from std::random_device
//  - files            replace a file's contents atomically, make a private temporary folder
#pragma once

#include <cstdint>
#include <string>

#include "arena/core/module_file_check.h"

namespace arena::platform {

// --- modules

// The format and machine of the module files this host loads; the arena checks a file against it
// (module_file_check.h) before openModule maps it.
ModuleTarget moduleTarget();

// An open module (dlopen handle, HMODULE). Opening one file twice gives the same handle.
using ModuleHandle = void*;

// Opens the module at `path` with every symbol resolved now. On failure returns null and sets
// *error to the system loader's own explanation.
ModuleHandle openModule(const std::string& path, std::string* error);

// The address of the exported `name`, or null. On Linux this also searches the module's
// dependencies; ask moduleContains whether the address is the module's own.
void* findSymbol(ModuleHandle module, const char* name);

// Whether `address` lies in the image of `module` itself (not in a library it depends on).
bool moduleContains(ModuleHandle module, const void* address);

// Drops this process's reference to the module. On failure returns false with the loader's reason.
bool closeModule(ModuleHandle module, std::string* error);

// --- steady clock
//
// While engaged, std::chrono::steady_clock in every module the arena has prepared (on Linux: in
// the whole process) reads `ns` nanoseconds. Only clock.cpp drives this; see SimulatedClock.

int64_t realSteadyNs();             // the machine's monotonic clock, never the simulated one
void engageSteadyClock(int64_t ns); // engages the simulated clock at `ns`, or moves it there
void releaseSteadyClock();          // back to the machine's clock

// Makes a freshly opened module read the simulated clock while it is engaged. Call it before any
// code of the module runs beyond its own initialisation.
void attachSteadyClock(ModuleHandle module);

// --- random device
//
// While engaged, std::random_device in every module the arena has prepared (on Linux: in the whole
// process) returns what `source` returns instead of the system's random numbers. Only
// random_device.cpp drives this; see SeededRandomDevice.

using RandomSource = uint32_t (*)();
void engageRandomDevice(RandomSource source);
void releaseRandomDevice();  // back to the system's random numbers

// Makes a freshly opened module read the host's random device while it is engaged. Call it before
// any code of the module runs beyond its own initialisation. Returns false, with why in *error, when
// the module reads its random numbers without a call the host can serve.
bool attachRandomDevice(ModuleHandle module, std::string* error);

// --- files

// Replaces the contents of `path` by `contents` as one step: written to a temporary file beside it,
// flushed to disk, then renamed over `path`. Readers see the old file or the new one, never a part.
// A link is followed: the file it names is replaced and the link stays. The file keeps its
// permissions (and owner, where allowed); a read-only file is refused and left alone. The temporary
// name is the same for every save of a file ("FILE.saving"), locked while written, so a save killed
// half-way leaves nothing the next save does not take over.
// On failure `path` is unchanged, the temporary file is gone and *error says why.
bool replaceFile(const std::string& path, const std::string& contents, std::string* error);

// Creates a new, empty folder only this user can enter, under the system's temporary folder, named
// `prefix` plus a unique suffix. Returns its path, or empty on failure.
std::string makeTempFolder(const std::string& prefix);

// --- hashing
// SHA-256 of `bytes` with the system's crypto library (OpenSSL here, CNG on Windows).
bool sha256(const std::string& bytes, unsigned char digest[32]);

}  // namespace arena::platform
