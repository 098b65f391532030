// The keys of a live session, as the help overlay (F1) lists them. docs/arena-play.md holds the same
// table, and a test compares the two.
#pragma once

namespace arena {

struct KeyHelp {
    const char* keys;
    const char* what;
};

inline constexpr KeyHelp kPlayKeys[] = {
    {"Left click", "shoot at the point under the cursor (goal mouth or ground)"},
    {"Mouse wheel, + / -", "shot speed (500 to 6000, steps of 100)"},
    {"R", "ball back to kick-off"},
    {"B", "remove the ball / bring it back"},
    {"M", "game mode: freeplay, custom training, match"},
    {"C", "camera: ball, free, net"},
    {"W A S D, Q E, Shift", "free camera: fly, down / up, faster"},
    {"Right button + mouse", "free camera: look around"},
    {"F2", "settings window"},
    {"F6", "console"},
    {"F7", "variables: every console variable with its value (editable), default and owner"},
    {"F12", "with --record: mark this moment (a snapshot and the state as it is now go into the recording)"},
    {"F1", "this list of keys"},
    {"Esc", "close this list"},
    {"Ctrl+Q", "quit (or close the window)"},
};

}  // namespace arena
