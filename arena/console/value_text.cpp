// Typed value text: the strict reads and the colour format, and the console's own helpers for the
// lenient reads plugins get, float text, kind words, quoting and trimming.
#include "arena/console/value_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "arena/base/text.h"

namespace arena {

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Succeeds only if the whole text is used: "1.5" parses, "1.5x" does not. from_chars takes no
// leading '+', hence the skip, but it does accept "inf" and "nan", which is why callers test for
// NaN.
bool parseFloatText(const std::string& text, float& out) {
    const char* first = text.data();
    const char* last = first + text.size();
    if (first != last && *first == '+') ++first;
    if (first == last) return false;
    auto [ptr, ec] = std::from_chars(first, last, out);
    return ec == std::errc() && ptr == last;
}

}  // namespace

// --- strict reads -----------------------------------------------------------------------------

bool parseBool(const std::string& text, bool& out) {
    if (text == "1" || value_text::equalsNoCase(text, "true")) {
        out = true;
        return true;
    }
    if (text == "0" || value_text::equalsNoCase(text, "false")) {
        out = false;
        return true;
    }
    return false;
}

// Parses into a local so that out changes only on success. "12abc" fails because the read stops
// before the end, and "3000000000" because it overflows int.
bool parseInt(const std::string& text, int& out) {
    const char* first = text.data();
    const char* last = first + text.size();
    if (first != last && *first == '+') ++first;
    if (first == last) return false;
    int value = 0;
    auto [ptr, ec] = std::from_chars(first, last, value, 10);
    if (ec != std::errc() || ptr != last) return false;
    out = value;
    return true;
}

bool parseColour(const std::string& text, LinearColor& out) {
    // Both lengths are odd, so after the '#' the digits come in pairs and text[i + 1] below stays
    // inside the text.
    if ((text.size() != 7 && text.size() != 9) || text[0] != '#') return false;
    // The fourth channel starts at 255 so that the short form is opaque: "#FF8000" gives 255, 128,
    // 0 and 255.
    float channels[4] = {0.0f, 0.0f, 0.0f, 255.0f};
    for (std::size_t i = 1, c = 0; i < text.size(); i += 2, ++c) {
        int hi = hexDigit(text[i]), lo = hexDigit(text[i + 1]);
        if (hi < 0 || lo < 0) return false;
        channels[c] = static_cast<float>(hi * 16 + lo);
    }
    out = LinearColor{channels[0], channels[1], channels[2], channels[3]};
    return true;
}

std::string formatColour(LinearColor colour) {
    // The bounds are tested before rounding, so lround only sees values between 0 and 255 and the
    // result always fits two hex digits. 127.5 rounds to 128.
    auto byte = [](float v) {
        if (!(v > 0.0f)) return 0;  // also NaN
        if (v >= 255.0f) return 255;
        return static_cast<int>(std::lround(v));
    };
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "#%02X%02X%02X%02X", byte(colour.R), byte(colour.G), byte(colour.B),
                  byte(colour.A));
    return buffer;
}

// --- the console's own ------------------------------------------------------------------------

namespace value_text {

// Only the text's letters are folded, and only A to Z, so a word containing a capital would never
// match it.
bool equalsNoCase(const std::string& text, const char* word) {
    std::size_t n = std::strlen(word);
    if (text.size() != n) return false;
    for (std::size_t i = 0; i < n; ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != word[i]) return false;
    }
    return true;
}

// Tries the strict reads first, then a float: "2" is true as an integer, "0.0" is false as a
// float, and NaN counts as false.
bool readBool(const std::string& text) {
    bool b;
    if (parseBool(text, b)) return b;
    int i;
    if (parseInt(text, i)) return i != 0;
    float f;
    if (parseFloatText(text, f)) return f != 0.0f && !std::isnan(f);
    return false;
}

// An integer too large for parseInt still reaches the float read and is clamped: "3000000000"
// gives 2147483647. "2.9" gives 2, and "-2.9" gives -2.
int readInt(const std::string& text) {
    int i;
    if (parseInt(text, i)) return i;
    bool b;
    if (parseBool(text, b)) return b ? 1 : 0;
    float f;
    if (parseFloatText(text, f)) {
        // Truncate like a cast would, but never outside int's range (that cast is undefined).
        if (std::isnan(f)) return 0;
        // As a float this constant rounds up to 2147483648, so >= catches every value too big for
        // int; the next float below it, 2147483520, converts without trouble.
        if (f >= 2147483647.0f) return 2147483647;
        if (f <= -2147483648.0f) return -2147483647 - 1;
        return static_cast<int>(f);
    }
    return 0;
}

// The number is tried first, so parseBool matters only for the words "true" and "false".
// Infinities and NaN are passed on as they are.
float readFloat(const std::string& text) {
    float f;
    if (parseFloatText(text, f)) return f;
    bool b;
    if (parseBool(text, b)) return b ? 1.0f : 0.0f;
    return 0.0f;
}

std::string formatFloat(float value) {
    char buffer[64];
    auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (ec != std::errc()) return "0";
    // to_chars writes no terminator, so the string is built from the range it filled.
    return std::string(buffer, ptr);
}

const char* kindWord(CvarKind kind) {
    switch (kind) {
        case CvarKind::Bool: return "a switch (1, 0, true or false)";
        case CvarKind::Int: return "a whole number";
        case CvarKind::Colour: return "a colour (#RRGGBB or #RRGGBBAA)";
        case CvarKind::Text: return "text";
    }
    // Reached only by a value outside the enumerators, since each of those returns above.
    return "text";
}

// The escapes are the ones readQuoted undoes, so a value written here reads back unchanged; the
// two must be changed together.
std::string quotedValue(const std::string& value) {
    std::string out = "\"";
    for (char c : value) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else {
            out += c;
        }
    }
    out += '"';
    return out;
}

std::string shown(std::string_view text) { return "\"" + visible(text) + "\""; }

std::string trim(const std::string& text) {
    std::size_t b = text.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    std::size_t e = text.find_last_not_of(" \t\r\n");
    return text.substr(b, e - b + 1);
}

// The caller must make sure that text[pos] is the opening quote; it is skipped unchecked. Without
// a closing quote the result is false, pos stays where it was, and out holds what was read so far.
bool readQuoted(const std::string& text, std::size_t& pos, std::string& out) {
    out.clear();
    for (std::size_t i = pos + 1; i < text.size(); ++i) {
        char c = text[i];
        // A backslash as the very last character has nothing to escape and is kept as it is; the
        // text then ends unclosed, so the read fails.
        if (c == '\\' && i + 1 < text.size()) {
            char n = text[++i];
            out += n == 'n' ? '\n' : n;
        } else if (c == '"') {
            pos = i + 1;
            return true;
        } else {
            out += c;
        }
    }
    return false;
}

}  // namespace value_text

}  // namespace arena
