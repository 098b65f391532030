// `arena play`: a live practice session in a window, with the host's settings window, console and
// variables pane, and module reloading.
//
// Index
//  - PlayOptions   what the command line asks for
//  - runPlay       opens the window, loads the module, plays the scenario if there is one, runs
//                  frames until the window closes
//
// A frame: window events, the GUI frame's input, one arena frame of the measured wall time, at most
// a tenth of a second of game time (physics in fixed 120 Hz steps, timeouts, the painted world, the
// plugins' drawables, the settings window,
// the host's windows, the plugin windows), the game controls (unless a window wants the input), the
// picture on screen, watched files. Drawing is paced by the display (vsync) or capped at 60 frames
// per second when the display cannot pace it.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "arena/session/session_settings.h"
#include "host/types.h"

namespace arena {

struct Scenario;

// The session's settings (module, window and canvas size, the scenario's frame rate, settings
// file, seed, the command line as given: session_settings.h), and what is play's alone.
struct PlayOptions : SessionSettings {
    bool watch = false;          // reload the module when its file changes
    double exitAfter = 0.0;      // seconds; 0: until the window is closed
    std::string reportPath;      // report.json of the session, written on exit
    std::string screenshotPath;  // the last frame as a PNG, written on exit
    std::string statePath;       // kept up to date with the session's state (JSON), for scripts
    std::string fontPath;        // empty: the arena's default font
    std::string recordPath;      // the session written as a scenario on exit (play_recorder.h)
    // A scenario to play first, in the window at real speed (its steps drive the session, its checks
    // show as they pass or fail); then the session is the person's, unless exitAtEnd.
    const Scenario* scenario = nullptr;
    bool exitAtEnd = false;  // end the session when the scenario ends
};

// Exit status: 0 the session ended normally, 2 it could not start (no display, no OpenGL, the
// module could not be loaded) or an output could not be written. With a scenario, a session that
// ends by itself (exitAtEnd, exitAfter) says whether its checks passed: 0 every check held and
// every step ran, 1 not. Messages go to `err`, progress (the scenario's steps and checks, where
// the report and picture went) to `out`.
int runPlay(const PlayOptions& options, std::ostream& out, std::ostream& err);

}  // namespace arena
