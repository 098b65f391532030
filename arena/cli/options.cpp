// Option checks that `arena run` and `arena play` share.
#include "options.h"

#include <cstdio>
#include <exception>

namespace arena_cli {

std::string parseSize(const std::string& text, Vector2& size) {
    int w = 0, h = 0;
    char x = 0, extra = 0;
    if (std::sscanf(text.c_str(), "%d%c%d%c", &w, &x, &h, &extra) != 3 || (x != 'x' && x != 'X') || w < 64 ||
        h < 64 || w > 8192 || h > 8192)
        return "must be WxH with each side 64 to 8192, not \"" + text + "\"";
    size = {w, h};
    return {};
}

CLI::Validator numberFrom(double min, double max) {
    return CLI::Validator(
        [min, max](std::string& text) -> std::string {
            double v = 0.0;
            std::size_t used = 0;
            try {
                v = std::stod(text, &used);
            } catch (const std::exception&) {
                used = 0;
            }
            if (used == 0 || used != text.size())
                return "must be a number, not \"" + text + "\"";
            if (!(v >= min && v <= max))
                return "must be from " + CLI::detail::to_string(min) + " to " + CLI::detail::to_string(max) +
                       ", not " + text;
            return {};
        },
        "");
}

}  // namespace arena_cli
