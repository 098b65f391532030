/* A module exporting a data record of RECORD_SIZE bytes and a function, for the module-file
   checks: built as a Windows DLL with MinGW-w64 where it is installed, and in the Windows build also
   as a Linux shared library (tests/CMakeLists.txt), so that each system's tests have the other's. */
#include "host/export.h"

HOST_EXPORT const unsigned char exports[RECORD_SIZE] = {95};
HOST_EXPORT int getPlugin(void) { return RECORD_SIZE; }
