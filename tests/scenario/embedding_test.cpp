// Another CMake project embeds the arena as docs/writing-a-plugin.md says: add_subdirectory, then
// one line links Trevanto::arena. A tiny outside project is configured against this source tree
// and its source, which uses the arena, is compiled with what that one line brings.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/files.h"
#include "support/module_tools.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

#if defined(CMAKE_PROGRAM) && !defined(_WIN32)

TEST(Embedding, AnOutsideProjectLinksTheArenaWithOneLine) {
    test_support::TempDir dir;
    const fs::path source = dir.path / "outside", build = dir.path / "build";
    fs::create_directories(source);
    std::ofstream(source / "CMakeLists.txt") << "cmake_minimum_required(VERSION 3.25)\n"
                                                "project(outside CXX)\n"
                                                "add_subdirectory(\"" PROJECT_SOURCE "\" trevanto)\n"
                                                "add_executable(outside main.cpp)\n"
                                                "target_link_libraries(outside PRIVATE Trevanto::arena)\n";
    std::ofstream(source / "main.cpp")
        << "#include \"arena/core/arena.h\"\n"
           "#include \"host/plugin.h\"\n"
           "int main() {\n"
           "    arena::Arena arena;\n"
           "    return arena.plugins().empty() && kPluginSdkBuildVersion == 95 ? 0 : 1;\n"
           "}\n";
    const std::string out = (dir.path / "cmake.out").string(), err = (dir.path / "cmake.err").string();
    ASSERT_EQ(test_support::RunProgram(CMAKE_PROGRAM,
                                       {"-S", source.string(), "-B", build.string(), "-G", CMAKE_GENERATOR_NAME}, out,
                                       err, 300),
              0)
        << test_support::readFile(out) << test_support::readFile(err);
    // The outside source alone, compiled with the include paths and definitions the link brings.
    // Makefiles name an object by its source; Ninja by its path in the build folder.
    const std::string object = std::string(CMAKE_GENERATOR_NAME).find("Makefiles") != std::string::npos
                                   ? "main.cpp.o"
                                   : "CMakeFiles/outside.dir/main.cpp.o";
    EXPECT_EQ(test_support::RunProgram(CMAKE_PROGRAM, {"--build", build.string(), "--target", object}, out, err, 300),
              0)
        << test_support::readFile(out) << test_support::readFile(err);
}

#endif

}  // namespace
