// What the tests need to know about modules and programs that differs between Linux and Windows:
// module_tools_posix.cpp (binutils, the dynamic loader, /bin/sh) and module_tools_windows.cpp
// (the PE file itself, the Windows loader, cmd.exe).
#pragma once

#include <string>
#include <vector>

namespace test_support {

// The names the module file exports (`nm -D --defined-only`; the PE export directory).
std::vector<std::string> ExportedNames(const std::string& modulePath, std::string* error);

// The libraries the module needs at run time (NEEDED entries; imported DLLs), and whether a library
// is part of the system's language runtime (C, C++, the sanitizers' runtimes; Windows' own DLLs).
std::vector<std::string> NeededLibraries(const std::string& modulePath, std::string* error);
bool IsLanguageRuntime(const std::string& library);

// Whether the process still has the module file mapped.
bool ModuleIsLoaded(const std::string& modulePath);

// Whether `text` is an absolute path on the machine that built the module. A module cross-built for
// Windows on Linux records a Linux path: absolute there, though Windows reads it as relative to the
// current drive.
bool IsAbsoluteOnBuildMachine(const std::string& text);

// What the system says when a path goes through a plain file as if it were a folder.
extern const char* const kFileInPathMessage;

// Runs `program` with `arguments` (each passed as one argument), its output in the two files.
// Returns the exit code, or -1 when it could not run or did not exit normally.
int RunProgram(const std::string& program, const std::vector<std::string>& arguments,
               const std::string& stdoutPath, const std::string& stderrPath);

}  // namespace test_support
