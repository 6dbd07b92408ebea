// Built-in library services that are not built yet.
#include "builtins/Services/Builtins_Services.h"
#include "core/Console/Console.h"

void Code_Constant_AddOS()
{
    static bool said = false;
    if (!said)
        DebugConsole->Output("Code_Constant_AddOS: the OS and service constants are not there yet\n");
    said = true;
}
void Zudo_Services_Shutdown() {}
