/* A Windows DLL exporting a data record of RECORD_SIZE bytes and a function, for the module-file
   checks' PE side. Built with MinGW-w64 when it is installed (tests/CMakeLists.txt). */
__declspec(dllexport) const unsigned char exports[RECORD_SIZE] = {95};
__declspec(dllexport) int getPlugin(void) { return RECORD_SIZE; }
