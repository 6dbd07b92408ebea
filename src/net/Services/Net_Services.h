// What start-up, the frame loop and shutdown need of networking, the
// debugger and online services.
#pragma once
#include <cstdint>

void Steam_Shutdown();
// Brings the debugger window up to date; nothing when it does not exist.
void Debug_UpdateForm();

// The frame loop's calls into networking, the debugger and Steam.
void Steam_Tick();
// The debugger window of "-debug".
bool DebugForm_Exists();
void DebugForm_Create();
void DebugForm_Close();  // saves its settings and deletes it
void DebugForm_Hide();
