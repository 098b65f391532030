// Text from outside on its way to a person or into a report: UTF-8 checks, escaping, cutting; and
// counts in messages.
//
// Index
//  - utf8SequenceLength   the well-formed forms (Unicode's table 3-7)
//  - validUtf8
//  - visible, forTerminal
//  - skipByteOrderMark
//  - plural
#include "arena/base/text.h"

#include <algorithm>
#include <cstdio>

namespace arena {

namespace {

unsigned byteAt(std::string_view text, std::size_t i) { return static_cast<unsigned char>(text[i]); }

bool continuation(unsigned b) { return (b & 0xC0u) == 0x80u; }

// The code point of a well-formed sequence of `length` bytes at `pos`.
char32_t decode(std::string_view text, std::size_t pos, std::size_t length) {
    unsigned lead = byteAt(text, pos);
    char32_t c = length == 1 ? lead : length == 2 ? lead & 0x1Fu : length == 3 ? lead & 0x0Fu : lead & 0x07u;
    for (std::size_t i = 1; i < length; ++i) c = (c << 6) | (byteAt(text, pos + i) & 0x3Fu);
    return c;
}

// Characters that show as nothing, or change how the text around them shows: a message names them.
bool invisibleMark(char32_t c) {
    return c == 0xFEFF || c == 0x00AD || (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2060 && c <= 0x2064) || (c >= 0x2066 && c <= 0x2069) || c == 0x0085 || (c >= 0x80 && c < 0xA0) ||
           c == 0x2028 || c == 0x2029;
}

}  // namespace

// --- utf8SequenceLength -------------------------------------------------------------------------

std::size_t utf8SequenceLength(std::string_view text, std::size_t pos) {
    if (pos >= text.size()) return 0;
    const unsigned b0 = byteAt(text, pos);
    if (b0 < 0x80u) return 1;
    std::size_t length = 0;
    unsigned low = 0x80u, high = 0xBFu;  // the allowed range of the second byte
    if (b0 >= 0xC2u && b0 <= 0xDFu) {
        length = 2;
    } else if (b0 >= 0xE0u && b0 <= 0xEFu) {
        length = 3;
        if (b0 == 0xE0u) low = 0xA0u;   // no overlong forms
        if (b0 == 0xEDu) high = 0x9Fu;  // no surrogates
    } else if (b0 >= 0xF0u && b0 <= 0xF4u) {
        length = 4;
        if (b0 == 0xF0u) low = 0x90u;
        if (b0 == 0xF4u) high = 0x8Fu;  // nothing above U+10FFFF
    } else {
        return 0;
    }
    if (pos + length > text.size()) return 0;
    const unsigned b1 = byteAt(text, pos + 1);
    if (b1 < low || b1 > high) return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (!continuation(byteAt(text, pos + i))) return 0;
    return length;
}

// --- validUtf8 ----------------------------------------------------------------------------------

std::string validUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        std::size_t n = utf8SequenceLength(text, i);
        if (n == 0) {
            out += "\xEF\xBF\xBD";  // U+FFFD REPLACEMENT CHARACTER
            ++i;
        } else {
            out.append(text, i, n);
            i += n;
        }
    }
    return out;
}

// --- visible, forTerminal -----------------------------------------------------------------------

namespace {

// Outside text made safe to show: bytes that are not UTF-8 and control characters as \xNN, the
// characters `hidden` names as \u{NNNN}, cut after `limit` bytes. A message keeps no tab or newline
// of its own (a tab shows as \t); a terminal line keeps both.
enum class Shown { InMessage, OnTerminal };

std::string escaped(std::string_view text, std::size_t limit, Shown where, bool (*hidden)(char32_t)) {
    std::string out;
    out.reserve(std::min(text.size(), limit) + 16);
    char escape[16];
    std::size_t i = 0;
    while (i < text.size() && i < limit) {
        const std::size_t n = utf8SequenceLength(text, i);
        if (n == 0) {
            std::snprintf(escape, sizeof escape, "\\x%02X", byteAt(text, i));
            out += escape;
            ++i;
            continue;
        }
        const char32_t c = decode(text, i, n);
        if (c == '\t' && where == Shown::InMessage) {
            out += "\\t";
        } else if ((c == '\n' || c == '\t') && where == Shown::OnTerminal) {
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F) {
            std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned>(c));
            out += escape;
        } else if (hidden(c)) {
            std::snprintf(escape, sizeof escape, "\\u{%04X}", static_cast<unsigned>(c));
            out += escape;
        } else {
            out.append(text, i, n);
        }
        i += n;
    }
    if (i < text.size()) out += "... (" + std::to_string(text.size()) + " bytes)";
    return out;
}

// C1 controls: a terminal acts on them (CSI, OSC) as on ESC sequences.
bool c1Control(char32_t c) { return c >= 0x80 && c <= 0x9F; }

}  // namespace

std::string visible(std::string_view text, std::size_t limit) {
    return escaped(text, limit, Shown::InMessage, invisibleMark);
}

std::string forTerminal(std::string_view text, std::size_t limit) {
    return escaped(text, limit, Shown::OnTerminal, c1Control);
}

// --- skipByteOrderMark --------------------------------------------------------------------------

bool skipByteOrderMark(std::string& text) {
    if (text.compare(0, kByteOrderMark.size(), kByteOrderMark) != 0) return false;
    text.erase(0, kByteOrderMark.size());
    return true;
}

// --- plural -------------------------------------------------------------------------------------

std::string markup(std::string_view text) {
    const std::string safe = forTerminal(validUtf8(text));
    std::string out;
    out.reserve(safe.size() + safe.size() / 8);
    for (std::size_t i = 0; i < safe.size(); ++i) {
        const char c = safe[i];
        if (c == '\xEF' && i + 2 < safe.size() && safe[i + 1] == '\xBF' &&
            (safe[i + 2] == '\xBE' || safe[i + 2] == '\xBF')) {
            out += safe[i + 2] == '\xBE' ? "\\u{FFFE}" : "\\u{FFFF}";
            i += 2;
            continue;
        }
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
    return out;
}

std::string plural(std::size_t n, const char* word) { return std::to_string(n) + " " + word + (n == 1 ? "" : "s"); }

}  // namespace arena
