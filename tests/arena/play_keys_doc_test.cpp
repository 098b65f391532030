// The keys of a live session as docs/arena-play.md lists them: its table (between the
// `<!-- keys:` and `<!-- keys: end -->` lines) holds the rows of arena::kPlayKeys, the list the help
// overlay shows, in the same order.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "arena/play/play_keys.h"

namespace {

struct Row {
    std::string keys, what;
    bool operator==(const Row&) const = default;
};
void PrintTo(const Row& r, std::ostream* os) { *os << "| " << r.keys << " | " << r.what << " |"; }

// The cells of a table line "| a | b |", trimmed; an empty list when the line is not a table row.
std::vector<std::string> cells(const std::string& line) {
    std::vector<std::string> out;
    if (line.size() < 2 || line.front() != '|' || line.back() != '|') return out;
    std::size_t from = 1;
    for (std::size_t bar = line.find('|', from); bar != std::string::npos; bar = line.find('|', from)) {
        std::string cell = line.substr(from, bar - from);
        const std::size_t first = cell.find_first_not_of(' '), last = cell.find_last_not_of(' ');
        out.push_back(first == std::string::npos ? "" : cell.substr(first, last - first + 1));
        from = bar + 1;
    }
    return out;
}

TEST(PlayKeysDoc, TheTableInTheDocsHoldsTheKeysOfTheHelpOverlay) {
    const std::string path = std::string(DOCS_DIR) + "/arena-play.md";
    std::ifstream in(path);
    ASSERT_TRUE(in) << "cannot read " << path;
    std::vector<std::string> table;
    bool inside = false, ended = false;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line == "<!-- keys: end -->") {
            ended = inside;
            break;
        }
        if (inside) table.push_back(line);
        if (line.rfind("<!-- keys:", 0) == 0) inside = true;
    }
    ASSERT_TRUE(ended) << path << " has no table between a \"<!-- keys:\" line and \"<!-- keys: end -->\"";
    ASSERT_GE(table.size(), 2u) << "the table needs a header and a separator";
    EXPECT_EQ(cells(table[0]).size(), 2u) << table[0];
    const std::vector<std::string> separator = cells(table[1]);
    EXPECT_EQ(separator.size(), 2u) << table[1];
    for (const std::string& c : separator)
        EXPECT_TRUE(!c.empty() && c.find_first_not_of("-:") == std::string::npos) << "not a separator: " << table[1];

    std::vector<Row> documented;
    for (std::size_t i = 2; i < table.size(); ++i) {
        const std::vector<std::string> c = cells(table[i]);
        ASSERT_EQ(c.size(), 2u) << "line " << i + 1 << " of the table is not a row of two cells: " << table[i];
        documented.push_back({c[0], c[1]});
    }
    std::vector<Row> shown;
    for (const arena::KeyHelp& k : arena::kPlayKeys) shown.push_back({k.keys, k.what});
    EXPECT_EQ(documented.size(), shown.size());
    for (std::size_t i = 0; i < std::min(documented.size(), shown.size()); ++i)
        EXPECT_EQ(documented[i], shown[i]) << "row " << i + 1;
}

}  // namespace
