// The plugin's own window: empty, with a title bar and a close button.
//
// Index
//  - identity     GetMenuKey, GetWindowTitle, IsOverlayWindow
//  - open state   OnWindowOpened, OnWindowClosed
//  - input        WantsInputBlocked
//  - DrawWindow   the close button's round trip through "togglemenu"
//
// The host owns whether the window is open. When the user clicks the close button, Dear ImGui
// clears isWindowOpen; the plugin then asks the host to close the window ("togglemenu trevanto"),
// and the host answers with OnWindowClosed and stops calling DrawWindow.

#include <string>

#include <imgui.h>

#include "Trevanto/Trevanto.h"

std::string Trevanto::GetMenuKey() { return "trevanto"; }

std::string Trevanto::GetWindowTitle() { return windowTitle; }

bool Trevanto::IsOverlayWindow() { return true; }

void Trevanto::OnWindowOpened() { isWindowOpen = true; }

void Trevanto::OnWindowClosed() { isWindowOpen = false; }

// Answers from the whole shared context: any host window that wants the mouse or keyboard counts.
bool Trevanto::WantsInputBlocked() {
    const ImGuiIO& io = ImGui::GetIO();
    return io.WantCaptureMouse || io.WantCaptureKeyboard;
}

void Trevanto::DrawWindow() {
    if (!ImGui::Begin(windowTitle.c_str(), &isWindowOpen, ImGuiWindowFlags_None)) {
        // Collapsed or hidden: a click on the close button waits until the window is expanded.
        ImGui::End();
        return;
    }
    ImGui::End();
    if (isWindowOpen) return;

    // Sent in every call that finds the window closed, until the host calls OnWindowClosed.
    cvarManager->executeCommand("togglemenu " + GetMenuKey(), true);
}
