// Which scenarios a run plays.
#include "arena/scenario/scenario_selection.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <regex>
#include <set>

namespace arena {

namespace fs = std::filesystem;

namespace {

// Every *.scn below `folder`, but not inside a *.goldens folder. A folder that cannot be read is
// passed over (its scenarios are not there to run); links to folders are not followed, so a link
// back up cannot make the search endless.
void findBelow(const fs::path& folder, std::vector<std::string>& found) {
    // The listing is read to its end before any recursion, so a deep tree keeps no chain of open
    // folder handles.
    std::error_code ec;
    std::vector<fs::path> entries;
    for (const fs::directory_entry& e : fs::directory_iterator(folder, ec)) entries.push_back(e.path());
    for (const fs::path& p : entries) {
        // is_directory follows links, so links are ruled out first. A linked folder then falls to
        // the second branch and fails is_regular_file there, while a link to a *.scn file is still
        // found.
        if (fs::is_symlink(p, ec) ? false : fs::is_directory(p, ec)) {
            if (p.extension() != ".goldens") findBelow(p, found);
        } else if (p.extension() == ".scn" && fs::is_regular_file(p, ec)) {
            found.push_back(p.string());
        }
    }
}

}  // namespace

// Inputs keep the order they were given in; sorting happens only within one folder's files. A file
// reached twice is listed twice, under two names.
bool expandScenarios(const std::vector<std::string>& inputs, std::vector<ScenarioEntry>& scenarios,
                     std::string* error) {
    scenarios.clear();
    std::vector<std::string> files;
    for (const std::string& input : inputs) {
        std::error_code ec;
        if (fs::is_directory(input, ec)) {
            std::vector<std::string> found;
            findBelow(input, found);
            if (found.empty()) {
                if (error) *error = input + ": a folder without scenarios (*.scn, also in its subfolders)";
                return false;
            }
            // Directory iteration has no defined order. Names and shards depend on list positions,
            // so without the sort they could differ between machines.
            std::sort(found.begin(), found.end());
            files.insert(files.end(), found.begin(), found.end());
        } else if (fs::exists(input, ec)) {
            // A file named directly is taken whatever its extension.
            files.push_back(input);
        } else {
            if (error) *error = input + ": no such file or folder";
            return false;
        }
    }
    // A clash gets the first free suffix: demo, demo-2, demo-3 ...
    std::set<std::string> taken;
    for (const std::string& file : files) {
        const std::string stem = fs::path(file).stem().string();
        std::string name = stem;
        // Checked against the names given so far, not the stems: a/demo.scn, b/demo.scn and
        // demo-2.scn become demo, demo-2 and demo-2-2.
        for (int n = 2; taken.count(name); ++n) name = stem + "-" + std::to_string(n);
        taken.insert(name);
        scenarios.push_back({file, name});
    }
    return true;
}

std::string parseShard(const std::string& text, ScenarioSelection& selection) {
    const std::size_t slash = text.find('/');
    int i = 0, n = 0;
    const char* end = text.data() + text.size();
    // Comparing the end pointers rejects trailing characters, as in "2x/3". An empty side reads
    // nothing and still ends where expected, so "/3" and "2/" need the two tests at the end.
    if (slash == std::string::npos || std::from_chars(text.data(), text.data() + slash, i).ptr != text.data() + slash ||
        std::from_chars(text.data() + slash + 1, end, n).ptr != end || slash == 0 || slash + 1 == text.size())
        return "must be I/N, the I-th of N parts (--shard 2/3)";
    // A number too large for int leaves its variable at 0, so it is refused here. `selection`
    // changes only after this test.
    if (n < 1 || n > 10000 || i < 1 || i > n) return "must be I/N with 1 <= I <= N <= 10000";
    selection.shard = i;
    selection.shards = n;
    return {};
}

std::string regexProblem(const std::string& regex) {
    try {
        std::regex(regex, std::regex::ECMAScript);
    } catch (const std::regex_error& e) {
        return std::string("not a regular expression (ECMAScript): ") + e.what();
    }
    return {};
}

bool selectScenarios(const std::vector<std::string>& inputs, const ScenarioSelection& selection,
                     std::vector<ScenarioEntry>& scenarios, std::string* error) {
    std::vector<ScenarioEntry> all;
    if (!expandScenarios(inputs, all, error)) return false;
    // Names are already settled here, so demo-2 keeps its suffix even when the patterns drop demo.
    scenarios.clear();
    try {
        const std::regex grep(selection.grep, std::regex::ECMAScript);
        // An empty pattern compiles and matches everything, hence the empty() tests below; without
        // them an unset grepInvert would drop every scenario.
        const std::regex invert(selection.grepInvert, std::regex::ECMAScript);
        // Matched with "/" between folders on every system, so that one pattern serves them all.
        for (const ScenarioEntry& s : all) {
            const std::string path = fs::path(s.path).generic_string();
            if ((selection.grep.empty() || std::regex_search(path, grep)) &&
                (selection.grepInvert.empty() || !std::regex_search(path, invert)))
                scenarios.push_back(s);
        }
    } catch (const std::regex_error& e) {
        if (error) *error = std::string("--grep: not a regular expression (ECMAScript): ") + e.what();
        return false;
    }
    // Tested before the cut, so one scenario in two shards leaves shard 1 empty and still returns
    // true.
    if (scenarios.empty()) {
        if (error) {
            std::string what;
            if (!selection.grep.empty()) what = "--grep " + selection.grep;
            if (!selection.grepInvert.empty())
                what += (what.empty() ? "" : " and ") + std::string("--grep-invert ") + selection.grepInvert;
            *error = "no scenario matches " + what + " (of " + std::to_string(all.size()) + " found)";
        }
        return false;
    }
    if (selection.shards > 0) {
        const std::size_t n = scenarios.size(), parts = static_cast<std::size_t>(selection.shards);
        const std::size_t i = static_cast<std::size_t>(selection.shard - 1);
        // Multiplying before dividing makes each part end where the next begins: 10 scenarios in 3
        // parts give 0-3, 3-6 and 6-10, the end excluded. `shard` must be at least 1, as
        // parseShard ensures.
        const std::size_t from = i * n / parts, to = (i + 1) * n / parts;
        scenarios = std::vector<ScenarioEntry>(scenarios.begin() + static_cast<std::ptrdiff_t>(from),
                                               scenarios.begin() + static_cast<std::ptrdiff_t>(to));
    }
    return true;
}

}  // namespace arena
