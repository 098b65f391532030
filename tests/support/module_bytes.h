// Module files as bytes, for the tests that cut or relabel one: what they need to know about the
// format this host loads (ELF here on Linux, PE on Windows) and what the host says about such files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "arena/base/module_file_check.h"
#include "arena/platform/platform.h"

namespace test_support {

using Bytes = std::vector<std::uint8_t>;

inline Bytes ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Where a PE file's "PE\0\0" header starts (the DOS header's e_lfanew).
inline std::size_t PeHeader(const Bytes& pe) {
    return pe.at(0x3C) | pe.at(0x3D) << 8 | pe.at(0x3E) << 16 | static_cast<std::size_t>(pe.at(0x3F)) << 24;
}

struct HostModuleFormat {
    arena::ModuleTarget target = arena::platform::moduleTarget();
    bool elf = target.format == arena::ModuleFormat::Elf;

    // Where the header names the machine: ELF's e_machine, the PE file header's Machine.
    std::size_t machineField(const Bytes& module) const { return elf ? 18 : PeHeader(module) + 4; }
    // That field in a module built for 64-bit ARM, and how the host refuses one.
    Bytes arm64Machine() const { return elf ? Bytes{183, 0} : Bytes{0x64, 0xAA}; }
    std::string arm64Refusal() const {
        return std::string("it is built for ") + (elf ? "AArch64" : "ARM64") + "; this host loads x86-64 modules";
    }
    // How a module cut inside what the system loader maps is refused: the start of the reason.
    std::string cutRefusal() const {
        return elf ? "it is cut short: its loadable segment" : "it is cut short: its section";
    }
    // Where the headers end: the ELF header and four program headers; PE's SizeOfHeaders.
    std::size_t headersEnd(const Bytes& module) const {
        if (elf) return 64 + 56 * 4;
        const std::size_t field = PeHeader(module) + 24 + 60;
        return module.at(field) | module.at(field + 1) << 8 | module.at(field + 2) << 16;
    }
};

}  // namespace test_support
