// What start-up, the frame loop and shutdown need of the built-in function
// library: the OS constants, the service tick and shutdown, and the OS-pause
// listener the runner installs on the main window.
#pragma once

// Appends the OS and service constants to the constant table.
void Code_Constant_AddOS();
void Zudo_Services_Shutdown();
void File_CloseAll();
// The service layer's per-step tick and its queued script callbacks.
void Zudo_Services_Tick();
void Zudo_RunQueuedCallbacks();
// The main window lost the focus to another program.
void Zudo_OnOSPause();
