#include "core/Function/Code_Function.h"

#include <cstring>

#include "core/Memory/MemoryManager.h"

SBuiltinFunction* g_BuiltinFunctions = nullptr;
int32_t g_BuiltinFunctionCount = 0;

namespace
{
int32_t g_Capacity = 0;
}

int32_t Code_Function_Capacity()
{
    return g_Capacity;
}

bool Code_Function_Add(const char* name, BuiltinFunctionProc function, int32_t argCount)
{
    // A longer name would not fit its entry; cutting it could make it match
    // another name, so it is refused.
    size_t length = name ? std::strlen(name) : 0;
    if (length >= static_cast<size_t>(FUNCTION_NAME_SIZE))
        return false;
    if (g_BuiltinFunctionCount == g_Capacity)
    {
        g_Capacity += FUNCTION_TABLE_GROWTH;
        g_BuiltinFunctions = static_cast<SBuiltinFunction*>(
            MEM_REALLOC(g_BuiltinFunctions, sizeof(SBuiltinFunction) * static_cast<size_t>(g_Capacity)));
    }
    SBuiltinFunction& e = g_BuiltinFunctions[g_BuiltinFunctionCount++];
    std::memset(e.name, 0, sizeof e.name);
    if (length)
        std::memcpy(e.name, name, length);
    e.function = function;
    e.argCount = argCount;
    e.callCount = -1;
    return true;
}

int32_t Code_Function_FindBuiltin(const char* name)
{
    if (!name || !*name)
        return -1;
    for (int32_t i = 0; i < g_BuiltinFunctionCount; ++i)
        if (std::strcmp(g_BuiltinFunctions[i].name, name) == 0)
            return i;
    return -1;
}

int32_t Code_Function_GetBuiltinArgCount(int32_t id)
{
    if (id < 0 || id >= g_BuiltinFunctionCount)
        return FUNCTION_NO_SUCH_ID;
    return g_BuiltinFunctions[id].argCount;
}

void Code_Function_Free()
{
    MEM_FREE(g_BuiltinFunctions);
    g_BuiltinFunctions = nullptr;
    g_BuiltinFunctionCount = 0;
    g_Capacity = 0;
}

void Function_FreeTable()
{
    Code_Function_Free();
}
