// Built-in library services that are not built yet.
#include "builtins/Services/Builtins_Services.h"
#include "core/Console/Console.h"
#include "core/File/LoadSave.h"

void Variable_BuiltIn_Init() {}
void Variable_SetWorkingDirectory(const char* gamePath) { LoadSave_SetWorkingDirectoryFromGamePath(gamePath); }
void Zudo_Services_Shutdown() {}
void File_CloseAll() {}
void Zudo_Services_Tick() {}
void Zudo_RunQueuedCallbacks() {}
