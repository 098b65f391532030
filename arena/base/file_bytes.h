// The bytes of a module file as the readers of its headers see them (module_file_check.cpp,
// module_symbols.cpp): every read is bounds-checked and little-endian, and a field that lies past
// the end reads as absent. Offsets and sizes come from the file and may be anything.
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

}  // namespace arena
