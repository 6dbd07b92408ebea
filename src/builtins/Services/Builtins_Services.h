// What the runtime world, start-up and shutdown need of the built-in
// function library: the working-directory variable, which the game-data
// loader sets, the OS constants and the service shutdown.
#pragma once

void Variable_SetWorkingDirectory(const char* gamePath);
// Appends the OS and service constants to the constant table.
void Code_Constant_AddOS();
void Zudo_Services_Shutdown();
void File_CloseAll();
// The service layer's per-step tick and its queued script callbacks.
void Zudo_Services_Tick();
void Zudo_RunQueuedCallbacks();
// The main window lost the focus to another program.
void Zudo_OnOSPause();
