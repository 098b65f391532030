// What the arena's Windows-only files share (platform_windows.cpp, offscreen_gl_wgl.cpp).
#pragma once

#include <string>

namespace arena::windows {

// The system's text for an error code (GetLastError), without its trailing line break and full stop.
std::string systemMessage(unsigned long code);

}  // namespace arena::windows
