// Back ends that bring large libraries with them (GTK for the dialogs,
// libcurl for HTTP) are small shared modules beside the programs, opened on
// first use: a game that never shows a dialog or makes a request never maps
// those libraries. A module is opened by absolute path, never through the
// loader's search path, and is never closed.
#pragma once
#include <string>

// Opens the module fileName and returns its entry symbol; null with the
// reason in error. It is looked for in the program's own folder, then in
// the build tree's module folder (for the test and benchmark programs that
// sit elsewhere in the tree).
void* PlatformModule_Open(const char* fileName, const char* entry, std::string& error);

// Tests: look only in this folder (null: the usual places again).
void PlatformModule_SetFolder(const char* folder);
