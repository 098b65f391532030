// The host's console window and variables pane.
//
// Index
//  - completeLine
//  - ConsoleWindow   log (clipped to the visible lines), input line, history, completion
//  - VariablesPane   a table: name (description on hover), value editor, default, owner
//
// Traps (Dear ImGui 1.86):
//  - While a text field is active it edits its own copy of the text; the buffer handed in is read
//    only when it becomes active. A field can therefore be given a fresh copy of the value every
//    frame and still be edited in peace.
//  - Keeping the keyboard on the input line after Enter needs SetKeyboardFocusHere(-1) in the
//    frame of the Enter, right after the field.
#include "arena/gui/console_window.h"

#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "arena/console/console_log.h"

namespace arena {

namespace {

ImVec4 colourOf(LogEntry::Kind kind) {
    switch (kind) {
        case LogEntry::Kind::Error: return ImVec4(1.0f, 0.45f, 0.4f, 1.0f);
        case LogEntry::Kind::Command: return ImVec4(0.6f, 0.8f, 1.0f, 1.0f);
        case LogEntry::Kind::Change: return ImVec4(0.75f, 0.95f, 0.6f, 1.0f);
        case LogEntry::Kind::Log: break;
    }
    return ImVec4(0.92f, 0.92f, 0.92f, 1.0f);
}

void copyInto(char* buffer, std::size_t size, const std::string& text) {
    std::size_t n = std::min(text.size(), size - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

}  // namespace

// --- completeLine -------------------------------------------------------------------------------

Completion completeLine(const std::string& line, const std::vector<std::string>& names) {
    Completion c{line, {}};
    const std::size_t start = line.find_first_not_of(' ');
    if (start == std::string::npos || line.find(' ', start) != std::string::npos) return c;
    const std::string word = line.substr(start);
    for (const std::string& n : names)
        if (n.compare(0, word.size(), word) == 0 && std::find(c.candidates.begin(), c.candidates.end(), n) == c.candidates.end())
            c.candidates.push_back(n);
    if (c.candidates.empty()) return c;
    std::sort(c.candidates.begin(), c.candidates.end());
    if (c.candidates.size() == 1) {
        c.line = line.substr(0, start) + c.candidates[0] + " ";
        c.candidates.clear();
        return c;
    }
    std::string common = c.candidates.front();
    for (const std::string& n : c.candidates) {
        std::size_t k = 0;
        while (k < common.size() && k < n.size() && common[k] == n[k]) ++k;
        common.resize(k);
    }
    c.line = line.substr(0, start) + common;
    return c;
}

// --- ConsoleWindow ------------------------------------------------------------------------------

ConsoleWindow::ConsoleWindow(Console& console, OwnerNames owners) : console_(console), owners_(std::move(owners)) {}

void ConsoleWindow::submit(const std::string& line) {
    if (line.find_first_not_of(' ') == std::string::npos) return;
    if (history_.empty() || history_.back() != line) history_.push_back(line);
    historyPos_ = -1;
    console_.execute(line);
}

int ConsoleWindow::onInput(ImGuiInputTextCallbackData* data) {
    auto* self = static_cast<ConsoleWindow*>(data->UserData);
    auto replace = [data](const std::string& text) {
        data->DeleteChars(0, data->BufTextLen);
        data->InsertChars(0, text.c_str());
    };
    if (data->EventFlag == ImGuiInputTextFlags_CallbackHistory && !self->history_.empty()) {
        const int last = static_cast<int>(self->history_.size()) - 1;
        if (data->EventKey == ImGuiKey_UpArrow)
            self->historyPos_ = self->historyPos_ < 0 ? last : std::max(0, self->historyPos_ - 1);
        else if (data->EventKey == ImGuiKey_DownArrow && self->historyPos_ >= 0)
            self->historyPos_ = self->historyPos_ >= last ? -1 : self->historyPos_ + 1;
        replace(self->historyPos_ >= 0 ? self->history_[self->historyPos_] : std::string());
    } else if (data->EventFlag == ImGuiInputTextFlags_CallbackCompletion) {
        std::vector<std::string> names = self->console_.names();
        for (std::string& c : self->console_.commandNames()) names.push_back(std::move(c));
        Completion c = completeLine(std::string(data->Buf, data->BufTextLen), names);
        if (!c.candidates.empty()) {
            std::string list;
            for (const std::string& n : c.candidates) list += (list.empty() ? "" : "  ") + n;
            self->console_.log(kArenaOwner, list);
        }
        replace(c.line);
    }
    return 0;
}

void ConsoleWindow::draw(bool* open) {
    ImGuiIO& io = ImGui::GetIO();
    // Every opening, however the window was closed (its close button, a key, a script), starts with
    // the keyboard on the input line: typing must go to the console, never to the game.
    const int frame = ImGui::GetFrameCount();
    const bool opening = drawnFrame_ != frame - 1;
    drawnFrame_ = frame;
    // Top right: clear of the settings window (top left) and of the plugin's scoreboard and banner
    // (right, from a third of the height down).
    ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x * 0.5f + 20.0f, 40.0f), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(io.DisplaySize.x * 0.5f - 60.0f, io.DisplaySize.y * 0.3f), ImGuiCond_FirstUseEver);
    if (!ImGui::Begin(kTitle, open)) {
        ImGui::End();
        return;
    }
    const std::vector<LogEntry>& log = console_.history();
    // The console keeps only the latest lines; how many went before them is said above them.
    if (const std::size_t dropped = console_.logDropped())
        ImGui::TextDisabled("%zu earlier lines (%zu bytes) were dropped: the console keeps the last %zu lines",
                            dropped, console_.logDroppedBytes(), kLogKeepLines);
    const float inputHeight = ImGui::GetFrameHeightWithSpacing();
    ImGui::BeginChild("log", ImVec2(0.0f, -inputHeight), false, ImGuiWindowFlags_HorizontalScrollbar);
    ImGuiListClipper clipper;
    clipper.Begin(static_cast<int>(log.size()));
    while (clipper.Step()) {
        for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
            const LogEntry& e = log[static_cast<std::size_t>(i)];
            const char* prefix = e.kind == LogEntry::Kind::Command ? "> " : e.kind == LogEntry::Kind::Change ? "= " : "";
            ImGui::TextDisabled("%8.2f %-12s", e.time, owners_(e.owner).c_str());
            ImGui::SameLine();
            ImGui::PushStyleColor(ImGuiCol_Text, colourOf(e.kind));
            ImGui::TextUnformatted((prefix + e.text).c_str());
            ImGui::PopStyleColor();
        }
    }
    // Follow new lines while the view is at the end, and after every line the user entered (its
    // answer must show); leave the view alone while the user reads back.
    const std::size_t lines = console_.logDropped() + log.size();
    if (lines != seenLines_ && (followAnswer_ || ImGui::GetScrollY() >= ImGui::GetScrollMaxY() - 4.0f)) {
        ImGui::SetScrollHereY(1.0f);
        followAnswer_ = false;
    }
    seenLines_ = lines;
    ImGui::EndChild();

    ImGui::SetNextItemWidth(-1.0f);
    if (opening) ImGui::SetKeyboardFocusHere();
    const ImGuiInputTextFlags flags = ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_CallbackHistory |
                                      ImGuiInputTextFlags_CallbackCompletion;
    if (ImGui::InputTextWithHint("##input", "NAME VALUE, NAME, togglemenu KEY, plugin reload NAME (Tab completes)",
                                 input_, sizeof input_, flags, &ConsoleWindow::onInput, this)) {
        std::string line = input_;
        input_[0] = '\0';
        submit(line);
        ImGui::SetKeyboardFocusHere(-1);
        followAnswer_ = true;
    }
    ImGui::End();
}

// --- VariablesPane ------------------------------------------------------------------------------

VariablesPane::VariablesPane(Console& console, OwnerNames owners) : console_(console), owners_(std::move(owners)) {}

void VariablesPane::draw(bool* open) {
    ImGuiIO& io = ImGui::GetIO();
    // Bottom middle, below the goal.
    ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x * 0.32f, io.DisplaySize.y * 0.56f), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(io.DisplaySize.x * 0.36f, io.DisplaySize.y * 0.38f), ImGuiCond_FirstUseEver);
    if (!ImGui::Begin(kTitle, open)) {
        ImGui::End();
        return;
    }
    const ImGuiTableFlags tableFlags = ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerV |
                                       ImGuiTableFlags_Resizable | ImGuiTableFlags_ScrollY;
    if (ImGui::BeginTable("variables", 4, tableFlags)) {
        ImGui::TableSetupScrollFreeze(0, 1);
        ImGui::TableSetupColumn("Name", ImGuiTableColumnFlags_WidthStretch, 1.4f);
        ImGui::TableSetupColumn("Value", ImGuiTableColumnFlags_WidthStretch, 1.2f);
        ImGui::TableSetupColumn("Default", ImGuiTableColumnFlags_WidthStretch, 0.7f);
        ImGui::TableSetupColumn("Owner", ImGuiTableColumnFlags_WidthStretch, 0.9f);
        ImGui::TableHeadersRow();
        for (const std::string& name : console_.names()) {
            const CvarSpec* spec = console_.spec(name);
            const std::string value = console_.value(name);
            ImGui::PushID(name.c_str());
            ImGui::TableNextRow();
            ImGui::TableNextColumn();
            ImGui::TextUnformatted(name.c_str());
            if (spec && !spec->description.empty() && ImGui::IsItemHovered()) ImGui::SetTooltip("%s", spec->description.c_str());

            ImGui::TableNextColumn();
            ImGui::SetNextItemWidth(-1.0f);
            switch (console_.kind(name)) {
                case CvarKind::Bool: {
                    bool on = false;
                    parseBool(value, on);
                    if (ImGui::Checkbox("##value", &on)) console_.set(name, on ? "1" : "0");
                    ImGui::SameLine();
                    ImGui::TextDisabled("%s", value.c_str());
                    break;
                }
                case CvarKind::Colour: {
                    LinearColor c{};
                    parseColour(value, c);
                    float rgba[4] = {c.R / 255.0f, c.G / 255.0f, c.B / 255.0f, c.A / 255.0f};
                    if (ImGui::ColorEdit4("##value", rgba, ImGuiColorEditFlags_AlphaBar | ImGuiColorEditFlags_DisplayHex))
                        console_.set(name, formatColour(LinearColor{rgba[0] * 255.0f, rgba[1] * 255.0f,
                                                                    rgba[2] * 255.0f, rgba[3] * 255.0f}));
                    break;
                }
                case CvarKind::Int:
                case CvarKind::Text: {
                    char buffer[256];
                    copyInto(buffer, sizeof buffer, value);
                    // Applied on Enter; a refusal (not a number, out of range) lands in the console's log.
                    if (ImGui::InputText("##value", buffer, sizeof buffer, ImGuiInputTextFlags_EnterReturnsTrue)) {
                        std::string why = console_.set(name, buffer);
                        if (!why.empty()) console_.log(kArenaOwner, why, LogEntry::Kind::Error);
                    }
                    break;
                }
            }
            ImGui::TableNextColumn();
            ImGui::TextUnformatted(spec ? spec->defaultValue.c_str() : "");
            ImGui::TableNextColumn();
            ImGui::TextUnformatted(owners_(console_.creator(name)).c_str());
            ImGui::PopID();
        }
        ImGui::EndTable();
    }
    ImGui::End();
}

}  // namespace arena
