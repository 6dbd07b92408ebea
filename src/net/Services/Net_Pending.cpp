// Network and debugger services that are not built yet.
#include "core/Console/Console.h"
#include "net/Services/Net_Services.h"

void Steam_Shutdown() {}
void Debug_UpdateForm() {}
void Steam_Tick() {}
bool DebugForm_Exists() { return false; }
void DebugForm_Create() {}
void DebugForm_Close() {}
void DebugForm_Hide() {}
