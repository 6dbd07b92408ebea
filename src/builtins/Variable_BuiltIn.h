// The built-in variables: the per-instance ones, then the globals, then the
// os_* values; their ids are their places in that order.
#pragma once
#include <cstdint>

#include "core/Operator/IntConvert.h"
#include "core/Value/SValue.h"
#include "core/Variable/Code_Variable.h"

class CInstance;

struct SVariableEntry
{
    const char* name;
    BuiltinVariableGetProc getter;
    BuiltinVariableSetProc setter;  // null: read-only
};

void Variable_BuiltIn_InitInstance();
void Variable_BuiltIn_InitGlobal();
void Variable_BuiltIn_InitOS();

// ---- value conventions of the getters and setters ----
// A getter's out value is written whole (it held nothing to release).
inline bool Out_Real(SValue* out, double v)
{
    *out = SValue_MakeReal(v);
    return true;
}
inline bool Out_Text(SValue* out, const char* text)
{
    *out = SValue_MakeString(text ? text : "");
    return true;
}
// Setters read the real part without testing the kind.
inline double In_Real(const SValue* v)
{
    return v->real;
}
inline float In_Float(const SValue* v)
{
    return static_cast<float>(In_Real(v));
}
inline int32_t In_Round(const SValue* v)
{
    return Real_RoundToInt32(In_Real(v));
}
// Rule A: via float and rounded, not 0.
inline bool In_RuleA(const SValue* v)
{
    return Real_RoundToInt32(In_Float(v)) != 0;
}
// Rule B: rounded, 1 or more.
inline bool In_RuleB(const SValue* v)
{
    return Real_RoundToInt32(In_Real(v)) > 0;
}
// Rule C: more than 0.5, not rounded.
inline bool In_RuleC(const SValue* v)
{
    return In_Real(v) > 0.5;
}
// An array index outside 0..count-1 (no index included) is 0.
inline int32_t Index_Clamp(int32_t index, int32_t count)
{
    return (index < 0 || index >= count) ? 0 : index;
}
