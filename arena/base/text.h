// Text from outside (script and config files, console lines, file names, plugin strings) on its way
// to a person or into a report, and counts in messages.
//
// Index
//  - utf8SequenceLength   how many bytes the UTF-8 character at a position takes (0: not valid)
//  - validUtf8            valid UTF-8 for a report: bad bytes become U+FFFD
//  - visible              for a message that quotes outside text: escaped, invisible marks shown, cut
//  - forTerminal          for a line printed on a terminal: control characters escaped, newlines kept
//  - markup               for text inside HTML or XML: as forTerminal, then markup escaped
//  - skipByteOrderMark    the UTF-8 BOM that some editors put at the start of a file
//  - plural               a count with its word, for messages: "1 byte", "2 bytes"
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace arena {

// The byte length of the well-formed UTF-8 character starting at text[pos] (1 to 4), or 0 when the
// bytes there are not one (a lone continuation byte, a cut sequence, an overlong form, a surrogate).
std::size_t utf8SequenceLength(std::string_view text, std::size_t pos);

// `text` with every byte that is not part of a well-formed UTF-8 character replaced by U+FFFD, so
// that a JSON writer takes it and a reader still sees where something was.
std::string validUtf8(std::string_view text);

// `text` as a message may show it: well-formed printable characters as they are; control characters,
// bytes that are not UTF-8 and invisible marks (BOM, zero-width spaces, direction marks) written as
// \xNN or \u{XXXX}; more than `limit` bytes of input cut, with how long the whole was.
std::string visible(std::string_view text, std::size_t limit = 80);

// `text` as it may reach a terminal: newlines and tabs as they are; other control characters (C0,
// DEL and C1, which start escape sequences that set the title or colours, move the cursor or clear
// the screen) and bytes that are not UTF-8 written as \xNN or \u{XXXX}; more than `limit` bytes of
// input cut, with how long the whole was.
std::string forTerminal(std::string_view text, std::size_t limit = std::string_view::npos);

// `text` as the text of an HTML or XML element or attribute: bytes that are not UTF-8 as U+FFFD (as
// in the report the text comes from), then as forTerminal shows it (newlines and tabs kept), the two non-characters XML 1.0 refuses (U+FFFE, U+FFFF) as \u{FFFE} and \u{FFFF},
// and the five characters markup gives a meaning as references (&amp; &lt; &gt; &quot; &#39;), so
// that "<script>" in a log line stays those letters.
std::string markup(std::string_view text);

// The UTF-8 byte-order mark, EF BB BF.
inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Removes a leading UTF-8 byte-order mark; true when there was one.
bool skipByteOrderMark(std::string& text);

// `n` and `word`, with an "s" unless n is 1.
std::string plural(std::size_t n, const char* word);

}  // namespace arena
