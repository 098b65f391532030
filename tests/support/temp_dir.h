// A folder of the test's own under the system's temporary directory, removed with everything in it
// when the test ends (also when an assertion ends it early). Tests never write anywhere else.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>

#include "arena/platform/platform.h"

namespace test_support {

struct TempDir {
    std::filesystem::path path;

    TempDir() : path(arena::platform::makeTempFolder("trevanto-test-")) {}
    ~TempDir() {
        std::error_code ignored;
        if (!path.empty()) std::filesystem::remove_all(path, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string file(const char* name) const { return (path / name).string(); }
};

}  // namespace test_support
