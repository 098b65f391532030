// Drawn strings against the script's text.
#include "arena/language/text_pattern.h"

#include <algorithm>
#include <cctype>
#include <regex>

#include "arena/language/scenario_words.h"

namespace arena {

namespace {

namespace words = scenario_words;

// Shared by the check and the comparison, so a pattern that passes patternProblem compiles the
// same way later. The polynomial flag is libstdc++'s own extension and ties this file to that
// library.
constexpr auto kSyntax = std::regex_constants::ECMAScript | std::regex_constants::__polynomial;

// The product of the bounds of every {m}, {m,} and {m,n} (an escaped brace is a character).
long repeatProduct(const std::string& p) {
    // One above the limit: counts stop there, which still reads as too many and keeps each
    // multiplication at most cap squared.
    const long cap = words::kMaxPatternRepeats + 1;
    long product = 1;
    for (std::size_t i = 0; i < p.size(); ++i) {
        if (p[i] == '\\') {
            ++i;
            continue;
        }
        if (p[i] != '{') continue;
        // The larger number of the bound counts: {m,} copies m times, {m,n} n times.
        long largest = 0, number = 0;
        bool digits = false;
        std::size_t j = i + 1;
        // For {2,5} the comma moves 2 into largest, and 5 is compared after the loop.
        for (; j < p.size() && (std::isdigit(static_cast<unsigned char>(p[j])) || p[j] == ','); ++j) {
            if (p[j] == ',') {
                largest = std::max(largest, number);
                number = 0;
            } else {
                digits = true;
                number = std::min(number * 10 + (p[j] - '0'), cap);
            }
        }
        // Not a bound, such as {} or {x}: i stays on the brace and the scan goes on with the next
        // character.
        if (!digits || j >= p.size() || p[j] != '}') continue;
        // At least 1, since {0} would otherwise zero the product and hide the other bounds.
        largest = std::max({largest, number, 1L});
        // Neighbours multiply just as nested repeats do, so a{10}b{20} counts as 200: an upper
        // estimate.
        product = std::min(product * largest, cap);
        i = j;
    }
    return product;
}

}  // namespace

// Size and repeats are tested first, so an oversized pattern is turned down before std::regex
// spends time and memory on it.
std::string patternProblem(const std::string& pattern) {
    if (pattern.size() > words::kMaxPatternBytes)
        return "the pattern has " + std::to_string(pattern.size()) + " bytes; at most " +
               std::to_string(words::kMaxPatternBytes) + " are allowed";
    if (repeatProduct(pattern) > words::kMaxPatternRepeats)
        return "the pattern's bounded repeats ({m,n}) multiply to more than " +
               std::to_string(words::kMaxPatternRepeats);
    try {
        std::regex r(pattern, kSyntax);
    } catch (const std::regex_error& e) {
        return std::string("not a regular expression (ECMAScript, no back-references): ") + e.what();
    }
    return {};
}

// Defined here so that the header needs no regex include.
struct TextComparison::Pattern {
    std::regex regex;
};

TextComparison::TextComparison(Expectation::TextMatch match, const std::string& want) : match_(match), want_(want) {
    // A bad pattern does not throw here: pattern_ stays null and the comparison is false for every
    // string. patternProblem gives the reason.
    if (match_ == Expectation::TextMatch::Matches && patternProblem(want_).empty())
        pattern_ = std::make_unique<Pattern>(Pattern{std::regex(want_, kSyntax)});
}

// Defaulted here because unique_ptr must see the complete Pattern to delete it.
TextComparison::~TextComparison() = default;

bool TextComparison::operator()(const std::string& drawn) const {
    switch (match_) {
        case Expectation::TextMatch::Exact: return drawn == want_;
        case Expectation::TextMatch::Contains: return drawn.find(want_) != std::string::npos;
        case Expectation::TextMatch::Matches: return pattern_ && std::regex_match(drawn, pattern_->regex);
    }
    return false;
}

std::string describeTextWant(Expectation::TextMatch match, const std::string& want) {
    const std::string quoted = "\"" + want + "\"";
    switch (match) {
        case Expectation::TextMatch::Exact: return quoted;
        case Expectation::TextMatch::Contains: return std::string(words::kContains) + " " + quoted;
        case Expectation::TextMatch::Matches: return std::string(words::kMatches) + " " + quoted;
    }
    return quoted;
}

}  // namespace arena
