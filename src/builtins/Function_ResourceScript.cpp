// Script built-ins: existence, names, source texts and script_execute.
#include <algorithm>

#include "builtins/Function_Args.h"
#include "builtins/Function_ResourceBodies.h"
#include "core/Error/Code_Error.h"
#include "core/Memory/MemoryManager.h"
#include "script/Code/CCode.h"
#include "script/Constant/Code_Constant.h"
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
    const int32_t savedCount = g_Arguments.m_Count;
    g_Arguments.m_Count = n - 1;
    bool ok = Script_Execute(index, self, other, n - 1, &local, copies);
    g_Arguments.m_Count = savedCount;
    if (!ok)
        Code_Error_ShowRuntime(g_pCompileErrorText ? g_pCompileErrorText : "", false);
    SValue_Assign(result, &local);
    SValue_Free(&local);
    for (SValue& v : copies)
        SValue_Free(&v);
}

// ---- assets by name ----
// A resource name gives its index, else a named constant's value (newest first).
void F_AssetGetIndex(FUNCTION_ARGS)
{
    Result_Real(result, -1);
    if (argc != 1 || !Arg_IsString(args, argc, 0))
        return;
    SValue found;
    if (Code_Constant_Resolve(SValue_AsText(&args[0]), &found))
        SValue_Copy(result, &found);
    SValue_Free(&found);
}

// The kind of the first resource with the name; constants are not searched.
void F_AssetGetType(FUNCTION_ARGS)
{
    struct SKind
    {
        EConstantResource kind;
        int32_t type;
    };
    static const SKind kOrder[] = {
        {EConstantResource::Object, 0},     {EConstantResource::Sprite, 1}, {EConstantResource::Sound, 2},
        {EConstantResource::Audio, 2},      {EConstantResource::Background, 4}, {EConstantResource::Path, 5},
        {EConstantResource::Font, 7},       {EConstantResource::TimeLine, 8}, {EConstantResource::Script, 6},
        {EConstantResource::Room, 3},
    };
    Result_Real(result, -1);
    if (argc != 1 || !Arg_IsString(args, argc, 0))
        return;
    for (const SKind& k : kOrder)
        if (Code_Constant_FindResource(k.kind, SValue_AsText(&args[0])) >= 0)
        {
            Result_Real(result, k.type);
            return;
        }
}
