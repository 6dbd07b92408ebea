// What start-up, the frame loop and shutdown need of networking, the
// debugger and online services.
#pragma once

void Debug_Init();
bool Debug_ServerExists();
void Debug_StartServer();  // the remote debug server on TCP port 6502
void Network_End();
void Steam_Shutdown();
// Brings the debugger window up to date; nothing when it does not exist.
void Debug_UpdateForm();
