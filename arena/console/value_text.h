// Typed value text: how the console reads a variable's text as a switch, a whole number or a colour,
// and how it writes values and quotes text.
//
// Index
//  - CvarKind        how the console reads a variable's text
//  - parseBool, parseInt, parseColour, formatColour
//                    the strict reads and the colour format, for the console and its users
//                    (scenarios, tests; console.h includes this file)
//  - value_text::    the console's own: the lenient reads plugins get, float text, kind words,
//                    quoting, trimming
//
// The strict reads decide what console input a variable takes; the lenient reads are what a plugin
// gets from a value stored in another shape.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "host/types.h"

namespace arena {

enum class CvarKind { Text, Bool, Int, Colour };

// Typed reads shared by the console and its users (scenarios, tests). Return false when the text
// does not parse.
bool parseBool(const std::string& text, bool& out);
bool parseInt(const std::string& text, int& out);
bool parseColour(const std::string& text, LinearColor& out);  // 0..255 channels
std::string formatColour(LinearColor colour);                 // "#RRGGBBAA", channels rounded and clamped

// The console's own helpers, in a namespace of their own so that they never meet another file's
// names (scenario parsing has a trim of its own).
namespace value_text {

bool equalsNoCase(const std::string& text, const char* word);  // `word` in lower case

// Lenient reads for plugins: a value a plugin stored in another shape still reads sensibly
// ("1.0" as true, "true" as 1), and text that means nothing reads as zero.
bool readBool(const std::string& text);
int readInt(const std::string& text);
float readFloat(const std::string& text);

std::string formatFloat(float value);  // the shortest text that reads back the same; "0" if none
const char* kindWord(CvarKind kind);   // what a kind takes, for messages: "a whole number"
// `value` in double quotes, with '"' and '\' escaped by a backslash and newlines written "\n".
std::string quotedValue(const std::string& value);
// Outside text inside a message: escaped where it is not plain printable UTF-8, cut when long.
std::string shown(std::string_view text);
std::string trim(const std::string& text);  // without leading and trailing blanks, CRs and newlines
// Reads a double-quoted text starting at text[pos] == '"'. On success pos is past the closing quote.
bool readQuoted(const std::string& text, std::size_t& pos, std::string& out);

}  // namespace value_text

}  // namespace arena
