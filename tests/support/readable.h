// Readable names for table-driven tests. GoogleTest prints a parameter it cannot print as a byte
// dump ("28-byte object <00-00 FA-44 ...>"), and ctest lists every case under that name; each
// parameter type therefore has a PrintTo built from these pieces.
#pragma once

#include <ostream>
#include <sstream>
#include <string>
#include <string_view>

#include "host/types.h"

namespace test_support {

// Text fit for a test name: letters, digits and a few marks stay; anything else (quotes, line
// breaks, semicolons that would split a ctest list) becomes '_'; long texts are cut.
inline std::string readable(std::string_view text, std::size_t limit = 48) {
    std::string out;
    for (char c : text.substr(0, limit)) {
        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' ||
                          c == '_' || c == '-' || c == '.' || c == ',' || c == ':' || c == '#' || c == '+';
        out += keep ? c : '_';
    }
    if (text.size() > limit) out += "...";
    return out;
}

inline std::string readable(Vector v) {
    std::ostringstream s;
    s << "(" << v.X << " " << v.Y << " " << v.Z << ")";
    return s.str();
}

// A GoogleTest parameter name: only letters, digits and '_'.
inline std::string identifier(std::string_view text) {
    std::string out;
    bool gap = false;
    for (char c : text) {
        const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!alnum) {
            gap = !out.empty();
            continue;
        }
        if (gap) out += '_';
        gap = false;
        out += c;
    }
    return out.empty() ? "empty" : out;
}

}  // namespace test_support
