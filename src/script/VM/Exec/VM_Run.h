// The state of one run of the VM and what its loop (Execute, alone in
// VM_Execute.cpp) and its general step (VM_Step.cpp) share: the run, its
// call records, and the helpers the handlers inline.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/Console/Console.h"
#include "core/Function/Code_Function.h"
#include "core/Memory/MemoryManager.h"
#include "core/Variable/CVariableList.h"
#include "core/Variable/Code_Variable.h"
#include "script/Bytecode/Bytecode.h"
#include "script/Code/CCode.h"
#include "script/Compiled/Compiled.h"
#include "script/Exec/Code_Execute.h"
#include "script/Script/Script_Main.h"
#include "script/VM/Exec/VM_Internal.h"
#include "script/VM/VM.h"

namespace vm
{
// A local variable in the running code's block of slots (the decoder
// numbers them, SVMDecoded::localIds); its value's kind is kLocalUnset until
// the code first writes it.
struct SVMLocal
{
    SValue value;
};
constexpr uint32_t kLocalUnset = VALUE_KIND_MASK;

// Before a block's slots: their count, and the slots written so far in the
// order of their first writes (after the slots), which the lists made of
// them for the error report and the debugger follow; where the pool stood
// before the block was taken (its chunk and bytes used there, or chunk -1
// when that was the block's own start).
struct SVMLocalsHead
{
    int32_t count;
    int32_t madeCount;
    int32_t chunk;
    int32_t used;
    int32_t* made;  // the order of the first writes, after the slots
};
static_assert(sizeof(SVMLocalsHead) % alignof(SValue) == 0, "slots aligned after the head");

inline SVMLocalsHead* LocalsHead(SVMLocal* locals)
{
    return reinterpret_cast<SVMLocalsHead*>(locals) - 1;
}
inline int32_t* LocalsMade(SVMLocal* locals)
{
    return LocalsHead(locals)->made;
}

// A block of count unset slots from the stack-like pool (chunks that never
// move, so a run keeps its pointer across nested runs); given back in the
// reverse order, its values released.
SVMLocal* TakeLocals(int32_t count);
void GiveBackLocals(SVMLocal* locals);
// ResetLocals from the k-th slot made on, that one holding no real.
void ResetLocalsFrom(SVMLocal* locals, int32_t k);
// The block as TakeLocals gives it, kept: only the slots written are
// released and unset again (a run over many instances keeps one block).
// Reals need no release: while the slots hold them the loop calls nothing,
// so the run's registers stay where they are.
inline void ResetLocals(SVMLocal* locals)
{
    SVMLocalsHead* head = LocalsHead(locals);
    const int32_t* made = LocalsMade(locals);
    const int32_t count = head->madeCount;
    for (int32_t k = 0; k < count; ++k)
    {
        SValue* value = &locals[made[k]].value;
        if (!SValue_IsReal(value)) [[unlikely]]
        {
            ResetLocalsFrom(locals, k);
            return;
        }
        value->kind = kLocalUnset;
    }
    head->madeCount = 0;
}

constexpr int32_t kBlockSlots = 16384 / 32;  // 16,384 bytes of slots
constexpr int32_t kFreeSlots = 1024 / 32;    // grow below 1,024 bytes free

// The caller's state a script call keeps; the callee's first slot is the
// run's base while it runs. The caller's argument slots stay in their own
// window (g_Arguments); self and other come back as the callee's with
// blocks end, which they all do before it returns.
struct SCallFrame
{
    int32_t returnPc;
    int32_t argumentCount;
    int32_t previousBase;
    int32_t argumentsInUse;  // the caller's bound of slots in use
    const CCode* script;  // the caller's code object, null for the run's own code
    SVMLocal* locals;
};

// The records of the script calls a run has entered, latest last. Records
// are left uninitialised until a call fills them.
class SCallStack
{
public:
    SCallStack() = default;
    SCallStack(const SCallStack&) = delete;
    SCallStack& operator=(const SCallStack&) = delete;
    ~SCallStack() { delete[] m_pFrames; }
    // Records kept from an earlier run are used again; Release hands them back.
    void Adopt(SCallFrame* frames, int32_t capacity)
    {
        m_pFrames = frames;
        m_Capacity = frames ? capacity : 0;
        m_Count = 0;
    }
    SCallFrame* Release(int32_t* capacity)
    {
        SCallFrame* frames = m_pFrames;
        *capacity = m_Capacity;
        m_pFrames = nullptr;
        m_Capacity = m_Count = 0;
        return frames;
    }
    bool empty() const { return m_Count == 0; }
    int32_t size() const { return m_Count; }
    SCallFrame& back() { return m_pFrames[m_Count - 1]; }
    const SCallFrame& operator[](int32_t i) const { return m_pFrames[i]; }
    void pop_back() { --m_Count; }
    SCallFrame& push()
    {
        if (m_Count == m_Capacity)
        {
            int32_t capacity = m_Capacity ? 2 * m_Capacity : 32;
            SCallFrame* frames = new SCallFrame[capacity];
            if (m_Count)
                std::memcpy(static_cast<void*>(frames), m_pFrames, sizeof(SCallFrame) * m_Count);
            delete[] m_pFrames;
            m_pFrames = frames;
            m_Capacity = capacity;
        }
        return m_pFrames[m_Count++];
    }

private:
    SCallFrame* m_pFrames = nullptr;
    int32_t m_Count = 0;
    int32_t m_Capacity = 0;
};

struct SVMRun
{
    CInstance* self;
    CInstance* other;
    VMBuffer* buffer;  // the running code
    // The script whose code runs, null for the run's own code (below);
    // names, sources and debug records are read from it when needed.
    const CCode* script;
    VMBuffer* ownBuffer;
    VMBuffer* ownDebug;
    const char* ownSource;
    const char* ownName;
    int32_t pc;
    int32_t at;  // offset of the running instruction
    SVMLocal* locals;  // the running code's slots, taken when it first writes a local
    SVMSlot* slots;
    int32_t sp;  // slots in use
    int32_t capacity;
    int32_t base;  // lowest slot the running code may take
    SCallStack calls;
    bool stop;
    bool exited;
    // A run over the instances of a walk (VM_ExecEach): the walk, whether it
    // gave its last instance, and the argument count to restore after each.
    SExecEach* each;
    bool eachDone;
    // The next instance starts at the code's end without the checks of what
    // only a call out or the general way changes: set when an instance
    // starts on self-contained code, cleared by the general way, the edge
    // and the pump.
    bool eachQuick;
    // The code's locals are written before they are read (see
    // SVMDecoded::localsWrittenFirst): the quick start leaves them set.
    bool eachKeepsLocals;
    int32_t eachArgumentCount;
    uint32_t eachDecodeStamp;  // g_VMDecodeStamp when the decoded ops were last found current
    int32_t variablesAt;       // the host's SVariableHost::variablesAt
    CInstance* (*instanceOf)(int32_t id);  // the host's SVariableHost::instanceOf
};

inline VMBuffer* RunDebug(const SVMRun* run)
{
    return run->script ? run->script->m_pDebugInfo : run->ownDebug;
}
inline const char* RunSource(const SVMRun* run)
{
    return run->script ? run->script->m_pVMText : run->ownSource;
}
inline const char* RunName(const SVMRun* run)
{
    return run->script ? run->script->m_pName : run->ownName;
}

// The host's hooks (VM_Host).
extern SVMHost g_Host;

void StackOverflow(SVMRun* run);



// Room for n more slots; false (and the run ends) when the stack may not grow.
inline bool Reserve(SVMRun* run, int32_t n)
{
    if (run->sp + n + kFreeSlots <= run->capacity)
        return true;
    int64_t need = static_cast<int64_t>(run->sp) + n + kFreeSlots;
    if (need > VM_MAX_STACK_SLOTS)
    {
        StackOverflow(run);
        return false;
    }
    // Whole blocks, at least twice as many: a block at a time copied the
    // whole stack again every few hundred pushes of a deep run.
    static_assert(VM_MAX_STACK_SLOTS % kBlockSlots == 0, "the limit is whole blocks");
    int64_t capacity = std::min<int64_t>(2 * static_cast<int64_t>(run->capacity), VM_MAX_STACK_SLOTS);
    capacity = std::max(capacity, (need + kBlockSlots - 1) / kBlockSlots * kBlockSlots);
    run->slots = static_cast<SVMSlot*>(MEM_REALLOC(run->slots, sizeof(SVMSlot) * capacity));
    run->capacity = static_cast<int32_t>(capacity);
    return true;
}



inline bool Need(SVMRun* run, int32_t n)
{
    if (run->sp - run->base >= n)
        return true;
    VM_Error("Malformed bytecode at offset %d: the stack is empty", run->at);
    run->stop = true;
    return false;
}



inline bool Expect(SVMRun* run, int32_t depth, uint32_t type)
{
    if (!Need(run, depth + 1))
        return false;
    if (run->slots[run->sp - 1 - depth].type == type)
        return true;
    VM_Error("Malformed bytecode at offset %d: a %s slot was expected", run->at, VM_TypeSuffix(type));
    run->stop = true;
    return false;
}



// The top n slots hold no with-block: the value operations would drop one
// without ending it.
inline bool NoEnv(SVMRun* run, int32_t n)
{
    for (int32_t k = 0; k < n; ++k)
        if (run->slots[run->sp - 1 - k].type == VM_SLOT_ENV)
        {
            VM_Error("Malformed bytecode at offset %d: a with-block is in the way", run->at);
            run->stop = true;
            return false;
        }
    return true;
}



inline void ReleaseEnv(SVMSlot* slot, SVMRun* run)
{
    SWithIterator* it = static_cast<SWithIterator*>(slot->env);
    if (it)
    {
        Compiled_WithEnd(it, &run->self, &run->other);
        delete it;
    }
    slot->env = nullptr;
}



inline void Drop(SVMRun* run, int32_t to)
{
    while (run->sp > to)
    {
        SVMSlot* slot = &run->slots[--run->sp];
        if (slot->type == VM_SLOT_ENV)
            ReleaseEnv(slot, run);
        else
            VM_ReleaseSlot(slot);
    }
}



// The value of a slot as an SValue; the slot gives up what it owned.
inline bool TakeValue(SVMSlot* slot, SValue* out)
{
    switch (slot->type)
    {
    case VM_TYPE_DOUBLE: *out = SValue_MakeReal(slot->d); return true;
    case VM_TYPE_INT: *out = SValue_MakeReal(slot->i); return true;
    case VM_TYPE_BOOL: *out = SValue_MakeReal((slot->i & 0xFF) ? 1 : 0); return true;
    case VM_TYPE_LONG: *out = SValue_MakeReal(static_cast<double>(slot->l)); return true;
    case VM_TYPE_STRING:
        *out = SValue_MakeStringOwned(slot->s);
        slot->s = nullptr;
        return true;
    case VM_TYPE_VALUE:
        *out = VM_LoadValue(&slot->v);
        slot->v = SValue_MakeReal(0);
        return true;
    default: return false;
    }
}



inline void PushValue(SVMRun* run, const SValue& value)
{
    SVMSlot* slot = &run->slots[run->sp++];
    slot->type = VM_TYPE_VALUE;
    slot->v = value;
}



// Runs the script's code (null: the run's own) from here on.
inline void SwitchTo(SVMRun* run, const CCode* script)
{
    run->script = script;
    run->buffer = script ? script->m_pCode : run->ownBuffer;
}

// Runs STEP(k) for k = n - 1 down to 0 (n at most 16), unrolled: a call
// moves a few argument slots, and a loop's control over them cost more than
// the moves.
#define VM_UNROLL_16(n, STEP)         \
    switch (n)                        \
    {                                 \
    case 16: STEP(15); [[fallthrough]]; \
    case 15: STEP(14); [[fallthrough]]; \
    case 14: STEP(13); [[fallthrough]]; \
    case 13: STEP(12); [[fallthrough]]; \
    case 12: STEP(11); [[fallthrough]]; \
    case 11: STEP(10); [[fallthrough]]; \
    case 10: STEP(9); [[fallthrough]];  \
    case 9: STEP(8); [[fallthrough]];   \
    case 8: STEP(7); [[fallthrough]];   \
    case 7: STEP(6); [[fallthrough]];   \
    case 6: STEP(5); [[fallthrough]];   \
    case 5: STEP(4); [[fallthrough]];   \
    case 4: STEP(3); [[fallthrough]];   \
    case 3: STEP(2); [[fallthrough]];   \
    case 2: STEP(1); [[fallthrough]];   \
    case 1: STEP(0); [[fallthrough]];   \
    default: break;                     \
    }

// Leaves the running script once the stack is back at its base: the
// caller's state comes back. Returns the caller's pc.
__attribute__((always_inline)) inline const SCallFrame& LeaveFrameRecord(SVMRun* run)
{
    // The callee's locals go first, so the record's fields are read after
    // the only call on the usual path.
    if (run->locals)
        GiveBackLocals(run->locals);
    const SCallFrame& frame = run->calls.back();
    SwitchTo(run, frame.script);
    run->locals = frame.locals;
    g_Arguments.m_Count = frame.argumentCount;
    // The callee's slots read real 0 again, and the caller's window is back.
    SValue* window = g_Arguments.m_pWindow;
#define VM_CLEAR_ARGUMENT(k)                 \
    do                                       \
    {                                        \
        if (!SValue_IsReal(&window[k]))      \
            SValue_Free(&window[k]);         \
        window[k] = SValue_MakeReal(0);      \
    } while (0)
    VM_UNROLL_16(g_Arguments.m_InUse, VM_CLEAR_ARGUMENT)
#undef VM_CLEAR_ARGUMENT
    g_Arguments.Close();
    g_Arguments.m_InUse = frame.argumentsInUse;
    run->base = frame.previousBase;
    run->calls.pop_back();
    return frame;
}

// As LeaveFrameRecord; returns the caller's pc.
__attribute__((always_inline)) inline int32_t LeaveFrame(SVMRun* run)
{
    return LeaveFrameRecord(run).returnPc;
}



// Leaves the running script: what it left on the stack goes, and the
// caller's state comes back, with the stack at the callee's base. Returns
// the caller's pc.
__attribute__((always_inline)) inline int32_t LeaveScript(SVMRun* run)
{
    if (run->sp > run->base)
        Drop(run, run->base);
    return LeaveFrame(run);
}



// Leaves the running script with the value; the caller sees one .v slot.
__attribute__((always_inline)) inline void Return(SVMRun* run, const SValue& value)
{
    run->pc = LeaveScript(run);
    PushValue(run, value);
}



// The decoded form of the running code (made when it has none yet): its
// locals' numbering.
inline const SVMDecoded* RunDecoded(SVMRun* run)
{
    return run->buffer->m_pDecoded ? run->buffer->m_pDecoded : VM_Decode(run->buffer);
}

// The running code's locals, taken at its first write.
inline SVMLocal* RunLocals(SVMRun* run)
{
    if (run->locals == nullptr)
        run->locals = TakeLocals(RunDecoded(run)->localCount);
    return run->locals;
}

// The variable id of a slot of the running code.
inline int32_t LocalId(SVMRun* run, int32_t slot)
{
    return RunDecoded(run)->localIds[slot];
}

// The running code's locals as a list, in the order a list of them would
// have: the values lent, not copied, until ReturnLocalsList. The list is
// empty when the code wrote none.
void LendLocalsList(SVMRun* run, CVariableList* list);
void ReturnLocalsList(CVariableList* list);
// The list lent for as long as it lives, given back however the scope ends:
// a list destroyed holding them would free what the locals still hold.
class CLentLocals
{
public:
    explicit CLentLocals(SVMRun* run) { LendLocalsList(run, &m_List); }
    ~CLentLocals() { ReturnLocalsList(&m_List); }
    CLentLocals(const CLentLocals&) = delete;
    CLentLocals& operator=(const CLentLocals&) = delete;
    CVariableList* List() { return &m_List; }

private:
    CVariableList m_List;
};



bool ReadVariable(SVMRun* run, int32_t instance, int32_t id, int32_t index, SValue* value);



bool WriteVariable(SVMRun* run, int32_t instance, int32_t id, int32_t index, SValue* value);



// The index and instance of a variable reference, popped as the reference says.
bool ReferenceParts(SVMRun* run, uint32_t reference, int32_t immediate, int32_t* instance, int32_t* index);



// The report of a variable read that failed.
void ReadFailed(int32_t instance, int32_t id, int32_t index);



// The report of a variable write that failed (nothing when ok).
inline void WriteDone(bool ok, int32_t id)
{
    if (g_ArrayIndexError.failed)
        VM_Error("Pop :: Execution Error - Variable index out of range %s", Code_Variable_GetName(id));
    else if (!ok)
        VM_Error("Pop :: Execution Error - Variable set failed %s - read only variable?", Code_Variable_GetName(id));
}



void Push(SVMRun* run, uint32_t word, const uint8_t* operand);



void Pop(SVMRun* run, uint32_t word, const uint8_t* operand);



void Dup(SVMRun* run, uint32_t word);



// A fresh window of argument slots, count arguments (.v slots, the first
// on top of the sp slots in use) moved into it from slot first on. Null,
// with the window closed again and the stack as it was, when one is not a
// .v slot.
__attribute__((always_inline)) inline SValue* TakeArguments(const SVMSlot* slots, int32_t sp, int32_t count,
                                                            int32_t first)
{
    const SVMSlot* top = &slots[sp - 1];
    g_Arguments.Open();
    SValue* window = g_Arguments.m_pWindow;
    SValue* to = window + first;
    // The slots' types are checked as they are read: a wrong one is rare.
    uint32_t otherTypes = 0;
#define VM_TAKE_ARGUMENT(k)                           \
    do                                                \
    {                                                 \
        otherTypes |= top[-(k)].type ^ VM_TYPE_VALUE; \
        to[k] = VM_LoadValue(&top[-(k)].v);           \
    } while (0)
    VM_UNROLL_16(count, VM_TAKE_ARGUMENT)
#undef VM_TAKE_ARGUMENT
    if (otherTypes != 0)
    {
        for (int32_t k = 0; k < count; ++k)
            to[k] = SValue_MakeReal(0);
        g_Arguments.Close();
        return nullptr;
    }
    return window;
}



// Enters script code in this loop, back at returnPc, its argc arguments in
// the window just opened and its first slot at base. The run's pc and sp
// are left to the caller.
__attribute__((always_inline)) inline void EnterFrame(SVMRun* run, const CScript* script, CCode* code, int32_t argc,
                                                      int32_t returnPc, int32_t base)
{
    SCallFrame& frame = run->calls.push();
    frame.returnPc = returnPc;
    frame.argumentCount = g_Arguments.m_Count;
    frame.previousBase = run->base;
    frame.argumentsInUse = g_Arguments.m_InUse;
    frame.script = run->script;
    frame.locals = run->locals;
    g_Arguments.m_InUse = argc;
    g_Arguments.m_Count = argc;
    run->base = base;
    if (script != nullptr && g_Host.trace)
        DebugConsole->Output("script call = %s\n", script->GetName());
    // SwitchTo's own code, never the case here.
    run->script = code;
    run->buffer = code->m_pCode;
    run->locals = nullptr;
}



// Enters script code with its arguments on top of the sp slots in use;
// false, with nothing changed, when one is not a .v slot.
__attribute__((always_inline)) inline bool EnterScript(SVMRun* run, const CScript* script, CCode* code, int32_t argc,
                                                       int32_t returnPc, int32_t sp)
{
    if (TakeArguments(run->slots, sp, argc, 0) == nullptr)
        return false;
    EnterFrame(run, script, code, argc, returnPc, sp - argc);
    return true;
}

// The code runs as bytecode in this loop (native code runs for it otherwise).
inline bool HasBytecode(const CCode* code)
{
    return code && code->m_pCode && !(code->m_pCompiledEntry && code->m_pCompiledEntry->function);
}



// Script function id when its bytecode runs in this loop and is known
// sound, with its code; else null (CallFunction takes the call).
inline CScript* RunnableScript(int32_t id, CCode** code)
{
    if (id < FUNCTION_SCRIPT_BASE || id >= FUNCTION_EXTENSION_BASE)
        return nullptr;
    CScript* script = Script_Get(id - FUNCTION_SCRIPT_BASE);
    *code = script ? script->GetCode() : nullptr;
    return HasBytecode(*code) && (*code)->m_pCode->m_Verified > 0 ? script : nullptr;
}



// The code object of the script a call op names when it runs in this loop,
// else null: kept in the op while the generation holds, or looked up and
// kept (not while tracing, which names the script; script is set then).
__attribute__((always_inline)) inline CCode* CallCode(const SVMOp* call, const CScript** script)
{
    CCode* code = reinterpret_cast<CCode*>(static_cast<uintptr_t>(call->magic));
    if (call->c != g_VMCodeGeneration || g_Host.trace)
    {
        *script = RunnableScript(call->a, &code);
        if (*script == nullptr)
            return nullptr;
        if (!g_Host.trace)
        {
            SVMOp* kept = const_cast<SVMOp*>(call);
            kept->magic = reinterpret_cast<uintptr_t>(code);
            kept->c = g_VMCodeGeneration;
        }
    }
    return code;
}



void Call(SVMRun* run, uint32_t word, const uint8_t* operand);



// A call's arguments as the callee takes them: the first is on top.
// Returns true when one of them holds more than a real, which the call's
// end frees.
inline bool LoadCallArguments(const SVMSlot* slots, int32_t sp, int32_t argc, SValue* args)
{
    uint32_t kinds = 0;
#define VM_LOAD_ARGUMENT(k)                          \
    args[k] = VM_LoadValue(&slots[sp - 1 - (k)].v); \
    kinds |= args[k].kind
    VM_UNROLL_16(argc, VM_LOAD_ARGUMENT)
#undef VM_LOAD_ARGUMENT
    return (kinds & VALUE_KIND_MASK) != 0;
}



inline void FreeCallArguments(SValue* args, int32_t argc)
{
    for (int32_t k = 0; k < argc; ++k)
        if (!SValue_IsReal(&args[k]))
            SValue_Free(&args[k]);
}



// A call of function id whose argc arguments (.v slots) are on the stack.
void CallFunction(SVMRun* run, int32_t id, int32_t argc);



void Branch(SVMRun* run, bool taken, uint32_t word, bool counts = true);



void PushEnv(SVMRun* run, uint32_t word);



void PopEnv(SVMRun* run, uint32_t word);



// The number a numeric slot holds: .d, .i, or a .v holding a real. Other
// slots (and texts, arrays) take the general path.
inline bool Number(const SVMSlot* slot, double* out, bool* isValue, bool* isInt)
{
    switch (slot->type)
    {
    case VM_TYPE_DOUBLE: *out = slot->d; return true;
    case VM_TYPE_INT:
        *out = slot->i;
        *isInt = true;
        return true;
    case VM_TYPE_VALUE:
        if (!SValue_IsReal(&slot->v))
            return false;
        *out = slot->v.real;
        *isValue = true;
        return true;
    default: return false;
    }
}



// The node of variable id in a list, or null; the list's own lookup, inline.
inline SVariableNode* FindNode(const CVariableList* list, int32_t id)
{
    return list->Find(id);
}

// The local in slot, or null while the code has not written it.
__attribute__((always_inline)) inline SVMLocal* FindLocal(SVMLocal* locals, int32_t slot)
{
    SVMLocal* local = &locals[slot];
    return local->value.kind != kLocalUnset ? local : nullptr;
}

// The local in slot when it holds a real, else null: one test of the kind,
// as a local not yet written holds none.
__attribute__((always_inline)) inline SVMLocal* RealLocal(SVMLocal* locals, int32_t slot)
{
    static_assert((kLocalUnset & VALUE_KIND_MASK) != VALUE_REAL, "an unset local holds no real");
    SVMLocal* local = &locals[slot];
    return SValue_IsReal(&local->value) ? local : nullptr;
}

// The first write of a local: the order of the lists made of the block.
inline void LocalMade(SVMLocal* locals, int32_t slot)
{
    SVMLocalsHead* head = LocalsHead(locals);
    head->made[head->madeCount++] = slot;
}

// The local in slot for a write, real 0 when the code had not written it.
__attribute__((always_inline)) inline SVMLocal* LocalForWrite(SVMLocal* locals, int32_t slot)
{
    SVMLocal* local = &locals[slot];
    if (local->value.kind == kLocalUnset)
    {
        LocalMade(locals, slot);
        local->value = SValue_MakeReal(0);
    }
    return local;
}

// The value a local (null when not made) or an argument slot holds.
inline const SValue* SourceValue(SVMLocal* locals, int32_t a, bool argument)
{
    if (argument)
        return &g_Arguments[a];
    SVMLocal* node = locals ? FindLocal(locals, a) : nullptr;
    return node ? &node->value : nullptr;
}



// The real a local or an argument slot holds, apart for each: an argument
// slot is never missing. False when the local is not made or the source
// holds no real.
__attribute__((always_inline)) inline bool SourceReal(SVMLocal* locals, int32_t a, bool argument,
                                                      double* out)
{
    // A local not yet written holds the unset kind, which is no real: the
    // one test of the kind covers both.
    static_assert((kLocalUnset & VALUE_KIND_MASK) != VALUE_REAL, "an unset local holds no real");
    const SValue* from;
    if (argument)
        from = &g_Arguments[a];
    else
    {
        if (locals == nullptr)
            return false;
        from = &locals[a].value;
    }
    if (!SValue_IsReal(from))
        return false;
    *out = from->real;
    return true;
}



// Where self's own variable of each id (a few bits of it) was found last:
// the instances of one object make their variables in one order, so the
// next instance's mostly stands at the same place and is found without a
// search. Only a hint, checked against the node's id before it is used.
struct SSelfHints
{
    static constexpr int32_t kCount = 256;
    int32_t seq[kCount];
};
extern SSelfHints g_SelfHints;

// The node of self's own variable id as the general path finds it, or null
// (no self or list, a global of that name, or not made yet).
__attribute__((always_inline)) inline SVariableNode* SelfNode(const SVMRun* run, int32_t id, int32_t instance)
{
    CInstance* self = run->self;
    if (self == nullptr || (instance == -6 && Variable_GlobalIsDefined(id)))
        return nullptr;
    CVariableList* list;
    if (run->variablesAt >= 0)
        std::memcpy(&list, reinterpret_cast<const char*>(self) + run->variablesAt, sizeof list);
    else
    {
        CVariableList* (*variablesOf)(CInstance*) = Variable_Host().variablesOf;
        list = variablesOf ? variablesOf(self) : nullptr;
    }
    return list ? list->Find(id, &g_SelfHints.seq[id & (SSelfHints::kCount - 1)]) : nullptr;
}



// The node of global variable id, or null (not made yet).
inline SVariableNode* GlobalNode(int32_t id)
{
    CVariableList* globals = Variable_GlobalList();
    return globals ? FindNode(globals, id) : nullptr;
}



// The local a number is stored to, made when new, its text given up; null
// when it holds an array, which the general path stores into.
__attribute__((always_inline)) inline SVMLocal* NumberTarget(SVMLocal* locals, int32_t slot)
{
    SVMLocal* node = &locals[slot];
    if (SValue_IsReal(&node->value)) [[likely]]
        return node;
    if (node->value.kind == kLocalUnset)
        return LocalForWrite(locals, slot);
    if (SValue_IsArray(&node->value))
        return nullptr;
    SValue_Free(&node->value);
    return node;
}



// A difference h compared with 0 within epsilon e (read once by a caller
// that compares many).
__attribute__((always_inline)) inline bool CompareWithin(uint32_t opcode, double h, double e)
{
    switch (opcode)
    {
    case VM_SLT: return h < -e;
    case VM_SLE: return h <= e;
    // -e < h < e, and h outside [-e, e], in one test each (NaN in neither)
    case VM_SEQ: return std::fabs(h) < e;
    case VM_SNE: return std::fabs(h) > e;
    case VM_SGE: return h >= -e;
    default: return h > e;
    }
}

inline bool Compare(uint32_t opcode, double h)
{
    return CompareWithin(opcode, h, Math_Epsilon);
}



inline double Arith(uint32_t arith, double a, double b)
{
    switch (arith)
    {
    case VMARITH_ADD: return a + b;
    case VMARITH_SUB: return a - b;
    case VMARITH_MUL: return a * b;
    case VMARITH_DIV: return a / b;
    default: return VM_Mod(a, b);
    }
}



// The arithmetic of a value with the op's integer constant k (mod: k is not
// 0, magic its VM_ModMagic).
__attribute__((always_inline)) inline double ArithK(uint32_t arith, double a, int32_t k, uint64_t magic)
{
    switch (arith)
    {
    case VMARITH_ADD: return a + k;
    case VMARITH_SUB: return a - k;
    case VMARITH_MUL: return a * k;
    case VMARITH_DIV: return a / k;
    default: return VM_ModK(a, k, magic);
    }
}



// The constant of an op that keeps it as a real in magic (a whole one made
// real, or one that is not whole).
inline double ConstantOf(const SVMOp* op)
{
    double k;
    std::memcpy(&k, &op->magic, 8);
    return k;
}

// x under a constant's arithmetic op (ADDK, SUBK or MULK) kept as a real.
__attribute__((always_inline)) inline double StepByConstant(const SVMOp* step, double x)
{
    const double k = ConstantOf(step);
    return step->kind == VMOP_ADDK ? x + k : step->kind == VMOP_SUBK ? x - k : x * k;
}

// ArithK of an op whose magic holds its constant as a real but for mod,
// whose k is whole and magic its VM_ModMagic.
__attribute__((always_inline)) inline double ArithKReal(uint32_t arith, double a, int32_t k, uint64_t magic)
{
    double r;
    std::memcpy(&r, &magic, 8);
    switch (arith)
    {
    case VMARITH_ADD: return a + r;
    case VMARITH_SUB: return a - r;
    case VMARITH_MUL: return a * r;
    case VMARITH_DIV: return a / r;
    default: return VM_ModK(a, k, magic);
    }
}



// ArithK of + - * alone, as two tests instead of a switch.
__attribute__((always_inline)) inline double StepK(uint32_t arith, double a, int32_t k)
{
    if (arith == VMARITH_ADD)
        return a + k;
    return arith == VMARITH_SUB ? a - k : a * k;
}



// left - right of two number slots; .i with .i wraps as 32 bits.
inline bool Difference(const SVMSlot* left, const SVMSlot* right, double* h)
{
    double a, b;
    bool isValue = false, leftInt = false, rightInt = false;
    if (!Number(left, &a, &isValue, &leftInt) || !Number(right, &b, &isValue, &rightInt))
        return false;
    *h = (leftInt && rightInt) ? static_cast<int32_t>(static_cast<uint32_t>(left->i) - static_cast<uint32_t>(right->i))
                               : a - b;
    return true;
}



// left - k for a constant k: a .i less a whole k wraps as 32 bits, a real
// takes the constant's real (k itself when whole).
inline bool DifferenceK(const SVMSlot* left, int32_t k, double real, double* h)
{
    if (left->type == VM_TYPE_INT)
        *h = static_cast<int32_t>(static_cast<uint32_t>(left->i) - static_cast<uint32_t>(k));
    else if (left->type == VM_TYPE_DOUBLE)
        *h = left->d - real;
    else if (left->type == VM_TYPE_VALUE && SValue_IsReal(&left->v))
        *h = left->v.real - real;
    else
        return false;
    return true;
}
inline bool DifferenceK(const SVMSlot* left, int32_t k, double* h)
{
    return DifferenceK(left, k, static_cast<double>(k), h);
}



// x op y of a pair index: y the source in `with` (VM_PAIR_* bits), on x's
// left when `left`; false when y holds no number.
__attribute__((always_inline)) inline bool PairWith(SVMLocal* locals, int32_t with, double* x, bool left)
{
    double y;
    if (with & VM_PAIR_K) [[unlikely]]
    {
        // only ever on the pair's right, never a third; a mod of anything
        // but a 32-bit whole number goes the general way
        const int32_t k = with & VM_PAIR_SLOT;
        if (!(with & VM_PAIR_MOD))
        {
            *x *= k;
            return true;
        }
        const int32_t whole = VM_ToInt32(*x);
        if (whole != *x)
            return false;
        *x = whole % k;
        return true;
    }
    if (!SourceReal(locals, with & VM_PAIR_SLOT, (with & VM_PAIR_ARGUMENT) != 0, &y))
        return false;
    if (with & VM_PAIR_SUBTRACT)
        *x = left ? y - *x : *x - y;
    else
        *x = (with & VM_PAIR_MULTIPLY) ? *x * y : *x + y;
    return true;
}

// An element op's index as a real: its constant, its local's or
// argument's number plus the constant, or the sum, difference or product
// of two such sources; false when a local is not made or a source holds no
// number. A pair's third source (VM_ELEMENT_TRIPLE) is the op's, when
// the op is given.
__attribute__((always_inline)) inline bool IndexValue(uint32_t kind, int32_t source, int32_t constant,
                                                      SVMLocal* locals, double* out, const SVMOp* tripleOf = nullptr)
{
    if (kind == VM_INDEX_LOCAL) [[likely]]
    {
        // the common case tested first: a loop's counter, plus a constant
        if (!SourceReal(locals, source, false, out))
            return false;
        *out += constant;
        return true;
    }
    if (kind == VM_INDEX_CONSTANT)
    {
        *out = constant;
        return true;
    }
    if (kind == VM_INDEX_PAIR)
    {
        if (!SourceReal(locals, source & VM_PAIR_SLOT, (source & VM_PAIR_ARGUMENT) != 0, out) ||
            !PairWith(locals, constant, out, false))
            return false;
        // tested here, off the path of the other kinds
        return tripleOf == nullptr || !(tripleOf->extra & VM_ELEMENT_TRIPLE) ||
               PairWith(locals, static_cast<int32_t>(static_cast<uint32_t>(tripleOf->magic)), out,
                        (tripleOf->magic & VM_TRIPLE_LEFT) != 0);
    }
    if (!SourceReal(locals, source, true, out))
        return false;
    *out += constant;
    return true;
}



// The row and column an element op names, as its index ops and the
// element's read make them (.i wrapping, a row of ARRAY_ROW_STRIDE); false
// for a source without a number or a negative index (the op runs the
// general way). Each index is truncated once, out of range to INT32_MIN as
// the conv makes it; indices inside a row take no division.
__attribute__((always_inline)) inline bool ElementAt(const SVMOp* ip, SVMLocal* locals, int32_t* row,
                                                     int32_t* column)
{
    constexpr uint32_t kStride = ARRAY_ROW_STRIDE;
    double first;
    if (!IndexValue(VM_ELEMENT_KIND1(ip->extra), ip->b, ip->c, locals, &first, ip))
        return false;
    const int32_t x = VM_ToInt32(first);
    uint32_t at = static_cast<uint32_t>(x);
    if (ip->extra & VM_ELEMENT_TWO)
    {
        double second;
        if (!IndexValue(VM_ELEMENT_KIND2(ip->extra), static_cast<int32_t>(static_cast<uint32_t>(ip->magic)),
                        static_cast<int32_t>(ip->magic >> 32), locals, &second))
            return false;
        const uint32_t y = static_cast<uint32_t>(VM_ToInt32(second));
        if (at < kStride && y < kStride)
        {
            *row = x;
            *column = static_cast<int32_t>(y);
            return true;
        }
        at = at * kStride + y;
    }
    else if (at < kStride)
    {
        *row = 0;
        *column = x;
        return true;
    }
    if (static_cast<int32_t>(at) < 0)
        return false;
    *row = static_cast<int32_t>(at / kStride);
    *column = static_cast<int32_t>(at % kStride);
    return true;
}



// The value holding variable id's array for a read or write of an element
// through instance code `instance`, where the general path finds it: self's
// own variable (-1, or -6 of a name not declared global) or a global (-5,
// or -6 of a name declared global). Null for any other instance, a
// built-in, or a variable not made yet.
__attribute__((always_inline)) inline SValue* VariableHolder(const SVMRun* run, int32_t instance, int32_t id)
{
    if (instance == -5 || (instance == -6 && Variable_GlobalIsDefined(id)))
    {
        SVariableNode* node = GlobalNode(id);
        return node ? &node->value : nullptr;
    }
    if ((instance != -1 && instance != -6) || id < VARIABLE_BUILTIN_LIMIT)
        return nullptr;
    SVariableNode* node = SelfNode(run, id, -1);
    return node ? &node->value : nullptr;
}

// The value holding the array of an element op (VM_ELEMENT_HOLDER of its
// extra), or null without locals; an unset local's slot holds no array.
__attribute__((always_inline)) inline SValue* ElementHolder(const SVMRun* run, const SVMOp* ip, SVMLocal* locals)
{
    uint32_t holder = VM_ELEMENT_HOLDER(ip->extra);
    if (holder == VM_HOLDER_LOCAL) [[likely]]
    {
        SVMLocal* node = locals ? FindLocal(locals, ip->a) : nullptr;
        return node ? &node->value : nullptr;
    }
    return VariableHolder(run, VM_HolderInstance(holder), ip->a);
}

// The array a number is stored into in place: the holder's own (its
// owner), as a write finds it without copying it first; null otherwise.
__attribute__((always_inline)) inline SArray* OwnedArray(SValue* holder)
{
    if (holder == nullptr || !SValue_IsArray(holder) || holder->array == nullptr || holder->array->owner != holder)
        return nullptr;
    return holder->array;
}

// Where a text is stored at (row, column) of a block in place: an element
// holding a number or a text, or a new last element of an existing row;
// null for anything else (an array there, a new row, a gap), which
// SValue_SetArrayElement handles.
__attribute__((always_inline)) inline SValue* TextSlot(SArray* block, int32_t row, int32_t column)
{
    if (row >= block->rowCount)
        return nullptr;
    SArrayRow& r = block->rows[row];
    if (column == r.length)
        return SArray_AppendSlot(&r);
    if (column > r.length || SValue_IsArray(&r.values[column]))
        return nullptr;
    return &r.values[column];
}

// A text value whose hold the caller hands on stored over a number or a
// text, whose hold is given up after (it may be the same block).
__attribute__((always_inline)) inline void StoreTextHold(SValue* to, const SValue& text)
{
    SValue old = *to;
    *to = text;
    if (SValue_IsString(&old))
        MEM_FREE(old.str);
}

// The element a one-index op names in a local's own array, at a local
// plus a constant inside the first row: found with no call. Null for
// anything else, which ElementRead takes.
__attribute__((always_inline)) inline SValue* LocalRowSlot(const SVMOp* ip, SVMLocal* locals)
{
    constexpr uint16_t kShape = 3 | VM_ELEMENT_TWO | VM_ELEMENT_TRIPLE | (3 << VM_HOLDER_SHIFT);
    if ((ip->extra & kShape) != (VM_INDEX_LOCAL | (VM_HOLDER_LOCAL << VM_HOLDER_SHIFT)))
        return nullptr;
    const SValue* index = &locals[ip->b].value;
    SValue* holder = &locals[ip->a].value;
    if (!SValue_IsReal(index) || !SValue_IsArray(holder) || holder->array == nullptr ||
        holder->array->owner != holder)
        return nullptr;
    const uint32_t column = static_cast<uint32_t>(VM_ToInt32(index->real + ip->c));
    SArray* block = holder->array;
    if (column >= ARRAY_ROW_STRIDE || block->rowCount < 1 ||
        column >= static_cast<uint32_t>(block->rows[0].length))
        return nullptr;
    return &block->rows[0].values[column];
}
// The element a two-index op names in a local's own array, at locals
// plus constants inside the rows: found with no call; null for anything
// else, which ElementRead takes.
__attribute__((always_inline)) inline SValue* LocalGridElement(const SVMOp* ip, SVMLocal* locals)
{
    constexpr uint16_t kShape = 0xF | VM_ELEMENT_TWO | VM_ELEMENT_TRIPLE | (3 << VM_HOLDER_SHIFT);
    if ((ip->extra & kShape) !=
        (VM_INDEX_LOCAL | (VM_INDEX_LOCAL << 2) | VM_ELEMENT_TWO | (VM_HOLDER_LOCAL << VM_HOLDER_SHIFT)))
        return nullptr;
    const SValue* first = &locals[ip->b].value;
    const SValue* second = &locals[static_cast<int32_t>(static_cast<uint32_t>(ip->magic))].value;
    const SValue* holder = &locals[ip->a].value;
    if (!SValue_IsReal(first) || !SValue_IsReal(second) || !SValue_IsArray(holder) || holder->array == nullptr ||
        holder->array->owner != holder)
        return nullptr;
    const uint32_t row = static_cast<uint32_t>(VM_ToInt32(first->real + ip->c));
    const uint32_t column = static_cast<uint32_t>(VM_ToInt32(second->real + static_cast<int32_t>(ip->magic >> 32)));
    SArray* block = holder->array;
    if (row >= ARRAY_ROW_STRIDE || column >= ARRAY_ROW_STRIDE || row >= static_cast<uint32_t>(block->rowCount) ||
        column >= static_cast<uint32_t>(block->rows[row].length))
        return nullptr;
    SValue* element = &block->rows[row].values[column];
    return SValue_IsReal(element) ? element : nullptr;
}

// LocalRowSlot's element when it holds a real.
__attribute__((always_inline)) inline SValue* LocalRowElement(const SVMOp* ip, SVMLocal* locals)
{
    SValue* element = LocalRowSlot(ip, locals);
    return element != nullptr && SValue_IsReal(element) ? element : nullptr;
}

// The element an element op of one read names when it holds a real or
// (with texts) a text, the array claimed for its holder as the read claims
// it; null when the read goes the general way.
__attribute__((always_inline)) inline const SValue* ElementRead(const SVMRun* run, const SVMOp* ip,
                                                                SVMLocal* locals, bool texts = false)
{
    int32_t row, column;
    if (!ElementAt(ip, locals, &row, &column))
        return nullptr;
    SValue* holder = ElementHolder(run, ip, locals);
    if (holder == nullptr || !SValue_IsArray(holder) || holder->array == nullptr)
        return nullptr;
    SArray* block = holder->array;
    if (row >= block->rowCount || column >= block->rows[row].length)
        return nullptr;
    const SValue* element = &block->rows[row].values[column];
    if (!SValue_IsReal(element) && !(texts && SValue_IsString(element)))
        return nullptr;
    if (block->owner == nullptr)
        block->owner = holder;
    return element;
}



// A field built-in's value as its getter gives it (read: VM_FieldRead).
__attribute__((always_inline)) inline double FieldValue(const CInstance* self, int32_t read)
{
    const char* at = reinterpret_cast<const char*>(self) + (read & 0xFFFF);
    if ((read >> 16) == BUILTIN_FIELD_FLOAT)
    {
        float f;
        std::memcpy(&f, at, 4);
        return f;
    }
    int32_t i;
    std::memcpy(&i, at, 4);
    return i;
}



// The setter's store of a stored field (store: VM_FieldStore). A value that
// leaves a field that marks a flag as it was changes nothing, as its setter
// leaves it (-0 over 0 included: the setter compares, it does not copy),
// unless the float the setter hands on beside it is a NaN: unequal to
// itself, it makes the setter store and mark all the same.
__attribute__((always_inline)) inline void StoreField(CInstance* self, int32_t store, double number)
{
    char* at = reinterpret_cast<char*>(self) + (store & 0x7FFF);
    int32_t dirty = static_cast<int32_t>((static_cast<uint32_t>(store) >> 16) & 0x7FFF) - 1;
    float f = static_cast<float>(number), old;
    std::memcpy(&old, at, 4);
    if (dirty >= 0 && f == old)
    {
        float with = 0;
        if ((static_cast<uint32_t>(store) & (VM_FIELD_WITH_AFTER | VM_FIELD_WITH_BEFORE)) != 0)
            std::memcpy(&with, at + ((static_cast<uint32_t>(store) & VM_FIELD_WITH_AFTER) != 0 ? 4 : -4), 4);
        if (with == with)
            return;
    }
    std::memcpy(at, &f, 4);
    if (dirty >= 0)
        *reinterpret_cast<bool*>(reinterpret_cast<char*>(self) + dirty) = true;
}



// The instance a target names by its id, as reads and writes through the
// id find it; null when none (any target below the instance ids too).
inline CInstance* TargetInstance(const SVMRun* run, int32_t target)
{
    if (target < TARGET_INSTANCE_BASE || run->instanceOf == nullptr)
        return nullptr;
    return run->instanceOf(target);
}

// The instance's own variable list, null when it has none.
inline CVariableList* InstanceVariables(const SVMRun* run, CInstance* inst)
{
    CVariableList* list;
    if (run->variablesAt >= 0)
    {
        std::memcpy(&list, reinterpret_cast<const char*>(inst) + run->variablesAt, sizeof list);
        return list;
    }
    CVariableList* (*variablesOf)(CInstance*) = Variable_Host().variablesOf;
    return variablesOf ? variablesOf(inst) : nullptr;
}

// Where the fast paths read variable `id` of an instance named by its id:
// a real of its own list (a node) or a field built-in (read: its
// VM_FieldRead, -1 for none). False for anything else (no such variable,
// not a real, another built-in), which the general way reads and reports.
__attribute__((always_inline)) inline bool TargetRead(const SVMRun* run, CInstance* inst, int32_t id, int32_t read,
                                                      SValue* out)
{
    if (read >= 0)
    {
        *out = SValue_MakeReal(FieldValue(inst, read));
        return true;
    }
    if (id < VARIABLE_NAMED_BASE)
        return false;
    CVariableList* list = InstanceVariables(run, inst);
    const SVariableNode* node = list ? list->Find(id) : nullptr;
    if (node == nullptr || !SValue_IsReal(&node->value))
        return false;
    out->kind = node->value.kind;
    out->pointer = nullptr;
    out->real = node->value.real;
    return true;
}

// A number stored to variable `id` of an instance named by its id, in place:
// over a real of its own list, or into a field built-in whose setter is the
// plain store (store: its VM_FieldStore, 0 for none). False when the store
// is left to the general way (a new variable, an array or text there,
// another built-in); nothing is changed then.
__attribute__((always_inline)) inline bool TargetStore(const SVMRun* run, CInstance* inst, int32_t id, int32_t store,
                                                       double number)
{
    if (store != 0)
    {
        StoreField(inst, store, number);
        return true;
    }
    if (id < VARIABLE_NAMED_BASE)
        return false;
    CVariableList* list = InstanceVariables(run, inst);
    SVariableNode* node = list ? list->Find(id) : nullptr;
    if (node == nullptr || !SValue_IsReal(&node->value))
        return false;
    node->value = SValue_MakeReal(number);
    return true;
}

bool Step(SVMRun* run, uint32_t word, const uint8_t* operand);

// Forms the loop hands out (VM_Forms.cpp), each -1 when the general step
// must run the op instead.
int32_t LocalFlag(const SVMOp* ip, SVMLocal* locals, const SVMSlot* below);
int32_t ElementLeftTest(const SVMOp* ip, SVMLocal* locals, const SValue* element);
// VMOP_ELEMENT_PAIR_CMP_BRANCH's comparison (0 or 1), or VMOP_ELEMENT_COPY's
// store (0, done); nothing changed when -1.
int32_t ElementPair(const SVMRun* run, const SVMOp* ip, SVMLocal* locals);
// A VM_ELEMENT_STEPPED read's element (a real) stepped by the constant's
// arithmetic after it and stored back in place: the op after the store;
// null (nothing changed) when the holder does not own the array.
const SVMOp* ElementStepped(const SVMRun* run, const SVMOp* ip, SVMLocal* locals, SValue* element);
// A copy of the text, as a read of it copies it, stored over the number or
// the text at `to`.
void StoreTextCopy(SValue* to, const SValue* text);
// False when the general step must run the op (nothing is stored then).
bool LocalTextsJoin(const SVMOp* ip, SVMLocal* locals);
// A VMOP_FLAG_RUN's flag and the last op of the run: a
// VMOP_LOCAL_FLAG_BRANCH, whose branch the flag decides, or the flag op
// after which the flag, written to top, is pushed; a null op for the
// general step. locals is the run's own (not null).
struct SFlagRun
{
    const SVMOp* last;
    int32_t flag;
};
SFlagRun FlagRun(const SVMOp* ip, SVMLocal* locals, SVMSlot* top);
// VMOP_ARITH_CHAIN's number, stored to its local or written to top; the op
// after the chain, or null (nothing changed) for the head's own op.
const SVMOp* ArithChain(const SVMOp* ip, SVMLocal* locals, SVMSlot* top);

// A break word: the instruction it stands for runs once with the saved word
// in place, after the debugger's pause when a debug server runs.
bool BreakpointHit(SVMRun* run);



// One instruction at run->pc while the debugger steps, stopping before it
// when the step asks for that.
bool DebugStep(SVMRun* run);






// The loop: runs the decoded ops of the run's code until it ends or stops.
void Execute(SVMRun* run);
}  // namespace vm
