/*
 * Checks what Code_Execute and its variants do with a CCode object, depending on what the object
 * holds and on which engine is selected. A native entry runs on both engines, while the old one
 * also refuses null instances, uncompiled code and objects without a program. The native function
 * records its calls in globals that SetUp partly resets, and the engine switch is put back by the
 * base fixture. The variants differ in what a failure leaves behind: an error text in the result,
 * or a report with the flag cleared.
 */
#include <cstring>
#include <string>

#include "ScriptTestSupport.h"
#include "core/Error/Code_Error.h"
#include "core/Memory/MemoryManager.h"
#include "script/Code/CCode.h"
#include "script/Compiled/Compiled.h"
#include "script/Exec/Code_Execute.h"

namespace
{
int g_Runs = 0;
CInstance* g_Self = nullptr;
CInstance* g_Other = nullptr;
// Has no result parameter, so whatever the caller put in the result beforehand has to survive the
// run.
void Event(CInstance* self, CInstance* other)
{
    ++g_Runs;
    g_Self = self;
    g_Other = other;
}

// The table stores entries as untyped pointers, hence the cast. The row sits at index 0, so the
// tests reach it with a CCode of index 0.
const SCompiledCodeEntry g_Entries[] = {{"tql_Object_o_Create_0", reinterpret_cast<void*>(&Event)}};
const SCompiledGameCode g_Game = {g_Entries, 1, nullptr, nullptr, 0, 0};

class ExecuteTest : public scripttest::ScriptFixture
{
protected:
    void SetUp() override
    {
        ScriptFixture::SetUp();
        g_Runs = 0;
        // The stand-ins are no instances: a report must not read their variables.
        m_SelfVariables = Code_Error_Hooks().selfVariables;
        Code_Error_Hooks().selfVariables = nullptr;
    }
    void TearDown() override
    {
        Code_Error_Hooks().selfVariables = m_SelfVariables;
        Compiled_SetGameCode(nullptr);
        ScriptFixture::TearDown();
    }
    // The two addresses differ, so the tests can tell whether self and other were swapped. They
    // must never be read as instances.
    CInstance* A() { return reinterpret_cast<CInstance*>(&m_A); }
    CInstance* B() { return reinterpret_cast<CInstance*>(&m_B); }

private:
    int m_A = 0, m_B = 0;  // stand-ins: the entry only passes the pointers on
    CVariableList* (*m_SelfVariables)() = nullptr;
};

TEST_F(ExecuteTest, NativeEntryRunsWithSelfAndOtherAndLeavesTheResult)
{
    // The table has to be set before the object is made, because the constructor looks up the
    // entry.
    Compiled_SetGameCode(&g_Game);
    CCode code(0, true);  // an expression kind with a native entry
    SValue result = SValue_MakeString("preset");
    g_CompileErrorOccurred = true;
    EXPECT_EQ(Code_Execute(A(), B(), &code, &result), 1);
    EXPECT_FALSE(g_CompileErrorOccurred);  // each run starts with a clear flag
    EXPECT_EQ(g_Runs, 1);
    EXPECT_EQ(g_Self, A());
    EXPECT_EQ(g_Other, B());
    EXPECT_EQ(scripttest::Text(result), "preset");
    SValue_Free(&result);
}

TEST_F(ExecuteTest, ProgramWithoutNativeEntryOrBytecodeDoesNothing)
{
    CCode code(-1, false);
    SValue result = SValue_MakeReal(3);
    EXPECT_EQ(Code_Execute(A(), B(), &code, &result), 1);
    EXPECT_EQ(result.real, 3);
    // A null code object also counts as success and leaves the result alone.
    EXPECT_EQ(Code_Execute(A(), B(), nullptr, &result), 1);
}

TEST_F(ExecuteTest, ConstantIsCopiedOnBothEngines)
{
    for (bool vm : {true, false})
    {
        Code_SetExecuteThroughVM(vm);
        SValue result = SValue_MakeString("old text that goes");
        {
            CCode code(-1, true);
            code.m_Kind = CODE_CONSTANT;
            code.m_Root.value = SValue_MakeString("folded");
            code.m_Constant = code.m_Root.value;
            EXPECT_EQ(Code_Execute(nullptr, nullptr, &code, &result), 1) << vm;
        }
        // The result's copy outlives the code and its tree.
        EXPECT_EQ(scripttest::Text(result), "folded");
        SValue_Free(&result);
    }
}

TEST_F(ExecuteTest, OldExecRefusesNilInstancesAndOrErrorLeavesError)
{
    // This must follow SetUp, which selects the VM engine.
    Code_SetExecuteThroughVM(false);
    CCode code(-1, false);
    SValue result = SValue_MakeString("a long text that the failure must release");
    int64_t blocks = MemoryManager::BlocksInUse();
    EXPECT_EQ(Code_ExecuteOrError(A(), nullptr, &code, &result), 0);
    ASSERT_TRUE(SValue_IsString(&result));
    EXPECT_EQ(scripttest::Text(result), "ERROR");
    // Five letters and the closing zero make 6 bytes, so the result owns a new block that fits the
    // text exactly.
    EXPECT_EQ(MemoryManager::GetSize(result.str), 6u);
    // The long text is released and "ERROR" takes its place, which leaves the count even. Only the
    // stored error message may add one block.
    EXPECT_LE(MemoryManager::BlocksInUse(), blocks + 1);  // the error text may be new
    ASSERT_NE(g_pCompileErrorText, nullptr);
    EXPECT_NE(std::strstr(g_pCompileErrorText, "Internal Error: Executing code for nil instance."), nullptr);
    SValue_Free(&result);
}

TEST_F(ExecuteTest, OldExecRefusesUncompiledCode)
{
    Code_SetExecuteThroughVM(false);
    CCode code("x = 1", false);
    SValue result = SValue_MakeReal(0);
    // Both instances are given here, so the refusal comes from the object, which was made from
    // text and never compiled.
    EXPECT_EQ(Code_Execute(A(), B(), &code, &result), 0);
    ASSERT_NE(g_pCompileErrorText, nullptr);
    EXPECT_NE(std::strstr(g_pCompileErrorText, "Internal Error: Executing non-compiled code->"), nullptr);
}

TEST_F(ExecuteTest, OldExecReportsIndexedCodeWithoutTreeAsNonFatal)
{
    Code_SetExecuteThroughVM(false);
    CCode code(-1, false);
    SValue result = SValue_MakeReal(0);
    // The same kind of object returns 1 on the VM engine, where having nothing to run is no error.
    // Here it returns 0 and is reported.
    EXPECT_EQ(Code_ExecuteReport(A(), B(), &code, &result), 0);
    EXPECT_FALSE(g_CompileErrorOccurred);  // cleared after the report
    ASSERT_NE(g_pErrorLast, nullptr);
    EXPECT_NE(std::strstr(g_pErrorLast, "This is not a program."), nullptr);
    EXPECT_FALSE(g_ErrorAborting);  // the game goes on
}

TEST_F(ExecuteTest, OldExecStillRunsNativeCode)
{
    Compiled_SetGameCode(&g_Game);
    Code_SetExecuteThroughVM(false);
    CCode code(0, false);
    SValue result = SValue_MakeReal(2);
    EXPECT_EQ(Code_Execute(A(), B(), &code, &result), 1);
    EXPECT_EQ(g_Runs, 1);
    EXPECT_EQ(g_Self, A());
    EXPECT_EQ(result.real, 2);
}
}  // namespace
