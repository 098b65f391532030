// The module built to misbehave on demand (tests/fixtures/misbehaving.cpp, MISBEHAVE=ACTION@SLOT),
// as the tables that run it name it.
#pragma once

#include <string>

namespace test_support {

inline const std::string kMisbehavingModule = std::string(FIXTURE_MODULE_DIR) + "/misbehaving" + MODULE_SUFFIX;

// A row's name from its order: "segv@drawable" -> "segv_drawable" (test names take no '@').
inline std::string orderName(std::string order) {
    for (char& ch : order)
        if (ch == '@') ch = '_';
    return order;
}

}  // namespace test_support
