// What every built-in group shares: its registration table and the argument
// conversions the bodies use.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/Function/Code_Function.h"
#include "core/Operator/IntConvert.h"
#include "core/Value/SValue.h"

class CInstance;

struct SFunctionEntry
{
    const char* name;
    BuiltinFunctionProc body;
    int32_t argCount;  // -1: any number
    BuiltinNumberProc number = nullptr;  // the number form, where the body offers one
    int32_t numberCount = -1;            // with any argument count: the count the form answers
};

// Adds the entries in table order; their indices become the function ids.
void Function_AddTable(const SFunctionEntry* table, size_t count);
template <size_t N>
void Function_AddTable(const SFunctionEntry (&table)[N])
{
    Function_AddTable(table, N);
}

// The parameter list of a body; a body uses what it needs of it.
#define FUNCTION_ARGS                                                                                        \
    [[maybe_unused]] SValue *result, [[maybe_unused]] CInstance *self, [[maybe_unused]] CInstance *other, \
        [[maybe_unused]] int32_t argc, [[maybe_unused]] SValue *args

// ---- argument conversions ----
// Rounded: nearest integer, halves to even; truncated: toward zero.
inline int32_t Arg_Round(const SValue* args, int32_t i)
{
    return Real_RoundToInt32(SValue_AsReal(&args[i]));
}
inline int32_t Arg_Trunc(const SValue* args, int32_t i)
{
    return Real_ToInt32(SValue_AsReal(&args[i]));
}
inline double Arg_Real(const SValue* args, int32_t i)
{
    return SValue_AsReal(&args[i]);
}
inline float Arg_Float(const SValue* args, int32_t i)
{
    return static_cast<float>(SValue_AsReal(&args[i]));
}
// A truth value: 0.5 or more.
inline bool Arg_Bool(const SValue* args, int32_t i)
{
    return SValue_AsReal(&args[i]) >= 0.5;
}

// Results: the caller's value holds real 0 (no text or array) on entry.
inline void Result_Real(SValue* result, double v)
{
    result->kind = VALUE_REAL;
    result->real = v;
}
