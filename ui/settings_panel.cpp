// The plugin's page in the host's settings window.
//
// Index
//  - SetUiContext        adopt the host's Dear ImGui context (serves both window interfaces)
//  - GetSettingsTitle
//  - DrawSettingsPanel   the page, top to bottom
//  - EditColour          one colour editor on a console variable (0..255 <-> 0..1)
//
// Write rule: a console variable is written only in the call in which its widget reports a change.
// Showing a value never writes it, so a value set elsewhere (even out of the slider's range) stays
// as it is until the user operates the widget.
//
// The module carries its own copy of Dear ImGui, whose current-context pointer is separate from
// the host's: nothing here may draw before the host has handed its context over.

#include <string>

#include <imgui.h>

#include "Trevanto/Trevanto.h"

namespace {

// The colour editor works on 0..1, the console on 0..255. Plain 32-bit products and quotients by
// 255, no rounding or clamping: whole-number channels survive the round trip exactly.
void EditColour(CVarManagerWrapper& cvars, const char* label, const std::string& name) {
    LinearColor c = cvars.getCvar(name).getColorValue();
    float col[4] = {c.R / 255.0f, c.G / 255.0f, c.B / 255.0f, c.A / 255.0f};
    if (ImGui::ColorEdit4(label, col)) {
        cvars.getCvar(name).setValue(LinearColor{col[0] * 255.0f, col[1] * 255.0f, col[2] * 255.0f, col[3] * 255.0f});
    }
}

struct QuadrantSwitch {
    int number;
    const char* label;
};

constexpr QuadrantSwitch kQuadrantSwitches[] = {{1, "Top Left"},
                                                {2, "Top Right"},
                                                {3, "Bottom Right"},
                                                {4, "Bottom Left"}};

}  // namespace

void Trevanto::SetUiContext(uintptr_t ctx) { ImGui::SetCurrentContext(reinterpret_cast<ImGuiContext*>(ctx)); }

std::string Trevanto::GetSettingsTitle() { return "Shooting By Quon"; }

void Trevanto::DrawSettingsPanel() {
    if (!ImGui::CollapsingHeader("Settings")) return;

    if (ImGui::Checkbox("Enable Shooting Practice", shootingEnabled.get())) {
        cvarManager->getCvar("shooting_enabled").setValue(*shootingEnabled ? 1 : 0);
        if (*shootingEnabled) {
            StartDrill();
        } else {
            ResetDrill();
        }
    }

    // Everything below the enable switch sits one step in; the matching Unindent is at the end and
    // runs on every path that got here, so the host's layout after the page never drifts.
    ImGui::Indent();
    if (*shootingEnabled) {
        ImGui::NewLine();
        ImGui::Text("Goal Reset Time (ms):");
        // The slider shows no label. An empty label would hash to the window's own ID (Dear ImGui
        // asserts on that at window root, and without assertions the slider fights the window for
        // the mouse), so it gets a hidden one: "##" keeps the text out of sight.
        if (ImGui::SliderInt("##goal_reset_time", goalResetTimeMs.get(), 1000, 10000, "%d", 0)) {
            cvarManager->getCvar("goal_reset_time").setValue(*goalResetTimeMs);
        }
        ImGui::NewLine();

        if (ImGui::CollapsingHeader("Show Only Certain Quadrants?")) {
            for (const QuadrantSwitch& q : kQuadrantSwitches) {
                std::string name = "whitelist_quadrant_" + std::to_string(q.number);
                bool allowed = cvarManager->getCvar(name).getBoolValue();
                if (ImGui::Checkbox(q.label, &allowed)) {
                    cvarManager->getCvar(name).setValue(allowed ? 1 : 0);
                }
            }
        }
        ImGui::NewLine();

        if (ImGui::Checkbox("Show Scoreboard", showScoreboard.get())) {
            cvarManager->getCvar("show_scoreboard").setValue(*showScoreboard ? 1 : 0);
        }
        bool scoreboardIndented = false;
        if (*showScoreboard) {
            ImGui::Indent();
            scoreboardIndented = true;
            if (ImGui::Checkbox("Show Scoreboard Background", showScoreboardBackground.get())) {
                cvarManager->getCvar("scoreboard_show_background").setValue(*showScoreboardBackground ? 1 : 0);
            }
            if (*showScoreboardBackground) {
                EditColour(*cvarManager, "Background Color", "scoreboard_color");
            }
            EditColour(*cvarManager, "Text Color", "scoreboard_text_color");
        }
        ImGui::NewLine();
        ImGui::NewLine();
        if (scoreboardIndented) ImGui::Unindent();

        if (ImGui::CollapsingHeader("Extra Features")) {
            if (ImGui::Checkbox("Show Ball to Net Line", showBallToNetLine.get())) {
                cvarManager->getCvar("show_ball_to_net_line").setValue(*showBallToNetLine ? 1 : 0);
            }
        }
    }
    ImGui::Unindent();
}
