// The calls native game code makes most: a built-in by table index with
// three arguments (no heap block besides the texts), a "with" over every
// instance of an object, and a script call around the 16 argument slots.
#include <benchmark/benchmark.h>

#include "core/Function/Code_Function.h"
#include "script/Function/Function_Find.h"
#include "core/Value/SValue.h"
#include "runtime/Instance/Instance_Main.h"
#include "runtime/Object/Object_Main.h"
#include "runtime/Run/Run_State.h"
#include "script/Code/CCode.h"
#include "script/Compiled/Compiled.h"
#include "script/Constant/Code_Constant.h"

namespace
{
// Times small, frequent operations of the script runtime, one per benchmark, with the set-up kept
// outside the timed loops. F_Sum is the native function that the first one registers and calls by
// index; the others walk instances, fill the global argument slots and look up a constant. The
// benchmark library may call a function several times to settle its iteration count, so each one
// can start again from what its last call left.
void F_Sum(SValue* result, CInstance*, CInstance*, int32_t argc, SValue* args)
{
    double sum = 0;
    for (int32_t i = 0; i < argc; ++i)
        sum += SValue_AsReal(&args[i]);
    SValue_SetReal(result, sum);
}

void BM_CallBuiltinThreeReals(benchmark::State& state)
{
    int32_t index = -1;
    // Registers the function only when the name is not found, so a repeated call reuses the index.
    if (!Code_Function_Find("bench_sum", &index))
    {
        Code_Function_Add("bench_sum", F_Sum, -1);
        Code_Function_Find("bench_sum", &index);
    }
    SValue a = SValue_MakeReal(1), b = SValue_MakeReal(2), c = SValue_MakeReal(3);
    // The call takes pointers to separate values, while F_Sum reads one contiguous array, so
    // gathering them is part of the cost.
    SValue* args[] = {&a, &b, &c};
    SValue result = SValue_MakeReal(0);
    for (auto _ : state)
    {
        Compiled_CallBuiltin(index, nullptr, nullptr, &result, 3, args);
        benchmark::DoNotOptimize(result.real);
    }
}
BENCHMARK(BM_CallBuiltinThreeReals);

void BM_WithOverObject(benchmark::State& state)
{
    Run_SetLastInstanceId(100000);
    Object_Init();
    int32_t object = Object_Add();
    for (int64_t i = 0; i < state.range(0); ++i)
        Instance_Create(0, 0, object);
    CInstance* self = nullptr;
    CInstance* other = nullptr;
    for (auto _ : state)
    {
        SWithIterator it;
        int64_t visited = 0;
        // WithBegin already stands on the first instance, hence a do loop: WithNext is asked only
        // after a visit. WithEnd runs even when nothing matched.
        if (Compiled_WithBegin(&it, &self, &other, object) > 0)
            do
                ++visited;
            while (Compiled_WithNext(&it, &self));
        Compiled_WithEnd(&it, &self, &other);
        benchmark::DoNotOptimize(visited);
    }
    Instance_DeleteList(Instance_ActiveList());
    Object_Free();
}
// One instance shows mostly the fixed cost of a "with", 1,000 mostly the cost per instance.
BENCHMARK(BM_WithOverObject)->Arg(1)->Arg(1000);

void BM_ArgumentScope(benchmark::State& state)
{
    SValue values[2] = {SValue_MakeReal(1), SValue_MakeReal(2)};
    for (auto _ : state)
    {
        // Built and destroyed within each pass, so both ends of the scope are timed along with
        // Set.
        SArgumentScope scope;
        scope.Set(2, values);
        benchmark::DoNotOptimize(g_Arguments[0].real);
    }
    Code_FreeArguments();
}
BENCHMARK(BM_ArgumentScope);

void BM_ConstantLookupLastBuiltIn(benchmark::State& state)
{
    Code_Constant_Free();
    Code_Constant_Init(false);
    for (auto _ : state)
        benchmark::DoNotOptimize(Code_Constant_Lookup("self"));  // searched last: the table runs newest first
    Code_Constant_Free();
}
BENCHMARK(BM_ConstantLookupLastBuiltIn);
}  // namespace
