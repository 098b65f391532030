// The allocator of a module's private Dear ImGui: found in the module file's symbol table (ELF on
// Linux, the PE file's COFF table on Windows), and, with the real module loaded into the arena,
// replaced by the plugin in one of its calls: named once, put back after the call.
//
// Index
//  - ModuleSymbols      the three variables and the functions they start with, in the built modules;
//                       a file without a symbol table
//  - ModuleAllocator    the misbehaving module (tests/fixtures/misbehaving.cpp) replaces it in a slot
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "arena/base/host_state.h"
#include "arena/base/module_symbols.h"
#include "arena/core/arena.h"
#include "arena/platform/platform.h"
#include "support/misbehaving_module.h"
#include "support/module_bytes.h"
#include "support/module_tools.h"
#include "support/temp_dir.h"

namespace {

using test_support::Bytes;

// --- ModuleSymbols -----------------------------------------------------------------------------

const std::string kModules[] = {TREVANTO_MODULE_PATH, test_support::kMisbehavingModule};

class ModuleSymbols : public testing::TestWithParam<std::string> {};

TEST_P(ModuleSymbols, FindTheAllocatorOfTheModulesDearImGuiAndNameWhatItStartsWith) {
    const arena::ModuleSymbols symbols = arena::readModuleSymbols(test_support::ReadBytes(GetParam()));
    ASSERT_TRUE(symbols.hasTable);
    ASSERT_TRUE(symbols.hasAllocator());
    EXPECT_EQ(symbols.nameAt(*symbols.allocFunc), "GImAllocatorAllocFunc");
    EXPECT_EQ(symbols.nameAt(*symbols.freeFunc), "GImAllocatorFreeFunc");
    EXPECT_EQ(symbols.nameAt(*symbols.userData), "GImAllocatorUserData");
    // The functions the variables start pointing at are named, and so is a place inside one.
    std::uint64_t malloc = 0, free = 0;
    for (const arena::ModuleSymbol& s : symbols.symbols) {
        const std::string name = arena::readableSymbolName(s.name);
        if (name == "MallocWrapper") malloc = s.offset;
        if (name == "FreeWrapper") free = s.offset;
    }
    ASSERT_NE(malloc, 0u);
    ASSERT_NE(free, 0u);
    EXPECT_EQ(symbols.nameAt(malloc), "MallocWrapper");
    EXPECT_EQ(symbols.nameAt(free), "FreeWrapper");
    EXPECT_EQ(symbols.nameAt(malloc + 1), "MallocWrapper+0x1");
    EXPECT_EQ(symbols.nameAt(0), "");
}

INSTANTIATE_TEST_SUITE_P(BuiltModules, ModuleSymbols, testing::ValuesIn(kModules),
                         [](const testing::TestParamInfo<std::string>& info) {
                             return std::filesystem::path(info.param).stem().string();
                         });

TEST(ModuleSymbolsOfAFile, WithoutASymbolTableThereIsNothingToWatch) {
    const test_support::HostModuleFormat host;
    Bytes module = test_support::ReadBytes(TREVANTO_MODULE_PATH);
    // What strip leaves: ELF without section headers (e_shoff 0); PE without PointerToSymbolTable.
    const std::size_t field = host.elf ? 40 : test_support::PeHeader(module) + 12;
    for (std::size_t i = 0; i < (host.elf ? 8u : 4u); ++i) module.at(field + i) = 0;
    const arena::ModuleSymbols symbols = arena::readModuleSymbols(module);
    EXPECT_FALSE(symbols.hasTable);
    EXPECT_FALSE(symbols.hasAllocator());
    EXPECT_TRUE(symbols.symbols.empty());
    // A file cut inside its tables is not read past its end (ELF keeps its section headers last).
    const Bytes whole = test_support::ReadBytes(TREVANTO_MODULE_PATH);
    const arena::ModuleSymbols all = arena::readModuleSymbols(whole);
    const arena::ModuleSymbols cut = arena::readModuleSymbols(Bytes(whole.begin(), whole.begin() + whole.size() - 64));
    if (host.elf) {
        EXPECT_FALSE(cut.hasTable);
    }
    EXPECT_LT(cut.symbols.size(), all.symbols.size());
}

TEST(ModuleSymbolsOfAFile, ReadableNamesDropParametersAndTheAnonymousNamespace) {
    EXPECT_EQ(arena::readableSymbolName("_ZL13MallocWrappermPv"), "MallocWrapper");
    EXPECT_EQ(arena::readableSymbolName("_ZN12_GLOBAL__N_113countingAllocEmPv"), "countingAlloc");
    EXPECT_EQ(arena::readableSymbolName("_ZN5ImGui5BeginEPKcPbi"), "ImGui::Begin");
    EXPECT_EQ(arena::readableSymbolName("exports"), "exports");
}

// --- ModuleAllocator --------------------------------------------------------------------------

bool warned(const std::string& text) {
    for (const std::string& w : arena::hostStateWarnings())
        if (w.find(text) != std::string::npos) return true;
    return false;
}

struct SlotCase {
    const char* order;    // MISBEHAVE
    const char* warning;  // among the host's warnings
};
std::ostream& operator<<(std::ostream& o, const SlotCase& c) { return o << c.order; }

const SlotCase kSlots[] = {
    {"allocator@onload", "plugin 1 \"Misbehaving Fixture\", onLoad changed the allocator of its Dear ImGui from "
                         "MallocWrapper, FreeWrapper to countingAlloc, countingFree (put back after the call"},
    {"allocator@settings", "plugin 1 \"Misbehaving Fixture\", The settings page changed the allocator of its Dear "
                           "ImGui from MallocWrapper, FreeWrapper to countingAlloc, countingFree (put back"},
    {"pool@window", "plugin 1 \"Misbehaving Fixture\", The window changed the allocator of its Dear ImGui from "
                    "MallocWrapper, FreeWrapper to poolAlloc, poolFree, user data thePool (put back after the call"},
};

class ModuleAllocator : public testing::TestWithParam<SlotCase> {};

TEST_P(ModuleAllocator, AReplacementInAPluginCallIsNamedAndPutBack) {
    const SlotCase& c = GetParam();
    // A copy of its own: a module whose allocator was replaced stays mapped to the end of the process.
    test_support::TempDir temp;
    const std::filesystem::path copy = temp.path /
                                       ("misbehaving_" + test_support::orderName(c.order) + std::string(MODULE_SUFFIX));
    std::filesystem::copy_file(test_support::kMisbehavingModule, copy);
    test_support::setEnvironment("MISBEHAVE", c.order);
    {
        arena::Arena sim;
        std::string error;
        ASSERT_NE(sim.load(copy.string(), &error), 0) << error;
        sim.gui().setSettingsOpen(true);
        ASSERT_TRUE(sim.gui().selectSettingsPage("Misbehaving"));
        sim.frames(30);  // the module opens its own window at 0.05 s
        EXPECT_TRUE(warned(c.warning)) << testing::PrintToString(arena::hostStateWarnings());
    }
    test_support::setEnvironment("MISBEHAVE", "");
    // The module stays mapped, its copy's allocator its own again.
    EXPECT_TRUE(test_support::ModuleIsLoaded(copy.string()));
    std::string error;
    const arena::platform::ModuleHandle module = arena::platform::openModule(copy.string(), &error);
    ASSERT_NE(module, nullptr) << error;
    const auto base = reinterpret_cast<std::uintptr_t>(arena::platform::moduleLoadBase(module));
    const arena::ModuleSymbols symbols = arena::readModuleSymbols(test_support::ReadBytes(copy.string()));
    ASSERT_TRUE(symbols.hasAllocator());
    const auto value = [&](std::uint64_t at) { return *reinterpret_cast<const std::uintptr_t*>(base + at); };
    EXPECT_EQ(symbols.nameAt(value(*symbols.allocFunc) - base), "MallocWrapper");
    EXPECT_EQ(symbols.nameAt(value(*symbols.freeFunc) - base), "FreeWrapper");
    EXPECT_EQ(value(*symbols.userData), 0u);
    arena::platform::closeModule(module, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Slots, ModuleAllocator, testing::ValuesIn(kSlots),
                         [](const testing::TestParamInfo<SlotCase>& info) {
                             return test_support::orderName(info.param.order);
                         });

}  // namespace
