// What a Windows module file says about itself, read straight from its bytes: the machine, the
// export directory, the DLLs it imports and its version resource. Plain C++, so that it reads a
// DLL on any platform.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace test_support {

struct PeFile {
    bool is64BitDll = false;          // PE32+, x86-64, the DLL flag set
    std::string exportDirectoryName;  // the module's name in its export directory
    std::vector<std::string> exportedNames;
    std::vector<std::string> importedLibraries;
    bool hasVersionResource = false;
    std::array<uint16_t, 4> fileVersion{};              // FILEVERSION a,b,c,d
    std::array<uint16_t, 4> productVersion{};           // PRODUCTVERSION a,b,c,d
    std::map<std::string, std::string> versionStrings;  // StringFileInfo values (ASCII keys and texts)

    // False with the reason in *error when `path` is not a readable PE file.
    bool read(const std::string& path, std::string* error);
};

}  // namespace test_support
