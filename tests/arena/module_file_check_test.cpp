// Module files checked from their bytes before they are mapped: the built modules pass; cut,
// foreign and mislabelled files are refused with what is wrong; exported records have their size.
// The built modules are in the format this host loads (ELF on Linux, PE on Windows); the other
// format's checks run on a small module of that format built for them (tests/pe_fixture).
//
// Index
//  - helpers                   modules of each format, cut and patch
//  - ModuleFileCheck           the real module and the fixtures pass; what each broken file is
//                              refused as
//  - ModuleFileCheckRefusals   ELF headers that say what the file is not
//  - ModuleFileCheckExportedObjectRoom
//                              the `exports` record's size from the file
//  - ModuleFileCheckWindowsModule
//                              the PE side, on a small DLL
//  - ModuleFileCheckOwnRandomDevice
//                              a module with its own copy of libstdc++'s random device, and the
//                              modules the host serves
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "arena/base/module_file_check.h"
#include "support/module_bytes.h"

namespace {

using arena::checkModuleFile;
using arena::Machine;
using arena::ModuleFormat;
using arena::ModuleTarget;
using test_support::Bytes;

// --- helpers ----------------------------------------------------------------------------------

Bytes readFile(const std::string& path) { return test_support::ReadBytes(path); }

std::string fixture(const std::string& name) { return std::string(FIXTURE_MODULE_DIR) + "/" + name + MODULE_SUFFIX; }

const test_support::HostModuleFormat kHost;
const ModuleTarget kLinux{ModuleFormat::Elf, Machine::X86_64};
const ModuleTarget kWindows{ModuleFormat::Pe, Machine::X86_64};

// A Linux shared library: the working fixture here; in the Windows build, one the build machine's
// compiler made.
std::string elfModule() { return kHost.elf ? fixture("working") : std::string(ELF_FIXTURE_DIR) + "/record.so"; }
constexpr const char* kNoElfModule = "no Linux module was built for these tests (no x86_64-linux-gnu-gcc)";

// The first `size` bytes.
Bytes cut(const Bytes& bytes, std::size_t size) {
    return Bytes(bytes.begin(), bytes.begin() + std::min(size, bytes.size()));
}

Bytes patched(Bytes bytes, std::size_t offset, std::vector<std::uint8_t> with) {
    for (std::size_t i = 0; i < with.size(); ++i) bytes.at(offset + i) = with[i];
    return bytes;
}

// --- ModuleFileCheck --------------------------------------------------------------------------

TEST(ModuleFileCheck, TheBuiltModulesPass) {
    EXPECT_EQ(checkModuleFile(readFile(TREVANTO_MODULE_PATH), kHost.target), "");
    EXPECT_EQ(checkModuleFile(readFile(fixture("working")), kHost.target), "");
    EXPECT_EQ(checkModuleFile(readFile(fixture("short_record")), kHost.target), "");
}

// The system loader maps a cut file's parts past its end; on Linux touching them is a SIGBUS in
// dlopen.
TEST(ModuleFileCheck, EveryCutIntoTheLoadedPartIsRefused) {
    const Bytes module = readFile(TREVANTO_MODULE_PATH);
    ASSERT_GT(module.size(), 100'000u);
    const std::string cutModule = checkModuleFile(cut(module, 100'000), kHost.target);
    EXPECT_EQ(cutModule.rfind(kHost.cutRefusal(), 0), 0u) << cutModule;
    const Bytes small = readFile(fixture("working"));
    const std::size_t headers = kHost.headersEnd(small);
    ASSERT_LT(headers, 16'000u);
    // Every thousand bytes past the headers (on Linux the first thousand already holds them).
    for (std::size_t size = (headers / 1'000 + 1) * 1'000; size <= 16'000; size += 1'000) {
        const std::string why = checkModuleFile(cut(small, size), kHost.target);
        EXPECT_EQ(why.rfind("it is cut short: ", 0), 0u) << size << ": " << why;
        EXPECT_NE(why.find("of a " + std::to_string(size) + "-byte file"), std::string::npos) << why;
    }
    // Every length of the headers alone, to the byte.
    for (std::size_t size = 1; size <= headers; ++size)
        EXPECT_NE(checkModuleFile(cut(small, size), kHost.target), "") << size;
}

TEST(ModuleFileCheck, AModuleForAnotherMachineIsRefusedAsSuch) {
    const Bytes small = readFile(fixture("working"));
    EXPECT_EQ(checkModuleFile(patched(small, kHost.machineField(small), kHost.arm64Machine()), kHost.target),
              kHost.arm64Refusal());
}

struct Mislabelled {
    const char* name;
    std::size_t offset;  // where the header is patched
    std::vector<std::uint8_t> with;
    const char* refusal;  // how the reason starts
};
void PrintTo(const Mislabelled& m, std::ostream* os) { *os << m.name; }

class ModuleFileCheckRefusals : public ::testing::TestWithParam<Mislabelled> {};

TEST_P(ModuleFileCheckRefusals, SaysWhatTheFileIs) {
    const Mislabelled& c = GetParam();
    const Bytes elf = readFile(elfModule());
    if (elf.empty()) GTEST_SKIP() << kNoElfModule;
    const std::string why = checkModuleFile(patched(elf, c.offset, c.with), kLinux);
    EXPECT_EQ(why.rfind(c.refusal, 0), 0u) << why;
}

INSTANTIATE_TEST_SUITE_P(
    Elf, ModuleFileCheckRefusals,
    ::testing::Values(
        Mislabelled{"AnotherMachine", 18, {183, 0}, "it is built for AArch64; this host loads x86-64 modules"},
        Mislabelled{
            "AnUnknownMachine", 18, {0x34, 0x12}, "it is built for ELF machine 4660; this host loads x86-64 modules"},
        Mislabelled{"ThirtyTwoBit", 4, {1}, "it is a 32-bit module for x86-64; this host loads 64-bit x86-64 modules"},
        Mislabelled{"BigEndian", 5, {2}, "it is a big-endian module; this host loads little-endian x86-64 modules"},
        Mislabelled{"AProgram", 16, {2, 0}, "it is a program, not a shared library"},
        Mislabelled{"AnObjectFile", 16, {1, 0}, "it is an object file, not a shared library (link it first)"},
        Mislabelled{"ProgramHeadersPastTheEnd",
                    32,
                    {0, 0, 0, 0x10, 0, 0, 0, 0},
                    "it is cut short: its program headers end past the end of the file"},
        Mislabelled{"NoProgramHeaders", 56, {0, 0}, "its program headers are missing or malformed"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ModuleFileCheck, FilesOfTheOtherSystemOrNoneAreRefusedAsSuch) {
    const Bytes elf = readFile(elfModule());
    if (elf.empty()) GTEST_SKIP() << kNoElfModule;
    EXPECT_EQ(checkModuleFile(elf, kLinux), "");
    EXPECT_EQ(checkModuleFile(elf, kWindows), "it is a Linux (ELF) module; this host loads Windows (PE) modules");
    EXPECT_EQ(checkModuleFile(Bytes{'M', 'Z', 0, 0}, kLinux),
              "it is a Windows (PE) module; this host loads Linux (ELF) modules");
    const std::string text = "this is a text file, not a module\n";
    EXPECT_EQ(checkModuleFile(Bytes(text.begin(), text.end()), kLinux),
              "not a loadable module (not an ELF shared library)");
    EXPECT_EQ(checkModuleFile(Bytes{}, kLinux), "not a loadable module (the file is empty)");
    EXPECT_EQ(checkModuleFile(Bytes{'M', 'Z', 0, 0}, kWindows), "it is cut short: the DOS header is incomplete");
}

// --- ModuleFileCheckExportedObjectRoom --------------------------------------------------------

// ELF gives a symbol's size; PE gives none, so there the room reaches to the end of the record's
// section (the short record ends a section of its own).
TEST(ModuleFileCheckExportedObjectRoom, TheRecordsSizeComesFromTheSymbolTable) {
    for (const std::string& module : {std::string(TREVANTO_MODULE_PATH), fixture("working")}) {
        const auto room = arena::exportedObjectRoom(readFile(module), "exports");
        ASSERT_TRUE(room.has_value()) << module;
        if (kHost.elf) EXPECT_EQ(*room, 64u) << module;
        else EXPECT_GE(*room, 64u) << module;
    }
    EXPECT_EQ(arena::exportedObjectRoom(readFile(fixture("short_record")), "exports"), 4u);
    EXPECT_EQ(arena::exportedObjectRoom(readFile(fixture("no_record")), "exports"), std::nullopt);
    EXPECT_EQ(arena::exportedObjectRoom(cut(readFile(fixture("working")), 4'000), "exports"), std::nullopt);
}

// --- the PE side, on a DLL built with MinGW-w64 ---------------------------------------------------

class ModuleFileCheckWindowsModule : public ::testing::Test {
protected:
    void SetUp() override {
        dll = readFile(std::string(PE_FIXTURE_DIR) + "/record.dll");
        if (dll.empty()) GTEST_SKIP() << "MinGW-w64 is not installed: no Windows DLL to check";
        peHeader = test_support::PeHeader(dll);
    }
    Bytes dll;
    std::size_t peHeader = 0;
};

TEST_F(ModuleFileCheckWindowsModule, PassesAndItsRecordHasRoom) {
    EXPECT_EQ(checkModuleFile(dll, kWindows), "");
    EXPECT_EQ(checkModuleFile(dll, kLinux), "it is a Windows (PE) module; this host loads Linux (ELF) modules");
    const auto room = arena::exportedObjectRoom(dll, "exports");
    ASSERT_TRUE(room.has_value());
    EXPECT_GE(*room, 64u);
    EXPECT_EQ(arena::exportedObjectRoom(dll, "nothing"), std::nullopt);
}

TEST_F(ModuleFileCheckWindowsModule, ItsRandomDeviceIsTheHostsToServe) { EXPECT_EQ(arena::ownRandomDevice(dll), ""); }

TEST_F(ModuleFileCheckWindowsModule, CutOrForeignIsRefusedAsSuch) {
    for (std::size_t size : {std::size_t{0x40}, peHeader + 30, peHeader + 200, dll.size() / 2}) {
        const std::string why = checkModuleFile(cut(dll, size), kWindows);
        EXPECT_NE(why, "") << size;
        EXPECT_NE(why.find("cut short"), std::string::npos) << size << ": " << why;
    }
    EXPECT_EQ(checkModuleFile(patched(dll, peHeader + 4, {0x64, 0xAA}), kWindows),
              "it is built for ARM64; this host loads x86-64 modules");
    EXPECT_EQ(checkModuleFile(patched(dll, peHeader + 24, {0x0B, 0x01}), kWindows),
              "it is a 32-bit module for x86-64; this host loads 64-bit x86-64 modules");
    EXPECT_EQ(checkModuleFile(patched(dll, peHeader + 22, {0x22, 0x00}), kWindows), "it is a program, not a DLL");
}

// --- ModuleFileCheckOwnRandomDevice ------------------------------------------------------------

// own_random_device is linked with its own libstdc++ (symbols hidden) on Linux; on Windows it is
// an ordinary DLL, whose device the host serves.
TEST(ModuleFileCheckOwnRandomDevice, AModuleWithItsOwnHiddenLibstdcxxIsNamed) {
    const Bytes own = readFile(fixture("own_random_device"));
    ASSERT_FALSE(own.empty());
    const std::string why = arena::ownRandomDevice(own);
    if (!kHost.elf) {
        EXPECT_EQ(why, "");
        return;
    }
    EXPECT_NE(why.find("it carries its own copy of the C++ library"), std::string::npos) << why;
    // Without section headers the file does not say which libraries it needs: not judged.
    EXPECT_EQ(arena::ownRandomDevice(patched(own, 40, {0, 0, 0, 0, 0, 0, 0, 0})), "");
    // Without libstdc++'s random_device code in it, there is no device of its own.
    Bytes renamed = own;
    const std::string word = "random_device";
    for (auto at = std::search(renamed.begin(), renamed.end(), word.begin(), word.end()); at != renamed.end();
         at = std::search(at, renamed.end(), word.begin(), word.end()))
        *at = 'R';
    EXPECT_EQ(arena::ownRandomDevice(renamed), "");
}

TEST(ModuleFileCheckOwnRandomDevice, ModulesThatShareTheHostsLibstdcxxAreServed) {
    for (const std::string& module : {std::string(TREVANTO_MODULE_PATH), fixture("working"), fixture("misbehaving")}) {
        const Bytes bytes = readFile(module);
        ASSERT_FALSE(bytes.empty()) << module;
        EXPECT_EQ(arena::ownRandomDevice(bytes), "") << module;
    }
}

}  // namespace
