/*
 * Holds the registered table of native game code and the global slot array sized from it, and
 * gives compiled code its way into the engine's built-in functions. The order matters: the table
 * is registered first, then the slots are allocated and the names resolved, because both steps
 * read the table and do nothing without one. Built-in calls then use the ids that name resolution
 * stored. Errors met while running go through Compiled_Error, whereas a name that fails to resolve
 * is shown as a load error and handed back as false.
 */
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/Error/Code_Error.h"
#include "core/Memory/MemoryManager.h"
#include "core/State/State.h"
#include "script/Compiled/Compiled.h"
#include "core/Function/Code_Function.h"
#include "script/Function/Function_Find.h"
#include "core/Variable/Code_Variable.h"
#include "script/Exec/Code_Execute.h"

namespace
{
// The game's code table, registered once before the runner starts.
struct SCompiledGame
{
    const SCompiledGameCode* code = nullptr;
};
SCompiledGame g_CompiledGame;

// The run's global slots.
struct SCompiledGlobals
{
    SValue* slots = nullptr;
    int32_t count = 0;
    void Reset() { Compiled_FreeGlobalSlots(); }
};
TLayerState<SCompiledGlobals> g_CompiledGlobals(EStateLayer::Script, "compiled globals");
}  // namespace

void Compiled_SetGameCode(const SCompiledGameCode* game)
{
    // A table without entries counts as no table, so the getters below need to test just this one
    // pointer.
    g_CompiledGame.code = (game && game->entries) ? game : nullptr;
}

const SCompiledGameCode* Compiled_GetGameCode()
{
    return g_CompiledGame.code;
}

int32_t Compiled_InstanceSlotCount()
{
    return g_CompiledGame.code ? g_CompiledGame.code->instanceSlotCount : 0;
}

int32_t Compiled_GlobalSlotCount()
{
    return g_CompiledGame.code ? g_CompiledGame.code->globalSlotCount : 0;
}

SValue* Compiled_GlobalSlots()
{
    return g_CompiledGlobals.slots;
}

void Compiled_AllocGlobalSlots()
{
    int32_t count = Compiled_GlobalSlotCount();
    // A repeated call keeps the existing array and its values; a count of 0 leaves the pointer
    // null.
    if (count <= 0 || g_CompiledGlobals.slots != nullptr)
        return;
    // Zeroed memory is a block of real 0 values.
    g_CompiledGlobals.slots = static_cast<SValue*>(MEM_ALLOC(sizeof(SValue) * static_cast<size_t>(count)));
    // Freeing uses this stored count, not the table's, so it still matches the allocation if
    // another table has been registered since.
    g_CompiledGlobals.count = count;
}

void Compiled_FreeGlobalSlots()
{
    SCompiledGlobals& g = g_CompiledGlobals;
    if (g.slots == nullptr)
        return;
    for (int32_t i = 0; i < g.count; ++i)
        SValue_Free(&g.slots[i]);
    MEM_FREE(g.slots);
    g.slots = nullptr;
    g.count = 0;
}

bool Compiled_ResolveNames()
{
    if (g_CompiledGame.code == nullptr)
        return true;
    char message[512];
    if (SCompiledNameRef** refs = g_CompiledGame.code->variableNames)
        for (; *refs; ++refs)
        {
            (*refs)->id = Code_Variable_GetId((*refs)->name);
            // The first failure ends the pass: records before it keep their new ids, later ones
            // are not touched.
            if ((*refs)->id < 0)
            {
                std::snprintf(message, sizeof message, "Error on load\nUnable to find variable %s\n", (*refs)->name);
                Code_Error_Show(message, true);
                return false;
            }
        }
    if (SCompiledNameRef** refs = g_CompiledGame.code->functionNames)
        for (; *refs; ++refs)
        {
            int32_t id = -1;
            // Compiled code calls these by built-in table index, so a name
            // that is a script, an extension function or nothing at all
            // must not load.
            if (!Code_Function_Find((*refs)->name, &id) || id < 0 || id >= g_BuiltinFunctionCount)
            {
                (*refs)->id = -1;
                std::snprintf(message, sizeof message, "Error on load\nUnable to find function %s\n", (*refs)->name);
                Code_Error_Show(message, true);
                return false;
            }
            (*refs)->id = id;
        }
    return true;
}

SValue* Compiled_CallBuiltin(int32_t index, CInstance* self, CInstance* other, SValue* result, int32_t argc,
                             SValue** args)
{
    const SBuiltinFunction* entry = Code_Function_Entry(index);
    if (entry == nullptr || entry->function == nullptr)
    {
        // This comes back only while the debugger evaluates; the result is then returned as the
        // caller passed it.
        Compiled_Error("Unknown function index %d", index);
        return result;
    }
    if (argc < 0)
        argc = 0;
    // Arguments go in copies: the built-in may change or keep what it gets.
    constexpr int32_t kOnStack = 32;
    SValue onStack[kOnStack];
    // With argc 3 the copies lie in onStack; with 33 they need a heap block, which the pointer
    // comparison at the end recognises and frees.
    SValue* block = argc <= kOnStack ? onStack : static_cast<SValue*>(MEM_ALLOC(sizeof(SValue) * argc));
    for (int32_t i = 0; i < argc; ++i)
    {
        // The slot holds a valid real before SValue_Copy writes over it.
        block[i] = SValue_MakeReal(0);
        SValue_Copy(&block[i], args[i]);
    }
    entry->function(result, self, other, argc, block);
    for (int32_t i = 0; i < argc; ++i)
        SValue_Free(&block[i]);
    if (block != onStack)
        MEM_FREE(block);
    return result;
}

char* VM_StrDup(const char* text)
{
    if (text == nullptr)
        return nullptr;
    size_t length = std::strlen(text);
    char* copy = static_cast<char*>(MEM_ALLOC_NOCLEAR(length + 1));
    std::memcpy(copy, text, length + 1);
    return copy;
}

char* VM_StrConcat(const char* a, const char* b)
{
    if (a == nullptr)
        return VM_StrDup(b);
    if (b == nullptr)
        return VM_StrDup(a);
    size_t la = std::strlen(a);
    size_t lb = std::strlen(b);
    char* joined = static_cast<char*>(MEM_ALLOC_NOCLEAR(la + lb + 1));
    std::memcpy(joined, a, la);
    // Copying lb + 1 bytes brings b's terminator along: "ab" and "cde" take 2 + 3 + 1 = 6 bytes,
    // and this fills bytes 2 to 5.
    std::memcpy(joined + la, b, lb + 1);
    return joined;
}

void Compiled_Error(const char* format, ...)
{
    // During evaluation the message is dropped and the process lives on, so callers need a valid
    // path after this call.
    if (VM_IsEvaluating())
    {
        g_CompileErrorOccurred = true;
        return;
    }
    char message[1024];
    va_list args;
    va_start(args, format);
    // Longer messages are cut to 1023 characters and stay terminated.
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    Code_Error_FatalExit(message);
}
