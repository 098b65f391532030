// What the arena's Windows-only files share (platform_windows.cpp, offscreen_gl_wgl.cpp, and the
// tests' Windows support).
#pragma once

#include <string>

namespace arena::windows {

// The system's text for an error code (GetLastError), without its trailing line break and full stop.
std::string systemMessage(unsigned long code);
// UTF-8 text as the UTF-16 that the system's W calls take.
std::wstring wide(const std::string& text);

}  // namespace arena::windows
