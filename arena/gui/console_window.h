// The host's console window and variables pane, drawn in the arena's GUI pass.
//
// Index
//  - OwnerNames      how a log line or variable names who it belongs to
//  - ConsoleWindow   the log (lines wrapped at the window's edge), and an input line with history
//                    (Up/Down) and completion (Tab)
//  - VariablesPane   every console variable: value (editable), default, owner
//  - completeLine    what Tab does to a console line (used by the window; testable alone)
//
// Both go through the Console only, as a user at the keyboard would: a line typed is
// Console::execute, a value edited is Console::set. Both are drawn in the GUI's own context, between
// Gui::beginFrame and Gui::endFrame (Gui::setHostWindows).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "arena/console/console.h"

struct ImGuiInputTextCallbackData;

namespace arena {

// "arena" for kArenaOwner, the plugin's display name while it is loaded, else "plugin N".
using OwnerNames = std::function<std::string(PluginId)>;

struct Completion {
    std::string line;                     // the line after Tab
    std::vector<std::string> candidates;  // every name that fits, when more than one does
};
// Completes the first word of `line` from variable and command names. One fit: the whole name and a
// blank; several: their longest common beginning, and the list.
Completion completeLine(const std::string& line, const std::vector<std::string>& names);

class ConsoleWindow {
public:
    static constexpr const char* kTitle = "Console";
    ConsoleWindow(Console& console, OwnerNames owners);

    void draw(bool* open);
    // Runs a line as if typed and confirmed with Enter (kept in the history).
    void submit(const std::string& line);
    const std::vector<std::string>& inputHistory() const { return history_; }

private:
    static int onInput(ImGuiInputTextCallbackData* data);
    void drawLog(const std::vector<LogEntry>& log);
    std::string whoAndWhen(const LogEntry& e) const;  // "    1.25 arena       "
    static std::string said(const LogEntry& e);       // the text, a command's after "> ", a change's after "= "

    Console& console_;
    OwnerNames owners_;
    char input_[512] = {};
    std::vector<std::string> history_;
    int historyPos_ = -1;        // -1: editing a new line
    std::size_t seenLines_ = 0;  // lines ever logged, as of the last frame (dropped ones too)
    bool followAnswer_ = false;  // the user entered a line: scroll to the end when the log grows
    int drawnFrame_ = -2;        // the GUI frame the window was last drawn in
    // The log's layout: where each kept line starts (one more entry: where the next would), for a
    // width and font size, and how many lines the console had dropped when it was laid out.
    std::vector<float> tops_;
    float layoutWidth_ = -1.0f, layoutFontSize_ = 0.0f;
    std::size_t layoutDropped_ = 0;
};

class VariablesPane {
public:
    static constexpr const char* kTitle = "Variables";
    VariablesPane(Console& console, OwnerNames owners);

    void draw(bool* open);

private:
    Console& console_;
    OwnerNames owners_;
};

}  // namespace arena
