// What the tests need to know about modules, programs and files that differs between Linux and
// Windows: module_tools_posix.cpp (binutils, the dynamic loader, /bin/sh, POSIX files) and
// module_tools_windows.cpp (the PE file itself, the Windows loader, cmd.exe, Win32 files).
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

// A device that takes any write: "/dev/null", "NUL".
extern const char* const kNullDevice;

// Makes a symbolic link at `link` naming `target` (relative to the link's folder unless absolute).
// False, with the reason, when this system makes none here (Wine 8 only pretends to).
bool MakeSymbolicLink(const std::string& target, const std::string& link, std::string* whyNot);
bool IsSymbolicLink(const std::string& path);

unsigned long ThisProcessId();

// Holds `path` the way a save in progress holds the temporary file it writes: until this object is
// gone (or release() is called), a save that needs the same temporary name waits its turn.
class HeldLikeASave {
public:
    explicit HeldLikeASave(const std::string& path);
    ~HeldLikeASave() { release(); }
    HeldLikeASave(const HeldLikeASave&) = delete;
    HeldLikeASave& operator=(const HeldLikeASave&) = delete;
    bool held() const { return handle_ != nullptr; }
    void release();

private:
    void* handle_ = nullptr;  // a descriptor + 1 (POSIX) or a HANDLE
};

// Runs `program` with `arguments` (each passed as one argument), its output in the two files.
// Returns the exit code, or -1 when it could not run or did not exit normally. A program still
// running after `limitSeconds` is killed (-1), and its stderr file ends saying so: a test that hangs
// fails instead of holding up the run.
constexpr int kRunProgramLimitSeconds = 180;
int RunProgram(const std::string& program, const std::vector<std::string>& arguments, const std::string& stdoutPath,
               const std::string& stderrPath, int limitSeconds = kRunProgramLimitSeconds);

}  // namespace test_support
