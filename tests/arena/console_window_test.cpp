// The host's console window: Tab completion of variable and command names, lines run as typed.
#include <gtest/gtest.h>

#include "arena/core/arena.h"
#include "arena/gui/console_window.h"

namespace {

struct CompletionCase {
    const char* name;
    const char* line;
    const char* completed;
    std::vector<std::string> candidates;
};
void PrintTo(const CompletionCase& c, std::ostream* os) { *os << c.name; }

class ConsoleWindowCompletion : public ::testing::TestWithParam<CompletionCase> {};

TEST_P(ConsoleWindowCompletion, CompletesTheFirstWord) {
    const std::vector<std::string> names = {"show_scoreboard", "show_ball_to_net_line", "shooting_enabled",
                                            "togglemenu", "plugin", "scoreboard_color"};
    arena::Completion c = arena::completeLine(GetParam().line, names);
    EXPECT_EQ(c.line, GetParam().completed);
    EXPECT_EQ(c.candidates, GetParam().candidates);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ConsoleWindowCompletion,
    ::testing::Values(
        CompletionCase{"OneFitGetsTheWholeNameAndABlank", "tog", "togglemenu ", {}},
        CompletionCase{"SeveralFitsGetTheirCommonStartAndAreListed", "sh", "sho",
                       {"shooting_enabled", "show_ball_to_net_line", "show_scoreboard"}},
        CompletionCase{"CommonStartLongerThanTyped", "show_", "show_", {"show_ball_to_net_line", "show_scoreboard"}},
        CompletionCase{"NothingFitsLeavesTheLine", "xyz", "xyz", {}},
        CompletionCase{"LeadingBlanksStay", "  plu", "  plugin ", {}},
        CompletionCase{"OnlyTheFirstWordIsCompleted", "plugin rel", "plugin rel", {}},
        CompletionCase{"EmptyLineStaysEmpty", "", "", {}}),
    [](const ::testing::TestParamInfo<CompletionCase>& info) { return std::string(info.param.name); });

TEST(ConsoleWindow, SubmittedLinesRunOnTheConsoleAndAreKeptOnceInTheHistory) {
    arena::Arena a;
    ASSERT_TRUE(a.load(TREVANTO_MODULE_PATH));
    arena::ConsoleWindow window(a.console(), [](arena::PluginId) { return std::string("x"); });
    window.submit("goal_reset_time 1500");
    window.submit("goal_reset_time 1500");
    window.submit("   ");
    window.submit("goal_reset_time");
    EXPECT_EQ(a.console().value("goal_reset_time"), "1500");
    EXPECT_EQ(window.inputHistory(), (std::vector<std::string>{"goal_reset_time 1500", "goal_reset_time"}));
    EXPECT_EQ(a.console().history().back().text, "goal_reset_time = \"1500\"");
}

}  // namespace
