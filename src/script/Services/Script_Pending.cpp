// Script-engine services that are not built yet.
#include "script/Services/Script_Services.h"

void Code_Constant_Init() {}
void Code_Constant_Free() {}
void VM_Init() {}
void Code_FreeArguments() {}
void Script_FreeAll() {}
