// Script definitions and calls of external functions.
#include "builtins/Function_MiscBodies.h"
#include "core/Error/Code_Error.h"
#include "script/External/External.h"

namespace
{
// Fixed arguments of external_define before the argument kinds.
constexpr int32_t DEFINE_FIXED_ARGS = 5;

// A negative id is reported and then still stored as the result, so the script can test for it as
// well.
void Defined(SValue* result, int32_t id)
{
    if (id < 0)
        Code_Error_ShowRuntime("Error defining an external function.", false);
    Result_Real(result, id);
}

// dll, name, the first n kinds (text when they round to 1), result kind.
void DefineWithKinds(SValue* result, SValue* args, int32_t n)
{
    // The array holds DLL_MAX_TEXT_ARGS kinds, so n must not exceed that; the callers below pass 0
    // to 4.
    int32_t kinds[DLL_MAX_TEXT_ARGS] = {};
    for (int32_t i = 0; i < n; ++i)
        kinds[i] = Arg_Round(args, 2 + i) == 1 ? 1 : 0;
    // The result kind comes right after the n argument kinds: with n = 2 the kinds are args[2] and
    // args[3] and the result kind is args[4].
    int32_t resultKind = Arg_Round(args, 2 + n) == 1 ? 1 : 0;
    Defined(result, DLL_Define(SValue_AsText(&args[0]), SValue_AsText(&args[1]), 0, n, kinds, resultKind));
}

// dll, name, result kind; n real arguments.
void DefineReals(SValue* result, SValue* args, int32_t n)
{
    // The kinds stay zero, which marks every argument as a real.
    int32_t kinds[DLL_MAX_ARGS] = {};
    int32_t resultKind = Arg_Round(args, 2) == 1 ? 1 : 0;
    Defined(result, DLL_Define(SValue_AsText(&args[0]), SValue_AsText(&args[1]), 0, n, kinds, resultKind));
}
}  // namespace

void F_ExternalDefine(FUNCTION_ARGS)
{
    // The first test makes sure args[4] exists before it is read. Three arguments need argc = 8; a
    // count of -1 would need argc = 4, which the first test has already refused, so n is never
    // negative below.
    if (argc < DEFINE_FIXED_ARGS || argc != Arg_Round(args, 4) + DEFINE_FIXED_ARGS)
    {
        Code_Error_ShowRuntime("Wrong number of arguments to external_define()", false);
        return;
    }
    int32_t n = Arg_Round(args, 4);
    // Keeps the loop below inside kinds.
    if (n > DLL_MAX_ARGS)
    {
        Code_Error_ShowRuntime("DLL functions can have at most 16 arguments", false);
        return;
    }
    int32_t kinds[DLL_MAX_ARGS] = {};
    for (int32_t i = 0; i < n; ++i)
    {
        int32_t kind = Arg_Round(args, DEFINE_FIXED_ARGS + i);
        // Above the text limit a kind must round to exactly 0; a 2, which a shorter list would
        // take as a real, is refused here.
        if (n > DLL_MAX_TEXT_ARGS && kind != 0)
        {
            Code_Error_ShowRuntime("DLL functions with more than 4 arguments cannot have string arguments", false);
            return;
        }
        kinds[i] = kind == 1 ? 1 : 0;
    }
    // Unlike the fixed forms, the result kind comes before the argument kinds here.
    int32_t resultKind = Arg_Round(args, 3) == 1 ? 1 : 0;
    Defined(result, DLL_Define(SValue_AsText(&args[0]), SValue_AsText(&args[1]), Arg_Round(args, 2), n, kinds,
                               resultKind));
}

// Forms 0 to 4 may take text and read 3 + n script arguments; forms 5 to 8 take reals and read
// three.
void F_ExternalDefine0(FUNCTION_ARGS) { DefineWithKinds(result, args, 0); }
void F_ExternalDefine1(FUNCTION_ARGS) { DefineWithKinds(result, args, 1); }
void F_ExternalDefine2(FUNCTION_ARGS) { DefineWithKinds(result, args, 2); }
void F_ExternalDefine3(FUNCTION_ARGS) { DefineWithKinds(result, args, 3); }
void F_ExternalDefine4(FUNCTION_ARGS) { DefineWithKinds(result, args, 4); }
void F_ExternalDefine5(FUNCTION_ARGS) { DefineReals(result, args, 5); }
void F_ExternalDefine6(FUNCTION_ARGS) { DefineReals(result, args, 6); }
void F_ExternalDefine7(FUNCTION_ARGS) { DefineReals(result, args, 7); }
void F_ExternalDefine8(FUNCTION_ARGS) { DefineReals(result, args, 8); }

// The id, then the function's arguments; the fixed-arity calls are
// registered with their own counts, so one body serves them all.
void F_ExternalCall(FUNCTION_ARGS)
{
    if (argc < 1)
        return;
    // The id is skipped, so the function sees its own arguments from index 0.
    DLL_Call(Arg_Round(args, 0), argc - 1, args + 1, result);
}

void F_ExternalCallN(FUNCTION_ARGS)
{
    F_ExternalCall(result, self, other, argc, args);
}

void F_ExternalFree(FUNCTION_ARGS)
{
    // Goes by the library's name, not by the id of a defined function.
    DLL_Free(SValue_AsText(&args[0]));
}
