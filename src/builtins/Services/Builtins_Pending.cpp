// Built-in library services that are not built yet.
#include "builtins/Services/Builtins_Services.h"
#include "core/Console/Console.h"

void Variable_BuiltIn_Init() {}
void Variable_SetWorkingDirectory(const char*) {}
void Zudo_Services_Shutdown() {}
void File_CloseAll() {}
