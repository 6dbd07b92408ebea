// The VM running generated code: tables of programs and their results, the
// value operations by type pair, script calls, with-blocks and the fatal
// errors.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include <unistd.h>
#include <vector>

#include "../Compiler/CompilerTestSupport.h"
#include "core/Error/Code_Error.h"
#include "core/Memory/MemoryManager.h"
#include "core/State/State.h"
#include "core/Operator/MathEpsilon.h"
#include "core/Process/Process_Exit.h"
#include "core/Variable/CVariableList.h"
#include "core/Variable/Code_Variable.h"
#include "core/GameData/GameData_View.h"
#include "runtime/Instance/CInstance.h"
#include "runtime/Instance/Instance_Main.h"
#include "runtime/Object/CObject.h"
#include "runtime/Object/Object_Main.h"
#include "runtime/Run/Run_State.h"
#include "script/Bytecode/Bytecode.h"
#include "script/Code/CCode.h"
#include "script/Exec/Code_Execute.h"
#include "script/VM/Exec/VM_Internal.h"
#include "script/VM/VM.h"

namespace
{
using compilertest::CompilerTest;

using scripttest::Show;

int g_ProbeCalls = 0;
void F_Probe(SValue* result, CInstance*, CInstance*, int32_t argc, SValue* args)
{
    ++g_ProbeCalls;
    SValue_SetString(result, scripttest::ShowJoined(argc, args).c_str());
}



void F_ArgCount(SValue* result, CInstance*, CInstance*, int32_t, SValue*)
{
    SValue_SetReal(result, g_Arguments.m_Count);
}

// Runs its argument's text as code, a run inside the run that called it.
void F_Nested(SValue* result, CInstance* self, CInstance* other, int32_t argc, SValue* args)
{
    CCode code(argc > 0 && SValue_IsString(&args[0]) ? args[0].str : "", false);
    if (code.Compile("nested"))
        Code_Execute(self, other, &code, result);
}

class VMTest : public CompilerTest
{
protected:
    void SetUp() override
    {
        CompilerTest::SetUp();
        if (!Code_Function_Find("vm_probe", &m_Probe))
            Code_Function_Add("vm_probe", F_Probe, -1);
        if (!Code_Function_Find("vm_argc", &m_Probe))
            Code_Function_Add("vm_argc", F_ArgCount, 0);
        if (!Code_Function_Find("vm_setarg", &m_Probe))
            Code_Function_Add("vm_setarg", scripttest::F_SetArgument, 2);
        if (!Code_Function_Find("vm_nested", &m_Probe))
            Code_Function_Add("vm_nested", F_Nested, 1);
        Math_Epsilon = 1e-05;
        scripttest::AddArgumentVariables();
        SValue five = SValue_MakeReal(5);
        Variable_SetGlobal(Code_Variable_Add("five"), -1, &five);
    }
    void TearDown() override
    {
        Script_Free();
        Math_Epsilon = 1e-05;
        CompilerTest::TearDown();
    }

    // Compiles and runs; the result shown, or "compile error: ...".
    static std::string Run(const std::string& text, bool expression = false)
    {
        CCode code(text.c_str(), expression);
        if (!code.Compile("vmtest"))
            return std::string("compile error: ") + (g_pCompileErrorText ? g_pCompileErrorText : "");
        SValue result = SValue_MakeReal(-12345);
        Code_Execute(nullptr, nullptr, &code, &result);
        std::string shown = Show(result);
        SValue_Free(&result);
        return shown;
    }

    // The report goes to standard output; death tests read standard error.
    static void RunReportingOnStderr(const std::string& text)
    {
        std::fflush(stdout);
        dup2(STDERR_FILENO, STDOUT_FILENO);
        Run(text);
    }


    int32_t m_Probe = -1;
    void Scripts(const std::vector<std::pair<std::string, std::string>>& scripts) { m_Scripts.Load(scripts); }
    scripttest::ScriptSource m_Scripts;
};

struct SCase
{
    const char* text;
    const char* result;
};

TEST_F(VMTest, ProgramsAndResults)
{
    const SCase cases[] = {
        {"return 1 + 2 * 3", "7"},
        {"var a; a = 5; a += 2; return a", "7"},
        {"var a, b; a = 7; b = 2; return a / b", "3.5"},
        {"return 7 div 2", "3"},
        {"return -7 div 2", "-3"},
        {"return -7 mod 3", "-1"},
        {"return 7.5 mod 2", "1.5"},
        {"return 1 << 4 | 3", "19"},
        {"return -16 >> 2", "-4"},
        {"return ~5", "-6"},
        {"return !0", "1"},
        {"return 40000 + 3000000000", "3000040000"},
        {"return -32768 - 1", "-32769"},
        {"return 0.5 * 3", "1.5"},
        {"return \"ab\" + \"cd\"", "\"abcd\""},
        {"return 3 * \"ab\"", "\"ababab\""},
        {"return 0 * \"ab\"", "\"\""},
        {"var a; a = 0.1; return a + 0.2 == 0.3", "1"},
        {"return \"abc\" < \"abd\"", "1"},
        {"return \"b\" > \"abc\"", "1"},
        {"return 2 > 1 && 3 > 4", "0"},
        {"return 2 > 1 || 3 > 4", "1"},
        {"return 1 ^^ 1", "0"},
        {"var s, i; s = 0; for (i = 0; i < 10; i += 1) s += i; return s", "45"},
        {"var s, i; s = 0; i = 0; while (i < 5) { i += 1; if (i == 3) continue; s += i } return s", "12"},
        {"var s; s = 0; do s += 2 until (s >= 9) return s", "10"},
        {"var s; s = 0; repeat (4) s += 3; return s", "12"},
        {"var s; s = 0; repeat (0) s += 3; return s", "0"},
        {"var s, i; s = 0; for (i = 0; i < 100; i += 1) { if (i == 7) break; s += 1 } return s", "7"},
        {"var s; s = 0; repeat (10) { s += 1; if (s == 4) break } return s", "4"},
        {"var r; switch (3) { case 1: r = \"one\"; break; case 3: r = \"three\"; break; default: r = \"d\" } return r",
         "\"three\""},
        {"var r; r = 0; switch (\"x\") { case \"y\": r = 1; case \"x\": r += 10; case \"z\": r += 100 } return r", "110"},
        {"var r; switch (9) { case 1: r = 1; break; default: r = 2 } return r", "2"},
        {"global.g = 4; return global.g * 2", "8"},
        {"globalvar gv; gv = 6; return gv + 1", "7"},
        {"return vm_probe(1, \"two\", 3.5)", "\"1,\"two\",3.5\""},
        {"vm_probe(); return 1", "1"},
        {"var a; a[2] = 9; return a[2] + a[0]", "9"},
        {"var a; a[1, 2] = 5; return a[1, 2]", "5"},
        {"exit; return 4", "-12345"},
        {"var i; i = 0; while (true) { i += 1; if (i > 3) exit } return 1", "-12345"},
        {"var s; s = 0; repeat (3) { s += 1; if (s == 2) return s * 100 } return s", "200"},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(Run(c.text), c.result) << c.text;
}

TEST_F(VMTest, Expressions)
{
    const SCase cases[] = {
        {"1 + 2", "3"},
        {"\"a\" + \"b\"", "\"ab\""},
        {"2 < 3", "1"},
        {"-(4)", "-4"},
        {"global.five == 5.000001", "1"},
        {"global.five == 5.0001", "0"},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(Run(c.text, true), c.result) << c.text;
}

TEST_F(VMTest, EpsilonDecidesEquality)
{
    Math_Epsilon = 0;
    EXPECT_EQ(Run("var a; a = 0.1; return a + 0.2 == 0.3"), "0");
    EXPECT_EQ(Run("var a; a = 1; return a == 1"), "0");  // nothing lies strictly between -0 and 0
    Math_Epsilon = 0.5;
    // Exactly e apart: neither equal nor unequal.
    EXPECT_EQ(Run("var a; a = 1; return a == 1.5"), "0");
    EXPECT_EQ(Run("var a; a = 1; return a != 1.5"), "0");
    EXPECT_EQ(Run("var a; a = 1; return a <= 1.5"), "1");
}

TEST_F(VMTest, ScriptsRunInTheSameLoop)
{
    Scripts({
        {"fib", "if (argument0 < 2) return argument0; return fib(argument0 - 1) + fib(argument0 - 2)"},
        {"leaves", "exit; return 5"},
        {"deep", "if (argument0 <= 0) return 0; return deep(argument0 - 1) + 1"},
        {"locals", "var a; a = argument0; return a"},
    });
    EXPECT_EQ(Run("return fib(15)"), "610");
    EXPECT_EQ(Run("return leaves() + 1"), "1");
    EXPECT_EQ(Run("return deep(2000)"), "2000");
    EXPECT_EQ(Run("var a; a = 3; return locals(8) + a"), "11");
}

// Locals of the same names in a script, a script it calls, a run a built-in
// starts inside them and a script that run calls each keep their own values.
TEST_F(VMTest, LocalsOfCallsAndRunsWithinRunsStayApart)
{
    Scripts({
        {"twice", "var a, b; a = argument0; b = \"in\"; return a * 2"},
        {"outer", "var a, b; a = argument0; b = \"out\";"
                  "var r; r = vm_nested(\"var a, b; a = 100; b = twice(a) + 1; return b + a\");"
                  "return vm_probe(a, b, r, twice(a))"},
    });
    EXPECT_EQ(Run("var a, b; a = 1; b = \"top\"; var r; r = outer(7); return vm_probe(a, b, r)"),
              "\"1,\"top\",\"7,\"out\",301,14\"\"");
}

// Deep calls whose locals fill many chunks of the pool, a script with more
// locals than a chunk holds, and texts held in locals, all given back.
TEST_F(VMTest, LocalsOfDeepCallsAndLargeScriptsComeBack)
{
    std::string big = "var r; r = 0; if (argument0 > 0) r = big(argument0 - 1);";
    for (int k = 0; k < 3000; ++k)
        big += "var v" + std::to_string(k) + "; v" + std::to_string(k) + " = argument0 + " + std::to_string(k) + ";";
    big += "return r + v0 + v2999";
    // More locals than the unrolled paths take, a text among the last.
    std::string wide = "var r;";
    for (int k = 0; k < 20; ++k)
        wide += "var w" + std::to_string(k) + "; w" + std::to_string(k) + " = argument0;";
    wide += "w17 = \"w\"; r = 0; if (argument0 > 0) r = wide(argument0 - 1); return r + w0 + (w17 == \"w\")";
    Scripts({
        {"down", "var a, b, c; a = argument0; b = a * 2; c = \"t\"; if (a <= 0) return 0;"
                 "return down(a - 1) + b - a + (c == \"t\") - 1"},
        {"big", big},
        {"wide", wide},
    });
    // The pool keeps what these take for the next runs.
    Run("return down(3000)");
    Run("return big(3)");
    Run("return wide(2000)");
    int64_t blocks = MemoryManager::BlocksInUse();
    EXPECT_EQ(Run("return down(3000)"), "4501500");
    EXPECT_EQ(Run("return big(3)"), "12008");  // (3 + 2 + 1 + 0) * 2 + 4 * 2999
    EXPECT_EQ(Run("var a; a = \"kept\"; return down(2000) + (a == \"kept\") * 4"), "2001004");
    EXPECT_EQ(Run("return wide(2000)"), "2003001");  // 2000 * 2001 / 2 + 2001
    EXPECT_EQ(MemoryManager::BlocksInUse(), blocks);
}

TEST_F(VMTest, ScriptCallSeesItsArgumentsAndRestoresTheCallersSlots)
{
    Scripts({{"three", "return vm_probe(argument0, argument1, argument2, argument3, argument15)"},
             {"count", "return vm_argc()"}});
    for (int i = 0; i < CODE_ARGUMENT_COUNT; ++i)
        SValue_SetString(&g_Arguments[i], ("outer" + std::to_string(i)).c_str());
    Code_ArgumentWritten(CODE_ARGUMENT_COUNT - 1);  // as every writer of the slots says
    EXPECT_EQ(Run("return three(1, 2, 3)"), "\"1,2,3,0,0\"");
    EXPECT_EQ(Run("return count(1, 2, 3)"), "3");
    for (int i = 0; i < CODE_ARGUMENT_COUNT; ++i)
        EXPECT_EQ(scripttest::Text(g_Arguments[i]), "outer" + std::to_string(i));
    for (SValue& slot : g_Arguments)
        SValue_SetReal(&slot, 0);
}

// Calls save and restore only the argument slots in use; whatever the callee
// leaves in any slot must still go, and the caller's slots come back exactly.
TEST_F(VMTest, ArgumentSlotsComeBackWhateverTheCalleeLeaves)
{
    Scripts({{"dirty", "vm_setarg(9, \"left\"); vm_setarg(2, 7); vm_setarg(0, \"over\"); return argument1"},
             {"outer", "var r; r = dirty(argument15, argument14); "
                       "return vm_probe(r, argument0, argument2, argument9, argument14, argument15)"}});
    SValue_SetString(&g_Arguments[0], "caller");
    SValue_SetReal(&g_Arguments[5], -0.0);  // not all zero bytes
    Code_ArgumentWritten(5);
    Run("return dirty(1, 2)");  // the first call fills the shared variable nodes
    int64_t blocks = MemoryManager::BlocksInUse();
    EXPECT_EQ(Run("return dirty(1, 2)"), "2");
    EXPECT_EQ(scripttest::Text(g_Arguments[0]), "caller");
    EXPECT_TRUE(SValue_IsReal(&g_Arguments[5]) && std::signbit(g_Arguments[5].real));
    for (int i : {1, 2, 9, 15})
        EXPECT_TRUE(SValue_IsReal(&g_Arguments[i]) && g_Arguments[i].real == 0 && !std::signbit(g_Arguments[i].real))
            << i;
    EXPECT_EQ(MemoryManager::BlocksInUse(), blocks);
    // All 16 in use in the caller, 2 in the callee; outer's first call fills
    // its own variable nodes, so the count is taken after it.
    const char* outerCall = "return outer(\"a0\", 1, \"a2\", 3, 4, 5, 6, 7, 8, \"a9\", 10, 11, 12, 13, \"a14\", \"a15\")";
    Run(outerCall);
    blocks = MemoryManager::BlocksInUse();
    EXPECT_EQ(Run(outerCall), "\"\"a14\",\"a0\",\"a2\",\"a9\",\"a14\",\"a15\"\"");
    EXPECT_EQ(scripttest::Text(g_Arguments[0]), "caller");
    EXPECT_EQ(MemoryManager::BlocksInUse(), blocks);
    for (SValue& slot : g_Arguments)
        SValue_SetReal(&slot, 0);
}

using VMDeathTest = VMTest;

TEST_F(VMDeathTest, FatalErrorsEndWithStatus255)
{
    const SCase cases[] = {
        {"var s; s = \"ab\"; return s * 3", "DoMul :: Execution Error"},
        {"var a; a = 1; return a / 0.00000000001", "DoDiv :: Divide by zero"},
        {"var a; a = 5; return a div 0.5", "DoRem :: Divide by zero"},
        {"var a; a = 5; return a mod 0", "DoMod :: Divide by zero"},
        {"var a; a = 0; return 5 / a", "DoDiv :: Divide by zero"},
        {"var s; s = \"a\"; return s - 1", "DoSub :: Execution Engine - Cannot operate on string type"},
        {"var s; s = \"a\"; return s + 1", "DoAdd :: Execution Error"},
        {"var s; s = \"a\"; return -s", "DoNeg :: Execution Engine - Cannot operate on string type"},
        {"var a; return a", "Push :: Execution Error - Variable Get -7"},
        {"var a; a[0] = 1; return a + 1", "illegal array use"},
        {"var a; a[0] = 1; return a * 2", "Variable is malformed"},
        {"var a; a[0] = 1; return a == 1", "illegal array use"},
        {"var s; s = \"a\"; return 1 == s", "DoSet :: Invalid comparison type"},
    };
    for (const SCase& c : cases)
        EXPECT_EXIT(RunReportingOnStderr(c.text), ::testing::ExitedWithCode(255), c.result) << c.text;
}

TEST_F(VMTest, ErrorsWhileEvaluatingRaiseTheFlagAndEndTheRun)
{
    Scripts({{"bad", "var s; s = \"x\"; return s * 2"}});
    VM_SetEvaluating(true);
    g_ErrorOccurred = false;
    Run("var s; s = bad(1); global.after = 1");
    VM_SetEvaluating(false);
    EXPECT_TRUE(g_ErrorOccurred);
    SValue after = SValue_MakeReal(0);
    Variable_GetGlobal(Code_Variable_Find("after"), -1, &after);
    EXPECT_EQ(after.real, 0);
}
}  // namespace

namespace
{
std::vector<CInstance*> g_Visited;
std::vector<CInstance*> g_VisitedOther;
void F_Visit(SValue* result, CInstance* self, CInstance* other, int32_t, SValue*)
{
    g_Visited.push_back(self);
    g_VisitedOther.push_back(other);
    SValue_SetReal(result, 0);
}

class VMWithTest : public VMTest
{
protected:
    void SetUp() override
    {
        VMTest::SetUp();
        int32_t id;
        if (!Code_Function_Find("vm_visit", &id))
            Code_Function_Add("vm_visit", F_Visit, 0);
        Object_Init();
        Run_SetLastInstanceId(100000);
        for (int32_t depth : {30, 20, 10})
            Object_Get(Object_Add())->m_Depth = depth;
        m_Empty = Object_Add();
        g_Visited.clear();
        g_VisitedOther.clear();
    }
    void TearDown() override
    {
        Run_ClearDeferredChanges();
        Instance_DeleteList(Instance_ActiveList());
        Object_Free();
        VMTest::TearDown();
    }
    CInstance* Make(int32_t object) { return Instance_Create(0, 0, object); }
    std::string RunAs(CInstance* self, const std::string& text)
    {
        CCode code(text.c_str(), false);
        if (!code.Compile("with"))
            return "compile error";
        SValue result = SValue_MakeReal(-1);
        Code_Execute(self, self, &code, &result);
        std::string shown = Show(result);
        SValue_Free(&result);
        return shown;
    }
    int32_t m_Empty = -1;
};

// A with body sees the run's locals, over every target; a script it calls
// sees its own.
TEST_F(VMWithTest, BodiesSeeTheRunsLocals)
{
    Scripts({{"twice", "var a, n; a = argument0; n = -1; return a * 2"}});
    Make(0);
    Make(0);
    CInstance* self = Make(1);
    EXPECT_EQ(RunAs(self, "var a, n; a = 3; n = 0; with (all) { n += a; n += twice(n); } return vm_probe(a, n)"),
              "\"3,117\"");
}

TEST_F(VMWithTest, TwoTargetsRunInOrderThreeFromTheLast)
{
    CInstance* a = Make(0);
    CInstance* b = Make(1);
    RunAs(a, "with (all) vm_visit()");
    EXPECT_EQ(g_Visited, (std::vector<CInstance*>{a, b}));
    EXPECT_EQ(g_VisitedOther, (std::vector<CInstance*>{a, a}));
    CInstance* c = Make(2);
    g_Visited.clear();
    RunAs(a, "with (all) vm_visit()");
    EXPECT_EQ(g_Visited, (std::vector<CInstance*>{c, b, a}));
}

TEST_F(VMWithTest, BodiesWriteTheirOwnVariablesAndSelfComesBack)
{
    CInstance* a = Make(0);
    CInstance* b = Make(1);
    CInstance* c = Make(2);
    // self comes back after the block: the last write lands on a again.
    EXPECT_EQ(RunAs(a, "var n; n = 0; with (all) { n += 1; hits = n } hits = 99; return n"), "3");
    SValue v = SValue_MakeReal(0);
    int32_t hits = Code_Variable_Find("hits");
    Variable_GetValue(c, hits, -1, &v);
    EXPECT_EQ(v.real, 1);
    Variable_GetValue(b, hits, -1, &v);
    EXPECT_EQ(v.real, 2);
    Variable_GetValue(a, hits, -1, &v);
    EXPECT_EQ(v.real, 99);
}

TEST_F(VMWithTest, EmptyTargetsSkipTheBodyAndBreakLeavesAtOnce)
{
    CInstance* a = Make(0);
    Make(1);
    Make(2);
    EXPECT_EQ(RunAs(a, "var n; n = 0; with (" + std::to_string(m_Empty) + ") n += 1; with (noone) n += 1; return n"),
              "0");
    EXPECT_EQ(RunAs(a, "var n; n = 0; with (all) { n += 1; if (n == 2) break } vm_visit(); return n"), "2");
    EXPECT_EQ(g_Visited, (std::vector<CInstance*>{a}));
    // exit inside a with and a repeat at the top level unwinds and gives no result.
    EXPECT_EQ(RunAs(a, "repeat (3) with (all) { exit }"), "-1");
}

// A test's catcher of the process's end turns a fatal error, or a quit in
// the debugger's wait, into an exception that unwinds through the runs in
// progress. Each run gives back what it held on the way: the next runs, and
// those after the layer resets as between games, find their frames, slots
// and locals sound.
struct SUnwound
{
};
std::vector<CInstance*> g_Walk;
CInstance* NextOfWalk(SExecEach* each)
{
    return each->at < static_cast<int32_t>(g_Walk.size()) ? g_Walk[each->at++] : nullptr;
}
// vm_break(): the debugger asks for a stop at the next instruction.
void F_Break(SValue* result, CInstance*, CInstance*, int32_t, SValue*)
{
    VM_RequestBreak(true);
    SValue_SetReal(result, 0);
}
// vm_fail(...): a built-in that ends the process, as a fatal error in one does.
void F_Fail(SValue*, CInstance*, CInstance*, int32_t, SValue*)
{
    Process_Exit(1);
}

TEST_F(VMWithTest, ARunUnwoundByAnExceptionGivesBackItsFramesAndLocals)
{
    const std::vector<std::pair<std::string, std::string>> scripts = {
        {"fails", "var s, n; s = \"in fails\"; n = 0; return argument0 / n"},
        {"calls", "var b; b = \"middle\"; return fails(argument0) + 1"},
        {"nests", "var b; b = 'var c; c = \"inner\"; return calls(2)'; return vm_nested(b)"},
        {"ok", "var b; b = \"fine\"; return argument0 * 2"},
        {"stops", "var b; b = \"stopped\"; vm_break(); return argument0"},
        {"failsWith", "var u; u = argument0 + \"!\"; return vm_fail(u + \"x\", u, argument0)"},
    };
    int32_t id;
    if (!Code_Function_Find("vm_break", &id))
        Code_Function_Add("vm_break", F_Break, 0);
    if (!Code_Function_Find("vm_fail", &id))
        Code_Function_Add("vm_fail", F_Fail, -1);
    Scripts(scripts);
    CInstance* a = Make(0);
    CInstance* b = Make(1);
    struct SCase
    {
        const char* what;
        std::string text;
        bool walk = false;  // the code runs for a and b in one run
        uint8_t kind = VMOP_COUNT;  // an op the code must decode into
    };
    const SCase cases[] = {
        {"the run's own code", "var s, n; s = \"own\"; n = 0; return 1 / n"},
        {"script calls", "var a; a = \"caller\"; return calls(3) + ok(1)"},
        {"a with block", "var t; t = \"with\"; with (all) { t += \"!\"; calls(1) } return t"},
        {"a run inside a built-in", "var a; a = \"top\"; return ok(nests())"},
        {"a walk over instances", "var s; s = \"walk\"; calls(4)", true},
        {"the debugger's wait", "var s; s = \"stop\"; return ok(stops(1))"},
        // A built-in given texts made for it: the run frees them.
        {"a built-in's texts", "var s; s = \"a\"; return vm_fail(s + \"b\", s + \"c\")", false, VMOP_CALL},
        {"a built-in's texts after a local's",
         "var s, t; s = \"a\"; t = s + \"b\"; return vm_fail(t, s + \"c\", s + \"d\")", false,
         VMOP_LOCAL_CALL_BUILTIN},
        {"a built-in's texts after locals",
         "var s, t, k; s = \"a\"; k = 1; t = s + \"b\"; return vm_fail(t, k, s + \"c\")", false,
         VMOP_CALL_SOURCES},
        {"a built-in's texts in a script", "var s; s = \"a\"; return ok(failsWith(s + \"b\"))"},
        {"a built-in's text result handed to the next", "var s; s = \"a\"; return vm_fail(vm_probe(s + \"b\"))", false,
         VMOP_CALL},
    };
    VM_Host().pauseLoop = [] { Process_Exit(0); };
    Process_SetExitCatcher([](int, EProcessExit) { throw SUnwound{}; });
    auto unwind = [&](const SCase& c) {
        CCode code(c.text.c_str(), false);
        ASSERT_TRUE(code.Compile("unwound")) << c.what;
        if (c.kind != VMOP_COUNT)
        {
            VM_DecodeCheckEpoch();
            const SVMDecoded* decoded = VM_Decode(code.m_pCode);
            bool found = false;
            for (int32_t i = 0; i < decoded->count; ++i)
                found = found || decoded->ops[i].kind == c.kind;
            EXPECT_TRUE(found) << c.what;
        }
        bool thrown = false;
        try
        {
            if (c.walk)
            {
                g_Walk = {a, b};
                SExecEach each;
                each.next = NextOfWalk;
                Code_ExecuteEach(&code, &each);
            }
            else
            {
                SValue result = SValue_MakeReal(0);
                Code_Execute(a, a, &code, &result);
                SValue_Free(&result);
            }
        }
        catch (const SUnwound&)
        {
            thrown = true;
        }
        VM_RequestBreak(false);
        EXPECT_TRUE(thrown) << c.what;
    };
    // The first run keeps call records and slots for its depth.
    const char* next = "var k; k = \"next\"; return ok(ok(5)) + ok(1)";
    EXPECT_EQ(RunAs(b, next), "22");
    const SValue* window = g_Arguments.m_pWindow;
    for (const SCase& c : cases)
    {
        // The first time fills what the report and the pool keep.
        unwind(c);
        int64_t blocks = MemoryManager::BlocksInUse();
        unwind(c);
        EXPECT_EQ(MemoryManager::BlocksInUse(), blocks) << c.what;
        EXPECT_EQ(g_Arguments.m_pWindow, window) << c.what;
        EXPECT_EQ(g_Arguments.m_Count, 0) << c.what;
        EXPECT_EQ(VM_CurrentFrame(), nullptr) << c.what;
        EXPECT_EQ(RunAs(b, next), "22") << c.what;
    }
    Process_SetExitCatcher(nullptr);
    VM_Host().pauseLoop = nullptr;
    // A new game starts over the call records and slots kept for each depth.
    State_ResetLayer(EStateLayer::Script);
    scripttest::ScriptSource again;
    again.Load(scripts);
    EXPECT_EQ(RunAs(a, "var k; k = \"again\"; return ok(ok(5)) + ok(1)"), "22");
    EXPECT_EQ(RunAs(b, "return vm_nested(\"var k; k = 1; return ok(ok(k))\") + ok(1)"), "6");
}
}  // namespace

namespace
{
int g_Pauses = 0;

// Offsets of the instruction starts of the code.
std::vector<int32_t> Starts(const VMBuffer* code)
{
    std::vector<int32_t> starts;
    for (int32_t at = 0; at < code->m_Size; at += VM_InstructionSize(code->m_pData, at))
        starts.push_back(at);
    return starts;
}

uint32_t WordAt(const VMBuffer* code, int32_t at)
{
    uint32_t word;
    std::memcpy(&word, code->m_pData + at, 4);
    return word;
}

class VMBreakpointTest : public VMTest
{
protected:
    void SetUp() override
    {
        VMTest::SetUp();
        VM_InitBreakpoints();
        g_Pauses = 0;
        VM_Host().pauseLoop = nullptr;
    }
    void TearDown() override
    {
        VM_Host().pauseLoop = nullptr;
        VMTest::TearDown();
    }
    static std::string RunCode(CCode* code)
    {
        SValue result = SValue_MakeReal(-12345);
        Code_Execute(nullptr, nullptr, code, &result);
        std::string shown = Show(result);
        SValue_Free(&result);
        return shown;
    }
};

TEST_F(VMBreakpointTest, BreakpointInALoopPausesAtEveryPassAndKeepsTheResult)
{
    CCode code("var s, i; s = 0; for (i = 0; i < 10; i += 1) s += i; return s", false);
    ASSERT_TRUE(code.Compile("breakpoints"));
    VMBuffer* buffer = code.m_pCode;
    std::vector<uint8_t> original(buffer->m_pData, buffer->m_pData + buffer->m_Size);
    // The body's first instruction (push.v s, with an operand) follows the bf.
    int32_t body = -1;
    for (int32_t at : Starts(buffer))
        if (VM_Opcode(WordAt(buffer, at)) == VM_BF)
            body = at + 4;
    ASSERT_GT(body, 0);
    ASSERT_EQ(VM_Opcode(WordAt(buffer, body)), VM_PUSH);

    int32_t slot = VM_SetBreakpoint(buffer, body);
    ASSERT_GE(slot, 0);
    EXPECT_EQ(VM_SetBreakpoint(buffer, body), slot);
    EXPECT_EQ(WordAt(buffer, body), VM_BREAK_WORD);

    VM_Host().pauseLoop = [] {
        ++g_Pauses;
        EXPECT_FALSE(VM_BreakpointsArmed());  // the debugger sees the code as it is
    };
    EXPECT_EQ(RunCode(&code), "45");
    EXPECT_EQ(g_Pauses, 10);
    EXPECT_EQ(WordAt(buffer, body), VM_BREAK_WORD);  // armed again after each hit

    // Without a debug server the code runs as if there were no breakpoint.
    VM_Host().pauseLoop = nullptr;
    EXPECT_EQ(RunCode(&code), "45");

    VM_DisarmBreakpoints();
    EXPECT_EQ(std::vector<uint8_t>(buffer->m_pData, buffer->m_pData + buffer->m_Size), original);
    VM_ArmBreakpoints();
    EXPECT_TRUE(VM_ClearBreakpoint(buffer, body));
    EXPECT_FALSE(VM_ClearBreakpoint(buffer, body));
    EXPECT_EQ(std::vector<uint8_t>(buffer->m_pData, buffer->m_pData + buffer->m_Size), original);
}

// Whatever instruction of a loop holds the breakpoint (the first, a middle
// or the last of a sequence the VM runs as one, one with an operand), the
// run pauses there on every pass and keeps its result.
TEST_F(VMBreakpointTest, EveryInstructionOfALoopCanHoldTheBreakpoint)
{
    CCode code("var s, i; s = 0; for (i = 0; i < 10; i += 1) s += i * 2 - 1; return s", false);
    ASSERT_TRUE(code.Compile("breakpoints"));
    VMBuffer* buffer = code.m_pCode;
    VM_Host().pauseLoop = [] { ++g_Pauses; };
    EXPECT_EQ(RunCode(&code), "80");  // decoded with no break word in it
    // Layout: the set-up, the test (to its bf) at the loop's top, the body
    // and the step, and the jump back.
    int32_t loopTop = -1, test = -1, loopEnd = -1;
    for (int32_t at : Starts(buffer))
        if (VM_Opcode(WordAt(buffer, at)) == VM_B && VM_BranchOffset(WordAt(buffer, at)) < 0)
        {
            loopEnd = at;
            loopTop = at + 4 * VM_BranchOffset(WordAt(buffer, at));
        }
    for (int32_t at : Starts(buffer))
        if (test < 0 && at >= loopTop && VM_Opcode(WordAt(buffer, at)) == VM_BF)
            test = at;
    ASSERT_GE(loopTop, 0);
    ASSERT_GT(test, loopTop);
    for (int32_t at : Starts(buffer))
    {
        g_Pauses = 0;
        ASSERT_GE(VM_SetBreakpoint(buffer, at), 0) << at;
        EXPECT_EQ(RunCode(&code), "80") << at;
        int32_t passes = (at >= loopTop && at <= test) ? 11 : (at > test && at <= loopEnd) ? 10 : 1;
        EXPECT_EQ(g_Pauses, passes) << at;
        EXPECT_TRUE(VM_ClearBreakpoint(buffer, at));
    }
    g_Pauses = 0;
    EXPECT_EQ(RunCode(&code), "80");
    EXPECT_EQ(g_Pauses, 0);
}

TEST_F(VMBreakpointTest, OnlyInstructionStartsAndAtMost255)
{
    std::string text = "var a; a = 40000;";
    for (int i = 0; i < 140; ++i)
        text += " a = 40000;";
    CCode code(text.c_str(), false);
    ASSERT_TRUE(code.Compile("breakpoints"));
    VMBuffer* buffer = code.m_pCode;
    ASSERT_EQ(VM_Opcode(WordAt(buffer, 0)), VM_PUSH);
    ASSERT_EQ(VM_InstructionSize(buffer->m_pData, 0), 8);
    for (int32_t bad : {4, -4, buffer->m_Size, buffer->m_Size + 4})
        EXPECT_EQ(VM_SetBreakpoint(buffer, bad), -1) << bad;
    EXPECT_EQ(VM_SetBreakpoint(nullptr, 0), -1);

    std::vector<int32_t> starts = Starts(buffer);
    ASSERT_GT(starts.size(), 255u);
    int32_t set = 0;
    for (int32_t at : starts)
        if (VM_SetBreakpoint(buffer, at) >= 0)
            ++set;
    EXPECT_EQ(set, VM_BREAKPOINT_COUNT);
    EXPECT_EQ(RunCode(&code), "-12345");  // every armed instruction still runs once
    for (int32_t at : starts)
        VM_ClearBreakpoint(buffer, at);
    EXPECT_GE(VM_SetBreakpoint(buffer, starts.back()), 0);
}

// The break word stands where a push.i begins whose operand reads as a
// push.d: the instruction keeps its own length, or the code's last
// instruction would be read past its end (the sanitizer build sees that).
TEST_F(VMBreakpointTest, BreakWordKeepsItsInstructionsLength)
{
    const uint32_t words[] = {(VM_PUSH << 24) | (VM_TYPE_INT << 16), 0xC0000000u};
    VMBuffer code(reinterpret_cast<const uint8_t*>(words), sizeof words, false);
    ASSERT_GE(VM_SetBreakpoint(&code, 0), 0);
    VM_Host().pauseLoop = [] { ++g_Pauses; };
    g_ErrorOccurred = false;
    VM_Exec("break", nullptr, nullptr, &code, nullptr, nullptr, nullptr);
    EXPECT_FALSE(g_ErrorOccurred);
    EXPECT_EQ(g_Pauses, 1);
}

TEST_F(VMBreakpointTest, GameDataCodeIsCopiedAndAFreedBufferLeavesTheTable)
{
    CCode code("var a; a = 3; return a * 2", false);
    ASSERT_TRUE(code.Compile("breakpoints"));
    std::vector<uint8_t> bytes(code.m_pCode->m_pData, code.m_pCode->m_pData + code.m_pCode->m_Size);
    const std::vector<uint8_t> kept = bytes;
    {
        VMBuffer view(bytes.data(), static_cast<int32_t>(bytes.size()), false);
        ASSERT_GE(VM_SetBreakpoint(&view, 0), 0);
        EXPECT_TRUE(view.m_Owned);
        EXPECT_NE(view.m_pData, bytes.data());
        EXPECT_EQ(bytes, kept);
        VM_Host().pauseLoop = [] { ++g_Pauses; };
        SValue result = SValue_MakeReal(0);
        VM_Exec("view", nullptr, nullptr, &view, &result, nullptr, nullptr);
        EXPECT_EQ(result.real, 6);
        EXPECT_EQ(g_Pauses, 1);
    }
    // The freed copy is no longer written (the sanitizer build sees a write).
    VM_DisarmBreakpoints();
    VM_ArmBreakpoints();
    EXPECT_GE(VM_SetBreakpoint(code.m_pCode, 0), 0);
    EXPECT_EQ(RunCode(&code), "6");
}

// A run stopped at breakpoints ends, by game_end (its event runs to the end)
// or by a runtime error under a breakpoint (raised as a run of the
// debugger's evaluation raises it, ending the run without ending the
// process); the world frees its code and the next run loads other code.
// That code keeps its words, and a breakpoint set in it stops it.
TEST_F(VMBreakpointTest, ARunEndedAtBreakpointsLeavesNothingToTheNextRun)
{
    struct SWay
    {
        const char* what;
        const char* text;
        bool error;
    };
    const SWay ways[] = {
        {"game_end", "var s, i; s = 0; for (i = 0; i < 3; i += 1) s += i; return s", false},
        {"runtime error", "var s; s = \"x\"; s = s - 1; return s", true},
    };
    for (const SWay& way : ways)
    {
        SCOPED_TRACE(way.what);
        auto* first = new CCode(way.text, false);
        ASSERT_TRUE(first->Compile("first run"));
        for (int32_t at : Starts(first->m_pCode))
            ASSERT_GE(VM_SetBreakpoint(first->m_pCode, at), 0) << at;
        VM_Host().pauseLoop = [] { ++g_Pauses; };
        g_Pauses = 0;
        VM_SetEvaluating(way.error);
        g_ErrorOccurred = false;
        EXPECT_EQ(RunCode(first), way.error ? "-12345" : "3");
        EXPECT_EQ(g_ErrorOccurred, way.error);
        EXPECT_GT(g_Pauses, 0);
        delete first;

        // The next run, in the same process.
        State_ResetAll();
        Code_Error_Reset();
        CCode second("var t; t = 2; t += 3; return t", false);
        ASSERT_TRUE(second.Compile("second run"));
        VMBuffer* buffer = second.m_pCode;
        const std::vector<uint8_t> original(buffer->m_pData, buffer->m_pData + buffer->m_Size);
        g_Pauses = 0;
        EXPECT_EQ(RunCode(&second), "5");
        EXPECT_EQ(g_Pauses, 0);
        EXPECT_EQ(std::vector<uint8_t>(buffer->m_pData, buffer->m_pData + buffer->m_Size), original);
        // The next run's debug server waits at its stops.
        VM_Host().pauseLoop = [] { ++g_Pauses; };
        ASSERT_GE(VM_SetBreakpoint(buffer, 0), 0);
        EXPECT_EQ(RunCode(&second), "5");
        EXPECT_EQ(g_Pauses, 1);
        EXPECT_TRUE(VM_ClearBreakpoint(buffer, 0));
        EXPECT_EQ(std::vector<uint8_t>(buffer->m_pData, buffer->m_pData + buffer->m_Size), original);
    }
}

// The debugger's view of the stopped code's locals: the ones written so far,
// with their values; another breakpoint set in the same code while it waits
// (its ops made again) leaves the locals where the run keeps them.
TEST_F(VMBreakpointTest, StopsShowTheLocalsAndABreakpointSetThenKeepsThem)
{
    CCode code("var a, b, s; a = 3; s = \"t\"; b = a * 2; return vm_probe(a, b, s)", false);
    ASSERT_TRUE(code.Compile("breakpoints"));
    static VMBuffer* s_Buffer;
    static std::vector<std::string> s_Seen;
    static int32_t s_Mul;
    s_Buffer = code.m_pCode;
    s_Seen.clear();
    std::vector<int32_t> starts = Starts(code.m_pCode);
    size_t pop = 0;  // the store of a
    while (pop < starts.size() && VM_Opcode(WordAt(s_Buffer, starts[pop])) != VM_POP)
        ++pop;
    ASSERT_LT(pop + 1, starts.size());
    s_Mul = -1;
    for (int32_t at : starts)
        if (VM_Opcode(WordAt(s_Buffer, at)) == VM_MUL)
            s_Mul = at;
    ASSERT_GT(s_Mul, starts[pop + 1]);
    ASSERT_GE(VM_SetBreakpoint(s_Buffer, starts[pop + 1]), 0);
    VM_Host().pauseLoop = [] {
        std::string seen;
        const CVariableList* locals = VM_CurrentFrame()->locals;
        for (const SVariableNode* n = locals ? locals->First() : nullptr; n; n = locals->Next(n))
            seen += std::string(Code_Variable_GetName(n->id)) + "=" + Show(n->value) + ";";
        s_Seen.push_back(seen);
        if (s_Seen.size() == 1)
            EXPECT_GE(VM_SetBreakpoint(s_Buffer, s_Mul), 0);
    };
    EXPECT_EQ(RunCode(&code), "\"3,6,\"t\"\"");
    ASSERT_EQ(s_Seen.size(), 2u);
    EXPECT_EQ(s_Seen[0], "a=3;");
    EXPECT_EQ(s_Seen[1], "s=\"t\";a=3;");
}

// The report lists the locals written so far, as a list of them would in the
// order they were first written.
TEST_F(VMDeathTest, ErrorReportListsTheLocalsInTheOrderOfAList)
{
    const char* names[] = {"rep_c", "rep_a", "rep_b"};  // in the order written
    CVariableList list;
    for (const char* name : names)
    {
        SValue one = SValue_MakeReal(1);
        list.SetVar(Code_Variable_Add(name), -1, &one);
    }
    std::string expected = "Local Variables : \n";
    for (int32_t bucket = 0; bucket < CVariableList::BUCKET_COUNT; ++bucket)
        for (const SVariableNode* n = list.FirstIn(bucket); n; n = list.NextIn(n))
            expected += std::string(Code_Variable_GetName(n->id)) + "\\([0-9]+\\) = 1\n";
    EXPECT_EXIT(RunReportingOnStderr("var rep_a, rep_b, rep_c, rep_d; rep_c = 1; rep_a = 1; rep_b = 1; return rep_d"),
                ::testing::ExitedWithCode(255), expected);
}

// Code compiled at run time has no debug records: the frames show their names.
TEST_F(VMDeathTest, ErrorReportShowsTheScriptFrames)
{
    Scripts({{"inner", "var s; s = \"x\";\nreturn s * 2"}, {"outer", "var r;\nr = inner();\nreturn r"}});
    EXPECT_EXIT(RunReportingOnStderr("return outer()"), ::testing::ExitedWithCode(255),
                "at Script.inner\n#+\n-+\nstack frame is\nScript.inner \\(line -1\\)\nScript.outer\nvmtest\n.*"
                "Local Variables : \ns\\([0-9]+\\) = \"x\"");
}
}  // namespace
