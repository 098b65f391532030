// Module files checked from their bytes before the platform maps them.
//
// Index
//  - names                machines and file kinds as a person knows them
//  - ELF                  header, program headers (every PT_LOAD inside the file), dynamic symbols,
//                         needed libraries
//  - PE                   DOS and COFF headers, optional header, sections, export directory
//  - checkModuleFile, exportedObjectRoom, ownRandomDevice
//
// Every offset and size here comes from the file and may be anything: sums are checked against
// overflow before they are compared with the file's size.
#include "arena/base/module_file_check.h"

#include "arena/base/file_bytes.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace arena {

namespace {

// --- names --------------------------------------------------------------------------------------

constexpr std::uint16_t kElfX86_64 = 62, kElfAarch64 = 183;
// PE and ELF number the same processors differently: x86-64 is 62 in an ELF header and 0x8664 in a
// PE one, so a machine value means something only together with its format.
constexpr std::uint16_t kPeAmd64 = 0x8664, kPeArm64 = 0xAA64;

std::string machineName(Machine m) { return m == Machine::X86_64 ? "x86-64" : "AArch64"; }

// A number missing from the table still gives a usable message: 2 becomes "ELF machine 2".
std::string elfMachineName(std::uint16_t m) {
    switch (m) {
        case 3: return "32-bit x86";
        case 8: return "MIPS";
        case 20: return "PowerPC";
        case 21: return "64-bit PowerPC";
        case 22: return "IBM Z";
        case 40: return "32-bit ARM";
        case kElfX86_64: return "x86-64";
        case kElfAarch64: return "AArch64";
        case 243: return "RISC-V";
        case 258: return "LoongArch";
        default: return "ELF machine " + std::to_string(m);
    }
}

std::string peMachineName(std::uint16_t m) {
    switch (m) {
        case 0x14C: return "32-bit x86";
        case 0x1C4: return "32-bit ARM";
        case kPeAmd64: return "x86-64";
        case kPeArm64: return "ARM64";
        default: {
            char hex[16];
            // At least four hex digits are printed, so 0x200 reads "0x0200"; a 16-bit value takes
            // at most six characters and the terminator, well inside the buffer.
            std::snprintf(hex, sizeof hex, "0x%04X", m);
            return std::string("PE machine ") + hex;
        }
    }
}

std::string wrongMachine(const std::string& found, Machine wanted) {
    return "it is built for " + found + "; this host loads " + machineName(wanted) + " modules";
}

// --- ELF ----------------------------------------------------------------------------------------

// Offsets of the 64-bit little-endian ELF structures used here.
constexpr std::uint64_t kElfHeaderSize = 64, kProgramHeaderSize = 56, kSymbolSize = 24;
// Two separate numberings: the kPt values are program header types, the kSht values section header
// types. The dynamic section is 2 in the first and 6 in the second, so they must not be swapped.
constexpr std::uint32_t kPtLoad = 1, kPtDynamic = 2, kShtDynamic = 6, kShtDynsym = 11;

// Returns an empty string when the file passes, otherwise the reason in words. The header reads
// are dereferenced without a test, so each relies on a has() call above it that covers its bytes;
// a new read needs the same cover.
std::string checkElf(const FileBytes& b, Machine wanted) {
    // Twenty bytes reach just past the machine field at 18, enough to name the class and the
    // processor. The full 64 bytes are asked for further down, because a 32-bit header is only 52
    // bytes long and should get its own message, not "cut short".
    if (!b.has(0, 20)) return "it is cut short: the ELF header is incomplete";
    const std::uint8_t elfClass = b.data[4], encoding = b.data[5];
    const std::uint16_t machine = *b.read<std::uint16_t>(18);
    if (elfClass == 1)
        return "it is a 32-bit module for " + elfMachineName(machine) + "; this host loads 64-bit " +
               machineName(wanted) + " modules";
    if (elfClass != 2) return "it is not a valid ELF file (unknown class " + std::to_string(elfClass) + ")";
    // Tested before the machine is compared: a big-endian file stores those two bytes swapped, so
    // 22 would be read as 5632 and reported as an unknown machine.
    if (encoding != 1)
        return "it is a big-endian module; this host loads little-endian " + machineName(wanted) + " modules";
    const std::uint16_t wantedMachine = wanted == Machine::X86_64 ? kElfX86_64 : kElfAarch64;
    if (machine != wantedMachine) return wrongMachine(elfMachineName(machine), wanted);
    if (!b.has(0, kElfHeaderSize)) return "it is cut short: the ELF header is incomplete";
    const std::uint16_t type = *b.read<std::uint16_t>(16);
    if (type == 2) return "it is a program, not a shared library";
    if (type == 1) return "it is an object file, not a shared library (link it first)";
    if (type != 3) return "it is not a shared library (ELF type " + std::to_string(type) + ")";

    const std::uint64_t phoff = *b.read<std::uint64_t>(32);
    const std::uint16_t phentsize = *b.read<std::uint16_t>(54), phnum = *b.read<std::uint16_t>(56);
    // 0xFFFF is the ELF marker for a count too large for this field and kept elsewhere, so it is
    // refused, not used as a count. The entry size must be exactly 56 because the loop below steps
    // by that constant.
    if (phnum == 0 || phnum == 0xFFFF || phentsize != kProgramHeaderSize)
        return "its program headers are missing or malformed";
    // Widened before multiplying; the largest count let through, 65534, needs 3669904 bytes. This
    // one check covers all the entry reads in the loop.
    if (!b.has(phoff, std::uint64_t{phnum} * kProgramHeaderSize))
        return "it is cut short: its program headers end past the end of the file (" + std::to_string(b.data.size()) +
               " bytes)";
    int loads = 0;
    for (std::uint16_t i = 0; i < phnum; ++i) {
        const std::uint64_t ph = phoff + std::uint64_t{i} * kProgramHeaderSize;
        const std::uint32_t kind = *b.read<std::uint32_t>(ph);
        if (kind != kPtLoad && kind != kPtDynamic) continue;
        const std::uint64_t offset = *b.read<std::uint64_t>(ph + 8), fileSize = *b.read<std::uint64_t>(ph + 32),
                            memorySize = *b.read<std::uint64_t>(ph + 40);
        const char* what = kind == kPtLoad ? "loadable segment" : "dynamic section";
        // With offset 4096 and file size 8192 in a 10000-byte file, the message says the segment
        // needs bytes 4096 to 12288. Mapping such a file could succeed and then fail on first
        // touch of the absent pages.
        if (!b.has(offset, fileSize))
            return "it is cut short: its " + std::string(what) + " " + std::to_string(i) + " needs bytes " +
                   std::to_string(offset) + " to " + std::to_string(offset + fileSize) + " of a " +
                   std::to_string(b.data.size()) + "-byte file";
        if (kind == kPtLoad) {
            // More memory than file bytes is normal, the rest being zero-filled data; less cannot
            // describe a valid segment.
            if (memorySize < fileSize) return "its loadable segment " + std::to_string(i) + " is malformed";
            ++loads;
        }
    }
    if (loads == 0) return "it has no loadable segments";
    return {};
}

// The dynamic symbol table, found through the section headers.
std::optional<std::uint64_t> elfSymbolSize(const FileBytes& b, std::string_view wanted) {
    // The result is the size the symbol table declares for the first defined symbol of that name.
    // No table and no such symbol both give nullopt.
    const std::optional<ElfSection> table = elfSection(b, kShtDynsym);
    if (!table) return std::nullopt;
    // Visits whole entries only: a 50-byte table yields entries at 0 and 24, and the last two
    // bytes are ignored. The fixed-offset reads inside are not tested, so the section range must
    // lie within the file.
    for (std::uint64_t s = table->offset; s + kSymbolSize <= table->offset + table->size; s += kSymbolSize) {
        const std::uint16_t section = *b.read<std::uint16_t>(s + 6);
        if (section == 0) continue;  // an undefined symbol: another library's
        const auto name = b.name(table->strings + *b.read<std::uint32_t>(s));
        // A declared size of 0 is still a value, distinct from nullopt, so a caller can use the
        // result as a plain test for presence.
        if (name && *name == wanted) return *b.read<std::uint64_t>(s + 16);
    }
    return std::nullopt;
}

// The libraries the dynamic section names (DT_NEEDED), found through the section headers. Empty
// when the file does not say (no section headers).
std::optional<std::vector<std::string_view>> elfNeeded(const FileBytes& b) {
    constexpr std::uint64_t kDynamicEntrySize = 16, kDtNull = 0, kDtNeeded = 1;
    const std::optional<ElfSection> dynamic = elfSection(b, kShtDynamic);
    // Nullopt means the libraries are unknown, while an empty list means none were named.
    // ownRandomDevice stops on the first and carries on with the second.
    if (!dynamic) return std::nullopt;
    std::vector<std::string_view> needed;
    for (std::uint64_t d = dynamic->offset; d + kDynamicEntrySize <= dynamic->offset + dynamic->size;
         d += kDynamicEntrySize) {
        const std::uint64_t tag = *b.read<std::uint64_t>(d);
        // The null tag ends the list; entries after it are padding and must not be read as
        // libraries.
        if (tag == kDtNull) break;
        if (tag != kDtNeeded) continue;
        // A name that cannot be read is left out and the rest of the list is kept.
        if (const auto name = b.name(dynamic->strings + *b.read<std::uint64_t>(d + 8))) needed.push_back(*name);
    }
    return needed;
}

// Searches the raw bytes of the whole file, whatever section they are in, so a match shows that
// the text occurs but not where or why. The cost grows with the file's size.
bool contains(const FileBytes& b, std::string_view text) {
    const auto* start = reinterpret_cast<const char*>(b.data.data());
    return std::string_view(start, b.data.size()).find(text) != std::string_view::npos;
}

// --- PE -----------------------------------------------------------------------------------------

struct PeLayout {
    // File offsets of the optional header and the section table, filled in by readPe as it goes.
    // They can be relied on only after it has returned an empty string; a refusal may leave them
    // half set.
    std::uint64_t optional = 0, sections = 0;
    std::uint16_t sectionCount = 0;
};

std::string readPe(const FileBytes& b, Machine wanted, PeLayout& layout) {
    const auto peOffset = b.read<std::uint32_t>(0x3C);
    if (!peOffset) return "it is cut short: the DOS header is incomplete";
    // The 24 bytes are the four-byte signature and the 20-byte COFF header, which covers the reads
    // at +4, +6, +20 and +22 below. The length test must come first, or the comparison could run
    // past the end of the data.
    if (!b.has(*peOffset, 24) || std::memcmp(b.data.data() + *peOffset, "PE\0\0", 4) != 0)
        return "it is a DOS program or cut short, not a Windows module (no PE header)";
    const std::uint16_t machine = *b.read<std::uint16_t>(*peOffset + 4);
    layout.sectionCount = *b.read<std::uint16_t>(*peOffset + 6);
    const std::uint16_t optionalSize = *b.read<std::uint16_t>(*peOffset + 20);
    const std::uint16_t characteristics = *b.read<std::uint16_t>(*peOffset + 22);
    layout.optional = std::uint64_t{*peOffset} + 24;
    // This read lies beyond the 24 bytes checked above, so its result is tested before use. The
    // magic comes before the machine comparison so that a 32-bit DLL is described as 32-bit.
    const auto magic = b.read<std::uint16_t>(layout.optional);
    if (!magic) return "it is cut short: the PE optional header is missing";
    if (*magic == 0x10B)
        return "it is a 32-bit module for " + peMachineName(machine) + "; this host loads 64-bit " +
               machineName(wanted) + " modules";
    if (*magic != 0x20B) return "it is not a valid PE file (optional header magic " + std::to_string(*magic) + ")";
    const std::uint16_t wantedMachine = wanted == Machine::X86_64 ? kPeAmd64 : kPeArm64;
    if (machine != wantedMachine) return wrongMachine(peMachineName(machine), wanted);
    // Bit 0x2000 of the COFF characteristics marks a DLL.
    if ((characteristics & 0x2000) == 0) return "it is a program, not a DLL";
    // 112 bytes is the fixed part of a 64-bit optional header, up to where the data directories
    // begin.
    if (optionalSize < 112 || !b.has(layout.optional, optionalSize))
        return "it is cut short: the PE optional header is incomplete";
    // The section table follows the optional header at its declared size, not at a fixed distance.
    // With the PE header at 128, the optional header is at 152, and a size of 240 puts the
    // sections at 392.
    layout.sections = layout.optional + optionalSize;
    if (!b.has(layout.sections, std::uint64_t{layout.sectionCount} * 40))
        return "it is cut short: its section table ends past the end of the file";
    for (std::uint16_t i = 0; i < layout.sectionCount; ++i) {
        const std::uint64_t s = layout.sections + std::uint64_t{i} * 40;
        const std::uint32_t rawSize = *b.read<std::uint32_t>(s + 16), rawOffset = *b.read<std::uint32_t>(s + 20);
        // A section with no raw bytes, such as uninitialised data, takes nothing from the file, so
        // its offset is not looked at.
        if (rawSize != 0 && !b.has(rawOffset, rawSize))
            return "it is cut short: its section " + std::to_string(i) + " needs bytes " + std::to_string(rawOffset) +
                   " to " + std::to_string(std::uint64_t{rawOffset} + rawSize) + " of a " +
                   std::to_string(b.data.size()) + "-byte file";
    }
    return {};
}

// The section holding `rva`: its file offset for that RVA and the room to the section's end.
struct RvaPlace {
    // The room is counted in mapped memory, not in file bytes, and may reach past what the file
    // stores for the section.
    std::uint64_t fileOffset = 0, room = 0;
};

std::optional<RvaPlace> placeOf(const FileBytes& b, const PeLayout& layout, std::uint64_t rva) {
    for (std::uint16_t i = 0; i < layout.sectionCount; ++i) {
        const std::uint64_t s = layout.sections + std::uint64_t{i} * 40;
        const std::uint32_t virtualSize = *b.read<std::uint32_t>(s + 8), address = *b.read<std::uint32_t>(s + 12);
        const std::uint32_t rawSize = *b.read<std::uint32_t>(s + 16), rawOffset = *b.read<std::uint32_t>(s + 20);
        // A virtual size of zero falls back on the raw size, so such a section can still be found.
        const std::uint64_t size = virtualSize ? virtualSize : rawSize;
        // The sums are 64-bit, so an address near the 32-bit limit does not wrap. For a section at
        // 0x3000, virtual size 0x500 and raw offset 0x1C00, RVA 0x3120 gives file offset 0x1D20
        // and room 0x3E0. In a zero-filled tail the file offset can lie past the section's raw
        // bytes, so callers must test what they read there.
        if (rva >= address && rva < std::uint64_t{address} + size)
            return RvaPlace{std::uint64_t{rawOffset} + (rva - address), std::uint64_t{address} + size - rva};
    }
    return std::nullopt;
}

// PE exports carry no size, so the answer is the distance from the object to the end of its
// section: an upper bound, which may take in whatever follows the object.
std::optional<std::uint64_t> peExportRoom(const FileBytes& b, std::string_view wanted) {
    PeLayout layout;
    // The caller does not say which machine the file is for, so both are tried. The second call
    // runs only if the first refused the file, so the layout left behind is that of the call that
    // accepted it.
    if (!readPe(b, Machine::X86_64, layout).empty() && !readPe(b, Machine::Aarch64, layout).empty())
        return std::nullopt;
    const auto directoryCount = b.read<std::uint32_t>(layout.optional + 108);
    const auto exportRva = b.read<std::uint32_t>(layout.optional + 112);
    if (!directoryCount || *directoryCount == 0 || !exportRva || *exportRva == 0) return std::nullopt;
    const auto directory = placeOf(b, layout, *exportRva);
    if (!directory) return std::nullopt;
    const auto at = [&](std::uint64_t rva) -> std::optional<std::uint64_t> {
        auto p = placeOf(b, layout, rva);
        return p ? std::optional<std::uint64_t>(p->fileOffset) : std::nullopt;
    };
    const auto names = b.read<std::uint32_t>(directory->fileOffset + 24);
    const auto functions = b.read<std::uint32_t>(directory->fileOffset + 20);
    // A field that cannot be read becomes RVA 0, which normally lies before the first section, so
    // the lookup finds no place and the test below gives up.
    const auto functionTable = at(b.read<std::uint32_t>(directory->fileOffset + 28).value_or(0));
    const auto nameTable = at(b.read<std::uint32_t>(directory->fileOffset + 32).value_or(0));
    const auto ordinalTable = at(b.read<std::uint32_t>(directory->fileOffset + 36).value_or(0));
    if (!names || !functions || !functionTable || !nameTable || !ordinalTable) return std::nullopt;
    // The count comes from the file; one too large for it ends at the first table read past the
    // end of the data, not after billions of rounds.
    for (std::uint32_t i = 0; i < *names; ++i) {
        const auto nameRva = b.read<std::uint32_t>(*nameTable + std::uint64_t{i} * 4);
        if (!nameRva) return std::nullopt;
        const auto nameAt = at(*nameRva);
        const auto name = nameAt ? b.name(*nameAt) : std::nullopt;
        // An unreadable name is passed over like one that differs, so a single bad entry does not
        // hide the export being sought.
        if (!name || *name != wanted) continue;
        // The name's index leads to an ordinal, and the ordinal to the function table. For name 3
        // with ordinal 7, the reads are at ordinalTable + 6 and functionTable + 28. The ordinal is
        // checked against the function count before it is used as an index.
        const auto ordinal = b.read<std::uint16_t>(*ordinalTable + std::uint64_t{i} * 2);
        if (!ordinal || *ordinal >= *functions) return std::nullopt;
        const auto rva = b.read<std::uint32_t>(*functionTable + std::uint64_t{*ordinal} * 4);
        const auto place = rva ? placeOf(b, layout, *rva) : std::nullopt;
        return place ? std::optional<std::uint64_t>(place->room) : std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

// --- checkModuleFile, exportedObjectRoom ----------------------------------------------------------

std::string checkModuleFile(std::span<const std::uint8_t> file, ModuleTarget target) {
    const FileBytes b{file};
    if (file.empty()) return "not a loadable module (the file is empty)";
    const bool wantElf = target.format == ModuleFormat::Elf;
    // The format is settled before any header is examined, so a module for the other system is
    // named as such and not reported as damaged.
    if (b.isElf()) {
        if (!wantElf) return "it is a Linux (ELF) module; this host loads Windows (PE) modules";
        return checkElf(b, target.machine);
    }
    if (b.isPe()) {
        if (wantElf) return "it is a Windows (PE) module; this host loads Linux (ELF) modules";
        PeLayout layout;
        // Only the reason matters here; the layout is dropped.
        return readPe(b, target.machine, layout);
    }
    return wantElf ? "not a loadable module (not an ELF shared library)" : "not a loadable module (not a Windows DLL)";
}

// The two formats answer differently: ELF gives the object's declared size, PE the room up to the
// end of its section. Nullopt covers a missing name as well as an unknown format.
std::optional<std::uint64_t> exportedObjectRoom(std::span<const std::uint8_t> file, std::string_view name) {
    const FileBytes b{file};
    if (b.isElf()) return elfSymbolSize(b, name);
    if (b.isPe()) return peExportRoom(b, name);
    return std::nullopt;
}

// An empty result means there is nothing to report, including when the file does not say enough to
// tell. The message needs all the tests to agree, and the search through the whole file comes last
// because it costs the most.
std::string ownRandomDevice(std::span<const std::uint8_t> file) {
    const FileBytes b{file};
    if (!b.isElf()) return {};
    const auto needed = elfNeeded(b);
    if (!needed) return {};
    // A prefix match, so a versioned name such as libstdc++.so.6 counts as the shared library.
    for (std::string_view library : *needed)
        if (library.rfind("libstdc++.so", 0) == 0) return {};
    // Exported, the copy's read is bound to the host's like any other module's.
    if (elfSymbolSize(b, "_ZNSt13random_device9_M_getvalEv")) return {};
    // libstdc++'s random_device code carries its own messages ("random_device could not be read").
    if (!contains(b, "random_device")) return {};
    return "it carries its own copy of the C++ library (libstdc++ linked into it, its symbols hidden), "
           "whose std::random_device the host cannot serve; link it with the shared libstdc++ to run it "
           "with a seed";
}

}  // namespace arena
