// The docs stay sorted: README.md and every page of docs/ link only to files that exist and to
// headings their pages have, no page grows past 400 lines, and a page over 150 lines opens with an
// index that lists each of its sections. A page split or a heading renamed without its links
// fixed fails here, naming the page, the line and the link.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/files.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMostLines = 400;
constexpr std::size_t kLinesWithoutIndex = 150;
constexpr std::size_t kIndexWithin = 30;  // the index's links lie in the page's first lines

struct Page {
    fs::path path;
    std::vector<std::string> lines;
};

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

bool isFence(const std::string& line) {
    const std::size_t first = line.find_first_not_of(' ');
    return first != std::string::npos && line.compare(first, 3, "```") == 0;
}

// The line with its `code spans` blanked out: a link written inside one is shown, not followed.
std::string withoutCode(const std::string& line) {
    std::string out = line;
    bool inside = false;
    for (char& c : out) {
        if (c == '`') {
            inside = !inside;
            c = ' ';
        } else if (inside) {
            c = ' ';
        }
    }
    return out;
}

// A heading's anchor as the renderers make it: lower case, letters, digits, '-' and '_' kept,
// blanks made '-', everything else dropped (so "`report.json`" is "reportjson"). Non-ASCII is
// dropped too: the em dash is punctuation, and no heading of ours holds a letter beyond ASCII.
std::string slug(const std::string& heading) {
    std::string out;
    for (unsigned char c : heading) {
        if (std::isalnum(c)) out += static_cast<char>(std::tolower(c));
        else if (c == ' ' || c == '-') out += '-';
        else if (c == '_') out += '_';
    }
    return out;
}

struct Heading {
    int level;
    std::string anchor;
};

// The headings outside code blocks, with anchors made unique as the renderers do ("x", "x-1").
std::vector<Heading> headingsOf(const Page& page) {
    std::vector<Heading> out;
    std::map<std::string, int> seen;
    bool fenced = false;
    for (const std::string& line : page.lines) {
        if (isFence(line)) fenced = !fenced;
        if (fenced || line.empty() || line[0] != '#') continue;
        const std::size_t hashes = line.find_first_not_of('#');
        if (hashes == std::string::npos || line[hashes] != ' ') continue;
        std::string anchor = slug(line.substr(hashes + 1));
        const int n = seen[anchor]++;
        if (n > 0) anchor += "-" + std::to_string(n);
        out.push_back({static_cast<int>(hashes), anchor});
    }
    return out;
}

struct Link {
    std::size_t line;  // 1-based
    std::string target;
};

std::vector<Link> linksOf(const Page& page) {
    static const std::regex link(R"(\]\(([^()\s]+)\))");
    std::vector<Link> out;
    bool fenced = false;
    for (std::size_t i = 0; i < page.lines.size(); ++i) {
        if (isFence(page.lines[i])) {
            fenced = !fenced;
            continue;
        }
        if (fenced) continue;
        const std::string text = withoutCode(page.lines[i]);
        for (std::sregex_iterator m(text.begin(), text.end(), link), end; m != end; ++m)
            out.push_back({i + 1, (*m)[1].str()});
    }
    return out;
}

Page readPage(const fs::path& path) { return {path, linesOf(test_support::readFile(path))}; }

fs::path docsDir() { return fs::path(DOCS_DIR); }

// README.md and every page of docs/, in name order.
std::vector<std::string> pageNames() {
    std::vector<std::string> names = {"README.md"};
    std::vector<std::string> docs;
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(docsDir(), ec))
        if (e.path().extension() == ".md") docs.push_back("docs/" + e.path().filename().string());
    std::sort(docs.begin(), docs.end());
    names.insert(names.end(), docs.begin(), docs.end());
    return names;
}

fs::path pathOf(const std::string& name) { return docsDir().parent_path() / name; }

class DocsPage : public testing::TestWithParam<std::string> {};

TEST(DocsLinks, ThePagesAreFound) {
    const std::vector<std::string> names = pageNames();
    for (const char* must : {"docs/README.md", "docs/ARCHITECTURE.md", "docs/arena-run.md", "docs/arena-play.md"})
        EXPECT_NE(std::find(names.begin(), names.end(), must), names.end()) << must << " is not found in " << DOCS_DIR;
}

TEST_P(DocsPage, EveryRelativeLinkAndAnchorResolves) {
    const Page page = readPage(pathOf(GetParam()));
    ASSERT_FALSE(page.lines.empty()) << "cannot read " << page.path;
    std::map<fs::path, std::set<std::string>> anchors;  // of the pages linked to, read once each
    auto anchorsOf = [&](const fs::path& target) -> const std::set<std::string>& {
        auto it = anchors.find(target);
        if (it != anchors.end()) return it->second;
        std::set<std::string>& set = anchors[target];
        for (const Heading& h : headingsOf(readPage(target))) set.insert(h.anchor);
        return set;
    };
    for (const Link& link : linksOf(page)) {
        const std::string& t = link.target;
        if (t.find("://") != std::string::npos || t.rfind("mailto:", 0) == 0) continue;
        const std::size_t hash = t.find('#');
        const std::string file = t.substr(0, hash);
        const fs::path target = file.empty() ? page.path : page.path.parent_path() / file;
        const std::string where = GetParam() + ":" + std::to_string(link.line) + ": (" + t + ")";
        if (!fs::exists(target)) {
            ADD_FAILURE() << where << ": " << file << " does not exist";
            continue;
        }
        if (hash == std::string::npos) continue;
        const std::string anchor = t.substr(hash + 1);
        if (target.extension() != ".md") {
            ADD_FAILURE() << where << ": an anchor into a file that is not a page";
            continue;
        }
        EXPECT_TRUE(anchorsOf(target).count(anchor))
            << where << ": " << target.filename().string() << " has no heading whose anchor is #" << anchor;
    }
}

TEST_P(DocsPage, IsAtMost400LinesAndALongPageOpensWithAnIndex) {
    const Page page = readPage(pathOf(GetParam()));
    ASSERT_FALSE(page.lines.empty()) << "cannot read " << page.path;
    EXPECT_LE(page.lines.size(), kMostLines)
        << GetParam() << " has " << page.lines.size() << " lines: split it by reader (docs/README.md)";
    if (page.lines.size() <= kLinesWithoutIndex) return;

    // The index: the links to #anchors of this page in its first lines.
    std::set<std::string> indexed;
    for (const Link& link : linksOf(page))
        if (link.line <= kIndexWithin && link.target.size() > 1 && link.target[0] == '#')
            indexed.insert(link.target.substr(1));
    for (const Heading& h : headingsOf(page)) {
        if (h.level != 2) continue;
        EXPECT_TRUE(indexed.count(h.anchor))
            << GetParam() << " has " << page.lines.size() << " lines, and its index (a list of links in its first "
            << kIndexWithin << " lines) does not name its section #" << h.anchor;
    }
}

// The sources name pages too ("docs/arena-play.md holds the same rows"); each such name, and its
// #anchor when it has one, must still lead somewhere after pages are split or renamed.
TEST(DocsLinks, ThePagesTheSourcesNameExist) {
    static const std::regex named(R"(docs/([A-Za-z0-9_-]+\.md)(#[a-z0-9_-]+)?)");
    const fs::path root = docsDir().parent_path();
    const std::set<std::string> kinds = {".cpp", ".h", ".txt", ".cmake", ".sh", ".scn", ""};
    int files = 0;
    for (const char* folder : {"arena", "tests", "host", "Trevanto", "practice", "overlay", "ui", "examples", "fuzz",
                               "bench", "scripts", "cmake"}) {
        std::error_code ec;
        for (fs::recursive_directory_iterator it(root / folder, ec), end; !ec && it != end; it.increment(ec)) {
            if (!it->is_regular_file() || !kinds.count(it->path().extension().string())) continue;
            ++files;
            const std::vector<std::string> lines = linesOf(test_support::readFile(it->path()));
            for (std::size_t i = 0; i < lines.size(); ++i)
                for (std::sregex_iterator m(lines[i].begin(), lines[i].end(), named), none; m != none; ++m) {
                    const fs::path page = docsDir() / (*m)[1].str();
                    const std::string where = fs::relative(it->path(), root).generic_string() + ":" +
                                              std::to_string(i + 1) + ": " + (*m)[0].str();
                    if (!fs::exists(page)) {
                        ADD_FAILURE() << where << ": no such page";
                        continue;
                    }
                    if (!(*m)[2].matched) continue;
                    bool found = false;
                    for (const Heading& h : headingsOf(readPage(page)))
                        found = found || "#" + h.anchor == (*m)[2].str();
                    EXPECT_TRUE(found) << where << ": the page has no such heading";
                }
        }
    }
    EXPECT_GT(files, 0) << "no sources found under " << root;
}

std::string pageTestName(const testing::TestParamInfo<std::string>& info) {
    std::string name;
    for (unsigned char c : info.param) name += std::isalnum(c) ? static_cast<char>(c) : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(DocsLinks, DocsPage, testing::ValuesIn(pageNames()), pageTestName);

}  // namespace
