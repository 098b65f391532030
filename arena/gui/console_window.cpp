// The host's console window and variables pane.
//
// Index
//  - completeLine
//  - ConsoleWindow   log (lines wrapped, only those in view drawn), input line, history, completion
//  - VariablesPane   a table: name (description on hover), value editor (the value as the console
//                    shows it; colours also with a swatch), default, owner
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
#include <cmath>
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

// The value as the console shows it, editable; applied on Enter. A refusal (not a number, out of
// range, not a colour) lands in the console's log.
void valueField(Console& console, const std::string& name, const std::string& value) {
    char buffer[256];
    copyInto(buffer, sizeof buffer, value);
    if (ImGui::InputText("##value", buffer, sizeof buffer, ImGuiInputTextFlags_EnterReturnsTrue)) {
        std::string why = console.set(name, buffer);
        if (!why.empty()) console.log(kArenaOwner, why, LogEntry::Kind::Error);
    }
}

}  // namespace

// --- completeLine -------------------------------------------------------------------------------

Completion completeLine(const std::string& line, const std::vector<std::string>& names) {
    Completion c{line, {}};
    const std::size_t start = line.find_first_not_of(' ');
    if (start == std::string::npos || line.find(' ', start) != std::string::npos) return c;
    const std::string word = line.substr(start);
    for (const std::string& n : names)
        if (n.compare(0, word.size(), word) == 0 &&
            std::find(c.candidates.begin(), c.candidates.end(), n) == c.candidates.end())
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
        ImGui::TextDisabled("%zu earlier lines (%zu bytes) were dropped: the console keeps the last %zu lines", dropped,
                            console_.logDroppedBytes(), kLogKeepLines);
    const float inputHeight = ImGui::GetFrameHeightWithSpacing();
    ImGui::BeginChild("log", ImVec2(0.0f, -inputHeight), false);
    drawLog(log);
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

// Each line: when and who (dimmed), then the text, wrapped at the window's right edge with its
// continuation lines under its first. Only the lines in view are drawn; where each line starts is
// kept for the width it was laid out at, and laid out again when the width or the font changes.
void ConsoleWindow::drawLog(const std::vector<LogEntry>& log) {
    const ImGuiStyle& style = ImGui::GetStyle();
    const float width = ImGui::GetContentRegionAvail().x;
    const float fontSize = ImGui::GetFontSize();
    // The console drops its oldest lines past its bound: their rows leave the top of the layout.
    const std::size_t dropped = console_.logDropped();
    if (dropped != layoutDropped_) {
        const std::size_t gone = dropped - layoutDropped_;
        if (dropped > layoutDropped_ && gone < tops_.size()) {
            const float shift = tops_[gone];
            tops_.erase(tops_.begin(), tops_.begin() + static_cast<std::ptrdiff_t>(gone));
            for (float& top : tops_) top -= shift;
        } else {
            tops_.assign(1, 0.0f);
        }
        layoutDropped_ = dropped;
    }
    if (width != layoutWidth_ || fontSize != layoutFontSize_ || log.size() + 1 < tops_.size()) {
        layoutWidth_ = width;
        layoutFontSize_ = fontSize;
        tops_.assign(1, 0.0f);
    }
    // As Dear ImGui lays a row out: its tallest item, then the spacing, in whole pixels.
    while (tops_.size() < log.size() + 1) {
        const LogEntry& e = log[tops_.size() - 1];
        const float textWidth = width - ImGui::CalcTextSize(whoAndWhen(e).c_str()).x - style.ItemSpacing.x;
        const std::string text = said(e);
        const float height = std::max(fontSize,
                                      ImGui::CalcTextSize(text.c_str(), nullptr, false, std::max(textWidth, 1.0f)).y);
        tops_.push_back(std::floor(tops_.back() + height + style.ItemSpacing.y));
    }
    const float start = ImGui::GetCursorPosY();
    const float viewTop = ImGui::GetScrollY() - start, viewBottom = viewTop + ImGui::GetWindowHeight();
    std::size_t i = static_cast<std::size_t>(std::upper_bound(tops_.begin(), tops_.end(), viewTop) - tops_.begin());
    i = i > 0 ? i - 1 : 0;
    if (i < log.size()) ImGui::SetCursorPosY(start + tops_[i]);
    for (; i < log.size() && tops_[i] < viewBottom; ++i) {
        const LogEntry& e = log[i];
        ImGui::TextDisabled("%s", whoAndWhen(e).c_str());
        ImGui::SameLine();
        ImGui::PushTextWrapPos(0.0f);
        ImGui::PushStyleColor(ImGuiCol_Text, colourOf(e.kind));
        ImGui::TextUnformatted(said(e).c_str());
        ImGui::PopStyleColor();
        ImGui::PopTextWrapPos();
    }
    const float end = start + std::max(0.0f, tops_.back() - style.ItemSpacing.y);
    ImGui::SetCursorPosY(end);
    // Follow new lines while the view is at the end, and after every line the user entered (its
    // answer must show); leave the view alone while the user reads back.
    const std::size_t lines = dropped + log.size();
    if (lines != seenLines_ && (followAnswer_ || ImGui::GetScrollY() >= ImGui::GetScrollMaxY() - 4.0f)) {
        ImGui::SetScrollY(end);  // as far down as it goes
        followAnswer_ = false;
    }
    seenLines_ = lines;
}

std::string ConsoleWindow::whoAndWhen(const LogEntry& e) const {
    char time[32];
    std::snprintf(time, sizeof time, "%8.2f ", e.time);
    std::string who = owners_(e.owner);
    if (who.size() < 12) who.resize(12, ' ');
    return time + who;
}

std::string ConsoleWindow::said(const LogEntry& e) {
    const char* prefix = e.kind == LogEntry::Kind::Command ? "> " : e.kind == LogEntry::Kind::Change ? "= " : "";
    return prefix + e.text;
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
            if (spec && !spec->description.empty() && ImGui::IsItemHovered())
                ImGui::SetTooltip("%s", spec->description.c_str());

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
                    // A swatch (a click opens the picker), then the value as the console shows it.
                    LinearColor c{};
                    parseColour(value, c);
                    float rgba[4] = {c.R / 255.0f, c.G / 255.0f, c.B / 255.0f, c.A / 255.0f};
                    if (ImGui::ColorEdit4("##swatch", rgba,
                                          ImGuiColorEditFlags_AlphaBar | ImGuiColorEditFlags_NoInputs))
                        console_.set(name, formatColour(LinearColor{rgba[0] * 255.0f, rgba[1] * 255.0f,
                                                                    rgba[2] * 255.0f, rgba[3] * 255.0f}));
                    ImGui::SameLine();
                    ImGui::SetNextItemWidth(-1.0f);
                    valueField(console_, name, value);
                    break;
                }
                case CvarKind::Int:
                case CvarKind::Text: valueField(console_, name, value); break;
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
