// Debugger services that are not built yet: each says once on
// the debug console that it is not there.
#include "core/Console/Console.h"
#include "net/Services/Net_Services.h"

// Refreshes a form that DebugForm_Exists already reports absent.
void Debug_UpdateForm() {}
bool DebugForm_Exists()
{
    TQ_NOT_THERE("DebugForm_Exists");
    return false;
}
void DebugForm_Create() { TQ_NOT_THERE("DebugForm_Create"); }
void DebugForm_Close() { TQ_NOT_THERE("DebugForm_Close"); }
void DebugForm_Hide() { TQ_NOT_THERE("DebugForm_Hide"); }
