// Frame lengths that a recording of a live session and its replay share: whole microseconds of game
// time. A recorded session runs each frame for exactly frameSeconds(micros) and its replay (the
// scenario step `frames`) runs the same, so both sum exactly the same game time, frame by frame.
#pragma once

#include <cmath>

namespace arena {

// The longest frame: a live session's frames last at most a tenth of a second of game time.
inline constexpr int kMaxFrameMicros = 100000;

inline double frameSeconds(int micros) { return static_cast<double>(micros) / 1e6; }

// A frame of `seconds`, rounded to whole microseconds, within 1..kMaxFrameMicros.
inline int frameMicros(double seconds) {
    const double us = std::round(seconds * 1e6);
    return us < 1.0 ? 1 : us > kMaxFrameMicros ? kMaxFrameMicros : static_cast<int>(us);
}

}  // namespace arena
