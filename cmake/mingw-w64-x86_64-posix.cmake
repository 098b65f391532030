# Cross-building for 64-bit Windows with Debian's MinGW-w64, posix thread flavour.
#
# The posix flavour matters: in the win32 flavour std::chrono::steady_clock is the wall clock, which
# would break the drill timer (and the arena's simulated clock, which hooks QueryPerformanceCounter).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TREVANTO_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TREVANTO_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TREVANTO_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${TREVANTO_MINGW_PREFIX}-windres)

# Look for libraries and headers only in the MinGW sysroot, never in the build machine's /usr.
set(CMAKE_FIND_ROOT_PATH /usr/${TREVANTO_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Programs built here run under Wine (ctest, gtest discovery).
find_program(TREVANTO_WINE wine)
if(TREVANTO_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TREVANTO_WINE})
endif()
