// Module and program helpers for the tests on Linux: binutils, dlopen, fork/exec.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "support/module_tools.h"

namespace test_support {

namespace {

// The lines a binutils command prints about the module.
std::vector<std::string> ToolLines(const std::string& tool, const std::string& path, std::string* error) {
    std::vector<std::string> lines;
    // popen hands this to the shell; the quotes keep a path with spaces as one argument.
    const std::string command = tool + " '" + path + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        if (error) *error = "cannot run " + tool;
        return lines;
    }
    char line[1024];
    while (std::fgets(line, sizeof line, pipe)) {
        std::string text(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        lines.push_back(text);
    }
    // pclose gives the command's exit status, so a missing tool or an unreadable module shows up
    // only here. Lines already read are still returned, so callers tell failure by `error`.
    if (pclose(pipe) != 0 && error) *error = tool + " failed on " + path;
    return lines;
}

}  // namespace

const char* const kFileInPathMessage = "Not a directory";
const char* const kNullDevice = "/dev/null";

std::vector<std::string> ExportedNames(const std::string& modulePath, std::string* error) {
    std::vector<std::string> names;
    for (const std::string& text : ToolLines("nm -D --defined-only", modulePath, error)) {
        // The name is the last column: "0000000000001120 T start" gives "start".
        const auto space = text.rfind(' ');
        names.push_back(space == std::string::npos ? text : text.substr(space + 1));
    }
    return names;
}

std::vector<std::string> NeededLibraries(const std::string& modulePath, std::string* error) {
    std::vector<std::string> needed;
    for (const std::string& text : ToolLines("readelf -d", modulePath, error)) {
        const auto open = text.find("(NEEDED)");
        const auto from = text.find('[');
        const auto to = text.find(']');
        // Other entries, such as the module's own SONAME, have brackets too, so the tag decides.
        // "(NEEDED) Shared library: [libm.so.6]" gives "libm.so.6".
        if (open != std::string::npos && from != std::string::npos && to > from)
            needed.push_back(text.substr(from + 1, to - from - 1));
    }
    return needed;
}

bool IsLanguageRuntime(const std::string& library) {
    // Matching from the start lets any version through: "libc.so.6" passes, "libcurl.so.4" does
    // not.
    for (const char* prefix : {"libc.so", "libm.so", "libstdc++.so", "libgcc_s.so", "libasan.so", "libubsan.so"})
        if (library.rfind(prefix, 0) == 0) return true;
    return false;
}

bool ModuleIsLoaded(const std::string& modulePath) {
    // RTLD_NOLOAD finds the module only if it is already in the process, so asking never loads it.
    void* h = dlopen(modulePath.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (!h) return false;
    // A successful dlopen adds a reference even with RTLD_NOLOAD; kept, it would hold the module
    // in memory after its owner unloads it.
    dlclose(h);
    return true;
}

bool IsAbsoluteOnBuildMachine(const std::string& text) { return std::filesystem::path(text).is_absolute(); }

// --- files

bool MakeSymbolicLink(const std::string& target, const std::string& link, std::string* whyNot) {
    std::error_code ec;
    // The error_code overload reports failure, such as a name already taken, without throwing.
    std::filesystem::create_symlink(target, link, ec);
    if (ec && whyNot) *whyNot = ec.message();
    return !ec;
}

// Looks at the link itself, so one whose target is missing still counts.
bool IsSymbolicLink(const std::string& path) { return std::filesystem::is_symlink(path); }

unsigned long ThisProcessId() { return static_cast<unsigned long>(::getpid()); }

// A save holds a flock on its temporary file while it writes it.
HeldLikeASave::HeldLikeASave(const std::string& path) {
    // O_CLOEXEC matters because a flock lasts until every copy of the descriptor is closed; a
    // program started meanwhile would otherwise keep the lock past release().
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return;
    // LOCK_NB fails at once if someone else has the lock; handle_ then stays null and held() is
    // false.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return;
    }
    // Stored plus one so that descriptor 0 is not mistaken for null: 0 becomes 1, 5 becomes 6.
    handle_ = reinterpret_cast<void*>(static_cast<std::intptr_t>(fd) + 1);
}

// Closing the descriptor drops the lock; the file itself stays. Clearing handle_ lets the
// destructor call this again without effect.
void HeldLikeASave::release() {
    if (!handle_) return;
    ::close(static_cast<int>(reinterpret_cast<std::intptr_t>(handle_) - 1));
    handle_ = nullptr;
}

}  // namespace test_support
