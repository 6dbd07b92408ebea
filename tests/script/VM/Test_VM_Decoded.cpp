// The VM's decoded loop against its general path: every program runs once
// as decoded (fused forms included) and once with every instruction taken
// apart from its words, and both must give the same value, errors and
// branch count. Hand-written code branches into the middle of fused forms;
// breakpoints and debugger steps stop on instructions inside them.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <unistd.h>

#include "../Compiler/CompilerTestSupport.h"
#include "core/Error/Code_Error.h"
#include "core/GameData/GameData_View.h"
#include "core/Memory/MemoryManager.h"
#include "core/Operator/MathEpsilon.h"
#include "core/Variable/CVariableList.h"
#include "core/Variable/Code_Variable.h"
#include "runtime/Instance/CInstance.h"
#include "runtime/Instance/Instance_Main.h"
#include "runtime/Object/Object_Main.h"
#include "runtime/Run/Run_State.h"
#include "script/Bytecode/Bytecode.h"
#include "script/Code/CCode.h"
#include "script/Exec/Code_Execute.h"
#include "script/VM/Exec/VM_Internal.h"
#include "script/VM/VM.h"
#include "TestSupport.h"

namespace
{
using compilertest::CompilerTest;

std::string Show(const SValue& v)
{
    return scripttest::Show(v, 17);
}

// dec_show(...): its arguments joined, so a program can return several values.
void F_DecShow(SValue* result, CInstance*, CInstance*, int32_t argc, SValue* args)
{
    SValue_SetString(result, scripttest::ShowJoined(argc, args, 17).c_str());
}

// dec_inuse(): the bound of argument slots in use, as the VM keeps it.
void F_DecInUse(SValue* result, CInstance*, CInstance*, int32_t, SValue*)
{
    SValue_SetReal(result, g_Arguments.m_InUse);
}

// dec_number(a, b, c): a * 100 + b * 10 + c for three reals, "body" for
// anything else; its number form answers only for a of 0 or more. Each side
// counts its calls.
struct SNumberCalls
{
    int32_t body = 0;
    int32_t number = 0;
};
SNumberCalls g_NumberCalls;
void F_DecNumber(SValue* result, CInstance*, CInstance*, int32_t argc, SValue* args)
{
    ++g_NumberCalls.body;
    if (argc == 3 && SValue_IsReal(&args[0]) && SValue_IsReal(&args[1]) && SValue_IsReal(&args[2]))
        SValue_SetReal(result, args[0].real * 100 + args[1].real * 10 + args[2].real);
    else
        SValue_SetString(result, "body");
}
bool N_DecNumber(double* result, const double* args)
{
    ++g_NumberCalls.number;
    if (args[0] < 0)
        return false;
    *result = args[0] * 100 + args[1] * 10 + args[2];
    return true;
}

// dec_half(a): a / 2 for a real, "body" for anything else; its number form
// answers only for a of 0 or more. Each side counts its calls.
void F_DecHalf(SValue* result, CInstance*, CInstance*, int32_t argc, SValue* args)
{
    ++g_NumberCalls.body;
    if (argc == 1 && SValue_IsReal(&args[0]))
        SValue_SetReal(result, args[0].real / 2);
    else
        SValue_SetString(result, "body");
}
bool N_DecHalf(double* result, const double* args)
{
    ++g_NumberCalls.number;
    if (args[0] < 0)
        return false;
    *result = args[0] / 2;
    return true;
}

// dec_at(text, i): the byte at position i (from 1) as a text, "" outside it
// or for no text; dec_code(text): its first byte, 0 for "", -1 for no text.
void F_DecAt(SValue* result, CInstance*, CInstance*, int32_t argc, SValue* args)
{
    const char* text = argc == 2 && SValue_IsString(&args[0]) ? SValue_AsText(&args[0]) : "";
    const double i = argc == 2 ? SValue_AsReal(&args[1]) : 0;
    const char at[2] = {i >= 1 && i <= static_cast<double>(std::strlen(text)) ? text[static_cast<size_t>(i) - 1] : '\0', '\0'};
    SValue_SetString(result, at);
}
void F_DecCode(SValue* result, CInstance*, CInstance*, int32_t argc, SValue* args)
{
    SValue_SetReal(result, argc == 1 && SValue_IsString(&args[0])
                               ? static_cast<unsigned char>(SValue_AsText(&args[0])[0])
                               : -1);
}

// dec_nested(text): runs the text as its own program and gives its result.
void F_DecNested(SValue* result, CInstance* self, CInstance* other, int32_t argc, SValue* args)
{
    SValue_SetReal(result, -1);
    if (argc != 1 || !SValue_IsString(&args[0]))
        return;
    CCode code(SValue_AsText(&args[0]), false);
    if (code.Compile("nested"))
        Code_Execute(self, other, &code, result);
}


// What a run leaves behind.
struct SOutcome
{
    std::string result;
    bool error = false;
    uint32_t branches = 0;
    bool operator==(const SOutcome& o) const
    {
        return result == o.result && error == o.error && branches == o.branches;
    }
};
[[maybe_unused]] std::ostream& operator<<(std::ostream& out, const SOutcome& o)
{
    return out << "{" << o.result << (o.error ? ", error" : "") << ", " << o.branches << " branches}";
}

enum class EPath
{
    Decoded,
    General,  // every instruction from its own words, as while the debugger steps
};

uint32_t Word(uint32_t opcode, uint32_t t1, uint32_t t2 = 0, uint32_t immediate = 0)
{
    return (opcode << 24) | (t2 << 20) | (t1 << 16) | (immediate & 0xFFFF);
}
uint32_t Jump(uint32_t opcode, int32_t words)
{
    return (opcode << 24) | (static_cast<uint32_t>(words) & 0xFFFFFF);
}
constexpr uint32_t kLocal = 0xFFF9;  // the immediate of a local (-7)
uint32_t LocalRef(int32_t id)
{
    return VM_REF_CONSTANT_INSTANCE | VM_REF_NO_INDEX | static_cast<uint32_t>(id);
}

class DecodedTest : public CompilerTest
{
protected:
    void SetUp() override
    {
        CompilerTest::SetUp();
        int32_t id;
        if (!Code_Function_Find("dec_show", &id))
            Code_Function_Add("dec_show", F_DecShow, -1);
        if (!Code_Function_Find("dec_inuse", &id))
            Code_Function_Add("dec_inuse", F_DecInUse, 0);
        if (!Code_Function_Find("dec_setarg", &id))
            Code_Function_Add("dec_setarg", scripttest::F_SetArgument, 2);
        if (!Code_Function_Find("dec_at", &id))
            Code_Function_Add("dec_at", F_DecAt, 2);
        if (!Code_Function_Find("dec_code", &id))
            Code_Function_Add("dec_code", F_DecCode, 1);
        if (!Code_Function_Find("dec_nested", &id))
            Code_Function_Add("dec_nested", F_DecNested, 1);
        if (!Code_Function_Find("dec_number", &id))
            Code_Function_Add("dec_number", F_DecNumber, 3, N_DecNumber);
        if (!Code_Function_Find("dec_half", &id))
            Code_Function_Add("dec_half", F_DecHalf, 1, N_DecHalf);
        scripttest::AddArgumentVariables();
        Math_Epsilon = 1e-05;
        VM_SetStepState(SVMStepState{});
        VM_InitBreakpoints();
        VM_Host().pauseLoop = nullptr;
        VM_Host().pumpMessages = nullptr;
    }
    void TearDown() override
    {
        VM_SetEvaluating(false);
        g_VMStepPending.on = false;
        VM_SetStepState(SVMStepState{});
        VM_Host().pauseLoop = nullptr;
        VM_Host().pumpMessages = nullptr;
        for (SValue& slot : g_Arguments)
            SValue_SetReal(&slot, 0);
        Script_Free();
        Math_Epsilon = 1e-05;
        CompilerTest::TearDown();
    }

    // Runs one way, errors raising the flag instead of ending the process.
    template <typename F>
    static SOutcome Record(EPath path, F run)
    {
        SOutcome out;
        SValue result = SValue_MakeReal(-12345);
        VM_SetEvaluating(true);
        g_ErrorOccurred = false;
        if (path == EPath::General)
            g_VMStepPending.on = true;
        uint32_t before = g_VMBranches.count;
        run(&result);
        out.branches = g_VMBranches.count - before;
        VM_SetStepState(VM_GetStepState());  // pending again only as the debugger asks
        out.error = g_ErrorOccurred;
        g_ErrorOccurred = false;
        VM_SetEvaluating(false);
        out.result = Show(result);
        SValue_Free(&result);
        return out;
    }
    static SOutcome RunCode(CCode* code, EPath path)
    {
        return Record(path, [code](SValue* result) { Code_Execute(nullptr, nullptr, code, result); });
    }
    static SOutcome Run(const std::string& text, EPath path)
    {
        CCode code(text.c_str(), false);
        if (!code.Compile("decoded"))
            return SOutcome{std::string("compile error: ") + (g_pCompileErrorText ? g_pCompileErrorText : "")};
        return RunCode(&code, path);
    }
    // Hand-written words (texts none).
    static SOutcome RunWords(const std::vector<uint32_t>& words, EPath path)
    {
        VMBuffer code(reinterpret_cast<const uint8_t*>(words.data()), static_cast<int32_t>(words.size() * 4), false);
        return Record(path, [&code](SValue* result) {
            VM_Exec("words", nullptr, nullptr, &code, result, nullptr, nullptr);
        });
    }

    // The report goes to standard output; death tests read standard error.
    static void RunFatal(const std::string& text)
    {
        std::fflush(stdout);
        dup2(STDERR_FILENO, STDOUT_FILENO);
        CCode code(text.c_str(), false);
        if (!code.Compile("decoded"))
            return;
        SValue result = SValue_MakeReal(0);
        Code_Execute(nullptr, nullptr, &code, &result);
    }

    // Scripts from source texts, indexed by position.
    void Scripts(const std::vector<std::pair<std::string, std::string>>& scripts) { m_Scripts.Load(scripts); }

    scripttest::ScriptSource m_Scripts;
};

struct SCase
{
    const char* text;
    const char* result;
};

// Both ways, and the known value.
template <typename RunFn>
void ExpectSameBothWays(const SCase* cases, size_t count, RunFn run)
{
    for (size_t k = 0; k < count; ++k)
    {
        const SCase& c = cases[k];
        SOutcome decoded = run(c.text, EPath::Decoded);
        SOutcome general = run(c.text, EPath::General);
        EXPECT_EQ(decoded, general) << c.text;
        EXPECT_EQ(decoded.result, c.result) << c.text;
        EXPECT_FALSE(decoded.error) << c.text;
    }
}

// Both ways with an error, and the same outcome.
template <typename RunFn>
void ExpectFailsTheSameBothWays(const char* const* texts, size_t count, RunFn run)
{
    for (size_t k = 0; k < count; ++k)
    {
        SOutcome decoded = run(texts[k], EPath::Decoded);
        EXPECT_TRUE(decoded.error) << texts[k];
        EXPECT_EQ(decoded, run(texts[k], EPath::General)) << texts[k];
    }
}

// Both ways and without an error, under epsilons that move values onto and
// off the switches' cases.
void ExpectSameBothWaysUnderEpsilons(const std::vector<std::string>& programs,
                                     SOutcome (*run)(const std::string&, EPath))
{
    for (double epsilon : {1e-05, 0.0, 0.25, 0.5, 0.75})
    {
        Math_Epsilon = epsilon;
        for (const std::string& program : programs)
        {
            SOutcome decoded = run(program, EPath::Decoded);
            EXPECT_EQ(decoded, run(program, EPath::General)) << epsilon << ": " << program;
            EXPECT_FALSE(decoded.error) << epsilon << ": " << program;
        }
    }
}

// A number stored to a local and, right after, the local compared with a
// constant and branched on: the store runs the test on the number it
// stored. Stores of a local's arithmetic and of a number form's result,
// tests of another local, branches into the test, under epsilons on both
// sides of the stored values.
TEST_F(DecodedTest, ALocalStoredAndTestedRightAfterGoesWhereTheGeneralPathGoes)
{
    const SCase cases[] = {
        {"var b; b = 3; b = b * 2; if (b > 5) return 1; return 0", "1"},
        {"var a, b; a = 3; b = a * 2; if (b > 6) return 1; return b", "6"},
        {"var a, b; a = 0.1; b = a * 3; if (b == 0.3) return 1; return 0", "1"},
        {"var a, b; a = 1; b = a * 2; if (a > 1) return 0; return b", "2"},
        {"var a, b; a = 5; b = 0; if (a > 2) b = a * 2; if (b > 5) return b; return 0", "10"},
        {"var i, n, b; n = 0; for (i = 0; i < 10; i += 1) { b = i * 3; if (b > 12) n += 1; } return n", "5"},
        {"var d; d = dec_number(1, 2, 3); if (d < 124) return d; return 0", "123"},
        {"var d; d = dec_number(-1, 2, 3); if (d < 0) return 1; return 0", "1"},
        {"var i, d, n; n = 0; for (i = 0; i < 5; i += 1) { d = dec_number(0, i, 1); if (d >= 21) n += d; } return n",
         "93"},
        {"var d; d = \"t\"; d = dec_number(0, 0, 1); if (d != 1) return 0; return d", "1"},
    };
    ExpectSameBothWays(cases, std::size(cases), Run);
    std::vector<std::string> programs;
    for (const SCase& c : cases)
        programs.push_back(c.text);
    programs.push_back("var a, b; a = 0.3; b = a * 2; if (b <= 0.5) return 1; if (b >= 0.75) return 2; return 3");
    programs.push_back("var a, b, n; n = 0; for (a = -1; a < 1; a += 0.125) { b = a * 1; if (b != 0) n += 1; } return n");
    ExpectSameBothWaysUnderEpsilons(programs, Run);
}

// A built-in's number form takes reals from every kind of push and the
// stack, in their order; a text argument, or a case the form declines, goes
// to the body.
TEST_F(DecodedTest, NumberFormsTakeRealsAndLeaveTheRestToTheBody)
{
    const SCase cases[] = {
        {"return dec_number(1, 2, 3)", "123"},
        {"var a, b; a = 3; b = 4; return dec_number(a + 1, b * 2, a - b)", "479"},
        {"var a, b; a = 3; b = 4; return dec_number(a + 1, b * 2, 5)", "485"},
        {"var a, b; a = 3; b = 4; return dec_number(a + 1, 2, b)", "424"},
        {"var a; a = 5; return dec_number(a, 1, 2)", "512"},
        {"var a; a = 5; return dec_number(2, 1, a)", "215"},
        {"var a, b; a = 5; b = 6; return dec_number(a, b, a)", "565"},
        {"var i, s; s = 0; for (i = 0; i < 10; i += 1) s += dec_number(i, i, 1); return s", "4960"},
        {"return dec_number(-1, 2, 3)", "-77"},
        {"var a; a = -2; return dec_number(a, 3, 0)", "-170"},
        {"var a, b; a = 7; b = 1; return dec_number(a, b * 2, b + 1)", "722"},
        {"return dec_number(\"x\", 2, 0)", "\"body\""},
        {"var t; t = \"x\"; return dec_number(1, t, 0)", "\"body\""},
        {"var t; t = \"x\"; return dec_number(t, 1, 0)", "\"body\""},
        {"var t, b; t = \"x\"; b = 1; return dec_number(t, b * 2, b)", "\"body\""},
        {"return dec_number(1, dec_number(0, 0, 3), 0)", "130"},
        {"return dec_show(dec_number(1, 2, 3), dec_number(-1, 0, 0))", "\"123,-100\""},
        // a source local holding an array, beside one on the stack
        {"var a, b; a[0] = 1; b = 2; return dec_number(a, b, b * 1)", "\"body\""},
    };
    ExpectSameBothWays(cases, std::size(cases), Run);
    // a source local never written, first or last of the sources
    const char* const unset[] = {
        "var a, u; a = 1; return dec_number(u, a, a * 2)",
        "var a, u; a = 1; return dec_number(a, u, a * 2)",
    };
    ExpectFailsTheSameBothWays(unset, std::size(unset), Run);

    // Which side ran: the form for reals; the body as well where it declines;
    // the body alone for a text, and alone on the general path.
    struct SSides
    {
        const char* text;
        EPath path;
        int32_t number, body;
    } sides[] = {
        {"return dec_number(1, 2, 3)", EPath::Decoded, 1, 0},
        {"var a, b; a = 3; b = 4; return dec_number(a + 1, b * 2, a - b)", EPath::Decoded, 1, 0},
        {"return dec_number(-1, 2, 3)", EPath::Decoded, 1, 1},
        {"var t; t = \"x\"; return dec_number(1, t, 0)", EPath::Decoded, 0, 1},
        {"return dec_number(1, 2, 3)", EPath::General, 0, 1},
    };
    for (const SSides& c : sides)
    {
        g_NumberCalls = {};
        Run(c.text, c.path);
        EXPECT_EQ(g_NumberCalls.number, c.number) << c.text;
        EXPECT_EQ(g_NumberCalls.body, c.body) << c.text;
    }
}

// A number form whose sources are all locals reads them in a row: every
// count of them, with and without arguments on the stack, in a loop that
// changes them; a local that is unset (first, in the middle, last, or no
// local written at all), a text, an array, or a case the form declines
// goes the body's way with the body's result or error.
TEST_F(DecodedTest, NumberFormsOfLocalsOnlyLeaveTheRestToTheBody)
{
    const SCase cases[] = {
        {"var a, b, c; a = 1; b = 2; c = 3; return dec_number(a, b, c)", "123"},
        {"var a, b; a = 4; b = 5; return dec_number(a, b, b * 2)", "460"},
        {"var a, b; a = 4; b = 5; return dec_number(b, a, a)", "544"},
        {"var i, j, s; s = 0; for (i = 0; i < 4; i += 1) for (j = 0; j < 3; j += 1) s += dec_number(i, j, i); return s", "1938"},
        {"var i, j, n; n = 0; j = 2; for (i = 0; i < 5; i += 1) if (dec_number(j, i, j) < 230) n += 1; return n", "3"},
        {"var a, b, c; a = -1; b = 2; c = 3; return dec_number(a, b, c)", "-77"},
        {"var a, b, c; a = 1; b = \"t\"; c = 3; return dec_number(a, b, c)", "\"body\""},
        {"var a, b, c; a = \"t\"; b = 2; c = 3; return dec_number(a, b, c)", "\"body\""},
        {"var a, b, c; a = 1; b = 2; c[0] = 3; return dec_number(a, b, c)", "\"body\""},
        {"var a, b; a = 1; b[1] = 2; return dec_number(a, b, a * 2)", "\"body\""},
        {"var a, b, i, x; a = 1; for (i = 0; i < 3; i += 1) { if (i == 1) b = \"t\"; else b = i; x[i] = dec_number(a, b, a); } return dec_show(x[0], x[1], x[2])", "\"101,\"body\",121\""},
    };
    ExpectSameBothWays(cases, std::size(cases), Run);
    const char* const unset[] = {
        "var a, b, u; a = 1; b = 2; return dec_number(u, a, b)",
        "var a, b, u; a = 1; b = 2; return dec_number(a, u, b)",
        "var a, b, u; a = 1; b = 2; return dec_number(a, b, u)",
        "var u, v, w; return dec_number(u, v, w)",
        "var a, u; a = 1; return dec_number(a, u, a * 2)",
    };
    ExpectFailsTheSameBothWays(unset, std::size(unset), Run);
    g_NumberCalls = {};
    Run("var a, b, c; a = 1; b = 2; c = 3; return dec_number(a, b, c)", EPath::Decoded);
    EXPECT_EQ(g_NumberCalls.number, 1);
    EXPECT_EQ(g_NumberCalls.body, 0);
}

// A number form of one argument given a local: the local's real straight
// into the form, its result pushed, stored, tested as a loop's bound, added
// or dropped; a real the form declines, a text, an array or an unset local
// goes the body's way with the body's result or error.
TEST_F(DecodedTest, NumberFormsOfOneLocalLeaveTheRestToTheBody)
{
    const SCase cases[] = {
        {"var a; a = 5; return dec_half(a)", "2.5"},
        {"var a, r; a = 6; r = dec_half(a); return r", "3"},
        {"var a, i, n; a = 7; n = 0; for (i = 0; i < dec_half(a); i += 1) n += 1; return n", "4"},
        {"var a, i, n; a = 8; n = 0; i = 0; while (dec_half(a) > i) { i += 1; n += 10; } return n", "40"},
        {"var a, i, r; r = 0; for (i = 0; i < 4; i += 1) { a = i * 2; r += dec_half(a); } return r", "6"},
        {"var a; a = 2; dec_half(a); return a", "2"},
        {"var a, b; a = 4; b = 1; return dec_show(dec_half(a) + b, b - dec_half(a), dec_half(a) * 3)", "\"3,-1,6\""},
        {"var a; a = -4; return dec_half(a)", "-2"},
        {"var a, i, n; a = -4; n = 0; for (i = -5; i < dec_half(a); i += 1) n += 1; return n", "3"},
        {"var a; a = \"t\"; return dec_half(a)", "\"body\""},
        {"var a; a[0] = 1; return dec_half(a)", "\"body\""},
        {"var a, i, x; for (i = 0; i < 3; i += 1) { if (i == 1) a = \"t\"; else a = i - 1; x[i] = dec_half(a); } return dec_show(x[0], x[1], x[2])", "\"-0.5,\"body\",0.5\""},
    };
    ExpectSameBothWays(cases, std::size(cases), Run);
    const char* const unset[] = {
        "var a, u; a = 1; return dec_half(u)",
        "var a, u, i; a = 1; for (i = 0; i < dec_half(u); i += 1) a += 1; return a",
    };
    ExpectFailsTheSameBothWays(unset, std::size(unset), Run);
    // The form answers alone; the body runs for what it declines.
    g_NumberCalls = {};
    Run("var a; a = 5; return dec_half(a)", EPath::Decoded);
    EXPECT_EQ(g_NumberCalls.number, 1);
    EXPECT_EQ(g_NumberCalls.body, 0);
    g_NumberCalls = {};
    Run("var a; a = -5; return dec_half(a)", EPath::Decoded);
    EXPECT_EQ(g_NumberCalls.body, 1);
}

// An element read, or a number form's result, taken as a flag or compared
// with a constant by the op it feeds (and the branch, or the && || ^^ with
// the flag below it), or stored to a local: reals near the flag's edge and
// near the constant, both indices, other holders, and results stored over
// texts and arrays.
TEST_F(DecodedTest, ElementsAndNumberResultsTakenAsFlagsOrStored)
{
    const SCase cases[] = {
        {"var a, i, n; a[0] = 0; a[1] = 0.5; a[2] = 0.500001; a[3] = -1; a[4] = 2; n = 0; for (i = 0; i < 5; i += 1) if (a[i]) n += 1 << i; return n", "20"},
        {"var a, i, n; a[0] = 0; a[1] = 0.5; a[2] = 0.500001; a[3] = -1; a[4] = 2; n = 0; for (i = 0; i < 5; i += 1) if (!a[i]) n += 1 << i; return n", "11"},
        {"var a, i, f, g; a[3] = 1; i = 2; f = a[i + 1]; g = !a[i]; return dec_show(f, g, !a[i + 1] + 5)", "\"1,1,5\""},
        {"var a, b, i, n; for (i = 0; i < 6; i += 1) { a[i] = i mod 2; b[i] = i mod 3; } n = 0; for (i = 0; i < 6; i += 1) { if (!a[i] && b[i] == 0) n += 1; if (a[i] || b[i] == 2) n += 10; if (a[i] ^^ b[i] >= 1) n += 100; } return n", "341"},
        {"var g, x, y, n; for (x = 0; x < 4; x += 1) for (y = 0; y < 3; y += 1) g[x, y] = (x + y) mod 3; n = 0; for (x = 1; x < 4; x += 1) for (y = 1; y < 3; y += 1) { if (!g[x - 1, y]) n += 1; if (g[x, y - 1] == 2) n += 10; if (g[x, y] != 0 && !g[x - 1, y - 1]) n += 100; } return n", "222"},
        {"var a, i, n; a[0] = 1.0000001; a[1] = 0.999; a[2] = -1; i = 0; n = 0; if (a[i] == 1) n += 1; if (a[i + 1] >= 1) n += 2; if (a[i + 2] == -1) n += 4; if (a[i + 1] < 1) n += 8; return n", "13"},
        {"var a, i, f; a[0] = 3; i = 0; f = (a[i] == 3) * 2 + (a[i] > 5); return f", "2"},
        {"var a, i, n; a[0] = \"u\"; a[1] = \"t\"; n = 0; for (i = 0; i < 2; i += 1) if (a[i] == \"t\") n += 1 + i; return n", "2"},
        {"var a, i, s, n; a[0] = 2; a[1] = 3.0000001; a[2] = 4; s = 3; n = 0; for (i = 0; i < 3; i += 1) { if (a[i] < s) n += 1; if (a[i] == s) n += 10; if (a[i] != s && a[i] > 1) n += 100; } return n", "211"},
        {"var g, x, y, n, t; for (x = 0; x < 3; x += 1) for (y = 0; y < 3; y += 1) g[x, y] = x * y; n = 0; t = 2; for (x = 0; x < 3; x += 1) for (y = 0; y < 3; y += 1) { if (g[x, y] >= t) n += 1; if (t + 0 == g[x, y] || t * 2 <= g[y, x]) n += 10; } return n", "33"},
        {"var a, i, t, n; a[0] = \"y\"; a[1] = \"x\"; t = \"x\"; n = 0; for (i = 0; i < 2; i += 1) if (a[i] == t) n += 1; return n", "1"},
        {"var a, b, g, i, s, n; for (i = 0; i < 4; i += 1) { a[i] = i; g[i, 1] = i; } b = a; s = 0; for (i = 0; i < 4; i += 1) { a[i] += 2; a[i] -= 0.5; a[i] *= 3; g[i, 1] += 1; n = g[i, 1]; s += a[i] + n * 100; } return dec_show(s, a[1], b[1], n)", "\"1036,7.5,7.5,4\""},
        {"var a, c, i; a[0] = \"t\"; a[1] = 1; c = a; i = 0; a[i] += \"u\"; c[i + 1] += 1; return dec_show(a[0], a[1], c[1])", "\"\"tu\",1,2\""},
        {"var i, n; global.g[2] = 0; global.g[1] = 1; n = 0; for (i = 0; i < 3; i += 1) if (!global.g[i] && global.g[i] == 0) n += i; return n", "2"},
        // number forms' results stored to locals (over texts and arrays),
        // taken as flags, compared with a constant
        {"var r; r = dec_number(1, 2, 3); return r", "123"},
        {"var r; r = \"t\"; r = dec_number(0, 4, 5); return r", "45"},
        {"var r; r[0] = 7; r = dec_number(0, 0, 8); return r", "8"},
        {"var r; r = \"t\"; r = dec_number(-1, 0, 0); return r", "-100"},
        {"var k, n; n = 0; for (k = 0; k < 3; k += 1) if (dec_number(0, 0, k)) n += 1; return n", "2"},
        {"var k, n; n = 0; for (k = 0; k < 3; k += 1) if (!dec_number(0, 0, k)) n += 1; return n", "1"},
        {"var k, n; n = 0; k = 0; while (dec_number(0, 0, k) != 3) k += 1; return k", "3"},
        {"var k, n; n = 0; for (k = 0; k < 4; k += 1) if (dec_number(0, 0, k) >= 2 && dec_number(0, 0, k) < 3) n += 1; return n", "1"},
        {"var k, f; k = 2; f = (dec_number(0, 0, k) == 2) + !dec_number(0, 0, 0); return f", "2"},
        {"var k; k = 0.5; if (dec_number(0, 0, k)) return 1; return 0", "0"},
        {"var k, m, n; m = 2; n = 0; for (k = 0; k < 4; k += 1) { if (dec_number(0, 0, k) < m) n += 1; if (dec_number(0, 0, k) != m && m > 0) n += 10; if (m * 1 == dec_number(0, 0, k)) n += 100; } return n", "132"},
        {"return dec_number(0, 1, 2) > argument0", "1"},

    };
    ExpectSameBothWays(cases, std::size(cases), Run);
}

// A number form's result, or an element read, joined with the real below
// it by the op it feeds: added, taken away or multiplied in that slot,
// compared at the tolerance and branched on, or stored to a local (over a
// text or an array); a text below, a form that declines, and a division by
// zero go the ops' own way, with their errors. A store or a test under a
// switch's value (a real or a text below that no op joins) stores or tests
// the number alone.
TEST_F(DecodedTest, NumberResultsJoinedWithTheRealBelow)
{
    const SCase cases[] = {
        {"var a; a = 5; return dec_show(a + dec_number(0, 1, 2), a - dec_number(0, 1, 2), a * dec_number(0, 1, 2))", "\"17,-7,60\""},
        {"return dec_number(0, 0, 1) + dec_number(0, 2, 0) * dec_number(0, 0, 3)", "61"},
        {"var k, s; s = 0; for (k = 0; k < 4; k += 1) s += dec_number(0, k, 1); return s", "64"},
        {"var k, s; s = 100; for (k = 1; k < 4; k += 1) { s -= dec_number(0, 0, k); s *= dec_number(0, 0, k); } return s", "573"},
        {"var k, s; s = 64; for (k = 1; k < 3; k += 1) s /= dec_number(0, 0, k * 2); return s", "8"},
        {"var s, t; s = 17; t = 5; s = s mod dec_number(0, 0, t); return s", "2"},
        {"var s, t; s[0] = 1; t = 2; s = t + dec_number(0, 0, 1); return s", "3"},
        {"var s, t; s = \"x\"; t = 2; s = t - dec_number(0, 0, 1); return s", "1"},
        {"var s, t; t = 2; s = t * dec_number(-1, 0, 0); return s", "-200"},
        {"var k, n; n = 0; for (k = 0; k < dec_number(0, 0, 3); k += 1) n += 1; return n", "3"},
        {"var x, n; x = 2.9999999; n = 0; if (x < dec_number(0, 0, 3)) n += 1; if (x <= dec_number(0, 0, 3)) n += 2; if (x == dec_number(0, 0, 3)) n += 4; if (x != dec_number(0, 0, 3)) n += 8; if (x >= dec_number(0, 0, 3)) n += 16; if (x > dec_number(0, 0, 3)) n += 32; return n", "22"},
        {"var x, n; x = 2.99; n = 0; if (x < dec_number(0, 0, 3)) n += 1; if (x <= dec_number(0, 0, 3)) n += 2; if (x == dec_number(0, 0, 3)) n += 4; if (x != dec_number(0, 0, 3)) n += 8; if (x >= dec_number(0, 0, 3)) n += 16; if (x > dec_number(0, 0, 3)) n += 32; return n", "11"},
        {"var x, n; x = 5; n = 0; while (x > dec_number(0, 0, 1)) { x -= 1; n += 1; } return n", "4"},
        {"return argument0 + dec_number(0, 0, 2)", "2"},
        {"var k, r, n; n = 0; for (k = 0; k < 3; k += 1) switch (k) { case 1: r = dec_number(0, 0, k); if (dec_number(0, 0, k) == 1) n += 10 * r; break; default: r = dec_number(0, 1, k); n += r; } return n", "32"},
        {"var k, n; n = 0; for (k = 0; k < 4; k += 1) switch (k mod 2) { case 0: if (dec_number(0, 0, k)) n += 1; break; default: if (!dec_number(0, 0, k - 1)) n += 10; } return n", "11"},
        {"var r, n; n = 1; switch (\"a\") { case \"a\": r = dec_number(0, 0, 5); n = r * dec_number(0, 0, 2); } return dec_show(r, n)", "\"5,10\""},
        {"var a, i, s, n; for (i = 0; i < 4; i += 1) a[i] = i * 3; s = 1; n = 0; for (i = 0; i < 4; i += 1) { s = s + a[i]; s *= 1; if (i * 2 < a[i]) n += 1; } return dec_show(s, n, a[1] * a[2] - a[3])", "\"19,3,9\""},
    };
    ExpectSameBothWays(cases, std::size(cases), Run);

    const char* failing[] = {
        "var s; s = 1; s /= dec_number(0, 0, 0)",
        "var s, t; s = 1; t = 0; s = s mod dec_number(0, 0, t)",
        "var t; t = \"x\"; return t - dec_number(0, 0, 1)",
        "var t; t = \"x\"; if (t < dec_number(0, 0, 1)) return 1",
        "var s; s = 1; s += dec_number(\"x\", 0, 0)",
    };
    ExpectFailsTheSameBothWays(failing, std::size(failing), Run);
}

// An element read or a number form's result taken through a constant's
// arithmetic before the op that takes it: stored, joined with the real
// below, compared, or pushed for anything else (a call's argument, a
// second constant, a return); a text element or a text below goes the
// ops' own way, with their errors.
TEST_F(DecodedTest, NumberResultsSteppedByAConstantBeforeTheirUse)
{
    const SCase cases[] = {
        {"var a, i, v, s; for (i = 0; i < 4; i += 1) a[i] = i * 1.5; s = 0; for (i = 0; i < 4; i += 1) { v = a[i] * 0.5; s += v; v = a[i] + 2; s += v * 10; v = a[i] - 0.25; s += v * 100; } return dec_show(s, v)", "\"974.5,4.25\""},
        {"var a, i, t, s, n; for (i = 0; i < 4; i += 1) a[i] = i; t = 10; s = 0; n = 0; for (i = 0; i < 4; i += 1) { s = t + a[i] * 0.5; s = s - a[i] * 2; s *= a[i] + 1; if (a[i] * 2 > 3) n += 1; if (a[i] - 1 == 1) n += 10; if (a[i] + 0.5 < t) n += 100; } return dec_show(s, n)", "\"22,412\""},
        {"var a, i, f, r; a[0] = 1.5; i = 0; f = (a[i] * 2 == 3) + !(a[i] - 1.5); r = a[i] * 2 * 3 + a[i] * 2 - 1; return dec_show(f, r, dec_number(0, 0, a[i] * 2))", "\"2,11,3\""},
        {"var a, i; a[0] = 0.25; i = 0; return a[i] * 4", "1"},
        {"var g, x, y, s; for (x = 0; x < 3; x += 1) for (y = 0; y < 3; y += 1) g[x, y] = x + y * 10; s = 0; for (x = 0; x < 3; x += 1) for (y = 0; y < 3; y += 1) s += g[x, y] * 0.5; return s", "49.5"},
        {"var i, s; global.ga[0] = 2; global.ga[1] = 3; s = 0; for (i = 0; i < 2; i += 1) s += global.ga[i] * 0.5 + 1; return s", "4.5"},
        {"var k, r, s; s = 0; for (k = 0; k < 3; k += 1) { r = dec_number(0, 0, k) * 0.5; s += r; if (dec_number(0, 0, k) - 1 == 0) s += 100; s = s + dec_number(0, k, 0) * 2; } return s", "161.5"},
        {"var a, v; a[0] = 4; v = \"t\"; v = a[0] * 0.5; return v", "2"},
        {"var a, v; a[0] = 4; v[0] = 1; v = a[0] + 1; return v", "5"},
        // a[i] op= k stored back in place: a shared array, a local's array
        // read before it was claimed, an own and a global variable's
        {"var a, b, i; a[0] = 1; a[1] = 2; b = a; for (i = 0; i < 2; i += 1) { a[i] += 0.5; b[i] *= 2; } return dec_show(a[0], a[1], b[0], b[1])", "\"1.5,2.5,3,4\""},
        {"var a, b, i; a[0] = 1; a[1] = 2; b = a; a = 0; for (i = 0; i < 2; i += 1) b[i] -= 0.25; return dec_show(b[0], b[1], a)", "\"0.75,1.75,0\""},
        {"var i; global.gb[0] = 1; global.gb[1] = 2; for (i = 0; i < 2; i += 1) global.gb[i] *= 3; return global.gb[0] + global.gb[1]", "9"},
        // the store after the step goes to another element or array
        {"var a, b, i, j; for (i = 0; i < 4; i += 1) { a[i] = i; b[i] = 0; } j = 3; for (i = 0; i < 3; i += 1) { a[i + 1] = a[i] + 1; b[i] = a[i] * 2; a[j] = a[i] - 0.5; } return dec_show(a[0], a[1], a[2], a[3], b[0], b[1], b[2])", "\"0,1,2,1.5,0,2,4\""},
        {"var g, x; for (x = 0; x < 3; x += 1) { g[x, 0] = x; g[x, 1] = 0; } for (x = 0; x < 3; x += 1) g[x, 1] = g[x, 0] + 10; return g[0, 1] + g[1, 1] * 10 + g[2, 1] * 100 + g[2, 0]", "1322"},
        // a two-index element of a local's array stepped in place: at
        // fractions that truncate to it, and in an array the local shares
        {"var g, x, y; g[0, 0] = 3; g[1, 2] = 5; x = -0.5; y = -0.9; g[x, y] += 5; x = 1.9; y = 2.5; g[x, y] *= 3; return dec_show(g[0, 0], g[1, 2])", "\"8,15\""},
        {"var g, h, x, y; g[1, 1] = 1; h = g; x = 1; y = 1; h[x, y] += 5; g[x, y] -= 0.5; return dec_show(g[1, 1], h[1, 1])", "\"0.5,6\""},
    };
    ExpectSameBothWays(cases, std::size(cases), Run);

    const char* failing[] = {
        "var a, i; a[0] = \"t\"; i = 0; return a[i] * 0.5",
        "var a, i, v; a[0] = \"t\"; i = 0; v = a[i] - 1",
        "var a, i, t, s; a[0] = 1; i = 0; t = \"x\"; s = t + a[i] * 2",
        "var a, i; a[0] = 1; i = -1; a[i] += 0.5",
        "var a, i; a[0] = 1; i = 3; a[i] *= 2",
        "var a, i; a[0] = \"t\"; i = 0; a[i] -= 1",
        "var a, i; i = 0; a[i] += 1",
    };
    ExpectFailsTheSameBothWays(failing, std::size(failing), Run);
}

// A built-in's result handed to the call of a one-argument built-in right
// after it: characters at, before and past the ends, a first argument that
// is no text; the second's number stored over a text and an array, or
// pushed, its text returned; a number handed on; a chain of three; the
// first call from pushes, from a local first argument and alone.
TEST_F(DecodedTest, BuiltInResultsHandedToTheNextBuiltIn)
{
    const SCase cases[] = {
        {"var s, i, n; s = \"a(1)\"; n = 0; for (i = 0; i <= 5; i += 1) n += dec_code(dec_at(s, i)) * (i + 1); return n", "715"},
        {"var s, i, c, n; s = \"ab\"; n = 0; for (i = 1; i <= 3; i += 1) { c = dec_code(dec_at(s, i)); n = n * 1000 + c; } return n", "97098000"},
        {"var s, i, n; s = \"09\"; n = 0; for (i = 0; i < 3; i += 1) n = n * 100 + dec_code(dec_at(s, i + 1)); return n", "485700"},
        {"var c; c = \"t\"; c = dec_code(dec_at(\"xy\", 2)); return c", "121"},
        {"var c, d; c[0] = 1; d = c; c = dec_code(dec_at(\"xy\", 1)); return dec_show(c, d[0])", "\"120,1\""},
        {"var s, i; s = 5; i = 1; return dec_code(dec_at(s, i))", "0"},
        {"var s, i, t; s = \"abc\"; i = 2; t = dec_show(dec_at(s, i)); return t + dec_show(dec_at(s, 3))", "\"\"b\"\"c\"\""},
        {"var s; s = \"q\"; return dec_show(dec_code(s))", "\"113\""},
        {"var s, i; s = \"abc\"; i = 3; return dec_show(dec_code(dec_at(s, i)))", "\"99\""},
        {"var s, n; s = \"xyz\"; n = dec_code(dec_code(s)); return n", "-1"},
    };
    ExpectSameBothWays(cases, std::size(cases), Run);
}

// An element read compared with the element read right after it and
// branched on, or stored to an element, or taken by arithmetic stored to a
// local: every comparison near the tolerance, both senses of the branch,
// 1-D and 2-D sides, long arrays past a row, and stores that grow, share,
// land on texts or on no array, which the ops apart handle.
TEST_F(DecodedTest, ElementsComparedWithOrStoredToElements)
{
    const SCase cases[] = {
        {"var a, i, j, t, n; a[0] = 3; a[1] = 1.000001; a[2] = 2; a[3] = 1; a[4] = 5; a[5] = 2.0000001; n = 6; "
         "for (i = 0; i < n - 1; i += 1) for (j = 0; j < n - 1 - i; j += 1) if (a[j] > a[j + 1]) { t = a[j]; "
         "a[j] = a[j + 1]; a[j + 1] = t; } return dec_show(a[0] * 1000000, a[1], a[2], a[3] * 10000000, a[4], a[5])",
         "\"1000000.9999999999,1,2,20000001,3,5\""},
        {"var a, i, n; a[0] = 1; a[1] = 2; a[2] = 2.000001; a[3] = 1.9; n = 0; for (i = 0; i < 3; i += 1) { "
         "if (a[i] < a[i + 1]) n += 1; if (a[i] <= a[i + 1]) n += 10; if (a[i] == a[i + 1]) n += 100; "
         "if (a[i] != a[i + 1]) n += 1000; if (a[i] >= a[i + 1]) n += 10000; if (a[i] > a[i + 1]) n += 100000; } "
         "return n",
         "122121"},
        {"var a, i; a[0] = 1; a[1] = 2; a[2] = 3; a[3] = 3; a[4] = 0; i = 0; while (a[i] < a[i + 1]) i += 1; "
         "return i",
         "2"},
        {"var a, b, i, n; for (i = 0; i < 4; i += 1) { a[i] = i; b[i] = 3 - i; } n = 0; for (i = 0; i < 4; i += 1) "
         "if (a[i] >= b[i]) n += 1 << i; return n",
         "12"},
        {"var g, a, i, j, n; for (i = 0; i < 3; i += 1) for (j = 0; j < 3; j += 1) g[i, j] = i * j; a[0] = 1; "
         "a[1] = 2; a[2] = 3; n = 0; for (i = 0; i < 3; i += 1) for (j = 0; j < 3; j += 1) if (g[i, j] < a[j]) n += 1; "
         "return n",
         "7"},
        {"var a, i, n; a[40000] = 5; a[39999] = 6; a[1] = 5.000001; i = 1; n = 0; if (a[39999] > a[40000]) n += 1; "
         "if (a[i] == a[40000]) n += 10; if (a[i + 39998] > a[i]) n += 100; return n",
         "111"},
        // stored across: in place, growing, from the same array, 2-D
        {"var a, b, i; for (i = 0; i < 5; i += 1) a[i] = i * i; b[0] = 0; for (i = 0; i < 4; i += 1) "
         "b[i] = a[i + 1]; return dec_show(b[0], b[3], b[i - 1])",
         "\"1,16,16\""},
        {"var a, i; a[0] = 7; for (i = 1; i < 3000; i += 1) a[i] = a[i - 1]; return dec_show(a[2999], a[1500])",
         "\"7,7\""},
        {"var g, h, a, i, j; a[0] = 4; a[1] = 5; for (i = 0; i < 2; i += 1) for (j = 0; j < 2; j += 1) { "
         "g[i, j] = a[j]; h[i, j] = g[i, j]; } a[1] = h[1, 0]; return dec_show(g[1, 1], h[1, 1], h[0, 0], a[1])",
         "\"5,5,4,4\""},
        {"var a, i; a[0] = 3; a[32000] = 0; i = 0; a[i + 32001] = a[i]; a[i + 32000] = a[i + 32001]; "
         "return dec_show(a[32000], a[32001])",
         "\"3,3\""},
        // stored where the store's own op decides: shared, a text there, no
        // array yet, a number held, a new row
        {"var a, b, c, i; a[0] = 1; a[1] = 2; b[0] = 9; c = b; i = 0; b[i] = a[i + 1]; c[i] = a[i]; "
         "return dec_show(b[0], c[0])",
         "\"2,1\""},
        {"var a, b, i; a[0] = 1; b[0] = \"t\"; i = 0; b[i] = a[i]; b[i + 1] = b[i]; return dec_show(b[0], b[1])",
         "\"1,1\""},
        {"var a, b, d, i; a[0] = 6; d = 5; i = 0; b[i] = a[i]; d[i + 1] = a[i]; return dec_show(b[0], d[0], d[1])",
         "\"6,0,6\""},
        {"var a, g, i; a[0] = 2; g[0, 0] = 1; i = 0; g[i + 2, i] = a[i]; return dec_show(g[2, 0], g[0, 0])",
         "\"2,1\""},
        {"var a, b, i; a[0] = \"s\"; a[1] = 1; i = 0; b[i] = a[i]; b[i + 1] = a[i + 1]; if (a[i] == b[i]) "
         "return dec_show(b[0], b[1]); return 0",
         "\"\"s\",1\""},
        {"var a, b, i; a[0] = 3; b = 2; i = 0; if (a[i] > b[i]) return 1; return 0", "1"},
        // two elements read in place, or one stored to the other, of a
        // local's and a global's arrays; an index past the first row, a
        // fraction, the same element, a shared array, a text stored over
        {"var a, i, n; global.g[0] = 2; global.g[1] = 1; a[0] = 2; a[1] = 1.5; n = 0; i = 0; "
         "if (global.g[i] > a[i + 1]) n += 1; if (a[i] == global.g[i]) n += 10; if (a[i] < global.g[i + 1]) "
         "n += 100; if (a[i + 0.9] >= a[i + 1.9]) n += 1000; if (a[i] != a[i]) n += 10000; return n",
         "1011"},
        {"var a, b, i; a[0] = 1; a[1] = 2; global.g[0] = 5; i = 0; global.g[i + 1] = a[i]; a[i + 2] = global.g[i]; "
         "b = a; b[i] = a[i + 1]; a[i + 1] = a[i + 1]; a[i + 40000] = 4; a[i + 40001] = a[i + 40000]; "
         "a[i + 40000] = a[i]; return dec_show(global.g[1], a[2], b[0], a[0], a[1], a[40001], a[40000])",
         "\"1,5,2,1,2,4,1\""},
        {"var a, i, t; for (i = 0; i < 6; i += 1) a[i] = (i * 5) mod 6; for (i = 0; i < 5; i += 1) "
         "if (a[i] > a[i + 1]) { t = a[i]; a[i] = a[i + 1]; a[i + 1] = t; } a[1] = \"x\"; i = 0; a[i + 1] = a[i + 2]; "
         "return dec_show(a[0], a[1], a[2], a[3], a[4], a[5])",
         "\"0,3,3,2,1,5\""},
        // a text copied over a number, over a text, onto itself, to a new
        // last element, into a shared array; a number over a text
        {"var a, b, i; a[0] = \"p\"; a[1] = 2; a[2] = \"q\"; i = 0; a[i + 1] = a[i]; a[i + 2] = a[i + 1]; "
         "a[i] = a[i]; a[i + 3] = a[i + 2]; b = a; b[i] = a[i + 4 - 3]; a[i + 2] = 5; b[i + 1] = a[i + 2]; "
         "a[i + 1] = b[i]; return dec_show(a[0], a[1], a[2], a[3], b[0], b[1], b[2])",
         "\"\"p\",\"p\",5,\"p\",\"p\",5,\"p\"\""},
        // a local stored to an element and an element to a local: a shared
        // array, a local holding a text, an index past the first row
        {"var a, b, i, t, s; a[0] = 1; a[1] = 2; b = a; i = 0; t = 5; b[i + 1] = t; s = \"x\"; s = a[i + 1]; "
         "t = b[i]; a[i + 32001] = t; t = a[i + 32001]; return dec_show(a[1], b[1], s, t, a[32001])",
         "\"2,5,2,1,1\""},
        // an element compared with a local on its right or the number below
        // it, each comparison at and past the tolerance's edges
        {"var a, i, p, n; a[0] = -0.00001; a[1] = 0; a[2] = 0.00001; a[3] = 0.000011; a[4] = -0.000011; p = 0; "
         "n = 0; for (i = 0; i < 5; i += 1) { if (a[i] < p) n += 1; if (a[i] <= p) n += 10; if (a[i] == p) n += 100; "
         "if (a[i] != p) n += 1000; if (a[i] >= p) n += 10000; if (a[i] > p) n += 100000; } return n",
         "142141"},
        {"var a, i, p, n; a[0] = -0.00001; a[1] = 0; a[2] = 0.00001; a[3] = 0.000011; a[4] = -0.000011; p = 0; "
         "n = 0; for (i = 0; i < 5; i += 1) { if (p + 0 < a[i]) n += 1; if (p + 0 <= a[i]) n += 10; "
         "if (p + 0 == a[i]) n += 100; if (p + 0 != a[i]) n += 1000; if (p + 0 >= a[i]) n += 10000; "
         "if (p + 0 > a[i]) n += 100000; } return n",
         "142141"},
        // an element on the right of arithmetic whose result is stored to a
        // local: over a number, a text, nothing yet, or an array (which the
        // pop's own op takes)
        {"var a, i, s; for (i = 0; i < 40; i += 1) a[i + 32000] = i; s = 0; for (i = 0; i < 40; i += 1) "
         "s += a[i + 32000]; return s",
         "780"},
        {"var a, s, t, u, w; a[0] = 2; a[1] = 0.5; t = 3; s = \"x\"; s = t - a[0]; u = t * a[1]; w[0] = 1; "
         "w = u / a[1]; return dec_show(s, u, w)",
         "\"1,1.5,3\""},
        {"var g, i, j, n; for (i = 0; i < 3; i += 1) for (j = 0; j < 3; j += 1) g[i, j] = i + j * 10; n = 0; "
         "for (i = 0; i < 2; i += 1) for (j = 0; j < 2; j += 1) n = g[i, j] + g[i + 1, j + 1] - g[i, j + 1]; "
         "global.h[0] = 4; n *= global.h[0]; return n",
         "48"},
    };
    ExpectSameBothWays(cases, std::size(cases), Run);
    const char* failing[] = {
        "var a, i; a[0] = 1; a[1] = \"t\"; i = 0; if (a[i] < a[i + 1]) return 1",
        "var a, i; a[0] = 1; i = 0; if (a[i] < a[i + 1]) return 1",
        "var a, i; a[0] = 1; i = -1; if (a[0] < a[i]) return 1",
        "var a, b, i; a[0] = 1; b[0] = 1; i = -1; b[i] = a[0]",
        "var a, b, i; a[0] = 1; i = 0; b[i] = a[i + 1]",
        "var a, s, i; a[0] = \"t\"; s = 1; i = 0; s += a[i]",
        "var a, s, i; a[0] = 1; s = 1; i = 3; s -= a[i]",
        "var a, i; a[0] = 1; a[1] = 2; i = 0; a[i + 1] = a[i + 2]",
        "var a, i; a[0] = 1; a[1] = 2; i = 1; if (a[i] > a[i - 2]) return 1",
    };
    ExpectFailsTheSameBothWays(failing, std::size(failing), Run);
}

// Element indices read from locals at the edges of their conversion to a
// whole number: fractions (toward zero, from either side), 1-D indices past
// the first rows, a column past its row or below 0 that runs into the next
// or the last row, and indices out of range, which both ways report.
TEST_F(DecodedTest, ElementIndicesAtTheEdgesOfTheirConversion)
{
    const SCase cases[] = {
        {"var a, i, f, g; for (i = 0; i < 4; i += 1) a[i] = i * 10 + 1; f = 2.9; g = -0.5; "
         "return dec_show(a[f], a[g], a[f + 1], a[g + 1], a[f - 2])",
         "\"21,1,31,1,1\""},
        {"var a, i, g; a[3] = 0; g = -0.9; a[g] = 7; i = 0.5; a[i + 2] = 8; return dec_show(a[0], a[2])", "\"7,8\""},
        {"var a, i, n; n = 64005; a[n] = 3; n -= 32000; a[n] = 2; i = 5; "
         "return dec_show(a[i + 64000], a[2, 5], a[1, 5], a[i + 32000], a[n + 32000], a[n])",
         "\"3,3,2,2,3,2\""},
        {"var a, i, s; for (i = 0; i < 70000; i += 1) a[i] = i; s = 0; for (i = 31990; i < 32010; i += 1) s += a[i]; "
         "return dec_show(s, a[i + 37989], a[69999], a[2, 5999])",
         "\"639990,69999,69999,69999\""},
        {"var g, i, j, k; g[1, 1] = 4; g[0, 31999] = 6; g[1, 0] = 5; i = 0; j = 32001; k = -0.5; "
         "return dec_show(g[i, j], g[j - 32000, i + 1], g[i + 1, j - 32002], g[i + 1, k], g[k + 1, j - 2])",
         "\"4,4,6,5,6\""},
        {"var g, i, j, k; g[1, 0] = 5; g[1, 1] = 9; i = 1.7; j = 0.9; k = -0.5; "
         "return dec_show(g[i, j], g[i, k], g[i, j + 1], g[k + 2, j + 1])",
         "\"5,5,9,9\""},
        {"var g, i, j; i = 1.5; j = 31999.5; g[i, j] = 3; g[i, j - 31999] = 1; "
         "return dec_show(g[1, 31999], g[1, 0], g[i + 1, j - 32001])",
         "\"3,1,3\""},
    };
    ExpectSameBothWays(cases, std::size(cases), Run);
    const char* failing[] = {
        "var a, i; a[0] = 1; i = -1; return a[i]",
        "var a, i; a[0] = 1; i = -1.5; a[i] = 2",
        "var a, i; a[0] = 1; i = 3000000000; return a[i]",
        "var a, i; a[0] = 1; i = 1; return a[i - 3]",
        "var g, i; g[0, 0] = 1; i = 70000; return g[i, 0]",
        "var g, i; g[0, 0] = 1; i = 0; return g[i - 1, 5]",
        "var g, i; g[0, 0] = 1; i = 0; g[i, 0] = 2; return g[i + 5, i]",
    };
    ExpectFailsTheSameBothWays(failing, std::size(failing), Run);
}

// An element at an index of three locals or arguments under + - and *, a
// row-major grid in a 1-D array (y * w + x, x + y * w): read, written,
// stepped in place, compared and stored to locals; fractions truncated
// after the arithmetic, indices past a row; sources that hold no number,
// negative and oversized indices, which both ways report.
TEST_F(DecodedTest, ElementIndicesOfThreeSources)
{
    const SCase cases[] = {
        {"var c, w, gx, gy, n; w = 5; for (gy = 0; gy < 4; gy += 1) for (gx = 0; gx < w; gx += 1) c[gy * w + gx] = gy * 10 + gx; "
         "n = 0; for (gy = 0; gy < 4; gy += 1) for (gx = 0; gx < w; gx += 1) n += c[gx + gy * w] * (gx + 1); "
         "return dec_show(n, c[19], c[7])",
         "\"1060,34,12\""},
        {"var c, w, gx, gy, n; w = 3; for (gx = 0; gx < 9; gx += 1) c[gx] = gx; gy = 2; gx = 1; n = 0; "
         "if (c[gy * w - gx] > c[gx * w + gy]) n += 1; if (c[gy * w - gx] == 5) n += 10; "
         "if (c[gx - gy + w] < c[w - gx * gy]) n += 100; if (c[(gy - gx) * w] != c[w * gy - gy]) n += 1000; "
         "return n",
         "1010"},
        {"var a, i, j, k; i = 0.5; j = 2.5; k = 1.5; a[5] = 7; a[4] = 6; a[0] = 1; "
         "return dec_show(a[i * j + k], a[i + j * k], a[j - k * i], a[k - j + i])",
         "\"0,6,0,1\""},
        {"var a, i, j, k, t; i = 3; j = 4; k = 1; a[13] = 2; a[i * j + k] += 5; a[i * j + k] *= 2; t = a[i * j + k]; "
         "a[k + i * j] -= 1; return dec_show(t, a[13])",
         "\"14,13\""},
        {"var a, b, i, j, k; i = 2; j = 3; k = 1; a[i * j + k] = \"t\"; b = a; b[i * j + k] = 4; a[j * j + k] = a[i * j + k] + \"u\"; "
         "return dec_show(a[7], b[7], a[10], b[1])",
         "\"\"t\",4,\"tu\",0\""},
        {"var a, i, w, k; w = 16000; i = 2; k = 5; a[i * w + k] = 9; a[w * i + k + 1] = 8; "
         "return dec_show(a[1, 5], a[1, 6], a[k + w * i])",
         "\"9,8,9\""},
        {"var a, i, j; dec_setarg(1, 3); dec_setarg(2, 2); i = 1; a[7] = 4; a[5] = 3; "
         "return dec_show(a[argument1 * argument2 + i], a[i + argument1 + argument2 - 1], a[argument2 * i + argument1])",
         "\"4,3,3\""},
        {"var s, i, j, k; s = 0; i = 2; j = 3; k = 1; global.g[7] = 6; s += global.g[i * j + k]; return s", "6"},
    };
    ExpectSameBothWays(cases, std::size(cases), Run);
    const char* failing[] = {
        "var a, i, j, k; a[9] = 1; i = 1; j = 2; k = 3; return a[i - j * k]",
        "var a, i, j, k; a[0] = 1; i = 1; j = 2; k = 3; a[i * j - k] = 2",
        "var a, i, j, k; a[0] = 1; i = 70000; j = 70000; k = 0; return a[i * j + k]",
        "var a, i, j, k; a[0] = 1; i = 0; j = 0; k = 5; return a[i * j + k]",
        "var a, i, j, k; a[0] = 1; i = 0; j = 0; k = \"t\"; return a[i * j + k]",
        "var a, i, j, k; a[0] = 1; i = 0; j = 0; return a[i * j + k]",
        "var a, i, j, k; i = 0; j = 0; k = 0; return a[i * j + k]",
        "var a, i, j, k; a = 2; i = 0; j = 0; k = 0; a[i + j - k] = 1; return a[i + j - k] + a",
    };
    // all but the last fail; the last need only run the same both ways
    ExpectFailsTheSameBothWays(failing, std::size(failing) - 1, Run);
    EXPECT_EQ(Run(failing[7], EPath::Decoded), Run(failing[7], EPath::General)) << failing[7];

    // the index is taken by the element op, not pushed by ops of its own
    const struct
    {
        const char* text;
        bool triple;
    } forms[] = {
        {"var c, x, y, w; x = 1; y = 2; w = 3; c[9] = 0; return c[y * w + x]", true},
        {"var c, x, y, w; x = 1; y = 2; w = 3; c[y * w + x] = 4", true},
        {"var c, x, y, w; x = 1; y = 2; w = 3; c[9] = 0; return c[x + y * w]", true},
        {"var c, x, y; x = 1; y = 2; c[9] = 0; return c[x * y]", false},
        {"var c, x, y, w; x = 1; y = 2; w = 3; c[9, 9] = 0; return c[y * w + x, x]", false},
    };
    for (const auto& f : forms)
    {
        CCode code(f.text, false);
        ASSERT_TRUE(code.Compile("triple")) << f.text;
        VM_DecodeCheckEpoch();
        const SVMDecoded* decoded = VM_Decode(code.m_pCode);
        bool element = false, triple = false;
        for (int32_t i = 0; i < decoded->count; ++i)
            if (decoded->ops[i].kind == VMOP_ELEMENT || decoded->ops[i].kind == VMOP_ELEMENT_STORE)
            {
                element = true;
                triple = triple || (decoded->ops[i].extra & VM_ELEMENT_TRIPLE) != 0;
            }
        EXPECT_TRUE(element || !f.triple) << f.text;
        EXPECT_EQ(triple, f.triple) << f.text;
    }
}

// An element at an index of a local or an argument times or mod an
// integer constant (a[i mod n], a[i * 2]): read, written, stepped in place,
// stored to a local and compared; fractions and negative numbers under mod,
// the largest constant the form keeps and one past it, a second index of
// the form; sources that hold no number and indices below 0, which both
// ways report.
TEST_F(DecodedTest, ElementIndicesOfASourceTimesOrModAConstant)
{
    const SCase cases[] = {
        {"var a, i, s, o; for (i = 0; i < 5; i += 1) a[i] = i * 10; s = 0; "
         "for (i = 0; i < 23; i += 1) { o = a[i mod 5]; s += o * (i + 1); } return s",
         "5280"},
        {"var a, i; for (i = 0; i < 12; i += 1) a[i mod 4] = i; for (i = 0; i < 9; i += 1) a[i mod 3] += 100; "
         "return dec_show(a[0], a[1], a[2], a[3])",
         "\"308,309,310,11\""},
        {"var a, i; for (i = 0; i < 10; i += 1) a[i] = i; i = 7.5; "
         "return dec_show(a[i mod 4], a[i mod 1], a[i * 1], a[i * 2 mod 9])",
         "\"3,0,7,6\""},
        {"var a, i; a[0] = 5; a[4] = 6; a[9] = 7; i = 1.5; return dec_show(a[i * 3], a[i * 6], a[-4 mod 3 + 1])",
         "\"6,7,5\""},
        {"var a, i; a[65534] = 1; a[65532] = 2; a[56604] = 3; i = 65535 * 2 + 65534; "
         "return dec_show(a[i mod 65535], a[i mod 65536], a[i mod 70000])",
         "\"1,2,3\""},
        {"var a, i, n; for (i = 0; i < 6; i += 1) a[i] = 6 - i; n = 0; "
         "for (i = 0; i < 30; i += 1) { if (a[i mod 6] > a[(i + 1) mod 6]) n += 1; if (a[i mod 6] == 3) n += 10; } "
         "return n",
         "75"},
        {"var g, i, j; for (i = 0; i < 3; i += 1) for (j = 0; j < 4; j += 1) g[i, j] = i * 10 + j; i = 7; j = 10; "
         "return dec_show(g[i mod 3, j mod 4], g[i mod 2, j * 0 + 3], g[2, j mod 3])",
         "\"12,13,21\""},
        {"var a, i; dec_setarg(1, 11); dec_setarg(2, 1.5); for (i = 0; i < 8; i += 1) a[i] = i + 1; "
         "return dec_show(a[argument1 mod 8], a[argument2 * 4], a[argument1 mod 3])",
         "\"4,7,3\""},
        {"var a, i; i = 5; a[i mod 3] = \"t\"; a[i * 2] = \"u\"; return dec_show(a[2], a[10], a[i mod 3] + a[i * 2])",
         "\"\"t\",\"u\",\"tu\"\""},
        // whole numbers past 32 bits under mod, which the general way takes
        {"var a, i; a[1] = 5; a[2] = 7; i = 4294967297; return dec_show(a[i mod 3], a[-i mod 3 + 3])", "\"7,5\""},
    };
    ExpectSameBothWays(cases, std::size(cases), Run);
    const char* failing[] = {
        "var a, i; a[0] = 1; i = -5; return a[i mod 3]",
        "var a, i; a[0] = 1; i = -5.5; a[i mod 3] = 2",
        "var a, i; a[0] = 1; i = -1; return a[i * 3]",
        "var a, i; a[0] = 1; i = \"t\"; return a[i mod 3]",
        "var a, i; a[0] = 1; return a[i mod 3]",
        "var a, i; a[0] = 1; i = 3000000000; return a[i * 2]",
    };
    ExpectFailsTheSameBothWays(failing, std::size(failing), Run);

    // the index is taken by the element op, not pushed by ops of its own
    const char* fused[] = {
        "var a, i; i = 7; a[3] = 0; return a[i mod 4]",
        "var a, i; i = 7; a[i * 2] = 1",
        "var a, o, i; i = 7; a[3] = 0; o = a[i mod 4]; return o",
    };
    for (const char* text : fused)
    {
        CCode code(text, false);
        ASSERT_TRUE(code.Compile("timesmod")) << text;
        VM_DecodeCheckEpoch();
        const SVMDecoded* decoded = VM_Decode(code.m_pCode);
        bool element = false;
        for (int32_t i = 0; i < decoded->count; ++i)
            element = element || decoded->ops[i].kind == VMOP_ELEMENT || decoded->ops[i].kind == VMOP_ELEMENT_STORE ||
                      decoded->ops[i].kind == VMOP_ELEMENT_POP;
        EXPECT_TRUE(element) << text;
    }
}

TEST_F(DecodedTest, FusedFormsGiveWhatTheGeneralPathGives)
{
    const SCase cases[] = {
        // a local, a constant and the arithmetic (pushed, or stored back)
        {"var i; i = 5; return i + 3", "8"},
        {"var i; i = 5; return i - 7", "-2"},
        {"var i; i = 2.5; return i * 3", "7.5"},
        {"var i; i = 0.1; i += 1; return i", "1.1000000000000001"},
        {"var i, j; i = 4; j = i * 2; return dec_show(i, j)", "\"4,8\""},
        {"var i; i = 2147483647; i += 1; return i", "2147483648"},
        {"var i; i = -2147483648; i -= 1; return i", "-2147483649"},
        {"var i; i = 3; i = i * -2; return i", "-6"},
        // a constant with arithmetic on a .i: 32 bits, wrapping
        {"return 2147483647 + 1 < 0", "0"},
        {"var a; a = (65536 * 65536); return a", "4294967296"},
        // comparisons with a constant and the branch on them, near epsilon
        {"var s, i; s = 0; for (i = 0; i < 10; i += 1) s += i; return s", "45"},
        {"var s, i; s = 0; for (i = 10; i > 0; i -= 1) s += i; return s", "55"},
        {"var s, i; s = 0; for (i = 0; i <= 10; i += 2) s += 1; return s", "6"},
        {"var s, i; s = 0; for (i = 0; i != 7; i += 1) s += 2; return s", "14"},
        {"var s, i; s = 0; for (i = 9; i >= 3; i -= 3) s += i; return s", "18"},
        {"var i; i = 5.000001; if (i == 5) return 1; return 0", "1"},
        {"var i; i = 5.0001; if (i == 5) return 1; return 0", "0"},
        {"var i; i = 4.999999; if (i < 5) return 1; return 0", "0"},
        {"var i; i = 5.000001; if (i > 5) return 1; return 0", "0"},
        {"var i; i = 5.000001; if (i != 5) return 1; return 0", "0"},
        {"var i; i = 4.999999; if (i >= 5) return 1; return 0", "1"},
        {"var i; i = 5; return i < 6", "1"},
        {"var i; i = 5; return i == 5.000001", "1"},
        // a constant that is not whole, in the same forms: a local's
        // arithmetic pushed or stored, the number on top, the comparisons
        // and branches, at the epsilon and across it
        {"var a, b; b = 3; a = b * 0.5; return a", "1.5"},
        {"var a; a = 1; a += 0.25; a -= 0.3; return a", "0.94999999999999996"},
        {"var a; a = 0.1; a *= 0.1; return a", "0.010000000000000002"},
        {"var a, b; b = 5; a = b / 0.5; return dec_show(a, b / 0.3, b - 2.5)", "\"10,16.666666666666668,2.5\""},
        {"var a; a = 0; a = -a; a *= 0.5; return a", "-0"},
        {"var a; a = 0; a = -a; a -= -0.5; a += -0.5; return a", "0"},
        {"var b; b = 3; if (b > 2.5) return 1; return 0", "1"},
        {"var b; b = 2.500001; if (b > 2.5) return 1; return 0", "0"},
        {"var b; b = 2.50002; if (b > 2.5) return 1; return 0", "1"},
        {"var b; b = 2.499999; if (b < 2.5) return 1; return 0", "0"},
        {"var b; b = 2.499999; if (b == 2.5) return 1; return 0", "1"},
        {"var b; b = 2.499999; if (b != 2.5) return 1; return 0", "0"},
        {"var b; b = 2.499999; if (b >= 2.5) return 1; return 0", "1"},
        {"var b; b = 2.50001; if (b <= 2.5) return 1; return 0", "0"},
        {"var a, s; s = 0; for (a = 0; a < 2; a += 0.25) s += a; return s", "7"},
        {"var a, s; s = 0; for (a = 0; a <= 2.5; a += 1) s += a; return s", "3"},
        {"var a, s; s = 0; a = 0; while (a < 1.5) { a += 0.5; if (a == 1.0000001) s += 10; s += a } return s", "13"},
        {"var e; e = 2; return (e + 1) * 0.5", "1.5"},
        {"var e; e = 2; return dec_show((e + 1) - 0.25, (e - 1) + 0.75, (e * 3) * 0.5)", "\"2.75,1.75,3\""},
        {"var e, r; e = 2; r = (e + 1) * 0.5; return r", "1.5"},
        {"var e; e = 1.500001; if ((e + 1) <= 2.5) return 1; return 0", "1"},
        {"var e; e = 1.5; if ((e + 1) > 2.4) return 1; return 0", "1"},
        {"var a; a[0] = 1; a[0] += 0.5; a[0] *= 0.9; return a[0]", "1.3500000000000001"},
        // a .i on top with a constant that is not whole: a real, no wrap
        {"return 2147483647 + 0.5", "2147483647.5"},
        {"return 2147483647 * 2.5 > 0", "1"},
        {"if (2147483647 + 1 > 0.5) return 1; return 0", "1"},
        // exit in the body ends the run, the result left as it was; inside a
        // repeat (its count on the stack) the general way
        {"var i; i = 3; global.dec_after = 0; if (i > 2) exit; global.dec_after = 1; return 5", "-12345"},
        {"var s; s = 0; repeat (5) { s += 1; if (s == 3) exit; } return s", "-12345"},
        // arithmetic of two values stored to a local
        {"var a, b, s; a = 1.5; b = 2; s = a + b; return s", "3.5"},
        {"var a, b, s; a = 1.5; b = 2; s = a - b; return s", "-0.5"},
        {"var a, b, s; a = 1.5; b = 2; s = a * b; return s", "3"},
        {"var a, b, s; a = 7; b = 2; s = a / b; return s", "3.5"},
        {"var a, s; a = 7; s = a / 2; return s", "3.5"},
        {"var a, s; a = 7; s = 2 / a; return s", "0.2857142857142857"},
        {"var a, s; a = 7; s = a / 2.5; return s", "2.7999999999999998"},
        {"var a, b; a = 1.5; b = 2; a = a + b; return a", "3.5"},
        // x = x op y of two locals: the one read is the one stored to
        {"var i, r; r = 0; for (i = 0; i < 5; i += 1) r += i; return r", "10"},
        {"var a; a = 3; a = a * a; return a", "9"},
        {"var a, b; a = 7; b = 2; a = a mod b; return a", "1"},
        {"var a, b; a = \"x\"; b = \"y\"; a = a + b; return a", "\"xy\""},
        {"var a, b; a = 2; b = \"x\"; a = a * b; return a", "\"xx\""},
        // x op2 (y op z) of three locals, pushed or stored
        {"var a, b, c, s; a = 10; b = 3; c = 4; s = a + b * c; return s", "22"},
        {"var a, b, c; a = 10; b = 3; c = 4; return a - b * c", "-2"},
        {"var a, b, c; a = 10; b = 3; c = 4; return a / (b - c)", "-10"},
        {"var a, b, c; a = 7; b = 5; c = 3; return a mod (b mod c)", "1"},
        {"var a, b, c, s; a = 2.5; b = 6; c = 4; s = a * (b / c); return s", "3.75"},
        {"var a; a = 3; return a + a * a", "12"},
        // three locals' arithmetic, then op3 k, stored to a local
        {"var i, j, r; r = 0; for (i = 0; i < 30; i += 1) for (j = 0; j < 30; j += 1) r = (r + i * j) mod 1007; return r", "916"},
        {"var a, b, c, t; a = -7; b = 2; c = 3; t = (a + b * c) mod 1; return t", "-0"},
        {"var a, b, c, t; a = 9; b = 2; c = 3; t = (a - b * c) * 4; return dec_show(t, (a * b + c) - 2, (a / (b - c)) + 1)", "\"12,19,-8\""},
        {"var a, b, c, t; a = 9; b = 2; c = 3; t = \"x\"; t = (a + b) * c - 5; return t", "28"},
        {"var a, b, c; a = 2.5; b = 2; c = 4; a = (a * b + c) mod 4; b = (a + b * c) mod -3; return dec_show(a, b)", "\"1,0\""},
        {"var a, b, c, t; a = -9; b = 2; c = 3; t = (a + b * c) mod 3; return t", "-0"},
        {"var a, b, c, t; a = 1; b = 2; c = 3; t[0] = 1; t = (a + b * c) mod 7; return t", "0"},
        // x = (x op y) op2 k: an accumulation kept in range
        {"var s, i; s = 0; for (i = 0; i < 100; i += 1) s = (s + i) mod 97; return s", "3"},
        {"var s, i; s = 1; for (i = 1; i < 30; i += 1) s = (s * i) mod 1000003; return s", "36344"},
        {"var s, i; s = 0; for (i = 0; i < 50; i += 1) s = (s - i) mod 7; return s", "-0"},
        {"var s, i; s = 10; for (i = 1; i < 6; i += 1) s = (s - i) * 3; return s", "1893"},
        {"var s, i; s = 7; i = 2; s = (s / i) + 1; return s", "4.5"},
        // x op (y op k) stored to a local, whatever it held
        {"var r, i, n; n = 10; r = 0; for (i = 0; i < n; i += 1) r += i * 2; return r", "90"},
        {"var a, b, t; a = 5; b = 3; t = a - (b + 4); return t", "-2"},
        {"var a, b; a = 5; b = 3; a = a * (b - 1); return a", "10"},
        {"var a, b, t; a = 7; b = 3; t = a / (b * 2); return t", "1.1666666666666667"},
        {"var a, b, t; a = 7; b = 3; t = a mod (b + 1); return t", "3"},
        {"var a, b, t; a = 7; b = 5; t = a + (b mod 3); return t", "9"},
        {"var s, a; s = \"t\"; a = 2; s = a * (a + 1); return s", "6"},
        {"var s, a; s[0] = 1; a = 2; s = a * (a + 1); return s", "6"},
        // a local overwritten by a number, whatever it held
        {"var s; s = \"text\"; s = 3; s += 1; return s", "4"},
        {"var s, a; s = \"text\"; a = 2; s = a * 3; return s", "6"},
        {"var s, a; s = \"text\"; a = 2; s = a + 1; return s", "3"},
        {"var s; s[2] = 1; s = 4; return s", "4"},
        {"var s, a; s[2] = 1; a = 2; s = a + 1; return s", "3"},
        {"var s, a, b; s[2] = 1; a = 2; b = 3; s = a * b; return s", "6"},
        // texts and arrays in locals take the general way and give its result
        {"var s; s = \"ab\"; s += \"c\"; return s", "\"abc\""},
        {"var a, b, s; a = \"ab\"; b = \"cd\"; s = a + b; return s", "\"abcd\""},
        {"var a, s; a = \"ab\"; s = 2 * a; return s", "\"abab\""},
        {"var a; a = \"b\"; if (a < \"c\") return 1; return 0", "1"},
        {"var a; a[0] = 3; a[0] += 1; return a[0]", "4"},
        {"var a, i; a[1] = 5; i = 1; return a[i] * 2", "10"},
        // doubles, bools and longs beside the fused forms
        {"var i; i = 2; return i * 0.5 + 1", "2"},
        {"var i; i = 3; return (i > 2) + 1", "2"},
        {"var i; i = 3; return i + true", "4"},
        {"var i; i = 1; return i + 3000000000", "3000000001"},
        {"var i; i = 1; return 3000000000 - i", "2999999999"},
        {"var i; i = 7; return i div 2 + i mod 4", "6"},
        {"var i; i = 6; return i & 3 | 8", "10"},
        // mod of a local or a value by a constant, and stored to a local:
        // whole numbers take the integer remainder, a zero keeps the sign
        // of the left side, as fmod's does
        {"var i; i = 7; return i mod 3", "1"},
        {"var i; i = -7; return i mod 3", "-1"},
        {"var i; i = -6; return i mod 3", "-0"},
        {"var i; i = 7.5; return i mod 2", "1.5"},
        {"var i; i = 5.5; return i mod -2", "1.5"},
        {"var i; i = 3000000000 * 3000000000; return i mod 7", "2"},
        {"var i; i = -2147483649; return i mod 10", "-9"},
        {"var i; i = 2147483647; return i mod -1", "0"},
        {"var i; i = 8; return (i + 1) mod 4", "1"},
        {"var i; i = -8; return (i + 0) mod 4", "-0"},
        {"var a, b, s; a = 17; b = 5; s = a mod b; return s", "2"},
        {"var a, b, s; a = -4; b = 2; s = a mod b; return s", "-0"},
        {"var a, b, s; a = 7; b = 0.5; s = a mod b; return s", "0"},
        {"var a, b, s; a = 7.25; b = 2; s = a mod b; return s", "1.25"},
        {"var a, b; a = 17; b = -5; return a mod b", "2"},
        {"var s, i, j; s = 0; for (i = 0; i < 20; i += 1) for (j = 1; j < 5; j += 1) s = (s + i * j) mod 97; return s", "57"},
        // mod by a constant without a division: negative, 1 and wide divisors
        {"var i; i = 7; return i mod -3", "1"},
        {"var i; i = -7; return i mod -3", "-1"},
        {"var i; i = 2147483647; return i mod 2147483646", "1"},
        {"var i; i = -2147483647; return i mod 1000000007", "-147483633"},
        {"var i; i = 12345; return i mod 1", "0"},
        {"var i; i = -12345; return i mod 1", "-0"},
        {"var i, s; i = -9; s = (i + 0) mod -4; return s", "-1"},
        {"var i, s, t; i = -2147483648; s = i mod 7; t = i mod -2147483648; return dec_show(s, t, i mod 2, (i - 0.5) mod 4, (i + 0.5) mod 3)", "\"-2,-0,-0,-0.5,-1.5\""},
        // whole numbers past 32 bits take the 64-bit remainder: same value, same sign of 0
        {"var n; n = 3000000; return (n * n + 7) mod 65521", "58667"},
        {"var n, m; n = 3000000; m = 65521; return (n * n * -1) mod m", "-58660"},
        {"var n; n = 1099511627776; return (0 - n) mod 1048576", "-0"},
        {"var n, m; n = 4503599627370495; m = 4294967311; return n mod m", "4279238670"},
        // a loop's step, branch back and test as one
        {"var i, s; s = 0; for (i = 0; i < 100; i += 7) s += i; return s", "735"},
        {"var i, s; s = 0; for (i = 50; i > 0; i -= 3) s += 1; return s", "17"},
        {"var i, j, s; s = 0; for (i = 0; i < 30; i += 1) for (j = i; j < 30; j += 2) s += j; return s", "4600"},
        {"var i; i = 0; while (i < 1000) i += 0.5; return i", "1000"},
        {"var i; i = 0.25; while (i < 3) i *= 2; return i", "4"},
        {"var i; i = 100; while (i >= 3) i = i mod 7; return i", "2"},
        // the loop's test run again where the body ends (its branch back)
        {"var n, s; n = 1000; s = 0; while (n > 0) { s += n; n = n div 3 } return s", "1498"},
        {"var i, n, k; i = 0; n = 7.5; k = 2; while (i <= n) i += k; return i", "8"},
        {"var s, t; s = \"a\"; t = \"aaaa\"; while (s < t) s += \"a\"; return s", "\"aaaa\""},
        {"var s, t, n; s = \"a\"; t = \"b\"; n = 0; while (s != t) { n += 1; s = t } return n", "1"},
        {"var i, s; s = 0; for (i = 0; i < 10; i += 1) { if (i == 4) i = 8.5; s += i } return s", "24"},
        // the same with the limit in a local: each comparison, steps of +
        // and -, limits near epsilon and changed in the body, the stepped
        // local as its own limit, and a step of - 0 (which keeps a -0)
        {"var i, n, s; n = 10; s = 0; for (i = 0; i < n; i += 1) s += i; return s", "45"},
        {"var i, n, s; n = 10; s = 0; for (i = 0; i <= n; i += 2.5) s += i; return s", "25"},
        {"var i, n, s; n = 0; s = 0; for (i = 10; i > n; i -= 1) s += i; return s", "55"},
        {"var i, n, s; n = 3; s = 0; for (i = 9; i >= n; i -= 3) s += i; return s", "18"},
        {"var i, n, s; n = 3.000001; s = 0; for (i = 0; i < n; i += 1) s += 1; return s", "3"},
        {"var i, n, s; n = 2.999999; s = 0; for (i = 0; i <= n; i += 1) s += 1; return s", "4"},
        {"var i, n, s; n = 8; s = 0; for (i = 0; i < n; i += 1) { s += i; n -= 1 } return s", "6"},
        {"var i, n, s; n = 5; s = 0; i = 0; while (i < n) { s += i; i += 1 } return s", "10"},
        {"var i, s; s = 0; for (i = 0; i < i; i += 1) s += 1; return s", "0"},
        {"var i, m, s; m = -6; s = 0; for (i = m mod 3; i < 1; i -= 0) { s += 1; if (s == 2) break } return i", "-0"},
        {"var i, m, n, s; m = -6; n = 1; s = 0; for (i = m mod 3; i < n; i -= 0) { s += 1; if (s == 2) break } return i", "-0"},
        // a step, the branch back and the push of the stepped local that
        // starts the test (and tests that start with a fused op)
        {"var i, j, n, s; n = 6; s = 0; for (i = 0; i < n - 1; i += 1) for (j = 0; j < n - 1 - i; j += 1) s += j; return s", "20"},
        {"var i, s; global.dec_n = 4; s = 0; for (i = 0; i < global.dec_n; i += 1) s += i; return s", "6"},
        {"var i, s; global.dec_n = 2; s = 0; for (i = 10; i >= global.dec_n; i -= 3) s += i; return s", "21"},
        {"var i, n, s; n = 10; s = 0; for (i = 0; i < n - 1; i += 1) s += i; return s", "36"},
        {"var i, s, t; t = 2; s = 0; for (i = 1; i <= t * 2; i += 1) s += i; return s", "10"},
        // a step and the branch back to a test of another shape
        {"var i, s; i = 0; s = 0; while (i * i < 50) { s += i; i += 1 } return s", "28"},
        {"var i, n, s; n = 7.5; s = 0; for (i = 0; i < n - 0.5; i += 2) s += i; return s", "12"},
        {"var i, j, s; s = 0; for (i = 0; i < 3; i += 1) for (j = i; j < i * 2; j += 0.5) s += 1; return s", "6"},
        // bitwise ops, div, flag logic, neg and not on numbers and flags
        {"var a, b; a = 300; b = 7; return dec_show(a & 255, a | b, a ^ b, a << 2, a >> 3, b & 2.7)", "\"44,303,299,1200,37,2\""},
        {"var a; a = -17; return dec_show(a div 5, a div -5, 17 div -1, a div 2.5, 3000000000 div 7)", "\"-3,3,-17,-8,-306783378\""},
        {"var a, b, r; r = 0; for (a = 0; a < 6; a += 1) for (b = 0; b < 3; b += 1) { if (a > 2 && b == 1 || a == 0) r += 1; if (a > 3 ^^ b > 1) r += 10; if !(a < 4) r += 100 } return r", "686"},
        {"var a; a = 6; return dec_show(-a, !a, !(a > 3), ~a, -(a > 3))", "\"-6,0,0,-7,1\""},
        {"var a, b, r; r = 0; a = 2.5; b = 0; if (a > 2 && b == 0) r += 1; if (a < 2 || b != 0) r += 10; if (!(a >= 3) && !(b < 0)) r += 100; return dec_show(r, a > 2 ^^ b > 0)", "\"101,1\""},
        // a real on the left of an .i: its whole part as 32 bits (-2147483648
        // outside them), the result a real
        {"var a, b; a = 4294967296 + 5; b = 6; a ^= b; return dec_show(a, (a + 0.5) div 2, -7.5 div 2, (a * 4) div -1)", "\"-2147483642,-1073741820,-3,-2147483648\""},
        {"var a, b, r; b = 3; r = 0; for (a = -5; a < 5; a += 0.5) r += (a div b) + (a | 1) + (a & b); return r", "32"},
        // a real past 32 bits made .i is -2147483648 before the bitwise op
        {"var a; a = 4294967296 + 5; return dec_show(a & 7, a | 1, a >> 1)", "\"0,-2147483647,-1073741824\""},
        // a local and a constant under a bitwise op or div, pushed or stored
        {"var a, b, c; a = 1000; b = a & 255; c = a div 7; a = a ^ 5; return dec_show(b, c, a)", "\"232,142,1005\""},
        {"var i, r, a, b; r = 0; for (i = 0; i < 50; i += 1) { a = i & 7; b = i div 3; r = r | (a & 1); r += b } return r", "401"},
        {"var i, r; r = 0; for (i = -20; i < 20; i += 1) r += i div 3; return r", "-6"},
        {"var a, b; a = 2.9; b = -2.9; return dec_show(a & 3, b & 3, a div 2, b div 2, b div -1, a | 0)", "\"2,2,1,-1,2,2\""},
        // div by a constant at the ends of 32 bits: 1, -1, the widest
        // divisors, fractions and reals past 32 bits on the left
        {"var a, b, c, d, e; a = -2147483648; b = a div 1; c = a div -1; d = a div -2147483648; e = a div 2147483647; return dec_show(b, c, d, e)", "\"-2147483648,-2147483648,1,-1\""},
        {"var a, b, c, d; a = 2147483647; b = a div 2147483647; c = a div -2147483648; d = a div 65536; return dec_show(b, c, d, a div -3)", "\"1,0,32767,-715827882\""},
        {"var a, b, c, d; a = -7.9; b = a div 2; c = a div -3; a = 7.9; d = a div 3; return dec_show(b, c, d, a div -7)", "\"-3,2,2,-1\""},
        {"var a, b, c; a = 5000000000; b = a div 3; a = -5000000000; c = a div -7; return dec_show(b, c)", "\"-715827882,306783378\""},
        {"var i, r; r = 0; for (i = -100000; i < 100000; i += 997) r += (i div 13) + (i div -9) + (i div 65537) + (i div 3); return r", "-18038"},
        // a flag's not and the branch on it, each way
        {"var a, r; r = 0; for (a = 0; a < 8; a += 1) { if (!(a < 5)) r += 1; else r += 10; if !(a == 3 || a == 6) r += 100; } return r", "653"},
        {"var a, n; a = 0; n = 0; while (!(a >= 4.5)) { a += 0.5; n += 1; } do { n += 1 } until (!(n < 20)); return dec_show(a, n)", "\"4.5,20\""},
        // a real local under a bitwise op with another local made .i, stored
        // back: fractions, negatives and reals past 32 bits
        {"var r, a; r = 2.7; a = 1; r ^= a; return r", "3"},
        {"var r, a; r = -6.5; a = 3; r |= a; r &= a; return r", "3"},
        {"var r, a; r = 5000000000; a = 1; r ^= a; return r", "-2147483647"},
        {"var i, r, a; r = 0; for (i = 0; i < 300; i += 1) { a = i & 255; if (a > 100 && (i div 7) mod 2 == 0 || a == 3) r += 1; else if (!(a < 50)) r ^= a; r = r | ((i div 7) & 1) } return r", "9"},
        // a local or an argument, under + - * or mod with a constant or as
        // it is, against a constant: the flag pushed, joined by && || ^^ to
        // the flag below, or branched on each way; near epsilon, negative
        // remainders, reals
        {"var i, r; r = 0; for (i = -6; i < 7; i += 1) { if (i mod 3 == 0) r += 1; if (i * 2 > 5) r += 10; if !(i - 1 < -3) r += 100 } return r", "945"},
        {"var i, r, b; r = 0; for (i = 0; i < 40; i += 1) { b = i div 3; if (i > 10 && b mod 2 == 0 || i == 3) r += 1; if (i < 5 ^^ b + 1 >= 4) r += 10; if (i == 7 || i * 3 <= 6) r += 100 } return r", "776"},
        {"var a, b; a = 2.999999; b = -7; return dec_show(a > 3 || b mod 4 == -3, a + 0.000001 == 3 && b * 2 < -13, a - 1 > 2 ^^ b mod 4 != -3)", "\"1,1,0\""},
        {"var a, b; a = 5; b = 5; return dec_show(a > 3 && b == 5, a > 3 && b == 4, a > 9 || b < 6, a > 9 || b < 5, a > 3 ^^ b > 3, a > 3 ^^ b > 9)", "\"1,0,1,0,0,1\""},
        // runs of three and four such flags taken as one: every join, the
        // branch each way or the flag pushed and stored, near epsilon
        {"var a, b, c, r; r = 0; for (a = -2; a < 3; a += 1) for (b = 0; b < 4; b += 1) for (c = 0; c < 3; c += 1) { if (a < 0 || b mod 2 == 1 && c != 1 ^^ a * 2 >= 2) r += 1; if !(b == 3 || c > 1 || a - 1 == 0) r += 100; if (a >= 0 && b > 0 && c < 2 && b + a != 3) r += 10000 } return r", "122436"},
        {"var a, b, c, t, u; a = 2.999999; b = -7; c = 0.5; t = a > 3 || b mod 4 == -3 && c * 2 == 1; u = a + 0.000001 == 3 ^^ b < -7 ^^ c - 0.5 != 0; return dec_show(t, u, a >= 3 && b <= -7 && c > 0.4999999, a > 9 || b > 9 || c > 9)", "\"1,1,0,0\""},
        // a local's text or array, or a local never set, goes the general way
        {"var a, b; a = 3; b = \"t\"; if (a > 1 && b == \"t\") return 1; return 0", "1"},
        // the left of a bitwise op or a shift read from a local: made .i, or
        // as a real (a compound assignment), under a local or a constant, or
        // under a local and a constant (x ^ (x << 13)); pushed or stored
        {"var h, i; h = 123456789; for (i = 0; i < 20; i += 1) { h = h ^ (h << 13); h = h ^ (h >> 17); h = h ^ (h << 5) } return h", "291131298"},
        {"var x, y, r; x = -6.5; y = 12; r = x | (y >> 2); return dec_show(r, x & (y << 1), y ^ (x & 3), (x | (y & 7)) + 1)", "\"-5,24,14,-1\""},
        {"var x, y; x = 2.7; y = 9; x ^= (y & 3); return dec_show(x, y ^ (y << 30), 5000000000 ^ (y >> 1))", "\"3,1073741833,-2147483644\""},
        {"var r, a; r = 2.7; a = 1; r ^= a; a = r | a; r = r << 3; return dec_show(r, a, r & 6, r >> a)", "\"24,3,0,3\""},
        // ... or under a local's + - * with a constant made .i (x & (x - 1))
        {"var x, y, r; x = 6.5; y = -2.5; r = x & (y + 9); x ^= (y - 1); return dec_show(r, x, y | (y * 4), (y & (y - 1)) + 1, 3000000000 & (y + 0), y ^ (x * 1000000000))", "\"6,-5,-2,-3,-2147483648,2147483646\""},
        // a repeat's count down, with continue and break; a count of 0 or less
        {"var n; n = 0; repeat (5) n += 2; return n", "10"},
        {"var n; n = 0; repeat (0) n += 1; repeat (-3) n += 1; return n", "0"},
        {"var n, i; n = 0; i = 0; repeat (10) { i += 1; if (i mod 2 == 0) continue; if (i > 7) break; n += i } return n", "16"},
        {"var n; n = 0; repeat (2.6) n += 1; return n", "2"},
        {"var n; n = 0; repeat (3) repeat (4) n += 1; return n", "12"},
        // a switch's value pushed again for each case: numbers, texts, none matching
        {"var k, r; r = 0; for (k = 0; k < 6; k += 1) switch (k mod 4) { case 0: r += 1; break; case 2: r += 10; break; default: r += 100 } return r", "312"},
        {"var k, r; r = 0; k = 2.5; switch (k) { case 2.5: r = 1; break; case 2: r = 2 } return r", "1"},
        {"var k, r; r = 0; k = \"b\"; switch (k) { case \"a\": r = 1; break; case \"b\": r = 2 } return r", "2"},
        {"var r; r = 5; switch (r > 3) { case true: r = 1; break; case false: r = 2 } return r", "1"},
        {"var r; r = 0; switch (7) { case 1: r = 1; } return r", "0"},
        // global variables read and written: numbers, a new one, a text, an element
        {"global.dg = 1; global.dg += 2; global.dg *= 5; return global.dg", "15"},
        {"global.dg2 = \"t\"; global.dg2 = 4; global.dg2 += 1; return global.dg2", "5"},
        {"global.dg3 = 1; global.dg3 = \"x\" + \"y\"; return global.dg3", "\"xy\""},
        {"global.dg4[2] = 7; global.dg4 = 3; return global.dg4 + 1", "4"},
        {"var i; global.dg5 = 0; for (i = 0; i < 50; i += 1) global.dg5 = (global.dg5 + i * 3) mod 101; return global.dg5", "39"},
        // two locals and their arithmetic (pushed, stored) or comparison and branch
        {"var a, b; a = 3; b = 4; return a * b + 1", "13"},
        {"var a, b; a = 7; b = 2; return dec_show(a / b, a mod b, a - b)", "\"3.5,1,5\""},
        {"var a, b, c; a = 3; b = 4.5; c = a - b; return c", "-1.5"},
        {"var a, b; a = -6; b = 3; a = a mod b; return a", "-0"},
        {"var i, n, s; n = 5; s = 0; for (i = 0; i < n; i += 1) s += i; return s", "10"},
        {"var a, b; a = 1; b = 1.000001; if (a == b) return 1; return 0", "1"},
        {"var a, b; a = 1; b = 1.0001; if (a >= b) return 1; return 0", "0"},
        {"var a, b; a = \"x\"; b = \"y\"; return a + b", "\"xy\""},
        {"var a, b, s; a = \"x\"; b = \"y\"; s = a + b; return s", "\"xy\""},
        {"var a, b; a = \"x\"; b = \"y\"; if (a < b) return 1; return 0", "1"},
        // three locals, (x op y) op z, pushed or stored
        {"var a, b, c, t; a = 3; b = 4; c = 5; t = a * b + c; return dec_show(t, (a + b) / c, (a - b) mod c, a / b - c)", "\"17,1.3999999999999999,-1,-4.25\""},
        {"var a, b, c; a = 3; b = 4; c = \"t\"; c = a * b - b; return c", "8"},
        // a local on the right of a value, a real or an integer, pushed or stored
        {"var a, b; a = 2; b = 3; return a * 2 + b", "7"},
        {"var b; b = 2; return 0.5 + b", "2.5"},
        {"var b; b = 2; return 3 - b", "1"},
        {"var a, b, s; a = 2; b = 3; s = a * 2 + b; return s", "7"},
        {"var b, s; b = 4; s = 10 mod b; return s", "2"},
        {"var b, s; b = 4; s = 10 / b; return s", "2.5"},
        {"var b, s; b = \"t\"; s = \"a\"; s = s + b; return s", "\"at\""},
        // a value or a local, then a local with a constant on the right of it
        {"var s, t; s = 10; t = 9; return s + t mod 7", "12"},
        {"var s, t; s = 10; t = 4; return dec_show(s - t * 2, s / (t - 2), s mod (t - 1), s * (t + 1))", "\"2,5,1,50\""},
        {"var s, t; s = 0.5; t = -9; return (s + 1) * (t mod 4)", "-1.5"},
        {"var s, t; s = 10; t = 9; return dec_show(s * 1 + t mod 7, s * 1 - t * 2, s * 1 / (t - 7))", "\"12,-8,5\""},
        // integer operators on reals beyond 32 bits and NaN: -2147483648
        // (a local with a constant, two locals, and stored to a local)
        {"var a; a = 3000000000; return dec_show(a & 255, a | 0, a ^ 1, a div 2)", "\"0,-2147483648,-2147483647,-1073741824\""},
        {"var a, b; a = 3000000000; b = 1; return dec_show(a & b, a | b, a << b, a >> b, a div b)", "\"0,-2147483647,0,-1073741824,-2147483648\""},
        {"var a, s; a = 1; repeat (1100) a *= 2; a -= a; s = a | 0; return s", "-2147483648"},
        {"var a, b, s; a = 5; b = 1; repeat (1100) b *= 2; b -= b; s = a div b; return s", "0"},
        {"var a, s; a = 0; s = a div -1; return s", "0"},
        {"var a, b; a = 0; b = -1; return a div b", "0"},
        {"var a, s; a = -0.5; s = a div 3; return s", "0"},
        // a local less another stored back to it
        {"var x, y; x = 10; y = 3; x = x - y; x = x - y; return x", "4"},
        // shifts of locals and of a local by a constant
        {"var a, b; a = -20; b = 2; return dec_show(a << b, a >> b, a << 3, a >> 1, (a + 0.5) << 1, b << 33)", "\"-80,-5,-160,-10,-38,4\""},
        // a local, or a text made on the stack, compared with a text constant
        {"var c, r; c = \"b\"; r = 0; if (c == \"b\") r += 1; if (c != \"a\") r += 2; if (c < \"c\") r += 4; if (c >= \"bb\") r += 8; if (c > \"\") r += 16; if (c <= \"b\") r += 32; return r", "55"},
        {"var c, r; c = \"\"; r = 0; if (c == \"\") r += 1; if (c < \"a\") r += 2; if (c != \"a\") r += 4; return r", "7"},
        {"var s, r; s = \"xyz\"; r = 0; if ((s + \"\") == \"xyz\") r += 1; if ((s + \"a\") > \"xyz\") r += 2; if ((s + \"\") != \"xy\") r += 4; return r", "7"},
        {"var c, i, n; c = \"ab\"; n = 0; for (i = 0; i < 5; i += 1) { if (c == \"ab\") n += 1; c = c + \"\"; } return n", "5"},
        // ... the flag kept, or branched on either way
        {"var c, r, f; c = \"b\"; f = (c == \"b\"); r = dec_show(f, c > \"a\", (c + \"\") == \"b\"); while (!(c == \"bxx\")) c += \"x\"; do c += \"y\" until (c + \"\" == \"bxxyy\"); return dec_show(r, c)", "\"\"1,1,1\",\"bxxyy\"\""},
        // a value with an integer constant, stored to a local
        {"var a, s; a = 7; s = (a + 0) mod 4; return s", "3"},
        {"var a, s; a = -8; s = (a * 1) mod 4; return s", "-0"},
        {"var a, s; a = 2.5; s = (a + a) * 3; return s", "15"},
        {"var a, s; a = 1; s = (a + a) - 5; return s", "-3"},
        {"var a, s; a = 1; s[0] = 1; s = (a + a) + 1; return s", "3"},
        {"var a, s; a = 1; s = \"t\"; s = (a + a) + 1; return s", "3"},
        // elements of local arrays, written (growing the array) and read
        {"var a, i, s; for (i = 0; i < 50; i += 1) a[i] = i * 2; s = 0; for (i = 0; i < 50; i += 1) s += a[i]; return s", "2450"},
        {"var a; a[2] = 5; return a[2] + a[0]", "5"},
        {"var a; a[1, 2] = 7.5; return a[1, 2] + a[1, 0]", "7.5"},
        {"var a, i; i = 1.7; a[i] = 3; return a[1]", "3"},
        {"var a; a[0] = \"t\"; return a[0] + \"u\"", "\"tu\""},
        {"var a; a[0] = \"t\"; a[0] = 2; return a[0]", "2"},
        {"var a, b; a[0] = 1; b = a; b[0] = 2; return dec_show(a[0], b[0])", "\"1,2\""},
        {"var a; a = 5; return a[0]", "5"},
        {"var a; a = 5; a[1] = 6; return a[0] + a[1]", "6"},
        // elements read and written in place: numbers over numbers, a
        // number over a text, an array shared after a copy
        {"var a, i, s; for (i = 0; i < 5; i += 1) a[i] = i; for (i = 0; i < 5; i += 1) a[i] = a[i] * 10 + 1; s = 0; for (i = 0; i < 5; i += 1) s += a[i]; return s", "105"},
        {"var a; a[0] = \"t\"; a[1] = 2; a[0] = 3; return a[0] + a[1]", "5"},
        {"var a, b; a[0] = 1; a[1] = 2; b = a; a[1] = 5; b[0] = 7; return dec_show(a[0], a[1], b[0], b[1])", "\"1,5,7,5\""},
        {"var a; a[1, 3] = 2; a[1, 3] = -0.5; a[1, 0] = 4; return a[1, 3] + a[1, 0]", "3.5"},
        // elements at indices from locals (plus or minus a constant) or
        // constants, one or a row and a column, read and written as one op
        {"var a, i, t; for (i = 0; i < 6; i += 1) a[i] = i * i; i = 2; t = a[i + 1] - a[i - 1] + a[i] * a[0] + a[5]; return t", "33"},
        {"var a, j, t; for (j = 0; j < 5; j += 1) a[j] = 5 - j; for (j = 0; j < 4; j += 1) if (a[j] > a[j + 1]) { t = a[j]; a[j] = a[j + 1]; a[j + 1] = t } return dec_show(a[0], a[3], a[4])", "\"4,1,5\""},
        {"var a, i, j, r; for (i = 0; i < 3; i += 1) for (j = 0; j < 3; j += 1) a[i, j] = i * 10 + j; i = 1; j = 1; r = a[i - 1, j] + a[i + 1, j] - a[i, j - 1] * 2 + a[i, j + 1]; return r", "14"},
        {"var a, i, j; i = 1; j = 2; a[i, j] = 4; a[i, j + 1] = 0.5; a[i - 1, 0] = a[i, j] + a[i, j + 1]; return dec_show(a[0, 0], a[1, 3], a[1, 0])", "\"4.5,0.5,0\""},
        {"var a, i; a[3] = 1; i = 2.9; a[i] = 7; i = -0.5; a[i] = 8; return dec_show(a[2], a[0], a[i + 2.6])", "\"7,8,7\""},
        {"var a, i; a[1] = \"t\"; i = 1; a[i + 1] = 2; return a[i] + \"u\" + dec_show(a[i + 1])", "\"tu2\""},
        {"var a, b, i; a[1] = 1; b = a; i = 1; b[i] = 5; a[i - 1] = 3; return dec_show(a[i], b[i], a[0], b[0])", "\"1,5,3,0\""},
        {"var a, i; a[0] = 1; i = 3; a[i] = 2; a[i + 2] = 9; return dec_show(a[i], a[i + 2], a[4])", "\"2,9,0\""},
        // elements written past the end, over a text, and into the next row
        {"var a, i; for (i = 0; i < 40; i += 1) a[i] = i; a[i + 1] = -1; return dec_show(a[39], a[40], a[41])", "\"39,0,-1\""},
        // appends in place through the owner of a shared block, and after a text
        {"var a, b, i; a[0] = 1; b = a; for (i = 1; i < 4; i += 1) a[i] = i; b[4] = 9; return a[3] * 100 + b[3] * 10 + b[4]", "339"},
        {"var a, i; a[0] = \"t\"; for (i = 1; i < 3; i += 1) a[0, i] = i / 2; return a[2] + a[1]", "1.5"},
        {"var a, i, j; for (i = 0; i < 3; i += 1) for (j = 0; j < 3; j += 1) a[j, i] = i - j; return dec_show(a[0, 2], a[2, 0], a[1, 1])", "\"2,-2,0\""},
        {"var a, i; a = \"t\"; i = 2; a[i] = 3; return dec_show(a[0], a[2])", "\"0,3\""},
        {"var a, i; i = 0; a[i + 31999] = 1; a[i + 32000] = 2; return dec_show(a[31999], a[1, 0])", "\"1,2\""},
        // a local stored to an element: in place, growing, shared, a text
        {"var a, i, t; t = 5; for (i = 0; i < 3; i += 1) { a[i] = t; t += 1 } a[i - 2] = t; return dec_show(a[0], a[1], a[2])", "\"5,8,7\""},
        {"var a, b, i, t; a[0] = 1; b = a; i = 0; t = 9; b[i] = t; return dec_show(a[0], b[0])", "\"1,9\""},
        {"var a, i, t; a[1] = 0; i = 1; t = \"x\"; a[i] = t; t = 2; a[i - 1] = t; return dec_show(a[1], a[0])", "\"\"x\",2\""},
        // an element stored to a local, or compared with the value below
        {"var a, i, t, u; a[2] = 2.5; i = 2; t = \"x\"; t = a[i]; u[0] = 1; u = a[i - 1]; return dec_show(t, u)", "\"2.5,0\""},
        {"var a, i; a[0] = 3; i = 0; i = a[i]; return i", "3"},
        {"var a, i, x; a[0] = 1.000001; i = 0; x = 1; if (x == a[i]) return 1; return 0", "1"},
        {"var a, i, n; for (i = 0; i < 5; i += 1) a[i] = i * i; n = 0; for (i = 0; i < 5; i += 1) if (10 > a[i]) n += 1; return n", "4"},
        // the value below compared with a local and a constant, or with the
        // top and a local
        {"var j, n, s; n = 5; s = 0; for (j = 0; j < n - 1; j += 1) s += j; return s", "6"},
        {"var i, j, n, s; n = 6; s = 0; for (i = 0; i < 3; i += 1) for (j = 0; j < n - 1 - i; j += 1) s += 1; return s", "12"},
        // a built-in's arguments straight from their pushes, texts lent
        {"var a, t; a = 2; t = \"s\"; return dec_show(a, t, 1.5, a)", "\"2,\"s\",1.5,2\""},
        {"var t; t = \"ab\"; dec_show(t, 1); dec_show(1, t, 2); return dec_show(t, t) + t", "\"\"ab\",\"ab\"ab\""},
        {"var a, t; a = 3; t = \"u\"; return dec_show(a, 7, t, a * 2)", "\"3,7,\"u\",6\""},
        {"var a; a = 3; return dec_show(0.25, a, a * 2, a + 1)", "\"0.25,3,6,4\""},
        {"var a; a[0] = 1; return dec_show(2, a)", "\"2,array\""},
        // the value below compared with (x op k) op2 y
        {"var a, b, c, r; a = 5; b = 2; c = 0; r = 0; if (c < a * 2 / b) r += 1; if (c >= (a + 1) mod b) r += 10; if (c == (a - 5) * b) r += 100; if (c != a + 3 - b) r += 1000; return r", "1111"},
        {"var a, b, c; a = 5; b = 2; c = 5.0000000001; if (c > a * 2 / b) return 1; return 0", "0"},
        {"var a, b, c; a = -3; b = -1; c = -0; if (c <= (a + 3) * b) return 1; return 0", "1"},
        {"var x, w; x = 10.000001; w = 11; if (x >= w - 1) return 1; return 0", "1"},
        {"var x, w, n; x = 3; w = 5; n = 0; if (x * 2 > w - 1) n += 1; if (x * 2 > w + 1) n += 2; if (x < w * 2) n += 4; return n", "5"},
        {"var x, w, d; x = 3; w = 2; d = 1.5; if (x * 1 > w * 2 - d) return 1; return 0", "1"},
        // the value on top compared with a local
        {"var i, n; n = 5; i = 0; while (i * 2 < n) i += 1; return i", "3"},
        {"var i, n; n = 5; i = 0; while (i * 2 <= n - 0.000001) i += 1; return i", "3"},
        {"var s, t, n; s = \"ab\"; t = \"ab\"; n = 0; if (s + \"\" == t) n += 1; if (dec_show(1) < t) n += 2; return dec_show(n, t)", "\"3,\"ab\"\""},
        // a negative index names the whole variable; a text index reads 0
        {"var a, i; a = 5; i = 0; return a[i]", "5"},
        {"var a, i; a[0] = 1; i = \"x\"; return a[i]", "1"},
        {"var a, i; a[0] = 1; i = 0; a[i] = \"x\"; a[i] = 3; return a[i]", "3"},
        {"var a, i, j; i = 0; j = 0; a[i, j] = 1; a[i + 1, j + 70000] = 2; return dec_show(a[3, 6000], a[i, j])", "\"2,1\""},
        // texts moved into locals, over whatever they held
        {"var s; s = \"ab\"; return s", "\"ab\""},
        {"var s, t; s = \"ab\"; t = s + \"c\"; s = t; t += \"d\"; return dec_show(s, t)", "\"\"abc\",\"abcd\"\""},
        {"var s; s = 5; s = \"x\"; return s", "\"x\""},
        {"var s; s = \"a\"; s = \"b\"; return s", "\"b\""},
        {"var s; s[0] = 1; s = \"x\"; return s", "\"x\""},
        {"var s; s = \"\"; return s + \"a\"", "\"a\""},
        // a text constant joined to a value
        {"var s; s = \"a\"; return s + \"b\" + \"c\"", "\"abc\""},
        {"return dec_show(1) + \"x\" + dec_show(2) + \"\"", "\"1x2\""},
        // texts read from locals are copies; joins grow the left text in
        // place, a text joined to itself included
        {"var s, t; s = \"h\u00e9llo\"; t = s; s += \"!\"; return dec_show(s, t)", "\"\"h\u00e9llo!\",\"h\u00e9llo\"\""},
        {"var s; s = \"ab\"; s = s + s; return s + s", "\"abababab\""},
        {"var s, i; s = \"\"; for (i = 0; i < 5; i += 1) s += \"\u00e9\"; return s", "\"\u00e9\u00e9\u00e9\u00e9\u00e9\""},
        {"var s, i; s = \"\"; for (i = 0; i < 3; i += 1) s = s + dec_show(i) + \"-\"; return s", "\"0-1-2-\""},
        {"var s; s = \"b\"; return \"a\" + s + \"\"", "\"ab\""},
        {"var s; s = \"\"; return s + s", "\"\""},
        // text constants as call arguments; texts joined on either side
        {"return dec_show(\"a\", \"\u00e9\", \"\") + \"!\"", "\"\"a\",\"\u00e9\",\"\"!\""},
        {"var s; s = dec_show(1); return \"<\" + s + dec_show(2) + \">\"", "\"<12>\""},
        {"var s; s = \"a\" + \"b\"; return s + (\"c\" + \"d\")", "\"abcd\""},
        {"var s; s = \"\"; s += \"t\"; return s", "\"t\""},
        // a local as a built-in's first argument: a text lent in place and
        // still the local's after the call (nested runs included), a number
        // pushed, anything else the general way
        {"var s; s = \"h\u00e9\"; return dec_show(s)", "\"\"h\u00e9\"\""},
        {"var s, t; s = \"ab\"; t = dec_show(s, 1, s); return dec_show(s, t)", "\"\"ab\",\"\"ab\",1,\"ab\"\"\""},
        {"var s, t; s = \"\"; t = dec_show(s); return dec_show(s, t)", "\"\"\",\"\"\"\"\""},
        {"var s, r; s = \"var s; s = 6; return s * 7\"; r = dec_nested(s); return dec_show(r, s)", "\"42,\"var s; s = 6; return s * 7\"\""},
        {"var s, n, i; s = \"x\"; n = \"\"; for (i = 0; i < 3; i += 1) n += dec_show(s); return n + s", "\"\"x\"\"x\"\"x\"x\""},
        {"var n; n = 2.5; return dec_show(n, n)", "\"2.5,2.5\""},
        {"var a; a[1] = 4; return dec_show(a)", "\"array\""},
        {"var a; a[1] = 4; return dec_show(a, a[1])", "\"array,4\""},
        // constants made values (call arguments), conversions of numbers and flags
        {"return dec_show(1, 2.5, -3, 70000, 0.1)", "\"1,2.5,-3,70000,0.10000000000000001\""},
        {"var a; a = 0.5; if (a) return 1; return 0", "0"},
        {"var a; a = 0.6; if (a) return 1; return 0", "1"},
        {"var a; a = -1; if (!a) return 1; return 0", "1"},
        {"var a; a = 2.7; return a & 3", "2"},
        {"var a; a = -2.7; return a | 0", "-2"},
        {"var a, i; a[2] = 9; i = 2.9; return a[i]", "9"},
        {"var a; a = 3; return (a > 2) * 5", "5"},
        // bitwise ops and shifts of integers, the right side on the stack, a
        // real made whole, a local or a constant; pushed or stored to a local
        {"var h; h = 123456789; h = h ^ (h << 13); h = h ^ (h >> 17); return h", "2130268777"},
        {"var v, c; v = 1000; c = 0; while (v != 0) { v = v & (v - 1); c += 1 } return c", "6"},
        {"var v; v = -7.9; v = v & (v - 0.5); return v", "-8"},
        {"var a, b; a = 12; b = 10.7; return dec_show(a & b, a | b, a ^ b, a << b, a >> (b - 9))", "\"8,14,6,12288,6\""},
        {"var a, b; a = 12; b = 10; a = a & b; b = b | 1; return dec_show(a, b)", "\"8,11\""},
        {"var f, c; f = 0; c = 35; f = f | (1 << (c & 15)); return f", "8"},
        {"var f, c; f = 3; c = 33; f = f | (1 << c); return f", "3"},
        {"var a; a = -1; a = a >> 40; return a", "-1"},
        {"var a; a = 1; a = a << 31; return a", "-2147483648"},
        {"var a, s; a = 6; s = \"t\"; s = a & 3; return s", "2"},
        {"var a; a[0] = 5; a[1] = a[0] & 4; return a[1]", "4"},
        // elements of a local array on the right of + - * (one index or a
        // row and column, indices of locals and constants), and constants
        // stored to locals over numbers, texts and arrays
        {"var a, i, j, n; for (i = 0; i < 3; i += 1) for (j = 0; j < 3; j += 1) a[i, j] = i * 3 + j + 0.5; i = 1; j = 1; n = a[i - 1, j] + a[i, j - 1] - a[i + 1, j + 1] * a[i, j]; return n", "-33.25"},
        {"var a, i, n; a[0] = 2; a[1] = 3; i = 1; n = 10; n = n * a[i] - a[i - 1] + a[0]; return n", "30"},
        {"var a, i, n; a[0] = \"t\"; i = 0; n = \"s\" + a[i]; return n", "\"st\""},
        {"var s, n; s = \"x\"; s = 3; n = 4; n = -2; return dec_show(s, n)", "\"3,-2\""},
        {"var s; s[0] = 1; s = 3; return s", "3"},
        // a switch's cases of numbers in a row: the first match, reals near a
        // case, none matching, the value's type
        {"var k, r; r = 0; for (k = -1; k < 7; k += 1) switch (k) { case 0: r += 1; case 1: r += 2; break; case 5: r += 4; break; case 5: r += 8; break; default: r += 100 } return r", "509"},
        {"var k, r; k = 2.000001; r = 0; switch (k) { case 1: r = 1; break; case 2: r = 2; break; case 3: r = 3 } return r", "2"},
        {"var k, r; k = 2.5; r = 0; switch (k) { case 1: r = 1; break; case 2: r = 2; break; case 3: r = 3 } return r", "0"},
        {"var a, b; a = 7; b = \"x\"; a = a & b; return a", "0"},
        {"var a, v; a = 7; v = \"3\"; a = a & (v + \"y\"); return a", "3"},
        {"var a; a = \"x\"; a = a << 2; return a", "0"},
        {"var r; r = 0; switch (3 & 7) { case 1: r = 1; break; case 3: r = 3; break; case 7: r = 7 } return r", "3"},
        {"var k, r; r = 0; k = 1; switch (k) { case 1: switch (k + 1) { case 1: r = 1; break; case 2: r = 2 } break; case 2: r = 5 } return r", "2"},
        // breaks out of nested switches, whose jumps and drops run as one:
        // numbers below, and a text below that the general way drops
        {"var i, s, k, r; s = 0; r = 0; for (i = 0; i < 40; i += 1) { k = (i * 7 + s) mod 4; switch (s) { case 0: switch (k) { case 0: s = 1; break; case 1: s = 2; break; default: r += 1 } break; case 1: switch (k) { case 2: s = 0; r += 3; break; default: r -= 1 } break; default: s = 0; r += k } } return dec_show(r, s)", "\"10,0\""},
        {"var k, r; r = 0; k = 1; switch (\"a\") { case \"a\": switch (k) { case 1: r = 1; break; case 2: r = 2 } break; case \"b\": r = 5 } return r", "1"},
        // texts compared where they sit: an element with a local, two
        // locals, the empty text with others; elements read into locals are
        // the locals' own
        {"var a, i, j, t; a[0] = \"d\"; a[1] = \"b\"; a[2] = \"c\"; a[3] = \"a\"; for (i = 1; i < 4; i += 1) { t = a[i]; j = i - 1; while (j >= 0) { if (a[j] <= t) break; a[j + 1] = a[j]; j -= 1; } a[j + 1] = t; } return dec_show(a[0], a[1], a[2], a[3])", "\"\"a\",\"b\",\"c\",\"d\"\""},
        {"var s, t, r; s = \"ab\"; t = \"b\"; r = 0; if (s < t) r += 1; if (s == t) r += 2; if (t >= s) r += 4; if (s != t) r += 8; if (t > s) r += 16; if (s <= s) r += 32; return r", "61"},
        {"var s, t, a, i, r; s = \"\"; t = \"a\"; a[0] = \"\"; i = 0; r = 0; if (s < t) r += 1; if (t < s) r += 2; if (s == a[0]) r += 4; if (a[i] == s) r += 8; if (a[i] < t) r += 16; return r", "29"},
        {"var a, i, t; a[0] = \"x\"; i = 0; t = a[i]; t += \"y\"; a[i] += \"z\"; return dec_show(a[0], t)", "\"\"xz\",\"xy\"\""},
        {"var a, i, t; a[0] = 5; a[1] = \"p\"; i = 1; t[0] = 1; t = a[i]; return dec_show(t, a[i] == t, a[i - 1] == 5)", "\"\"p\",1,1\""},
        // an element's text compared with the text below it, with an
        // argument's, and texts that share their first byte or their block
        {"var a, i, t, r; a[0] = \"b\"; a[1] = \"ba\"; a[2] = \"\"; i = 0; t = \"b\"; r = 0; if (t <= a[i]) r += 1; if (t < a[i + 1]) r += 2; if (t > a[i + 2]) r += 4; if (t == a[i + 1]) r += 8; a[i] = t; if (a[i] == t) r += 16; if (a[i + 1] >= t) r += 32; return r", "55"},
        {"var a, i, r; a[0] = \"ab\"; a[1] = \"b\"; i = 0; r = 0; while (i < 2) { if (a[i] < \"b\" + \"\") r += 1; if (\"abc\" >= a[i]) r += 10; i += 1; } return r", "11"},
        // a local on the left of an element compared and branched on:
        // numbers near epsilon, texts, and a local not made yet
        {"var a, i, x, n; a[0] = 2; a[1] = \"b\"; i = 0; x = 2.000001; n = 0; if (x == a[i]) n += 1; x = \"b\"; if (x <= a[i + 1]) n += 2; if (x > a[i + 1]) n += 4; while (x < a[i + 1]) n += 8; return n", "3"},
        {"var a, i, n; a[0] = 5; a[1] = 1; n = 0; for (i = 0; i < 2; i += 1) { if (n < a[i]) n += 3; } return n", "3"},
        // texts stored to elements over texts and numbers, at a row's end,
        // and into an array a copy shares; texts joined to a local's own
        {"var a, b, i, t; i = 0; t = \"x\" + dec_show(1); a[i] = 5; a[i] = t; a[i + 1] = t; b = a; a[i] = \"y\"; b[i + 1] = t + \"!\"; a[i + 2] = a[i]; t = \"z\"; return dec_show(a[0], a[1], a[2], b[0], b[1])", "\"\"y\",\"x1\",\"y\",\"y\",\"x1!\"\""},
        {"var a, b, i, t; i = 1; t = \"u\"; a[0] = 1; b = a; b[i] = t; a[i] = t; t += \"v\"; a[i] += \"w\"; return dec_show(a[0], a[1], b[1], t)", "\"1,\"uw\",\"u\",\"uv\"\""},
        {"var s, t, u; s = \"ab\"; t = s; s += dec_show(1); u = s; s = s + dec_show(2); t = t + s; return dec_show(s, t, u)", "\"\"ab12\",\"abab12\",\"ab1\"\""},
        {"var s, t; s = \"q\"; t = dec_show(3); s = t + s; t = s + s; return dec_show(s, t)", "\"\"3q\",\"3q3q\"\""},
        {"var s, t; s[0] = 1; t = \"a\"; s = t + dec_show(1); return s", "\"a1\""},
        // texts of two locals joined and stored to a local: the left grows
        // in place only where nothing else holds it
        {"var s, t, u; s = \"ab\"; t = \"c\"; s += t; s = s + t; u = t + s; t = t + t; s += s; return dec_show(s, t, u)", "\"\"abccabcc\",\"cc\",\"cabcc\"\""},
        {"var s, t, u; s = \"ab\"; u = s; t = \"c\"; s += t; t = s + u; return dec_show(s, t, u)", "\"\"abc\",\"abcab\",\"ab\"\""},
        {"var s, t, u; s = \"a\"; t = \"b\"; u = s + t; t = s + t; return dec_show(u, t)", "\"\"ab\",\"ab\"\""},
        {"var s, t, u; s = \"a\"; t = \"\"; u[0] = 1; u = s + t; s += t; t += s; return dec_show(u, s, t)", "\"\"a\",\"a\",\"a\"\""},
        // flags stored to elements, as the reals 0 and 1
        {"var a, b, i, j; for (i = 0; i < 3; i += 1) for (j = 0; j < 3; j += 1) { a[i, j] = (i == j); b[i] = (i > 1 || j == 0) } return dec_show(a[0, 0], a[0, 1], a[2, 2], b[0], b[2])", "\"1,0,1,0,1\""},
    };
    ExpectSameBothWays(cases, std::size(cases), &DecodedTest::Run);
    // Texts moved between elements and locals, compared and joined, are
    // neither lost nor kept twice.
    const char* sorted = "var a, i, j, t, s; for (i = 0; i < 30; i += 1) a[i] = dec_show((i * 7) mod 30); s = \"\"; "
                         "for (i = 1; i < 30; i += 1) { t = a[i]; j = i - 1; while (j >= 0) { if (a[j] <= t) break; "
                         "a[j + 1] = a[j]; j -= 1; } a[j + 1] = t; } for (i = 0; i < 30; i += 5) s += a[i]; return s";
    EXPECT_EQ(Run(sorted, EPath::Decoded).result, "\"0131822275\"");
    int64_t before = MemoryManager::BlocksInUse();
    EXPECT_EQ(Run(sorted, EPath::Decoded).result, Run(sorted, EPath::General).result);
    EXPECT_EQ(MemoryManager::BlocksInUse(), before);
    // Texts moved into locals are neither lost nor kept twice.
    const char* texts = "var s, t, i; for (i = 0; i < 10; i += 1) { s = \"x\" + dec_show(i); t = s; s = \"y\" } return t";
    EXPECT_EQ(Run(texts, EPath::Decoded).result, "\"x9\"");
    int64_t blocks = MemoryManager::BlocksInUse();
    EXPECT_EQ(Run(texts, EPath::Decoded).result, "\"x9\"");
    EXPECT_EQ(MemoryManager::BlocksInUse(), blocks);
    // Texts joined in locals, one held by another local as well.
    const char* joined = "var s, t, u, i; s = \"\"; for (i = 0; i < 10; i += 1) { t = dec_show(i); u = s; s += t; } return s + u";
    EXPECT_EQ(Run(joined, EPath::Decoded).result, "\"0123456789012345678\"");
    blocks = MemoryManager::BlocksInUse();
    EXPECT_EQ(Run(joined, EPath::Decoded).result, "\"0123456789012345678\"");
    EXPECT_EQ(MemoryManager::BlocksInUse(), blocks);
    // Texts lent to built-ins are neither freed by the call nor copied and kept.
    const char* lent = "var s, t, i; s = \"ab\"; for (i = 0; i < 10; i += 1) { t = dec_show(s, i, s); s += \"c\" } return dec_show(s, t)";
    const char* shown = "\"\"abcccccccccc\",\"\"abccccccccc\",9,\"abccccccccc\"\"\"";
    EXPECT_EQ(Run(lent, EPath::Decoded).result, shown);
    blocks = MemoryManager::BlocksInUse();
    EXPECT_EQ(Run(lent, EPath::Decoded).result, shown);
    EXPECT_EQ(MemoryManager::BlocksInUse(), blocks);
}

// Locals holding texts or arrays, or never written, in the fused forms: the
// same error both ways, and nothing after it runs.
// Switches of many integer cases, which find a value's case in a table
// while the epsilon lies between 0 and 0.5 and test the cases in order
// otherwise: values on, near, between and far from the cases, under
// epsilons on both sides of that range, go where the general path goes and
// count the same branches.
TEST_F(DecodedTest, SwitchesOfManyCasesGiveWhatTheGeneralPathGives)
{
    // n cases of the constants first, first + step, ..., each adding its
    // position to r, and extra after them.
    auto chain = [](int64_t first, int64_t step, int n, const std::string& extra) {
        std::string s;
        for (int k = 0; k < n; ++k)
            s += "case " + std::to_string(first + k * step) + ": r += \"" + std::to_string(k) + ",\"; break; ";
        return s + extra;
    };
    auto values = [](const std::vector<const char*>& list) {
        std::string s = "var v, n, i, k, r; r = \"\"; n = 0; ";
        for (const char* value : list)
            s += "v[n] = " + std::string(value) + "; n += 1; ";
        return s;
    };
    const std::string near = values({"-1", "0", "1", "5", "6", "7", "19", "20", "3.000001", "2.999999", "3.3", "3.5", "2.5",
                                     "-0.4", "-0.6", "19.6", "10000000000", "-10000000000", "2147483647.2", "-2147483648.7",
                                     "0.1 * 3 * 10 - 1"});
    const std::string far = values({"-9000", "-9000.000001", "-8999.5", "-8000", "-7000", "1000", "9999", "10000",
                                    "10000.2", "2147483647", "-2147483648", "2147483646.9999999", "0", "-1",
                                    "-2147483649"});
    const std::string dense = chain(0, 1, 20, "default: r += \"d,\"; ");
    const std::string sparse = chain(-9000, 1000, 20, "case 2147483647: r += \"max,\"; break; case -2147483648: r += \"min,\"; break; ");
    // a repeated case (the first wins), falling through, a default among
    // the cases (those after it never tested), none at all
    const std::string mixed = "case 5: r += \"five,\"; case 6: r += \"six,\"; break; " + chain(0, 1, 18, "") +
                              "case 5: r += \"again,\"; break; default: r += \"d,\"; break; case 19: r += \"never,\"; ";
    const std::vector<std::string> programs = {
        near + "for (i = 0; i < n; i += 1) { k = v[i]; switch (k) { " + dense + "} } return r",
        near + "for (i = 0; i < n; i += 1) switch (v[i]) { " + dense + "} return r",
        near + "for (i = 0; i < n; i += 1) { k = v[i]; switch (k) { " + mixed + "} } return r",
        near + "for (i = 0; i < n; i += 1) { k = v[i]; switch (k) { " + chain(0, 1, 20, "") + "} } return r",
        far + "for (i = 0; i < n; i += 1) { k = v[i]; switch (k) { " + sparse + "default: r += \"d,\" } } return r",
        far + "for (i = 0; i < n; i += 1) switch (v[i]) { " + sparse + "} return r",
        // an integer slot as the value, and switches nested in a loop's cases
        "var i, r; r = \"\"; for (i = -3; i < 40; i += 1) switch (i & 31) { " + chain(0, 1, 24, "") + "} return r",
        "var i, j, r; r = \"\"; for (i = 0; i < 30; i += 1) switch (i mod 17) { case 16: for (j = 0; j < 20; j += 1) "
        "switch (j) { " + chain(0, 1, 19, "default: continue; ") + "} break; " + chain(0, 1, 16, "") + "} return r",
    };
    // The one value per row that the chain of the dense program finds.
    EXPECT_EQ(Run(programs[0], EPath::Decoded).result,
              "\"d,0,1,5,6,7,19,d,3,3,d,d,d,d,d,d,d,d,d,d,2,\"");
    ExpectSameBothWaysUnderEpsilons(programs, Run);
}

// Switches of a few integer cases (a state machine's): values on, near,
// between and far from the cases, under epsilons on both sides of the range
// where a table's look-up would hold, on a local and on what the stack
// holds, go where the general path goes and count the same branches.
TEST_F(DecodedTest, SwitchesOfFewCasesGiveWhatTheGeneralPathGives)
{
    const std::string values =
        "var v, n, i, k, r; r = \"\"; n = 0; "
        "v[n] = -1; n += 1; v[n] = 0; n += 1; v[n] = 1; n += 1; v[n] = 2; n += 1; v[n] = 3; n += 1; "
        "v[n] = 4; n += 1; v[n] = 9; n += 1; v[n] = -0.0001 * 0; n += 1; v[n] = 1.000001; n += 1; "
        "v[n] = 0.999999; n += 1; v[n] = 1.5; n += 1; v[n] = 2.6; n += 1; v[n] = -1.2; n += 1; "
        "v[n] = 3.3; n += 1; v[n] = 10000000000; n += 1; v[n] = -2147483648; n += 1; v[n] = 2147483647; n += 1; "
        "v[n] = 0.1 * 3 * 10 - 2; n += 1; ";
    const char* bodies[] = {
        // two, three and four cases, with a default and without
        "case 0: r += \"a,\"; break; case 1: r += \"b,\"; break; default: r += \"d,\"",
        "case 0: r += \"a,\"; break; case 1: r += \"b,\"; break; case 2: r += \"c,\"; break",
        "case 1: r += \"a,\"; break; case 3: r += \"b,\"; break; case 2: r += \"c,\"; break; case 0: r += \"e,\"; break; default: r += \"d,\"",
        // a repeated constant (the first wins), falling through, a default
        // among the cases, negative constants, a gap
        "case 1: r += \"a,\"; case 2: r += \"b,\"; break; case 1: r += \"again,\"; break; default: r += \"d,\"; break; case 0: r += \"never,\"",
        "case -1: r += \"m,\"; break; case 3: r += \"c,\"; break; case 9: r += \"n,\"; break",
        // constants too far apart for a table, and two cases of one constant
        "case 0: r += \"a,\"; break; case 2147483647: r += \"max,\"; break; case -2147483648: r += \"min,\"; break",
        "case 2: r += \"a,\"; break; case 2: r += \"b,\"; break; default: r += \"d,\"",
    };
    std::vector<std::string> programs;
    for (const char* body : bodies)
    {
        programs.push_back(values + "for (i = 0; i < n; i += 1) { k = v[i]; switch (k) { " + body + " } } return r");
        programs.push_back(values + "for (i = 0; i < n; i += 1) switch (v[i]) { " + body + " } return r");
    }
    // nested, as a state machine runs them, the inner value made by arithmetic
    programs.push_back("var i, s, k, r; s = 0; r = 0; for (i = 0; i < 50; i += 1) { k = (i * 7 + s) mod 4; "
                       "switch (s) { case 0: switch (k) { case 0: s = 1; break; case 1: s = 2; break; default: r += 1 } break; "
                       "case 1: switch (k) { case 2: s = 0; r += 3; break; case 3: s = 2; break; default: r -= 1 } break; "
                       "case 2: switch (k) { case 0: s = 3; break; default: s = 0; r += 2 } break; default: s = 0; r += k } } "
                       "return dec_show(r, s)");
    EXPECT_EQ(Run(programs[4], EPath::Decoded).result, "\"d,e,a,c,b,d,d,e,a,a,d,d,d,d,d,d,d,a,\"");
    ExpectSameBothWaysUnderEpsilons(programs, Run);
}

// Locals compared with constants, alone and in runs of flags joined by &&
// || ^^ (branched on, or the flag stored), and bitwise ops of locals: at
// differences of exactly the epsilon and either side of it, and a NaN,
// which no comparison holds for; the same flags both ways under every
// epsilon.
TEST_F(DecodedTest, FlagsAtTheEpsilonGiveWhatTheGeneralPathGives)
{
    const std::vector<std::string> programs = {
        // quarters: differences of exactly 0.25, 0.5 and 0.75
        "var a, b, c, r; r = 0; for (a = -1; a <= 1; a += 0.25) for (b = 0; b < 3; b += 0.75) { "
        "if (a == 0.5 && b != 1.5 || a * 2 >= 1) r += 1; if (a != 0 || b == 0.75) r += 10; "
        "if !(a <= -0.5 ^^ b > 1.5) r += 100; if (a < 0.25 || b mod 2 <= 0.5 && a > -0.75) r += 1000; "
        "c = a == 0.25 || b mod 2 < 0.75 && a >= -0.25; r = (r * 3 + c) mod 1000003 } return r",
        "var i, a, b, r; r = 0; for (i = 0; i < 64; i += 1) { a = (i & 7) * 0.25; b = i div 8; "
        "if (a > 0.5 && b mod 2 == 0 || a == 1) r += 1; else if (!(a < 1.25)) r ^= b; r = r | (b & 1) } return r",
        // a NaN: inf less inf
        "var a, b, r; a = 1; repeat (1100) a *= 2; b = a - a; r = 0; if (b == 0 || b != 0) r += 1; "
        "if (b < 1 && b >= -1) r += 10; if (!(b > 0) || b <= 0 ^^ b != 2) r += 100; if (b mod 2 == 0) r += 1000; "
        "a = b == 3 || b * 2 != 1; return dec_show(r, a, b > 1, b == 1, b != 1, b | 1)",
        // constants that are not whole, a quarter apart from the values
        "var a, r, e; r = 0; e = 0; for (a = -1; a <= 1.25; a += 0.25) { if (a > 0.25) r += 1; if (a == 0.5) r += 10; "
        "if (a <= -0.75) r += 100; if (a != 0.25) r += 1000; if (a >= 0.5) r += 10000; if (a < -0.25) r += 100000; "
        "e += 0.25; if (e > 0.75) e -= 0.5; if ((e + a) < 0.5) r += 7; r = (r * 3 + e * 4) mod 1000003 } return r",
        "var a, b, r; a = 1; repeat (1100) a *= 2; b = a - a; r = 0; if (b > 0.5) r += 1; if (b < 0.5) r += 10; "
        "if (b == 0.5) r += 100; if (b != 0.5) r += 1000; if (b >= -0.5) r += 10000; if (b <= 0.5) r += 100000; "
        "return dec_show(r, b * 0.5 == b * 0.5, a * 0.5 > 0.5)",
        // both flags of one local (a range, read once) under each join,
        // taken either way, on the bounds, within epsilon of them and NaN
        "var a, b, r; b = 1; repeat (1100) b *= 2; b -= b; r = 0; for (a = -2; a <= 2; a += 0.25) { "
        "if (a < -1 || a > 1) r += 1; if (a >= -1 && a <= 0) r += 10; if (a < 0 ^^ a > -1) r += 100; "
        "if !(a <= 1 || a >= 2) r += 1000; if (a == 0 || a != 1) r += 10000; if (a > 0 && a == 1) r += 100000; "
        "if (b < 0 || b > 0) r += 7; if (b >= 0 && b <= 0) r += 3; if !(b < 1 ^^ b > 1) r += 5; "
        "r = (r * 3) mod 1000003 } return r",
    };
    EXPECT_EQ(Run(programs[2], EPath::Decoded).result, "\"100,0,0,0,0,-2147483647\"");
    ExpectSameBothWaysUnderEpsilons(programs, Run);
}

TEST_F(DecodedTest, ErrorsInFusedFormsMatchTheGeneralPath)
{
    const char* cases[] = {
        "var i; i += 1",
        "var i; return i - 1",
        "var i, s; s = i * 2",
        "var i; i = \"x\"; i += 1",
        "var i; i = \"x\"; i -= 1",
        "var i; i = \"x\"; i *= 2",
        "var i; i[0] = 1; i += 1",
        "var i; i[0] = 1; i *= 2",
        "var i; if (i < 10) return 1",
        "var i; i = \"x\"; if (i < 10) return 1",
        "var i; i[0] = 1; while (i < 10) i += 1",
        "var i, k; i = 0; k = 1; while (i < 10) { i += k; if (i > 4) i = \"x\" } return i",
        "var i, n; i = 0; n = 10; while (i < n) { i = i * 2 + 1; if (i > 4) n = \"x\" } return i",
        "var i; i += 0.5",
        "var i; return i * 0.5",
        "var i; if (i > 0.5) return 1",
        "var i; i = \"x\"; i += 0.5",
        "var i; i = \"x\"; i = i / 0.5",
        "var i; i = \"x\"; if (i < 2.5) return 1",
        "var i; i[0] = 1; i *= 0.5",
        "var i; i[0] = 1; if (i <= 0.5) return 1",
        "var i, j; i = 1; j = i / 0.00000000001",
        "var i; i = \"x\"; return (i + \"y\") - 0.5",
        "var i; i = \"x\"; if ((i + \"y\") > 0.5) return 1",
        "var t; t = \"ab\"; return (t + \"c\") * 2.5",
        "var a, b, s; a = 1; s = a + b",
        "var a, b, s; a = \"x\"; b = 1; s = a + b",
        "var a, b, s; a = 1; b = \"x\"; s = a - b",
        "var a, b; a = \"x\"; b = 1; a += b",
        "var a, b; a = 1; b = \"x\"; a += b",
        "var a, b, s; a = \"x\"; b = \"y\"; s = a - b",
        "var a, b, s; a[0] = 1; b = 1; s = a * b",
        "var a, b, s; a = 1; b = 0.00000000001; s = a / b",
        "var a, s; a = 1; s = a / 0",
        "var a; a = 1; return a / 0",
        "var a, b, s; a = 1; b = 0; s = a mod b",
        "var a, b, s; a = 1; b = 0.00000000001; s = a mod b",
        "var a, s; a = \"x\"; s = a mod 2",
        "var a, s; a[0] = 1; s = (a + 0) mod 2",
        "var a, b; a = 1; b = 0; return a / b",
        "var a, b; a = 1; b = 0; return a mod b",
        "var a, b, s; a = 1; b = 0; s = a / b",
        "var b, s; b = 0; s = 10 mod b",
        "var b; b = 0; return 10 / b",
        "var a, b; a[0] = 1; b = 2; return b + a",
        "var a, b; a[0] = 1; b = 2; return a * b",
        "var a, b; a = 1; if (a < b) return 1",
        "var a, b; b = 1; return b * 2 + a",
        "var a, b, s; a = \"x\"; b = 2; s = 1 + a",
        "var s; s = 1; return s + \"b\"",
        "var s; s[0] = 1; return s + \"b\"",
        "var a; a = 2; return \"x\" + a",
        "var a; a[0] = 1; return \"x\" + a",
        "var a, b; a = \"x\"; b[0] = 1; return a + b",
        "var a, b; a = \"x\"; b = 1; return b + a",
        "var a, s; a = \"x\"; s = (a + \"\") * 2",
        "var a, s; a[0] = 1; s = (a + 0) mod 2",
        "var a, s; a = 1; s = (a + 0) mod 0",
        "var a; a[0] = 1; return a[3]",
        "var a; a[0] = 1; return a[1, 0]",
        "var a; a[-2] = 2",
        "var c; c = 1; if (c == \"a\") return 1",
        "var c; c[0] = 1; if (c == \"a\") return 1",
        "var c; c = 1; if ((c + 0) == \"a\") return 1",
        "var r; if (u == \"a\") r = 1",
        "var a, i; a[0] = 1; i = -1; a[i] = 2; return a",
        "var a, i; a[0] = 1; i = 1; return a[i - 2]",
        "var a; a = 5; a[-1] = 6; return a",
        "var a, i; a[0] = 5; i = -1; return a[i]",
        "var a; return a[0]",
        "var i; for (i = 0; i < 10; i += 1) { if (i == 3) i = \"x\" }",
        "var i; for (i = 0; i < 10; i += 1) { if (i == 3) i[2] = 1 }",
        "var i, n; n = 10; for (i = 0; i < n; i += 1) { if (i == 3) i = \"x\" }",
        "var i, n; n = 10; for (i = 0; i < n; i += 1) { if (i == 3) n = \"x\" }",
        "var i, n; n = 10; for (i = 0; i < n - 1; i += 1) { if (i == 3) i = \"x\" }",
        "var i; global.dec_n = 10; for (i = 0; i < global.dec_n; i += 1) { if (i == 3) i = \"x\" }",
        "var s, t; t = 1; dec_show(s, t)",
        "var a, b; a = 1; b = 4; return a / (b - 4)",
        "var a, i, s; a[0] = 1; i = 0; s = \"x\"; if (s == a[i]) return 1",
        "var i, n; n = \"x\"; i = 0; while (i * 2 < n) i += 1",
        "var a, i; a[0] = 1; i = 0; a = a[i + 1]",
        "var a, i; a[0] = \"t\"; i = 0; if (1 < a[i]) return 1",
        "var x, w; x = \"a\"; w = 1; if (x < w - 1) return 1",
        "var a, i, t; i = 0; a[i] = t",
        "var a, b, c, t; a = 1; b = 2; c = 0; t = (a + b) / c",
        "var a, b, c, t; a = 1; b = 2; c = \"x\"; t = (a + b * c) mod 7",
        "var a, b, c, t; a = 1; b = 2; c = 0; t = (a + b / c) * 3",
        "var a, b, c; a = 5; b = 0; c = 1; if (c < a * 2 / b) return 1",
        "var a, u; a = 1; return dec_show(u, a)",
        "var a, u; a = 1; if (a > 0 || u < 2) return 1",
        "var a, u; a = 1; if (u > 0 && a < 2) return 1",
        "var a, u; a = 1; u = \"t\"; if (a < 0 && u < 2) return 1",
        "var a, u; a = 1; u = \"t\"; if (a > 0 ^^ u < 2) return 1",
        "var a, b, u; a = 1; b = 2; u = \"t\"; if (a > 0 && b > 1 || u < 2) return 1",
        "var a, b, u; a = 1; b = 2; if (a > 0 || b > 1 ^^ u < 2) return 1",
        "var a, b, c; a = 5; b = 0; c = 1; if (c < a * 2 mod b) return 1",
        "var a, b, c; a = 5; b = \"x\"; c = 1; if (c < a - 1 - b) return 1",
        "var a, b, c; a = 5; b = 2; c = \"x\"; if (c < a - 1 - b) return 1",
        "var a, b, c; a = \"x\"; b = 2; c = 1; if (c < a - 1 - b) return 1",
        "var a, b, c; a = 5; c = 1; if (c < a - 1 - b) return 1",
        "var a, b, c, t; a = 1; b = 2; t = (a + b * c) mod 7",
        "var a, b, c; a = 1; b = 0; c = 2; return a mod b + c",
        "var a, b, c; a = 1; b = \"x\"; c = 1; return a * b + c",
        "var a, b, c; a = 1; b = 2; c[0] = 1; c = a * b + c",
        "var x, w; x = 1; w = \"t\"; if (x < w - 1) return 1",
        "var x, w, d; x = 1; w = 2; d = \"t\"; if (x < w - d) return 1",
        "var a, b; a = 1; b = 4; return a mod (b * 0)",
        "var a, b; a = \"a\"; b = 1; return a + b * 2",
        "var a, b; a = 1; b = \"x\"; return a + b * 2",
        "var a, i; a[0] = 1; i = 3; return a[i]",
        "var a, i; a[0] = 1; return a[i]",
        "var a, i; a[0] = 1; i = 0; return a[i, i + 1]",
        "var a, i; a[0] = 1; i = 1; a[i - 2, 0] = 2",
        "var a, i; i = 0; return a[i]",
        "var a, b, i; a[0] = 1; i = 0; a[i] = b",
        "var a, i; i = 70000; a[i, 0] = 1; return a[i, 0]",

        "var s; s = \"x\"; dec_show(s, dec_show(s) + 1)",
        "var s, i; s = \"x\"; i = 1; s = (s + i) mod 5",
        "var a, b, t; a = 1; b = -2; t = a / (b + 2)",
        "var a, b, t; a = \"x\"; b = 1; t = a + (b * 2)",
        "var a, b, t; a = 1; t = a + (b * 2)",
        "var s, i; s = 1; i = 0; s = (s / i) mod 5",
        "var s, i; s = 1; s = (s + i) mod 5",
        "var s, i; s[0] = 1; i = 1; s = (s * i) + 2",
        "var a, b, c; a = 1; b = 2; c = 0; return a / (b * c)",
        "var a, b, c; a = 1; b = 2; c = 0; return a + b / c",
        "var a, b, c; a = 1; b = 3; c = 3; return a mod (b - c)",
        "var a, b, c; a = 1; b = \"x\"; c = 2; return a + b * c",
        "var a, b, c; a = 1; b = 2; return a + b * c",
        "var a, b; a = 5; b = 0; return a div b",
        "var a, b; a = 5; b = 0.5; return a div b",
        "var a; a[0] = 1; return -a",
        "var k; k = \"2\"; switch (k) { case 1: break; case 2: break }",
        "var k; k = \"2\"; switch (k) { case 0: break; case 1: break; case 2: break; case 3: break; case 4: break; case 5: break; case 6: break; case 7: break; case 8: break; case 9: break; case 10: break; case 11: break; case 12: break; case 13: break; case 14: break; case 15: break; case 16: break; case 17: break; }",
        "var a, b; a = 1; b[0] = 2; a = a | b",
        "var a, v; a = 1; a = a ^ (v - 1)",
        "var a, b; a[0] = 1; b = 2; b = b >> a",
        "var k; k = \"x\"; switch (k + 1) { case 1: break; case 2: break }",
        "var k, r; r = 0; switch (k) { case 1: r = 1; break; case 2: r = 2 }",
        "var k; k[0] = 1; switch (k) { case 1: break; case 2: break }",
        "var a, i, n; a[0] = 1; i = 0; n = a[i] + a[i + 1]",
        "var a, i, n; a[0] = 1; i = 0; n = \"x\" - a[i]",
        "var a, i, j, n; a[0, 0] = 1; i = 0; j = 0; n = a[i, j] * a[i - 1, j]",
    };
    for (const char* text : cases)
    {
        std::string program = std::string(text) + "; global.after = 1; return 5";
        SValue zero = SValue_MakeReal(0);
        Variable_SetGlobal(Code_Variable_Add("after"), -1, &zero);
        SOutcome decoded = Run(program, EPath::Decoded);
        SValue after = SValue_MakeReal(-1);
        Variable_GetGlobal(Code_Variable_Find("after"), -1, &after);
        EXPECT_EQ(after.real, 0) << text;
        EXPECT_TRUE(decoded.error) << text;
        EXPECT_EQ(decoded, Run(program, EPath::General)) << text;
    }
}

using DecodedDeathTest = DecodedTest;

TEST_F(DecodedDeathTest, FusedFormsEndWithTheGeneralPathsError)
{
    const SCase cases[] = {
        {"var i; i += 1", "Push :: Execution Error - Variable Get -7\\.i"},
        {"var i; if (i < 10) return 1", "Push :: Execution Error - Variable Get -7\\.i"},
        {"var i, s; s = i * 2", "Push :: Execution Error - Variable Get -7\\.i"},
        {"var i; i = \"x\"; i += 1", "DoAdd :: Execution Error"},
        {"var i; i = \"x\"; i -= 1", "DoSub :: Execution Engine - Cannot operate on string type"},
        {"var i; i = \"x\"; i *= 2", "DoMul :: Execution Error"},
        {"var i; i[0] = 1; i += 1", "illegal array use"},
        {"var i; i[0] = 1; i *= 2", "Variable is malformed"},
        {"var i; i = \"x\"; if (i < 10) return 1", "DoSet :: Invalid comparison type"},
        {"var i; i[0] = 1; while (i < 10) i += 1", "illegal array use"},
        {"var a, b, s; a = \"x\"; b = 1; s = a + b", "DoAdd :: Execution Error"},
        {"var a, b, s; a[0] = 1; b = 1; s = a + b", "illegal array use"},
        {"var a, b, s; a = 1; b = 0.00000000001; s = a / b", "DoDiv :: Divide by zero"},
        {"var a; a = 1; return a / 0", "DoDiv :: Divide by zero"},
        {"var a, b, s; a = 1; b = 0; s = a mod b", "DoMod :: Divide by zero"},
        {"var a, b; a = 1; b = 0; a = a / b", "DoDiv :: Divide by zero"},
        {"var a, b; a = 5; b = 0.00000000001; a = a mod b", "DoMod :: Divide by zero"},
        {"var a, b; b = 2; a = a + b", "Variable Get -7\\.a\\("},
        {"var a, s; a = \"x\"; s = a mod 2", "DoMod :: Execution Engine - Cannot operate on string type"},
        {"var i; i += 0.5", "Push :: Execution Error - Variable Get -7\\.i"},
        {"var i; i = \"x\"; i -= 0.5", "DoSub :: Execution Engine - Cannot operate on string type"},
        {"var i; i = \"x\"; i *= 0.5", "DoMul :: Execution Error"},
        {"var i; i = \"x\"; if (i < 2.5) return 1", "DoSet :: Invalid comparison type"},
        {"var a, s; a = \"x\"; s = (a + \"y\") - 0.5", "DoSub :: Execution Engine - Cannot operate on string type"},
        {"var a; a = \"x\"; if ((a + \"y\") > 0.5) return 1", "DoSet :: Invalid comparison type"},
        {"var a; a = 1; a = a / 0.00000000001", "DoDiv :: Divide by zero"},
    };
    for (const SCase& c : cases)
        EXPECT_EXIT(RunFatal(c.text), ::testing::ExitedWithCode(255), c.result) << c.text;
}

// Code that branches to the second, third or fourth instruction of a form
// that runs fused when entered at its start.
TEST_F(DecodedTest, BranchIntoTheMiddleOfAFusedForm)
{
    int32_t id = Code_Variable_Add("decoded_local");
    const uint32_t ref = LocalRef(id);
    const uint32_t setLocal7[] = {Word(VM_PUSH, VM_TYPE_IMMEDIATE, 0, 7), Word(VM_POP, VM_TYPE_VALUE, VM_TYPE_INT, kLocal),
                                  ref};
    const uint32_t push100[] = {Word(VM_PUSH, VM_TYPE_IMMEDIATE, 0, 100), Word(VM_CONV, VM_TYPE_INT, VM_TYPE_VALUE)};
    const uint32_t returnLocal[] = {Word(VM_PUSH, VM_TYPE_VALUE, 0, kLocal), ref, Word(VM_RET, VM_TYPE_VALUE)};
    struct SWordsCase
    {
        const char* what;
        std::vector<uint32_t> middle;  // after local = 7 and a .v 100 pushed
        const char* result;
    };
    const SWordsCase cases[] = {
        // local += 1, entered at the constant: 100 + 1 stored
        {"into local += k at the constant",
         {Jump(VM_B, 3), Word(VM_PUSH, VM_TYPE_VALUE, 0, kLocal), ref, Word(VM_PUSH, VM_TYPE_IMMEDIATE, 0, 1),
          Word(VM_ADD, VM_TYPE_INT, VM_TYPE_VALUE), Word(VM_POP, VM_TYPE_VALUE, VM_TYPE_VALUE, kLocal), ref},
         "101"},
        {"into local += k at the add",
         {Word(VM_PUSH, VM_TYPE_IMMEDIATE, 0, 2), Jump(VM_B, 4), Word(VM_PUSH, VM_TYPE_VALUE, 0, kLocal), ref,
          Word(VM_PUSH, VM_TYPE_IMMEDIATE, 0, 1), Word(VM_ADD, VM_TYPE_INT, VM_TYPE_VALUE),
          Word(VM_POP, VM_TYPE_VALUE, VM_TYPE_VALUE, kLocal), ref},
         "102"},
        {"into local += k at the store",
         {Jump(VM_B, 5), Word(VM_PUSH, VM_TYPE_VALUE, 0, kLocal), ref, Word(VM_PUSH, VM_TYPE_IMMEDIATE, 0, 1),
          Word(VM_ADD, VM_TYPE_INT, VM_TYPE_VALUE), Word(VM_POP, VM_TYPE_VALUE, VM_TYPE_VALUE, kLocal), ref},
         "100"},
        // local < 10 and its branch, entered at the constant (100 < 10 is false)
        {"into local < k at the constant",
         {Jump(VM_B, 3), Word(VM_PUSH, VM_TYPE_VALUE, 0, kLocal), ref, Word(VM_PUSH, VM_TYPE_IMMEDIATE, 0, 10),
          Word(VM_SLT, VM_TYPE_INT, VM_TYPE_VALUE), Jump(VM_BF, 4), Word(VM_PUSH, VM_TYPE_IMMEDIATE, 0, 1),
          Word(VM_POP, VM_TYPE_VALUE, VM_TYPE_INT, kLocal), ref},
         "7"},
        {"into local < k at the comparison",
         {Word(VM_PUSH, VM_TYPE_IMMEDIATE, 0, 200), Jump(VM_B, 4), Word(VM_PUSH, VM_TYPE_VALUE, 0, kLocal), ref,
          Word(VM_PUSH, VM_TYPE_IMMEDIATE, 0, 10), Word(VM_SLT, VM_TYPE_INT, VM_TYPE_VALUE), Jump(VM_BF, 4),
          Word(VM_PUSH, VM_TYPE_IMMEDIATE, 0, 1), Word(VM_POP, VM_TYPE_VALUE, VM_TYPE_INT, kLocal), ref},
         "1"},
        {"into local < k at the branch",
         {Word(VM_POPZ, VM_TYPE_VALUE), Word(VM_PUSH, VM_TYPE_BOOL), 1, Jump(VM_B, 5),
          Word(VM_PUSH, VM_TYPE_VALUE, 0, kLocal), ref, Word(VM_PUSH, VM_TYPE_IMMEDIATE, 0, 10),
          Word(VM_SLT, VM_TYPE_INT, VM_TYPE_VALUE), Jump(VM_BT, 4), Word(VM_PUSH, VM_TYPE_IMMEDIATE, 0, 1),
          Word(VM_POP, VM_TYPE_VALUE, VM_TYPE_INT, kLocal), ref, Word(VM_PUSH, VM_TYPE_IMMEDIATE, 0, 0)},
         "7"},
        // k + .d on the stack, entered at the add of constant and add
        {"into k + x at the add",
         {Word(VM_POPZ, VM_TYPE_VALUE), Word(VM_PUSH, VM_TYPE_DOUBLE), 0, 0x40040000u, Word(VM_PUSH, VM_TYPE_INT), 3,
          Jump(VM_B, 3), Word(VM_PUSH, VM_TYPE_IMMEDIATE, 0, 1), Word(VM_ADD, VM_TYPE_INT, VM_TYPE_DOUBLE),
          Word(VM_ADD, VM_TYPE_INT, VM_TYPE_DOUBLE), Word(VM_CONV, VM_TYPE_DOUBLE, VM_TYPE_VALUE),
          Word(VM_POP, VM_TYPE_VALUE, VM_TYPE_VALUE, kLocal), ref, Word(VM_PUSH, VM_TYPE_IMMEDIATE, 0, 0)},
         "5.5"},
        // a .v + .v stored to the local, entered at the add
        {"into a + b stored at the add",
         {Word(VM_PUSH, VM_TYPE_IMMEDIATE, 0, 5), Word(VM_CONV, VM_TYPE_INT, VM_TYPE_VALUE), Jump(VM_B, 3),
          Word(VM_PUSH, VM_TYPE_VALUE, 0, kLocal), ref, Word(VM_ADD, VM_TYPE_VALUE, VM_TYPE_VALUE),
          Word(VM_POP, VM_TYPE_VALUE, VM_TYPE_VALUE, kLocal), ref},
         "105"},
    };
    for (const SWordsCase& c : cases)
    {
        std::vector<uint32_t> words(std::begin(setLocal7), std::end(setLocal7));
        words.insert(words.end(), std::begin(push100), std::end(push100));
        words.insert(words.end(), c.middle.begin(), c.middle.end());
        words.insert(words.end(), std::begin(returnLocal), std::end(returnLocal));
        SOutcome decoded = RunWords(words, EPath::Decoded);
        EXPECT_EQ(decoded, RunWords(words, EPath::General)) << c.what;
        EXPECT_EQ(decoded.result, c.result) << c.what;
        EXPECT_FALSE(decoded.error) << c.what;
    }
}

// ---- the debugger inside fused forms ----
const char* const kLoop = "var s, i; s = 0; for (i = 0; i < 10; i += 1) s += i; return s";
std::vector<int32_t> g_Stops;
bool g_StepAgain = false;
void RecordStop()
{
    g_Stops.push_back(VM_CurrentFrame() ? VM_CurrentFrame()->pc : -1);
    if (g_StepAgain)
        VM_RequestBreak(true);
}

// Where a debugger stepping through the whole of run() stops, in order
// (pause records them).
template <typename Run>
std::vector<int32_t> StopsWhileStepping(void (*pause)(), Run run)
{
    g_Stops.clear();
    g_StepAgain = true;
    VM_Host().pauseLoop = pause;
    VM_RequestBreak(true);
    run();
    VM_RequestBreak(false);
    g_StepAgain = false;
    return g_Stops;
}

std::vector<int32_t> Starts(const VMBuffer* code)
{
    std::vector<int32_t> starts;
    for (int32_t at = 0; at < code->m_Size; at += VM_InstructionSize(code->m_pData, at))
        starts.push_back(at);
    return starts;
}

int32_t Count(const std::vector<int32_t>& stops, int32_t at)
{
    return static_cast<int32_t>(std::count(stops.begin(), stops.end(), at));
}

// Stepping stops before every instruction, those inside fused forms too.
TEST_F(DecodedTest, SteppingStopsAtEveryInstructionOfAFusedForm)
{
    CCode code(kLoop, false);
    ASSERT_TRUE(code.Compile("decoded"));
    std::vector<int32_t> starts = Starts(code.m_pCode);
    SOutcome stepped;
    StopsWhileStepping(RecordStop, [&] { stepped = RunCode(&code, EPath::Decoded); });
    EXPECT_EQ(stepped.result, "45");
    EXPECT_EQ(stepped.branches, 21u);
    // Every stop is an instruction start, the loop's condition is taken 11
    // times, its body and step 10.
    for (int32_t at : g_Stops)
        EXPECT_TRUE(std::find(starts.begin(), starts.end(), at) != starts.end()) << at;
    int32_t compare = -1, step = -1;
    for (int32_t at : starts)
    {
        uint32_t word;
        std::memcpy(&word, code.m_pCode->m_pData + at, 4);
        if (VM_Opcode(word) == VM_SLT)
            compare = at;
        if (VM_Opcode(word) == VM_ADD && VM_Type1(word) == VM_TYPE_INT)
            step = at;
    }
    ASSERT_GT(compare, 0);
    ASSERT_GT(step, 0);
    for (int32_t at : {compare - 4, compare, compare + 4})
        EXPECT_EQ(Count(g_Stops, at), 11) << at;
    for (int32_t at : {step - 4, step, step + 4})
        EXPECT_EQ(Count(g_Stops, at), 10) << at;
}

// A breakpoint on any instruction, one inside a fused form too, pauses as
// often as the instruction runs, and the code still gives its result.
TEST_F(DecodedTest, BreakpointInsideAFusedFormIsHitEveryPass)
{
    // A loop of locals, array elements read, compared, swapped and written
    // at computed indices with loop tests of computed bounds, and flags of
    // locals joined by && and || with the branch on them.
    const std::pair<const char*, const char*> programs[] = {
        {kLoop, "45"},
        {"var a, i, j, t, n; n = 4; for (i = 0; i < n; i += 1) a[i] = n - i; "
         "for (i = 0; i < n - 1; i += 1) for (j = 0; j < n - 1 - i; j += 1) "
         "if (a[j] > a[j + 1]) { t = a[j]; a[j] = a[j + 1]; a[j + 1] = t } return a[0] * 1000 + a[n - 1]",
         "1004"},
        {"var a, b, c, n; n = 0; for (a = 0; a < 3; a += 1) for (b = 0; b < 3; b += 1) "
         "{ c = a + b; if (a > 0 && b mod 2 == 0 || c == 1) n += 1 } return n",
         "5"},
        {"var n, s; n = 37; s = 0; while (n > 0) { s += n; n = n div 2 } return s", "71"},
    };
    for (const auto& [program, result] : programs)
    {
        CCode code(program, false);
        ASSERT_TRUE(code.Compile("decoded"));
        const SOutcome unbroken = RunCode(&code, EPath::Decoded);
        EXPECT_EQ(unbroken.result, result);
        if (program == kLoop)
            EXPECT_EQ(unbroken.branches, 21u);
        // How often each instruction runs: stepping goes the general way.
        const std::vector<int32_t> runs = StopsWhileStepping(RecordStop, [&] { RunCode(&code, EPath::Decoded); });

        for (int32_t at : Starts(code.m_pCode))
        {
            ASSERT_GE(VM_SetBreakpoint(code.m_pCode, at), 0) << at;
            g_Stops.clear();
            SOutcome decoded = RunCode(&code, EPath::Decoded);
            EXPECT_EQ(decoded, unbroken) << at;
            EXPECT_EQ(static_cast<int32_t>(g_Stops.size()), Count(runs, at)) << at;
            EXPECT_EQ(Count(g_Stops, at), Count(runs, at)) << at;
            EXPECT_TRUE(VM_ClearBreakpoint(code.m_pCode, at)) << at;
        }
        // Cleared, the code runs fused again without a stop.
        g_Stops.clear();
        EXPECT_EQ(RunCode(&code, EPath::Decoded), unbroken);
        EXPECT_TRUE(g_Stops.empty());
    }
}

// ---- the branch count and the message pump ----
int g_Pumps = 0;
bool g_PumpFails = false;
bool g_PumpBreaks = false;
void CountPump()
{
    ++g_Pumps;
    if (g_PumpFails)
        VM_Error("stopped by the pump");
    if (g_PumpBreaks)
        VM_RequestBreak(true);
}

TEST_F(DecodedTest, EveryBranchCountsAndThePumpRunsAtTheSameOne)
{
    const char* programs[] = {
        "var i; for (i = 0; i < 10000; i += 1) {} return i",
        "var i, s; s = 0; for (i = 0; i < 5000; i += 1) { if (i > 2500) s += 1 } return s",
        "var i; i = 0; while (i != 9000) i += 1; return i",
        // the test copied over the loop's branch back stands for both branches
        "var n, m; n = 9000; m = 1; while (n > 0) n -= m; return n",
        "var i, n, k; i = 0; n = 9000; k = 1; while (i < n) i += k; return i",
        "var n, s; n = 9000.5; s = 0; while (n >= 1) { s += 2; n = n - 1 } return s",
        "var i, n; n = 10000; for (i = 0; i < n; i += 1) {} return i",
        "var i, n; n = 10000; for (i = 0; i < n - 1; i += 1) {} return i",
        "var i; global.dec_n = 9000; for (i = 0; i < global.dec_n; i += 1) {} return i",
        "var i, j, n, s; n = 120; s = 0; for (i = 0; i < n; i += 1) for (j = 0; j < n - 1 - i; j += 1) s += 1; return s",
        "var i, k; i = 0; k = 3; do { i += k } until (i >= 20000) return i",
        "var i, n; n = 0; i = 0; repeat (6000) { if (i == n) n += 2; i += 1 } return n",
        "var i, a, s; s = 0; for (i = 0; i < 5000; i += 1) { a = i mod 7; if (a > 2 && i mod 2 == 0 || a == 1) s += 1 } return s",
        "var i, r; r = 0; for (i = 0; i < 3000; i += 1) switch (i mod 7) { case 0: r += 1; break; case 1: case 2: r += 2; break; case 3: r += 3; break; case 4: r += 4; break; case 5: r += 5 } return r",
        "var i, k, r; r = 0; for (i = 0; i < 3000; i += 1) { k = i mod 5; switch (k) { case 0: r += 1; break; case 1: case 2: r += 2; break; case 3: r += 3 } } return r",
        "var i, s, r; s = 0; r = 0; for (i = 0; i < 3000; i += 1) switch (s) { case 0: switch (i mod 3) { case 0: s = 1; break; default: r += 1 } break; default: s = 0 } return r",
        "var i, s, k, r; s = 0; r = 0; for (i = 0; i < 3000; i += 1) { k = (i * 7 + s) mod 4; switch (s) { case 0: switch (k) { case 0: s = 1; break; case 1: s = 2; break; default: r += 1 } break; "
        "case 1: switch (k) { case 2: s = 0; r += 3; break; case 3: s = 2; break; default: r -= 1 } break; case 2: switch (k) { case 0: s = 3; break; default: s = 0; r += 2 } break; default: s = 0; r += k } } return r",
        "var i, r; r = 0; for (i = 0; i < 3000; i += 1) switch (i mod 23) { case 0: r += 1; break; case 1: r += 2; break; case 2: r += 3; break; case 3: r += 4; break; case 4: r += 5; break; case 5: r += 6; break; case 6: r += 7; break; case 7: r += 8; break; case 8: r += 9; break; case 9: r += 10; break; case 10: r += 11; break; case 11: r += 12; break; case 12: r += 13; break; case 13: r += 14; break; case 14: r += 15; break; case 15: r += 16; break; case 16: r += 17; break; case 17: r += 18; break; default: r += 100 } return r",
    };
    VM_Host().pumpMessages = CountPump;
    VM_Host().pauseLoop = RecordStop;
    for (const char* text : programs)
    {
        CCode code(text, false);
        ASSERT_TRUE(code.Compile("decoded"));
        // The pump falls on a loop's branch back from one start and on its
        // test from the other.
        for (uint32_t start : {0u, 4090u, 4091u})
        {
            // Pumps at the same branches both ways; a break the pump asks
            // for stops at the same instruction.
            g_PumpBreaks = start != 0;
            SOutcome outcome[2];
            int pumps[2];
            std::vector<int32_t> stops[2];
            for (int way = 0; way < 2; ++way)
            {
                g_VMBranches.count = start;
                g_Pumps = 0;
                g_Stops.clear();
                outcome[way] = RunCode(&code, way == 0 ? EPath::Decoded : EPath::General);
                VM_RequestBreak(false);
                pumps[way] = g_Pumps;
                stops[way] = g_Stops;
            }
            EXPECT_EQ(outcome[0], outcome[1]) << text;
            EXPECT_EQ(pumps[0], pumps[1]) << text;
            EXPECT_EQ(pumps[0], static_cast<int>((start + outcome[0].branches) / 4096)) << text;
            EXPECT_EQ(stops[0], stops[1]) << text;
            EXPECT_EQ(static_cast<int>(stops[0].size()), start != 0 ? pumps[0] : 0) << text;
        }
    }
    g_PumpBreaks = false;

    // An error in the pump while evaluating ends the run at that branch.
    g_PumpFails = true;
    for (const char* text : programs)
    {
        std::string program = std::string(text) + "; global.after = 1";
        g_VMBranches.count = 0;
        SOutcome decoded = Run(program, EPath::Decoded);
        g_VMBranches.count = 0;
        EXPECT_EQ(decoded, Run(program, EPath::General)) << text;
        EXPECT_TRUE(decoded.error) << text;
        EXPECT_EQ(decoded.branches, 4096u) << text;
    }
    g_PumpFails = false;
}

// ---- arguments, script calls and nested runs ----
// Every slot from the bound on holds a plain real 0.
bool InUseBoundHolds()
{
    for (int32_t i = g_Arguments.m_InUse; i < CODE_ARGUMENT_COUNT; ++i)
        if (!SValue_IsReal(&g_Arguments[i]) || g_Arguments[i].real != 0 || std::signbit(g_Arguments[i].real) ||
            g_Arguments[i].pointer != nullptr)
            return false;
    return g_Arguments.m_InUse >= 0 && g_Arguments.m_InUse <= CODE_ARGUMENT_COUNT;
}

// argument[i] as the game's built-in reads it: a copy of slot i, an error
// past the count.
bool GetArgumentAt(CInstance*, int32_t index, SValue* out)
{
    if (index < 0 || index >= g_Arguments.m_Count)
    {
        VM_Error("illegal access of argument %d", index);
        return true;
    }
    SValue_Assign(out, &g_Arguments[index]);
    return true;
}

class DecodedScriptTest : public DecodedTest
{
protected:
    void SetUp() override
    {
        DecodedTest::SetUp();
        if (Variable_BuiltIn_Find("argument") < 0)
            Variable_BuiltIn_Add("argument", GetArgumentAt, nullptr);
        Scripts({
            {"dec_add", "return argument0 + 1"},
            {"dec_mul", "return argument1 * 3"},
            {"dec_less", "if (argument0 < 3) return 1; return 0"},
            {"dec_down", "var s; s = 0; while (argument0 > 0) { dec_setarg(0, argument0 - 1); s += 1 } return s"},
            {"dec_halves", "var s; s = 0; while (argument0 > 1) { s = s * 2 + 1; dec_setarg(0, argument0 / 2) } return s"},
            {"dec_inuse_in", "return dec_inuse()"},
            {"dec_nest", "return dec_nested(\"return argument0 + 1\") + argument0"},
            {"dec_late", "dec_setarg(0, argument0 + 1); var a; a = argument0; return a + argument0"},
            {"dec_write9", "dec_setarg(9, \"nine\"); return argument0"},
            {"dec_deep", "if (argument0 <= 0) return 0; return dec_deep(argument0 - 1) + 1"},
            // two arguments, or an argument and a local, in one op
            {"dec_mix", "return argument0 + argument1 * argument2"},
            {"dec_clamp", "if (argument0 < argument1) return argument1; if (argument0 > argument2) return argument2; return argument0"},
            {"dec_pair", "var s, t; s = argument0 - argument1; t = 2; t = t * argument0; return dec_show(s, t, 10 / argument1, argument1 mod argument0)"},
            {"dec_join", "var t; t = argument0 + argument1; return t"},
            {"dec_acc", "var s; s = 1; s = s + argument0; s = s * argument1; return s"},
            {"dec_four", "return dec_join(argument0, argument1) + dec_join(argument2, argument3)"},
            // an argument's text joined to a local's, on either side, the
            // local's text held by another local too
            {"dec_grow", "var s, t; s = argument0; t = s; s += argument1; s = argument1 + s; s += s; t = argument1 + argument0; return dec_show(s, t)"},
            // elements at argument indices
            {"dec_below", "var t; t = argument0 * 2; if (t + 0 < argument1) return 1; return 0"},
            {"dec_bits", "var t; t = argument0 & 12; return dec_show(t, argument0 div 4, argument0 ^ 1)"},
            {"dec_elem", "var a, i, j; for (i = 0; i < 4; i += 1) for (j = 0; j < 4; j += 1) a[i, j] = i * 10 + j; a[argument0, argument1 - 1] = -1; return dec_show(a[argument0, argument1], a[argument0, argument1 - 1], a[argument1 - 2])"},
            // returns with more than the value on the stack (a repeat's count)
            {"dec_rep", "repeat (argument0) { if (argument1) return argument0 * 10; } return -1"},
            {"dec_rep_text", "var t; t = \"r\"; repeat (3) repeat (2) return t + argument0; return 0"},
            {"dec_runaway", "return dec_runaway(argument0 + 1)"},
            {"dec_runaway_same", "return dec_runaway_same(argument0)"},
            {"dec_five", "return dec_show(argument0, argument1, argument2, argument3, argument4)"},
            // argument slots by index
            {"dec_accmod", "var s; s = 5; s = (s + argument0) mod 4; return s"},
            {"dec_upto", "var s, k; s = 0; for (k = 0; k < argument0; k += 1) s += k; return s"},
            {"dec_shorter", "var s, k, n; n = 6; s = 0; for (k = 0; k < n - 1 - argument0; k += 1) s += k; return s"},
            {"dec_sum", "var s, k; s = 0; for (k = 0; k < argument0 + 1; k += 1) s += argument[k]; return s"},
            {"dec_at", "return self.argument[argument0] + argument[argument0 - 1]"},
            // a built-in's number form given arguments
            {"dec_numargs", "return dec_number(argument0, argument1, 2)"},
            // scripts that end without a return, or leave by exit
            {"dec_noret", "var t; t = argument0 + argument0; global.dec_seen = t"},
            {"dec_exit_rep", "var t; t = argument0; repeat (3) { t += argument0; if (argument1) exit; } global.dec_seen = t; return -1"},
            {"dec_exit_at", "if (argument0) exit; return 5"},
            {"dec_fill", "if (argument0 > 0) { global.dec_n += 1; dec_fill(argument0 - 1); }"},
            // a local or an argument returned
            {"dec_ret_local", "var t, u; t = argument0; if (argument1) u = t * 2; else return t; return u"},
            {"dec_ret_rep", "var t; t = argument0; repeat (3) return t; return -1"},
            {"dec_ret_unset", "var t; if (argument0) t = 7; return t"},
            {"dec_ret_arg", "return argument1"},
            {"dec_ret_deep", "var r; if (argument0 <= 0) return argument0; r = dec_ret_deep(argument0 - 1) + 1; return r"},
        });
    }
};

TEST_F(DecodedScriptTest, ArgumentFormsAndCallsGiveWhatTheGeneralPathGives)
{
    const SCase cases[] = {
        {"return dec_add(4)", "5"},
        {"return dec_add(-2147483648)", "-2147483647"},
        {"return dec_add(dec_add(0.5))", "2.5"},
        {"return dec_mul(0, 2.5)", "7.5"},
        {"return dec_less(2.9)", "1"},
        {"return dec_less(2.999999)", "0"},
        {"return dec_less(-1)", "1"},
        {"return dec_down(5)", "5"},
        {"return dec_down(0.5)", "1"},
        {"return dec_show(dec_halves(8), dec_halves(8.5), dec_halves(1))", "\"7,15,0\""},
        {"return dec_nest(41)", "83"},
        {"return dec_late(2)", "6"},
        {"return dec_deep(3000)", "3000"},
        {"var s, i; s = 0; for (i = 0; i < 4; i += 1) s += dec_add(i); return s", "10"},
        {"return dec_show(dec_upto(5), dec_upto(2.5), dec_upto(-1))", "\"10,3,0\""},
        {"return dec_show(dec_shorter(1), dec_shorter(2.5), dec_shorter(9))", "\"6,3,0\""},
        {"var t; t = \"w\"; return dec_show(argument0, 1, argument0, t)", "\"2.5,1,2.5,\"w\"\""},
        {"return dec_show(dec_accmod(6), dec_accmod(-6.5))", "\"3,-1.5\""},
        // each call sees only its own arguments in use
        {"return dec_show(dec_inuse_in(1, 2, 3), dec_inuse_in(), dec_add(1))", "\"3,0,2\""},
        {"return dec_show(dec_write9(7), argument9)", "\"7,0\""},
        {"return argument0 + 1", "3.5"},
        {"return dec_show(argument0 * 0.5, argument0 / 0.25, argument0 - 0.5)", "\"1.25,10,2\""},
        {"if (argument0 > 2.499999) return 1; return 0", "0"},
        {"if (argument0 >= 2.50001) return 1; return 0", "0"},
        {"if (argument0 < 2.6) return 1; return 0", "1"},
        {"if (argument0 < 3) return 1; return 0", "1"},
        {"if (argument1 == 0) return 1; return 0", "1"},
        {"if (argument0 * 2 == 5 && argument1 mod 3 == 0) return 1; return 0", "1"},
        {"if (argument0 > 2 && argument1 < 1 || argument0 == 0 ^^ argument1 * 3 != 0) return 1; return 0", "1"},
        {"return dec_show(argument0 > 2 && argument1 == 0 && argument0 mod 2 > 1, argument1 < 0 || argument0 < 0 || argument1 + 2 == 2)", "\"0,1\""},
        {"return dec_show(argument0 mod 2 > 0.4, argument0 - 3 < 0 ^^ argument1 + 1 > 0)", "\"1,0\""},
        {"return dec_mix(1, 2, 3)", "7"},
        {"return dec_mix(0.5, -2, 0.25)", "0"},
        {"return dec_show(dec_clamp(5, 10, 20), dec_clamp(15, 10, 20), dec_clamp(25, 10, 20))", "\"10,15,20\""},
        {"return dec_clamp(10.000001, 10, 20)", "10.000000999999999"},
        {"return dec_pair(7, 4)", "\"3,14,2.5,4\""},
        {"return dec_pair(-3, 6)", "\"-9,-6,1.6666666666666667,0\""},
        {"return dec_join(\"a\", \"b\")", "\"ab\""},
        {"return dec_acc(2, 3)", "9"},
        {"return dec_join(1.5, 2)", "3.5"},
        {"var s, i; s = 0; for (i = 0; i < 100; i += 1) s = dec_mix(s, i, 2) mod 1000; return s", "900"},
        // texts through calls of fewer and more arguments than the caller's
        {"return dec_four(\"a\", \"\u00df\", \"c\", dec_join(\"d\", \"e\"))", "\"a\u00dfcde\""},
        {"return dec_four(1, 2, 3, 4)", "10"},
        {"return dec_grow(\"a\", \"b\")", "\"\"babbab\",\"ba\"\""},
        {"return dec_elem(2, 2)", "\"22,-1,0\""},
        {"return dec_bits(29.5)", "\"12,7,28\""},
        {"return dec_show(dec_below(1, 3), dec_below(2, 3), dec_below(1.5, 3.000001))", "\"1,0,0\""},
        {"return dec_elem(1.5, 3)", "\"13,-1,1\""},
        {"return dec_join(dec_four(\"a\", \"b\", \"c\", \"d\"), dec_join(\"e\", \"\"))", "\"abcde\""},
        {"return dec_show(dec_four(0.5, 0.25, -1, 0.25), dec_inuse_in(\"x\", \"y\"), dec_join(-0, -0))", "\"0,2,-0\""},
        {"return dec_rep(3, 1) + dec_rep(2, 0) * 2", "28"},
        {"var s; s = 0; repeat (2) s += dec_rep(1, 1); return s + dec_add(dec_rep(0, 1))", "20"},
        {"return dec_rep_text(\"x\") + dec_rep_text(dec_rep_text(\"\"))", "\"rxrr\""},
        // deep enough to take several blocks of argument windows
        {"return dec_deep(200) + dec_deep(70) + dec_add(dec_deep(64))", "335"},
        // arguments read from locals, argument slots and constants straight
        // into the callee's slots; more than four, some pushed before
        // others, and sources that hold no real
        {"var a, b; a = 1; b = 2.5; return dec_five(a, 2, b, -7, a)", "\"1,2,2.5,-7,1\""},
        {"var a; a = 4; return dec_mix(1, 2, dec_add(a)) + dec_mix(a, a, dec_add(a))", "35"},
        {"var t; t = \"x\"; return dec_join(t, t) + dec_join(t, \"y\")", "\"xxxy\""},
        {"var a, t; a = 3; t = \"q\"; return dec_five(a, t, a, 0.5)", "\"3,\"q\",3,0.5,0\""},
        {"return dec_five(argument0, 1, argument0)", "\"2.5,1,2.5,0,0\""},
        {"return dec_mix(argument0, 2, argument1) + dec_mix(1, argument0, 2)", "8.5"},
        {"var a, i; a[0] = 1; i = 0; return dec_add(i) + dec_join(a[i], i)", "2"},
        {"return dec_sum(2, 0.5, -4) + dec_sum(0)", "-1.5"},
        {"return dec_at(2, \"a\", \"b\") + \"c\"", "\"bac\""},
        {"return dec_at(1, 2.5) * 10 + dec_sum(1, dec_at(2, 7, 8))", "51"},
        {"return dec_at(1.6, 4, 5)", "5.5999999999999996"},
        // the end of a script's code and exit give the caller real 0, the
        // callee's locals, texts and repeat counts released
        {"var a; a = dec_noret(\"ab\"); return dec_show(a, global.dec_seen)", "\"0,\"abab\"\""},
        {"var a, b; a = dec_exit_rep(2, 1); b = dec_exit_rep(\"x\", 0); return dec_show(a, b, global.dec_seen)", "\"0,-1,\"xxxx\"\""},
        {"var s, i; s = 0; for (i = 0; i < 5; i += 1) s += dec_exit_at(i mod 2) + 1; return s", "20"},
        {"global.dec_n = 0; dec_fill(500); dec_noret(1); return global.dec_n + dec_fill(0)", "500"},
    };
    SValue_SetReal(&g_Arguments[0], 2.5);
    Code_ArgumentWritten(0);
    for (const SCase& c : cases)
    {
        SOutcome decoded = Run(c.text, EPath::Decoded);
        EXPECT_EQ(decoded.result, c.result) << c.text;
        EXPECT_FALSE(decoded.error) << c.text;
        EXPECT_TRUE(InUseBoundHolds()) << c.text;
        EXPECT_EQ(decoded, Run(c.text, EPath::General)) << c.text;
        // The caller's slots come back as they were.
        EXPECT_EQ(Show(g_Arguments[0]), "2.5") << c.text;
        for (int32_t i = 1; i < CODE_ARGUMENT_COUNT; ++i)
            EXPECT_EQ(Show(g_Arguments[i]), "0") << c.text << " slot " << i;
    }
}

// Arguments read straight from locals that hold no real: a local never
// written, first, middle or last of the sources, fails as the general path
// fails, for a script and for a built-in; one holding an array goes the
// general way into the callee.
TEST_F(DecodedScriptTest, CallSourcesThatHoldNoRealGoTheGeneralWay)
{
    const SCase cases[] = {
        {"var a, b; a[0] = 5; b = 1; return dec_join(b, a[0]) + dec_mix(b, a[0], 2) + dec_inuse_in(a, b)", "19"},
        {"var a, t; a[0] = 2; t = \"s\"; return dec_show(dec_four(t, t, t, t), dec_five(1, a[0], t))", "\"\"ssss\",\"1,2,\"s\",0,0\"\""},
    };
    ExpectSameBothWays(cases, std::size(cases), Run);
    const char* const unset[] = {
        "var a, u; a = 1; return dec_mix(u, a, 2)",
        "var a, u; a = 1; return dec_mix(a, u, 2)",
        "var a, u; a = 1; return dec_mix(2, a, u)",
        "var a, u; a = 1; return dec_five(a, 2, a, 3, u)",
        "var a, u; a = 1; return dec_show(a, u, 2)",
        "var u; return dec_show(u)",
    };
    ExpectFailsTheSameBothWays(unset, std::size(unset), Run);
}

// A local or an argument returned: a real straight to the caller; a text,
// a value with a repeat's count below it, a local never written and the
// run's own code's return as the general path has them.
TEST_F(DecodedScriptTest, ReturnsOfALocalOrAnArgumentGiveWhatTheGeneralPathGives)
{
    struct SReturnCase
    {
        const char* text;
        const char* result;
        bool error;
    };
    const SReturnCase cases[] = {
        {"return dec_ret_local(3, 0) * 100 + dec_ret_local(3, 1)", "306", false},
        {"return dec_ret_local(\"a\", 0) + dec_ret_arg(0, \"b\")", "\"ab\"", false},
        {"return dec_show(dec_ret_rep(5), dec_ret_rep(\"x\"), dec_ret_rep(-0.5) + 1)", "\"5,\"x\",0.5\"", false},
        {"return dec_show(dec_ret_arg(1, 2.5), dec_ret_arg(1), dec_ret_arg(dec_ret_arg(0, 4), -0))", "\"2.5,0,-0\"", false},
        {"var s, i; s = 0; for (i = 0; i < 50; i += 1) s += dec_ret_deep(i mod 7) + dec_ret_arg(i, i); return s", "1372", false},
        {"return dec_ret_deep(300) + dec_ret_deep(-2.5)", "297.5", false},
        {"return dec_ret_unset(1)", "7", false},
        {"return dec_ret_unset(0)", "", true},
        {"var a, b; a[0] = 1; b = dec_ret_arg(0, a); return b[0]", "1", false},
        {"var t; t = 4; return t", "4", false},
        {"return argument0", "2.5", false},
    };
    SValue_SetReal(&g_Arguments[0], 2.5);
    Code_ArgumentWritten(0);
    for (const SReturnCase& c : cases)
    {
        SOutcome decoded = Run(c.text, EPath::Decoded);
        EXPECT_EQ(decoded.error, c.error) << c.text;
        if (!c.error)
            EXPECT_EQ(decoded.result, c.result) << c.text;
        EXPECT_EQ(decoded, Run(c.text, EPath::General)) << c.text;
        EXPECT_TRUE(InUseBoundHolds()) << c.text;
        EXPECT_EQ(Show(g_Arguments[0]), "2.5") << c.text;
        for (int32_t i = 1; i < CODE_ARGUMENT_COUNT; ++i)
            EXPECT_EQ(Show(g_Arguments[i]), "0") << c.text << " slot " << i;
    }
}

// A built-in's number form given a script's arguments.
TEST_F(DecodedScriptTest, NumberFormsTakeArgumentsAndLeaveTextsToTheBody)
{
    const SCase cases[] = {
        {"return dec_numargs(1, 3)", "132"},
        {"return dec_numargs(-1, 3)", "-68"},
        {"return dec_numargs(\"a\", 3)", "\"body\""},
        {"return dec_numargs(4, \"b\")", "\"body\""},
        {"var s, i; s = 0; for (i = 0; i < 3; i += 1) s += dec_numargs(i, i); return s", "336"},
    };
    ExpectSameBothWays(cases, std::size(cases), Run);
}

// Script calls whose arguments are not .v slots (hand-written code) fail
// both ways, and leave the argument slots as they were.
TEST_F(DecodedScriptTest, CallsWithArgumentsOfOtherSlotTypesFailBothWays)
{
    const uint32_t call = Word(VM_CALL, VM_TYPE_INT, 0, 2);
    const int32_t script = FUNCTION_SCRIPT_BASE + Script_Find("dec_mix");
    const std::vector<uint32_t> cases[] = {
        {Word(VM_PUSH, VM_TYPE_IMMEDIATE, 0, 5), Word(VM_PUSH, VM_TYPE_IMMEDIATE, 0, 5),
         Word(VM_CONV, VM_TYPE_INT, VM_TYPE_VALUE), call, static_cast<uint32_t>(script), Word(VM_RET, VM_TYPE_VALUE)},
        {Word(VM_PUSH, VM_TYPE_IMMEDIATE, 0, 5), Word(VM_CONV, VM_TYPE_INT, VM_TYPE_VALUE),
         Word(VM_PUSH, VM_TYPE_IMMEDIATE, 0, 5), call, static_cast<uint32_t>(script), Word(VM_RET, VM_TYPE_VALUE)},
    };
    EXPECT_EQ(Run("return dec_mix(1, 2, 3)", EPath::Decoded).result, "7");  // known sound from here on
    SValue_SetReal(&g_Arguments[0], 2.5);
    Code_ArgumentWritten(0);
    for (const auto& words : cases)
    {
        SOutcome decoded = RunWords(words, EPath::Decoded);
        EXPECT_TRUE(decoded.error);
        EXPECT_EQ(decoded, RunWords(words, EPath::General));
        EXPECT_EQ(Show(g_Arguments[0]), "2.5");
        EXPECT_TRUE(InUseBoundHolds());
    }
}

// Code that ran calls before the scripts were loaded again calls the new ones.
TEST_F(DecodedScriptTest, CallsReachScriptsLoadedAgain)
{
    CCode code("var s, i; s = 0; for (i = 0; i < 3; i += 1) s += dec_add(i); return s", false);
    ASSERT_TRUE(code.Compile("caller"));
    EXPECT_EQ(RunCode(&code, EPath::Decoded).result, "6");
    Scripts({{"dec_add", "return argument0 * 10"}});
    EXPECT_EQ(RunCode(&code, EPath::Decoded).result, "30");
    Scripts({{"dec_add", "var t; t = argument0 + 100; return t"}});
    EXPECT_EQ(RunCode(&code, EPath::Decoded).result, "303");
}

TEST_F(DecodedScriptTest, ArgumentsOfTheWrongKindFailBothWays)
{
    const char* cases[] = {
        "var u; return dec_add(u)",
        "return dec_sum(3, 1, 2)",
        "return dec_at(0, 1)",
        "return dec_at(16, 1)",
        "var a, u; a = 1; return dec_mix(a, 2, u)",
        "return dec_add(\"a\")",
        "return dec_less(\"a\")",
        "return dec_down(\"a\")",
        "var a; a[0] = 1; return dec_add(a)",
        "var a; a[0] = 1; return dec_less(a)",
        "return dec_mix(\"a\", 1, 2)",
        "return dec_mix(1, \"a\", 2)",
        "return dec_clamp(1, \"a\", 2)",
        "return dec_pair(1, 0)",
        "var a; a[0] = 1; return dec_mix(1, 2, a)",
        "return dec_grow(\"a\", 1)",
        "return dec_grow(1, \"a\")",
        "var a; a[0] = 1; return dec_grow(\"a\", a)",
    };
    for (const char* text : cases)
    {
        SOutcome decoded = Run(text, EPath::Decoded);
        EXPECT_TRUE(decoded.error) << text;
        EXPECT_EQ(decoded, Run(text, EPath::General)) << text;
        EXPECT_TRUE(InUseBoundHolds()) << text;
        for (int32_t i = 0; i < CODE_ARGUMENT_COUNT; ++i)
            EXPECT_EQ(Show(g_Arguments[i]), "0") << text << " slot " << i;
    }
}

// Recursion without end stops at the call depth limit both ways, with one
// box, and leaves the caller's argument slots as they were.
TEST_F(DecodedScriptTest, RunawayRecursionEndsInStackOverflowBothWays)
{
    scripttest::BoxCatcher boxes;
    SValue_SetString(&g_Arguments[0], "caller");
    Code_ArgumentWritten(0);
    for (const char* script : {"dec_runaway", "dec_runaway_same"})
    {
        SOutcome outcome[2];
        for (EPath path : {EPath::Decoded, EPath::General})
        {
            boxes.Clear();
            outcome[path == EPath::General] =
                Run(std::string("global.dec_reached = 1; ") + script + "(0); global.dec_reached = 2", path);
            EXPECT_EQ(boxes.Shown(), std::vector<std::string>{std::string("Stack overflow...Script.") + script});
            EXPECT_EQ(Show(g_Arguments[0]), "\"caller\"");
            EXPECT_TRUE(InUseBoundHolds());
            EXPECT_EQ(Run("return global.dec_reached", EPath::Decoded).result, "1");
            EXPECT_EQ(Run("return dec_deep(100)", path).result, "100");
        }
        EXPECT_EQ(outcome[0], outcome[1]) << script;
    }
}

// A breakpoint on any push of a call's arguments (read straight into the
// callee's slots when unbroken) pauses as often as the push runs.
const VMBuffer* g_StopsIn = nullptr;  // the code whose stops count
void RecordStopIn()
{
    const SVMFrameView* frame = VM_CurrentFrame();
    if (frame != nullptr && frame->code == g_StopsIn)
        g_Stops.push_back(frame->pc);
    if (g_StepAgain)
        VM_RequestBreak(true);
}

TEST_F(DecodedScriptTest, BreakpointOnAnyPushOfACallsArgumentsIsHitEveryPass)
{
    CCode code("var s, i, t; s = 0; t = 0.5; for (i = 0; i < 3; i += 1) s += dec_mix(s, i, 2) + "
               "dec_mix(1, dec_add(t), argument0); return dec_show(s, dec_five(i, t, 7, s, -1))",
               false);
    ASSERT_TRUE(code.Compile("decoded"));
    const SOutcome unbroken = RunCode(&code, EPath::Decoded);
    EXPECT_EQ(unbroken.result, "\"15,\"3,0.5,7,15,-1\"\"");
    g_StopsIn = code.m_pCode;
    const std::vector<int32_t> runs = StopsWhileStepping(RecordStopIn, [&] { RunCode(&code, EPath::Decoded); });
    for (int32_t at : Starts(code.m_pCode))
    {
        ASSERT_GE(VM_SetBreakpoint(code.m_pCode, at), 0) << at;
        g_Stops.clear();
        EXPECT_EQ(RunCode(&code, EPath::Decoded), unbroken) << at;
        EXPECT_EQ(static_cast<int32_t>(g_Stops.size()), Count(runs, at)) << at;
        EXPECT_TRUE(VM_ClearBreakpoint(code.m_pCode, at)) << at;
    }
}

// A breakpoint set in the caller's code while a script it called runs is
// hit when the script returns there: the caller's code is taken as it is
// then, not as it was when the call began.
VMBuffer* g_ArmCode = nullptr;
int32_t g_ArmAt = -1;
bool g_ArmSet = false;
void F_DecArm(SValue* result, CInstance*, CInstance*, int32_t, SValue*)
{
    if (g_ArmCode != nullptr)
        g_ArmSet = VM_SetBreakpoint(g_ArmCode, g_ArmAt) >= 0;
    SValue_SetReal(result, 0);
}

TEST_F(DecodedScriptTest, BreakpointSetInTheCallerWhileAScriptRunsIsHitOnItsReturn)
{
    int32_t id;
    if (!Code_Function_Find("dec_arm", &id))
        Code_Function_Add("dec_arm", F_DecArm, 0);
    Scripts({{"dec_armed", "dec_arm(); return 5"},
             {"dec_armed_end", "var t; t = dec_arm() + argument0; global.dec_armed_t = t"}});
    const char* const programs[] = {
        "var s; s = 1; s += dec_armed(); s += 1; return s",
        "var s; s = 1; s += dec_armed_end(2); s += global.dec_armed_t; return s",
    };
    for (const char* program : programs)
    {
        CCode code(program, false);
        ASSERT_TRUE(code.Compile("decoded"));
        g_ArmCode = nullptr;
        const SOutcome unbroken = RunCode(&code, EPath::Decoded);
        // The instruction after the script's call.
        g_ArmCode = code.m_pCode;
        g_ArmAt = -1;
        bool afterCall = false;
        for (int32_t at : Starts(code.m_pCode))
        {
            uint32_t word;
            std::memcpy(&word, code.m_pCode->m_pData + at, 4);
            if (afterCall)
            {
                g_ArmAt = at;
                break;
            }
            afterCall = VM_Opcode(word) == VM_CALL && (word & 0xFFFF) <= 1 &&
                        at >= 8;  // the script's call, after s = 1
        }
        ASSERT_GE(g_ArmAt, 0) << program;
        g_Stops.clear();
        g_ArmSet = false;
        VM_Host().pauseLoop = RecordStop;
        const SOutcome armed = RunCode(&code, EPath::Decoded);
        VM_Host().pauseLoop = nullptr;
        EXPECT_TRUE(g_ArmSet) << program;
        EXPECT_EQ(armed, unbroken) << program;
        EXPECT_EQ(g_Stops, std::vector<int32_t>{g_ArmAt}) << program;
        EXPECT_TRUE(VM_ClearBreakpoint(code.m_pCode, g_ArmAt)) << program;
    }
    g_ArmCode = nullptr;
}

using DecodedScriptDeathTest = DecodedScriptTest;

// A script that fails before it wrote a local reports no locals of its own
// (nor its caller's).
TEST_F(DecodedScriptDeathTest, ErrorInAScriptWithNoLocalsYet)
{
    EXPECT_EXIT(RunFatal("var r; r = 1; r = dec_add(\"a\"); return r"), ::testing::ExitedWithCode(255),
                ::testing::AllOf(::testing::HasSubstr("DoAdd :: Execution Error"),
                                 ::testing::HasSubstr("Script.dec_add"),
                                 ::testing::Not(::testing::HasSubstr("Local Variables"))));
    EXPECT_EXIT(RunFatal("var r; r = 1; r = dec_late(\"a\"); return r"), ::testing::ExitedWithCode(255),
                ::testing::AllOf(::testing::HasSubstr("DoAdd :: Execution Error"),
                                 ::testing::Not(::testing::HasSubstr("Local Variables"))));
}

// A breakpoint in place of an instruction with an operand: the words of the
// operand are no instructions, wherever they end.
TEST_F(DecodedTest, BreakpointOverAnInstructionWithAnOperand)
{
    // -2.0 and 2.0: high words that read as a push.d and as a 3-word
    // instruction, the last words of the code.
    for (uint32_t high : {0xC0000000u, 0x40000000u})
    {
        std::vector<uint32_t> words = {Word(VM_PUSH, VM_TYPE_IMMEDIATE, 0, 4), Word(VM_CONV, VM_TYPE_INT, VM_TYPE_VALUE),
                                       Word(VM_PUSH, VM_TYPE_DOUBLE), 0, high};
        VMBuffer code(reinterpret_cast<const uint8_t*>(words.data()), static_cast<int32_t>(words.size() * 4), false);
        ASSERT_GE(VM_SetBreakpoint(&code, 8), 0);
        g_Stops.clear();
        VM_Host().pauseLoop = RecordStop;
        SValue result = SValue_MakeReal(-1);
        VM_Exec("operand", nullptr, nullptr, &code, &result, nullptr, nullptr);
        EXPECT_EQ(g_Stops, std::vector<int32_t>{8});
        EXPECT_EQ(Show(result), "-1");  // a .d on top is no result
        VM_ClearBreakpoints(&code);
    }
}

// ---- typed slots the compiler seldom makes: every pair, both ways ----
struct SOperand
{
    const char* what;
    uint32_t type;  // of the slot it leaves
    std::vector<uint32_t> words;
};

std::vector<uint32_t> PushDouble(double d, bool asValue)
{
    uint32_t half[2];
    std::memcpy(half, &d, 8);
    std::vector<uint32_t> words = {Word(VM_PUSH, VM_TYPE_DOUBLE), half[0], half[1]};
    if (asValue)
        words.push_back(Word(VM_CONV, VM_TYPE_DOUBLE, VM_TYPE_VALUE));
    return words;
}

std::vector<uint32_t> Cat(const std::vector<std::vector<uint32_t>>& parts)
{
    std::vector<uint32_t> words;
    for (const auto& part : parts)
        words.insert(words.end(), part.begin(), part.end());
    return words;
}

std::vector<SOperand> Operands()
{
    return {
        {"i 2147483647", VM_TYPE_INT, {Word(VM_PUSH, VM_TYPE_INT), 2147483647u}},
        {"i -2147483648", VM_TYPE_INT, {Word(VM_PUSH, VM_TYPE_INT), 0x80000000u}},
        {"e 7", VM_TYPE_INT, {Word(VM_PUSH, VM_TYPE_IMMEDIATE, 0, 7)}},
        {"e -3", VM_TYPE_INT, {Word(VM_PUSH, VM_TYPE_IMMEDIATE, 0, 0xFFFD)}},
        {"e 0", VM_TYPE_INT, {Word(VM_PUSH, VM_TYPE_IMMEDIATE, 0, 0)}},
        {"d 2.5", VM_TYPE_DOUBLE, PushDouble(2.5, false)},
        {"d 7.000001", VM_TYPE_DOUBLE, PushDouble(7.000001, false)},
        {"d 1e-11", VM_TYPE_DOUBLE, PushDouble(1e-11, false)},
        {"v 3.5", VM_TYPE_VALUE, PushDouble(3.5, true)},
        {"v -2147483648.5", VM_TYPE_VALUE, PushDouble(-2147483648.5, true)},
        {"v 0", VM_TYPE_VALUE, PushDouble(0, true)},
    };
}

TEST_F(DecodedTest, TypedArithmeticAndComparisonsGiveWhatTheGeneralPathGives)
{
    const int32_t id = Code_Variable_Add("decoded_typed");
    const uint32_t ref = LocalRef(id);
    const uint32_t arithmetic[] = {VM_ADD, VM_SUB, VM_MUL, VM_DIV, VM_MOD};
    const uint32_t comparisons[] = {VM_SLT, VM_SLE, VM_SEQ, VM_SNE, VM_SGE, VM_SGT};
    std::vector<SOperand> operands = Operands();
    for (const SOperand& left : operands)
        for (const SOperand& right : operands)
        {
            auto check = [&](const std::string& what, std::vector<uint32_t> tail) {
                std::vector<uint32_t> words = left.words;
                words.insert(words.end(), right.words.begin(), right.words.end());
                words.insert(words.end(), tail.begin(), tail.end());
                words.insert(words.end(), {Word(VM_PUSH, VM_TYPE_VALUE, 0, kLocal), ref, Word(VM_RET, VM_TYPE_VALUE)});
                SOutcome decoded = RunWords(words, EPath::Decoded);
                EXPECT_EQ(decoded, RunWords(words, EPath::General))
                    << left.what << " " << what << " " << right.what;
            };
            bool ints = left.type == VM_TYPE_INT && right.type == VM_TYPE_INT;
            bool value = left.type == VM_TYPE_VALUE || right.type == VM_TYPE_VALUE;
            uint32_t result = ints ? VM_TYPE_INT : value ? VM_TYPE_VALUE : VM_TYPE_DOUBLE;
            for (uint32_t op : arithmetic)
            {
                // the result stored to a local (of its own type), and the
                // result taken further by a constant
                check(VM_OpcodeName(op), {Word(op, right.type, left.type), Word(VM_POP, VM_TYPE_VALUE, result, kLocal), ref});
                check(std::string(VM_OpcodeName(op)) + " then + 5",
                      {Word(op, right.type, left.type), Word(VM_PUSH, VM_TYPE_IMMEDIATE, 0, 5),
                       Word(VM_ADD, VM_TYPE_INT, result), Word(VM_POP, VM_TYPE_VALUE, result, kLocal), ref});
            }
            for (uint32_t op : comparisons)
            {
                // the flag stored, and the branch on it
                check(VM_OpcodeName(op), {Word(op, right.type, left.type), Word(VM_POP, VM_TYPE_VALUE, VM_TYPE_BOOL, kLocal), ref});
                check(std::string(VM_OpcodeName(op)) + " then bt",
                      {Word(op, right.type, left.type), Jump(VM_BT, 4), Word(VM_PUSH, VM_TYPE_IMMEDIATE, 0, 1),
                       Word(VM_POP, VM_TYPE_VALUE, VM_TYPE_INT, kLocal), ref, Word(VM_PUSH, VM_TYPE_IMMEDIATE, 0, 2),
                       Word(VM_POP, VM_TYPE_VALUE, VM_TYPE_INT, kLocal), ref});
            }
        }
}

// ---- self's variables: built-ins through their getters and setters, and
// the instance's own ----
double g_DecVar = 0;
int32_t g_DecVarWrites = 0;
bool GetDecVar(CInstance*, int32_t, SValue* value)
{
    SValue_SetReal(value, g_DecVar);
    return true;
}
// Takes numbers only; a text fails the write.
bool SetDecVar(CInstance*, int32_t, SValue* value)
{
    ++g_DecVarWrites;
    if (!SValue_IsReal(value))
        return false;
    g_DecVar = value->real;
    return true;
}
bool GetDecFail(CInstance*, int32_t, SValue*)
{
    return false;
}
bool GetDecText(CInstance*, int32_t, SValue* value)
{
    SValue_SetString(value, "text");
    return true;
}

class DecodedSelfTest : public DecodedTest
{
protected:
    void SetUp() override
    {
        DecodedTest::SetUp();
        if (Variable_BuiltIn_Find("dec_var") < 0)
        {
            Variable_BuiltIn_Add("dec_var", GetDecVar, SetDecVar);
            Variable_BuiltIn_Add("dec_ro", GetDecVar, nullptr);
            Variable_BuiltIn_Add("dec_fail", GetDecFail, SetDecVar);
            Variable_BuiltIn_Add("dec_text", GetDecText, nullptr);
        }
        Object_Init();
        Run_SetLastInstanceId(100000);
        m_Self = Instance_Create(0, 0, Object_Add());
    }
    void TearDown() override
    {
        Run_ClearDeferredChanges();
        Instance_DeleteList(Instance_ActiveList());
        Object_Free();
        DecodedTest::TearDown();
    }
    // Each way starts from the same state of the variables.
    SOutcome RunAs(const std::string& text, EPath path)
    {
        g_DecVar = 0;
        g_DecVarWrites = 0;
        m_Self->GetVariables()->Clear();
        CCode code(text.c_str(), false);
        if (!code.Compile("self"))
            return SOutcome{std::string("compile error: ") + (g_pCompileErrorText ? g_pCompileErrorText : "")};
        CInstance* self = m_Self;
        SOutcome out = Record(path, [&](SValue* result) { Code_Execute(self, self, &code, result); });
        out.result += " writes " + std::to_string(g_DecVarWrites);
        return out;
    }
    CInstance* m_Self = nullptr;
};

TEST_F(DecodedSelfTest, SelfVariablesGiveWhatTheGeneralPathGives)
{
    const SCase cases[] = {
        {"dec_var = 5; dec_var += 2; return dec_var", "7 writes 2"},
        {"self.dec_var = 1.5; return self.dec_var * 2", "3 writes 1"},
        {"dec_var = 2; if (dec_var > 1) dec_var = 0; return dec_var", "0 writes 2"},
        {"dec_var = 0; while (dec_var < 7) dec_var = dec_var * 2 + 1; return dec_var", "7 writes 4"},
        {"v = 0; while (v < 7) v = v * 2 + 1; return v", "7 writes 0"},
        {"var i; for (i = 0; i < 5; i += 1) dec_var += i; return dec_var", "10 writes 5"},
        {"return dec_ro + 1", "1 writes 0"},
        {"return dec_text + \"!\"", "\"text!\" writes 0"},
        {"v = 3; v += 1; return v", "4 writes 0"},
        {"self.v = 2; return self.v + v", "4 writes 0"},
        {"v = \"t\"; v = 5; v *= 2; return v", "10 writes 0"},
        {"v[1] = 2; v = 5; return v", "5 writes 0"},
        {"v = \"a\"; v += \"b\"; return v", "\"ab\" writes 0"},
        {"v = 1; v[2] = 3; return v[2] + v[0]", "3 writes 0"},
        {"return nv + 1", "1 writes 0"},
        {"globalvar gw; gw = 3; self.gw = 4; return dec_show(gw, self.gw)", "\"3,4\" writes 0"},
        {"var i; i = 2.5; v = i; dec_var = i; return v + dec_var", "5 writes 1"},
        {"v = 5; v -= 2; self.v *= 3; if (v > 8) v = v mod 4; if (self.v <= 1) return -v; return v", "-1 writes 0"},
        {"v = 7; w = v + 1; self.w = self.v - 10; return dec_show(v, w, v * 2)", "\"7,-3,14\" writes 0"},
        {"v = 1; w[0] = 2; w = v + 1; x2 = v * 4; return dec_show(w, x2)", "\"2,4\" writes 0"},
        {"v = \"t\"; w = 1; w += 1; if (w != 2) return 0; return v", "\"t\" writes 0"},
        {"globalvar gv; gv = 3; gv += 1; self.gv = 10; self.gv += 1; if (gv > 3) return dec_show(gv, self.gv)",
         "\"4,11\" writes 0"},
        // through the instance's id or its object's index
        {"var o; o = id; o.v = 3; o.v += 2; o.dec_var = 4; o.dec_var *= 2; return dec_show(o.v, o.dec_var, v)",
         "\"5,8,5\" writes 2"},
        {"var o; o = id; o.v = \"t\"; return o.v + \"!\"", "\"t!\" writes 0"},
        {"var o; o = 0; o.v = 6; o.v -= 1; return dec_show(o.v, v, o.dec_text)", "\"5,5,\"text\"\" writes 0"},
        {"var o; o = 999999; o.v = 1; return v", "0 writes 0"},
        // a step and the test of the same variable right after it
        {"v = 5; v -= 1; if (v <= 4) v = 0; return v", "0 writes 0"},
        {"v = 1; var i; for (i = 0; i < 10; i += 1) { v *= 2; if (v > 100) break; } return v", "128 writes 0"},
        {"self.v = 3; self.v += 1; if (self.v == 4) return 1; return 0", "1 writes 0"},
        {"v = 2; v += 1; if (self.v > 2) return 5; return 6", "5 writes 0"},
        {"dec_var = 0; while (true) { dec_var += 1; if (dec_var >= 3) break; } return dec_var", "3 writes 4"},
        // constants that are not whole
        {"v = 1; v += 0.25; v *= 0.5; return v", "0.625 writes 0"},
        {"v = 2; v -= 0.5; if (v > 1.4) return v; return 0", "1.5 writes 0"},
        {"v = 2.5; if (v == 2.500001) return 1; return 0", "1 writes 0"},
        {"v = 2.5; if (self.v < 2.500001) return 1; return 0", "0 writes 0"},
        {"self.v = 3; w = self.v / 0.5; self.w -= 0.5; return w", "5.5 writes 0"},
        {"v = 3; return dec_show(v * 0.5, self.v + 0.25)", "\"1.5,3.25\" writes 0"},
        {"dec_var = 1; dec_var += 0.5; if (dec_var > 1.25) return dec_var; return 0", "1.5 writes 2"},
        {"return nv * 0.5", "0 writes 0"},
        {"nv += 0.5; return nv", "0.5 writes 0"},
        {"v = 1; var i; for (i = 0; i < 10; i += 1) { v *= 1.5; if (v > 20.5) break; } return v", "25.62890625 writes 0"},
        {"self.v = 1; self.v += 0.5; if (self.v >= 1.5) return self.v; return 0", "1.5 writes 0"},
    };
    ExpectSameBothWays(cases, std::size(cases),
                       [this](const std::string& text, EPath path) { return RunAs(text, path); });
    const char* failing[] = {
        "dec_ro = 1",
        "dec_ro += 1",
        "return dec_fail",
        "dec_var = \"text\"",
        "dec_var = 1; dec_ro = 2; dec_var = 3",
        "v = \"t\"; v += 0.5",
        "v = \"t\"; if (v > 0.5) return 1",
        "v[1] = 2; v *= 0.5",
    };
    ExpectFailsTheSameBothWays(failing, std::size(failing),
                               [this](const std::string& text, EPath path) { return RunAs(text, path); });
}

// Elements of arrays held in self's own variables and in globals, read and
// written in place by the element ops; sharing, growth, texts, numbers and
// the errors as the general path has them.
// Code made while a name is self's own goes to the global of that name once
// it is declared, by a globalvar compiled later or by a load's flags, the
// same both ways; with no name declared the own variable is read.
TEST_F(DecodedSelfTest, ANameDeclaredGlobalAfterTheCodeWasMadeIsTheGlobal)
{
    struct SDeclare
    {
        const char* name;
        void (*declare)(const char* variable);
    };
    static const SDeclare kWays[] = {
        {"compiled", [](const char* variable) {
             const std::string text = "globalvar " + std::string(variable) + "; " + variable + " = 100; return 0";
             CCode declare(text.c_str(), false);
             ASSERT_TRUE(declare.Compile("declare"));
             SValue result = SValue_MakeReal(0);
             Code_Execute(nullptr, nullptr, &declare, &result);
         }},
        {"loaded", [](const char* variable) {
             const int32_t id = Code_Variable_Add(variable);
             std::vector<uint8_t> flags(static_cast<size_t>(id - VARIABLE_NAMED_BASE + 1), 0);
             flags.back() = 1;
             Variable_SetDeclaredFlags(flags.data(), static_cast<int32_t>(flags.size()));
             SValue hundred = SValue_MakeReal(100);
             Variable_SetGlobal(id, -1, &hundred);
         }},
    };
    const std::vector<uint8_t> saved(g_DeclaredGlobals.flags, g_DeclaredGlobals.flags + g_DeclaredGlobals.count);
    for (const SDeclare& way : kWays)
        for (EPath path : {EPath::Decoded, EPath::General})
        {
            const std::string v = std::string("late_") + way.name + (path == EPath::Decoded ? "_d" : "_g");
            struct SRead
            {
                std::string text;
                const char* own;
                const char* global;
            };
            const SRead reads[] = {
                {"return " + v + " + 1", "11", "101"},
                {"if (" + v + " > 50) return 1; return 0", "0", "1"},
                {"return dec_show(" + v + ", self." + v + ")", "\"10,10\"", "\"100,10\""},
                {"t = 2; t += " + v + "; return t", "12", "102"},
            };
            Variable_SetDeclaredFlags(nullptr, 0);
            const std::string ownText = "self." + v + " = 10; return 0";
            CCode own(ownText.c_str(), false);
            ASSERT_TRUE(own.Compile("own"));
            std::vector<std::unique_ptr<CCode>> codes;
            CInstance* self = m_Self;
            for (const SRead& r : reads)
            {
                codes.push_back(std::make_unique<CCode>(r.text.c_str(), false));
                ASSERT_TRUE(codes.back()->Compile("read")) << r.text;
            }
            Record(path, [&](SValue* result) { Code_Execute(self, self, &own, result); });
            for (size_t k = 0; k < std::size(reads); ++k)
                EXPECT_EQ(reads[k].own, Record(path, [&](SValue* result) {
                              Code_Execute(self, self, codes[k].get(), result);
                          }).result) << way.name << " " << reads[k].text;
            way.declare(v.c_str());
            for (size_t k = 0; k < std::size(reads); ++k)
            {
                SOutcome out =
                    Record(path, [&](SValue* result) { Code_Execute(self, self, codes[k].get(), result); });
                EXPECT_EQ(reads[k].global, out.result) << way.name << " " << reads[k].text;
                EXPECT_FALSE(out.error) << way.name << " " << reads[k].text;
            }
        }
    Variable_SetDeclaredFlags(saved.data(), static_cast<int32_t>(saved.size()));
}

TEST_F(DecodedSelfTest, ElementsOfOwnAndGlobalArraysGiveWhatTheGeneralPathGives)
{
    std::vector<CInstance*> others;
    for (int32_t i = 0; i < 3; ++i)
        others.push_back(Instance_Create(0, 0, m_Self->object_index));
    const SCase cases[] = {
        {"var i; i = 1; a[0] = 1; a[i] = 2; a[i] += 5; return dec_show(a[0], a[i], a[i - 1], self.a[i])",
         "\"1,7,1,7\" writes 0"},
        {"var i, t; i = 2; self.a[i] = 3; self.a[i] = self.a[i] * 2; t = self.a[i]; return t + a[2]", "12 writes 0"},
        // a copy shares the array until it writes; the owner writes in place
        {"var i; i = 0; a[i] = 1; b = a; b[i] = 5; return dec_show(a[i], b[i])", "\"1,5\" writes 0"},
        {"var i; i = 0; a[i] = 1; b = a; a[i] = 7; return dec_show(a[i], b[i])", "\"7,7\" writes 0"},
        {"var i, l; i = 0; a[i] = 1; l = a; l[i] = 4; a[i] += 1; return dec_show(a[i], l[i])", "\"2,4\" writes 0"},
        {"var i, l; i = 0; l[i] = 1; a = l; a[i] = 6; l[i] += 1; return dec_show(a[i], l[i])", "\"6,2\" writes 0"},
        // an array variable set to a number, and a number made an array
        {"var i; i = 1; a[i] = 2; a = 5; return a", "5 writes 0"},
        {"var i; a = 5; i = 1; a[i] = 2; return dec_show(a[0], a[i])", "\"0,2\" writes 0"},
        {"var i; a = \"t\"; i = 0; a[i] = 1; return a[i]", "1 writes 0"},
        {"var i; a = 3; i = 1; return a[i]", "3 writes 0"},
        {"var i; i = 0; return b[i]", "0 writes 0"},
        {"var t; a[0] = 4; t = a[0]; return t", "4 writes 0"},
        {"var t; a[0] = \"s\"; t = a[0]; return t", "\"s\" writes 0"},
        // texts over numbers and numbers over texts
        {"var i; i = 0; a[i] = \"x\"; a[i] = 3; a[i + 1] = \"t\"; return dec_show(a[i], a[i + 1] + \"!\")",
         "\"3,\"t!\"\" writes 0"},
        // two indices, growth past a row and gaps
        {"var i, j; i = 1; j = 2; a[i, j] = 4; a[i, j] += 1; return dec_show(a[i, j], a[1, 2], a[i, 0])",
         "\"5,5,0\" writes 0"},
        {"var i; for (i = 0; i < 40000; i += 7000) a[i] = i; return dec_show(a[35000], a[7000], a[3])",
         "\"35000,7000,0\" writes 0"},
        // indices of two sources, and of an argument
        {"var l, i, j; i = 3; j = 1; l[i + j] = 2; l[i - j] = 3; a[i - j] = l[i + j] * 10; "
         "return dec_show(l[i + j], l[i - j], a[2], a[i - j])",
         "\"2,3,20,20\" writes 0"},
        {"var l, i, j; i = 1; j = 2; l[i - j + 1] = 4; l[j, i + j] = 5; return dec_show(l[0], l[j, 3], l[i + i, j + i])",
         "\"4,5,5\" writes 0"},
        {"var i; i = 0; a[argument0] = 4; a[argument0 + i] += 1; return dec_show(a[0], a[i - argument0])",
         "\"5,5\" writes 0"},
        // globals, written global.name and declared
        {"global.g = 0; var i; i = 1; global.g[i] = 3; global.g[i] += 2; return dec_show(global.g[i], global.g[0])",
         "\"5,0\" writes 0"},
        {"globalvar gg; gg = 0; var i; i = 2; gg[i] = 1; gg[i] = gg[i] + 4; self.gg[i] = 9; "
         "return dec_show(gg[i], self.gg[i], global.gg[i])",
         "\"5,9,5\" writes 0"},
        // read to a local, compared, branched on and added; a flag stored
        {"var i, n, t, s; a[0] = 5; a[1] = 2; n = 0; s = 0; for (i = 0; i < 2; i += 1) { if (a[i] > 3) n += 1; "
         "if (4 > a[i]) n += 10; t = a[i]; s = s * 2 + a[i]; } return dec_show(n, t, s)",
         "\"11,2,12\" writes 0"},
        {"var i; i = 0; a[i] = (i == 0); a[i + 1] = i; return dec_show(a[i], a[1])", "\"1,0\" writes 0"},
        // compared with a local or an argument on the right
        {"var i, n; a[0] = 3; a[1] = \"w\"; i = 0; n = 0; if (argument0 < a[i]) n += 1; if (argument0 == a[i] - 3) n += 2; "
         "return n",
         "3 writes 0"},
        {"var i, j, n, p, q, l; a[0] = 1; a[1] = 4; a[2] = 9; p = 5; q = 2; i = 0; while (a[i] < p) i += 1; j = i; "
         "while (a[i] > q) i -= 1; n = 0; if (a[i] != argument0) n = 7; l[0] = 3; l[1] = 6; if (l[n - 6] >= p) n += 1; "
         "return dec_show(j, i, n)",
         "\"2,0,8\" writes 0"},
        // texts moved between elements of own and global arrays and locals,
        // compared where they sit
        {"var i, t; i = 0; t = \"p\"; a[i] = t; a[i + 1] = a[i]; b = a; a[i] = \"q\"; global.tg[i] = t; "
         "global.tg[i + 1] = \"r\" + t; global.tg[i] = global.tg[i + 1]; "
         "return dec_show(a[0], a[1], b[0], global.tg[0], global.tg[1], a[i + 1] < global.tg[0])",
         "\"\"q\",\"p\",\"q\",\"rp\",\"rp\",1\" writes 0"},
        {"var i, j, t; ws[0] = \"c\"; ws[1] = \"a\"; ws[2] = \"b\"; for (i = 1; i < 3; i += 1) { t = ws[i]; j = i - 1; "
         "while (j >= 0) { if (ws[j] <= t) break; ws[j + 1] = ws[j]; j -= 1; } ws[j + 1] = t; } "
         "return dec_show(ws[0], ws[1], ws[2])",
         "\"\"a\",\"b\",\"c\"\" writes 0"},
        // an element compared with the next one, or copied to another,
        // across own, global and local arrays
        {"var i, j, t; for (i = 0; i < 5; i += 1) a[i] = (i * 3) mod 5; for (i = 0; i < 4; i += 1) "
         "for (j = 0; j < 4 - i; j += 1) if (a[j] > a[j + 1]) { t = a[j]; a[j] = a[j + 1]; a[j + 1] = t; } "
         "global.g[0] = 0; for (i = 0; i < 5; i += 1) global.g[i] = a[i]; self.b[0] = global.g[4]; "
         "return dec_show(a[0], a[4], global.g[3], b[0], a[3] < global.g[4])",
         "\"0,4,3,4,1\" writes 0"},
        {"var l, i, n; l[0] = 2; l[1] = 1; a[0] = 1; a[1] = 2; n = 0; for (i = 0; i < 2; i += 1) { "
         "if (a[i] < l[i]) n += 1; if (l[i] <= a[i]) n += 10; l[i] = a[i]; } return dec_show(n, l[0], l[1])",
         "\"11,1,2\" writes 0"},
        // each instance of a with block its own
        {"var s, i; i = 0; s = 0; with (all) { h[i] = 1; h[i] += s; s += h[i]; } return dec_show(s, h[i])",
         "\"15,1\" writes 0"},
    };
    ExpectSameBothWays(cases, std::size(cases),
                       [this](const std::string& text, EPath path) { return RunAs(text, path); });
    const char* failing[] = {
        "var i; i = 5; a[0] = 1; return a[i]",
        "var i; i = 1; a[0] = 1; return a[i, 0]",
        "var i; i = -1; a[0] = 1; return a[i]",
        "var i; i = -1; a[i] = 1",
        "var i; i = 0; a[0] = \"t\"; return a[i] - 1",
        "var i; i = 0; a[i] = 1; return a[i] + a",
        "var i, p; a[0] = 1; i = 0; p = \"t\"; if (a[i] < p) return 1",
        "var i, p; a[0] = 1; i = 0; if (a[i] < p) return 1",
        "var i, p; a[0] = \"t\"; i = 0; p = 1; if (a[i] < p) return 1",
        "var i, p; a[0] = 1; i = 0; p = \"t\"; if (p < a[i]) return 1",
        "var i, p; a[0] = \"t\"; i = 0; if (p >= a[i]) return 1",
        "global.g = 0; var i; i = 3; global.g[0] = 1; return global.g[i]",
        "global.g = 0; var i; i = -2; global.g[i] = 1",
    };
    ExpectFailsTheSameBothWays(failing, std::size(failing),
                               [this](const std::string& text, EPath path) { return RunAs(text, path); });
}

// The forms of own and global arrays are decoded into element ops that
// name their holder.
TEST_F(DecodedSelfTest, OwnAndGlobalArrayElementsAreDecodedIntoElementOps)
{
    const struct
    {
        const char* text;
        uint8_t kind;
        uint16_t holder;
    } cases[] = {
        {"var i; i = 0; return a[i]", VMOP_ELEMENT, VM_HOLDER_UNQUALIFIED},
        {"var i; i = 0; a[i] = 1", VMOP_ELEMENT_STORE, VM_HOLDER_UNQUALIFIED},
        {"var i; i = 0; return self.a[i]", VMOP_ELEMENT, VM_HOLDER_SELF},
        {"var i, t; i = 0; t = global.a[i]", VMOP_ELEMENT_POP, VM_HOLDER_GLOBAL},
        {"var i, j; i = 0; j = 1; return a[i + j] + 1", VMOP_ELEMENT, VM_HOLDER_UNQUALIFIED},
        {"var l, i, j; i = 0; j = 1; return l[i - j]", VMOP_ELEMENT, VM_HOLDER_LOCAL},
        {"var i, p; i = 0; p = 1; while (a[i] < p) i += 1", VMOP_ELEMENT_CMP_BRANCH, VM_HOLDER_UNQUALIFIED},
    };
    for (const auto& c : cases)
    {
        CCode code(c.text, false);
        ASSERT_TRUE(code.Compile("self")) << c.text;
        ASSERT_NE(code.m_pCode, nullptr) << c.text;
        VM_DecodeCheckEpoch();
        const SVMDecoded* decoded = VM_Decode(code.m_pCode);
        bool found = false;
        for (int32_t i = 0; i < decoded->count; ++i)
            found = found || (decoded->ops[i].kind == c.kind && VM_ELEMENT_HOLDER(decoded->ops[i].extra) == c.holder);
        EXPECT_TRUE(found) << c.text;
    }
}

// Built-ins that are fields of the instance: read and written in place by
// the decoded loop, through the getter and setter on the general path.
bool GetDecX(CInstance* self, int32_t, SValue* value)
{
    SValue_SetReal(value, self->x);
    return true;
}
bool SetDecX(CInstance* self, int32_t, SValue* value)
{
    self->SetPosition(static_cast<float>(value->real), self->y);
    return true;
}
bool GetDecAlpha(CInstance* self, int32_t, SValue* value)
{
    SValue_SetReal(value, self->image_alpha);
    return true;
}
bool SetDecAlpha(CInstance* self, int32_t, SValue* value)
{
    self->image_alpha = static_cast<float>(value->real);
    return true;
}
bool GetDecId(CInstance* self, int32_t, SValue* value)
{
    SValue_SetReal(value, self->id);
    return true;
}

void AddFieldBuiltIns()
{
    if (Variable_BuiltIn_Find("dec_fx") < 0)
    {
        auto field = [](int16_t offset, bool set, int16_t dirty) {
            return SBuiltinField{BUILTIN_FIELD_FLOAT, set, offset, dirty};
        };
        Variable_BuiltIn_Add("dec_fx", GetDecX, SetDecX);
        // its setter hands y on as it is, as x's does
        SBuiltinField x = field(offsetof(CInstance, x), true, offsetof(CInstance, bbox_dirty));
        x.with = 1;
        Variable_BuiltIn_SetField(Variable_BuiltIn_Find("dec_fx"), x);
        Variable_BuiltIn_Add("dec_fa", GetDecAlpha, SetDecAlpha);
        Variable_BuiltIn_SetField(Variable_BuiltIn_Find("dec_fa"), field(offsetof(CInstance, image_alpha), true, -1));
        Variable_BuiltIn_Add("dec_fro", GetDecAlpha, nullptr);
        Variable_BuiltIn_SetField(Variable_BuiltIn_Find("dec_fro"), field(offsetof(CInstance, image_alpha), true, -1));
        Variable_BuiltIn_Add("dec_fid", GetDecId, nullptr);
        Variable_BuiltIn_SetField(Variable_BuiltIn_Find("dec_fid"),
                                  {BUILTIN_FIELD_INT32, false, static_cast<int16_t>(offsetof(CInstance, id)), -1});
    }
}

// A walk's run hands on to the next instance the quick way only for code in
// which no instruction calls out or goes the general way; a plain field's
// store is no call, another built-in's setter is.
TEST_F(DecodedSelfTest, OnlyCodeThatCallsNothingOutIsSelfContained)
{
    AddFieldBuiltIns();
    const struct
    {
        const char* text;
        bool selfContained;
    } cases[] = {
        {"dec_fx += 1; if (dec_fx > 600) dec_fx = 0", true},
        {"if (dec_fa < 1) exit; v = dec_fa * 2; v += 1", true},
        {"var k; k = dec_fx; if (k > 2) k -= 1; dec_fx = k", true},
        {"repeat (3) dec_fx += 1", true},
        {"dec_var = 1", false},
        {"dec_fx = dec_inuse()", false},
        {"v = \"a\"", false},
        {"with (self) dec_fx += 1", false},
    };
    for (const auto& c : cases)
    {
        CCode code(c.text, false);
        ASSERT_TRUE(code.Compile("self")) << c.text;
        ASSERT_NE(code.m_pCode, nullptr) << c.text;
        VM_DecodeCheckEpoch();
        EXPECT_EQ(VM_Decode(code.m_pCode)->selfContained, c.selfContained) << c.text;
    }
}

// Code whose every local is stored whole before anything can read it or
// branch may leave them set from one instance of a walk to the next; a
// local read, stored into by element or through an instance, or first
// stored after a branch (or in a with block) is not.
TEST_F(DecodedSelfTest, LocalsStoredBeforeAnyReadOrBranchAreFound)
{
    AddFieldBuiltIns();
    const struct
    {
        const char* text;
        bool writtenFirst;
    } cases[] = {
        {"var a, b; a = dec_fx + 1; b = a * 2; if (b > 1200) a = 0; dec_fx = a", true},
        {"var d; d = dec_number(dec_fx, 1, 2); if (d < 100) dec_fx += 1", true},
        {"var a; a = 1; a = a + 1; return a", true},
        {"dec_fx += 1", true},
        {"var a; a = a + 1", false},
        {"var a, b; a = 1; if (dec_fx > 2) b = 1; else b = 2; return a + b", false},
        {"var a; if (dec_fx > 2) exit; a = 1; dec_fx = a", false},
        {"var a; a[0] = 1; a = 2; return a", false},
        {"var a, b; a = 1; b = a; a[1] = b; return a[1]", true},
        {"var a, b; a = b; b = 1", false},
        {"var a; repeat (2) a = 1; return a", false},
        {"var a; with (self) a = 1; return a", false},
        {"var a; a = dec_fx > 2 && dec_fa < 1; return a", true},
    };
    for (const auto& c : cases)
    {
        CCode code(c.text, false);
        ASSERT_TRUE(code.Compile("self")) << c.text;
        ASSERT_NE(code.m_pCode, nullptr) << c.text;
        VM_DecodeCheckEpoch();
        EXPECT_EQ(VM_Decode(code.m_pCode)->localsWrittenFirst, c.writtenFirst) << c.text;
    }
}

TEST_F(DecodedSelfTest, FieldBuiltInsGiveWhatTheirGettersAndSettersGive)
{
    AddFieldBuiltIns();
    // The value, and the fields and flag the setters leave.
    auto run = [&](const char* text, EPath path) {
        m_Self->x = 3;
        m_Self->y = 0;
        m_Self->image_alpha = 1;
        m_Self->bbox_dirty = false;
        SOutcome out = RunAs(text, path);
        out.result += " x " + Show(SValue_MakeReal(m_Self->x)) + " alpha " +
                      Show(SValue_MakeReal(m_Self->image_alpha)) + " dirty " + std::to_string(m_Self->bbox_dirty);
        return out;
    };
    const SCase cases[] = {
        {"dec_fx += 1; if (dec_fx > 3) dec_fx = 0; return dec_fx", "0 writes 0 x 0 alpha 1 dirty 1"},
        // through the instance's id
        {"var o; o = id; o.dec_fx += 2; o.dec_fa = o.dec_fx / 10; return o.dec_fx + o.dec_fid + o.dec_fa", "100006.5 writes 0 x 5 alpha 0.5 dirty 1"},
        {"dec_fx = 3; return dec_fx", "3 writes 0 x 3 alpha 1 dirty 0"},
        {"dec_fx = dec_fx; return dec_fx", "3 writes 0 x 3 alpha 1 dirty 0"},
        {"dec_fx = 0.1; return dec_fx", "0.10000000149011612 writes 0 x 0.10000000149011612 alpha 1 dirty 1"},
        {"dec_fa -= 0.25; dec_fa *= 2; return dec_fa", "1.5 writes 0 x 3 alpha 1.5 dirty 0"},
        {"var i; i = 2; dec_fa = i; return dec_fa + dec_fid", "100003 writes 0 x 3 alpha 2 dirty 0"},
        {"return dec_fro + dec_fx", "4 writes 0 x 3 alpha 1 dirty 0"},
        // fields as a call's arguments, straight from their pushes
        {"var t; t = \"q\"; return dec_show(dec_fx, 2, dec_fa, t)", "\"3,2,1,\"q\"\" writes 0 x 3 alpha 1 dirty 0"},
        {"return dec_number(dec_fx, 2, dec_fa)", "321 writes 0 x 3 alpha 1 dirty 0"},
        {"dec_fx = 4; return dec_show(dec_fx, 2, dec_fx + 1)", "\"4,2,5\" writes 0 x 4 alpha 1 dirty 1"},
        {"var m; m = 1000000000; dec_fx = m * m * m * m * m; return dec_fx > m", "1 writes 0 x inf alpha 1 dirty 1"},
        {"dec_fx += 0; dec_fx -= 0; return dec_fx + 1", "4 writes 0 x 3 alpha 1 dirty 0"},
        {"dec_fa -= 2; dec_fa += 1; dec_fx -= 1; return dec_fa + dec_fx", "2 writes 0 x 2 alpha 0 dirty 1"},
        {"dec_fa = dec_fx * 2; dec_fx = dec_fx mod 2; return dec_fx - 5", "-4 writes 0 x 1 alpha 6 dirty 1"},
        {"if (dec_fid > 100000) dec_fx = 7; if (dec_fx <= 3) return 0; return dec_fx", "7 writes 0 x 7 alpha 1 dirty 1"},
        {"dec_fa = dec_fid - 100001; dec_fa += 1; return dec_fa", "1 writes 0 x 3 alpha 1 dirty 0"},
        {"dec_fx += dec_fa; dec_fa = dec_fx * dec_fx; dec_fx = dec_fx - dec_fro; return dec_fx", "-12 writes 0 x -12 alpha 16 dirty 1"},
        {"dec_fx = dec_fx * dec_fa; dec_fa = dec_fx - dec_fid; return dec_fa", "-99998 writes 0 x 3 alpha -99998 dirty 0"},
        // a step and the test of what the field kept right after it
        {"dec_fx -= 1; if (dec_fx <= 2) return 1; return 0", "1 writes 0 x 2 alpha 1 dirty 1"},
        {"dec_fx *= 16777217; if (dec_fx == 50331651) return 1; return 0", "0 writes 0 x 50331652 alpha 1 dirty 1"},
        {"dec_fx += 0; if (dec_fx == 3) return 5; return 6", "5 writes 0 x 3 alpha 1 dirty 0"},
        {"dec_fa += 1; if (dec_fa != 2) return 0; return dec_fa", "2 writes 0 x 3 alpha 2 dirty 0"},
        {"repeat (10) { dec_fx += 2; if (dec_fx >= 9) break; } return dec_fx", "9 writes 0 x 9 alpha 1 dirty 1"},
        // above and below a bound, on it and within epsilon of it
        {"dec_fx -= 1; if (dec_fx < 3) return 1; return 0", "1 writes 0 x 2 alpha 1 dirty 1"},
        {"dec_fx -= 1; if (dec_fx < 2) return 1; return 0", "0 writes 0 x 2 alpha 1 dirty 1"},
        {"dec_fx += 1; if (dec_fx > 4) return 1; return 0", "0 writes 0 x 4 alpha 1 dirty 1"},
        {"dec_fa -= 1; if (dec_fa < 1) return 1; return 0", "1 writes 0 x 3 alpha 0 dirty 0"},
        {"dec_fa += 2; if (dec_fa > 2) return 1; return 0", "1 writes 0 x 3 alpha 3 dirty 0"},
        {"dec_fx = 2.999999; dec_fx += 1; if (dec_fx > 4) return 1; return 0", "0 writes 0 x 3.9999990463256836 alpha 1 dirty 1"},
        {"dec_fx = 2.999999; dec_fx += 1; if (dec_fx < 4) return 1; return 0", "0 writes 0 x 3.9999990463256836 alpha 1 dirty 1"},
        {"dec_fx = 3.00001; dec_fx -= 1; if (dec_fx > 2) return 1; return 0", "1 writes 0 x 2.0000100135803223 alpha 1 dirty 1"},
        {"var m; m = 1000000000; dec_fx = m * m * m * m * m; dec_fx -= 1; if (dec_fx > 4) return 1; return 0", "1 writes 0 x inf alpha 1 dirty 1"},
        // a field with a variable of self or a local on its right, stored
        // to a field; a value left as it was marks nothing
        {"hs = 2; dec_fx += hs; return dec_fx", "5 writes 0 x 5 alpha 1 dirty 1"},
        {"self.hs = -1; dec_fx -= self.hs; dec_fx *= hs; return dec_fx", "-4 writes 0 x -4 alpha 1 dirty 1"},
        {"var d; d = 0.5; dec_fa += d; dec_fa *= d; dec_fx = dec_fa - d; return dec_fx", "0.25 writes 0 x 0.25 alpha 0.75 dirty 1"},
        {"var z; z = 0; dec_fx += z; dec_fx -= z; return dec_fx", "3 writes 0 x 3 alpha 1 dirty 0"},
        {"globalvar fg; fg = 5; self.fg = 1; dec_fx += fg; dec_fa += self.fg; return dec_fx", "8 writes 0 x 8 alpha 2 dirty 1"},
        // the flags of fields against constants joined by || and &&
        {"if (dec_fx < 0 || dec_fx > 2) return 1; return 0", "1 writes 0 x 3 alpha 1 dirty 0"},
        {"if (dec_fx < 0 || dec_fx > 3.5) return 1; return 0", "0 writes 0 x 3 alpha 1 dirty 0"},
        {"dec_fx = 2.999999; if (dec_fx >= 3 && dec_fa == 1) return 1; return 0", "1 writes 0 x 2.9999990463256836 alpha 1 dirty 1"},
        {"var i; i = 2; if (dec_fx > 2 ^^ i < 3) return 1; if (i == 2 && dec_fx != 3) return 2; return 0", "0 writes 0 x 3 alpha 1 dirty 0"},
        {"var i; i = 5; if (i <= 5 && dec_fx >= 3) { if (dec_fa > 0 || i > 9) return 7; } return 0", "7 writes 0 x 3 alpha 1 dirty 0"},
        // both flags of one field: a range, read once, under each join
        {"if (dec_fx < 3 || dec_fx > 3) return 1; return 0", "0 writes 0 x 3 alpha 1 dirty 0"},
        {"if (dec_fx < 0 || dec_fx > 2) return 1; return 0", "1 writes 0 x 3 alpha 1 dirty 0"},
        {"if (dec_fx >= 3 && dec_fx <= 3) return 1; return 0", "1 writes 0 x 3 alpha 1 dirty 0"},
        {"if !(dec_fx > 2 && dec_fx < 4) return 1; return 0", "0 writes 0 x 3 alpha 1 dirty 0"},
        {"if (dec_fx > 2 ^^ dec_fx > 3) return 1; return 0", "1 writes 0 x 3 alpha 1 dirty 0"},
        {"if (dec_fx == 3 ^^ dec_fx != 2) return 1; return 0", "0 writes 0 x 3 alpha 1 dirty 0"},
        {"dec_fx = 2.999999; if (dec_fx < 3 || dec_fx > 3) return 1; return 0", "0 writes 0 x 2.9999990463256836 alpha 1 dirty 1"},
        {"dec_fx = 2.99; if (dec_fx < 3 || dec_fx > 4) return 1; return 0", "1 writes 0 x 2.9900000095367432 alpha 1 dirty 1"},
        {"if (dec_fx < 3 || dec_fa < 3) return 1; return 0", "1 writes 0 x 3 alpha 1 dirty 0"},
        // a field's arithmetic stored to a local, and a local or an argument
        // stored to a field; a value left as it was marks nothing, -0 over 0
        // included
        {"var a; a = dec_fx + 1; a *= 2; dec_fx = a; return a", "8 writes 0 x 8 alpha 1 dirty 1"},
        {"var a; a = dec_fx + 0; dec_fx = a; return a", "3 writes 0 x 3 alpha 1 dirty 0"},
        {"var a, b; a = dec_fx mod 2; b = dec_fa - 3; dec_fa = b; return a", "1 writes 0 x 3 alpha -2 dirty 0"},
        {"var a; a[0] = 5; a = dec_fx * 2; return a", "6 writes 0 x 3 alpha 1 dirty 0"},
        {"var a; a = \"t\"; a = dec_fx - 1; dec_fx = a; return a", "2 writes 0 x 2 alpha 1 dirty 1"},
        {"dec_fa = argument0; dec_fx = argument0; return dec_fx", "0 writes 0 x 0 alpha 0 dirty 1"},
        {"var z; z = -(dec_fx - 3); dec_fx -= 3; dec_fx = z; dec_fa = z; return z", "-0 writes 0 x 0 alpha -0 dirty 1"},
        {"var z; z = -(dec_fx - 3) + 3; dec_fx = z; dec_fx = 3; return z", "3 writes 0 x 3 alpha 1 dirty 0"},
        // constants that are not whole: stored to a field, to a local,
        // pushed, compared and branched on
        {"dec_fx += 0.5; return dec_fx", "3.5 writes 0 x 3.5 alpha 1 dirty 1"},
        {"dec_fa *= 0.9; dec_fx = dec_fx * 0.9; return dec_fa", "0.89999997615814209 writes 0 x 2.7000000476837158 alpha 0.89999997615814209 dirty 1"},
        {"dec_fx -= 0.25; if (dec_fx < 2.75) return 1; return 0", "0 writes 0 x 2.75 alpha 1 dirty 1"},
        {"dec_fx -= 0.25; if (dec_fx <= 2.75) return 1; return 0", "1 writes 0 x 2.75 alpha 1 dirty 1"},
        {"if (dec_fx > 2.5) return 1; return 0", "1 writes 0 x 3 alpha 1 dirty 0"},
        {"if (dec_fx == 3.000001) return 1; return 0", "1 writes 0 x 3 alpha 1 dirty 0"},
        {"if (dec_fx != 2.99999) return 1; return 0", "1 writes 0 x 3 alpha 1 dirty 0"},
        {"var a; a = dec_fx * 0.5; return a", "1.5 writes 0 x 3 alpha 1 dirty 0"},
        {"return dec_show(dec_fx / 0.25, dec_fa - 0.5, dec_fx + 0.1)", "\"12,0.5,3.1000000000000001\" writes 0 x 3 alpha 1 dirty 0"},
        {"var a; a[0] = 1; a = dec_fx - 0.5; return a", "2.5 writes 0 x 3 alpha 1 dirty 0"},
    };
    ExpectSameBothWays(cases, std::size(cases), run);
    // x's setter stores y as it is along with it: a NaN there is unequal to
    // itself, so the setter stores x and marks the box even for a value
    // that leaves x as it was.
    auto withNaN = [&](const char* text, EPath path) {
        m_Self->x = 3;
        m_Self->y = std::nanf("");
        m_Self->bbox_dirty = false;
        SOutcome out = RunAs(text, path);
        out.result += " x " + Show(SValue_MakeReal(m_Self->x)) + " dirty " + std::to_string(m_Self->bbox_dirty);
        return out;
    };
    const SCase nanCases[] = {
        {"dec_fx = 3; return 0", "0 writes 0 x 3 dirty 1"},
        {"var a; a = 3; dec_fx = a; return 0", "0 writes 0 x 3 dirty 1"},
        {"dec_fx += 0; return 0", "0 writes 0 x 3 dirty 1"},
        {"dec_fx -= 0; if (dec_fx == 3) return 1; return 0", "1 writes 0 x 3 dirty 1"},
        {"var z; z = 0; dec_fx += z; return 0", "0 writes 0 x 3 dirty 1"},
        {"var o; o = id; o.dec_fx = 3; return 0", "0 writes 0 x 3 dirty 1"},
        {"dec_fx = 4; return 0", "0 writes 0 x 4 dirty 1"},
        // -0 over 0 is stored then
        {"var z; dec_fx = 0; z = 0; z = -z; dec_fx = z; return z", "-0 writes 0 x -0 dirty 1"},
        {"var z; z = -(dec_fx - 3); dec_fx -= 3; dec_fx = z; return 0", "0 writes 0 x -0 dirty 1"},
    };
    ExpectSameBothWays(nanCases, std::size(nanCases), withNaN);
    m_Self->y = 0;
    for (const char* text : {"dec_fro = 1", "dec_fid = 1", "dec_fx = \"t\"", "hs = \"t\"; dec_fx += hs",
                             "dec_fx += nothere", "var d; dec_fx -= d", "var d; d[0] = 1; dec_fx *= d", "var d; dec_fx = d",
                             "var d; d = \"t\"; dec_fx = d", "var d; d[0] = 1; dec_fx = d", "var d; d = dec_fx + 1; dec_fro = d",
                             "dec_fro += 0.5", "dec_fx = dec_fro * 0.5; dec_fro -= 0.5"})
    {
        SOutcome decoded = run(text, EPath::Decoded);
        EXPECT_EQ(decoded, run(text, EPath::General)) << text;
    }
}

// A variable of self with another, a local or a field on its right, stored
// to a variable of self in one op; anything but numbers in variables that
// exist goes the general way.
TEST_F(DecodedSelfTest, SelfVariableWithASourceStoredToOne)
{
    AddFieldBuiltIns();
    const SCase cases[] = {
        {"t = 5; v = 2; t += v; return t", "7 writes 0"},
        {"t = 5; v = 2; t -= self.v; self.t *= v; return t", "6 writes 0"},
        {"t = 1; w = 0; v = 3; w = t - v; return dec_show(t, w)", "\"1,-2\" writes 0"},
        {"t = 1; v = 3; w = t * v; return w", "3 writes 0"},
        {"var d; d = 0.5; t = 3; t *= d; t += d; return t", "2 writes 0"},
        {"dec_fx = 4; t = 1; t += dec_fx; t = t * dec_fid; return t", "500005 writes 0"},
        {"globalvar g2; g2 = 5; t = 1; t += g2; self.g2 = 2; t *= self.g2; return t", "12 writes 0"},
        {"globalvar g3; g3 = 2; self.g3 = 10; g3 += self.g3; return dec_show(g3, self.g3)", "\"12,10\" writes 0"},
        {"t = 0.1; v = 0.2; t += v; return t", "0.30000000000000004 writes 0"},
        {"t = 3; v = -0.5; t *= v; t -= v; return t", "-1 writes 0"},
        // a body run again over the same variables, as a Step event is
        {"var i; t = 0; v = 1; for (i = 0; i < 5; i += 1) { t += v; v = v + t; } return dec_show(t, v)",
         "\"55,89\" writes 0"},
        // the test of the variable stored right after it, run by the store
        {"t = 5; v = 2; t += v; if (t > 6) return 1; return 0", "1 writes 0"},
        {"t = 5; v = 2; t -= v; if (t < 3) return 1; return 0", "0 writes 0"},
        {"t = 0.1; v = 0.2; t += v; if (t == 0.3) return 1; return 0", "1 writes 0"},
        {"t = 1; v = 3; w = t * v; if (w != 3) return 1; return w", "3 writes 0"},
        {"t = 1; v = 3; self.w = t * v; if (w >= 3) return w; return 0", "3 writes 0"},
        {"globalvar g4; g4 = 1; self.g4 = 5; v = 1; self.g4 += v; if (g4 > 3) return 1; return self.g4", "6 writes 0"},
        {"var i, n; n = 0; t = 0; v = 1; for (i = 0; i < 10; i += 1) { t += v; if (t > 3) { t -= 4; n += 1; } } "
         "return dec_show(t, n)",
         "\"2,2\" writes 0"},
        {"var i; t = 0; for (i = 0; i < 4; i += 1) { t += i; if (t <= 1) continue; t = -t; } return t", "0 writes 0"},
    };
    ExpectSameBothWays(cases, std::size(cases),
                       [this](const std::string& text, EPath path) { return RunAs(text, path); });
    for (const char* text : {"t = \"a\"; v = 1; t += v; return t", "v = \"b\"; t = 1; t += v; return t",
                             "t = 1; v = \"b\"; t += v; if (t > 0) return 1; return 0",
                             "t = 1; v = 2; w = \"s\"; w = t + v; if (w > 2) return 1; return 0",
                             "t += v; return t", "v = 2; t += v; return t", "v[0] = 1; t = 1; t += v; return t",
                             "t[0] = 1; v = 2; t = t - v; return t", "t = 1; v = 2; w[0] = 1; w = t + v; return w",
                             "t = 1; w = \"s\"; w = t + t; return w", "var d; t = 1; t += d; return t"})
    {
        SOutcome decoded = RunAs(text, EPath::Decoded);
        EXPECT_EQ(decoded, RunAs(text, EPath::General)) << text;
    }
}

// With blocks over several instances: each goes on to its next instance in
// the decoded loop and ends the general way.
TEST_F(DecodedSelfTest, WithBlocksGiveWhatTheGeneralPathGives)
{
    AddFieldBuiltIns();
    std::vector<CInstance*> all{m_Self};
    for (int32_t i = 1; i < 4; ++i)
        all.push_back(Instance_Create(0, 0, m_Self->object_index));
    auto run = [&](const char* text, EPath path) {
        for (size_t i = 0; i < all.size(); ++i)
            all[i]->x = static_cast<float>(i);
        SOutcome out = RunAs(text, path);
        for (CInstance* inst : all)
            out.result += " " + Show(SValue_MakeReal(inst->x));
        return out;
    };
    const SCase cases[] = {
        {"with (all) dec_fx += 1; return dec_fx", "1 writes 0 1 2 3 4"},
        {"var s; s = 0; with (all) { s += dec_fx; dec_fx = s; } return s", "6 writes 0 0 1 3 6"},
        {"var n; n = 0; with (all) with (all) n += 1; return n", "16 writes 0 0 1 2 3"},
        {"with (12345) dec_fx = 9; return dec_fx", "0 writes 0 0 1 2 3"},
        {"with (all) { if (dec_fx > 1) break; dec_fx = 7; } return dec_fx", "7 writes 0 7 7 2 3"},
        {"with (all) { if (dec_fx == 2) continue; dec_fx *= 10; } return dec_fid", "100001 writes 0 0 10 2 30"},
        // a called script returns from inside its with blocks: self and
        // other are the caller's again
        {"var a; a = dec_with_ret(2); return a * 10 + dec_fid - other.dec_fid", "1000030 writes 0 0 1 2 3"},
        {"var a; a = 0; with (all) a += dec_with_ret(dec_fx + 1) - dec_fid; return a + dec_fx", "-100002 writes 0 0 1 2 3"},
        {"var a; a = dec_with_exit(3); return dec_fx + dec_fid", "100001 writes 0 0 1 2 3"},
    };
    Scripts({
        {"dec_with_ret", "with (all) with (all) if (dec_fx == argument0) return dec_fid; return -1"},
        {"dec_with_exit", "with (all) { dec_fx += 0; if (dec_fx == argument0) exit; } return -1"},
    });
    ExpectSameBothWays(cases, std::size(cases), run);
}

// Variables of another instance through its id held in a local (o.v,
// o.v += k, o.v = x): read and stored in place by the decoded loop, the
// general way for every target that is not a live instance's id and every
// variable the in-place forms leave.
TEST_F(DecodedSelfTest, VariablesThroughAnIdGiveWhatTheGeneralPathGives)
{
    AddFieldBuiltIns();
    CInstance* other = Instance_Create(0, 0, m_Self->object_index);
    ASSERT_EQ(other->id, 100002);
    struct SIdCase
    {
        const char* text;
        bool marked, deactivated;
        const char* result;
    };
    // The value, then the other instance's v, x and flag.
    auto run = [&](const SIdCase& c, EPath path) {
        other->GetVariables()->Clear();
        other->x = 3;
        other->bbox_dirty = false;
        m_Self->x = 0;
        other->marked = c.marked;
        other->deactivated = c.deactivated;
        SOutcome out = RunAs(c.text, path);
        SValue v = SValue_MakeReal(0);
        other->GetVariables()->GetVar(Code_Variable_Add("v"), -1, &v);
        out.result += " v " + Show(v) + " x " + Show(SValue_MakeReal(other->x)) + " dirty " +
                      std::to_string(other->bbox_dirty);
        SValue_Free(&v);
        other->marked = other->deactivated = false;
        return out;
    };
    const SIdCase cases[] = {
        {"var o; o = 100002; o.v = 3; o.v += 2; o.v -= 1; o.v *= 3; return o.v", false, false,
         "12 writes 0 v 12 x 3 dirty 0"},
        {"var o, r; o = 100002; o.v = 1; r = 0; repeat (3) { o.v += 1; r += o.v + o.dec_fx; } return r", false, false,
         "18 writes 0 v 4 x 3 dirty 0"},
        // a field built-in: its store marks the flag; the same value stored
        // again goes to the setter
        {"var o; o = 100002; o.dec_fx += 2; return o.dec_fx + o.dec_fid", false, false,
         "100007 writes 0 v 0 x 5 dirty 1"},
        {"var o; o = 100002; o.dec_fx = 3; o.dec_fx *= 1; return o.dec_fx", false, false, "3 writes 0 v 0 x 3 dirty 0"},
        // a variable the instance lacks reads as 0 and is made by a store
        {"var o; o = 100002; o.w += 1; return o.w + o.nothere", false, false, "1 writes 0 v 0 x 3 dirty 0"},
        {"var o; o = 100002; o.v = \"t\"; o.v += \"u\"; return o.v", false, false,
         "\"tu\" writes 0 v \"tu\" x 3 dirty 0"},
        {"var o; o = 100002; o.v[1] = 2; o.v[1] += 1; return o.v[1]", false, false,
         "3 writes 0 v array x 3 dirty 0"},
        // a deactivated instance is still read and written through its id
        {"var o; o = 100002; o.v = 4; o.v += 1; o.dec_fx = 7; return o.v", false, true,
         "5 writes 0 v 5 x 7 dirty 1"},
        // a destroyed one is written to nothing
        {"var o; o = 100002; o.v = 4; o.dec_fx = 1; return 2", true, false, "2 writes 0 v 0 x 3 dirty 0"},
        // self, all and an object index as the left side, and noone
        {"var o; o = self; o.v = 2; o.v += 1; return o.v + v", false, false, "6 writes 0 v 0 x 3 dirty 0"},
        {"var o; o = all; o.v = 2; o.v += 1; return o.v + v", false, false, "6 writes 0 v 3 x 3 dirty 0"},
        {"var o; o = 0; o.v = 5; o.v *= 2; return o.v", false, false, "10 writes 0 v 10 x 3 dirty 0"},
        {"var o; o = 0; o.v = 5; o.v *= 2; return o.v", false, true, "10 writes 0 v 0 x 3 dirty 0"},
        {"var o; o = noone; o.v = 5; return o.v + v", false, false, "0 writes 0 v 0 x 3 dirty 0"},
        // a text is no id: its whole part 0 names the object
        {"var o; o = 0; v = 4; o = \"t\"; return o.v", false, false, "4 writes 0 v 0 x 3 dirty 0"},
        {"var o; o = 100002.7; o.v = 1; o.v += 1; return o.v", false, false, "2 writes 0 v 2 x 3 dirty 0"},
        {"var o, r; o = 100002; o.v = 2; o.dec_fx = 3; r = 10; r += o.v * o.dec_fx - o.v; return r", false, false,
         "14 writes 0 v 2 x 3 dirty 0"},
        {"var o, r; o = 100002; o.v = \"b\"; r = \"a\" + o.v; return r + o.v", false, false,
         "\"abb\" writes 0 v \"b\" x 3 dirty 0"},
        // the id in an argument slot
        {"return dec_bump(100002, 3)", false, false, "14 writes 0 v 6 x 2 dirty 1"},
        {"return dec_bump(self, 1) + dec_bump(0, 1)", false, false, "13 writes 0 v 6 x -2 dirty 1"},
    };
    Scripts({{"dec_bump", "argument0.v += argument1; argument0.v *= 2; argument0.dec_fx -= 1; "
                          "argument0.w = argument0.v; return argument0.v + argument0.dec_fx + argument0.w"}});
    for (const SIdCase& c : cases)
    {
        SOutcome decoded = run(c, EPath::Decoded);
        EXPECT_EQ(decoded, run(c, EPath::General)) << c.text;
        EXPECT_EQ(decoded.result, c.result) << c.text;
        EXPECT_FALSE(decoded.error) << c.text;
    }
    const SIdCase failing[] = {
        {"var o; o = 100002; return o.v", true, false, ""},
        {"var o; o = 100002; o.v += 1", true, false, ""},
        {"var o; o = 999999; o.v += 1", false, false, ""},
        {"var o; o = 100002; o.dec_fro += 1", false, false, ""},
        {"return dec_bump(100002, 3)", true, false, ""},
        {"var o; o = 100002; o.v = 1; return \"a\" - o.v", false, false, ""},
        {"var o; o = 100002; return 1 + o.v", true, false, ""},
        {"var o; o = 100002; o.v = \"t\"; o.v += 1", false, false, ""},
    };
    for (const SIdCase& c : failing)
    {
        SOutcome decoded = run(c, EPath::Decoded);
        EXPECT_TRUE(decoded.error) << c.text;
        EXPECT_EQ(decoded, run(c, EPath::General)) << c.text;
    }
}

using DecodedSelfDeathTest = DecodedSelfTest;

TEST_F(DecodedSelfDeathTest, FailedBuiltInReadsAndWritesReportTheVariable)
{
    const SCase cases[] = {
        {"dec_ro = 1", "Pop :: Execution Error - Variable set failed dec_ro - read only variable\\?"},
        {"x = dec_fail", "Push :: Execution Error - Variable Get -?[0-9]+\\.dec_fail"},
        {"var o; o = id; o.dec_ro = 1", "Pop :: Execution Error - Variable set failed dec_ro - read only variable\\?"},
        {"var o; o = id; x = o.dec_fail", "Push :: Execution Error - Variable Get -?[0-9]+\\.dec_fail"},
        {"var o; o = 999999; x = o.v", "Push :: Execution Error - Variable Get 999999\\.v"},
    };
    for (const SCase& c : cases)
        EXPECT_EXIT(
            {
                std::fflush(stdout);
                dup2(STDERR_FILENO, STDOUT_FILENO);
                CCode code(c.text, false);
                if (code.Compile("self"))
                    Code_Execute(m_Self, m_Self, &code, nullptr);
            },
            ::testing::ExitedWithCode(255), c.result)
            << c.text;
}

// A local or an argument divided by an integer constant in each form that
// takes a constant: pushed, stored, a loop's step, a flag, compared, on the
// left of more arithmetic, carried on; fractions, signs, a zero result, a
// constant of -1 and one past 16 bits. A text or an array to divide, and a
// constant 0, fail both ways.
TEST_F(DecodedTest, DivisionByAConstantGivesWhatTheGeneralPathGives)
{
    const SCase cases[] = {
        {"var i; i = 7; return i / 2", "3.5"},
        {"var i, j; i = -7; j = i / 4; return j", "-1.75"},
        {"var i, n; n = 0; for (i = 1024; i > 1; i = i / 2) n += 1; return dec_show(i, n)", "\"1,10\""},
        {"var i, n; n = 0; i = 81; while (i > 1) { n += 1; i = i / 3 } return dec_show(i, n)", "\"1,4\""},
        {"var s, i; s = 0; for (i = 0; i < 9; i += 1) if (i / 3 < 2) s += 1; return s", "6"},
        {"var s, i; s = 0; for (i = 0; i < 9; i += 1) if (i / 3 == 1 || i / -3 > -1) s += 1; return s", "4"},
        {"var a, b; a = 10; b = 1; return b + a / 4", "3.5"},
        {"var a, b, n; a = 9; b = 4; n = 0; if (b < a / 2) n += 1; if (b > a / 2) n += 10; return n", "1"},
        {"var j, n, i; n = 8; i = 2; j = 1; if (j < n / 2 - i) return 1; return 0", "1"},
        {"var a, b; a = 3; b = 5; a = (a + b) / 2; return a", "4"},
        {"var x, h; x = 6; h = (x / 4 + 1) * 3; return h", "7.5"},
        {"var k; dec_setarg(0, 9); k = argument0 / 2; return k + argument0 / -3", "1.5"},
        {"var i, j; i = 0; j = i / -2; return dec_show(j, i / 3, 1 / (j + 1))", "\"-0,0,1\""},
        {"var i, j; i = 5; j = i / -1; return dec_show(j, i / 100000, i / 65536 * 65536)", "\"-5,5.0000000000000002e-05,5\""},
        {"var i; i = 0.1; i = i / 3; return i * 3", "0.10000000000000001"},
    };
    ExpectSameBothWays(cases, std::size(cases), Run);
    const char* failing[] = {
        "var i; i = \"t\"; return i / 2",
        "var i, j; i = \"t\"; j = i / 2",
        "var i, n; n = 0; for (i = 8; i > 1; i = i / 2) if (i == 4) i = \"x\"",
        "var a; a[0] = 1; a = a / 2",
        "var i; i = 3; return i / 0",
        "var i; i = 3; i = i / 0",
    };
    ExpectFailsTheSameBothWays(failing, std::size(failing), Run);

    // the division is taken by the local's own op, not run apart
    const struct
    {
        const char* text;
        uint8_t kind;
    } forms[] = {
        {"var i, j; i = 7; j = i / 2", VMOP_LOCAL_ARITHK_POP},
        {"var i; i = 7; return i / 2", VMOP_LOCAL_ARITHK},
        {"var a, b; a = 3; b = 5; a = (a + b) / 2", VMOP_ARITHK_POP_LOCAL},
    };
    for (const auto& f : forms)
    {
        CCode code(f.text, false);
        ASSERT_TRUE(code.Compile("division")) << f.text;
        VM_DecodeCheckEpoch();
        const SVMDecoded* decoded = VM_Decode(code.m_pCode);
        bool made = false;
        for (int32_t i = 0; i < decoded->count; ++i)
            made = made || (decoded->ops[i].kind == f.kind && (decoded->ops[i].extra & 0xF) == VMARITH_DIV);
        EXPECT_TRUE(made) << f.text;
    }
}

// An integer constant on the left of + or * with a local or an argument,
// taken as the local's form with the constant: alone, carried on to a
// store, in a loop; a signed zero, a fraction, a sum past 32 bits. A local
// holding a text runs the ops apart, as the general path does.
TEST_F(DecodedTest, ConstantOnTheLeftOfASumOrProductGivesWhatTheGeneralPathGives)
{
    const SCase cases[] = {
        {"var n; n = 7; n = 3 * n + 1; return n", "22"},
        {"var n; n = 2.5; return 4 * n", "10"},
        {"var i, s; s = 0; for (i = 0; i < 5; i += 1) s += 1 + i; return s", "15"},
        {"var k; dec_setarg(1, 1.5); k = 2 * argument1 + 1; return dec_show(k, 3 + argument1)", "\"4,4.5\""},
        {"var x, y; x = 0; y = -x; return dec_show(0 * y, 0 + y, -2 * y, 5 * x)", "\"-0,0,0,0\""},
        {"var x; x = 2147483647; return dec_show(2147483647 + x, 65536 * x, 0.5 * x)",
         "\"4294967294,140737488289792,1073741823.5\""},
        {"var n, c; c = 0; for (n = 27; n != 1; c += 1) if (n mod 2 == 0) n = n / 2; else n = 3 * n + 1; return c",
         "111"},
    };
    ExpectSameBothWays(cases, std::size(cases), Run);
    const char* failing[] = {
        "var s, t; s = \"a\"; t = 2 * s + 1",
        "var a; a[0] = 1; return 2 + a",
    };
    ExpectFailsTheSameBothWays(failing, std::size(failing), Run);
    for (const char* apart : {"var s; s = \"a\"; return 3 * s", "var s; s = \"a\"; return 1 + s"})
        EXPECT_EQ(Run(apart, EPath::Decoded), Run(apart, EPath::General)) << apart;

    // the constant and the local are read by one op
    CCode code("var n; n = 7; return 3 * n", false);
    ASSERT_TRUE(code.Compile("left constant"));
    VM_DecodeCheckEpoch();
    const SVMDecoded* decoded = VM_Decode(code.m_pCode);
    bool made = false;
    for (int32_t i = 0; i < decoded->count; ++i)
        made = made || (decoded->ops[i].kind == VMOP_LOCAL_ARITHK && decoded->ops[i].b == 3 &&
                        decoded->ops[i].extra == VMARITH_MUL);
    EXPECT_TRUE(made);
}

// Conversions of every number and flag slot to every other, both ways.
TEST_F(DecodedTest, ConversionsGiveWhatTheGeneralPathGives)
{
    const int32_t id = Code_Variable_Add("decoded_typed");
    const uint32_t ref = LocalRef(id);
    std::vector<SOperand> operands = Operands();
    operands.push_back({"b 1", VM_TYPE_BOOL, {Word(VM_PUSH, VM_TYPE_BOOL), 1}});
    operands.push_back({"b 0x100", VM_TYPE_BOOL, {Word(VM_PUSH, VM_TYPE_BOOL), 0x100}});
    operands.push_back({"d 0.5", VM_TYPE_DOUBLE, PushDouble(0.5, false)});
    operands.push_back({"d -1e300", VM_TYPE_DOUBLE, PushDouble(-1e300, false)});
    operands.push_back({"v nan", VM_TYPE_VALUE, PushDouble(std::nan(""), true)});
    for (const SOperand& from : operands)
        for (uint32_t to : {VM_TYPE_DOUBLE, VM_TYPE_INT, VM_TYPE_BOOL, VM_TYPE_VALUE})
        {
            std::vector<uint32_t> words = from.words;
            words.insert(words.end(), {Word(VM_CONV, from.type, to), Word(VM_POP, VM_TYPE_VALUE, to, kLocal), ref,
                                       Word(VM_PUSH, VM_TYPE_VALUE, 0, kLocal), ref, Word(VM_RET, VM_TYPE_VALUE)});
            SOutcome decoded = RunWords(words, EPath::Decoded);
            EXPECT_EQ(decoded, RunWords(words, EPath::General)) << from.what << " to " << VM_TypeSuffix(to);
            EXPECT_EQ(decoded.error, from.type == to && to != VM_TYPE_VALUE) << from.what << " to " << VM_TypeSuffix(to);
        }
}

// Known values of the typed forms: .i with .i wraps at 32 bits (fused with
// a constant or not), a .v side makes a .v, division by near zero fails.
TEST_F(DecodedTest, TypedFormsKnownValues)
{
    const int32_t id = Code_Variable_Add("decoded_typed");
    const uint32_t ref = LocalRef(id);
    struct SWordsCase
    {
        const char* what;
        std::vector<uint32_t> words;  // leave one slot of the type stored
        uint32_t type;
        const char* result;  // "error" when the run fails
    };
    const uint32_t max = 2147483647u;
    const SWordsCase cases[] = {
        {"max + 1 fused", {Word(VM_PUSH, VM_TYPE_INT), max, Word(VM_PUSH, VM_TYPE_IMMEDIATE, 0, 1), Word(VM_ADD, VM_TYPE_INT, VM_TYPE_INT)}, VM_TYPE_INT, "-2147483648"},
        {"max + 1 apart", {Word(VM_PUSH, VM_TYPE_INT), max, Word(VM_PUSH, VM_TYPE_IMMEDIATE, 0, 1), Word(VM_DUP, VM_TYPE_INT), Word(VM_POPZ, VM_TYPE_INT), Word(VM_ADD, VM_TYPE_INT, VM_TYPE_INT)}, VM_TYPE_INT, "-2147483648"},
        {"min - 1 fused", {Word(VM_PUSH, VM_TYPE_INT), 0x80000000u, Word(VM_PUSH, VM_TYPE_IMMEDIATE, 0, 1), Word(VM_SUB, VM_TYPE_INT, VM_TYPE_INT)}, VM_TYPE_INT, "2147483647"},
        {"65536 * 65536 fused", {Word(VM_PUSH, VM_TYPE_INT), 65536, Word(VM_PUSH, VM_TYPE_INT), 65536, Word(VM_MUL, VM_TYPE_INT, VM_TYPE_INT)}, VM_TYPE_INT, "0"},
        {"max + max", {Word(VM_PUSH, VM_TYPE_INT), max, Word(VM_PUSH, VM_TYPE_INT), max, Word(VM_DUP, VM_TYPE_INT), Word(VM_POPZ, VM_TYPE_INT), Word(VM_ADD, VM_TYPE_INT, VM_TYPE_INT)}, VM_TYPE_INT, "-2"},
        {"7 / 2 of .i", {Word(VM_PUSH, VM_TYPE_IMMEDIATE, 0, 7), Word(VM_PUSH, VM_TYPE_IMMEDIATE, 0, 2), Word(VM_DIV, VM_TYPE_INT, VM_TYPE_INT)}, VM_TYPE_INT, "3"},
        {"2.5 * 2 of .d", {Word(VM_PUSH, VM_TYPE_DOUBLE), 0, 0x40040000u, Word(VM_PUSH, VM_TYPE_IMMEDIATE, 0, 2), Word(VM_MUL, VM_TYPE_INT, VM_TYPE_DOUBLE)}, VM_TYPE_DOUBLE, "5"},
        {"2.5 / 1e-11", Cat({PushDouble(2.5, false), PushDouble(1e-11, false), {Word(VM_DIV, VM_TYPE_DOUBLE, VM_TYPE_DOUBLE)}}), VM_TYPE_DOUBLE, "error"},
        {"2.5 / 1e-11 of .v", Cat({PushDouble(2.5, true), PushDouble(1e-11, false), {Word(VM_DIV, VM_TYPE_DOUBLE, VM_TYPE_VALUE)}}), VM_TYPE_VALUE, "error"},
        {"max < max + 1 (the difference wraps)", {Word(VM_PUSH, VM_TYPE_INT), max, Word(VM_PUSH, VM_TYPE_INT), max, Word(VM_PUSH, VM_TYPE_IMMEDIATE, 0, 1), Word(VM_ADD, VM_TYPE_INT, VM_TYPE_INT), Word(VM_SLT, VM_TYPE_INT, VM_TYPE_INT)}, VM_TYPE_BOOL, "1"},
        {"min < 1 (wraps)", {Word(VM_PUSH, VM_TYPE_INT), 0x80000000u, Word(VM_PUSH, VM_TYPE_IMMEDIATE, 0, 1), Word(VM_SLT, VM_TYPE_INT, VM_TYPE_INT)}, VM_TYPE_BOOL, "0"},
        {"7.000001 == 7", Cat({PushDouble(7.000001, false), {Word(VM_PUSH, VM_TYPE_IMMEDIATE, 0, 7), Word(VM_SEQ, VM_TYPE_INT, VM_TYPE_DOUBLE)}}), VM_TYPE_BOOL, "1"},
        {"7.0001 == 7", Cat({PushDouble(7.0001, false), {Word(VM_PUSH, VM_TYPE_IMMEDIATE, 0, 7), Word(VM_SEQ, VM_TYPE_INT, VM_TYPE_DOUBLE)}}), VM_TYPE_BOOL, "0"},
    };
    for (const SWordsCase& c : cases)
    {
        std::vector<uint32_t> words = c.words;
        words.insert(words.end(), {Word(VM_POP, VM_TYPE_VALUE, c.type, kLocal), ref, Word(VM_PUSH, VM_TYPE_VALUE, 0, kLocal), ref,
                                   Word(VM_RET, VM_TYPE_VALUE)});
        SOutcome decoded = RunWords(words, EPath::Decoded);
        EXPECT_EQ(decoded, RunWords(words, EPath::General)) << c.what;
        EXPECT_EQ(decoded.error ? "error" : decoded.result, c.result) << c.what;
    }
}

// The debugger's frame before the code wrote a local has none; after the
// write it shows the value.
std::vector<std::string> g_FrameLocals;
void RecordLocals()
{
    const SVMFrameView* frame = VM_CurrentFrame();
    std::string shown;
    if (frame && frame->locals)
        for (const SVariableNode* n = frame->locals->First(); n; n = frame->locals->Next(n))
            shown += std::string(Code_Variable_GetName(n->id)) + "=" + Show(n->value) + ";";
    g_FrameLocals.push_back(shown);
}

TEST_F(DecodedTest, DebuggerFrameBeforeAndAfterTheFirstLocal)
{
    CCode code("var k; k = 3; k += 1; return k", false);
    ASSERT_TRUE(code.Compile("decoded"));
    std::vector<int32_t> starts = Starts(code.m_pCode);
    ASSERT_GE(starts.size(), 4u);
    // Before the first store, and on the constant of k += 1 (fused).
    ASSERT_GE(VM_SetBreakpoint(code.m_pCode, starts[0]), 0);
    ASSERT_GE(VM_SetBreakpoint(code.m_pCode, starts[3]), 0);
    g_FrameLocals.clear();
    VM_Host().pauseLoop = RecordLocals;
    EXPECT_EQ(RunCode(&code, EPath::Decoded).result, "4");
    EXPECT_EQ(g_FrameLocals, (std::vector<std::string>{"", "k=3;"}));
    VM_ClearBreakpoints(code.m_pCode);
}

// A local's or an argument's arithmetic with a constant carried through
// the arithmetic after it to a store or a push; and switches of one case,
// with a default or without, on locals and on what the stack holds. Each
// that cannot run as one (a text, a local not yet written, a divisor of 0,
// an array to store to) runs op by op, with the same error.
TEST_F(DecodedTest, NumbersCarriedThroughArithmeticAndCasesAlone)
{
    const SCase cases[] = {
        // stored: through a local, a constant of each operation, mod at the end
        {"var i, s, k, r; s = 1; r = 0; for (i = -3; i < 20; i += 1) { k = (i * 7 + s) mod 4; r = r * 3 + k; s = k } return r", "-24732073583"},
        {"var a, k; a = 5; k = ((a * 3 + 7) - 2) * 5 mod 11; return k", "1"},
        {"var a, b, k; a = 2.5; b = 0.25; k = (a * 3 + b) mod 4; return k", "3.75"},
        {"var a, b, k; a = -3; b = 1; k = (a * 7 + b) mod 4; return k", "-0"},
        {"var a, b, k; a = 7; b = 2; k = (a mod 4) / b; return k", "1.5"},
        {"var a, b, k; a = 6; b = 4; k = (a - 1) mod b; return k", "1"},
        {"var a, b, c, k; a = 6; b = 4; c = 3; k = a * 2 - b + c * 2; return k", "14"},
        {"var a, b, k; a = 3; b = 5; k = a + 1; k = a * 2 + b; return k", "11"},
        {"var a, k; a = 3; k = \"t\"; k = a * 2 + 1; return k", "7"},
        // remainders of whole numbers past 2^31, of a constant and of a local,
        // and of a real past 2^31 that is not whole
        {"var s, i, r; s = 7; r = 0; for (i = 0; i < 20; i += 1) { s = (s * 16807) mod 2147483647; r += s mod 1000 } return dec_show(r, s)", "\"10145,1004798284\""},
        {"var a, m, k; a = 100000; m = 65521; k = (a * 40000 + 1) mod m; return k", "8472"},
        {"var a, b, k; a = 3000000000.5; b = 1; k = (a * 3 + b) mod 7; return k", "0.5"},
        // constants that are not whole in the chain, its head's or later
        {"var a, k; a = 3; k = (a * 0.5 + 1) * 2.5; return k", "6.25"},
        {"var a, b; a = 3; b = (a + 1) * 0.5 - 0.25; return b", "1.75"},
        {"var a, k; a = 7; k = (a / 0.5 + 1) mod 4; return k", "3"},
        {"var a, k; a = 2.5; k = (a * 0.5 + 3) mod 2; return k", "0.25"},
        {"var a; a = 4; return (a - 0.5) * 2 + 0.25", "7.25"},
        {"var a, k; a = 0.1; k = (a + 0.2) * 3 - 0.9; return k", "1.1102230246251565e-16"},
        // a long chain, and chains whose next op is a loop's step or a call
        {"var a, b, i, k; a = 2; b = 1; k = 0; for (i = 0; i < 3; i += 1) k = a * 3 + b + b + b + b + b + b + b + b + b + b + i; return k", "18"},
        {"var a, b, i, r; a = 2; b = 1; r = \"\"; for (i = 0; i < 2; i += 1) r += dec_show(a * 3 + b + i, (i * 5 + b) mod 3); return r", "\"7,18,0\""},
        // pushed: returned, compared, an argument's
        {"var a, b; a = 3; b = 4; return (a * 2 + b) * 10", "100"},
        {"var a; a = 6; return (a * 3 + 1) mod 4 * 2", "6"},
        {"var a, b, n; a = 3; b = 4; n = 0; if ((a * 2 + b) mod 3 == 1) n = 1; return n", "1"},
        {"dec_setarg(0, 6); return (argument0 * 3 + 1) mod 5", "4"},
        {"var k; dec_setarg(1, 6.5); k = argument1 * 2 - 1; return k", "12"},
        // one case: with a default, without, on a local and on the stack,
        // reals near the constant, a text, in a loop with breaks out of two
        {"var k, r; r = 0; for (k = 0; k < 4; k += 1) switch (k) { case 2: r += 10; break; default: r += 1 } return r", "13"},
        {"var k, r; r = 0; for (k = 0; k < 4; k += 1) switch (k) { case 2: r += 10 } return r", "10"},
        // no default: a value that no case takes goes on after the cases
        {"var i, r; r = 0; for (i = 0; i < 5; i += 1) { switch (i) { case 1: r += 1; break; case 3: r += 30 } r += 100 } return r", "531"},
        {"var i, r; r = 0; for (i = 0; i < 5; i += 1) { switch (i mod 4) { case 1: r += 1; break; case 3: r += 30; case 0: r += 5 } r += 100 } return r", "546"},
        {"var k, r; r = 0; for (k = 0; k < 9; k += 1) switch (k mod 3) { case 1: r += 10; break; default: r += 1 } return r", "36"},
        {"var k, r; r = 0; k = 2.000001; switch (k) { case 2: r = 1; break; default: r = 2 } return r", "1"},
        {"var k, r; r = 0; k = 2.5; switch (k) { case 2: r = 1; break; default: r = 2 } return r", "2"},
        {"var i, s, r; s = 0; r = 0; for (i = 0; i < 12; i += 1) switch (s) { case 0: switch (i mod 3) { case 0: s = 1; break; default: r += 1 } break; default: switch (i) { case 5: r += 100; break; default: s = 0 } } return dec_show(r, s)", "\"4,0\""},
    };
    ExpectSameBothWays(cases, std::size(cases), Run);
    // Chains past the most one op carries: the ops after go on one by one
    // (a switch's cases, which tables hold in parts; the links of a chain of
    // arithmetic, written out as the compiler nests no expression so deep).
    {
        std::string cases = "var i, r; r = 0; for (i = 0; i < 5; i += 1) switch (i * 17000) { ";
        for (int n = 0; n < 70000; ++n)
            cases += "case " + std::to_string(n) + ": r += " + std::to_string(n % 7 + 1) + "; break; ";
        cases += "} return r";
        const SCase longer[] = {{cases.c_str(), "17"}};
        ExpectSameBothWays(longer, std::size(longer), Run);
        const uint32_t a = LocalRef(Code_Variable_Add("decoded_chain_a"));
        const uint32_t b = LocalRef(Code_Variable_Add("decoded_chain_b"));
        std::vector<uint32_t> words = {Word(VM_PUSH, VM_TYPE_IMMEDIATE, 0, 2), Word(VM_POP, VM_TYPE_VALUE, VM_TYPE_INT, kLocal), a,
                                       Word(VM_PUSH, VM_TYPE_IMMEDIATE, 0, 1), Word(VM_POP, VM_TYPE_VALUE, VM_TYPE_INT, kLocal), b,
                                       Word(VM_PUSH, VM_TYPE_VALUE, 0, kLocal), a, Word(VM_PUSH, VM_TYPE_IMMEDIATE, 0, 3),
                                       Word(VM_MUL, VM_TYPE_INT, VM_TYPE_VALUE)};
        for (int n = 0; n < 1100; ++n)
        {
            words.insert(words.end(), {Word(VM_PUSH, VM_TYPE_VALUE, 0, kLocal), b});
            words.push_back(Word(n % 3 == 2 ? VM_SUB : VM_ADD, VM_TYPE_VALUE, VM_TYPE_VALUE));
        }
        words.insert(words.end(), {Word(VM_POP, VM_TYPE_VALUE, VM_TYPE_VALUE, kLocal), a, Word(VM_PUSH, VM_TYPE_VALUE, 0, kLocal), a,
                                   Word(VM_RET, VM_TYPE_VALUE)});
        const auto chains = g_VMKindsMade[VMOP_ARITH_CHAIN];
        SOutcome decoded = RunWords(words, EPath::Decoded);
        EXPECT_GT(g_VMKindsMade[VMOP_ARITH_CHAIN], chains);
        EXPECT_EQ(decoded, RunWords(words, EPath::General));
        EXPECT_EQ(decoded.result, "374");
    }
    const char* failing[] = {
        "var a, b, k; a = 1; k = a * 2 + b",
        "var a, z, k; a = 1; z = 0; k = (a * 2) / z",
        "var a, z, k; a = 1; z = 0; k = (a * 2 + 1) mod z",
        "var a, t, k; a = 2; t = \"x\"; k = (a * 2 - t) mod 3",
        "var a, t; a = 2; t = \"x\"; return a * 2 + t",
        "var k; dec_setarg(0, \"x\"); k = (argument0 * 3 + 1) mod 5",
        "var a, k; a = 2; k[0] = 1; k = a * 3 + a",
        "var k, r; r = 0; k = \"2\"; switch (k) { case 2: r = 1; break; default: r = 2 } return r",
    };
    for (const char* text : failing)
    {
        SOutcome decoded = Run(text, EPath::Decoded);
        EXPECT_EQ(decoded, Run(text, EPath::General)) << text;
    }
}

// ---- every op kind made by a program that the tables run both ways ----
// With TQ_VM_KINDS_FILE set, the kinds decoding made in this process are
// written there when the tests end; the gate runs the tables in a process
// of their own and reads them, so a kind that no program makes (and so no
// table runs both ways) fails it.
class KindsMadeFile : public ::testing::Environment
{
public:
    void TearDown() override
    {
        const char* path = std::getenv("TQ_VM_KINDS_FILE");
        if (path == nullptr)
            return;
        std::ofstream out(path);
        for (int32_t kind = 0; kind < VMOP_COUNT; ++kind)
            if (g_VMKindsMade[kind] != 0)
                out << kind << "\n";
    }
};
[[maybe_unused]] ::testing::Environment* const kKindsMadeFile =
    ::testing::AddGlobalTestEnvironment(new KindsMadeFile);

const char* const kKindNames[VMOP_COUNT] = {
#define VM_OP_NAME(kind, handler, flags, magic) #kind,
    VM_OP_LIST(VM_OP_NAME)
#undef VM_OP_NAME
};

// div by a constant through its magic number against the division, at the
// ends of 32 bits and over a spread of values between.
TEST(DecodedDivK, QuotientsAreThoseOfTheDivision)
{
    std::vector<int32_t> values = {0, 1, -1, 2, -2, 3, 6, 7, -7, 13, 255, 256, 65535, 65536, 65537, 1000000007,
                                   INT32_MAX, INT32_MAX - 1, INT32_MIN, INT32_MIN + 1, -1000000007};
    std::vector<int32_t> numerators = values;
    uint32_t state = 12345;
    for (int k = 0; k < 20000; ++k)
    {
        state = state * 1664525u + 1013904223u;
        numerators.push_back(static_cast<int32_t>(state >> (k % 24)) * (k % 2 ? -1 : 1));
    }
    for (int32_t divisor : values)
    {
        if (divisor == 0)
            continue;
        uint64_t magic = VM_ModMagic(divisor);
        for (int32_t x : numerators)
            ASSERT_EQ(VM_DivK(x, divisor, magic), Int32_Div(x, divisor)) << x << " div " << divisor;
    }
}

TEST(DecodedKinds, EveryOpKindIsMadeByAProgramRunBothWays)
{
    testsupport::TempDir dir;
    std::string file = dir.Path() + "/kinds";
    testsupport::RunResult r = testsupport::RunProgram(
        {"/proc/self/exe", "--gtest_filter=DecodedTest.*:DecodedScriptTest.*:DecodedSelfTest.*"}, "",
        {"TQ_VM_KINDS_FILE=" + file}, 600);
    ASSERT_EQ(r.exitStatus, 0) << r.output;
    std::set<int32_t> made;
    std::ifstream in(file);
    for (int32_t kind; in >> kind;)
        made.insert(kind);
    for (int32_t kind = 0; kind < VMOP_COUNT; ++kind)
        EXPECT_TRUE(made.count(kind)) << "VMOP_" << kKindNames[kind]
                                      << " is made by no program the decoded-versus-general tables run";
}
}  // namespace
