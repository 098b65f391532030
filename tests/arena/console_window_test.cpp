// The host's console window and variables pane: Tab completion of variable and command names, lines
// run as typed; drawn in the arena's real Dear ImGui context, the log's lines wrap at the window's
// edge (only those in view are drawn, laid out as Dear ImGui lays them out) and the variables pane
// shows values as the console does.
//
// Index
//  - completion
//  - submitted lines
//  - the log drawn          glyph rows read from the window's draw list
//  - the variables pane     its text read with Dear ImGui's own text capture
#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "arena/console/console_log.h"
#include "arena/core/arena.h"
#include "arena/gui/console_window.h"

namespace {

// --- completion ---------------------------------------------------------------------------------

struct CompletionCase {
    const char* name;
    const char* line;
    const char* completed;
    std::vector<std::string> candidates;
};
void PrintTo(const CompletionCase& c, std::ostream* os) { *os << c.name; }

class ConsoleWindowCompletion : public ::testing::TestWithParam<CompletionCase> {};

TEST_P(ConsoleWindowCompletion, CompletesTheFirstWord) {
    const std::vector<std::string> names = {"show_scoreboard",  "show_ball_to_net_line",
                                            "shooting_enabled", "togglemenu",
                                            "plugin",           "scoreboard_color"};
    arena::Completion c = arena::completeLine(GetParam().line, names);
    EXPECT_EQ(c.line, GetParam().completed);
    EXPECT_EQ(c.candidates, GetParam().candidates);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ConsoleWindowCompletion,
    ::testing::Values(
        CompletionCase{"OneFitGetsTheWholeNameAndABlank", "tog", "togglemenu ", {}},
        CompletionCase{"SeveralFitsGetTheirCommonStartAndAreListed",
                       "sh",
                       "sho",
                       {"shooting_enabled", "show_ball_to_net_line", "show_scoreboard"}},
        CompletionCase{"CommonStartLongerThanTyped", "show_", "show_", {"show_ball_to_net_line", "show_scoreboard"}},
        CompletionCase{"NothingFitsLeavesTheLine", "xyz", "xyz", {}},
        CompletionCase{"LeadingBlanksStay", "  plu", "  plugin ", {}},
        CompletionCase{"OnlyTheFirstWordIsCompleted", "plugin rel", "plugin rel", {}},
        CompletionCase{"EmptyLineStaysEmpty", "", "", {}}),
    [](const ::testing::TestParamInfo<CompletionCase>& info) { return std::string(info.param.name); });

// --- submitted lines ----------------------------------------------------------------------------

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

// --- the log drawn ------------------------------------------------------------------------------

// Where the text of a window's draw list lies: the top of every row of tall glyphs (capitals and
// digits, which share one top: the tests write in capitals), and the rightmost glyph's right edge.
// Glyphs are the quads that do not sample the font atlas's white pixel.
struct GlyphRows {
    std::set<float> tops;
    float right = 0.0f;
};

GlyphRows glyphRows(const ImGuiWindow& window, float lineHeight) {
    GlyphRows rows;
    const ImVec2 white = ImGui::GetIO().Fonts->TexUvWhitePixel;
    const ImDrawList& dl = *window.DrawList;
    // Glyphs are quads of four vertices: top left, top right, bottom right, bottom left.
    for (int i = 0; i + 3 < dl.VtxBuffer.Size; i += 4) {
        const ImDrawVert& v = dl.VtxBuffer[i];
        if (v.uv.x == white.x && v.uv.y == white.y) continue;
        for (int k = 0; k < 4; ++k) rows.right = std::max(rows.right, dl.VtxBuffer[i + k].pos.x);
        if (dl.VtxBuffer[i + 2].pos.y - v.pos.y >= 0.5f * lineHeight) rows.tops.insert(v.pos.y);
    }
    return rows;
}

class ConsoleWindowDrawn : public ::testing::Test {
protected:
    void SetUp() override {
        a.gui().setHostWindows([this] { window.draw(&open); });
    }
    void TearDown() override { a.gui().setHostWindows(nullptr); }

    // The console's log: its child window in the arena's context.
    ImGuiWindow* logWindow() {
        for (ImGuiWindow* w : a.gui().context()->Windows)
            if (w->ParentWindow && std::string(w->ParentWindow->Name) == arena::ConsoleWindow::kTitle &&
                std::string(w->Name).find("/log_") != std::string::npos)
                return w;
        return nullptr;
    }
    float lineHeight() const { return a.gui().context()->FontSize; }
    float spacing() const { return a.gui().context()->Style.ItemSpacing.y; }

    // Line `i` of a log of long and short lines: every seventh wraps onto two to five rows.
    void logMixedLine(std::size_t i) {
        std::string text = "LINE " + std::to_string(i);
        if (i % 7 == 3)
            while (text.size() < 150 + 40 * (i % 5)) text += " AND MORE WORDS TO WRAP";
        a.console().log(arena::kArenaOwner, text);
    }

    // A line's rows one line height apart, one line's last row one spacing from the next's first.
    void expectRowsFollowOneAnother(const std::vector<float>& tops) const {
        const float h = lineHeight(), gap = spacing();
        for (std::size_t k = 1; k < tops.size(); ++k) {
            const float step = tops[k] - tops[k - 1];
            EXPECT_TRUE(step == h || step == h + gap) << "rows " << tops[k - 1] << " and " << tops[k];
        }
    }

    arena::Arena a;
    arena::ConsoleWindow window{a.console(), [](arena::PluginId) { return std::string("ARENA"); }};
    bool open = true;
};

// A line far longer than the window is wide wraps onto as many rows as it needs, every glyph inside
// the window; nothing scrolls sideways, and the view follows to the newest line.
TEST_F(ConsoleWindowDrawn, ALongLineWrapsInsideTheWindow) {
    // Capitals, digits and dashes only: their glyphs share one top (see glyphRows).
    std::string path = "TMP-ARENA-PLAY-0123456789ABCDEF-SOME-DEEP-FOLDER-OF-THE-BUILD-TREVANTO-3";
    std::string line = "CANNOT LOAD " + path + " ";
    while (line.size() < 900) line += "IT IS CUT SHORT THE FILE ENDS BEFORE ITS PROGRAM HEADERS SAY ";
    a.console().log(arena::kArenaOwner, line, arena::LogEntry::Kind::Error);
    a.console().log(arena::kArenaOwner, "THE NEWEST LINE");
    a.frames(3);
    ImGuiWindow* log = logWindow();
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(log->ScrollMax.x, 0.0f) << "the log scrolls sideways";
    EXPECT_LE(log->ContentSize.x, log->InnerRect.GetWidth());
    const GlyphRows rows = glyphRows(*log, lineHeight());
    EXPECT_LE(rows.right, log->InnerRect.Max.x) << "a glyph runs off the window's right edge";
    ImGui::SetCurrentContext(a.gui().context());
    const float textWidth = ImGui::CalcTextSize(line.c_str()).x;
    // The long line alone needs at least this many rows; the last row is the newest line, in view.
    const std::size_t needed = static_cast<std::size_t>(std::ceil(textWidth / log->InnerRect.GetWidth()));
    EXPECT_GE(rows.tops.size(), needed + 1) << "text width " << textWidth << ", window " << log->InnerRect.GetWidth();
    ASSERT_FALSE(rows.tops.empty());
    const std::vector<float> tops(rows.tops.begin(), rows.tops.end());
    for (std::size_t k = 1; k < tops.size(); ++k) EXPECT_GE(tops[k] - tops[k - 1], lineHeight()) << "rows overlap";
    EXPECT_LE(*rows.tops.rbegin() + lineHeight(), log->InnerRect.Max.y + 1.0f) << "the newest line is below the view";
    EXPECT_GE(*rows.tops.rbegin(), log->InnerRect.Min.y);
}

// Many lines, long and short: scrolled anywhere, the rows drawn fill the view edge to edge, a
// line's rows one line height apart and one line's last row one spacing from the next's first,
// none overlapping; only the lines in view are drawn.
TEST_F(ConsoleWindowDrawn, RowsFollowOneAnotherWhereverTheViewIs) {
    for (std::size_t i = 0; i < 400; ++i) logMixedLine(i);
    a.frames(3);
    ImGuiWindow* log = logWindow();
    ASSERT_NE(log, nullptr);
    ASSERT_GT(log->ScrollMax.y, 0.0f);
    const float h = lineHeight(), gap = spacing();
    for (float share : {0.0f, 0.37f, 0.81f, 1.0f}) {
        SCOPED_TRACE(share);
        ImGui::SetCurrentContext(a.gui().context());
        ImGui::SetScrollY(log, std::floor(log->ScrollMax.y * share));
        a.frames(2);
        const GlyphRows rows = glyphRows(*log, h);
        ASSERT_GE(rows.tops.size(), 3u);
        const std::vector<float> tops(rows.tops.begin(), rows.tops.end());
        expectRowsFollowOneAnother(tops);
        // A glyph's top lies a little below its row's top.
        EXPECT_LE(tops.front(), log->InnerRect.Min.y + h) << "a gap at the top of the view";
        EXPECT_GE(tops.back() + h, log->InnerRect.Max.y - gap - h) << "a gap at the bottom of the view";
        // Only what is in view is drawn: the lines that reach into it, whole (the longest here has
        // five rows).
        EXPECT_GE(tops.front(), log->InnerRect.Min.y - 5.0f * (h + gap));
        EXPECT_LE(tops.back(), log->InnerRect.Max.y + 2.0f * (h + gap));
        EXPECT_LE(rows.right, log->InnerRect.Max.x);
    }
}

// Past the console's bound the oldest lines go as new ones come: the rows still follow one another
// and the view stays on the newest line (the layout drops the rows of the lines that went).
TEST_F(ConsoleWindowDrawn, RowsFollowOneAnotherAsTheOldestLinesGo) {
    std::size_t n = 0;
    // The console trims in batches, once it holds a quarter more than it keeps.
    for (; n < arena::kLogKeepLines + arena::kLogKeepLines / 4; ++n) logMixedLine(n);
    a.frames(2);
    for (const std::size_t more : {1u, 2501u, 700u}) {
        SCOPED_TRACE(more);
        for (const std::size_t end = n + more; n < end; ++n) logMixedLine(n);
        a.frames(2);
        ASSERT_GT(a.console().logDropped(), 0u);
        ImGuiWindow* log = logWindow();
        ASSERT_NE(log, nullptr);
        const float h = lineHeight(), gap = spacing();
        const GlyphRows rows = glyphRows(*log, h);
        ASSERT_GE(rows.tops.size(), 3u);
        const std::vector<float> tops(rows.tops.begin(), rows.tops.end());
        expectRowsFollowOneAnother(tops);
        EXPECT_EQ(log->Scroll.y, log->ScrollMax.y) << "the view left the newest line";
        EXPECT_GE(tops.back() + h, log->InnerRect.Max.y - gap - h) << "a gap at the bottom of the view";
    }
}

// --- the variables pane -------------------------------------------------------------------------

// What the pane shows, captured as Dear ImGui logs the text it renders (LogToClipboard).
class VariablesPaneDrawn : public ::testing::Test {
protected:
    void SetUp() override {
        a.gui().setHostWindows([this] {
            // The pane's End() finishes the capture and hands it to the clipboard, Dear ImGui's own
            // in this context.
            ImGui::LogToClipboard();
            pane.draw(&open);
            ImGui::LogFinish();
            shown = ImGui::GetClipboardText();
        });
    }
    void TearDown() override { a.gui().setHostWindows(nullptr); }

    arena::Arena a;
    arena::VariablesPane pane{a.console(), [](arena::PluginId) { return std::string("arena"); }};
    bool open = true;
    std::string shown;
};

// A colour shows as the console shows it: "#FFFF00" typed at the console is "#FFFF00" in the pane,
// and "#000000CC" keeps its alpha.
TEST_F(VariablesPaneDrawn, ColoursShowAsTheConsoleShowsThem) {
    ASSERT_TRUE(a.load(TREVANTO_MODULE_PATH));
    a.frames(1);
    // Tall enough for every row: rows out of view are not drawn.
    ImGui::SetCurrentContext(a.gui().context());
    ImGui::SetWindowSize(arena::VariablesPane::kTitle, ImVec2(1800.0f, 1000.0f));
    struct Case {
        const char* name;
        const char* typed;
    };
    for (Case c : {Case{"scoreboard_text_color", "#FFFF00"}, Case{"scoreboard_color", "#000000CC"},
                   Case{"scoreboard_text_color", "#12AB34"}}) {
        ASSERT_TRUE(a.console().execute(std::string(c.name) + " " + c.typed)) << c.name;
        ASSERT_TRUE(a.console().execute(c.name));
        EXPECT_EQ(a.console().history().back().text, std::string(c.name) + " = \"" + c.typed + "\"");
        a.frames(2);
        EXPECT_NE(shown.find(c.typed), std::string::npos) << c.typed << " not shown in:\n" << shown;
        EXPECT_EQ(shown.find(std::string(c.typed) + "FF"), std::string::npos) << shown;
    }
}

}  // namespace
