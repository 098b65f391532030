// Reports read back: reporting::parse against nlohmann's own ordered parser, and the
// final state's variables in the console's order.
//
// Index
//  - ReportParse          a table of texts: the same value (keys in the same order) as
//                         ordered_json's parser, or discarded where that one fails
//  - ReportParseMany      an object of 300,000 keys, duplicates among them
//  - ReportFinalVariables finalJson keeps the console's order, typed; the bounds variables were
//                         registered with, written only when there are any, read back
#include <gtest/gtest.h>

#include <string>

#include "arena/session/report.h"
#include "arena/session/report_writer.h"

namespace {

using arena::reporting::Json;

// --- ReportParse --------------------------------------------------------------------------------

struct Text {
    // GoogleTest makes this name part of the test's name, so it must be unique in the table and
    // hold only letters, digits and underscores.
    const char* name;
    std::string json;
};

// Prints the name alone, so a failure message does not carry the whole text of a long case.
void PrintTo(const Text& t, std::ostream* os) { *os << t.name; }

// Values count up from 0; with `repeated` the names wrap at a third of `keys`, which must then be
// at least 3. manyKeys(10, true) uses only k0, k1 and k2, whose last values are 9, 7 and 8. The
// nested object at the end repeats a key in both variants.
std::string manyKeys(int keys, bool repeated) {
    std::string text = "{";
    for (int i = 0; i < keys; ++i)
        text += "\"k" + std::to_string(i % (repeated ? keys / 3 : keys)) + "\": " + std::to_string(i) + ",";
    return text + "\"last\": [1, {\"b\": 2, \"a\": 1, \"b\": 3}]}";
}

const Text kTexts[] = {
    {"Scalar", "42"},
    {"Text", "\"w\\u00e9\""},
    {"Nested",
     R"({"z": {"y": [1, 2.5, -3, true, null, "x"], "a": {}}, "b": [], "a": [[{}], {"q": 18446744073709551615}]})"},
    {"KeyTwiceKeepsItsFirstPlaceAndLastValue", R"({"b": 1, "a": 2, "b": {"c": 3}})"},
    {"FewKeysRepeated", manyKeys(10, true)},
    {"ManyKeys", manyKeys(100, false)},
    {"ManyKeysRepeated", manyKeys(100, true)},
    {"Truncated", R"({"a": [1, 2)"},
    {"Trailing", R"({"a": 1} x)"},
    {"Empty", ""},
    {"NotJson", "report"},
};

class ReportParse : public testing::TestWithParam<Text> {};

TEST_P(ReportParse, ReadsWhatOrderedJsonReads) {
    const std::string& text = GetParam().json;
    // With exceptions turned off, the library returns a discarded value for a text it cannot
    // parse.
    const Json plain = Json::parse(text, nullptr, false);
    const Json ours = arena::reporting::parse(text);
    EXPECT_EQ(ours.is_discarded(), plain.is_discarded());
    if (!plain.is_discarded()) {
        // Comparing the dumps makes key order count and also tells 1 from 1.0, which the library's
        // == treats as equal.
        EXPECT_EQ(ours.dump(), plain.dump());
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, ReportParse, testing::ValuesIn(kTexts),
                         [](const testing::TestParamInfo<Text>& info) { return std::string(info.param.name); });

// --- ReportParseMany ----------------------------------------------------------------------------

TEST(ReportParseMany, AnObjectOfManyKeysIsReadWholeInOrder) {
    // nlohmann's ordered object finds a key by walking its members, so one lookup per insertion
    // would cost about 45 billion comparisons at this size.
    constexpr int kKeys = 300'000;
    std::string text = "{\"variables\": {";
    for (int i = 0; i < kKeys; ++i) text += "\"v" + std::to_string(i) + "\": \"" + std::to_string(i) + "\", ";
    // Repeats an early key and ends the list, which the loop leaves with a trailing comma. The
    // object still has 300,000 members, since v7 only gets a new value.
    text += "\"v7\": \"again\"}}";
    const Json report = arena::reporting::parse(text);
    ASSERT_TRUE(report.is_object());
    // object_t keeps its members in a sequence, so the checks below can go by position. The
    // reference points into `report` and is valid only while that lives.
    const Json::object_t& variables = report["variables"].get_ref<const Json::object_t&>();
    ASSERT_EQ(variables.size(), static_cast<std::size_t>(kKeys));
    EXPECT_EQ(variables.begin()->first, "v0");
    EXPECT_EQ((variables.begin() + 7)->first, "v7");
    EXPECT_EQ((variables.begin() + 7)->second, "again");
    // The repeated v7 took no new place at the end.
    EXPECT_EQ(variables.back().first, "v" + std::to_string(kKeys - 1));
}

// --- ReportFinalVariables -----------------------------------------------------------------------

TEST(ReportFinalVariables, KeepTheConsolesOrderTyped) {
    arena::FinalState state;
    // The names are deliberately out of alphabetical order, so sorting would show. The kind
    // decides the JSON type: "1" as Bool becomes true, "12" as Int becomes 12, and an Int whose
    // text is no number stays a string.
    state.variables = {{"zeta", "1", arena::CvarKind::Bool},
                       {"alpha", "12", arena::CvarKind::Int},
                       {"mid", "hello", arena::CvarKind::Text},
                       {"beta", "not a number", arena::CvarKind::Int}};
    const Json vars = arena::reporting::finalJson(arena::finalOf(state))["variables"];
    ASSERT_EQ(vars.size(), 4u);
    EXPECT_EQ(vars.dump(), R"({"zeta":true,"alpha":12,"mid":"hello","beta":"not a number"})");
}

TEST(ReportFinalVariables, BoundsAreWrittenOnlyWhereTheyWereRegisteredAndReadBack) {
    arena::FinalState state;
    state.variables = {{"depth", "15.0", arena::CvarKind::Text}, {"count", "3", arena::CvarKind::Int}};
    EXPECT_FALSE(arena::reporting::finalJson(arena::finalOf(state)).contains("ranges"));  // none: as before

    // A missing bound is left out of the JSON, not written as null: count gets a "min" and no
    // "max".
    state.ranges = {{"depth", 10.0, 20.5}, {"count", 0.0, std::nullopt}};
    const Json final = arena::reporting::finalJson(arena::finalOf(state));
    EXPECT_EQ(final["ranges"].dump(), R"({"depth":{"min":10.0,"max":20.5},"count":{"min":0.0}})");

    arena::Report report;
    report.ran = true;
    report.final = arena::finalOf(state);
    const std::optional<arena::Report> back = arena::readReport(arena::reportText(report));
    // Both levels are optional, the report and its final state, and the checks below dereference
    // both.
    ASSERT_TRUE(back && back->final);
    ASSERT_EQ(back->final->ranges.size(), 2u);
    EXPECT_EQ(back->final->ranges[0].name, "depth");
    EXPECT_EQ(back->final->ranges[0].min, 10.0);
    EXPECT_EQ(back->final->ranges[0].max, 20.5);
    EXPECT_EQ(back->final->ranges[1].name, "count");
    EXPECT_EQ(back->final->ranges[1].min, 0.0);
    EXPECT_FALSE(back->final->ranges[1].max.has_value());
    // Writing the report that was read gives the same text, so the round trip also covers the
    // fields not compared one by one.
    EXPECT_EQ(arena::reportText(*back), arena::reportText(report));
}

}  // namespace
