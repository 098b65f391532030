// Trevanto.dll as Windows sees the file: a 64-bit DLL named Trevanto.dll in its export directory,
// with a version resource that agrees with the record. Read from the file's bytes, not through the
// loader, so that what a user's Explorer and the host's loader read is what is checked.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

#include "arena/platform/platform.h"
#include "host/plugin.h"
#include "support/pe_file.h"

namespace {

using test_support::PeFile;

class DllFileWindows : public testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(pe.read(TREVANTO_MODULE_PATH, &error)) << error;
    }
    PeFile pe;
};

TEST_F(DllFileWindows, IsA64BitDllNamedTrevantoDll) {
    EXPECT_TRUE(pe.is64BitDll);
    EXPECT_EQ(std::filesystem::path(TREVANTO_MODULE_PATH).filename(), "Trevanto.dll");
    EXPECT_EQ(pe.exportDirectoryName, "Trevanto.dll");
}

TEST_F(DllFileWindows, VersionResourceGivesVersion1_0_0_495AndTheProduct) {
    ASSERT_TRUE(pe.hasVersionResource);
    const std::array<uint16_t, 4> version{1, 0, 0, 495};
    EXPECT_EQ(pe.fileVersion, version);
    EXPECT_EQ(pe.productVersion, version);
    EXPECT_EQ(pe.versionStrings["FileVersion"], "1.0.0.495");
    EXPECT_EQ(pe.versionStrings["ProductVersion"], "1.0.0.495");
    EXPECT_EQ(pe.versionStrings["ProductName"], "Shooting by Quon");
    EXPECT_EQ(pe.versionStrings["OriginalFilename"], "Trevanto.dll");
}

// The resource and the record are two copies of one version: they must not drift apart.
TEST_F(DllFileWindows, VersionResourceMatchesTheRecordsVersionString) {
    std::string error;
    arena::platform::ModuleHandle module = arena::platform::openModule(TREVANTO_MODULE_PATH, &error);
    ASSERT_NE(module, nullptr) << error;
    const auto* record = static_cast<const PluginInfo*>(arena::platform::findSymbol(module, kPluginExportsSymbol));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(pe.versionStrings["FileVersion"], record->versionString);
    EXPECT_EQ(pe.versionStrings["ProductVersion"], record->versionString);
    EXPECT_EQ(pe.versionStrings["ProductName"], record->displayName);
    arena::platform::closeModule(module, nullptr);
}

}  // namespace
