// The built-in function table and function ids: built-ins by table index,
// scripts from 100000, extension functions from 500000.
#pragma once
#include <cstdint>

class CInstance;
struct SValue;

constexpr int32_t FUNCTION_SCRIPT_BASE = 100000;
constexpr int32_t FUNCTION_EXTENSION_BASE = 500000;
constexpr int32_t FUNCTION_TABLE_GROWTH = 500;
constexpr int32_t FUNCTION_NAME_SIZE = 64;  // at most 63 characters
// The argument count of an id that names nothing.
constexpr int32_t FUNCTION_NO_SUCH_ID = -100;

// The caller owns the result (preset to real 0) and the argument block.
using BuiltinFunctionProc = void (*)(SValue* result, CInstance* self, CInstance* other, int32_t argc, SValue* args);
// The number form a built-in of a fixed argument count may offer beside its
// body: every argument a real, the result a real, nothing else to build or
// release. It answers only the plain case and returns false, having changed
// nothing, for anything else (a bad handle, an index outside, a text met),
// so that the body runs instead and every error and result comes from one
// place. It runs no script code and reports nothing.
using BuiltinNumberProc = bool (*)(double* result, const double* args);

struct SBuiltinFunction
{
    char name[FUNCTION_NAME_SIZE];
    BuiltinFunctionProc function;
    BuiltinNumberProc number;  // null when the built-in has none
    int32_t argCount;     // -1: any number
    int32_t numberCount;  // the reals the number form takes: argCount, or the one count it answers of any
    int32_t callCount;  // -1 at registration
};

// Appends an entry; a name of 64 characters or more is refused (false).
// A built-in of any argument count names the one count its number form
// answers (numberCount); one of a fixed count answers that count.
bool Code_Function_Add(const char* name, BuiltinFunctionProc function, int32_t argCount,
                       BuiltinNumberProc number = nullptr, int32_t numberCount = -1);
// The first built-in of that name; -1 when none. Scripts and extension
// functions come first by name: see script/Function/Function_Find.h.
int32_t Code_Function_FindBuiltin(const char* name);
// The argument count of a built-in id; FUNCTION_NO_SUCH_ID for any other id.
int32_t Code_Function_GetBuiltinArgCount(int32_t id);
void Code_Function_Free();
void Function_FreeTable();  // shutdown

// The table, read by index.
// Filled when a game's functions are registered and kept until shutdown:
// compiled code holds the ids, so a test registers once for all its cases.
struct SFunctionTable
{
    SBuiltinFunction* entries = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;
};
extern SFunctionTable g_FunctionTable;
extern SBuiltinFunction*& g_BuiltinFunctions;
extern int32_t& g_BuiltinFunctionCount;
int32_t Code_Function_Capacity();
inline int32_t Code_Function_Count()
{
    return g_FunctionTable.count;
}
// The built-in with that id; null for any other id.
inline SBuiltinFunction* Code_Function_Entry(int32_t id)
{
    return (id >= 0 && id < g_FunctionTable.count) ? &g_FunctionTable.entries[id] : nullptr;
}
