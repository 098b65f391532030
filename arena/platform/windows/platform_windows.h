// What the arena's Windows-only files share (platform_windows.cpp, child_process_windows.cpp,
// offscreen_gl_wgl.cpp, and the tests' Windows support).
#pragma once

#include <string>

namespace arena::windows {

// The system's text for an error code (GetLastError), without its trailing line break and full stop.
std::string systemMessage(unsigned long code);
// UTF-8 text as the UTF-16 that the system's W calls take, and back.
std::wstring wide(const std::string& text);
std::string narrow(const std::wstring& text);
// A path as Windows takes it: absolute (a path without a drive is on the current drive) and with
// backslashes, which LoadLibrary requires.
std::wstring windowsPath(const std::string& path);

}  // namespace arena::windows
