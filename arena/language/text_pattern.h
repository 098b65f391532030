// How `expect text` and `expect no text` compare a drawn string with the script's: exactly, as a
// part of it, or as an ECMAScript regular expression the whole string matches.
//
// Traps: libstdc++'s default regex matcher recurses once per character of the text, so a long drawn
// string could overflow the stack; patterns run on its polynomial (breadth-first) matcher, which has
// no back-references. Bounded repeats copy what they repeat, so their product is bounded too.
#pragma once

#include <memory>
#include <string>

#include "arena/language/scenario.h"

namespace arena {

// Why `pattern` cannot be a `matches` pattern; empty when it can.
std::string patternProblem(const std::string& pattern);

// One comparison, its pattern compiled once.
class TextComparison {
public:
    TextComparison(Expectation::TextMatch match, const std::string& want);
    ~TextComparison();
    bool operator()(const std::string& drawn) const;

private:
    struct Pattern;
    Expectation::TextMatch match_;
    std::string want_;
    std::unique_ptr<Pattern> pattern_;
};

// "contains \"T\"", "matches \"R\"" or "\"T\"": the words after `text` as a person reads them.
std::string describeTextWant(Expectation::TextMatch match, const std::string& want);

}  // namespace arena
