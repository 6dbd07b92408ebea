// Breakpoints cost nothing while not hit: the same VM loop with none set,
// and with 255 armed in other code, in turns; reports both processor times
// and their ratio (goal: within 1.02).
#include <benchmark/benchmark.h>

#include <ctime>
#include <string>

#include "builtins/Builtins.h"
#include "script/Bytecode/Bytecode.h"
#include "script/Code/CCode.h"
#include "script/Constant/Code_Constant.h"
#include "script/Exec/Code_Execute.h"
#include "script/VM/VM.h"

namespace
{
const char* kLoop = "var s, i; s = 0; i = 0; while (i < 2000000) { s += i * 2 - 1; i += 1 } return s";

struct SBenchCode
{
    CCode* loop = nullptr;
    CCode* other = nullptr;
};
SBenchCode g_Bench;

void Setup()
{
    if (g_Bench.loop)
        return;
    Variable_BuiltIn_Init();
    Code_Constant_Init(false);
    Code_SetExecuteThroughVM(true);
    g_Bench.loop = new CCode(kLoop, false);
    g_Bench.loop->Compile("loop");
    std::string text;
    for (int i = 0; i < 300; ++i)
        text += "a = " + std::to_string(i) + "; ";
    g_Bench.other = new CCode(text.c_str(), false);
    g_Bench.other->Compile("other");
}

double CpuSeconds()
{
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double RunLoop()
{
    double start = CpuSeconds();
    SValue result = SValue_MakeReal(0);
    Code_Execute(nullptr, nullptr, g_Bench.loop, &result);
    benchmark::DoNotOptimize(result.real);
    return CpuSeconds() - start;
}

int32_t ArmElsewhere()
{
    const VMBuffer* code = g_Bench.other->m_pCode;
    int32_t set = 0;
    for (int32_t at = 0; at < code->m_Size && set < VM_BREAKPOINT_COUNT; at += VM_InstructionSize(code->m_pData, at))
        set += VM_SetBreakpoint(g_Bench.other->m_pCode, at) >= 0;
    VM_ArmBreakpoints();
    return set;
}

// The two runs alternate, so drift in the machine's load hits both alike.
void BM_LoopNoneThen255Elsewhere(benchmark::State& state)
{
    Setup();
    double none = 0, armed = 0;
    int32_t set = 0;
    bool armedFirst = false;
    for (auto _ : state)
    {
        // Which goes first swaps each time, so neither always runs warm.
        for (int k = 0; k < 2; ++k)
            if ((k == 0) == armedFirst)
            {
                set = ArmElsewhere();
                armed += RunLoop();
            }
            else
            {
                VM_InitBreakpoints();
                none += RunLoop();
            }
        armedFirst = !armedFirst;
    }
    VM_InitBreakpoints();
    double n = static_cast<double>(state.iterations());
    state.counters["none_seconds"] = none / n;
    state.counters["armed_seconds"] = armed / n;
    state.counters["breakpoints"] = set;
    state.counters["ratio"] = armed / none;
}
}  // namespace

BENCHMARK(BM_LoopNoneThen255Elsewhere)->Unit(benchmark::kMillisecond)->MinTime(4.0);
BENCHMARK_MAIN();
