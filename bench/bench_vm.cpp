// The VM beside Lua 5.4 on programs of each kind a game runs: recursive
// calls (fib(30), and Ackermann's function, deep), a 20,000,000-step loop, nested loops of locals with
// + * mod, text building with the text built-ins, array fill and sum,
// script calls with three arguments, text-key maps, and a small Step event
// body run on each of 10,000 instances (beside a Lua loop over 10,000
// tables), a bubble sort and a 2-D grid of local arrays, and a long local
// text walked character by character. The weak kinds have a second program each, written apart from
// the first; nested loops have a third, the shortest body of their kind. Lua runs as lua5.4 (tools/install-deps) and times itself; each
// benchmark reports both processor times (the fastest of its runs on each
// side) and the ratio as counters.
#include <benchmark/benchmark.h>

#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "builtins/Builtins.h"
#include "core/Error/Code_Error.h"
#include "core/Memory/MemoryManager.h"
#include "core/Value/SValue.h"
#include "core/GameData/GameData_View.h"
#include "runtime/Event/Event_Main.h"
#include "runtime/Instance/CInstance.h"
#include "runtime/Instance/Instance_Command.h"
#include "runtime/Instance/Instance_Main.h"
#include "runtime/Instance/Instance_Variables.h"
#include "runtime/Object/Object_Main.h"
#include "runtime/Run/Run_State.h"
#include "script/Code/CCode.h"
#include "script/Constant/Code_Constant.h"
#include "script/Exec/Code_Execute.h"
#include "script/Script/Script_Main.h"

namespace
{
// Scripts the programs call, by name.
const char* const kScripts[][2] = {
    {"fib", "if (argument0 < 2) return argument0; return fib(argument0 - 1) + fib(argument0 - 2)"},
    {"mix3", "return argument0 + argument1 * argument2"},
    {"clamp3", "if (argument0 < argument1) return argument1; if (argument0 > argument2) return argument2; return argument0"},
    {"dist4", "return (argument2 - argument0) * (argument2 - argument0) + (argument3 - argument1) * (argument3 - argument1)"},
    {"sign1", "if (argument0 > 0) return 1; if (argument0 < 0) return -1; return 0"},
    {"ack", "if (argument0 == 0) return argument1 + 1; if (argument1 == 0) return ack(argument0 - 1, 1);"
            "return ack(argument0 - 1, ack(argument0, argument1 - 1))"},
};

const char* kLuaFib =
    "local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end "
    "local t = os.clock() local r = fib(30) print(os.clock() - t, r)";

// Ackermann's function: millions of calls whose depth climbs to 4,000 and
// falls back again and again.
const char* kLuaAck =
    "local function ack(m, n) if m == 0 then return n + 1 end if n == 0 then return ack(m - 1, 1) end "
    "return ack(m - 1, ack(m, n - 1)) end "
    "local t = os.clock() local r = ack(2, 2000) print(os.clock() - t, r)";

const char* kLoop = "var s, i; s = 0; i = 0; while (i < 20000000) { s += i * 2 - 1; i += 1 } return s";
const char* kLuaLoop =
    "local t = os.clock() local s, i = 0, 0 while i < 20000000 do s = s + i * 2 - 1 i = i + 1 end "
    "print(os.clock() - t, s)";

// 4,000 x 5,000 steps of locals with + * mod.
const char* kNested =
    "var i, j, s, t; s = 0;"
    "for (i = 0; i < 4000; i += 1) for (j = 0; j < 5000; j += 1) { t = i * j + j; s = (s + t mod 7) mod 1000003 }"
    "return s";
const char* kLuaNested =
    "local t0 = os.clock() local s = 0 "
    "for i = 0, 3999 do for j = 0, 4999 do local t = i * j + j s = (s + t % 7) % 1000003 end end "
    "print(os.clock() - t0, s)";

// A second program of the kind, written apart from the one above so the VM
// is not tuned to one text: a grid walk of locals with mod by a sum, a
// subtraction of a mod and a condition in the inner loop.
const char* kNested2 =
    "var row, col, a, b, c; c = 0;"
    "for (row = 0; row < 2000; row += 1) { a = row * 3; for (col = 0; col < 5000; col += 1) {"
    "  b = (col + a) mod 11; c += b * 2 - (col mod 3); if (c > 100000) c -= 100000; } }"
    "return c";
const char* kLuaNested2 =
    "local t0 = os.clock() local c = 0 "
    "for y = 0, 1999 do local a = y * 3 for x = 0, 4999 do "
    "  local b = (x + a) % 11 c = c + b * 2 - (x % 3) if c > 100000 then c = c - 100000 end end end "
    "print(os.clock() - t0, c)";

// The shortest body of the kind: one accumulation with a mod by a
// constant, 3,000 x 3,000 steps; the loop's own step and test weigh most.
const char* kNested3 =
    "var i, j, r; r = 0;"
    "for (i = 0; i < 3000; i += 1) for (j = 0; j < 3000; j += 1) r = (r + i * j) mod 1000007;"
    "return r";
const char* kLuaNested3 =
    "local t0 = os.clock() local r = 0 "
    "for i = 0, 2999 do for j = 0, 2999 do r = (r + i * j) % 1000007 end end "
    "print(os.clock() - t0, r)";

// Texts built with concatenation, string() and the text built-ins.
const char* kStrings =
    "var i, s, t, n; n = 0;"
    "for (i = 0; i < 200000; i += 1) {"
    "  s = \"item\" + string(i) + \"_x\"; t = string_upper(s);"
    "  n += string_length(t) + string_pos(\"_\", t);"
    "  n += string_length(string_replace_all(t, \"ITEM\", \"it\"));"
    "  if (string_char_at(t, 1) == \"I\") n += 1;"
    "  n += string_length(string_copy(s, 2, 3));"
    "}"
    "return n";
const char* kLuaStrings =
    "local t0 = os.clock() local n = 0 "
    "for i = 0, 199999 do "
    "  local s = \"item\" .. tostring(i) .. \"_x\" local t = string.upper(s) "
    "  n = n + #t + (string.find(t, \"_\", 1, true) or 0) "
    "  n = n + #(string.gsub(t, \"ITEM\", \"it\")) "
    "  if string.sub(t, 1, 1) == \"I\" then n = n + 1 end "
    "  n = n + #string.sub(s, 2, 4) "
    "end "
    "print(os.clock() - t0, n)";

// The second text program: lower case, repeats, counts, characters and
// comparisons of copies.
const char* kStrings2 =
    "var i, s, n; n = 0;"
    "for (i = 0; i < 100000; i += 1) {"
    "  s = string_lower(\"Key\" + string(i mod 1000)) + \"-\" + string_repeat(\"ab\", 3);"
    "  n += string_length(s) + string_count(\"ab\", s) + ord(string_char_at(s, 2));"
    "  if (string_copy(s, 1, 3) == \"key\") n += 1;"
    "}"
    "return n";
const char* kLuaStrings2 =
    "local t0 = os.clock() local n = 0 "
    "for i = 0, 99999 do "
    "  local s = string.lower(\"Key\" .. tostring(i % 1000)) .. \"-\" .. string.rep(\"ab\", 3) "
    "  local _, count = string.gsub(s, \"ab\", \"\") "
    "  n = n + #s + count + string.byte(s, 2) "
    "  if string.sub(s, 1, 3) == \"key\" then n = n + 1 end "
    "end "
    "print(os.clock() - t0, n)";

// A 1,000,000-element array filled, then summed.
const char* kArray =
    "var a, i, s; a = 0;"
    "for (i = 0; i < 1000000; i += 1) a[i] = i * 3;"
    "s = 0; for (i = 0; i < 1000000; i += 1) s += a[i];"
    "return s";
const char* kLuaArray =
    "local t0 = os.clock() local a = {} "
    "for i = 0, 999999 do a[i + 1] = i * 3 end "
    "local s = 0 for i = 0, 999999 do s = s + a[i + 1] end "
    "print(os.clock() - t0, s)";

// 10,000,000 script calls with three arguments.
const char* kCalls =
    "var i, s; s = 0;"
    "for (i = 0; i < 5000000; i += 1) { s = mix3(s, i, 2) mod 1000000; s += clamp3(i, 10, 20) }"
    "return s";
const char* kLuaCalls =
    "local function mix3(a, b, c) return a + b * c end "
    "local function clamp3(v, lo, hi) if v < lo then return lo end if v > hi then return hi end return v end "
    "local t0 = os.clock() local s = 0 "
    "for i = 0, 4999999 do s = mix3(s, i, 2) % 1000000 s = s + clamp3(i, 10, 20) end "
    "print(os.clock() - t0, s)";

// The second calls program: 6,000,000 calls of four and one arguments.
const char* kCalls2 =
    "var i, s; s = 0;"
    "for (i = 0; i < 3000000; i += 1) { s += dist4(i mod 7, 1, 3, i mod 5) + sign1(3 - i mod 7); s = s mod 1000000 }"
    "return s";
const char* kLuaCalls2 =
    "local function dist4(a, b, c, d) return (c - a) * (c - a) + (d - b) * (d - b) end "
    "local function sign1(v) if v > 0 then return 1 end if v < 0 then return -1 end return 0 end "
    "local t0 = os.clock() local s = 0 "
    "for i = 0, 2999999 do s = s + dist4(i % 7, 1, 3, i % 5) + sign1(3 - i % 7) s = s % 1000000 end "
    "print(os.clock() - t0, s)";

// 100,000 text-key inserts and 300,000 lookups.
const char* kMap =
    "var m, i, s; m = ds_map_create();"
    "for (i = 0; i < 100000; i += 1) ds_map_add(m, \"k\" + string(i), i);"
    "s = 0; for (i = 0; i < 300000; i += 1) s += ds_map_find_value(m, \"k\" + string(i mod 100000));"
    "ds_map_destroy(m); return s";
const char* kLuaMap =
    "local t0 = os.clock() local m = {} "
    "for i = 0, 99999 do m[\"k\" .. i] = i end "
    "local s = 0 for i = 0, 299999 do s = s + m[\"k\" .. (i % 100000)] end "
    "print(os.clock() - t0, s)";

// A bubble sort of a local array of 1,500 (filled, sorted and summed three
// times): element reads and writes at computed indices.
const char* kSort =
    "var a, n, seed, i, j, t, s, p; n = 1500; seed = 12345; s = 0;"
    "for (p = 0; p < 3; p += 1) {"
    "  for (i = 0; i < n; i += 1) { seed = (seed * 1103 + 12345) mod 65536; a[i] = seed }"
    "  for (i = 0; i < n - 1; i += 1) for (j = 0; j < n - 1 - i; j += 1)"
    "    if (a[j] > a[j + 1]) { t = a[j]; a[j] = a[j + 1]; a[j + 1] = t }"
    "  for (i = 0; i < n; i += 1) s = (s + a[i] * (i + 1)) mod 1000003;"
    "}"
    "return s";
const char* kLuaSort =
    "local t0 = os.clock() local a = {} local n, x, s = 1500, 12345, 0 "
    "for p = 1, 3 do "
    "  for i = 1, n do x = (x * 1103 + 12345) % 65536 a[i] = x end "
    "  for i = 1, n - 1 do for j = 1, n - i do "
    "    if a[j] > a[j + 1] then local t = a[j] a[j] = a[j + 1] a[j + 1] = t end end end "
    "  for i = 1, n do s = (s + a[i] * i) % 1000003 end "
    "end "
    "print(os.clock() - t0, s)";

// A 200 x 200 grid of a 2-D local array read around each inner cell, 40
// passes.
const char* kGrid =
    "var a, w, i, j, p, r; w = 200; r = 0;"
    "for (i = 0; i < w; i += 1) for (j = 0; j < w; j += 1) a[i, j] = (i * 31 + j * 17) mod 23;"
    "for (p = 0; p < 40; p += 1) for (i = 1; i < w - 1; i += 1) for (j = 1; j < w - 1; j += 1)"
    "  r += a[i - 1, j] + a[i + 1, j] - a[i, j - 1] * 2 + a[i, j + 1];"
    "return r";
const char* kLuaGrid =
    "local t0 = os.clock() local a = {} local w, r = 200, 0 "
    "for i = 0, w - 1 do a[i] = {} for j = 0, w - 1 do a[i][j] = (i * 31 + j * 17) % 23 end end "
    "for p = 1, 40 do for i = 1, w - 2 do for j = 1, w - 2 do "
    "  r = r + a[i - 1][j] + a[i + 1][j] - a[i][j - 1] * 2 + a[i][j + 1] end end end "
    "print(os.clock() - t0, r)";

// A 20,000-character local text walked character by character, its length
// read in the loop's test, 20 times.
const char* kLongText =
    "var s, n, i, p, c; s = string_repeat(\"abcdefghij\", 2000); n = 0;"
    "for (p = 0; p < 20; p += 1) for (i = 1; i <= string_length(s); i += 1) { c = string_char_at(s, i); n += ord(c) }"
    "return n";
const char* kLuaLongText =
    "local s = string.rep(\"abcdefghij\", 2000) local t0 = os.clock() local n = 0 "
    "for p = 1, 20 do local i = 1 while i <= #s do local c = string.sub(s, i, i) n = n + string.byte(c) i = i + 1 end end "
    "print(os.clock() - t0, n)";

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

// The fastest of five Lua runs.
double BestLua(const char* program)
{
    double lua = -1;
    for (int k = 0; k < 5; ++k)
        if (double seconds = LuaSeconds(program); seconds > 0 && (lua < 0 || seconds < lua))
            lua = seconds;
    return lua;
}

void Report(benchmark::State& state, const char* label, double vm, double lua)
{
    state.counters["vm_s"] = vm;
    state.counters["lua_s"] = lua;
    state.counters["ratio"] = lua > 0 ? vm / lua : 0;
    std::printf("%s: VM %.4f s, Lua 5.4 %.4f s, ratio %.2f\n", label, vm, lua, lua > 0 ? vm / lua : 0.0);
}

// Little-endian words and texts of an SCPT body.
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
    InitTQLFunctions(false);
    Code_Constant_Init(false);
    Word(0);
    std::vector<uint32_t> records;
    for (const auto& s : kScripts)
    {
        uint32_t name = Text(s[0]);
        uint32_t text = Text(s[1]);
        records.push_back(Word(name));
        Word(text);
    }
    uint32_t body = Word(static_cast<uint32_t>(records.size()));
    for (uint32_t r : records)
        Word(r);
    g_View = CGameDataView(g_Bytes.data(), g_Bytes.size());
    if (!Script_Load(g_View, body, static_cast<uint32_t>(g_Bytes.size()) - body) || !Script_Prepare())
        std::fprintf(stderr, "bench_vm: the scripts did not compile\n");
}

void RunVM(benchmark::State& state, const char* label, const char* program, const char* luaProgram, double expected)
{
    Setup();
    CCode code(program, false);
    if (!code.Compile("bench"))
    {
        std::fprintf(stderr, "%s: %s\n", label, g_pCompileErrorText ? g_pCompileErrorText : "");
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
        if (!SValue_IsReal(&result) || result.real != expected)
        {
            std::fprintf(stderr, "%s: %.17g, expected %.17g\n", label, SValue_AsReal(&result), expected);
            state.SkipWithError("wrong result");
        }
        SValue_Free(&result);
    }
    Report(state, label, best > 0 ? best : 0, BestLua(luaProgram));
}

void BM_Fib30(benchmark::State& state)
{
    RunVM(state, "fib(30)", "return fib(30)", kLuaFib, 832040);
}
BENCHMARK(BM_Fib30)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_DeepRecursion(benchmark::State& state)
{
    RunVM(state, "ack(2, 2000)", "return ack(2, 2000)", kLuaAck, 4003);
}
BENCHMARK(BM_DeepRecursion)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Loop20M(benchmark::State& state)
{
    // s = sum of (2i - 1) for i below 20,000,000.
    RunVM(state, "loop", kLoop, kLuaLoop, 399999960000000.0);
}
BENCHMARK(BM_Loop20M)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_NestedLoops(benchmark::State& state)
{
    RunVM(state, "nested loops", kNested, kLuaNested, 426270.0);
}
BENCHMARK(BM_NestedLoops)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_NestedLoops2(benchmark::State& state)
{
    RunVM(state, "nested loops 2", kNested2, kLuaNested2, 1970.0);
}
BENCHMARK(BM_NestedLoops2)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_NestedLoops3(benchmark::State& state)
{
    RunVM(state, "nested loops 3", kNested3, kLuaNested3, 595480.0);
}
BENCHMARK(BM_NestedLoops3)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Strings(benchmark::State& state)
{
    RunVM(state, "strings", kStrings, kLuaStrings, 7066670.0);
}
BENCHMARK(BM_Strings)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Strings2(benchmark::State& state)
{
    RunVM(state, "strings 2", kStrings2, kLuaStrings2, 11789000.0);
}
BENCHMARK(BM_Strings2)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ArrayFillSum(benchmark::State& state)
{
    RunVM(state, "array fill and sum", kArray, kLuaArray, 1499998500000.0);
}
BENCHMARK(BM_ArrayFillSum)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ScriptCalls(benchmark::State& state)
{
    RunVM(state, "script calls", kCalls, kLuaCalls, 999845.0);
}
BENCHMARK(BM_ScriptCalls)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ScriptCalls2(benchmark::State& state)
{
    RunVM(state, "script calls 2", kCalls2, kLuaCalls2, 5.0);
}
BENCHMARK(BM_ScriptCalls2)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_MapTextKeys(benchmark::State& state)
{
    RunVM(state, "text-key map", kMap, kLuaMap, 14999850000.0);
}
BENCHMARK(BM_MapTextKeys)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ArraySort(benchmark::State& state)
{
    RunVM(state, "array bubble sort", kSort, kLuaSort, 914106.0);
}
BENCHMARK(BM_ArraySort)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ArrayGrid(benchmark::State& state)
{
    RunVM(state, "2-D grid", kGrid, kLuaGrid, 17252240.0);
}
BENCHMARK(BM_ArrayGrid)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_LongText(benchmark::State& state)
{
    RunVM(state, "long text walk", kLongText, kLuaLongText, 40600000.0);
}
BENCHMARK(BM_LongText)->Unit(benchmark::kMillisecond)->Iterations(5);

// ---- a small Step event body on each of 10,000 instances ----
constexpr int kInstances = 10000;
constexpr int kSteps = 100;
const char* kStepBody = "x += 1; if (x > 600) x = 0;";
const char* kLuaStep =
    "local things = {} for i = 1, 10000 do things[i] = { x = (i - 1) % 640, y = (i - 1) // 640 } end "
    "local t0 = os.clock() "
    "for step = 1, 100 do for i = 1, #things do local t = things[i] t.x = t.x + 1 if t.x > 600 then t.x = 0 end end end "
    "print(os.clock() - t0, things[1].x)";

void BM_InstanceStep(benchmark::State& state)
{
    Setup();
    static int32_t object = -1;
    if (object < 0)
    {
        Instance_InstallVariableAccess();
        Object_Init();
        g_RunState.newRoom = ROOM_REQUEST_NONE;
        g_RunState.lastInstanceId = 100000;
        object = Object_Add();
        ObjectLists_Build();
    }
    std::vector<CInstance*> instances;
    for (int i = 0; i < kInstances; ++i)
        instances.push_back(Command_CreateInstance(object, static_cast<float>(i % 640), static_cast<float>(i / 640)));
    CCode code(kStepBody, false);
    if (!code.Compile("step"))
    {
        state.SkipWithError("the event did not compile");
        return;
    }
    double best = -1;
    for (auto _ : state)
    {
        std::clock_t start = std::clock();
        for (int step = 0; step < kSteps; ++step)
            for (CInstance* inst : instances)
                Code_Execute(inst, inst, &code, nullptr);
        double seconds = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
        if (best < 0 || seconds < best)
            best = seconds;
    }
    for (CInstance* inst : instances)
        Command_DestroyInstance(inst);
    Instance_RemoveMarked(Instance_ActiveList());
    Report(state, "instance step (100 steps of 10,000)", best > 0 ? best : 0, BestLua(kLuaStep));
}
BENCHMARK(BM_InstanceStep)->Unit(benchmark::kMillisecond)->Iterations(5);
}  // namespace
