// The bytecode VM: runs generated and loaded bytecode for one instance over
// a typed value stack, with script calls in the same loop.
#pragma once
#include <cstdint>

#include "core/State/State.h"

class CInstance;
class CVariableList;
class VMBuffer;

// What the VM needs of the program around it; the runner installs these.
struct SVMHost
{
    // Every 4,096th branch; the window's messages are the world's input, above script.
    void (*pumpMessages)() = nullptr;
    // The debugger's wait at a breakpoint; null while no debug server runs.
    void (*pauseLoop)() = nullptr;
    // "-trace" or Trace in options.ini: runs and calls are logged.
    bool trace = false;
};
SVMHost& VM_Host();
// Start-up of the VM (nothing to prepare yet).
void VM_Init();

// Branch instructions executed in the run, so the host's messages are
// pumped at the same points of every run.
struct SVMBranchCount
{
    uint32_t count = 0;
};
extern TLayerState<SVMBranchCount> g_VMBranches;

// While set, VM errors only raise the error flag and end the run.
void VM_SetEvaluating(bool evaluating);
// Ends the running code, quietly, as soon as control is back from the
// host's pump (the game is told to quit).
void VM_StopRun();

// The self instance of the running VM code (the target of a "with" inside
// it), or null when no VM code runs.
CInstance* VM_RunningSelf();

// Reports a runtime error of the running VM code: fatal (status 255), or
// while evaluating the error flag and the end of the run.
void VM_Error(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Frees the pool of the runs' local slots, and the slot blocks and call
// records kept for the next runs; at teardown, when no VM code runs.
void VM_ReleaseLocalsPool();

// Checks code before it runs: every instruction and operand inside the
// code, branches on instruction starts (or the end), at most 16 call
// arguments, text operands inside the text table. Returns -1 when sound,
// else the offset of the first bad instruction. The result is kept in the
// buffer.
int32_t VM_Verify(VMBuffer* code);
// Frees the decoded form the VM made of the code (the buffer is going away).
void VM_FreeDecoded(VMBuffer* code);
// The code's words changed (a break word written or taken back): its
// decoded form is made again before it next runs.
void VM_CodeChanged(VMBuffer* code);

// Nesting of runs and script calls before "Stack overflow..." ends a run.
constexpr int32_t VM_MAX_NESTED_RUNS = 256;
constexpr int32_t VM_MAX_CALL_DEPTH = 50000;
constexpr int32_t VM_MAX_STACK_SLOTS = 1 << 20;

// ---- breakpoints ----
// 255 breakpoints, each {code, offset of an instruction start}. While armed,
// the break word stands in the code in place of the instruction's first word;
// a hit runs the instruction once and arms again.
constexpr int32_t VM_BREAKPOINT_COUNT = 255;
constexpr uint32_t VM_BREAK_WORD = 0xFFFF0000u;
// Every slot free, armed (start-up; the table resets so with the layer).
void VM_InitBreakpoints();
// The slot of the breakpoint, or -1 when the offset does not begin an
// instruction of sound code or every slot is taken. Code that is a view into
// the game data is copied first.
int32_t VM_SetBreakpoint(VMBuffer* code, int32_t offset);
bool VM_ClearBreakpoint(VMBuffer* code, int32_t offset);
// Drops every breakpoint of the code (it is going away).
void VM_ClearBreakpoints(VMBuffer* code);
void VM_ArmBreakpoints();
void VM_DisarmBreakpoints();
bool VM_BreakpointsArmed();
// The instruction's own word where an armed breakpoint stands in the code.
bool VM_BreakpointSavedWord(const VMBuffer* code, int32_t offset, uint32_t* word);

// ---- stops and steps for the debugger ----
// The frame the VM stopped in: its code, where it stands and for whom.
struct SVMFrameView
{
    VMBuffer* code = nullptr;
    VMBuffer* debug = nullptr;
    const char* source = nullptr;
    int32_t pc = 0;  // the instruction the stop is before
    CInstance* self = nullptr;
    CInstance* other = nullptr;
    CVariableList* locals = nullptr;
};
// The frame of the stop the debugger waits in; null outside one.
const SVMFrameView* VM_CurrentFrame();
// The wait at a stop (the host's pause loop) with the frame published.
void VM_DebugPause(const SVMFrameView& frame);

// What the debugger asked the VM to stop at: the next instruction (break
// request), or the first instruction of another line or source (line mode).
struct SVMStepState
{
    bool breakRequest = false;
    bool lineMode = false;
    const VMBuffer* code = nullptr;  // the code stepped in (shared empty sources tell no code apart)
    const char* source = nullptr;
    int32_t line = -1;
};
SVMStepState VM_GetStepState();
void VM_SetStepState(const SVMStepState& state);
void VM_RequestBreak(bool on);
bool VM_BreakRequested();
// Line mode from the current frame's source and line (null and -1 outside a stop).
void VM_StepLine();
// Set while a request or line mode is pending; the loop looks at nothing
// else. Alone in its struct, so the loop reads one byte at a fixed address
// as it would a plain flag (inside the step state, the compiler allocated
// the loop's registers otherwise and script calls ran slower).
struct SVMStepPending
{
    bool on = false;
    explicit operator bool() const { return on; }
};
extern TLayerState<SVMStepPending> g_VMStepPending;
// Before an instruction while a step is pending: true when the VM stops there.
bool VM_DebugShouldStop(const VMBuffer* code, const VMBuffer* debug, const char* source, int32_t pc);
