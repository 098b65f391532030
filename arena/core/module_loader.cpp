// Opening a plugin module: the file read and checked before the system loader maps it, the record
// found and checked after.
//
// Index
//  - readModuleFile     the whole file, with a cap on its size
//  - checkRecord        the exported record's version, type, texts and functions
//  - OpenedModule
//  - openPluginModule
#include "arena/core/module_loader.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <utility>
#include <vector>

#include "arena/base/files.h"
#include "arena/base/module_allocator.h"
#include "arena/base/module_file_check.h"
#include "arena/base/module_symbols.h"
#include "arena/base/text.h"

namespace arena {

namespace {

// --- readModuleFile -----------------------------------------------------------------------------

// No plugin module comes near this; a bigger file is not read into memory to be checked.
constexpr std::uintmax_t kMaxModuleBytes = std::uintmax_t{1} << 30;

// The whole module file; returns why it cannot be read, or empty.
std::string readModuleFile(const std::string& path, std::vector<std::uint8_t>& bytes) {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec) return "cannot read it: " + ec.message();
    if (size > kMaxModuleBytes) return "it is " + std::to_string(size) + " bytes, far more than any plugin module";
    std::string text, why;
    if (!readWholeFile(path, text, &why, kMaxModuleBytes)) return "cannot read it: " + why;
    if (text.size() > kMaxModuleBytes)
        return "it is " + std::to_string(text.size()) + " bytes, far more than any plugin module";
    bytes.assign(text.begin(), text.end());
    return {};
}

// --- checkRecord --------------------------------------------------------------------------------

// Checks the exported record; returns why it is refused, or empty.
std::string checkRecord(platform::ModuleHandle handle, const PluginInfo& info) {
    if (info.sdkBuildVersion != kPluginSdkBuildVersion)
        return "its record says SDK build " + std::to_string(info.sdkBuildVersion) + "; this host takes " +
               std::to_string(kPluginSdkBuildVersion);
    if (info.pluginType != kPluginTypeFreeplay)
        return "its record says plugin type " + std::to_string(info.pluginType) + "; this host takes " +
               std::to_string(kPluginTypeFreeplay);
    auto inModule = [handle](const void* p) { return platform::moduleContains(handle, p); };
    const std::pair<const char*, const char*> texts[] = {{"sourceFilePath", info.sourceFilePath},
                                                         {"pluginClassName", info.pluginClassName},
                                                         {"displayName", info.displayName},
                                                         {"versionString", info.versionString}};
    for (const auto& [field, text] : texts) {
        if (!text) return std::string("its record's ") + field + " is null";
        if (!inModule(text)) return std::string("its record's ") + field + " points outside the module";
    }
    if (!info.createPlugin) return "its record's createPlugin is null";
    if (!info.destroyPlugin) return "its record's destroyPlugin is null";
    void* create = platform::findSymbol(handle, kPluginCreateSymbol);
    void* destroy = platform::findSymbol(handle, kPluginDestroySymbol);
    if (!create) return std::string("it does not export ") + kPluginCreateSymbol;
    if (!destroy) return std::string("it does not export ") + kPluginDestroySymbol;
    if (reinterpret_cast<void*>(info.createPlugin) != create)
        return std::string("its record's createPlugin is not its exported ") + kPluginCreateSymbol;
    if (reinterpret_cast<void*>(info.destroyPlugin) != destroy)
        return std::string("its record's destroyPlugin is not its exported ") + kPluginDestroySymbol;
    return {};
}

}  // namespace

// --- OpenedModule -------------------------------------------------------------------------------

OpenedModule::~OpenedModule() {
    if (!handle) return;
    if (watched) forgetModuleAllocator(handle);
    platform::closeModule(handle, nullptr);
}

// --- openPluginModule ---------------------------------------------------------------------------

std::string openPluginModule(const std::string& path, const LoadedAs& loadedAs, OpenedModule& module) {
    if (path.empty()) return "no module path given";
    std::error_code statError;
    const auto status = std::filesystem::status(path, statError);
    if (status.type() == std::filesystem::file_type::not_found) return "no such file";
    if (statError) return statError.message();
    if (status.type() != std::filesystem::file_type::regular) return "not a module (not a regular file)";

    // The system loader trusts the file's headers: a cut file crashes it (SIGBUS) and a module
    // for another machine gets a misleading reason. Check the bytes first.
    std::optional<std::uint64_t> recordSize;
    ModuleSymbols symbols;  // read once here: around plugin calls the host reads memory, never the file
    {
        std::vector<std::uint8_t> file;
        if (std::string why = readModuleFile(path, file); !why.empty()) return why;
        if (std::string why = checkModuleFile(file, platform::moduleTarget()); !why.empty()) return why;
        recordSize = exportedObjectRoom(file, kPluginExportsSymbol);
        module.ownRandomDevice = ownRandomDevice(file);
        symbols = readModuleSymbols(file);
    }

    std::string loaderError;
    const platform::ModuleHandle handle = platform::openModule(path, &loaderError);
    if (!handle) return "not a loadable module (" + loaderError + ")";
    module.handle = handle;

    if (const PluginId owner = loadedAs(handle); owner != 0)
        return "this module is already loaded as plugin " + std::to_string(owner);
    const void* address = platform::findSymbol(handle, kPluginExportsSymbol);
    if (!address) return std::string("it has no `") + kPluginExportsSymbol + "` record; not a plugin module";
    // The lookup may also find a library the module depends on; the record must be its own.
    if (!platform::moduleContains(handle, address))
        return std::string("its `") + kPluginExportsSymbol +
               "` record comes from another library, not from the module itself";
    // A record smaller than the host reads would be read past its end.
    if (recordSize && *recordSize < sizeof(PluginInfo))
        return std::string("its `") + kPluginExportsSymbol + "` record is " + plural(*recordSize, "byte") +
               "; this host reads a record of " + std::to_string(sizeof(PluginInfo)) + " bytes";
    if (!recordSize && !platform::moduleContains(handle, static_cast<const char*>(address) + sizeof(PluginInfo) - 1))
        return std::string("its `") + kPluginExportsSymbol + "` record ends outside the module";
    std::memcpy(&module.info, address, sizeof module.info);
    if (std::string why = checkRecord(handle, module.info); !why.empty()) return why;
    module.watched = watchModuleAllocator(handle, symbols, std::filesystem::path(path).filename().string());
    return {};
}

}  // namespace arena
