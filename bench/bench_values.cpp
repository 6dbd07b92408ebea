// Costs of the value operations the game code runs every step: copying
// values, joining texts and writing array elements.
#include <benchmark/benchmark.h>

#include "core/Memory/MemoryManager.h"
#include "core/Text/TextUtil.h"
#include "core/Value/SValue.h"
#include "core/Value/TStringBuilder.h"

namespace
{
void BM_CopyReal(benchmark::State& state)
{
    SValue src = SValue_MakeReal(3.25);
    SValue dst = SValue_MakeReal(0);
    for (auto _ : state)
    {
        SValue_Copy(&dst, &src);
        benchmark::DoNotOptimize(dst);
    }
}
BENCHMARK(BM_CopyReal);

// Text copies reuse the destination's block when it is large enough.
void BM_CopyText(benchmark::State& state)
{
    std::string text(static_cast<size_t>(state.range(0)), 'x');
    SValue src = SValue_MakeString(text.c_str());
    SValue dst = SValue_MakeString(nullptr);
    for (auto _ : state)
    {
        SValue_Copy(&dst, &src);
        benchmark::DoNotOptimize(dst.str);
    }
    SValue_Free(&src);
    SValue_Free(&dst);
}
BENCHMARK(BM_CopyText)->Arg(16)->Arg(256);

// A fresh text value each time: allocation plus copy plus release.
void BM_CopyTextFresh(benchmark::State& state)
{
    SValue src = SValue_MakeString("sixteen chars ok");
    for (auto _ : state)
    {
        SValue dst = SValue_MakeReal(0);
        SValue_Copy(&dst, &src);
        benchmark::DoNotOptimize(dst.str);
        SValue_Free(&dst);
    }
    SValue_Free(&src);
}
BENCHMARK(BM_CopyTextFresh);

// Sharing an array is a reference count, whatever its size.
void BM_CopyArrayShare(benchmark::State& state)
{
    SValue a = SValue_MakeReal(0);
    SValue one = SValue_MakeReal(1);
    for (int32_t i = 0; i < 1000; ++i)
        SValue_SetArrayElement(&a, &one, i);
    for (auto _ : state)
    {
        SValue b = SValue_MakeReal(0);
        SValue_Copy(&b, &a);
        benchmark::DoNotOptimize(b.array);
        SValue_Free(&b);
    }
    SValue_Free(&a);
}
BENCHMARK(BM_CopyArrayShare);

// s = s + "ab" through String_Concat, restarted every 1000 joins.
void BM_ConcatAppend(benchmark::State& state)
{
    char* s = nullptr;
    int n = 0;
    for (auto _ : state)
    {
        s = String_Concat(s, s, "ab");
        if (++n == 1000)
        {
            MEM_FREE(s);
            s = nullptr;
            n = 0;
        }
    }
    MEM_FREE(s);
}
BENCHMARK(BM_ConcatAppend);

void BM_StringBuilderAppend(benchmark::State& state)
{
    TStringBuilder sb{};
    int n = 0;
    for (auto _ : state)
    {
        sb.Append("ab");
        if (++n == 1000)
        {
            sb.Free();
            n = 0;
        }
    }
    sb.Free();
}
BENCHMARK(BM_StringBuilderAppend);

// Writes through the owner, in place, over an array of range(0) elements.
void BM_ArrayWriteInPlace(benchmark::State& state)
{
    const int32_t size = static_cast<int32_t>(state.range(0));
    SValue a = SValue_MakeReal(0);
    SValue v = SValue_MakeReal(2);
    SValue_SetArrayElement(&a, &v, size - 1);
    int32_t i = 0;
    for (auto _ : state)
    {
        SValue_SetArrayElement(&a, &v, i);
        if (++i == size)
            i = 0;
    }
    SValue_Free(&a);
}
BENCHMARK(BM_ArrayWriteInPlace)->Arg(100)->Arg(32000);

// Filling a fresh array from index 0 upward, growing the row each time.
void BM_ArrayFillGrowing(benchmark::State& state)
{
    const int32_t size = static_cast<int32_t>(state.range(0));
    SValue v = SValue_MakeReal(2);
    for (auto _ : state)
    {
        SValue a = SValue_MakeReal(0);
        for (int32_t i = 0; i < size; ++i)
            SValue_SetArrayElement(&a, &v, i);
        benchmark::DoNotOptimize(a.array);
        SValue_Free(&a);
    }
    state.SetItemsProcessed(state.iterations() * size);
}
BENCHMARK(BM_ArrayFillGrowing)->Arg(1000);

// The first write through a non-owner clones the whole block.
void BM_ArrayWriteCopyOnWrite(benchmark::State& state)
{
    const int32_t size = static_cast<int32_t>(state.range(0));
    SValue a = SValue_MakeReal(0);
    SValue v = SValue_MakeReal(2);
    SValue_SetArrayElement(&a, &v, size - 1);
    for (auto _ : state)
    {
        SValue b = SValue_MakeReal(0);
        SValue_Copy(&b, &a);
        SValue_SetArrayElement(&b, &v, 0);
        benchmark::DoNotOptimize(b.array);
        SValue_Free(&b);
    }
    SValue_Free(&a);
}
BENCHMARK(BM_ArrayWriteCopyOnWrite)->Arg(100)->Arg(1000);
}  // namespace
