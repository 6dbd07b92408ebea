// The function tables between the dialogs' host side (in the programs) and
// their GTK 3 module (tessary-gtk.so). The host answers through a
// responder, or without a display, before it ever opens the module; the
// module only builds and runs real windows. Both are built from the same
// tree; the version guards against a stale module.
#pragma once
#include <cstdint>
#include <string>

#include "platform/dialogs/DebugWindows.h"
#include "platform/dialogs/Dialogs.h"

constexpr int32_t DIALOGS_MODULE_VERSION = 1;
#define DIALOGS_MODULE_FILE "tessary-gtk.so"
#define DIALOGS_MODULE_ENTRY "DialogsGtk_OpenModule"

// What the module may call back. The module is a shared object loaded at
// run time that links to nothing of the program, so it reaches it only
// through these.
struct SDialogsModuleHost
{
    void (*notifyShown)(IDialogWindow& window);  // the program's watchers (tests) see the window
    bool (*quitAsked)();  // Ctrl+C or TERM came: close the modal dialog (the signals are the program's)
};

struct SDialogsModule
{
    int32_t version;
    // Starts the toolkit (never changing the process locale); false: no display.
    bool (*start)();
    // Handles pending toolkit events.
    void (*pump)();
    // The error dialog: true when Abort was pressed.
    bool (*showError)(const char* text, bool allowIgnore);
    void (*messageBox)(const char* text, const char* caption, uint32_t style);
    // Input, Question and Login dialogs, modal.
    SDialogAnswer (*runModal)(const SDialogRequest& request);
    // Open and save dialogs: true with the chosen path.
    bool (*runFileDialog)(const SDialogRequest& request, std::string& out);
    void (*openModeless)(const SDialogRequest& request, DialogAsyncProc proc, void* user);
    void (*closeModeless)();
    IDebugWindowView* (*createDebugWindow)(const SDebugWindowSpec& spec, IDebugWindowEvents* events);
    void (*setClipboard)(const std::string& text);
};

using DialogsModuleEntry = const SDialogsModule* (*)(int32_t version, const SDialogsModuleHost* host);
