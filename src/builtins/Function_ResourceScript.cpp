// Script built-ins: existence, names, source texts and script_execute.
#include <algorithm>

#include "builtins/Function_Args.h"
#include "builtins/Function_ResourceBodies.h"
#include "core/Error/Code_Error.h"
#include "core/Memory/MemoryManager.h"
#include "script/Code/CCode.h"
#include "script/Script/Script_Main.h"

namespace
{
constexpr int32_t kMaxArguments = 16;  // the script index and fifteen arguments
}  // namespace

void F_ScriptExists(FUNCTION_ARGS)
{
    Result_Real(result, Script_Exists(Arg_Round(args, 0)) ? 1.0 : 0.0);
}

void F_ScriptName(FUNCTION_ARGS)
{
    Result_String(result, Script_GetName(Arg_Round(args, 0)));
}

void F_ScriptGetText(FUNCTION_ARGS)
{
    int32_t index = Arg_Round(args, 0);
    const CScript* script = Script_Exists(index) ? Script_Get(index) : nullptr;
    Result_StringOwned(result, script ? script->GetText() : nullptr);
}

void F_ScriptExecute(FUNCTION_ARGS)
{
    if (argc < 1 || !Arg_IsReal(args, argc, 0) || !Script_Exists(Arg_Round(args, 0)))
    {
        Code_Error_ShowRuntime("Trying to execute non-existing script.", false);
        return;
    }
    const int32_t index = Arg_Round(args, 0);
    const int32_t n = std::min(argc, kMaxArguments);
    // The script works on copies: a text it changes is not the caller's.
    SValue copies[kMaxArguments];
    for (SValue& v : copies)
        v = SValue_MakeReal(0);
    for (int32_t i = 1; i < n; ++i)
        SValue_Copy(&copies[i - 1], &args[i]);
    SValue local = SValue_MakeReal(0);
    const int32_t savedCount = g_ArgumentCount;
    g_ArgumentCount = n - 1;
    bool ok = Script_Execute(index, self, other, n - 1, &local, copies);
    g_ArgumentCount = savedCount;
    if (!ok)
        Code_Error_ShowRuntime(g_pCompileErrorText ? g_pCompileErrorText : "", false);
    SValue_Assign(result, &local);
    SValue_Free(&local);
    for (SValue& v : copies)
        SValue_Free(&v);
}
