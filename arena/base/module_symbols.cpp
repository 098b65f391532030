// The symbol table of a module file.
//
// Index
//  - names              demangled for people; the allocator's variables recognised
//  - ELF                .symtab (SHT_SYMTAB) and its string table
//  - COFF               the PE file's symbol table, its string table, section RVAs
//  - readModuleSymbols, nameAt
//
// Every offset and size here comes from the file and may be anything: a table that does not fit
// the file is not read.
#include "arena/base/module_symbols.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "arena/base/file_bytes.h"

namespace arena {

namespace {

// --- names --------------------------------------------------------------------------------------

// Which of the three variables `name` is (imgui.cpp's file statics, mangled as statics are):
// 1, 2, 3, or 0 for none.
int allocatorVariable(std::string_view name) {
    // Mangling leaves an identifier spelled out, as in _ZL21GImAllocatorAllocFunc, so this plain
    // search spares unrelated names the cost of demangling. The exact comparisons that follow then
    // turn away names that merely contain the word.
    if (name.find("GImAllocator") == std::string_view::npos) return 0;
    const std::string plain = readableSymbolName(std::string(name));
    if (plain == "GImAllocatorAllocFunc") return 1;
    if (plain == "GImAllocatorFreeFunc") return 2;
    if (plain == "GImAllocatorUserData") return 3;
    return 0;
}

// Both readers hand their symbols over here. If a variable's name occurs twice in a table, the
// later record sets the offset, while both records stay in the symbol list.
void keep(ModuleSymbols& out, std::uint64_t offset, std::uint64_t size, std::string_view name) {
    if (name.empty()) return;
    switch (allocatorVariable(name)) {
        case 1: out.allocFunc = offset; break;
        case 2: out.freeFunc = offset; break;
        case 3: out.userData = offset; break;
        default: break;
    }
    // The name is copied because the view points into the file's bytes, which the result may
    // outlive.
    out.symbols.push_back(ModuleSymbol{offset, size, std::string(name)});
}

// --- ELF ----------------------------------------------------------------------------------------

constexpr std::uint64_t kSymbolSize = 24;
constexpr std::uint32_t kShtSymtab = 2;
constexpr std::uint8_t kSttObject = 1, kSttFunc = 2;
constexpr std::uint16_t kShnLoReserve = 0xFF00;

void readElf(const FileBytes& b, ModuleSymbols& out) {
    const std::optional<ElfSection> table = elfSection(b, kShtSymtab);
    if (!table || !b.has(table->strings, table->stringsSize)) return;
    out.hasTable = true;
    // Only whole entries are read: a table of 50 bytes gives entries at 0 and 24, and the last 2
    // bytes are left alone.
    for (std::uint64_t s = table->offset; s + kSymbolSize <= table->offset + table->size; s += kSymbolSize) {
        // The low four bits hold the symbol's type; the high four hold its binding, which does not
        // matter here.
        const std::uint8_t kind = *b.read<std::uint8_t>(s + 4) & 0xF;
        const std::uint16_t section = *b.read<std::uint16_t>(s + 6);
        // Section 0 marks an undefined symbol, and indexes from 0xFF00 up are reserved (absolute
        // and common symbols, for instance), so neither kind has a place in a section of this
        // module.
        if ((kind != kSttObject && kind != kSttFunc) || section == 0 || section >= kShnLoReserve) continue;
        const std::uint32_t nameAt = *b.read<std::uint32_t>(s);
        if (nameAt >= table->stringsSize) continue;
        const auto name = b.name(table->strings + nameAt);
        if (name) keep(out, *b.read<std::uint64_t>(s + 8), *b.read<std::uint64_t>(s + 16), *name);
    }
}

// --- COFF ---------------------------------------------------------------------------------------

constexpr std::uint64_t kCoffSymbolSize = 18, kSectionSize = 40;
constexpr std::uint8_t kClassExternal = 2, kClassStatic = 3;

void readCoff(const FileBytes& b, ModuleSymbols& out) {
    const auto peOffset = b.read<std::uint32_t>(0x3C);
    // The 24 bytes are the 4-byte signature and the 20-byte file header; this one check covers the
    // header reads below, which are not tested one by one.
    if (!peOffset || !b.has(*peOffset, 24) || std::memcmp(b.data.data() + *peOffset, "PE\0\0", 4) != 0) return;
    const std::uint64_t coff = std::uint64_t{*peOffset} + 4;
    const std::uint16_t sectionCount = *b.read<std::uint16_t>(coff + 2);
    const std::uint32_t table = *b.read<std::uint32_t>(coff + 8), count = *b.read<std::uint32_t>(coff + 12);
    const std::uint16_t optionalSize = *b.read<std::uint16_t>(coff + 16);
    const std::uint64_t sections = coff + 20 + optionalSize;
    // The count is widened before multiplying, so a huge value from the file cannot wrap round in
    // 32 bits and pass the check.
    if (table == 0 || count == 0 || !b.has(table, std::uint64_t{count} * kCoffSymbolSize)) return;
    if (!b.has(sections, std::uint64_t{sectionCount} * kSectionSize)) return;
    const std::uint64_t strings = table + std::uint64_t{count} * kCoffSymbolSize;
    // The string table directly follows the symbols and begins with its own size. If that cannot
    // be read, the size counts as 0: long names are skipped, and names held in the records are
    // still kept.
    const std::uint32_t stringsSize = b.read<std::uint32_t>(strings).value_or(0);
    out.hasTable = true;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint64_t s = table + std::uint64_t{i} * kCoffSymbolSize;
        const std::uint8_t auxiliary = *b.read<std::uint8_t>(s + 17);
        // Read as signed because undefined, absolute and debug symbols have section numbers 0, -1
        // and -2; real sections count from 1.
        const auto section = static_cast<std::int16_t>(*b.read<std::uint16_t>(s + 12));
        const std::uint8_t storage = *b.read<std::uint8_t>(s + 16);
        // Auxiliary records fill whole slots but are not symbols. Skipping them before any
        // continue keeps the loop in step: a symbol at 5 with 2 auxiliary records is followed by
        // the one at 8.
        i += auxiliary;
        if (section <= 0 || section > sectionCount || (storage != kClassExternal && storage != kClassStatic)) continue;
        std::optional<std::string_view> name;
        if (*b.read<std::uint32_t>(s) == 0) {
            const std::uint32_t at = *b.read<std::uint32_t>(s + 4);
            // Offsets count from the start of the string table, so one below 4 would point into
            // its size field.
            if (at < 4 || at >= stringsSize) continue;
            name = b.name(strings + at);
        } else {
            // A short name sits in the record's own 8 bytes and has no terminating zero when it
            // fills them all, hence the limit.
            name = b.name(s, 8);
        }
        if (!name || name->empty() || name->front() == '.') continue;  // section and file records
        // Section numbers are 1-based: section 2 has its header at sections + 40. If the RVA there
        // is 0x3000, a symbol value of 0x40 gives offset 0x3040.
        const std::uint32_t rva = *b.read<std::uint32_t>(sections + std::uint64_t(section - 1) * kSectionSize + 12);
        keep(out, std::uint64_t{rva} + *b.read<std::uint32_t>(s + 8), 0, *name);
    }
}

}  // namespace

// --- readModuleSymbols, nameAt ------------------------------------------------------------------

ModuleSymbols readModuleSymbols(std::span<const std::uint8_t> file) {
    const FileBytes b{file};
    ModuleSymbols out;
    if (b.isElf()) readElf(b, out);
    else if (b.isPe()) readCoff(b, out);
    // The binary search in nameAt depends on this order. Symbols sharing an offset end up in no
    // particular order among themselves.
    std::sort(out.symbols.begin(), out.symbols.end(),
              [](const ModuleSymbol& x, const ModuleSymbol& y) { return x.offset < y.offset; });
    return out;
}

std::string ModuleSymbols::nameAt(std::uint64_t offset) const {
    // This finds the first symbol beyond the offset, so the one before it is the last that starts
    // at or below it.
    auto after = std::upper_bound(symbols.begin(), symbols.end(), offset,
                                  [](std::uint64_t at, const ModuleSymbol& s) { return at < s.offset; });
    if (after == symbols.begin()) return {};
    const ModuleSymbol& s = *std::prev(after);
    // A symbol without a size reaches to the next one: with symbols at 0x100 and 0x180, 0x140
    // belongs to the first. The last symbol has no neighbour to bound it, so only its exact start
    // matches.
    const std::uint64_t end = s.size ? s.offset + s.size : (after == symbols.end() ? s.offset + 1 : after->offset);
    if (offset != s.offset && offset >= end) return {};
    std::string name = readableSymbolName(s.name);
    if (offset == s.offset) return name;
    char extra[24];
    std::snprintf(extra, sizeof extra, "+0x%llx", static_cast<unsigned long long>(offset - s.offset));
    return name + extra;
}

std::string readableSymbolName(const std::string& linked) {
    std::string name = linked;
    int status = 0;
    // A name that is not mangled, such as a C function's, gives null here and stays as linked. The
    // buffer comes from malloc, hence free.
    if (char* demangled = abi::__cxa_demangle(linked.c_str(), nullptr, nullptr, &status)) {
        if (status == 0) name = demangled;
        std::free(demangled);
    }
    // The parameter list: the last balanced (...) at the end.
    if (!name.empty() && name.back() == ')') {
        // Scanning backwards with a depth count finds the parenthesis that opens the whole list,
        // so "run(void (*)(int))" becomes "run" despite the inner pairs. A name ending in a
        // qualifier, such as "A::f() const", does not get here and keeps its list.
        int depth = 0;
        for (std::size_t i = name.size(); i-- > 0;) {
            if (name[i] == ')') ++depth;
            if (name[i] == '(' && --depth == 0) {
                if (i > 0) name.erase(i);
                break;
            }
        }
    }
    const std::string anonymous = "(anonymous namespace)::";
    // Repeated until none is left, since such namespaces can nest; "arena::(anonymous
    // namespace)::pool" becomes "arena::pool".
    for (std::size_t at; (at = name.find(anonymous)) != std::string::npos;) name.erase(at, anonymous.size());
    return name;
}

}  // namespace arena
