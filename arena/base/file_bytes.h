// The bytes of a module file as the readers of its headers see them (module_file_check.cpp,
// module_symbols.cpp): every read is bounds-checked and little-endian, and a field that lies past
// the end reads as absent. Offsets and sizes come from the file and may be anything.
//
// Index
//  - FileBytes    reads, names, which format
//  - elfSection   an ELF section of one type, with the string table it links to
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>

namespace arena {

struct FileBytes {
    std::span<const std::uint8_t> data;

    // True when [offset, offset + length) lies inside the data.
    bool has(std::uint64_t offset, std::uint64_t length) const {
        return offset <= data.size() && length <= data.size() - offset;
    }
    template <class T>
    std::optional<T> read(std::uint64_t offset) const {
        if (!has(offset, sizeof(T))) return std::nullopt;
        T value = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i)
            value |= static_cast<T>(static_cast<T>(data[offset + i]) << (8 * i));
        return value;
    }
    // A NUL-terminated name at `offset`, when it ends inside the data.
    std::optional<std::string_view> name(std::uint64_t offset) const {
        if (offset >= data.size()) return std::nullopt;
        const auto* start = reinterpret_cast<const char*>(data.data() + offset);
        const void* end = std::memchr(start, 0, data.size() - offset);
        if (!end) return std::nullopt;
        return std::string_view(start, static_cast<const char*>(end) - start);
    }
    // A name of at most `length` bytes at `offset`, ended by a NUL or by the length (COFF's short
    // names fill their eight bytes without one).
    std::optional<std::string_view> name(std::uint64_t offset, std::uint64_t length) const {
        if (!has(offset, length)) return std::nullopt;
        const auto* start = reinterpret_cast<const char*>(data.data() + offset);
        const void* end = std::memchr(start, 0, length);
        return std::string_view(start, end ? static_cast<const char*>(end) - start : length);
    }
    bool isElf() const {
        return has(0, 4) && std::memcmp(data.data(),
                                        "\x7F"
                                        "ELF",
                                        4) == 0;
    }
    bool isPe() const { return has(0, 2) && data[0] == 'M' && data[1] == 'Z'; }
};

// The first section of `type` in an ELF file's section headers: where its contents and the string
// table it links to lie in the file. Absent when the file has no section headers (an offset of 0),
// no such section, or one whose contents or link do not fit; the string table's own extent is the
// caller's to check.
struct ElfSection {
    std::uint64_t offset = 0, size = 0;
    std::uint64_t strings = 0, stringsSize = 0;
};
inline std::optional<ElfSection> elfSection(const FileBytes& b, std::uint32_t type) {
    constexpr std::uint64_t kHeaderSize = 64;
    const auto shoff = b.read<std::uint64_t>(40);
    const auto shentsize = b.read<std::uint16_t>(58), shnum = b.read<std::uint16_t>(60);
    if (!shoff || *shoff == 0 || !shentsize || !shnum || *shentsize != kHeaderSize) return std::nullopt;
    if (!b.has(*shoff, std::uint64_t{*shnum} * kHeaderSize)) return std::nullopt;
    for (std::uint16_t i = 0; i < *shnum; ++i) {
        const std::uint64_t sh = *shoff + std::uint64_t{i} * kHeaderSize;
        if (*b.read<std::uint32_t>(sh + 4) != type) continue;
        ElfSection s;
        s.offset = *b.read<std::uint64_t>(sh + 24);
        s.size = *b.read<std::uint64_t>(sh + 32);
        const std::uint32_t link = *b.read<std::uint32_t>(sh + 40);
        if (link >= *shnum || !b.has(s.offset, s.size)) return std::nullopt;
        const std::uint64_t linked = *shoff + std::uint64_t{link} * kHeaderSize;
        s.strings = *b.read<std::uint64_t>(linked + 24);
        s.stringsSize = *b.read<std::uint64_t>(linked + 32);
        return s;
    }
    return std::nullopt;
}

}  // namespace arena
