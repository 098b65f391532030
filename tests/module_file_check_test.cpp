// Module files checked from their bytes before they are mapped: the built modules pass; cut,
// foreign and mislabelled files are refused with what is wrong; exported records have their size.
//
// Index
//  - helpers            read a built module, cut it, patch its header
//  - ModuleFileCheck    the real module and the fixtures pass; what each broken file is refused as
//  - ExportedObjectRoom the `exports` record's size from the file
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "arena/module_file_check.h"

namespace {

using arena::checkModuleFile;
using arena::Machine;
using arena::ModuleFormat;
using arena::ModuleTarget;

// --- helpers ----------------------------------------------------------------------------------

using Bytes = std::vector<std::uint8_t>;

// A missing file gives empty bytes instead of a failure; WindowsModule::SetUp relies on that to
// skip. Binary mode matters because the tests patch and cut at exact byte offsets.
Bytes readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string fixture(const std::string& name) { return std::string(FIXTURE_MODULE_DIR) + "/" + name + MODULE_SUFFIX; }

// The target is an argument of the check, so the refusals for both systems are tested on one host.
const ModuleTarget kLinux{ModuleFormat::Elf, Machine::X86_64};
const ModuleTarget kWindows{ModuleFormat::Pe, Machine::X86_64};

// Works on its own copy, so one file read serves many cuts. A size beyond the file's length would
// pad it with zeros instead of cutting it.
Bytes cut(Bytes bytes, std::size_t size) {
    bytes.resize(size);
    return bytes;
}

// Overwrites in place and keeps the length. `at` throws when the patch would run past the end, so
// a wrong offset fails the test.
Bytes patched(Bytes bytes, std::size_t offset, std::vector<std::uint8_t> with) {
    for (std::size_t i = 0; i < with.size(); ++i) bytes.at(offset + i) = with[i];
    return bytes;
}

// --- ModuleFileCheck --------------------------------------------------------------------------

TEST(ModuleFileCheck, TheBuiltModulesPass) {
    EXPECT_EQ(checkModuleFile(readFile(TREVANTO_MODULE_PATH), kLinux), "");
    EXPECT_EQ(checkModuleFile(readFile(fixture("working")), kLinux), "");
    // Passes although its record has only 4 bytes: the record's size is reported by
    // exportedObjectRoom and is no part of this check.
    EXPECT_EQ(checkModuleFile(readFile(fixture("short_record")), kLinux), "");
}

// dlopen maps a cut file's segments past its end; touching them is a SIGBUS in the loader.
TEST(ModuleFileCheck, EveryCutIntoTheLoadedPartIsRefused) {
    const Bytes module = readFile(TREVANTO_MODULE_PATH);
    // Without this, the cut to 100,000 bytes could lengthen a smaller module instead of shortening
    // it.
    ASSERT_GT(module.size(), 100'000u);
    // `rfind(text, 0) == 0` means "starts with": the search may match at position 0 only.
    EXPECT_EQ(checkModuleFile(cut(module, 100'000), kLinux).rfind("it is cut short: its loadable segment", 0), 0u)
        << checkModuleFile(cut(module, 100'000), kLinux);
    // A second, smaller module for many cuts: 1,000 to 16,000 bytes in steps, then 1 to 288 bytes,
    // which is the 64-byte ELF header plus four 56-byte program headers.
    const Bytes small = readFile(fixture("working"));
    for (std::size_t size = 1'000; size <= 16'000; size += 1'000) {
        const std::string why = checkModuleFile(cut(small, size), kLinux);
        EXPECT_EQ(why.rfind("it is cut short: ", 0), 0u) << size << ": " << why;
        EXPECT_NE(why.find("of a " + std::to_string(size) + "-byte file"), std::string::npos) << why;
    }
    // Every length of the headers alone, to the byte.
    for (std::size_t size = 1; size <= 64 + 56 * 4; ++size)
        EXPECT_NE(checkModuleFile(cut(small, size), kLinux), "") << size;
}

// Offsets count into the 64-bit ELF header: 4 is the class, 5 the byte order, 16 the file type, 18
// the machine, 32 the program header offset, 56 their count. Values are little-endian, so {0x34,
// 0x12} is 0x1234, the 4660 in the message.
struct Mislabelled {
    const char* name;
    std::size_t offset;                // where the header is patched
    std::vector<std::uint8_t> with;
    const char* refusal;               // how the reason starts
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the
// struct's raw bytes.
void PrintTo(const Mislabelled& m, std::ostream* os) { *os << m.name; }

class ModuleFileRefusals : public ::testing::TestWithParam<Mislabelled> {};

TEST_P(ModuleFileRefusals, SaysWhatTheFileIs) {
    const Mislabelled& c = GetParam();
    // Each case starts from a module that passes, so the patched field alone causes the refusal.
    const std::string why = checkModuleFile(patched(readFile(fixture("working")), c.offset, c.with), kLinux);
    EXPECT_EQ(why.rfind(c.refusal, 0), 0u) << why;
}

INSTANTIATE_TEST_SUITE_P(
    Elf, ModuleFileRefusals,
    ::testing::Values(
        Mislabelled{"AnotherMachine", 18, {183, 0}, "it is built for AArch64; this host loads x86-64 modules"},
        Mislabelled{"AnUnknownMachine", 18, {0x34, 0x12}, "it is built for ELF machine 4660; this host loads x86-64 modules"},
        Mislabelled{"ThirtyTwoBit", 4, {1}, "it is a 32-bit module for x86-64; this host loads 64-bit x86-64 modules"},
        Mislabelled{"BigEndian", 5, {2}, "it is a big-endian module; this host loads little-endian x86-64 modules"},
        Mislabelled{"AProgram", 16, {2, 0}, "it is a program, not a shared library"},
        Mislabelled{"AnObjectFile", 16, {1, 0}, "it is an object file, not a shared library (link it first)"},
        Mislabelled{"ProgramHeadersPastTheEnd", 32, {0, 0, 0, 0x10, 0, 0, 0, 0},
                    "it is cut short: its program headers end past the end of the file"},
        Mislabelled{"NoProgramHeaders", 56, {0, 0}, "its program headers are missing or malformed"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ModuleFileCheck, FilesOfTheOtherSystemOrNoneAreRefusedAsSuch) {
    const Bytes elf = readFile(fixture("working"));
    EXPECT_EQ(checkModuleFile(elf, kWindows), "it is a Linux (ELF) module; this host loads Windows (PE) modules");
    // The two letters are enough to name the format for the wrong host. The same four bytes
    // checked for Windows, at the end of this test, are refused for the incomplete DOS header
    // instead.
    EXPECT_EQ(checkModuleFile(Bytes{'M', 'Z', 0, 0}, kLinux), "it is a Windows (PE) module; this host loads Linux (ELF) modules");
    const std::string text = "this is a text file, not a module\n";
    EXPECT_EQ(checkModuleFile(Bytes(text.begin(), text.end()), kLinux), "not a loadable module (not an ELF shared library)");
    EXPECT_EQ(checkModuleFile(Bytes{}, kLinux), "not a loadable module (the file is empty)");
    EXPECT_EQ(checkModuleFile(Bytes{'M', 'Z', 0, 0}, kWindows), "it is cut short: the DOS header is incomplete");
}

// --- ExportedObjectRoom -----------------------------------------------------------------------

TEST(ExportedObjectRoom, TheRecordsSizeComesFromTheSymbolTable) {
    EXPECT_EQ(arena::exportedObjectRoom(readFile(TREVANTO_MODULE_PATH), "exports"), 64u);
    EXPECT_EQ(arena::exportedObjectRoom(readFile(fixture("working")), "exports"), 64u);
    // A record that is there but too small gives its real size, 4; a module without the symbol, or
    // one cut short, gives no value. Callers can tell the two apart.
    EXPECT_EQ(arena::exportedObjectRoom(readFile(fixture("short_record")), "exports"), 4u);
    EXPECT_EQ(arena::exportedObjectRoom(readFile(fixture("no_record")), "exports"), std::nullopt);
    EXPECT_EQ(arena::exportedObjectRoom(cut(readFile(fixture("working")), 4'000), "exports"), std::nullopt);
}

// --- the PE side, on a DLL built with MinGW-w64 ---------------------------------------------------

class WindowsModule : public ::testing::Test {
protected:
    // GTEST_SKIP returns from SetUp and keeps the test body from running, so the header reads
    // below never see an empty vector, where `at` would throw.
    void SetUp() override {
        dll = readFile(std::string(PE_FIXTURE_DIR) + "/record.dll");
        if (dll.empty()) GTEST_SKIP() << "MinGW-w64 is not installed: no Windows DLL to check";
        // Offset 0x3C of the DOS header holds the PE header's position, little-endian. Two of its
        // four bytes are read, which covers positions below 65,536: bytes 0x80, 0x00 give 128.
        peHeader = dll.at(0x3C) | dll.at(0x3D) << 8;
    }
    Bytes dll;
    std::size_t peHeader = 0;
};

TEST_F(WindowsModule, PassesAndItsRecordHasRoom) {
    EXPECT_EQ(checkModuleFile(dll, kWindows), "");
    EXPECT_EQ(checkModuleFile(dll, kLinux), "it is a Windows (PE) module; this host loads Linux (ELF) modules");
    const auto room = arena::exportedObjectRoom(dll, "exports");
    ASSERT_TRUE(room.has_value());
    // A lower bound, unlike the exact 64 for ELF: a PE export table records no object sizes.
    EXPECT_GE(*room, 64u);
    EXPECT_EQ(arena::exportedObjectRoom(dll, "nothing"), std::nullopt);
}

TEST_F(WindowsModule, CutOrForeignIsRefusedAsSuch) {
    // The cuts fall right after the 64-byte DOS header, inside the optional header (which starts
    // 24 bytes into the PE header), 200 bytes past the PE header's start, and halfway through the
    // file.
    for (std::size_t size : {std::size_t{0x40}, peHeader + 30, peHeader + 200, dll.size() / 2}) {
        const std::string why = checkModuleFile(cut(dll, size), kWindows);
        EXPECT_NE(why, "") << size;
        EXPECT_NE(why.find("cut short"), std::string::npos) << size << ": " << why;
    }
    // Offsets from the PE signature: 4 is the machine, here 0xAA64.
    EXPECT_EQ(checkModuleFile(patched(dll, peHeader + 4, {0x64, 0xAA}), kWindows),
              "it is built for ARM64; this host loads x86-64 modules");
    // 24 is the optional header's magic; 0x010B marks a 32-bit image.
    EXPECT_EQ(checkModuleFile(patched(dll, peHeader + 24, {0x0B, 0x01}), kWindows),
              "it is a 32-bit module for x86-64; this host loads 64-bit x86-64 modules");
    // 22 is the characteristics field; 0x0022 keeps the executable bit but lacks the DLL bit,
    // 0x2000.
    EXPECT_EQ(checkModuleFile(patched(dll, peHeader + 22, {0x22, 0x00}), kWindows), "it is a program, not a DLL");
}

}  // namespace
