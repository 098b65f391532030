// The module built to misbehave on demand (tests/fixtures/misbehaving.cpp, MISBEHAVE=ACTION@SLOT),
// as the tables that run it name it.
#pragma once

#include <cstdlib>
#include <string>

namespace test_support {

inline const std::string kMisbehavingModule = std::string(FIXTURE_MODULE_DIR) + "/misbehaving" + MODULE_SUFFIX;

// A row's name from its order: "segv@drawable" -> "segv_drawable" (test names take no '@').
inline std::string orderName(std::string order) {
    for (char& ch : order)
        if (ch == '@') ch = '_';
    return order;
}

// Sets an environment variable of this process, or removes it with "": MISBEHAVE (and MISBEHAVED)
// for a module loaded in the test's own process.
inline void setEnvironment(const char* name, const std::string& value) {
#ifdef _WIN32
    _putenv_s(name, value.c_str());
#else
    if (value.empty()) unsetenv(name);
    else setenv(name, value.c_str(), 1);
#endif
}

}  // namespace test_support
