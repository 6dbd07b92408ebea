// The VM's side of the debugger: a stop before every instruction while the
// break request stays set, a stop at each new line in line mode, a published
// frame only during a stop; then a bytecode game stopped at a breakpoint and
// stepped by a client over loopback.
#include <algorithm>
#include <string>
#include <vector>

#include "../runtime/Test_InstanceWorld.h"
#include "../script/Compiler/CompilerTestSupport.h"
#include "DebugTestSupport.h"
#include "builtins/Builtins.h"
#include "core/Function/Code_Function.h"
#include "core/Process/Process_Quit.h"
#include "debugger/Debug/Debug_NetworkInterface.h"
#include "platform/sdl/SDLWindow.h"
#include "runtime/Run/Run_State.h"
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
    EXPECT_FALSE(g_VMStepPending.on);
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
    EXPECT_FALSE(g_VMStepPending.on);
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

// ---- a bytecode game stopped and stepped by a client over loopback ----

namespace
{
using debugtest::Request;

// Two indexed code blocks: 9 the event, 10 what its call runs.
struct SIndexedGame
{
    std::vector<uint8_t> bytes[2];
    CCode* codes[2] = {nullptr, nullptr};
};
SIndexedGame g_Game;

void F_DebugCallOther(SValue*, CInstance* self, CInstance* other, int32_t, SValue*)
{
    SValue result = SValue_MakeReal(0);
    Code_Execute(self, other, g_Game.codes[1], &result);
    SValue_Free(&result);
}

// One stop as the client saw it, and what it answered.
struct SClientStop
{
    std::string state;  // the debug-state reply
    std::string expected;
};

struct SClientScript
{
    nettest::Peer* peer = nullptr;
    std::vector<std::string> actions;  // the request each stop ends with
    std::vector<SClientStop> stops;
    std::chrono::steady_clock::time_point deadline;  // for the last reply
    bool quitAtStop = false;  // the window closes at the first stop instead
};
SClientScript g_Client;

// At each stop the client asks the debug state over the socket and ends the
// stop with its action, both sent before the wait starts; the wait serves
// them in order, the window pump taking a closed window first. The state
// reply is read after the wait.
void CountedPauseLoop()
{
    g_Client.stops.push_back({});
    SClientStop& stop = g_Client.stops.back();
    CDebugReply console;  // what was logged so far goes, so both see the same text
    Debug_WriteConsoleText(&console);
    CDebugReply reply;
    reply.U32(NETWORK_REQUEST_MAGIC);
    reply.U32(NETWORK_REQUEST_SIZE);
    CDebugArrayTable arrays;
    VM_WriteDebugState(&reply, &arrays);
    stop.expected.assign(reinterpret_cast<const char*>(reply.Data()), static_cast<size_t>(reply.Size()));

    const size_t n = g_Client.stops.size() - 1;
    std::string requests = Request(10);
    if (g_Client.quitAtStop)
        PlatformEvents_PostQuit();
    else
        requests += n < g_Client.actions.size() ? g_Client.actions[n] : Request(4);
    g_Client.peer->Send(requests);
    Debug_PauseLoop();

    while (g_Client.peer->received.size() < stop.expected.size() &&
           std::chrono::steady_clock::now() < g_Client.deadline)
        g_Client.peer->Receive();
    stop.state = g_Client.peer->received.substr(0, stop.expected.size());
    g_Client.peer->received.clear();
}

uint32_t WordAt(const std::string& s, size_t at)
{
    uint32_t w = 0;
    if (at + 4 <= s.size())
        std::memcpy(&w, s.data() + at, 4);
    return w;
}

class DebugGame : public testworld::World
{
protected:
    void SetUp() override
    {
        World::SetUp();
        Compiled_SetGameCode(nullptr);  // bytecode, not native events
        Variable_BuiltIn_Init();
        int32_t id = -1;
        if (!Code_Function_Find("debug_call_other", &id))
            Code_Function_Add("debug_call_other", F_DebugCallOther, 0);
        const char* texts[2] = {"var a, b; a = 1; b = a + 2; debug_call_other(); a = b * 3; return a + b",
                                "var c; c = 5;"};
        for (int i = 0; i < 2; ++i)
        {
            CCode source(texts[i], false);
            ASSERT_TRUE(source.Compile("source"));
            g_Game.bytes[i].assign(source.m_pCode->m_pData, source.m_pCode->m_pData + source.m_pCode->m_Size);
        }
        m_Saved = Code_Source();
        Code_Source().find = [](int32_t index, SIndexedCode* out) {
            if (index != 9 && index != 10)
                return false;
            *out = SIndexedCode{};
            out->bytes = g_Game.bytes[index - 9].data();
            out->length = static_cast<uint32_t>(g_Game.bytes[index - 9].size());
            out->name = index == 9 ? "gml_Object_obj_step" : "gml_Script_other";
            return true;
        };
        g_Game.codes[0] = new CCode(9, false);
        g_Game.codes[1] = new CCode(10, false);
        int32_t object = MakeObject();
        self = Command_CreateInstance(object, 0, 0);
        other = Command_CreateInstance(object, 0, 0);
        VM_InitBreakpoints();
        VM_SetStepState(SVMStepState{});
        m_Client.Start();
        VM_Host().pauseLoop = CountedPauseLoop;
        g_RunState.running = 1;
        g_Client = SClientScript{};
        g_Client.deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        g_Client.peer = &m_Peer;
        ASSERT_TRUE(m_Client.Attach(m_Peer));
    }
    void TearDown() override
    {
        Process_ForgetQuit();
        m_Client.Stop();
        VM_SetStepState(SVMStepState{});
        VM_InitBreakpoints();
        delete g_Game.codes[0];
        delete g_Game.codes[1];
        g_Game.codes[0] = g_Game.codes[1] = nullptr;
        Code_Source() = m_Saved;
        World::TearDown();
    }
    // The offset of the call instruction in code 9.
    static int32_t CallAt()
    {
        const std::vector<uint8_t>& code = g_Game.bytes[0];
        for (int32_t at = 0; at < static_cast<int32_t>(code.size()); at += VM_InstructionSize(code.data(), at))
        {
            uint32_t word;
            std::memcpy(&word, code.data() + at, 4);
            if (VM_Opcode(word) == VM_CALL)
                return at;
        }
        return -1;
    }
    double RunEvent()
    {
        SValue result = SValue_MakeReal(-1);
        Code_Execute(self, other, g_Game.codes[0], &result);
        double r = result.real;
        SValue_Free(&result);
        return r;
    }
    SCodeSource m_Saved;
    debugtest::CDebugClient m_Client;
    nettest::Peer m_Peer;
    CInstance* self = nullptr;
    CInstance* other = nullptr;
};

TEST_F(DebugGame, BreakpointStepIntoTheCalledCodeAndStepLineBack)
{
    int32_t callAt = CallAt();
    ASSERT_GT(callAt, 0);
    m_Client.Ask(m_Peer, debugtest::Breakpoint(9, static_cast<uint32_t>(callAt), true) + Request(10), 8);
    g_Client.actions = {Request(5), Request(6), Request(4)};
    EXPECT_EQ(RunEvent(), 12);
    ASSERT_EQ(g_Client.stops.size(), 3u);
    for (const SClientStop& stop : g_Client.stops)
        EXPECT_EQ(stop.state, stop.expected);  // the socket's reply is the state at that stop

    // At the breakpoint: code 9 at the call, self and other, a = 1 and b = 3.
    const std::string& first = g_Client.stops[0].state;
    EXPECT_EQ(WordAt(first, 8), 9u);
    EXPECT_EQ(WordAt(first, 12), static_cast<uint32_t>(callAt));
    EXPECT_EQ(WordAt(first, 16), static_cast<uint32_t>(self->id));
    EXPECT_EQ(WordAt(first, 20), static_cast<uint32_t>(other->id));
    ASSERT_EQ(WordAt(first, 24), 2u);  // two locals
    std::vector<double> locals;
    for (size_t at = 28; at < 28 + 2 * 16; at += 16)
    {
        EXPECT_EQ(WordAt(first, at + 4), 0u);  // reals
        double d;
        std::memcpy(&d, first.data() + at + 8, 8);
        locals.push_back(d);
    }
    std::sort(locals.begin(), locals.end());
    EXPECT_EQ(locals, (std::vector<double>{1, 3}));
    EXPECT_EQ(WordAt(first, 60), static_cast<uint32_t>(self->id));  // the instance record of self

    // Command 5 stopped before the next instruction that ran: code 10's first.
    EXPECT_EQ(WordAt(g_Client.stops[1].state, 8), 10u);
    EXPECT_EQ(WordAt(g_Client.stops[1].state, 12), 0u);
    // Command 6 stopped when other code ran: back in code 9 after the call.
    EXPECT_EQ(WordAt(g_Client.stops[2].state, 8), 9u);
    EXPECT_EQ(WordAt(g_Client.stops[2].state, 12),
              static_cast<uint32_t>(callAt + VM_InstructionSize(g_Game.bytes[0].data(), callAt)));
    EXPECT_FALSE(Debug_IsPaused());
}

TEST_F(DebugGame, QuittingWhileStoppedEndsTheWaitAndTheRunGoesOn)
{
    int32_t callAt = CallAt();
    m_Client.Ask(m_Peer, debugtest::Breakpoint(9, static_cast<uint32_t>(callAt), true) + Request(10), 8);
    g_Client.quitAtStop = true;
    EXPECT_EQ(RunEvent(), 12);
    EXPECT_EQ(g_Client.stops.size(), 1u);
    EXPECT_FALSE(Debug_IsPaused());
}
}  // namespace

namespace
{
TEST_F(DebugGame, TraceLinesNameRunsAndBuiltinCalls)
{
    CDebugReply drop;
    Debug_WriteConsoleText(&drop);
    VM_Host().trace = true;
    EXPECT_EQ(RunEvent(), 12);
    VM_Host().trace = false;
    std::string logged = g_Debug.consoleText ? g_Debug.consoleText : "";
    EXPECT_NE(logged.find("script = gml_Object_obj_step\nfunc call = debug_call_other\nscript = gml_Script_other\n"),
              std::string::npos)
        << logged;
    Debug_WriteConsoleText(&drop);
    EXPECT_EQ(RunEvent(), 12);
    EXPECT_STREQ(g_Debug.consoleText, "");
}
}  // namespace
