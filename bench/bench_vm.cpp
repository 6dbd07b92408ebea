// The VM beside Lua 5.4 on two programs: fib(30) as a recursive script and a
// 20,000,000-step loop. Lua runs as lua5.4 (tools/install-deps) and times
// itself; each VM benchmark reports both processor times (the fastest of
// its runs on each side) and the ratio as counters.
#include <benchmark/benchmark.h>

#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "builtins/Builtins.h"
#include "core/Value/SValue.h"
#include "core/GameData/GameData_View.h"
#include "script/Code/CCode.h"
#include "script/Constant/Code_Constant.h"
#include "script/Exec/Code_Execute.h"
#include "script/Script/Script_Main.h"

namespace
{
const char* kFibScript = "if (argument0 < 2) return argument0; return fib(argument0 - 1) + fib(argument0 - 2)";
const char* kLoop = "var s, i; s = 0; i = 0; while (i < 20000000) { s += i * 2 - 1; i += 1 } return s";

const char* kLuaFib =
    "local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end "
    "local t = os.clock() local r = fib(30) print(os.clock() - t, r)";
const char* kLuaLoop =
    "local t = os.clock() local s, i = 0, 0 while i < 20000000 do s = s + i * 2 - 1 i = i + 1 end "
    "print(os.clock() - t, s)";

// Seconds Lua needs for the program (its own clock), -1 without lua5.4.
double LuaSeconds(const char* program)
{
    std::string command = std::string("lua5.4 -e '") + program + "' 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return -1;
    double seconds = -1;
    if (std::fscanf(pipe, "%lf", &seconds) != 1)
        seconds = -1;
    pclose(pipe);
    return seconds;
}

// Little-endian words and texts of an SCPT body with one script.
std::vector<uint8_t> g_Bytes;
uint32_t Word(uint32_t v)
{
    uint32_t at = static_cast<uint32_t>(g_Bytes.size());
    for (int i = 0; i < 4; ++i)
        g_Bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return at;
}
uint32_t Text(const std::string& s)
{
    Word(static_cast<uint32_t>(s.size()));
    uint32_t at = static_cast<uint32_t>(g_Bytes.size());
    g_Bytes.insert(g_Bytes.end(), s.begin(), s.end());
    g_Bytes.push_back(0);
    while (g_Bytes.size() % 4)
        g_Bytes.push_back(0);
    return at;
}

CGameDataView g_View;
void Setup()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    Variable_BuiltIn_Init();
    Code_Constant_Init(false);
    Word(0);
    uint32_t name = Text("fib");
    uint32_t text = Text(kFibScript);
    uint32_t record = Word(name);
    Word(text);
    uint32_t body = Word(1);
    Word(record);
    g_View = CGameDataView(g_Bytes.data(), g_Bytes.size());
    if (!Script_Load(g_View, body, static_cast<uint32_t>(g_Bytes.size()) - body) || !Script_Prepare())
        std::fprintf(stderr, "bench_vm: the fib script did not compile\n");
}

void RunVM(benchmark::State& state, const char* program, const char* luaProgram, double expected)
{
    Setup();
    CCode code(program, false);
    if (!code.Compile("bench"))
    {
        state.SkipWithError("the program did not compile");
        return;
    }
    // The fastest of the runs on each side: the machine is shared, and
    // interference only ever adds time.
    double best = -1;
    for (auto _ : state)
    {
        SValue result = SValue_MakeReal(0);
        // Processor time, as Lua's os.clock measures its own run.
        std::clock_t start = std::clock();
        Code_Execute(nullptr, nullptr, &code, &result);
        double seconds = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
        if (best < 0 || seconds < best)
            best = seconds;
        if (result.real != expected)
            state.SkipWithError("wrong result");
        SValue_Free(&result);
    }
    double lua = -1;
    for (int k = 0; k < 5; ++k)
        if (double seconds = LuaSeconds(luaProgram); seconds > 0 && (lua < 0 || seconds < lua))
            lua = seconds;
    double vm = best > 0 ? best : 0;
    state.counters["vm_s"] = vm;
    state.counters["lua_s"] = lua;
    state.counters["ratio"] = lua > 0 ? vm / lua : 0;
    std::printf("%s: VM %.3f s, Lua 5.4 %.3f s, ratio %.2f\n", luaProgram == kLuaFib ? "fib(30)" : "loop", vm, lua,
                lua > 0 ? vm / lua : 0.0);
}

void BM_Fib30(benchmark::State& state)
{
    RunVM(state, "return fib(30)", kLuaFib, 832040);
}
BENCHMARK(BM_Fib30)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Loop20M(benchmark::State& state)
{
    // s = sum of (2i - 1) for i below 20,000,000.
    RunVM(state, kLoop, kLuaLoop, 399999960000000.0);
}
BENCHMARK(BM_Loop20M)->Unit(benchmark::kMillisecond)->Iterations(5);
}  // namespace
