// Back ends that bring large libraries with them (GTK for the dialogs,
// libcurl for HTTP) are small shared modules beside the programs, opened on
// first use: a game that never shows a dialog or makes a request never maps
// those libraries. A module is opened by absolute path, never through the
// loader's search path, and is never closed.
#pragma once
#include <string>

// Opens the module fileName and returns its entry symbol; null with the
// reason in error. It is looked for in the program's own folder only.
void* PlatformModule_Open(const char* fileName, const char* entry, std::string& error);

// Test programs, which sit elsewhere in the build tree, name the folder of
// the built modules here (null: the program's own folder again).
void PlatformModule_SetFolder(const char* folder);
