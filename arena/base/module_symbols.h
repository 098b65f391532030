// The symbol table of a module file (ELF .symtab, the PE file's COFF symbol table), read once when
// the module is loaded: where the module's private Dear ImGui keeps its allocator, and the names
// an address inside the module can be given.
//
// Index
//  - ModuleSymbol, ModuleSymbols   what was read: offsets from the image's base, names
//  - readModuleSymbols             from the file's bytes
//
// A module carries its own Dear ImGui, linked in statically with its symbols hidden, so the host
// cannot look the allocator up by name at run time: only the file's own symbol table says where
// imgui.cpp's file-static GImAllocatorAllocFunc, GImAllocatorFreeFunc and GImAllocatorUserData lie.
// A stripped module has no such table, and is not watched (module_allocator.h).
//
// Offsets are from the base the module is loaded at: an ELF shared library's symbol values are
// already that (it is linked at 0), a COFF value is its section's RVA plus the value.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace arena {

// --- ModuleSymbol, ModuleSymbols ----------------------------------------------------------------

struct ModuleSymbol {
    std::uint64_t offset = 0;
    std::uint64_t size = 0;  // 0: not recorded (COFF records none); it reaches the next symbol
    std::string name;        // as linked (mangled)
};

struct ModuleSymbols {
    bool hasTable = false;  // false: the file has no symbol table (stripped), or it cannot be read
    // The three variables of the module's Dear ImGui allocator; empty when it has none.
    std::optional<std::uint64_t> allocFunc, freeFunc, userData;
    std::vector<ModuleSymbol> symbols;  // functions and data, sorted by offset

    bool hasAllocator() const { return allocFunc && freeFunc && userData; }
    // The name of what lies at `offset`: "countingAlloc" for a function at it, "pool+0x40" inside a
    // symbol; empty when no symbol holds it. Names are demangled, without their parameter lists.
    std::string nameAt(std::uint64_t offset) const;
};

// --- readModuleSymbols --------------------------------------------------------------------------

// From a file checkModuleFile accepted (either format, on either system); a file without a symbol
// table gives hasTable false and nothing else.
ModuleSymbols readModuleSymbols(std::span<const std::uint8_t> file);

// A demangled name without its parameter list or "(anonymous namespace)::": what a person reads.
std::string readableSymbolName(const std::string& linked);

}  // namespace arena
