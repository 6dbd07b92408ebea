// The VM's side of the debugger: a stop before every instruction while the
// break request stays set, a stop at each new line in line mode, a published
// frame only during a stop, and nothing at all while no step is pending.
#include <string>
#include <vector>

#include "../script/Compiler/CompilerTestSupport.h"
#include "script/Bytecode/Bytecode.h"
#include "script/Code/CCode.h"
#include "script/VM/VM.h"

namespace
{
struct SStop
{
    int32_t pc;
    int32_t line;
    CInstance* self;
};

struct SStepRecorder
{
    std::vector<SStop> stops;
    int32_t stepsLeft = 0;  // stops that ask for one more instruction
    bool lineMode = false;  // stops that ask for the next line instead
};
SStepRecorder g_Recorder;

void RecordStop()
{
    const SVMFrameView* frame = VM_CurrentFrame();
    ASSERT_NE(frame, nullptr);
    int32_t line = VM_SourceLine(VM_FindDebugInfo(frame->debug, frame->pc), frame->source);
    g_Recorder.stops.push_back({frame->pc, line, frame->self});
    if (g_Recorder.stepsLeft > 0)
    {
        --g_Recorder.stepsLeft;
        VM_RequestBreak(true);
    }
    else if (g_Recorder.lineMode)
        VM_StepLine();
}

std::vector<int32_t> Starts(const VMBuffer* code)
{
    std::vector<int32_t> starts;
    for (int32_t at = 0; at < code->m_Size; at += VM_InstructionSize(code->m_pData, at))
        starts.push_back(at);
    return starts;
}

class DebugStepping : public compilertest::CompilerTest
{
protected:
    void SetUp() override
    {
        CompilerTest::SetUp();
        VM_InitBreakpoints();
        VM_SetStepState(SVMStepState{});
        g_Recorder = SStepRecorder{};
        VM_Host().pauseLoop = RecordStop;
    }
    void TearDown() override
    {
        VM_Host().pauseLoop = nullptr;
        VM_SetStepState(SVMStepState{});
        CompilerTest::TearDown();
    }
    static double Run(CCode* code)
    {
        SValue result = SValue_MakeReal(-1);
        Code_Execute(nullptr, nullptr, code, &result);
        double r = result.real;
        SValue_Free(&result);
        return r;
    }
};

const char* const kProgram = "var a, b;\na = 1;\nb = a + 2;\na = b * 3;\nreturn a + b";

TEST_F(DebugStepping, BreakRequestStopsBeforeEveryInstructionWhileRenewed)
{
    CCode code(kProgram, false);
    ASSERT_TRUE(code.Compile("stepping"));
    std::vector<int32_t> starts = Starts(code.m_pCode);
    g_Recorder.stepsLeft = 1000;
    VM_RequestBreak(true);
    EXPECT_EQ(Run(&code), 12);
    ASSERT_EQ(g_Recorder.stops.size(), starts.size());
    for (size_t i = 0; i < starts.size(); ++i)
        EXPECT_EQ(g_Recorder.stops[i].pc, starts[i]) << i;
    // The last stop asked for one more: it waits for whatever runs next.
    EXPECT_TRUE(VM_BreakRequested());
    EXPECT_EQ(VM_CurrentFrame(), nullptr);
}

TEST_F(DebugStepping, OneRequestStopsOnceAndTheRunGoesOn)
{
    CCode code(kProgram, false);
    ASSERT_TRUE(code.Compile("stepping"));
    VM_RequestBreak(true);
    EXPECT_EQ(Run(&code), 12);
    ASSERT_EQ(g_Recorder.stops.size(), 1u);
    EXPECT_EQ(g_Recorder.stops[0].pc, 0);
    EXPECT_FALSE(VM_BreakRequested());
    EXPECT_FALSE(g_VMStepPending);
}

// Debug records that put instructions [0, 3) on line 1, [3, 6) on line 2
// and the rest on line 3 of "x\ny\nz" (generated code has none).
struct SLineRecords
{
    explicit SLineRecords(const std::vector<int32_t>& starts)
    {
        records = {{starts[0], 0}, {starts[3], 2}, {starts[6], 4}};
        buffer.m_pData = reinterpret_cast<uint8_t*>(records.data());
        buffer.m_Size = static_cast<int32_t>(records.size() * sizeof(SVMDebugInfo));
        buffer.m_Owned = false;
    }
    std::vector<SVMDebugInfo> records;
    VMBuffer buffer;
};

TEST_F(DebugStepping, LineModeStopsAtTheFirstInstructionOfEachNewLine)
{
    CCode code(kProgram, false);
    ASSERT_TRUE(code.Compile("stepping"));
    std::vector<int32_t> starts = Starts(code.m_pCode);
    ASSERT_GT(starts.size(), 7u);
    SLineRecords lines(starts);
    SValue result = SValue_MakeReal(-1);
    g_Recorder.lineMode = true;
    VM_RequestBreak(true);
    VM_Exec("stepping", nullptr, nullptr, code.m_pCode, &result, &lines.buffer, "x\ny\nz");
    EXPECT_EQ(result.real, 12);
    ASSERT_EQ(g_Recorder.stops.size(), 3u);
    EXPECT_EQ(g_Recorder.stops[0].pc, starts[0]);
    EXPECT_EQ(g_Recorder.stops[1].pc, starts[3]);
    EXPECT_EQ(g_Recorder.stops[1].line, 2);
    EXPECT_EQ(g_Recorder.stops[2].pc, starts[6]);
    EXPECT_EQ(g_Recorder.stops[2].line, 3);
}

TEST_F(DebugStepping, LineModeStopsWhenAnotherSourceRuns)
{
    CCode code(kProgram, false);
    ASSERT_TRUE(code.Compile("stepping"));
    SValue result = SValue_MakeReal(-1);
    // Without records every line reads -1: only other code stops the step.
    SVMStepState step;
    step.lineMode = true;
    step.code = code.m_pCode;
    step.source = "some other text";
    VM_SetStepState(step);
    VM_Exec("stepping", nullptr, nullptr, code.m_pCode, &result, nullptr, step.source);
    ASSERT_EQ(g_Recorder.stops.size(), 0u);
    VM_Exec("stepping", nullptr, nullptr, code.m_pCode, &result, nullptr, "x");
    ASSERT_EQ(g_Recorder.stops.size(), 1u);
    EXPECT_EQ(g_Recorder.stops[0].pc, 0);
    EXPECT_FALSE(g_VMStepPending);
    SValue_Free(&result);
}

TEST_F(DebugStepping, LineModeWithoutAFrameStopsAtTheNextInstruction)
{
    CCode code(kProgram, false);
    ASSERT_TRUE(code.Compile("stepping"));
    VM_StepLine();  // no stop is current: line -1, no source
    EXPECT_EQ(Run(&code), 12);
    ASSERT_EQ(g_Recorder.stops.size(), 1u);
    EXPECT_EQ(g_Recorder.stops[0].pc, 0);
}

TEST_F(DebugStepping, StepAtABreakpointRunsItsInstructionOnce)
{
    CCode code("var s, i; s = 0; for (i = 0; i < 3; i += 1) s += i; return s", false);
    ASSERT_TRUE(code.Compile("stepping"));
    std::vector<int32_t> starts = Starts(code.m_pCode);
    int32_t at = starts[4];
    ASSERT_GE(VM_SetBreakpoint(code.m_pCode, at), 0);
    g_Recorder.stepsLeft = 1;  // the first stop steps once, the next runs on
    EXPECT_EQ(Run(&code), 3);
    ASSERT_GE(g_Recorder.stops.size(), 2u);
    EXPECT_EQ(g_Recorder.stops[0].pc, at);
    EXPECT_EQ(g_Recorder.stops[1].pc, starts[5]);
    VM_InitBreakpoints();
}
}  // namespace
