// Global variables and the running instance's variables by name. A name
// without index is read and written whole, so a value stored here stays a
// plain value for the code that reads it; elements take one index or
// [i, j] as i * 32000 + j.
#include "builtins/Function_MiscBodies.h"
#include "core/Error/Code_Error.h"
#include "core/Variable/Code_Variable.h"

namespace
{
constexpr int32_t ARRAY_LIMIT = 32000;
constexpr int32_t WHOLE = -1;

int32_t IdOf(const SValue* args)
{
    return Code_Variable_GetId(SValue_AsText(&args[0]));
}

// The element index from the arguments after the name; false (reported)
// when an index is 32000 or more. Negative indices pass on unchanged.
bool Index(const SValue* args, int32_t count, int32_t* index)
{
    int32_t i = Arg_Round(args, 1);
    int32_t j = count == 2 ? Arg_Round(args, 2) : 0;
    if (i >= ARRAY_LIMIT || (count == 2 && j >= ARRAY_LIMIT))
    {
        Code_Error_ShowRuntime("Array index >= 32000", false);
        return false;
    }
    *index = count == 2 ? i * ARRAY_LIMIT + j : i;
    return true;
}

bool ReadGlobal(CInstance*, int32_t id, int32_t index, SValue* value)
{
    return Variable_GetGlobal(id, index, value);
}
bool WriteGlobal(CInstance*, int32_t id, int32_t index, SValue* value)
{
    Variable_SetGlobal(id, index, value);
    return true;
}

using ReadProc = bool (*)(CInstance*, int32_t, int32_t, SValue*);
using WriteProc = bool (*)(CInstance*, int32_t, int32_t, SValue*);

void Exists(SValue* result, CInstance* self, SValue* args, ReadProc read)
{
    SValue value = SValue_MakeReal(0);
    bool ok = read(self, IdOf(args), WHOLE, &value);
    SValue_Free(&value);
    Result_Real(result, ok ? 1 : 0);
}

// indices: 0, 1 or 2 index arguments after the name.
void Get(SValue* result, CInstance* self, SValue* args, int32_t indices, ReadProc read)
{
    int32_t index = WHOLE;
    if (indices > 0 && !Index(args, indices, &index))
        return;
    SValue value = SValue_MakeReal(0);
    read(self, IdOf(args), index, &value);
    SValue_Free(result);
    *result = value;
}

void Set(CInstance* self, SValue* args, int32_t indices, WriteProc write)
{
    int32_t index = WHOLE;
    if (indices > 0 && !Index(args, indices, &index))
        return;
    write(self, IdOf(args), index, &args[1 + indices]);
}
}  // namespace

void F_VariableGlobalExists(FUNCTION_ARGS) { Exists(result, self, args, ReadGlobal); }
void F_VariableGlobalGet(FUNCTION_ARGS) { Get(result, self, args, 0, ReadGlobal); }
void F_VariableGlobalArrayGet(FUNCTION_ARGS) { Get(result, self, args, 1, ReadGlobal); }
void F_VariableGlobalArray2Get(FUNCTION_ARGS) { Get(result, self, args, 2, ReadGlobal); }
void F_VariableGlobalSet(FUNCTION_ARGS) { Set(self, args, 0, WriteGlobal); }
void F_VariableGlobalArraySet(FUNCTION_ARGS) { Set(self, args, 1, WriteGlobal); }
void F_VariableGlobalArray2Set(FUNCTION_ARGS) { Set(self, args, 2, WriteGlobal); }

// Self's variables go through the built-in getters and setters.
void F_VariableLocalExists(FUNCTION_ARGS) { Exists(result, self, args, Variable_GetValue); }
void F_VariableLocalGet(FUNCTION_ARGS) { Get(result, self, args, 0, Variable_GetValue); }
void F_VariableLocalArrayGet(FUNCTION_ARGS) { Get(result, self, args, 1, Variable_GetValue); }
void F_VariableLocalArray2Get(FUNCTION_ARGS) { Get(result, self, args, 2, Variable_GetValue); }
void F_VariableLocalSet(FUNCTION_ARGS) { Set(self, args, 0, Variable_SetValue); }
void F_VariableLocalArraySet(FUNCTION_ARGS) { Set(self, args, 1, Variable_SetValue); }
void F_VariableLocalArray2Set(FUNCTION_ARGS) { Set(self, args, 2, Variable_SetValue); }
