// Scoreboard overlay: drill time and goal count at fixed pixel positions.
//
// Index
//  - layout          background rectangle, text positions, text scale
//  - DrawScoreboard  elapsed whole seconds, optional background, the two text lines
//
// The layout is made for a 1920 x 1080 canvas and does not follow the canvas size. The colours are
// looked up by name every frame, so a change on the console shows on the next frame.
#include <cstdint>
#include <string>

#include "Trevanto/Trevanto.h"

// --- layout -----------------------------------------------------------------------------------
namespace {

constexpr Vector2 kBackgroundTopLeft{1630, 380};
constexpr Vector2 kBackgroundBottomRight{1860, 500};
constexpr Vector2 kTimerPosition{1650, 400};
constexpr Vector2 kGoalsPosition{1650, 450};
constexpr float kTextScale = 2.0f;

// Too long for the short-string buffer: made once, not allocated again by every frame's look-up.
const std::string kBackgroundColorName = "scoreboard_color";
const std::string kTextColorName = "scoreboard_text_color";

}  // namespace

// --- DrawScoreboard ---------------------------------------------------------------------------
void Trevanto::DrawScoreboard(CanvasWrapper canvas) {
    // Whole seconds, truncated: 59.9 s still shows 59.
    int64_t seconds = 0;
    if (drillStarted) {
        const int64_t ns = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - drillStartTime).count();
        seconds = ns / 1000000000;
    }

    if (*showScoreboardBackground) {
        const LinearColor background = cvarManager->getCvar(kBackgroundColorName).getColorValue();
        const Vector2 topRight{kBackgroundBottomRight.X, kBackgroundTopLeft.Y};
        const Vector2 bottomLeft{kBackgroundTopLeft.X, kBackgroundBottomRight.Y};
        canvas.FillTriangle(kBackgroundTopLeft, bottomLeft, topRight, background);
        canvas.FillTriangle(topRight, bottomLeft, kBackgroundBottomRight, background);
    }

    canvas.SetColor(cvarManager->getCvar(kTextColorName).getColorValue());

    // No hours field: an hour shows as "60m 0s".
    const int64_t minutes = seconds / 60;
    const int64_t rest = seconds % 60;
    canvas.SetPosition(kTimerPosition);
    canvas.DrawString("Timer: " + std::to_string(minutes) + "m " + std::to_string(rest) + "s", kTextScale, kTextScale);

    canvas.SetPosition(kGoalsPosition);
    canvas.DrawString("Goals: " + std::to_string(goalCount), kTextScale, kTextScale);
}
