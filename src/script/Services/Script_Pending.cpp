// Script-engine services that are not built yet.
#include "core/Error/Code_Error.h"
#include "script/Code/CCode.h"
#include "script/Constant/Code_Constant.h"
#include "script/Exec/Code_Execute.h"
#include "script/Extension/Extension_Main.h"
#include "script/Services/Script_Services.h"



// Built-in function library: the OS and service constants.
void Code_Constant_AddOS() {}
// Resource tables of other modules (each -1 until its module is built).
int32_t Sound_Find(const char*) { return -1; }
int32_t Audio_Find(const char*) { return -1; }
int32_t Path_Find(const char*) { return -1; }
int32_t TimeLine_Find(const char*) { return -1; }
