// RunProgram (module_tools.h): through the arena's own child processes, the same on every system.
#include <fstream>

#include "arena/platform/platform.h"
#include "support/module_tools.h"

namespace test_support {

// Runs a child to its end or to the time limit and folds the outcome into one int: its own status
// if it exited, -1 if it failed to start, ended otherwise or was killed.
int RunProgram(const std::string& program, const std::vector<std::string>& arguments, const std::string& stdoutPath,
               const std::string& stderrPath, int limitSeconds) {
    namespace platform = arena::platform;
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    platform::ChildOptions options;
    options.stdoutPath = stdoutPath;
    options.stderrPath = stderrPath;
    platform::Child child;
    std::string why;
    if (!platform::startChild(argv, options, child, &why)) {
        std::ofstream(stderrPath, std::ios::app) << "test_support: " << why << "\n";
        return -1;
    }
    platform::ChildEnd end;
    // The limit is multiplied as an int, so 5 becomes 5000 and values above 2147483 would
    // overflow.
    if (platform::waitChild(child, limitSeconds * 1000, end)) return end.exited ? end.status : -1;
    platform::killChild(child);
    // Append mode keeps what the child already wrote to this file.
    std::ofstream(stderrPath, std::ios::app)
        << "\ntest_support: killed after " << limitSeconds << " s, still running\n";
    return -1;
}

}  // namespace test_support
