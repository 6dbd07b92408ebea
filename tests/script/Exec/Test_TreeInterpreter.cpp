// The tree interpreter beside the VM: one table of programs run on both
// engines, then what only the tree does (its errors, with walks, locals).
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "../Compiler/CompilerTestSupport.h"
#include "core/GameData/GameData_View.h"
#include "core/Memory/MemoryManager.h"
#include "core/Process/Process_Exit.h"
#include "core/Variable/CVariableList.h"
#include "core/Variable/Code_Variable.h"
#include "runtime/Instance/CInstance.h"
#include "runtime/Instance/Instance_Main.h"
#include "runtime/Object/CObject.h"
#include "runtime/Object/Object_Main.h"
#include "runtime/Options/Options.h"
#include "runtime/Run/Run_State.h"
#include "script/Code/CCode.h"
#include "script/Exec/Code_Execute.h"
#include "script/VM/VM.h"

namespace
{
using compilertest::CompilerTest;

using scripttest::Show;

// The message part of the kept compile error ("... position N: message").
std::string ErrorMessage()
{
    // No kept text reads as an empty message, so a caller comparing strings sees a mismatch
    // instead of a crash.
    if (!g_pCompileErrorText)
        return "";
    // Keeps the last "position " in the text, because a failure inside a script can carry more
    // than one part. The search resumes one character past a match and ends when strstr gives
    // null. From "position 27: Array index >= 32000" the result is "Array index >= 32000"; without
    // such a marker the whole text is returned, in both cases with trailing line ends cut.
    const char* at = nullptr;
    for (const char* p = g_pCompileErrorText; (p = std::strstr(p, "position ")) != nullptr; ++p)
        at = p;
    const char* colon = at ? std::strstr(at, ": ") : nullptr;
    std::string message = colon ? colon + 2 : g_pCompileErrorText;
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r'))
        message.pop_back();
    return message;
}

// The self and the other of successive tree_mark calls, in call order. The two lists match index
// by index only while they are cleared together; a test that clears g_Visits alone may still look
// at the last entry of g_VisitOthers.
std::vector<CInstance*> g_Visits;
std::vector<CInstance*> g_VisitOthers;
void F_Mark(SValue* result, CInstance* self, CInstance* other, int32_t, SValue*)
{
    g_Visits.push_back(self);
    g_VisitOthers.push_back(other);
    SValue_SetReal(result, 0);
}


// Fixture with three objects and one calling instance. Its helpers switch the global engine choice
// and set it back to the VM before they return, so code that compiles a CCode by hand has to do
// the same around it.
class TreeTest : public CompilerTest
{
protected:
    void SetUp() override
    {
        CompilerTest::SetUp();
        int32_t id;
        // The look-up keeps the name from being added twice, as SetUp runs for every test. The -1
        // leaves the argument count open: tree_quit, added the same way, is called with two and
        // with three arguments.
        if (!Code_Function_Find("tree_mark", &id))
            Code_Function_Add("tree_mark", F_Mark, -1);
        scripttest::AddArgumentVariables();
        Object_Init();
        // Keeps the ids of new instances far from the object indices 0 to 2, so that the 2 in
        // "with (2)" means the object.
        Run_SetLastInstanceId(100000);
        // Objects 0, 1 and 2 get the depths 30, 20 and 10. The walk tests create their instances
        // in that same order, so order of creation and falling depth agree and the expected lists
        // hold for both.
        for (int32_t depth : {30, 20, 10})
            Object_Get(Object_Add())->m_Depth = depth;
        m_Self = Instance_Create(0, 0, 0);
        g_Visits.clear();
        g_VisitOthers.clear();
        // The option is global to the process, so its value is kept for TearDown. Off, a read of
        // an unset variable is an error, which many expected messages rely on.
        m_SavedUnset = GameOptions.uninitialisedVariables;
        GameOptions.uninitialisedVariables = false;
    }
    void TearDown() override
    {
        GameOptions.uninitialisedVariables = m_SavedUnset;
        Script_Free();
        Run_ClearDeferredChanges();
        // Instances go before the objects they were created from, and the base fixture is torn
        // down last.
        Instance_DeleteList(Instance_ActiveList());
        Object_Free();
        CompilerTest::TearDown();
    }

    // Compiles for the engine and runs for m_Self: the result shown, or
    // "error: <message>" when the tree run failed.
    std::string Run(const std::string& text, bool vm, bool expression = false)
    {
        // Must come before Compile, which builds the code for the engine selected at that moment.
        // Code_Execute then has to run under the same choice.
        Code_SetExecuteThroughVM(vm);
        CCode code(text.c_str(), expression);
        std::string shown;
        if (!code.Compile("tree"))
            shown = "compile error: " + ErrorMessage();
        else
        {
            // A marker that no program here computes. When it is shown, the run left the result
            // untouched, as with an empty text or "exit; return 4".
            SValue result = SValue_MakeReal(-12345);
            if (Code_Execute(m_Self, m_Self, &code, &result))
                shown = Show(result);
            else
                shown = "error: " + ErrorMessage();
            SValue_Free(&result);
        }
        // Reached on compile errors and run errors too, because the branches above only fill in
        // the shown text and do not return early.
        Code_SetExecuteThroughVM(true);
        return shown;
    }
    std::string Tree(const std::string& text) { return Run(text, false); }

    // Scripts from source texts, index by position, compiled for the tree.
    void Scripts(const std::vector<std::pair<std::string, std::string>>& scripts)
    {
        // The scripts have to be compiled while the tree is selected, since the programs that call
        // them run on the tree.
        Code_SetExecuteThroughVM(false);
        m_Scripts.Load(scripts);
        Code_SetExecuteThroughVM(true);
    }
    scripttest::ScriptSource m_Scripts;

    CInstance* m_Self = nullptr;
    bool m_SavedUnset = false;
};

// One program and its expected results in the notation of Show, where texts carry quotes: 4 is a
// number, "4" in quotes would be a text.
struct SEngineCase
{
    const char* text;
    const char* vm;
    const char* tree;  // null: as on the VM
};

TEST_F(TreeTest, ProgramsOnBothEngines)
{
    // Some rows pin down surprising rules. A default written before the matching case is taken at
    // once: switch (2) sets r to 5, falls into case 2 and gives 6. Two-dimensional elements share
    // one flat index, so a[1, 2] is 1 * 32000 + 2 = 32002, which the VM reads back and the tree
    // refuses. A repeat count of 2.5 runs twice on both engines, but 3.5 runs three times on the
    // VM and four on the tree, which fits truncating against rounding halves to even.
    const SEngineCase cases[] = {
        {"x = 3; return x + 1", "4", nullptr},
        {"var a; a = 5; a += 2; return a", "7", nullptr},
        {"var a, b; a = 7; b = 2; return a / b", "3.5", nullptr},
        {"return 7 div 2", "3", nullptr},
        {"return -7 mod 3", "-1", nullptr},
        {"return 1 << 4 | 3", "19", nullptr},
        {"return ~5", "-6", nullptr},
        {"return \"ab\" + \"cd\"", "\"abcd\"", nullptr},
        {"return 3 * \"ab\"", "\"ababab\"", nullptr},
        {"return \"abc\" < \"abd\"", "1", nullptr},
        {"return 2 > 1 && 3 > 4", "0", nullptr},
        {"return 1 ^^ 1", "0", nullptr},
        {"var s, i; s = 0; for (i = 0; i < 10; i += 1) s += i; return s", "45", nullptr},
        {"var s, i; s = 0; i = 0; while (i < 5) { i += 1; if (i == 3) continue; s += i } return s", "12", nullptr},
        {"var s; s = 0; do s += 2 until (s >= 9) return s", "10", nullptr},
        {"var s; s = 0; repeat (4) s += 3; return s", "12", nullptr},
        {"var s, i; s = 0; for (i = 0; i < 100; i += 1) { if (i == 7) break; s += 1 } return s", "7", nullptr},
        {"var r; switch (3) { case 1: r = \"one\"; break; case 3: r = \"three\"; break; default: r = \"d\" } return r",
         "\"three\"", nullptr},
        {"var r; r = 0; switch (\"x\") { case \"y\": r = 1; case \"x\": r += 10; case \"z\": r += 100 } return r", "110",
         nullptr},
        {"var r; r = 0; switch (2) { default: r = 5; case 2: r += 1 } return r", "6", nullptr},
        {"global.g = 4; return global.g * 2", "8", nullptr},
        {"globalvar gv; gv = 6; return gv + 1", "7", nullptr},
        {"var a; a[2] = 9; return a[2] + a[0]", "9", nullptr},
        {"var a; a[1, 2] = 5; return a[1, 2]", "5", nullptr},
        {"exit; return 4", "-12345", nullptr},
        {"var s; s = 0; repeat (3) { s += 1; if (s == 2) return s * 100 } return s", "200", nullptr},
        {"var s; s = 0; with (self) s += 1; with (noone) s += 10; return s", "1", nullptr},
        {"x = 5; return x", "5", nullptr},
        // Where the engines differ.
        {"var r; r = 0; switch (1) { case 1.000001: r = 1 } return r", "1", "0"},
        {"var x; x = 5; return (x & 7) / 2", "2", "2.5"},
        {"var s; s = 0; repeat (2.5) s += 1; return s", "2", nullptr},
        {"var s; s = 0; repeat (3.5) s += 1; return s", "3", "4"},
        {"var s; s = 0; repeat (\"3\") s += 1; return s", "3", "error: Repeat count must be a number"},
        {"return noone.x", "0", "error: Unknown variable x"},
        {"noone.x = 1; return 2", "2", "error: Cannot assign to the variable"},
        {"var x, r; x = 0.4999999999; r = 0; if (x) r = 1; return r", "0", nullptr},
        {"var x, r; x = 0.49; r = 0; while (x) { r += 1; x = 0 } return r", "0", nullptr},
        {"var x, r; x = 0.4999999999; r = 0; while (x) { r += 1; x = 0 } return r", "0", "1"},
        {"var a; a[1, 2] = 7; return a[32002]", "7", "error: Array index >= 32000"},
        {"var x; x = 5; x += 1; return x", "6", nullptr},
        {"y += 1; return y", "1", "error: Unknown variable y"},
    };
    // All rows share m_Self and the globals, so an instance variable assigned by one row is still
    // there for the next. The last row needs a y that no earlier row has set.
    for (const SEngineCase& c : cases)
    {
        // The tree first: where it fails it stores nothing the VM would see.
        EXPECT_EQ(Run(c.text, false), c.tree ? c.tree : c.vm) << "tree: " << c.text;
        EXPECT_EQ(Run(c.text, true), c.vm) << "VM: " << c.text;
    }
}

using TreeDeathTest = TreeTest;

// a[40000]: the VM ends the game, the tree reports a compile error and goes on.
TEST_F(TreeDeathTest, IndexBeyondTheArrayLimit)
{
    const char* text = "var a; a[0] = 1; return a[40000]";
    EXPECT_EQ(Run(text, false), "error: Array index >= 32000");
    // The statement runs in a child process, and the pattern is matched against its stderr only.
    // Stdout is therefore redirected there, after a flush that keeps text already buffered out of
    // the match.
    EXPECT_EXIT(
        {
            std::fflush(stdout);
            dup2(STDERR_FILENO, STDOUT_FILENO);
            Run(text, true);
        },
        ::testing::ExitedWithCode(255), "out of range");
}

TEST_F(TreeTest, WithWalksInListOrderOnTheTreeAndFromTheLastOnTheVM)
{
    CInstance* b = Instance_Create(0, 0, 1);
    CInstance* c = Instance_Create(0, 0, 2);
    Run("with (all) tree_mark()", true);
    // m_Self, b and c belong to objects 0, 1 and 2, so the VM's walk is the exact reverse of the
    // tree's.
    EXPECT_EQ(g_Visits, (std::vector<CInstance*>{c, b, m_Self}));
    g_Visits.clear();
    g_VisitOthers.clear();
    Run("with (all) tree_mark()", false);
    EXPECT_EQ(g_Visits, (std::vector<CInstance*>{m_Self, b, c}));
    EXPECT_EQ(g_VisitOthers, (std::vector<CInstance*>{m_Self, m_Self, m_Self}));
}

TEST_F(TreeTest, WithSkipsMarkedInstancesAndExitLeavesTheWholeProgram)
{
    CInstance* b = Instance_Create(0, 0, 1);
    CInstance* c = Instance_Create(0, 0, 2);
    // Only the flag is set, so b is still in the list and the walk itself has to pass over it.
    // Named by id, b gives no visit; under all, the count is 2, for m_Self and c.
    b->marked = true;
    EXPECT_EQ(Tree("with (" + std::to_string(b->id) + ") tree_mark(); return 1"), "1");
    EXPECT_TRUE(g_Visits.empty());
    EXPECT_EQ(Tree("var n; n = 0; with (all) { tree_mark(); n += 1 } return n"), "2");
    EXPECT_EQ(g_Visits, (std::vector<CInstance*>{m_Self, c}));
    g_Visits.clear();
    // The exit in the first visit ends the with, the repeat and the program: one visit is recorded
    // and global.after is still 0.
    EXPECT_EQ(Tree("global.after = 0; repeat (3) with (all) { tree_mark(); exit } global.after = 1; return 5"), "0");
    EXPECT_EQ(g_Visits.size(), 1u);
    EXPECT_EQ(Tree("return global.after"), "0");
    // The body sees itself as self; other is the caller, and both come back.
    EXPECT_EQ(Tree("with (" + std::to_string(c->id) + ") { tree_mark(); n = 7 } return n"), "error: Unknown variable n");
    EXPECT_EQ(g_VisitOthers.back(), m_Self);
    SValue n = SValue_MakeReal(0);
    Variable_GetValue(c, Code_Variable_Find("n"), -1, &n);
    EXPECT_EQ(n.real, 7);
    // An object stands for its instances, break leaves the walk.
    g_Visits.clear();
    // The first walk reaches c, the one instance of object 2. The second stops after its first
    // instance, m_Self.
    EXPECT_EQ(Tree("with (2) tree_mark(); with (all) { tree_mark(); break } return 1"), "1");
    EXPECT_EQ(g_Visits, (std::vector<CInstance*>{c, m_Self}));
}

TEST_F(TreeTest, ErrorsOfTheTreeName)
{
    const std::pair<const char*, const char*> cases[] = {
        {"var s; s = \"a\"; return s.x", "Wrong type of variable index"},
        {"var a; a[0] = 1; return a[\"1\"]", "Wrong type of array index"},
        {"var a; a[0] = 1; return a[-1]", "Negative array index"},
        {"var a; a[0] = 1; return a[40000]", "Array index >= 32000"},
        {"var a; a[0] = 1; return a[1, 32000]", "Array index >= 32000"},
        {"var a; a[0] = 1; return a[5]", "Unknown variable a or array index out of bounds"},
        {"var a; return a", "Unknown variable a"},
        {"return global.nothing_here", "Unknown variable nothing_here"},
        {"if (\"a\") exit", "Expression expected"},
        {"while (\"a\") exit", "bool expression expected"},
        {"do {} until (\"a\")", "bool expression expected"},
        {"var i; for (i = 0; \"a\"; i += 1) exit", "Expression expected"},
        {"with (\"a\") exit", "Object id expected"},
        {"with (global) exit", "Cannot use global in with statement."},
        {"with (local) exit", "Cannot use local in with statement."},
        {"var s; s = \"a\"; s -= 1", "Wrong type of arguments to -."},
    };
    for (const auto& c : cases)
    {
        std::string shown = Tree(c.first);
        EXPECT_NE(shown.find(c.second), std::string::npos) << c.first << " gave " << shown;
        // The prefix must stand at the very start, so a "compile error: " does not pass: these
        // programs compile and fail only when run.
        EXPECT_EQ(shown.rfind("error: ", 0), 0u) << c.first;
    }
}

TEST_F(TreeTest, ErrorIsRecordedAtTheFailingNode)
{
    Tree("var a; a[0] = 1; return a[40000]");
    ASSERT_NE(g_pCompileErrorText, nullptr);
    // The index expression, as a column from 1.
    EXPECT_NE(std::strstr(g_pCompileErrorText, "position 27"), nullptr) << g_pCompileErrorText;
}

TEST_F(TreeTest, UnsetVariablesOption)
{
    int32_t y = Code_Variable_Add("y");
    EXPECT_EQ(Tree("y += 1; return 3"), "error: Unknown variable y");
    GameOptions.uninitialisedVariables = true;
    // The read becomes 0 and the statement stores nothing.
    EXPECT_EQ(Tree("y += 1; return y"), "0");
    CVariableList* vars = m_Self->GetVariables();
    // No variable list at all proves the same as a list without y: nothing was stored.
    EXPECT_TRUE(vars == nullptr || vars->Find(y) == nullptr);
}

TEST_F(TreeTest, WholeValuesStayWholeAndArraysKeepTheirElements)
{
    EXPECT_EQ(Tree("z = 5; return z"), "5");
    SValue z = SValue_MakeReal(0);
    ASSERT_TRUE(Variable_GetValue(m_Self, Code_Variable_Find("z"), -1, &z));
    EXPECT_TRUE(SValue_IsReal(&z));
    EXPECT_EQ(z.real, 5);
    EXPECT_EQ(Tree("w[3] = \"t\"; w[1, 2] = 4; return w[3]"), "\"t\"");
    // w[1, 2] exists and lies at 32002, yet the tree refuses that number as a single index. The
    // arrays live on m_Self, so they carry over from one program to the next.
    EXPECT_EQ(Tree("return w[1, 2] + w[32002]"), "error: Array index >= 32000");
    EXPECT_EQ(Tree("return w[1, 2] * 2"), "8");
}

TEST_F(TreeTest, ExpressionsAndTheLastStatementsValue)
{
    EXPECT_EQ(Run("1 + 2", false, true), "3");
    EXPECT_EQ(Run("\"a\" + \"b\"", false, true), "\"ab\"");
    // Without a return, the value of the last statement is the result: 3 * 2 gives 6.
    EXPECT_EQ(Tree("var a; a = 3; a *= 2"), "6");
    EXPECT_EQ(Tree("global.q = \"\"; return global.q + \"x\""), "\"x\"");
    // The first round goes 0 | 3 = 3, 3 ^ 1 = 2, 2 & 6 = 2. Later rounds start from 2 and end at 2
    // again.
    EXPECT_EQ(Tree("var s; s = 0; repeat (4) { s |= 3; s ^= 1; s &= 6 } return s"), "2");
    EXPECT_EQ(Tree("var s; s = 9; s /= 2; s -= 0.5; return s"), "4");
    EXPECT_EQ(Tree(""), "-12345");
    // A stray label compiles and is reported when the tree reaches it, hence "error: " and not
    // "compile error: ".
    EXPECT_EQ(Tree("case 1: exit"), "error: Case statement only allowed inside switch statement.");
    EXPECT_EQ(Tree("default: exit"), "error: Default statement only allowed inside switch statement.");
    EXPECT_EQ(Tree("var i; i = 0; for (; i < 3; i += 1) {} return i"), "3");
    EXPECT_EQ(Tree("var i; i = 0; if (i) ; else i = 2; return i"), "2");
}

TEST_F(TreeTest, ScriptsRecurseAndRunawayRecursionEndsWithStackOverflow)
{
    Scripts({
        {"fib", "if (argument0 < 2) return argument0; return fib(argument0 - 1) + fib(argument0 - 2)"},
        {"deep", "if (argument0 <= 0) return 0; return deep(argument0 - 1) + 1"},
        {"runaway", "return runaway(argument0 + 1)"},
        {"bad", "var s; s = \"x\"; return s - 1"},
    });
    EXPECT_EQ(Tree("return fib(15)"), "610");
    EXPECT_EQ(Tree("return deep(300)"), "300");
    // Only the start is compared, because the message goes on with the name of the script it
    // failed in.
    EXPECT_EQ(Tree("var r; r = bad(); return 1").rfind("error: Wrong type of arguments to -.", 0), 0u);
    ASSERT_NE(g_pCompileErrorText, nullptr);
    EXPECT_NE(std::strstr(g_pCompileErrorText, "In script bad:"), nullptr);

    scripttest::BoxCatcher boxes;
    Code_SetExecuteThroughVM(false);
    CCode code("global.reached = 1; runaway(0); global.reached = 2", false);
    ASSERT_TRUE(code.Compile("outer"));
    // A copy, since a new report could replace the text behind the pointer. The comparison below
    // then shows that the overflow added no error report of its own.
    char* before = g_pErrorLast ? MEM_STRDUP(g_pErrorLast) : nullptr;
    EXPECT_EQ(Code_ExecuteReport(m_Self, m_Self, &code, nullptr), 0);
    Code_SetExecuteThroughVM(true);
    // One box, no second report, and the program stopped at the call.
    EXPECT_EQ(boxes.Shown(), (std::vector<std::string>{"Stack overflow...Script.runaway"}));
    EXPECT_EQ(std::string(g_pErrorLast ? g_pErrorLast : ""), std::string(before ? before : ""));
    MEM_FREE(before);
    EXPECT_EQ(Tree("return global.reached"), "1");
    // The next run starts afresh.
    EXPECT_EQ(Tree("return deep(10)"), "10");
}

// Carries no data: its type alone tells the catch block that the exit catcher threw it.
struct STreeUnwound
{
};
// tree_quit(...): a built-in that ends the process after writing its result.
void F_TreeQuit(SValue* result, CInstance*, CInstance*, int32_t, SValue*)
{
    // Gives the result a text before control leaves, so the unwinding has one more block to
    // release.
    SValue_SetString(result, "a result written before the end");
    Process_Exit(0);
}

TEST_F(TreeTest, ARunUnwoundByAnExceptionFreesWhatItHeldAndEndsItsCount)
{
    int32_t id;
    if (!Code_Function_Find("tree_quit", &id))
        Code_Function_Add("tree_quit", F_TreeQuit, -1);
    // When tree_quit ends the run, quits still holds its local b and the evaluated arguments, and
    // below it the callers hold theirs. A dive adds one local text per level.
    Scripts({
        {"quits", "var b; b = \"in quits\"; return tree_quit(b + argument0, 2, b) + 1"},
        {"dive", "var t; t = \"level\"; if (argument0 <= 0) return quits(t); return dive(argument0 - 1) + 1"},
        {"runaway", "return runaway(argument0 + 1)"},
    });
    struct SCase
    {
        const char* what;
        const char* text;
    };
    const SCase cases[] = {
        {"a built-in's arguments", "var s; s = \"own\"; return tree_quit(s + \"!\", s)"},
        {"script calls", "var a; a = \"caller\"; return quits(a + \"?\") + 1"},
        // Deep enough that the recursion goes on on the deep stack.
        {"a recursion on the deep stack", "var a; a = \"top\"; return dive(20000)"},
    };
    // The catcher throws instead of letting the process end, so the exception passes through the
    // tree's own frames up to the catch in unwind.
    Process_SetExitCatcher([](int, EProcessExit) { throw STreeUnwound{}; });
    auto unwind = [&](const SCase& c) {
        Code_SetExecuteThroughVM(false);
        CCode code(c.text, false);
        ASSERT_TRUE(code.Compile("unwound")) << c.what;
        bool thrown = false;
        SValue result = SValue_MakeReal(0);
        try
        {
            Code_Execute(m_Self, m_Self, &code, &result);
        }
        catch (const STreeUnwound&)
        {
            thrown = true;
        }
        SValue_Free(&result);
        Code_SetExecuteThroughVM(true);
        EXPECT_TRUE(thrown) << c.what;
    };
    for (const SCase& c : cases)
    {
        // The first run lets allocations that last, such as newly met names, happen before the
        // count is taken. The second run must then end with exactly as many blocks as it began
        // with.
        unwind(c);
        int64_t blocks = MemoryManager::BlocksInUse();
        unwind(c);
        EXPECT_EQ(MemoryManager::BlocksInUse(), blocks) << c.what;
        EXPECT_EQ(Tree("var k; k = \"next\"; return k + \"!\""), "\"next!\"") << c.what;
    }
    // Removed before the overflow runs below, which should end in a box and not in an exception.
    Process_SetExitCatcher(nullptr);
    // No run is open any more: each runaway run is a first overflow, shown
    // in its own box.
    scripttest::BoxCatcher boxes;
    for (int32_t run = 0; run < 2; ++run)
    {
        Code_SetExecuteThroughVM(false);
        CCode code("runaway(0)", false);
        ASSERT_TRUE(code.Compile("outer"));
        EXPECT_EQ(Code_ExecuteReport(m_Self, m_Self, &code, nullptr), 0);
        Code_SetExecuteThroughVM(true);
    }
    EXPECT_EQ(boxes.Shown(), (std::vector<std::string>(2, "Stack overflow...Script.runaway")));
}

TEST_F(TreeTest, NilInstancesAndOrErrorLeaveError)
{
    Code_SetExecuteThroughVM(false);
    CCode code("return 1", false);
    ASSERT_TRUE(code.Compile("nil"));
    // Starts as a text so that the failing call has an old value to replace with "ERROR".
    SValue result = SValue_MakeString("a text the failure releases");
    EXPECT_EQ(Code_ExecuteOrError(m_Self, nullptr, &code, &result), 0);
    EXPECT_EQ(scripttest::Text(result), "ERROR");
    EXPECT_EQ(ErrorMessage(), "Internal Error: Executing code for nil instance.");
    // The same compiled code runs normally after the refused call, and its 1 takes the place of
    // the "ERROR" text.
    EXPECT_EQ(Code_ExecuteOrError(m_Self, m_Self, &code, &result), 1);
    EXPECT_EQ(Show(result), "1");
    SValue_Free(&result);
    Code_SetExecuteThroughVM(true);
}
}  // namespace
