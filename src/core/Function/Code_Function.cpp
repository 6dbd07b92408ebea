/*
 * Keeps the built-in functions in one growing array, where an entry's index is its id.
 * Code_Function_Add appends and nothing removes single entries, so an id stays valid until
 * Code_Function_Free empties the table.
 */
#include "core/Function/Code_Function.h"

#include <cstring>

#include "core/Memory/MemoryManager.h"

constinit SFunctionTable g_FunctionTable;
// Bound to the table's own fields, so both names stay right after the array moves or is freed.
SBuiltinFunction*& g_BuiltinFunctions = g_FunctionTable.entries;
int32_t& g_BuiltinFunctionCount = g_FunctionTable.count;

int32_t Code_Function_Capacity()
{
    return g_FunctionTable.capacity;
}

bool Code_Function_Add(const char* name, BuiltinFunctionProc function, int32_t argCount, BuiltinNumberProc number,
                       int32_t numberCount)
{
    // A longer name would not fit its entry; cutting it could make it match
    // another name, so it is refused.
    size_t length = name ? std::strlen(name) : 0;
    if (length >= static_cast<size_t>(FUNCTION_NAME_SIZE))
        return false;
    // Growing may move the array, so a pointer to an entry must not be kept across an Add.
    if (g_FunctionTable.count == g_FunctionTable.capacity)
    {
        g_FunctionTable.capacity += FUNCTION_TABLE_GROWTH;
        g_FunctionTable.entries = static_cast<SBuiltinFunction*>(
            MEM_REALLOC(g_FunctionTable.entries, sizeof(SBuiltinFunction) * static_cast<size_t>(g_FunctionTable.capacity)));
    }
    SBuiltinFunction& e = g_FunctionTable.entries[g_FunctionTable.count++];
    // The zero fill also ends the name: 63 characters leave one zero byte.
    std::memset(e.name, 0, sizeof e.name);
    if (length)
        std::memcpy(e.name, name, length);
    e.function = function;
    // Only a known count tells the caller how many numbers to hand over.
    e.numberCount = argCount >= 0 ? argCount : numberCount;
    // With both counts at -1 the number form is dropped.
    e.number = e.numberCount >= 0 ? number : nullptr;
    e.argCount = argCount;
    e.callCount = -1;
    return true;
}

int32_t Code_Function_FindBuiltin(const char* name)
{
    // An entry added without a name holds empty text; this keeps it from being found.
    if (!name || !*name)
        return -1;
    for (int32_t i = 0; i < g_FunctionTable.count; ++i)
        if (std::strcmp(g_FunctionTable.entries[i].name, name) == 0)
            return i;
    return -1;
}

int32_t Code_Function_GetBuiltinArgCount(int32_t id)
{
    if (id < 0 || id >= g_FunctionTable.count)
        return FUNCTION_NO_SUCH_ID;
    return g_FunctionTable.entries[id].argCount;
}

void Code_Function_Free()
{
    MEM_FREE(g_FunctionTable.entries);
    // Back to the starting values, so a later Add allocates afresh.
    g_FunctionTable.entries = nullptr;
    g_FunctionTable.count = 0;
    g_FunctionTable.capacity = 0;
}

void Function_FreeTable()
{
    Code_Function_Free();
}
