// HOST_EXPORT: what makes a name visible outside a module, the host interface's one platform file.
//
// Linux: default visibility (modules build with -fvisibility=hidden). Windows: the export directory;
// once one name is marked, MinGW's linker exports no other, so every module marks all it exports.
// An executable that marks a name (the arena defines BakkesModPlugin's members) exports it too,
// which is harmless.
#pragma once

#ifdef _WIN32
#define HOST_EXPORT __declspec(dllexport)
#else
#define HOST_EXPORT __attribute__((visibility("default")))
#endif
