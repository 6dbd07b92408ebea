// Script-engine services that are not built yet.
#include "core/Error/Code_Error.h"
#include "script/Code/CCode.h"
#include "script/Constant/Code_Constant.h"
#include "script/Exec/Code_Execute.h"
#include "script/Extension/Extension_Main.h"
#include "script/Services/Script_Services.h"



// The VM and the tree interpreter.
int32_t Code_Exec_Program(SCodeExecContext* context, SCodeNode* node, SValue*)
{
    Code_Error_CompileCode(context->code, node ? node->position : 0, "This is not a program.");
    return -1;
}
int32_t Code_Exec_Expression(SCodeExecContext* context, SCodeNode* node, SValue*)
{
    Code_Error_CompileCode(context->code, node ? node->position : 0, "(Sub-)expression expected.");
    return -1;
}

// Built-in function library: the OS and service constants.
void Code_Constant_AddOS() {}
// Resource tables of other modules (each -1 until its module is built).
int32_t Sound_Find(const char*) { return -1; }
int32_t Audio_Find(const char*) { return -1; }
int32_t Path_Find(const char*) { return -1; }
int32_t TimeLine_Find(const char*) { return -1; }

// External DLL functions.
int32_t DLL_Define(const char*, const char*, int32_t, int32_t, const int32_t*, int32_t) { return -1; }
void DLL_Call(int32_t, int32_t, const SValue*, SValue* result)
{
    if (result)
        SValue_SetReal(result, 0);
}
