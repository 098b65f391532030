// The config file on Windows file systems: the read-only attribute, the other attributes and the
// file's own access rules kept, and saves killed half-way (TerminateProcess). What every system
// shares: console_config_save_test.cpp.
#include <windows.h>
#include <aclapi.h>
#include <gtest/gtest.h>
#include <sddl.h>

#include <filesystem>
#include <set>
#include <string>

#include "support/console_test_support.h"
#include "support/temp_dir.h"

namespace {

using namespace console_test;
using test_support::TempDir;

DWORD attributesOf(const std::string& path) { return GetFileAttributesW(std::filesystem::path(path).c_str()); }

// Replaces the whole attribute set instead of adding to it, which is why FILE_ATTRIBUTE_NORMAL
// alone clears read-only, hidden and system at the end of the tests.
bool setAttributes(const std::string& path, DWORD attributes) {
    return SetFileAttributesW(std::filesystem::path(path).c_str(), attributes);
}

// The read-only attribute is what Explorer's "Read-only" box and `attrib +r` set.
TEST(ConsoleConfigWindows, AFileMarkedReadOnlyIsLeftAloneWithItsAttributes) {
    TempDir dir;
    const std::string cfg = dir.file("config.cfg");
    writeFile(cfg, "n \"1\"\n");
    ASSERT_TRUE(setAttributes(cfg, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
    // Read back rather than taken from the value just set, because the file system may report
    // further bits; the later comparison is for exact equality.
    const DWORD before = attributesOf(cfg);
    ASSERT_NE(before & FILE_ATTRIBUTE_READONLY, 0u);
    Console console(cfg);
    console.registerCvar(1, spec("n", "0", true));
    // The command itself succeeds although nothing can be saved; the failed save shows only in
    // configErrors().
    EXPECT_TRUE(console.execute("n 2"));
    EXPECT_EQ(readFile(cfg), "n \"1\"\n");
    EXPECT_EQ(attributesOf(cfg), before);
    const std::vector<std::string> expected{"Cannot save settings to " + cfg +
                                            ": the file is read-only; it was left as it is"};
    EXPECT_EQ(console.configErrors(), expected);
    EXPECT_FALSE(std::filesystem::exists(cfg + ".saving"));
    setAttributes(cfg, FILE_ATTRIBUTE_NORMAL);  // so that the folder can be removed
}

TEST(ConsoleConfigWindows, KeepsTheFilesAttributes) {
    TempDir dir;
    const std::string cfg = dir.file("config.cfg");
    writeFile(cfg, "n \"1\"\n");
    constexpr DWORD kMarks = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    ASSERT_TRUE(setAttributes(cfg, kMarks));
    ASSERT_EQ(attributesOf(cfg) & kMarks, kMarks);
    Console console(cfg);
    console.registerCvar(1, spec("n", "0", true));
    EXPECT_TRUE(console.execute("n 2"));
    // The message is evaluated only when the expectation fails, that is when the list has a first
    // entry to show.
    EXPECT_TRUE(console.configErrors().empty()) << console.configErrors()[0];
    EXPECT_EQ(readFile(cfg), "n \"2\"\n");
    // The read-only bit is in the mask though it was never set, so a save that adds it fails here
    // too. Other bits, such as the archive mark, are free to change.
    EXPECT_EQ(attributesOf(cfg) & (kMarks | FILE_ATTRIBUTE_READONLY), kMarks);
    setAttributes(cfg, FILE_ATTRIBUTE_NORMAL);
}

// A file with access rules of its own (not its folder's) keeps them: here, protected rules that
// give everyone read access and its owner full control.
TEST(ConsoleConfigWindows, KeepsTheFilesOwnAccessRules) {
    TempDir dir;
    const std::string cfg = dir.file("config.cfg");
    writeFile(cfg, "n \"1\"\n");
    std::wstring rules = L"D:P(A;;FA;;;OW)(A;;FR;;;WD)";
    PSECURITY_DESCRIPTOR wanted = nullptr;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(rules.c_str(), SDDL_REVISION_1, &wanted, nullptr));
    BOOL present = FALSE, defaulted = FALSE;
    PACL wantedDacl = nullptr;
    // wantedDacl points into the memory of wanted, so the descriptor may be freed only after the
    // rules have been applied.
    ASSERT_TRUE(GetSecurityDescriptorDacl(wanted, &present, &wantedDacl, &defaulted));
    std::wstring path = std::filesystem::path(cfg).wstring();
    // The PROTECTED flag keeps the folder's inheritable entries from being merged into the file's
    // list. The result is kept in a variable so that the descriptor is freed before an assertion
    // can leave the test.
    const DWORD set = SetNamedSecurityInfoW(path.data(), SE_FILE_OBJECT,
                                            DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                                            nullptr, wantedDacl, nullptr);
    LocalFree(wanted);
    ASSERT_EQ(set, static_cast<DWORD>(ERROR_SUCCESS));
    // Gives the file's access list as SDDL text, so one string comparison covers the protection
    // flag, the entries and their order. A failed read gives "(unreadable)" and a failed
    // conversion an empty string; neither starts with "D:P", so as the starting value either one
    // skips the test.
    auto rulesOf = [&] {
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        std::string text;
        if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, nullptr,
                                  nullptr, &descriptor) != ERROR_SUCCESS)
            return std::string("(unreadable)");
        wchar_t* sddl = nullptr;
        if (ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION,
                                                                 &sddl, nullptr)) {
            text = std::filesystem::path(sddl).string();
            LocalFree(sddl);
        }
        LocalFree(descriptor);
        return text;
    };
    // The comparison is with the rules as the system reports them before the save, not with the
    // literal above, which the system may spell differently.
    const std::string before = rulesOf();
    if (before.rfind("D:P", 0) != 0)
        GTEST_SKIP() << "this system does not keep the access rules a file is given (Wine 8 derives them from "
                        "the Unix mode); found "
                     << before;
    Console console(cfg);
    console.registerCvar(1, spec("n", "0", true));
    EXPECT_TRUE(console.execute("n 2"));
    EXPECT_TRUE(console.configErrors().empty()) << console.configErrors()[0];
    EXPECT_EQ(readFile(cfg), "n \"2\"\n");
    EXPECT_EQ(rulesOf(), before);
}

// TerminateProcess in the middle of saves (tests/helpers/config_saver.cpp saves until killed): the
// config is always whole, and whatever a killed save left is taken over by the next one.
TEST(ConsoleConfigWindows, AKilledSaveLeavesNothingTheNextSaveDoesNotTakeOver) {
    TempDir dir;
    const std::string cfg = dir.file("config.cfg");
    const std::string padding(20000, 'x');
    for (int round = 0; round < 10; ++round) {
        // Both paths are quoted so that blanks in them do not split the words. The string is not
        // const because CreateProcessW may write into the command line buffer it is given.
        std::wstring commandLine = L"\"" + std::filesystem::path(CONFIG_SAVER).make_preferred().wstring() + L"\" \"" +
                                   std::filesystem::path(cfg).wstring() + L"\"";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION saver{};
        ASSERT_TRUE(
            CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &saver))
            << GetLastError();
        // Killed once it is saving: after its first save has replaced the file.
        std::error_code ec;
        // In the first round there is no file yet: the error goes to ec and the time is the
        // smallest value, so the loop below ends once the file appears. Later rounds wait for a
        // time newer than the previous saver's. The wait is bounded at 1000 steps of 10 ms, about
        // ten seconds.
        const auto before = std::filesystem::last_write_time(cfg, ec);
        for (int wait = 0; wait < 1000 && std::filesystem::last_write_time(cfg, ec) == before; ++wait) Sleep(10);
        // The delay grows from 3 ms in round 0 to 66 ms in round 9, so that the kills land at
        // different points of a save.
        Sleep(static_cast<DWORD>(3 + 7 * round));
        TerminateProcess(saver.hProcess, 9);
        // TerminateProcess only starts the ending; the file is read once the process is really
        // gone and can no longer write or hold it open.
        WaitForSingleObject(saver.hProcess, INFINITE);
        CloseHandle(saver.hThread);
        CloseHandle(saver.hProcess);
        const std::string text = readFile(cfg);
        EXPECT_TRUE(isWholeSaverConfig(text, padding)) << "round " << round << ": " << text.size() << " bytes";
    }
    // A fresh console in this process does one complete save over whatever the last kill left
    // behind. Afterwards the folder must hold config.cfg alone, so a leftover temporary file has
    // to be gone by then.
    Console console(cfg);
    console.registerCvar(1, spec("n", "0", true));
    EXPECT_TRUE(console.execute("n -1"));
    EXPECT_EQ(namesIn(dir.path), std::set<std::string>{"config.cfg"});
}

}  // namespace
