// The breakpoint table: a break word written over the first word of an
// instruction, the instruction's own word kept in the slot. Code that is a
// view into the game data is copied first, so only a private copy changes.
#include <cstring>

#include "core/Memory/MemoryManager.h"
#include "core/State/State.h"
#include "script/Bytecode/Bytecode.h"
#include "script/Code/CCode.h"
#include "script/VM/VM.h"

namespace
{
struct SBreakpoint
{
    VMBuffer* code;  // null: the slot is free
    int32_t offset;
    uint32_t saved;
};

// Code takes its records out as it is freed (VMBuffer's destructor), so
// every record a reset finds is of code still alive, which may outlive the
// run: its words go back before the records go. A run that ended inside a
// hit (a runtime error) leaves the table disarmed; a new run starts armed.
struct SBreakpointTable
{
    SBreakpoint slots[VM_BREAKPOINT_COUNT + 1];
    int32_t used = 0;
    bool armed = true;
    void Reset() { VM_InitBreakpoints(); }
};
TLayerState<SBreakpointTable> g_Breakpoints(EStateLayer::Script, "vm breakpoints");

void Write(const SBreakpoint& b, uint32_t word)
{
    std::memcpy(b.code->m_pData + b.offset, &word, 4);
    VM_CodeChanged(b.code);
}

// True when offset begins an instruction of sound code (read disarmed).
bool IsInstructionStart(VMBuffer* code, int32_t offset)
{
    if (code == nullptr || code->m_pData == nullptr || offset < 0 || offset >= code->m_Size)
        return false;
    if (VM_Verify(code) >= 0)
        return false;
    for (int32_t at = 0; at < code->m_Size; at += VM_InstructionSize(code->m_pData, at))
        if (at == offset)
            return true;
        else if (at > offset)
            break;
    return false;
}
}  // namespace

void VM_InitBreakpoints()
{
    // Armed words go back first: a table emptied while armed (a client that
    // leaves) would leave break words in the code for good.
    VM_DisarmBreakpoints();
    for (SBreakpoint& b : g_Breakpoints.slots)
        b = SBreakpoint{nullptr, -1, 0};
    g_Breakpoints.used = 0;
    g_Breakpoints.armed = true;
}

int32_t VM_SetBreakpoint(VMBuffer* code, int32_t offset)
{
    bool armed = g_Breakpoints.armed;
    VM_DisarmBreakpoints();
    int32_t slot = -1;
    int32_t free = -1;
    for (int32_t i = 0; i < VM_BREAKPOINT_COUNT && slot < 0; ++i)
    {
        const SBreakpoint& b = g_Breakpoints.slots[i];
        if (b.code == code && b.offset == offset)
            slot = i;
        else if (b.code == nullptr && free < 0)
            free = i;
    }
    if (slot < 0 && free >= 0 && IsInstructionStart(code, offset))
    {
        if (!code->m_Owned)
        {
            auto* copy = static_cast<uint8_t*>(MEM_ALLOC_NOCLEAR(static_cast<size_t>(code->m_Size)));
            std::memcpy(copy, code->m_pData, static_cast<size_t>(code->m_Size));
            code->m_pData = copy;
            code->m_Owned = true;
        }
        SBreakpoint& b = g_Breakpoints.slots[free];
        b.code = code;
        b.offset = offset;
        std::memcpy(&b.saved, code->m_pData + offset, 4);
        ++g_Breakpoints.used;
        slot = free;
    }
    if (armed)
        VM_ArmBreakpoints();
    return slot;
}

bool VM_ClearBreakpoint(VMBuffer* code, int32_t offset)
{
    for (SBreakpoint& b : g_Breakpoints.slots)
        if (b.code != nullptr && b.code == code && b.offset == offset)
        {
            if (g_Breakpoints.armed)
                Write(b, b.saved);
            b = SBreakpoint{nullptr, -1, 0};
            --g_Breakpoints.used;
            return true;
        }
    return false;
}

void VM_ClearBreakpoints(VMBuffer* code)
{
    if (g_Breakpoints.used == 0)
        return;
    for (SBreakpoint& b : g_Breakpoints.slots)
        if (b.code != nullptr && b.code == code)
        {
            if (g_Breakpoints.armed)
                Write(b, b.saved);
            b = SBreakpoint{nullptr, -1, 0};
            --g_Breakpoints.used;
        }
}

void VM_ArmBreakpoints()
{
    g_Breakpoints.armed = true;
    if (g_Breakpoints.used == 0)
        return;
    for (const SBreakpoint& b : g_Breakpoints.slots)
        if (b.code != nullptr)
            Write(b, VM_BREAK_WORD);
}

void VM_DisarmBreakpoints()
{
    bool wasArmed = g_Breakpoints.armed;
    g_Breakpoints.armed = false;
    if (!wasArmed || g_Breakpoints.used == 0)
        return;
    for (const SBreakpoint& b : g_Breakpoints.slots)
        if (b.code != nullptr)
            Write(b, b.saved);
}

bool VM_BreakpointsArmed()
{
    return g_Breakpoints.armed;
}

bool VM_BreakpointSavedWord(const VMBuffer* code, int32_t offset, uint32_t* word)
{
    if (!g_Breakpoints.armed || g_Breakpoints.used == 0)
        return false;
    for (const SBreakpoint& b : g_Breakpoints.slots)
        if (b.code == code && b.offset == offset)
        {
            *word = b.saved;
            return true;
        }
    return false;
}

// ---- stops and steps ----
namespace
{
// A run starts with no step asked and no stop current.
struct SVMDebugState
{
    SVMStepState step;
    const SVMFrameView* current = nullptr;
};
TLayerState<SVMDebugState> g_VMDebug(EStateLayer::Script, "vm debug steps");

void UpdatePending()
{
    g_VMStepPending.on = g_VMDebug.step.breakRequest || g_VMDebug.step.lineMode;
}
}  // namespace

TLayerState<SVMStepPending> g_VMStepPending(EStateLayer::Script, "vm step pending");

const SVMFrameView* VM_CurrentFrame()
{
    return g_VMDebug.current;
}

void VM_DebugPause(const SVMFrameView& frame)
{
    if (VM_Host().pauseLoop == nullptr)
        return;
    // The outer stop comes back however the wait ends, an exception
    // unwinding through it included.
    struct SCurrent
    {
        const SVMFrameView* outer = g_VMDebug.current;
        ~SCurrent() { g_VMDebug.current = outer; }
    } current;
    g_VMDebug.current = &frame;
    VM_Host().pauseLoop();
}

SVMStepState VM_GetStepState()
{
    return g_VMDebug.step;
}

void VM_SetStepState(const SVMStepState& state)
{
    g_VMDebug.step = state;
    UpdatePending();
}

void VM_RequestBreak(bool on)
{
    g_VMDebug.step.breakRequest = on;
    UpdatePending();
}

bool VM_BreakRequested()
{
    return g_VMDebug.step.breakRequest;
}

void VM_StepLine()
{
    SVMStepState& step = g_VMDebug.step;
    step.lineMode = true;
    step.code = nullptr;
    step.source = nullptr;
    step.line = -1;
    if (const SVMFrameView* frame = g_VMDebug.current)
    {
        step.code = frame->code;
        step.source = frame->source;
        step.line = VM_SourceLine(VM_FindDebugInfo(frame->debug, frame->pc), frame->source);
    }
    UpdatePending();
}

bool VM_DebugShouldStop(const VMBuffer* code, const VMBuffer* debug, const char* source, int32_t pc)
{
    SVMStepState& step = g_VMDebug.step;
    if (step.lineMode && (code != step.code || source != step.source || VM_SourceLine(VM_FindDebugInfo(debug, pc), source) != step.line))
    {
        step.lineMode = false;
        step.breakRequest = true;
    }
    if (!step.breakRequest)
        return false;
    step.breakRequest = false;
    UpdatePending();
    return true;
}
