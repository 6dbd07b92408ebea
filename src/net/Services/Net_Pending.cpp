// Network and debugger services that are not built yet.
#include "core/Console/Console.h"
#include "net/Services/Net_Services.h"

void Debug_Init() {}
bool Debug_ServerExists() { return false; }
void Debug_StartServer() { DebugConsole->Output("Debug_StartServer: remote debugger not available yet\n"); }
void Steam_Shutdown() {}
void Debug_UpdateForm() {}
void Steam_Tick() {}
void Debug_Poll() {}
bool DebugForm_Exists() { return false; }
void DebugForm_Create() {}
void DebugForm_Close() {}
void DebugForm_Hide() {}
