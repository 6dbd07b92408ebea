// The VM's loop: one run per VM_Exec, script calls switching code in the
// same loop, "with" environments and call records beside a typed value
// stack on the heap. Code is checked once before it first runs, and every
// instruction checks the slots it takes, so bad code ends in an error that
// names its offset instead of a crash.
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/Console/Console.h"
#include "core/Error/Code_Error.h"
#include "core/Function/Code_Function.h"
#include "core/Memory/MemoryManager.h"
#include "core/Variable/CVariableList.h"
#include "core/Variable/Code_Variable.h"
#include "script/Bytecode/Bytecode.h"
#include "script/Code/CCode.h"
#include "script/Compiled/Compiled.h"
#include "script/Exec/Code_Execute.h"
#include "script/Extension/Extension_Main.h"
#include "script/Script/Script_Main.h"
#include "script/VM/Exec/VM_Internal.h"
#include "script/VM/VM.h"

uint32_t g_VMBranchCount = 0;

namespace
{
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
    CVariableList* locals;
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
    CVariableList* locals;  // made when the code first writes one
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
    int32_t eachArgumentCount;
    uint32_t eachDecodeStamp;  // g_VMDecodeStamp when the decoded ops were last found current
    int32_t variablesAt;       // the host's SVariableHost::variablesAt
};

VMBuffer* RunDebug(const SVMRun* run)
{
    return run->script ? run->script->m_pDebugInfo : run->ownDebug;
}
const char* RunSource(const SVMRun* run)
{
    return run->script ? run->script->m_pVMText : run->ownSource;
}
const char* RunName(const SVMRun* run)
{
    return run->script ? run->script->m_pName : run->ownName;
}

SVMHost g_Host;
bool g_Evaluating = false;
SVMRun* g_pRun = nullptr;
int32_t g_NestedRuns = 0;
// Lists live for the process; they are freed at exit, after the last run.
struct SLocalsPool
{
    CVariableList** lists = nullptr;
    int32_t capacity = 0;
    int32_t count = 0;  // lists made so far
    int32_t inUse = 0;
    ~SLocalsPool();
};
SLocalsPool g_LocalsPool;

// The slot block and call records of the last run at each nesting level,
// kept for the next: an event's run then takes no memory of its own. Blocks
// a deep run grew past these sizes go back to the heap.
constexpr int32_t kKeptSlots = 16 * kBlockSlots;
constexpr int32_t kKeptFrames = 1024;
struct SRunStorage
{
    SVMSlot* slots = nullptr;
    int32_t capacity = 0;
    SCallFrame* frames = nullptr;
    int32_t frameCapacity = 0;
};
struct SRunStoragePool
{
    SRunStorage levels[VM_MAX_NESTED_RUNS];
    void Release()
    {
        for (SRunStorage& level : levels)
        {
            MEM_FREE(level.slots);
            delete[] level.frames;
            level = SRunStorage{};
        }
    }
    ~SRunStoragePool() { Release(); }
};
SRunStoragePool g_RunStorage;

void StackOverflow(SVMRun* run)
{
    if (g_Host.messageBox)
        g_Host.messageBox(RunName(run) ? RunName(run) : "", "Stack overflow...");
    else
        std::fprintf(stderr, "Stack overflow...: %s\n", RunName(run) ? RunName(run) : "");
    run->stop = true;
}

// Room for n more slots; false (and the run ends) when the stack may not grow.
bool Reserve(SVMRun* run, int32_t n)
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

bool Need(SVMRun* run, int32_t n)
{
    if (run->sp - run->base >= n)
        return true;
    VM_Error("Malformed bytecode at offset %d: the stack is empty", run->at);
    run->stop = true;
    return false;
}

bool Expect(SVMRun* run, int32_t depth, uint32_t type)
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
bool NoEnv(SVMRun* run, int32_t n)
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

void ReleaseEnv(SVMSlot* slot, SVMRun* run)
{
    SWithIterator* it = static_cast<SWithIterator*>(slot->env);
    if (it)
    {
        Compiled_WithEnd(it, &run->self, &run->other);
        delete it;
    }
    slot->env = nullptr;
}

void Drop(SVMRun* run, int32_t to)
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
bool TakeValue(SVMSlot* slot, SValue* out)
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

void PushValue(SVMRun* run, const SValue& value)
{
    SVMSlot* slot = &run->slots[run->sp++];
    slot->type = VM_TYPE_VALUE;
    slot->v = value;
}

// Runs the script's code (null: the run's own) from here on.
void SwitchTo(SVMRun* run, const CCode* script)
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
__attribute__((always_inline)) inline int32_t LeaveFrame(SVMRun* run)
{
    SCallFrame& frame = run->calls.back();
    int32_t pc = frame.returnPc;
    SwitchTo(run, frame.script);
    if (run->locals)
        VM_FreeLocals();
    run->locals = frame.locals;
    g_ArgumentCount = frame.argumentCount;
    // The callee's slots read real 0 again, and the caller's window is back.
    SValue* window = g_Arguments.m_pWindow;
#define VM_CLEAR_ARGUMENT(k)                 \
    do                                       \
    {                                        \
        if (!SValue_IsReal(&window[k]))      \
            SValue_Free(&window[k]);         \
        window[k] = SValue_MakeReal(0);      \
    } while (0)
    VM_UNROLL_16(g_ArgumentsInUse, VM_CLEAR_ARGUMENT)
#undef VM_CLEAR_ARGUMENT
    g_Arguments.Close();
    g_ArgumentsInUse = frame.argumentsInUse;
    run->base = frame.previousBase;
    run->calls.pop_back();
    return pc;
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

// The running code's locals, made at its first write.
CVariableList* RunLocals(SVMRun* run)
{
    if (run->locals == nullptr)
        run->locals = VM_AllocLocals();
    return run->locals;
}

bool ReadVariable(SVMRun* run, int32_t instance, int32_t id, int32_t index, SValue* value)
{
    switch (instance)
    {
    case -7:
    {
        if (run->locals == nullptr || run->locals->Find(id) == nullptr)
            return false;
        return run->locals->GetVar(id, index, value);
    }
    case -4: return true;
    case -6:
        if (Variable_GlobalIsDefined(id))
            return Variable_GetGlobal(id, index, value);
        [[fallthrough]];
    case -1: return Variable_GetValue(run->self, id, index, value);
    case -2: return Variable_GetValue(run->other, id, index, value);
    case -5: return Variable_GetGlobal(id, index, value);
    default:
        if (instance < -7)
            return false;
        return Variable_GetOnTarget(instance, id, index, value);
    }
}

bool WriteVariable(SVMRun* run, int32_t instance, int32_t id, int32_t index, SValue* value)
{
    switch (instance)
    {
    case -7: RunLocals(run)->SetVar(id, index, value); return true;
    case -4: return true;
    case -6:
        if (Variable_GlobalIsDefined(id))
        {
            Variable_SetGlobal(id, index, value);
            return true;
        }
        [[fallthrough]];
    case -1: return Variable_SetValue(run->self, id, index, value);
    case -2: return Variable_SetValue(run->other, id, index, value);
    case -5: Variable_SetGlobal(id, index, value); return true;
    default:
        if (instance < -7)
            return false;
        return Variable_SetOnTarget(instance, id, index, value);
    }
}

// The index and instance of a variable reference, popped as the reference says.
bool ReferenceParts(SVMRun* run, uint32_t reference, int32_t immediate, int32_t* instance, int32_t* index)
{
    *index = -1;
    if (!(reference & VM_REF_NO_INDEX))
    {
        if (!Expect(run, 0, VM_TYPE_INT))
            return false;
        *index = run->slots[--run->sp].i;
        // -1 stands for the whole value only where no index was written.
        if (*index < 0)
        {
            VM_Error("Array index must be +'ve");
            run->stop = true;
            return false;
        }
    }
    if (reference & VM_REF_CONSTANT_INSTANCE)
        *instance = immediate + ((reference & VM_REF_INSTANCE_ID) ? 100000 : 0);
    else
    {
        if (!Expect(run, 0, VM_TYPE_INT))
            return false;
        *instance = run->slots[--run->sp].i;
    }
    return true;
}

// The report of a variable read that failed.
void ReadFailed(int32_t instance, int32_t id, int32_t index)
{
    const char* name = Code_Variable_GetName(id);
    if (g_ArrayIndexError.failed)
        VM_Error("Push :: Execution Error - Variable Index [%d,%d] out of range [%d,%d] - %d.%s(%d,%d)",
                 g_ArrayIndexError.row, g_ArrayIndexError.column, g_ArrayIndexError.rowCount,
                 g_ArrayIndexError.rowLength, instance, name, id, index);
    else
        VM_Error("Push :: Execution Error - Variable Get %d.%s(%d, %d)", instance, name, id, index);
}

// The report of a variable write that failed (nothing when ok).
void WriteDone(bool ok, int32_t id)
{
    if (g_ArrayIndexError.failed)
        VM_Error("Pop :: Execution Error - Variable index out of range %s", Code_Variable_GetName(id));
    else if (!ok)
        VM_Error("Pop :: Execution Error - Variable set failed %s - read only variable?", Code_Variable_GetName(id));
}

void Push(SVMRun* run, uint32_t word, const uint8_t* operand)
{
    uint32_t t1 = VM_Type1(word);
    SVMSlot* slot = &run->slots[run->sp];
    switch (t1)
    {
    case VM_TYPE_DOUBLE:
        slot->type = t1;
        std::memcpy(&slot->d, operand, 8);
        break;
    case VM_TYPE_LONG:
        slot->type = t1;
        std::memcpy(&slot->l, operand, 8);
        break;
    case VM_TYPE_INT:
    case VM_TYPE_BOOL:
        slot->type = t1;
        std::memcpy(&slot->i, operand, 4);
        break;
    case VM_TYPE_IMMEDIATE:
        slot->type = VM_TYPE_INT;
        slot->i = VM_Immediate(word);
        break;
    case VM_TYPE_STRING:
    {
        int32_t index;
        std::memcpy(&index, operand, 4);
        if (index < 0 || index >= run->buffer->m_TextCount)
        {
            VM_Error("Malformed bytecode at offset %d: text %d does not exist", run->at, index);
            run->stop = true;
            return;
        }
        slot->type = t1;
        slot->s = VM_StrDup(run->buffer->m_ppTexts[index]);
        break;
    }
    case VM_TYPE_VALUE:
    {
        uint32_t reference;
        std::memcpy(&reference, operand, 4);
        int32_t instance, index;
        if (!ReferenceParts(run, reference, VM_Immediate(word), &instance, &index))
            return;
        int32_t id = static_cast<int32_t>(reference & VM_REF_ID_MASK);
        SValue value = SValue_MakeReal(0);
        SArrayIndexError_Clear();
        if (!ReadVariable(run, instance, id, index, &value))
            ReadFailed(instance, id, index);
        PushValue(run, value);
        return;
    }
    default:
        VM_Error("Malformed bytecode at offset %d: push of an unknown type", run->at);
        run->stop = true;
        return;
    }
    ++run->sp;
}

void Pop(SVMRun* run, uint32_t word, const uint8_t* operand)
{
    uint32_t t1 = VM_Type1(word), t2 = VM_Type2(word);
    if ((t1 != VM_TYPE_VALUE && t1 != VM_TYPE_INT) || t2 == VM_SLOT_ENV)
    {
        // Other forms carry no reference (or not a whole one) to read.
        VM_Error("Pop :: Execution Error - Instruction malformed");
        return;
    }
    uint32_t reference;
    std::memcpy(&reference, operand, 4);
    int32_t instance = 0, index = -1;
    SValue value;
    if (t1 == VM_TYPE_VALUE)
    {
        if (!ReferenceParts(run, reference, VM_Immediate(word), &instance, &index) || !Expect(run, 0, t2))
            return;
        if (!TakeValue(&run->slots[run->sp - 1], &value))
        {
            VM_Error("Pop :: Execution Engine");
            run->stop = true;
            return;
        }
        --run->sp;
    }
    else if (t1 == VM_TYPE_INT)
    {
        if (!Expect(run, 0, t2))
            return;
        SVMSlot saved = run->slots[--run->sp];
        if (!ReferenceParts(run, reference, VM_Immediate(word), &instance, &index) || !TakeValue(&saved, &value))
        {
            VM_ReleaseSlot(&saved);
            if (!run->stop)
                VM_Error("Pop :: Execution Engine");
            run->stop = true;
            return;
        }
    }
    else
    {
        VM_Error("Pop :: Execution Error - Instruction malformed");
        return;
    }
    int32_t id = static_cast<int32_t>(reference & VM_REF_ID_MASK);
    SArrayIndexError_Clear();
    WriteDone(WriteVariable(run, instance, id, index, &value), id);
    SValue_Free(&value);
}

void Dup(SVMRun* run, uint32_t word)
{
    uint32_t t1 = VM_Type1(word);
    int32_t n = static_cast<int32_t>(word & 0xFFFF) + 1;
    if (t1 > VM_TYPE_STRING)
        return;
    bool block = t1 != VM_TYPE_VALUE && t1 != VM_TYPE_STRING;
    int32_t take = block ? n : 1;
    for (int32_t k = 0; k < take; ++k)
        if (!Expect(run, k, t1))
            return;
    if (!Reserve(run, n))
        return;
    SVMSlot* top = &run->slots[run->sp - 1];
    if (block)
    {
        std::memcpy(top + 1, top + 1 - n, sizeof(SVMSlot) * n);
        run->sp += n;
        return;
    }
    for (int32_t k = 0; k < n; ++k)
    {
        SVMSlot* copy = &run->slots[run->sp++];
        copy->type = t1;
        if (t1 == VM_TYPE_STRING)
            copy->s = VM_StrDup(top->s);
        else
        {
            copy->v = SValue_MakeReal(0);
            SValue_Copy(&copy->v, &top->v);
        }
    }
}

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
    frame.argumentCount = g_ArgumentCount;
    frame.previousBase = run->base;
    frame.argumentsInUse = g_ArgumentsInUse;
    frame.script = run->script;
    frame.locals = run->locals;
    g_ArgumentsInUse = argc;
    g_ArgumentCount = argc;
    run->base = base;
    if (script != nullptr && g_Host.trace)
        DebugConsole->Output("script call = %s\n", script->GetName());
    SwitchTo(run, code);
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

void CallFunction(SVMRun* run, int32_t id, int32_t argc);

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

void Call(SVMRun* run, uint32_t word, const uint8_t* operand)
{
    if (VM_Type1(word) != VM_TYPE_INT)
    {
        VM_Error("DoCall :: Execution Engine type error");
        return;
    }
    int32_t id;
    std::memcpy(&id, operand, 4);
    int32_t argc = static_cast<int32_t>(word & 0xFFFF);
    if (argc > CODE_ARGUMENT_COUNT)
    {
        VM_Error("Malformed bytecode at offset %d: %d call arguments", run->at, argc);
        run->stop = true;
        return;
    }
    for (int32_t k = 0; k < argc; ++k)
        if (!Expect(run, k, VM_TYPE_VALUE))
            return;
    CallFunction(run, id, argc);
}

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
void CallFunction(SVMRun* run, int32_t id, int32_t argc)
{
    CScript* script = nullptr;
    CCode* code = nullptr;
    bool isScript = id >= FUNCTION_SCRIPT_BASE && id < FUNCTION_EXTENSION_BASE;
    if (isScript)
    {
        script = Script_Get(id - FUNCTION_SCRIPT_BASE);
        code = script ? script->GetCode() : nullptr;
    }
    if (HasBytecode(code))
    {
        // Script bytecode runs in this loop.
        if (code->m_pCode->m_Verified <= 0 && VM_Verify(code->m_pCode) >= 0)
        {
            VM_Error("Malformed bytecode at offset %d in %s", code->m_pCode->m_BadOffset, script->GetName());
            run->stop = true;
            return;
        }
        // The callers checked the arguments' types: the entry takes them.
        if (static_cast<int32_t>(run->calls.size()) < VM_MAX_CALL_DEPTH)
        {
            EnterScript(run, script, code, argc, run->pc, run->sp);
            run->sp = run->base;
            run->pc = 0;
            return;
        }
        StackOverflow(run);
    }
    SValue args[CODE_ARGUMENT_COUNT];
    LoadCallArguments(run->slots, run->sp, argc, args);
    run->sp -= argc;
    SValue result = SValue_MakeReal(0);
    if (isScript)
    {
        if (script == nullptr)
            VM_Error("call to non-existent script\n");
        else if (!run->stop && (script->GetCompiledEntry() || (code && code->m_pCompiledEntry)))
            Script_Execute(id - FUNCTION_SCRIPT_BASE, run->self, run->other, argc, &result, args);
    }
    else if (id >= FUNCTION_EXTENSION_BASE)
        Extension_CallVM(id - FUNCTION_EXTENSION_BASE, argc, args, &result);
    else if (SBuiltinFunction* entry = Code_Function_Entry(id); entry && entry->function)
    {
        if (g_Host.trace)
            DebugConsole->Output("func call = %s\n", entry->name);
        entry->function(&result, run->self, run->other, argc, args);
    }
    else
        VM_Error("Malformed bytecode at offset %d: function %d does not exist", run->at, id);
    FreeCallArguments(args, argc);
    PushValue(run, result);
}

void Branch(SVMRun* run, bool taken, uint32_t word, bool counts = true)
{
    if (counts && (++g_VMBranchCount & 0xFFF) == 0 && g_Host.pumpMessages)
        g_Host.pumpMessages();
    if (taken)
        run->pc = run->at + 4 * VM_BranchOffset(word);
}

void PushEnv(SVMRun* run, uint32_t word)
{
    if (!Expect(run, 0, VM_TYPE_INT))
        return;
    int32_t target = run->slots[--run->sp].i;
    if (target == -5 || target == -7)
    {
        VM_Error(target == -5 ? "Cannot use global in with statement" : "Cannot use local in with statement");
        return;
    }
    SWithIterator* it = new SWithIterator;
    int32_t n = Compiled_WithBegin(it, &run->self, &run->other, target);
    if (n == 2)
    {
        // Two targets run in their order: the first now, the second next.
        CInstance* first = it->targets[1];
        it->targets[1] = run->self;
        run->self = first;
    }
    SVMSlot* slot = &run->slots[run->sp++];
    slot->type = VM_SLOT_ENV;
    slot->env = it;
    if (n <= 0)
    {
        it->targets = nullptr;
        it->cursor = nullptr;
        // Its popenv lies ahead in sound code; a jump back loops like a
        // branch and pumps like one, or nothing could stop it.
        Branch(run, true, word, VM_BranchOffset(word) <= 0);
    }
}

void PopEnv(SVMRun* run, uint32_t word)
{
    if (!Expect(run, 0, VM_SLOT_ENV))
        return;
    SVMSlot* slot = &run->slots[run->sp - 1];
    SWithIterator* it = static_cast<SWithIterator*>(slot->env);
    bool leave = (word & 0xFFFFFF) == (VM_POPENV_LEAVE << 16);
    if (!leave && Compiled_WithNext(it, &run->self))
    {
        Branch(run, true, word);
        return;
    }
    ReleaseEnv(slot, run);
    --run->sp;
}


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

// The local variable node of id, or null; the lists' own bucket walk, inline.
inline SVariableNode* FindLocal(const CVariableList* locals, int32_t id)
{
    for (SVariableNode* n = locals->Chain(id); n; n = n->bucketNext)
        if (n->id == id)
            return n;
    return nullptr;
}

// The value a local (null when not made) or an argument slot holds.
inline const SValue* SourceValue(const CVariableList* locals, int32_t a, bool argument)
{
    if (argument)
        return &g_Arguments[a];
    SVariableNode* node = locals ? FindLocal(locals, a) : nullptr;
    return node ? &node->value : nullptr;
}

// The real a local or an argument slot holds, apart for each: an argument
// slot is never missing. False when the local is not made or the source
// holds no real.
__attribute__((always_inline)) inline bool SourceReal(const CVariableList* locals, int32_t a, bool argument,
                                                      double* out)
{
    const SValue* from;
    if (argument)
        from = &g_Arguments[a];
    else
    {
        SVariableNode* node = locals ? FindLocal(locals, a) : nullptr;
        if (node == nullptr)
            return false;
        from = &node->value;
    }
    if (!SValue_IsReal(from))
        return false;
    *out = from->real;
    return true;
}

// The node of self's own variable id as the general path finds it, or null
// (no self or list, a global of that name, or not made yet).
inline SVariableNode* SelfNode(const SVMRun* run, int32_t id, int32_t instance)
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
    return list ? FindLocal(list, id) : nullptr;
}

// The instance a target names by its id, as reads and writes through the
// id find it; null when none.
inline CInstance* TargetInstance(int32_t target)
{
    const SVariableHost& host = Variable_Host();
    return host.instanceOf ? host.instanceOf(target) : nullptr;
}

// The number variable `id` of the instance that `target` names by its id
// holds, as a read or write through the id finds it; null for anything
// else (no such instance, a built-in, no such variable, not a number).
inline SValue* TargetNumber(int32_t target, int32_t id)
{
    if (target < TARGET_INSTANCE_BASE || id < VARIABLE_NAMED_BASE)
        return nullptr;
    const SVariableHost& host = Variable_Host();
    CInstance* inst = TargetInstance(target);
    CVariableList* list = inst && host.variablesOf ? host.variablesOf(inst) : nullptr;
    SVariableNode* node = list ? FindLocal(list, id) : nullptr;
    return node && SValue_IsReal(&node->value) ? &node->value : nullptr;
}

// A built-in that is a field of the instance `target` names by its id,
// read as its getter reads it; false for anything else.
inline bool TargetField(int32_t target, int32_t id, double* out)
{
    if (target < TARGET_INSTANCE_BASE || id < 0 || id >= VARIABLE_BUILTIN_MAX)
        return false;
    const SBuiltinVariable* e = g_VMBuiltinEntries[id];
    if (e == nullptr || e->getter == nullptr || e->field.type == BUILTIN_FIELD_NONE)
        return false;
    CInstance* inst = TargetInstance(target);
    if (inst == nullptr)
        return false;
    *out = Variable_FieldValue(inst, e->field);
    return true;
}

// The node of global variable id, or null (not made yet).
inline SVariableNode* GlobalNode(int32_t id)
{
    CVariableList* globals = Variable_GlobalList();
    return globals ? FindLocal(globals, id) : nullptr;
}

// The local a number is stored to, made when new, its text given up; null
// when it holds an array, which the general path stores into.
inline SVariableNode* NumberTarget(CVariableList* locals, int32_t id)
{
    SVariableNode* node = FindLocal(locals, id);
    if (node == nullptr)
        return locals->Add(id);
    if (SValue_IsArray(&node->value))
        return nullptr;
    if (!SValue_IsReal(&node->value))
        SValue_Free(&node->value);
    return node;
}

inline bool Compare(uint32_t opcode, double h)
{
    double e = Math_Epsilon;
    switch (opcode)
    {
    case VM_SLT: return h < -e;
    case VM_SLE: return h <= e;
    case VM_SEQ: return -e < h && h < e;
    case VM_SNE: return h < -e || h > e;
    case VM_SGE: return h >= -e;
    default: return h > e;
    }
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

// left - k for an integer constant k.
inline bool DifferenceK(const SVMSlot* left, int32_t k, double* h)
{
    if (left->type == VM_TYPE_INT)
        *h = static_cast<int32_t>(static_cast<uint32_t>(left->i) - static_cast<uint32_t>(k));
    else if (left->type == VM_TYPE_DOUBLE)
        *h = left->d - k;
    else if (left->type == VM_TYPE_VALUE && SValue_IsReal(&left->v))
        *h = left->v.real - k;
    else
        return false;
    return true;
}

// An element op's index as a real: its constant, or its local's or
// argument's number plus the constant; false when the local is not made or
// a source holds no number.
__attribute__((always_inline)) inline bool IndexValue(uint32_t kind, int32_t source, int32_t constant,
                                                      const CVariableList* locals, double* out)
{
    if (kind == VM_INDEX_CONSTANT)
    {
        *out = constant;
        return true;
    }
    if (!SourceReal(locals, source, kind == VM_INDEX_ARGUMENT, out))
        return false;
    *out += constant;
    return true;
}

// The row and column an element op names, as its index ops and the
// element's read make them (.i wrapping, a row of ARRAY_ROW_STRIDE); false
// for a source without a number, a negative index, or no locals (the op
// runs the general way). Indices inside a row take no division.
__attribute__((always_inline)) inline bool ElementAt(const SVMOp* ip, const CVariableList* locals, int32_t* row,
                                                     int32_t* column)
{
    double first, second = 0;
    if (locals == nullptr || !IndexValue(VM_ELEMENT_KIND1(ip->extra), ip->b, ip->c, locals, &first))
        return false;
    bool two = (ip->extra & VM_ELEMENT_TWO) != 0;
    if (two && !IndexValue(VM_ELEMENT_KIND2(ip->extra), static_cast<int32_t>(static_cast<uint32_t>(ip->magic)),
                           static_cast<int32_t>(ip->magic >> 32), locals, &second))
        return false;
    constexpr double kStride = ARRAY_ROW_STRIDE;
    if (!two && first >= 0 && first < kStride)
    {
        *row = 0;
        *column = static_cast<int32_t>(first);
        return true;
    }
    if (two && first >= 0 && first < kStride && second >= 0 && second < kStride)
    {
        *row = static_cast<int32_t>(first);
        *column = static_cast<int32_t>(second);
        return true;
    }
    int32_t at = Real_ToInt32(first);
    if (two)
        at = static_cast<int32_t>(static_cast<uint32_t>(at) * ARRAY_ROW_STRIDE + static_cast<uint32_t>(Real_ToInt32(second)));
    if (at < 0)
        return false;
    *row = at / ARRAY_ROW_STRIDE;
    *column = at % ARRAY_ROW_STRIDE;
    return true;
}

// The real element an element op of one read names (the array claimed
// for its local as the read claims it), or null when the read goes the
// general way.
__attribute__((always_inline)) inline const SValue* ElementRead(const SVMOp* ip, const CVariableList* locals)
{
    int32_t row, column;
    if (!ElementAt(ip, locals, &row, &column))
        return nullptr;
    SVariableNode* node = FindLocal(locals, ip->a);
    if (node == nullptr || !SValue_IsArray(&node->value) || node->value.array == nullptr)
        return nullptr;
    SArray* block = node->value.array;
    if (row >= block->rowCount || column >= block->rows[row].length)
        return nullptr;
    const SValue* element = &block->rows[row].values[column];
    if (!SValue_IsReal(element))
        return nullptr;
    if (block->owner == nullptr)
        block->owner = &node->value;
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

// The setter's store of a stored field (store: VM_FieldStore); false, with
// nothing stored, for a value that leaves a field that marks a flag
// unchanged (its setter may still mark it).
__attribute__((always_inline)) inline bool StoreField(CInstance* self, int32_t store, double number)
{
    char* at = reinterpret_cast<char*>(self) + (store & 0xFFFF);
    int32_t dirty = static_cast<int32_t>(static_cast<uint32_t>(store) >> 16) - 1;
    float f = static_cast<float>(number), old;
    std::memcpy(&old, at, 4);
    if (dirty >= 0 && f == old)
        return false;
    std::memcpy(at, &f, 4);
    if (dirty >= 0)
        *reinterpret_cast<bool*>(reinterpret_cast<char*>(self) + dirty) = true;
    return true;
}

bool Step(SVMRun* run, uint32_t word, const uint8_t* operand);

// A break word: the instruction it stands for runs once with the saved word
// in place, after the debugger's pause when a debug server runs.
bool BreakpointHit(SVMRun* run)
{
    run->pc = run->at;
    bool armed = VM_BreakpointsArmed();
    VM_DisarmBreakpoints();
    VM_DebugPause({run->buffer, RunDebug(run), RunSource(run), run->pc, run->self, run->other, run->locals});
    uint32_t word;
    const uint8_t* code = run->buffer->m_pData;
    std::memcpy(&word, code + run->pc, 4);
    bool ok = true;
    if (VM_Opcode(word) == VM_BREAK && (word & 0xFFFF) == 0)
        run->pc += 4;  // a break word of the code itself, not a breakpoint
    else
    {
        const uint8_t* operand = code + run->pc + 4;
        run->pc += VM_InstructionSize(code, run->pc);
        ok = Step(run, word, operand);
    }
    if (armed)
        VM_ArmBreakpoints();
    return ok && !run->stop;
}

// One instruction at run->pc while the debugger steps, stopping before it
// when the step asks for that.
bool DebugStep(SVMRun* run)
{
    run->at = run->pc;
    if (VM_DebugShouldStop(run->buffer, RunDebug(run), RunSource(run), run->pc))
        return BreakpointHit(run);
    const uint8_t* code = run->buffer->m_pData;
    uint32_t word;
    std::memcpy(&word, code + run->pc, 4);
    const uint8_t* operand = code + run->pc + 4;
    run->pc += VM_InstructionSize(code, run->pc);
    return Step(run, word, operand);
}

// The general path: one instruction on the run's state; false when the run
// ends.
__attribute__((noinline)) bool Step(SVMRun* run, uint32_t word, const uint8_t* operand)
{
    uint32_t opcode = VM_Opcode(word);
    uint32_t t1 = VM_Type1(word), t2 = VM_Type2(word);
    switch (opcode)
    {
    case VM_CONV:
        if (Need(run, 1))
            VM_DoConv(t1, t2, &run->slots[run->sp - 1]);
        break;
    case VM_MUL:
    case VM_DIV:
    case VM_REM:
    case VM_MOD:
    case VM_ADD:
    case VM_SUB:
    case VM_AND:
    case VM_OR:
    case VM_XOR:
    case VM_SHL:
    case VM_SHR:
        if (Need(run, 2) && NoEnv(run, 2))
            run->sp -= VM_DoArith(opcode, t1, t2, &run->slots[run->sp - 1]);
        break;
    case VM_NEG:
        if (Need(run, 1))
            VM_DoNeg(t1, &run->slots[run->sp - 1]);
        break;
    case VM_NOT:
        if (Need(run, 1))
            VM_DoNot(t1, &run->slots[run->sp - 1]);
        break;
    case VM_SLT:
    case VM_SLE:
    case VM_SEQ:
    case VM_SNE:
    case VM_SGE:
    case VM_SGT:
        if (Need(run, 2) && NoEnv(run, 2))
            run->sp -= VM_DoCompare(opcode, t1, t2, &run->slots[run->sp - 1]);
        break;
    case VM_POP: Pop(run, word, operand); break;
    case VM_DUP: Dup(run, word); break;
    case VM_RET:
        if (!Expect(run, 0, t1))
            break;
        if (run->calls.empty())
            run->pc = run->buffer->m_Size;
        else
        {
            SValue value;
            if (!TakeValue(&run->slots[run->sp - 1], &value))
                value = SValue_MakeReal(0);
            Return(run, value);
        }
        break;
    case VM_EXIT:
        if (run->calls.empty())
        {
            run->pc = run->buffer->m_Size;
            run->exited = true;
        }
        else
            Return(run, SValue_MakeReal(0));
        break;
    case VM_POPZ:
        if (t1 <= VM_TYPE_STRING && Expect(run, 0, t1))
            Drop(run, run->sp - 1);
        break;
    case VM_B: Branch(run, true, word); break;
    case VM_BT:
    case VM_BF:
        if (Expect(run, 0, VM_TYPE_BOOL))
        {
            bool value = (run->slots[--run->sp].i & 0xFF) != 0;
            Branch(run, value == (opcode == VM_BT), word);
        }
        break;
    case VM_PUSHENV: PushEnv(run, word); break;
    case VM_POPENV: PopEnv(run, word); break;
    case VM_PUSH: Push(run, word, operand); break;
    case VM_CALL: Call(run, word, operand); break;
    case VM_BREAK:
        if ((word & 0xFFFF) == 0)
            return BreakpointHit(run);
        if ((word & 0xFFFF) == 0xFFFF && Expect(run, 0, VM_TYPE_INT))
        {
            int32_t index = run->slots[run->sp - 1].i;
            if (index < 0)
                VM_Error("Array index must be +'ve");
            else if (index >= 32000)
                VM_Error("Array index must be < %d", 32000);
        }
        break;
    default: break;
    }
    return !run->stop;
}

// GCC would merge the jumps at the end of every handler into one, which
// predicts far worse; and would make the few argument slots a call moves a
// block copy, whose start-up costs more than the moves.
#if defined(__GNUC__) && !defined(__clang__)
#define VM_DISPATCH_EACH __attribute__((optimize("no-gcse", "no-crossjumping", "no-tree-loop-distribute-patterns")))
#else
#define VM_DISPATCH_EACH
#endif


// The loop runs the decoded ops with sp and the op pointer in locals. The
// common forms (numbers, local variables, arguments, branches) are done
// here; anything else, and any form whose slots do not fit, goes to Step on
// the run's state from the code's own words, so the state is written back
// before it and read again after. While the debugger has a step pending the
// limit is -1, so every op goes through the edge, one instruction at a time.
VM_DISPATCH_EACH void Execute(SVMRun* run)
{
    // Handlers in the order of the op kinds.
    static void* const kHandlers[VMOP_COUNT] = {
        &&general,    &&end,       &&pushInt,    &&pushBool,  &&pushDouble, &&pushLocal,    &&pushArgument,
        &&popLocal,   &&add,       &&sub,        &&mul,       &&div,        &&addK,         &&subK,
        &&mulK,       &&compare,   &&compareK,   &&compareBranch, &&compareKBranch, &&branch, &&branchTrue,
        &&branchFalse, &&popz,     &&call,       &&ret,       &&localArithK, &&localArithKPop,
        &&localCompareKBranch, &&arithPopLocal, &&argumentArithK, &&argumentCompareKBranch,
        &&mod,        &&modK,      &&conv,       &&pushReal,  &&pushBuiltin, &&popBuiltin,   &&pushSelf,
        &&popSelf,    &&localLocalArith, &&localLocalArithPop, &&localLocalCompareBranch, &&arithLocal,
        &&arithLocalPop, &&pushText, &&addText,   &&concatText, &&arithKPopLocal, &&pushElement, &&popElement,
        &&localStepLoop, &&fieldArithK, &&fieldArithKPop, &&fieldCompareKBranch,
        &&popEnv, &&selfArithK, &&selfArithKPop, &&selfCompareKBranch,
        &&fieldFieldArithPop, &&general, &&pushTextValue, &&localCallBuiltin,
        &&dup, &&countDown, &&pushGlobal, &&popGlobal,
        &&caseK, &&valueArith, &&valueUnary, &&localElement, &&localElementStore,
        &&pushTarget, &&popTarget, &&localStepBranch, &&localArithKArith, &&localCompareBranch,
        &&localElementPop, &&localElementCompareBranch, &&arithLocalCompareBranch, &&localArithKCompareBranch,
        &&localToElement, &&localLocalKArith, &&localLocalKCompareBranch, &&local3Arith, &&local3Arith,
        &&fieldStepTest, &&selfStepTest, &&localBitK, &&localBitK, &&localCompareK, &&flagLogicBranch, &&localInt,
        &&callSources, &&pushArgumentAt, &&exitRun,
        &&stepLoopAddLt, &&stepLoopAddLe, &&stepLoopAddGe, &&stepLoopAddGt,
        &&stepLimitAddLt, &&stepLimitAddLe, &&stepLimitAddGe, &&stepLimitAddGt,
        &&localAccumAdd, &&localAccumSub, &&localAccumMul,
        &&fieldCompareK, &&fieldSourceArithPop, &&stepPushAdd, &&local3RightArith, &&local3RightArith,
        &&localAccumK, &&localLocalKArith, &&local3Arith, &&local3RightArith,
        &&localArithKLocalCompareBranch, &&flagsCompareKBranch,
    };
    static_assert(sizeof kHandlers / sizeof kHandlers[0] == VMOP_COUNT, "a handler for each op kind");
    const SVMOp* ops;
    const SVMOp* ip;
    int32_t sp, base, limit;
    SVMSlot* slots;
    CVariableList* locals;
    bool cond;
    const SVMOp* from;  // the branch op, for the pump's error position
    CInstance* eachNext;  // the walk's next instance, in a run over a walk
    // After a script call or return, which change no more than this.
#define VM_RESUME()                                                        \
    do                                                                     \
    {                                                                      \
        SVMDecoded* decoded = run->buffer->m_pDecoded;                     \
        if (decoded == nullptr || decoded->epoch != g_VMDecodeEpoch)       \
            decoded = VM_Decode(run->buffer);                              \
        ops = decoded->ops;                                                \
        ip = ops + static_cast<uint32_t>(run->pc) / 4;                     \
        sp = run->sp;                                                      \
        base = run->base;                                                  \
        locals = run->locals;                                              \
    } while (0)
#define VM_LOAD()                                                          \
    do                                                                     \
    {                                                                      \
        VM_RESUME();                                                       \
        slots = run->slots;                                                \
        limit = g_VMStepPending ? -1 : run->capacity - kFreeSlots;         \
    } while (0)
#define VM_SAVE(pcOffset, atOffset) \
    do                              \
    {                               \
        run->pc = (pcOffset);       \
        run->sp = sp;               \
        run->at = (atOffset);       \
    } while (0)
#define VM_AT(op) (static_cast<int32_t>((op) - ops) * 4)
// The walk's instance becomes self and other of a run from the code's start
// (exited is left as it is: only a run for one instance reads it).
#define VM_EACH_TAKE(instance)  \
    do                          \
    {                           \
        run->self = (instance); \
        run->other = (instance);\
        run->pc = 0;            \
        run->at = 0;            \
    } while (0)
#define VM_NEXT()              \
    do                         \
    {                          \
        if (sp > limit)        \
            goto edge;         \
        goto* kHandlers[ip->kind]; \
    } while (0)
// Into an entered script: its first op, over the slots below the `taken`
// it took from the stack.
#define VM_ENTER_CALLEE(code, taken)                                 \
    do                                                               \
    {                                                                \
        SVMDecoded* decoded = (code)->m_pCode->m_pDecoded;           \
        if (decoded == nullptr || decoded->epoch != g_VMDecodeEpoch) \
            decoded = VM_Decode((code)->m_pCode);                    \
        ops = decoded->ops;                                          \
        ip = ops;                                                    \
        sp -= (taken);                                               \
        base = sp;                                                   \
        locals = nullptr;                                            \
        VM_NEXT();                                                   \
    } while (0)
#define VM_PUSH_REAL(x)                      \
    do                                       \
    {                                        \
        slots[sp].type = VM_TYPE_VALUE;      \
        slots[sp].v = SValue_MakeReal(x);    \
        ++sp;                                \
    } while (0)

    VM_LOAD();
    VM_NEXT();

edge:
    if (ip->kind == VMOP_END)
        goto end;
    run->eachQuick = false;
    VM_SAVE(VM_AT(ip), VM_AT(ip));
    if (!Reserve(run, 1))
        return;
    if (g_VMStepPending && !DebugStep(run))
        return;
    VM_LOAD();
    VM_NEXT();

end:
    if (run->eachQuick && sp == 0 && run->locals == nullptr && run->eachDecodeStamp == g_VMDecodeStamp)
    {
        // Self-contained code, run without a call out: the call records,
        // the argument count and the compile flag are as it began.
        eachNext = Code_NextOfEach(run->each);
        goto eachBegin;
    }
    if (run->each != nullptr && sp == 0 && run->calls.empty())
    {
        // A run over a walk goes on with the next instance here when this one
        // left nothing behind; otherwise VM_ExecEach clears up and goes on.
        // The walk's next runs no code: the slots and the limit stay as they
        // are, and while the decoded ops do the run starts again at the first.
        if (run->locals != nullptr)
        {
            VM_FreeLocals();
            run->locals = nullptr;
            locals = nullptr;
        }
        g_ArgumentCount = run->eachArgumentCount;
        eachNext = Code_NextOfEach(run->each);
        if (eachNext == nullptr)
            goto eachBegin;
        g_CompileErrorOccurred = false;
        if (run->eachDecodeStamp != g_VMDecodeStamp)
        {
            const SVMDecoded* decoded = run->buffer->m_pDecoded;
            if (decoded == nullptr || decoded->epoch != g_VMDecodeEpoch || decoded->ops != ops)
            {
                VM_EACH_TAKE(eachNext);
                run->sp = 0;
                VM_LOAD();
                VM_NEXT();
            }
            run->eachDecodeStamp = g_VMDecodeStamp;
        }
        run->eachQuick = run->buffer->m_pDecoded->selfContained;
        goto eachBegin;
    }
    VM_SAVE(run->buffer->m_Size, run->buffer->m_Size);
    if (run->calls.empty())
        return;
    Return(run, SValue_MakeReal(0));
    VM_LOAD();
    VM_NEXT();

    // The walk's next instance runs from the first op; none left ends the run.
eachBegin:
    if (eachNext == nullptr)
    {
        VM_SAVE(run->buffer->m_Size, run->buffer->m_Size);
        run->eachDone = true;
        return;
    }
    VM_EACH_TAKE(eachNext);
    ip = ops;
    VM_NEXT();

pushInt:
    slots[sp].type = VM_TYPE_INT;
    slots[sp].i = ip->a;
    ++sp;
    ip += ip->words;
    VM_NEXT();

pushBool:
    slots[sp].type = VM_TYPE_BOOL;
    slots[sp].i = ip->a;
    ++sp;
    ip += ip->words;
    VM_NEXT();

pushDouble:
    slots[sp].type = VM_TYPE_DOUBLE;
    std::memcpy(&slots[sp].d, &ip->b, 8);
    ++sp;
    ip += ip->words;
    VM_NEXT();

pushLocal:
{
    SVariableNode* node = locals ? FindLocal(locals, ip->a) : nullptr;
    if (node == nullptr)
        goto general;
    g_ArrayIndexError.failed = 0;
    if (!SValue_IsReal(&node->value))
    {
        // A text is copied as the general read copies it; arrays go there.
        if (!SValue_IsString(&node->value))
            goto general;
        slots[sp].type = VM_TYPE_VALUE;
        slots[sp].v.kind = node->value.kind;
        slots[sp].v.str = VM_StrDup(node->value.str);
        slots[sp].v.real = 0.0;
        ++sp;
        ip += ip->words;
        VM_NEXT();
    }
    VM_PUSH_REAL(node->value.real);
    ip += ip->words;
    VM_NEXT();
}

pushArgument:
{
    const SValue* argument = &g_Arguments[ip->a];
    if (!SValue_IsReal(argument))
        goto general;
    g_ArrayIndexError.failed = 0;
    VM_PUSH_REAL(argument->real);
    ip += ip->words;
    VM_NEXT();
}

popLocal:
{
    if (sp - base < 1)
        goto general;
    SVMSlot* top = &slots[sp - 1];
    double value;
    bool isValue = false, isInt = false;
    if (top->type != static_cast<uint32_t>(ip->b))
        goto general;
    if (!Number(top, &value, &isValue, &isInt))
    {
        // A text moves into the local, which the general path would copy
        // and then free.
        SValue text;
        if (top->type == VM_TYPE_STRING)
            text = SValue_MakeStringOwned(top->s);
        else if (top->type == VM_TYPE_VALUE && SValue_IsString(&top->v))
            text = top->v;
        else
            goto general;
        if (locals == nullptr)
            locals = RunLocals(run);
        SVariableNode* node = locals->FindOrAdd(ip->a);
        if (SValue_IsArray(&node->value))
            goto general;
        SValue_Free(&node->value);
        g_ArrayIndexError.failed = 0;
        node->value = text;
        --sp;
        ip += ip->words;
        VM_NEXT();
    }
    if (locals == nullptr)
        locals = RunLocals(run);
    SVariableNode* node = NumberTarget(locals, ip->a);
    if (node == nullptr)
        goto general;
    g_ArrayIndexError.failed = 0;
    node->value = SValue_MakeReal(value);
    --sp;
    ip += ip->words;
    VM_NEXT();
}

    // Two numbers of the op's types: .i with .i stays .i (wrapping), a .v
    // side makes a .v, else a .d. Division by (near) zero and of two .i go
    // the general way.
#define VM_ARITH(label, INT_EXPR, DOUBLE_EXPR, DIVIDES, OTHER)                                          \
    label:                                                                                             \
    {                                                                                                  \
        if (sp - base < 2)                                                                             \
            goto general;                                                                              \
        SVMSlot* right = &slots[sp - 1];                                                               \
        SVMSlot* left = right - 1;                                                                     \
        if (right->type != static_cast<uint32_t>(ip->b) || left->type != static_cast<uint32_t>(ip->c)) \
            goto general;                                                                              \
        double a, b;                                                                                   \
        if (left->type == VM_TYPE_VALUE && right->type == VM_TYPE_VALUE && SValue_IsReal(&left->v) &&  \
            SValue_IsReal(&right->v))                                                                  \
        {                                                                                              \
            /* two reals, the common case, without the slot forms' cases */                          \
            a = left->v.real;                                                                          \
            b = right->v.real;                                                                         \
            if (DIVIDES && std::fabs(b) < 1e-10)                                                       \
                goto general;                                                                          \
            left->v.real = DOUBLE_EXPR;                                                                \
            --sp;                                                                                      \
            ip += ip->words;                                                                           \
            VM_NEXT();                                                                                 \
        }                                                                                              \
        bool isValue = false, leftInt = false, rightInt = false;                                       \
        if (!Number(left, &a, &isValue, &leftInt) || !Number(right, &b, &isValue, &rightInt))          \
            goto OTHER;                                                                                \
        if (leftInt && rightInt)                                                                       \
        {                                                                                              \
            if (DIVIDES)                                                                               \
                goto general;                                                                          \
            uint32_t x = static_cast<uint32_t>(left->i), y = static_cast<uint32_t>(right->i);          \
            (void)y;                                                                                   \
            left->i = static_cast<int32_t>(INT_EXPR);                                                  \
        }                                                                                              \
        else                                                                                           \
        {                                                                                              \
            if (DIVIDES && std::fabs(b) < 1e-10)                                                       \
                goto general;                                                                          \
            double out = DOUBLE_EXPR;                                                                  \
            left->type = isValue ? VM_TYPE_VALUE : VM_TYPE_DOUBLE;                                     \
            if (isValue)                                                                               \
                left->v = SValue_MakeReal(out);                                                        \
            else                                                                                       \
                left->d = out;                                                                         \
        }                                                                                              \
        --sp;                                                                                          \
        ip += ip->words;                                                                               \
        VM_NEXT();                                                                                     \
    }
    // Values that are not numbers: texts joined by an add, the rest the
    // general way.
    VM_ARITH(add, x + y, a + b, false, addText)
    VM_ARITH(sub, x - y, a - b, false, general)
    VM_ARITH(mul, x * y, a * b, false, general)
    VM_ARITH(div, x, a / b, true, general)
    VM_ARITH(mod, x, VM_Mod(a, b), true, general)
#undef VM_ARITH

    // An integer constant and the arithmetic after it, on a number of the
    // arithmetic's left type; any other slot runs the two apart.
#define VM_ARITH_CONSTANT(label, INT_EXPR, DOUBLE_EXPR)                             \
    label:                                                                          \
    {                                                                               \
        SVMSlot* left = &slots[sp - 1];                                             \
        if (sp - base < 1 || left->type != static_cast<uint32_t>(ip->c))            \
            goto unfuse;                                                            \
        if (left->type == VM_TYPE_INT)                                              \
        {                                                                           \
            uint32_t x = static_cast<uint32_t>(left->i), y = static_cast<uint32_t>(ip->a); \
            left->i = static_cast<int32_t>(INT_EXPR);                               \
        }                                                                           \
        else                                                                        \
        {                                                                           \
            double b = ip->a;                                                       \
            double* a;                                                              \
            if (left->type == VM_TYPE_DOUBLE)                                       \
                a = &left->d;                                                       \
            else if (left->type == VM_TYPE_VALUE && SValue_IsReal(&left->v))       \
                a = &left->v.real;                                                  \
            else                                                                    \
                goto unfuse;                                                        \
            *a = DOUBLE_EXPR;                                                       \
        }                                                                           \
        ip += ip->words;                                                            \
        VM_NEXT();                                                                  \
    }
    VM_ARITH_CONSTANT(addK, x + y, *a + b)
    VM_ARITH_CONSTANT(subK, x - y, *a - b)
    VM_ARITH_CONSTANT(mulK, x * y, *a * b)
#undef VM_ARITH_CONSTANT

    // mod by a constant that is not 0, on a real; a .i goes apart.
modK:
{
    SVMSlot* left = &slots[sp - 1];
    if (sp - base < 1 || left->type != static_cast<uint32_t>(ip->c))
        goto unfuse;
    if (left->type == VM_TYPE_DOUBLE)
        left->d = VM_ModK(left->d, ip->a, ip->magic);
    else if (left->type == VM_TYPE_VALUE && SValue_IsReal(&left->v))
        left->v.real = VM_ModK(left->v.real, ip->a, ip->magic);
    else
        goto unfuse;
    ip += ip->words;
    VM_NEXT();
}

    // Numbers and flags between their slot forms; texts, longs and anything
    // else the general way.
conv:
{
    if (sp - base < 1)
        goto general;
    SVMSlot* top = &slots[sp - 1];
    if (top->type != static_cast<uint32_t>(ip->b))
        goto general;
    double d;
    switch (top->type)
    {
    case VM_TYPE_DOUBLE: d = top->d; break;
    case VM_TYPE_INT: d = top->i; break;
    case VM_TYPE_BOOL: d = (top->i & 0xFF) ? 1 : 0; break;
    default:
        if (!SValue_IsReal(&top->v))
            goto general;
        d = top->v.real;
        break;
    }
    switch (ip->c)
    {
    case VM_TYPE_DOUBLE: top->d = d; break;
    case VM_TYPE_INT: top->i = Real_ToInt32(d); break;
    case VM_TYPE_BOOL: top->i = top->type == VM_TYPE_INT ? top->i != 0 : d > 0.5; break;
    default: top->v = SValue_MakeReal(d); break;
    }
    top->type = static_cast<uint32_t>(ip->c);
    ip += ip->words;
    VM_NEXT();
}

pushReal:
{
    double value;
    std::memcpy(&value, &ip->b, 8);
    VM_PUSH_REAL(value);
    ip += ip->words;
    VM_NEXT();
}

// A fused constant whose partner cannot take it: the push alone, then the
// partner's own op.
unfuse:
    slots[sp].type = VM_TYPE_INT;
    slots[sp].i = ip->a;
    ++sp;
    // on to the partner: the words after the push's own
    ip += ip->words - (ip->kind == VMOP_CMPK_BRANCH ? 2 : ip->kind == VMOP_ARITHK_POP_LOCAL ? 3 : 1);
    VM_NEXT();

arithKPopLocal:
{
    SVMSlot* left = &slots[sp - 1];
    if (sp - base < 1 || left->type != VM_TYPE_VALUE || !SValue_IsReal(&left->v))
        goto unfuse;
    if (locals == nullptr)
        locals = RunLocals(run);
    SVariableNode* node = NumberTarget(locals, ip->b);
    if (node == nullptr)
        goto unfuse;
    g_ArrayIndexError.failed = 0;
    node->value = SValue_MakeReal(ArithK(ip->extra, left->v.real, ip->a, ip->magic));
    --sp;
    ip += ip->words;
    VM_NEXT();
}

compare:
{
    if (sp - base < 2)
        goto general;
    SVMSlot* right = &slots[sp - 1];
    SVMSlot* left = right - 1;
    double h;
    if (right->type != static_cast<uint32_t>(ip->b) || left->type != static_cast<uint32_t>(ip->c) ||
        !Difference(left, right, &h))
        goto general;
    left->type = VM_TYPE_BOOL;
    left->i = Compare(static_cast<uint32_t>(ip->a), h) ? 1 : 0;
    --sp;
    ip += ip->words;
    VM_NEXT();
}

compareK:
{
    SVMSlot* left = &slots[sp - 1];
    double h;
    if (sp - base < 1 || left->type != static_cast<uint32_t>(ip->c) || !DifferenceK(left, ip->a, &h))
        goto unfuse;
    left->type = VM_TYPE_BOOL;
    left->i = Compare(static_cast<uint32_t>(ip->b), h) ? 1 : 0;
    ip += ip->words;
    VM_NEXT();
}

    // Packed as opcode | t1 << 8 | t2 << 12 | taken-when-true << 16.
#define VM_PACKED_OPCODE(p) (static_cast<uint32_t>(p) & 0xFF)
#define VM_PACKED_T1(p) ((static_cast<uint32_t>(p) >> 8) & 0xF)
#define VM_PACKED_T2(p) ((static_cast<uint32_t>(p) >> 12) & 0xF)
#define VM_PACKED_SENSE(p) (((static_cast<uint32_t>(p) >> 16) & 1) != 0)
compareBranch:
{
    if (sp - base < 2)
        goto general;
    SVMSlot* right = &slots[sp - 1];
    SVMSlot* left = right - 1;
    double h;
    if (right->type != VM_PACKED_T1(ip->b) || left->type != VM_PACKED_T2(ip->b))
        goto general;
    if (left->type == VM_TYPE_VALUE && right->type == VM_TYPE_VALUE && SValue_IsReal(&left->v) &&
        SValue_IsReal(&right->v))
        h = left->v.real - right->v.real;  // two reals, the common case
    else if (!Difference(left, right, &h))
        goto general;
    sp -= 2;
    cond = Compare(VM_PACKED_OPCODE(ip->b), h) == VM_PACKED_SENSE(ip->b);
    from = ip;
    ip = cond ? ops + ip->a : ip + ip->words;
    goto branched;
}

compareKBranch:
{
    SVMSlot* left = &slots[sp - 1];
    double h;
    if (sp - base < 1 || left->type != VM_PACKED_T2(ip->b) || !DifferenceK(left, ip->a, &h))
        goto unfuse;
    --sp;
    cond = Compare(VM_PACKED_OPCODE(ip->b), h) == VM_PACKED_SENSE(ip->b);
    from = ip;
    ip = cond ? ops + ip->c : ip + ip->words;
    goto branched;
}
#undef VM_PACKED_OPCODE
#undef VM_PACKED_T1
#undef VM_PACKED_T2
#undef VM_PACKED_SENSE

branchTrue:
branchFalse:
    if (sp - base < 1 || slots[sp - 1].type != VM_TYPE_BOOL)
        goto general;
    cond = ((slots[--sp].i & 0xFF) != 0) == (ip->kind == VMOP_BT);
    from = ip;
    ip = cond ? ops + ip->a : ip + ip->words;
    goto branched;
branch:
    from = ip;
    ip = ops + ip->a;
branched:
    if ((++g_VMBranchCount & 0xFFF) == 0 && g_Host.pumpMessages)
        goto pump;
    VM_NEXT();
pump:
    run->eachQuick = false;
    VM_SAVE(VM_AT(ip), VM_AT(from) + 4 * (from->words - 1));  // the branch word, last of its op
    g_Host.pumpMessages();
    if (run->stop)
        return;  // an error while evaluating ends the run
    VM_LOAD();   // the pump may have asked for a step, or changed the code
    VM_NEXT();

    // A loop's step (a local and a constant stored back to it), the branch
    // back after it and the loop's test of that local against a constant,
    // as the three ops would run them. A pump due at the branch back runs
    // there, and the test then runs as its own op.
localStepLoop:
{
    SVariableNode* node = locals ? FindLocal(locals, ip->a) : nullptr;
    if (node == nullptr || !SValue_IsReal(&node->value))
        goto general;
    double value = ArithK(ip->extra, node->value.real, ip->b, ip->magic);
    g_ArrayIndexError.failed = 0;
    node->value = SValue_MakeReal(value);
    from = ip + ip->words;  // the branch back
    ip = ops + ip->c;       // the test
    if ((++g_VMBranchCount & 0xFFF) == 0 && g_Host.pumpMessages)
        goto pump;
    cond = Compare(ip->extra & 0xFF, value - ip->b) == ((ip->extra >> 8) != 0);
    from = ip;
    ip = cond ? ops + ip->c : ip + ip->words;
    goto branched;
}

    // The step loop of + with its test's comparison known, the limit a
    // constant or read from a local or an argument. Both branches are
    // counted at once; when that count reaches a pump, or the local or the
    // limit holds no real, the general form runs instead.
#define VM_STEP_LOOP_ADD(label, GENERAL, READ_BOUND, TEST)                                       \
    label:                                                                                       \
    {                                                                                            \
        uint32_t count = g_VMBranchCount + 2;                                                    \
        SVariableNode* node = locals ? FindLocal(locals, ip->a) : nullptr;                       \
        const SVMOp* test = ops + ip->c;                                                         \
        double bound;                                                                            \
        if ((count & 0xFFF) < 2 || node == nullptr || !SValue_IsReal(&node->value) || !(READ_BOUND)) \
            goto GENERAL;                                                                        \
        double value = node->value.real + ip->b;                                                 \
        g_ArrayIndexError.failed = 0;                                                            \
        node->value = SValue_MakeReal(value);                                                    \
        g_VMBranchCount = count;                                                                 \
        double h = value - bound;                                                                \
        double e = Math_Epsilon;                                                                 \
        uint64_t targets = ip->magic;                                                            \
        cond = (TEST) == ((test->extra & 0x100) != 0);                                          \
        ip = ops + (cond ? static_cast<uint32_t>(targets) : targets >> 32);                      \
        VM_NEXT();                                                                               \
    }
#define VM_LIMIT_CONSTANT (bound = test->b, true)
#define VM_LIMIT_SOURCE SourceReal(locals, test->b, (test->extra & VM_SOURCE_ARGUMENT_B) != 0, &bound)
    VM_STEP_LOOP_ADD(stepLoopAddLt, localStepLoop, VM_LIMIT_CONSTANT, h < -e)
    VM_STEP_LOOP_ADD(stepLoopAddLe, localStepLoop, VM_LIMIT_CONSTANT, h <= e)
    VM_STEP_LOOP_ADD(stepLoopAddGe, localStepLoop, VM_LIMIT_CONSTANT, h >= -e)
    VM_STEP_LOOP_ADD(stepLoopAddGt, localStepLoop, VM_LIMIT_CONSTANT, h > e)
    VM_STEP_LOOP_ADD(stepLimitAddLt, localStepBranch, VM_LIMIT_SOURCE, h < -e)
    VM_STEP_LOOP_ADD(stepLimitAddLe, localStepBranch, VM_LIMIT_SOURCE, h <= e)
    VM_STEP_LOOP_ADD(stepLimitAddGe, localStepBranch, VM_LIMIT_SOURCE, h >= -e)
    VM_STEP_LOOP_ADD(stepLimitAddGt, localStepBranch, VM_LIMIT_SOURCE, h > e)
#undef VM_LIMIT_CONSTANT
#undef VM_LIMIT_SOURCE
#undef VM_STEP_LOOP_ADD

    // A loop's step of + and the branch back to its test, and the push of
    // the stepped local the test starts with; at a pump, or for a local that
    // holds no real, the general form runs instead.
stepPushAdd:
{
    uint32_t count = g_VMBranchCount + 1;
    SVariableNode* node = locals ? FindLocal(locals, ip->a) : nullptr;
    if ((count & 0xFFF) == 0 || node == nullptr || !SValue_IsReal(&node->value))
        goto localStepBranch;
    double value = node->value.real + ip->b;
    g_ArrayIndexError.failed = 0;
    node->value = SValue_MakeReal(value);
    g_VMBranchCount = count;
    VM_PUSH_REAL(value);
    ip = ops + ip->magic;
    VM_NEXT();
}

    // x op (y op k) of two locals and a constant, as the ops of the push,
    // the constant's arithmetic and the second arithmetic would make it,
    // pushed or stored to a local.
localLocalKArith:
{
    SVariableNode* x = locals ? FindLocal(locals, ip->a) : nullptr;
    SVariableNode* y = locals ? FindLocal(locals, ip->b) : nullptr;
    if (x == nullptr || y == nullptr || !SValue_IsReal(&x->value) || !SValue_IsReal(&y->value))
        goto general;
    double right = ArithK(ip->extra & 0xF, y->value.real, ip->c, ip->magic);
    uint32_t arith = ip->extra >> 4;
    if ((arith == VMARITH_DIV || arith == VMARITH_MOD) && std::fabs(right) < 1e-10)
        goto general;
    double value = Arith(arith, x->value.real, right);
    if (ip->kind == VMOP_LOCAL_LOCALK_ARITH_POP)
    {
        SVariableNode* target = NumberTarget(locals, static_cast<int32_t>(static_cast<uint32_t>(ip->magic)));
        if (target == nullptr)
            goto general;
        g_ArrayIndexError.failed = 0;
        target->value = SValue_MakeReal(value);
        ip += ip->words;
        VM_NEXT();
    }
    g_ArrayIndexError.failed = 0;
    VM_PUSH_REAL(value);
    ip += ip->words;
    VM_NEXT();
}

    // (x op y) op2 z, or x op2 (y op z), of three locals holding numbers, as
    // the ops of the pushes and the two arithmetics would make it, pushed or
    // stored; a divisor near 0 the general way.
#define VM_LOCAL3_ARITH(label, PUSH_KIND, K_KIND, COMPUTE)                                               \
    label:                                                                                               \
    {                                                                                                    \
        SVariableNode* x = locals ? FindLocal(locals, ip->a) : nullptr;                                  \
        SVariableNode* y = locals ? FindLocal(locals, ip->b) : nullptr;                                  \
        SVariableNode* z = locals ? FindLocal(locals, ip->c) : nullptr;                                  \
        if (x == nullptr || y == nullptr || z == nullptr || !SValue_IsReal(&x->value) ||                 \
            !SValue_IsReal(&y->value) || !SValue_IsReal(&z->value))                                      \
            goto general;                                                                                \
        uint32_t first = ip->extra & 0xF, second = (ip->extra >> 4) & 0xF;                               \
        double value;                                                                                    \
        COMPUTE                                                                                          \
        if (ip->kind != PUSH_KIND)                                                                       \
        {                                                                                                \
            SVariableNode* target = NumberTarget(locals, static_cast<int32_t>(static_cast<uint32_t>(ip->magic))); \
            if (target == nullptr)                                                                       \
                goto general;                                                                            \
            if (ip->kind == K_KIND)                                                                      \
                value = ArithK(ip->extra >> 8, value, static_cast<int32_t>(ip->magic >> 32), ip[1].magic); \
            g_ArrayIndexError.failed = 0;                                                                \
            target->value = SValue_MakeReal(value);                                                      \
            ip += ip->words;                                                                             \
            VM_NEXT();                                                                                   \
        }                                                                                                \
        g_ArrayIndexError.failed = 0;                                                                    \
        VM_PUSH_REAL(value);                                                                             \
        ip += ip->words;                                                                                 \
        VM_NEXT();                                                                                       \
    }
#define VM_DIVIDES(arith) ((arith) == VMARITH_DIV || (arith) == VMARITH_MOD)
    VM_LOCAL3_ARITH(local3Arith, VMOP_LOCAL3_ARITH, VMOP_LOCAL3_ACCUM_K, {
        if ((VM_DIVIDES(first) && std::fabs(y->value.real) < 1e-10) ||
            (VM_DIVIDES(second) && std::fabs(z->value.real) < 1e-10))
            goto general;
        value = Arith(second, Arith(first, x->value.real, y->value.real), z->value.real);
    })
    VM_LOCAL3_ARITH(local3RightArith, VMOP_LOCAL3R_ARITH, VMOP_LOCAL3R_ACCUM_K, {
        if (VM_DIVIDES(first) && std::fabs(z->value.real) < 1e-10)
            goto general;
        double inner = Arith(first, y->value.real, z->value.real);
        if (VM_DIVIDES(second) && std::fabs(inner) < 1e-10)
            goto general;
        value = Arith(second, x->value.real, inner);
    })
#undef VM_DIVIDES
#undef VM_LOCAL3_ARITH

localLocalKCompareBranch:
{
    SVariableNode* x = locals ? FindLocal(locals, ip->a) : nullptr;
    SVariableNode* y = locals ? FindLocal(locals, ip->b) : nullptr;
    if (x == nullptr || y == nullptr || !SValue_IsReal(&x->value) || !SValue_IsReal(&y->value))
        goto general;
    double right = ArithK(ip->extra, y->value.real, ip->c, 0);
    g_ArrayIndexError.failed = 0;
    uint32_t test = static_cast<uint32_t>(ip->magic >> 32);
    cond = Compare(test & 0xFF, x->value.real - right) == ((test & 0x100) != 0);
    from = ip;
    ip = cond ? ops + static_cast<uint32_t>(ip->magic) : ip + ip->words;
    goto branched;
}

    // The value below, a local with a constant on its right: (local op k)
    // computed as the local's own op would, then the second arithmetic; a
    // divisor near 0 and anything but two numbers the general way.
localArithKArith:
{
    if (sp - base < 1)
        goto general;
    SVMSlot* left = &slots[sp - 1];
    SVariableNode* node = locals ? FindLocal(locals, ip->a) : nullptr;
    if (node == nullptr || !SValue_IsReal(&node->value) || left->type != VM_TYPE_VALUE || !SValue_IsReal(&left->v))
        goto general;
    double right = ArithK(ip->extra & 0xF, node->value.real, ip->b, ip->magic);
    uint32_t arith = ip->extra >> 4;
    if ((arith == VMARITH_DIV || arith == VMARITH_MOD) && std::fabs(right) < 1e-10)
        goto general;
    g_ArrayIndexError.failed = 0;
    left->v.real = Arith(arith, left->v.real, right);
    ip += ip->words;
    VM_NEXT();
}

    // A loop's step and the branch back after it, to whatever test the
    // loop has.
localStepBranch:
{
    SVariableNode* node = locals ? FindLocal(locals, ip->a) : nullptr;
    if (node == nullptr || !SValue_IsReal(&node->value))
        goto general;
    g_ArrayIndexError.failed = 0;
    node->value = SValue_MakeReal(ArithK(ip->extra, node->value.real, ip->b, ip->magic));
    from = ip + ip->words;  // the branch back
    ip = ops + ip->c;
    goto branched;
}

    // The next instance of a with block branches back into its body, as the
    // general way's branch does; after the last the block ends.
popEnv:
{
    if (sp - base < 1 || slots[sp - 1].type != VM_SLOT_ENV)
        goto general;
    if (Compiled_WithNext(static_cast<SWithIterator*>(slots[sp - 1].env), &run->self))
    {
        from = ip;
        ip = ops + ip->a;
        goto branched;
    }
    ReleaseEnv(&slots[--sp], run);
    ip += ip->words;
    VM_NEXT();
}

popz:
    if (sp - base < 1 || slots[sp - 1].type != static_cast<uint32_t>(ip->b) ||
        (ip->b == VM_TYPE_VALUE && !SValue_IsReal(&slots[sp - 1].v)))
        goto general;
    --sp;
    ip += ip->words;
    VM_NEXT();

    // Calls, returns and the general path each leave through a jump of their
    // own: one shared jump predicts badly.
call:
{
    int32_t argc = ip->b;
    if (argc > CODE_ARGUMENT_COUNT || sp - base < argc)
        goto general;
    const CScript* script = nullptr;
    CCode* code = CallCode(ip, &script);
    if (code != nullptr && run->calls.size() < VM_MAX_CALL_DEPTH)
    {
        // What VM_RESUME would load after the entry, known here: the callee
        // starts at its first op over the slots its arguments left.
        if (!EnterScript(run, script, code, argc, VM_AT(ip) + 8, sp))
            goto general;
        VM_ENTER_CALLEE(code, argc);
    }
    uint32_t otherTypes = 0;
#define VM_CHECK_ARGUMENT(k) otherTypes |= slots[sp - 1 - (k)].type ^ VM_TYPE_VALUE
    VM_UNROLL_16(argc, VM_CHECK_ARGUMENT)
#undef VM_CHECK_ARGUMENT
    if (otherTypes != 0)
        goto general;
    VM_SAVE(VM_AT(ip) + 8, VM_AT(ip));
    if (const SBuiltinFunction* entry = Code_Function_Entry(ip->a);
        entry != nullptr && entry->function != nullptr && !g_Host.trace)
    {
        // A built-in, as CallFunction calls it; the loop's state is loaded
        // again only where the call could have changed it (code decoded
        // again, a debugger step asked for, the stack moved).
        SValue args[CODE_ARGUMENT_COUNT];
        const bool owned = LoadCallArguments(slots, sp, argc, args);
        sp -= argc;
        run->sp = sp;
        const uint32_t stamp = g_VMDecodeStamp;
        SValue result = SValue_MakeReal(0);
        entry->function(&result, run->self, run->other, argc, args);
        if (owned)  // built-ins only read their arguments
            FreeCallArguments(args, argc);
        if (!run->stop && stamp == g_VMDecodeStamp && !g_VMStepPending && run->sp == sp && run->slots == slots)
        {
            slots[sp].type = VM_TYPE_VALUE;
            slots[sp].v = result;
            ++sp;
            ip += ip->words;
            VM_NEXT();
        }
        PushValue(run, result);
    }
    else
        CallFunction(run, ip->a, argc);
    if (run->stop)
        return;
    VM_LOAD();
    VM_NEXT();
}

callSources:
{
    const uint64_t magic = ip->magic;
    const SVMOp* callOp = ip + static_cast<uint8_t>(magic >> 32);
    int32_t count = static_cast<uint8_t>(magic >> 40);
    int32_t argc = callOp->b;
    int32_t stacked = argc - count;
    if (callOp->kind != VMOP_CALL || sp - base < stacked || g_Host.trace)
        goto callSourcesPush;
    // Source j (the first push is the last argument) into target[n - 1 - j]:
    // a real, or with BORROWED a local's text too, lent for a built-in's call
    // (they only read their arguments, and nothing the call runs reaches the
    // caller's locals; an argument slot's text is copied the general way, as
    // code the built-in runs may write the slot).
#define VM_CALL_SOURCE(j, n, target, BORROWED, FAIL)                                          \
    do                                                                                        \
    {                                                                                         \
        uint32_t source = static_cast<uint8_t>(magic >> (8 * (j)));                           \
        const SVMOp* push = ip + (source >> 3);                                               \
        const SValue* from;                                                                   \
        switch (source & 7)                                                                   \
        {                                                                                     \
        case VM_CALL_SOURCE_REAL:                                                             \
        {                                                                                     \
            double real;                                                                      \
            std::memcpy(&real, &push->b, 8);                                                  \
            target[(n) - 1 - (j)] = SValue_MakeReal(real);                                    \
            continue;                                                                         \
        }                                                                                     \
        case VM_CALL_SOURCE_FIELD:                                                            \
            if (run->self == nullptr)                                                         \
                goto FAIL;                                                                    \
            target[(n) - 1 - (j)] = SValue_MakeReal(FieldValue(run->self, push->c));          \
            continue;                                                                         \
        case VM_CALL_SOURCE_ARGUMENT:                                                         \
            from = &callerArguments[push->a];                                                 \
            if (!SValue_IsReal(from))                                                         \
                goto FAIL;                                                                    \
            break;                                                                            \
        default:                                                                              \
        {                                                                                     \
            SVariableNode* node = locals ? FindLocal(locals, push->a) : nullptr;              \
            if (node == nullptr)                                                              \
                goto FAIL;                                                                    \
            from = &node->value;                                                              \
        }                                                                                     \
        }                                                                                     \
        if (SValue_IsReal(from))                                                              \
            target[(n) - 1 - (j)] = SValue_MakeReal(from->real);                              \
        else if (BORROWED && SValue_IsString(from))                                           \
            target[(n) - 1 - (j)] = *from;                                                    \
        else                                                                                  \
            goto FAIL;                                                                        \
    } while (0)
    // Each count apart: the slot each push fills is known.
#define VM_CALL_SOURCES(target, BORROWED, FAIL)                 \
    switch (count)                                              \
    {                                                           \
    case 4:                                                     \
        VM_CALL_SOURCE(0, 4, target, BORROWED, FAIL);           \
        VM_CALL_SOURCE(1, 4, target, BORROWED, FAIL);           \
        VM_CALL_SOURCE(2, 4, target, BORROWED, FAIL);           \
        VM_CALL_SOURCE(3, 4, target, BORROWED, FAIL);           \
        break;                                                  \
    case 3:                                                     \
        VM_CALL_SOURCE(0, 3, target, BORROWED, FAIL);           \
        VM_CALL_SOURCE(1, 3, target, BORROWED, FAIL);           \
        VM_CALL_SOURCE(2, 3, target, BORROWED, FAIL);           \
        break;                                                  \
    case 2:                                                     \
        VM_CALL_SOURCE(0, 2, target, BORROWED, FAIL);           \
        VM_CALL_SOURCE(1, 2, target, BORROWED, FAIL);           \
        break;                                                  \
    default: VM_CALL_SOURCE(0, 1, target, BORROWED, FAIL); break; \
    }
    const SValue* callerArguments = g_Arguments.m_pWindow;
    if ((magic >> 49) & 1)
    {
        // A built-in: its arguments gathered here, the stacked ones after
        // the sources, as the call op would take them.
        const SBuiltinFunction* entry = Code_Function_Entry(callOp->a);
        if (entry == nullptr || entry->function == nullptr)
            goto callSourcesPush;
        SValue args[CODE_ARGUMENT_COUNT];
        uint32_t otherTypes = 0;
        for (int32_t k = 0; k < stacked; ++k)
            otherTypes |= slots[sp - 1 - k].type ^ VM_TYPE_VALUE;
        if (otherTypes != 0)
            goto callSourcesPush;
        VM_CALL_SOURCES(args, true, callSourcesPush)
        const bool owned = stacked > 0 && LoadCallArguments(slots, sp, stacked, args + count);
        if (magic >> 48 & 1)
            g_ArrayIndexError.failed = 0;
        VM_SAVE(VM_AT(callOp) + 8, VM_AT(callOp));
        sp -= stacked;
        run->sp = sp;
        const uint32_t stamp = g_VMDecodeStamp;
        SValue result = SValue_MakeReal(0);
        entry->function(&result, run->self, run->other, argc, args);
        if (owned)
            FreeCallArguments(args + count, stacked);
        if (!run->stop && stamp == g_VMDecodeStamp && !g_VMStepPending && run->sp == sp && run->slots == slots)
        {
            slots[sp].type = VM_TYPE_VALUE;
            slots[sp].v = result;
            ++sp;
            ip = callOp + callOp->words;
            VM_NEXT();
        }
        PushValue(run, result);
        if (run->stop)
            return;
        VM_LOAD();
        VM_NEXT();
    }
    if (run->calls.size() >= VM_MAX_CALL_DEPTH)
        goto callSourcesPush;
    const CScript* script = nullptr;
    CCode* code = CallCode(callOp, &script);
    if (code == nullptr)
        goto callSourcesPush;
    // The arguments pushed before, then the pushes' reals as their own ops
    // would push them.
    SValue* window;
    if (stacked == 0)
    {
        g_Arguments.Open();
        window = g_Arguments.m_pWindow;
    }
    else if ((window = TakeArguments(slots, sp, stacked, count)) == nullptr)
        goto callSourcesPush;
    VM_CALL_SOURCES(window, false, callSourcesUndo)
#undef VM_CALL_SOURCES
#undef VM_CALL_SOURCE
    if (magic >> 48 & 1)
        g_ArrayIndexError.failed = 0;
    EnterFrame(run, script, code, argc, VM_AT(callOp) + 8, sp - stacked);
    VM_ENTER_CALLEE(code, stacked);
}
callSourcesUndo:
    // A source holds no real: the window goes again (the stack still holds
    // what it took) and the push runs as its own op.
    for (SValue& slot : g_Arguments)
        slot = SValue_MakeReal(0);
    g_Arguments.Close();
callSourcesPush:
    switch (ip->magic & 7)
    {
    case VM_CALL_SOURCE_LOCAL: goto pushLocal;
    case VM_CALL_SOURCE_ARGUMENT: goto pushArgument;
    case VM_CALL_SOURCE_FIELD: goto pushBuiltin;
    default: goto pushReal;
    }

    // As the general exit runs it where no script was called and nothing
    // (a with block, a repeat's count) is left to release: the run ends as
    // at the code's end, so a walk goes on with its next instance here.
exitRun:
    if (sp != 0 || !run->calls.empty())
        goto general;
    run->exited = true;
    goto end;

ret:
{
    if (sp - base < 1 || slots[sp - 1].type != VM_TYPE_VALUE || run->calls.empty())
        goto general;
    if (sp - base > 1)
    {
        // What the script left below the value (a repeat's count, a with
        // block) goes first; the value takes the callee's first slot.
        SValue value = VM_LoadValue(&slots[--sp].v);
        run->sp = sp;
        Drop(run, base);
        slots[base].type = VM_TYPE_VALUE;
        slots[base].v = value;
    }
    int32_t pc = LeaveFrame(run);
    // What VM_RESUME would load, known here but for the caller's ops.
    sp = base + 1;
    base = run->base;
    locals = run->locals;
    SVMDecoded* decoded = run->buffer->m_pDecoded;
    if (decoded == nullptr || decoded->epoch != g_VMDecodeEpoch)
        decoded = VM_Decode(run->buffer);
    ops = decoded->ops;
    ip = ops + static_cast<uint32_t>(pc) / 4;
    VM_NEXT();
}

    // A number read from a local or an argument slot, or the general way.
#define VM_READ_LOCAL(value)                                                      \
    do                                                                            \
    {                                                                             \
        SVariableNode* node = locals ? FindLocal(locals, ip->a) : nullptr;        \
        if (node == nullptr || !SValue_IsReal(&node->value))                      \
            goto general;                                                         \
        value = node->value.real;                                                 \
    } while (0)
#define VM_READ_ARGUMENT(value)                          \
    do                                                   \
    {                                                    \
        const SValue* argument = &g_Arguments[ip->a];    \
        if (!SValue_IsReal(argument))                    \
            goto general;                                \
        value = argument->real;                          \
    } while (0)
#define VM_SOURCE_ARITHK(label, READ)                  \
    label:                                             \
    {                                                  \
        double value;                                  \
        READ(value);                                   \
        g_ArrayIndexError.failed = 0;                  \
        VM_PUSH_REAL(ArithK(ip->extra, value, ip->b, ip->magic));  \
        ip += ip->words;                               \
        VM_NEXT();                                     \
    }
#define VM_SOURCE_CMPK_BRANCH(label, READ)                                                 \
    label:                                                                                 \
    {                                                                                      \
        double value;                                                                      \
        READ(value);                                                                       \
        g_ArrayIndexError.failed = 0;                                                      \
        cond = Compare(ip->extra & 0xFF, value - ip->b) == ((ip->extra >> 8) != 0);        \
        from = ip;                                                                         \
        ip = cond ? ops + ip->c : ip + ip->words;                                          \
        goto branched;                                                                     \
    }
    // The flag of the comparison with the constant, for && or ||.
#define VM_SOURCE_CMPK(label, READ)                                \
    label:                                                         \
    {                                                              \
        double value;                                              \
        READ(value);                                               \
        g_ArrayIndexError.failed = 0;                              \
        slots[sp].type = VM_TYPE_BOOL;                             \
        slots[sp].i = Compare(ip->extra, value - ip->b) ? 1 : 0;   \
        ++sp;                                                      \
        ip += ip->words;                                           \
        VM_NEXT();                                                 \
    }
    // A built-in of self that is a field, read in place (the op was fused
    // only for one); without self the push runs the general way.
#define VM_READ_FIELD(value)                                                \
    do                                                                      \
    {                                                                       \
        if (run->self == nullptr)                                           \
            goto general;                                                   \
        value = FieldValue(run->self, ip->a);                               \
    } while (0)
    VM_SOURCE_ARITHK(localArithK, VM_READ_LOCAL)
    VM_SOURCE_ARITHK(argumentArithK, VM_READ_ARGUMENT)
    VM_SOURCE_ARITHK(fieldArithK, VM_READ_FIELD)
    VM_SOURCE_CMPK_BRANCH(localCompareKBranch, VM_READ_LOCAL)
    VM_SOURCE_CMPK_BRANCH(argumentCompareKBranch, VM_READ_ARGUMENT)
    VM_SOURCE_CMPK_BRANCH(fieldCompareKBranch, VM_READ_FIELD)
    VM_SOURCE_CMPK(localCompareK, VM_READ_LOCAL)
    VM_SOURCE_CMPK(fieldCompareK, VM_READ_FIELD)

    // Both flags as their ops would push them, joined as the join's op
    // would, and the branch.
flagsCompareKBranch:
{
    const uint64_t magic = ip->magic;
    const SVMOp* second = ip + static_cast<uint8_t>(magic);
#define VM_READ_FLAG_SOURCE(op, field, out)                                         \
    do                                                                              \
    {                                                                               \
        if (field)                                                                  \
        {                                                                           \
            if (run->self == nullptr)                                               \
                goto general;                                                       \
            out = FieldValue(run->self, (op)->a);                                   \
        }                                                                           \
        else                                                                        \
        {                                                                           \
            SVariableNode* node = locals ? FindLocal(locals, (op)->a) : nullptr;    \
            if (node == nullptr || !SValue_IsReal(&node->value))                    \
                goto general;                                                       \
            out = node->value.real;                                                 \
        }                                                                           \
    } while (0)
    double x, y;
    VM_READ_FLAG_SOURCE(ip, magic & 0x100, x);
    VM_READ_FLAG_SOURCE(second, magic & 0x200, y);
#undef VM_READ_FLAG_SOURCE
    g_ArrayIndexError.failed = 0;
    bool p = Compare(ip->extra, x - ip->b), q = Compare(second->extra, y - second->b);
    const uint32_t opcode = static_cast<uint32_t>(magic >> 16);
    bool result = opcode == VM_AND ? (p && q) : opcode == VM_OR ? (p || q) : (p != q);
    cond = result == ((magic & 0x400) != 0);
    from = ip;
    ip = cond ? ops + ip->c : ip + ip->words;
    goto branched;
}
#undef VM_SOURCE_ARITHK
#undef VM_SOURCE_CMPK_BRANCH
#undef VM_SOURCE_CMPK

    // The value stored to the field c, and on past the pop; an unchanged
    // value of a field that marks a flag is pushed for the pop's own op,
    // which calls the setter.
#define VM_FIELD_STORE_NEXT(value)                   \
    do                                               \
    {                                                \
        g_ArrayIndexError.failed = 0;                \
        if (!StoreField(run->self, ip->c, value))    \
        {                                            \
            VM_PUSH_REAL(value);                     \
            ip += ip->words - 2;                     \
            VM_NEXT();                               \
        }                                            \
        ip += ip->words;                             \
        VM_NEXT();                                   \
    } while (0)
fieldArithKPop:
{
    double value;
    VM_READ_FIELD(value);
    value = ArithK(ip->extra, value, ip->b, ip->magic);
    VM_FIELD_STORE_NEXT(value);
}

    // The step as fieldArithKPop runs it, then the test of the value the
    // field kept (a float) as fieldCompareKBranch reads it.
fieldStepTest:
{
    CInstance* self = run->self;
    if (self == nullptr)
        goto general;
    // The step reads and stores the same float field: what the test reads
    // back is the step rounded to a float.
    char* field = reinterpret_cast<char*>(self) + (ip->a & 0xFFFF);
    float kept;
    std::memcpy(&kept, field, 4);
    const uint32_t extra = ip->extra;
    double value = StepK(VM_STEP_TEST_ARITH(extra), kept, ip->b);
    g_ArrayIndexError.failed = 0;
    if (!StoreField(self, ip->c, value))
    {
        VM_PUSH_REAL(value);
        ip += VM_STEP_TEST_WORDS(extra) - 2;
        VM_NEXT();
    }
    const float stored = static_cast<float>(value);
    const double h = static_cast<double>(stored) - static_cast<int32_t>(ip->magic >> 32);
    const uint32_t opcode = VM_STEP_TEST_OPCODE(extra);
    // Above or below a bound are the tests a step is made for.
    if (opcode == VM_SGT)
        cond = h > Math_Epsilon;
    else if (opcode == VM_SLT)
        cond = h < -Math_Epsilon;
    else
        cond = Compare(opcode, h);
    cond = cond == (VM_STEP_TEST_TAKEN(extra) != 0);
    from = ip;  // its last word is the test's branch
    ip = cond ? ops + static_cast<uint32_t>(ip->magic) : ip + ip->words;
    goto branched;
}

    // As fieldFieldArithPop, the right side a number in a variable of self
    // or a local; anything else the general way.
fieldSourceArithPop:
{
    double left;
    VM_READ_FIELD(left);
    SVariableNode* node;
    if (ip->extra & VM_FIELD_SOURCE_LOCAL)
        node = locals ? FindLocal(locals, ip->b) : nullptr;
    else
        node = SelfNode(run, ip->b, (ip->extra & VM_SELF_UNQUALIFIED) ? -6 : -1);
    if (node == nullptr || !SValue_IsReal(&node->value))
        goto general;
    double value = Arith(ip->extra & VM_ARITH_MASK, left, node->value.real);
    VM_FIELD_STORE_NEXT(value);
}

fieldFieldArithPop:
{
    double left, right;
    VM_READ_FIELD(left);
    right = FieldValue(run->self, ip->b);
    double value = Arith(ip->extra, left, right);
    VM_FIELD_STORE_NEXT(value);
}
#undef VM_FIELD_STORE_NEXT
#undef VM_READ_FIELD

    // A variable of self holding a number, or the push the general way.
#define VM_READ_SELF(node)                                                                            \
    do                                                                                                \
    {                                                                                                 \
        node = SelfNode(run, ip->a, (ip->extra & VM_SELF_UNQUALIFIED) ? -6 : -1);              \
        if (node == nullptr || !SValue_IsReal(&node->value))                                          \
            goto general;                                                                             \
    } while (0)
selfArithK:
{
    SVariableNode* node;
    VM_READ_SELF(node);
    g_ArrayIndexError.failed = 0;
    VM_PUSH_REAL(ArithK(ip->extra & VM_SOURCE_DETAIL, node->value.real, ip->b, ip->magic));
    ip += ip->words;
    VM_NEXT();
}

selfArithKPop:
{
    SVariableNode* node;
    VM_READ_SELF(node);
    double value = ArithK(ip->extra & VM_SOURCE_DETAIL, node->value.real, ip->b, ip->magic);
    bool sameTarget = ip->c == ip->a && ((ip->extra & VM_SELF_UNQUALIFIED) != 0) ==
                                            ((ip->extra & VM_SELF_UNQUALIFIED_C) != 0);
    if (!sameTarget)
        node = SelfNode(run, ip->c, (ip->extra & VM_SELF_UNQUALIFIED_C) ? -6 : -1);
    g_ArrayIndexError.failed = 0;
    if (node == nullptr || SValue_IsArray(&node->value))
    {
        // A new variable or an array: the pop's own op stores it.
        VM_PUSH_REAL(value);
        ip += ip->words - 2;
        VM_NEXT();
    }
    if (!SValue_IsReal(&node->value))
        SValue_Free(&node->value);
    node->value = SValue_MakeReal(value);
    ip += ip->words;
    VM_NEXT();
}

    // The step as selfArithKPop runs it on a number of self's list, then
    // the test as selfCompareKBranch runs it on the same node.
selfStepTest:
{
    SVariableNode* node;
    VM_READ_SELF(node);
    double value = StepK(VM_STEP_TEST_ARITH(ip->extra), node->value.real, ip->b);
    g_ArrayIndexError.failed = 0;
    node->value = SValue_MakeReal(value);
    cond = Compare(VM_STEP_TEST_OPCODE(ip->extra), value - static_cast<int32_t>(ip->magic >> 32)) ==
           (VM_STEP_TEST_TAKEN(ip->extra) != 0);
    from = ip;  // its last word is the test's branch
    ip = cond ? ops + static_cast<uint32_t>(ip->magic) : ip + ip->words;
    goto branched;
}

selfCompareKBranch:
{
    SVariableNode* node;
    VM_READ_SELF(node);
    g_ArrayIndexError.failed = 0;
    cond = Compare(ip->extra & 0xFF, node->value.real - ip->b) == ((ip->extra & 0x100) != 0);
    from = ip;
    ip = cond ? ops + ip->c : ip + ip->words;
    goto branched;
}
#undef VM_READ_SELF

    // As the conv and valueArith run them: the real's whole part as 32 bits,
    // which stays .i when it was made .i first, else gives a real.
localBitK:
{
    double value;
    if (ip->extra & VM_SOURCE_ARGUMENT_A)
        VM_READ_ARGUMENT(value);
    else
        VM_READ_LOCAL(value);
    SVariableNode* target = nullptr;
    if (ip->kind == VMOP_LOCAL_BITK_POP && (locals == nullptr || (target = NumberTarget(locals, ip->c)) == nullptr))
        goto general;
    const uint32_t opcode = ip->extra & 0xFF;
    const int32_t k = ip->b;
    bool isInt = (ip->extra & VM_BITK_INT) != 0;
    int32_t i32 = 0;
    double out = 0;
    if (isInt)
    {
        int32_t v = Real_ToInt32(value);
        i32 = opcode == VM_AND ? (v & k) : opcode == VM_OR ? (v | k) : (v ^ k);
        out = i32;
    }
    else
    {
        out = VM_IntegerOp(opcode, Real_ToInt32(value), k);
    }
    g_ArrayIndexError.failed = 0;
    if (target != nullptr)
        target->value = SValue_MakeReal(out);
    else if (isInt)
    {
        slots[sp].type = VM_TYPE_INT;
        slots[sp].i = i32;
        ++sp;
    }
    else
        VM_PUSH_REAL(out);
    ip += ip->words;
    VM_NEXT();
}

    // As the conv makes a real .i.
localInt:
{
    double value;
    VM_READ_LOCAL(value);
    slots[sp].type = VM_TYPE_INT;
    slots[sp].i = Real_ToInt32(value);
    ++sp;
    ip += ip->extra;
    VM_NEXT();
}

    // As valueArith leaves the flag, then as branchTrue or branchFalse.
flagLogicBranch:
{
    if (sp - base < 2 || slots[sp - 1].type != VM_TYPE_BOOL || slots[sp - 2].type != VM_TYPE_BOOL)
        goto general;
    bool x = (slots[sp - 2].i & 0xFF) != 0, y = (slots[sp - 1].i & 0xFF) != 0;
    const uint32_t opcode = static_cast<uint32_t>(ip->a);
    bool result = opcode == VM_AND ? (x && y) : opcode == VM_OR ? (x || y) : (x != y);
    sp -= 2;
    cond = result == (ip->extra != 0);
    from = ip;
    ip = cond ? ops + ip->c : ip + ip->words;
    goto branched;
}

localArithKPop:
{
    SVariableNode* node = locals ? FindLocal(locals, ip->a) : nullptr;
    if (node == nullptr || !SValue_IsReal(&node->value))
        goto general;
    double value = ArithK(ip->extra, node->value.real, ip->b, ip->magic);
    if (ip->c != ip->a && (node = NumberTarget(locals, ip->c)) == nullptr)
        goto general;
    g_ArrayIndexError.failed = 0;
    node->value = SValue_MakeReal(value);
    ip += ip->words;
    VM_NEXT();
}

arithPopLocal:
{
    if (sp - base < 2)
        goto general;
    SVMSlot* right = &slots[sp - 1];
    SVMSlot* left = right - 1;
    if (right->type != static_cast<uint32_t>(ip->b) || left->type != static_cast<uint32_t>(ip->c))
        goto general;
    double a, b;
    bool isValue = false, leftInt = false, rightInt = false;
    if (!Number(left, &a, &isValue, &leftInt) || !Number(right, &b, &isValue, &rightInt) ||
        ((ip->extra == VMARITH_DIV || ip->extra == VMARITH_MOD) && std::fabs(b) < 1e-10))
        goto general;
    if (locals == nullptr)
        locals = RunLocals(run);
    SVariableNode* node = NumberTarget(locals, ip->a);
    if (node == nullptr)
        goto general;
    g_ArrayIndexError.failed = 0;
    node->value = SValue_MakeReal(Arith(ip->extra, a, b));
    sp -= 2;
    ip += ip->words;
    VM_NEXT();
}

    // Self's variables. Getters and setters may report an error, which
    // names this instruction, and may end the run.
pushBuiltin:
{
    const SBuiltinVariable* entry = g_VMBuiltinEntries[ip->a];
    if (entry == nullptr || entry->getter == nullptr)
        goto general;
    if (entry->field.type != BUILTIN_FIELD_NONE && run->self != nullptr)
    {
        // The getter's read of the field, in place.
        double number = FieldValue(run->self, VM_FieldRead(entry->field));
        g_ArrayIndexError.failed = 0;
        VM_PUSH_REAL(number);
        ip += ip->words;
        VM_NEXT();
    }
    VM_SAVE(VM_AT(ip) + 4 * ip->words, VM_AT(ip));
    SValue value = SValue_MakeReal(0);
    g_ArrayIndexError.failed = 0;
    if (!entry->getter(run->self, -1, &value))
        ReadFailed(ip->b, ip->a, -1);
    slots[sp].type = VM_TYPE_VALUE;
    slots[sp].v = value;
    ++sp;
    if (run->stop)
    {
        run->sp = sp;
        return;
    }
    ip += ip->words;
    VM_NEXT();
}

popBuiltin:
{
    if (sp - base < 1)
        goto general;
    SVMSlot* top = &slots[sp - 1];
    double number;
    bool isValue = false, isInt = false;
    const SBuiltinVariable* entry = g_VMBuiltinEntries[ip->a];
    if (top->type != static_cast<uint32_t>(ip->b) || !Number(top, &number, &isValue, &isInt) || entry == nullptr)
        goto general;
    --sp;
    if (entry->field.set && entry->canSet && entry->setter && run->self != nullptr)
    {
        // The setter's store, in place; an unchanged value of a field that
        // marks a flag calls the setter below.
        if (StoreField(run->self, VM_FieldStore(entry->field), number))
        {
            g_ArrayIndexError.failed = 0;
            ip += ip->words;
            VM_NEXT();
        }
    }
    VM_SAVE(VM_AT(ip) + 4 * ip->words, VM_AT(ip));
    SValue value = SValue_MakeReal(number);
    g_ArrayIndexError.failed = 0;
    WriteDone(entry->canSet && entry->setter && entry->setter(run->self, -1, &value), ip->a);
    if (run->stop)
        return;
    ip += ip->words;
    VM_NEXT();
}

    // Self's own variables and the globals: one node of a variable list.
pushSelf:
pushGlobal:
{
    SVariableNode* node = ip->kind == VMOP_PUSH_GLOBAL ? GlobalNode(ip->a) : SelfNode(run, ip->a, ip->b);
    if (node == nullptr || !SValue_IsReal(&node->value))
        goto general;
    g_ArrayIndexError.failed = 0;
    VM_PUSH_REAL(node->value.real);
    ip += ip->words;
    VM_NEXT();
}

dup:
{
    if (sp - base < 1 || slots[sp - 1].type != static_cast<uint32_t>(ip->b) ||
        (ip->b == static_cast<int32_t>(VM_TYPE_VALUE) && !SValue_IsReal(&slots[sp - 1].v)))
        goto general;
    std::memcpy(static_cast<void*>(&slots[sp]), &slots[sp - 1], sizeof(SVMSlot));
    ++sp;
    ip += ip->words;
    VM_NEXT();
}

countDown:
{
    if (sp - base < 1 || slots[sp - 1].type != VM_TYPE_INT)
        goto general;
    // .i arithmetic wraps
    int32_t left = static_cast<int32_t>(static_cast<uint32_t>(slots[sp - 1].i) - 1u);
    slots[sp - 1].i = left;
    from = ip;
    ip = left != 0 ? ops + ip->a : ip + ip->words;
    goto branched;
}

valueArith:
{
    if (sp - base < 2)
        goto general;
    SVMSlot* right = &slots[sp - 1];
    SVMSlot* left = right - 1;
    if (right->type != static_cast<uint32_t>(ip->b) || left->type != static_cast<uint32_t>(ip->c) ||
        (right->type == VM_TYPE_VALUE && !SValue_IsReal(&right->v)) ||
        (left->type == VM_TYPE_VALUE && !SValue_IsReal(&left->v)))
        goto general;
    uint32_t opcode = static_cast<uint32_t>(ip->a);
    if (left->type == VM_TYPE_INT && right->type == VM_TYPE_INT && opcode != VM_REM && opcode != VM_SHL &&
        opcode != VM_SHR)
    {
        // .i with .i stays .i, as the value operation leaves it
        int32_t x = left->i, y = right->i;
        left->i = opcode == VM_AND ? (x & y) : opcode == VM_OR ? (x | y) : (x ^ y);
        --sp;
        ip += ip->words;
        VM_NEXT();
    }
    if (left->type == VM_TYPE_BOOL && right->type == VM_TYPE_BOOL)
    {
        bool x = (left->i & 0xFF) != 0, y = (right->i & 0xFF) != 0;
        left->i = (opcode == VM_AND ? (x && y) : opcode == VM_OR ? (x || y) : (x != y)) ? 1 : 0;
        --sp;
        ip += ip->words;
        VM_NEXT();
    }
    if (left->type == VM_TYPE_VALUE && right->type == VM_TYPE_INT && opcode != VM_SHL && opcode != VM_SHR &&
        (opcode != VM_REM || right->i != 0))
    {
        // a real and an .i give a real, as the value operation makes it
        left->v.real = VM_IntegerOp(opcode, Real_ToInt32(left->v.real), right->i);
        --sp;
        ip += ip->words;
        VM_NEXT();
    }
    if (ip->a == static_cast<int32_t>(VM_REM))
    {
        int32_t divisor = right->type == VM_TYPE_DOUBLE ? Real_ToInt32(right->d)
                          : right->type == VM_TYPE_INT  ? right->i
                          : right->type == VM_TYPE_LONG ? VM_LongToInt32(right->l)
                                                        : Real_ToInt32(right->v.real);
        if (divisor == 0)
            goto general;  // the general way reports the division by zero
    }
    sp -= VM_DoArith(static_cast<uint32_t>(ip->a), static_cast<uint32_t>(ip->b), static_cast<uint32_t>(ip->c), right);
    ip += ip->words;
    VM_NEXT();
}

valueUnary:
{
    if (sp - base < 1)
        goto general;
    SVMSlot* top = &slots[sp - 1];
    if (top->type != static_cast<uint32_t>(ip->b) || (top->type == VM_TYPE_VALUE && !SValue_IsReal(&top->v)))
        goto general;
    if (ip->a == static_cast<int32_t>(VM_NEG))
        VM_DoNeg(static_cast<uint32_t>(ip->b), top);
    else if (top->type == VM_TYPE_BOOL)
        top->i = (top->i & 0xFF) ? 0 : 1;
    else
        VM_DoNot(static_cast<uint32_t>(ip->b), top);
    ip += ip->words;
    VM_NEXT();
}

    // Object indices and instance ids; the others (self, other, all, ...)
    // and a read that fails the general way, which reports it.
pushTarget:
{
    if (sp - base < 1 || slots[sp - 1].type != VM_TYPE_INT || slots[sp - 1].i < 0)
        goto general;
    int32_t target = slots[sp - 1].i;
    if (const SValue* number = TargetNumber(target, ip->a))
    {
        // A number of an instance named by its id, read in place.
        g_ArrayIndexError.failed = 0;
        slots[sp - 1].type = VM_TYPE_VALUE;
        slots[sp - 1].v.kind = number->kind;
        slots[sp - 1].v.pointer = nullptr;
        slots[sp - 1].v.real = number->real;
        ip += ip->words;
        VM_NEXT();
    }
    if (double field; TargetField(target, ip->a, &field))
    {
        g_ArrayIndexError.failed = 0;
        slots[sp - 1].type = VM_TYPE_VALUE;
        slots[sp - 1].v = SValue_MakeReal(field);
        ip += ip->words;
        VM_NEXT();
    }
    SValue value = SValue_MakeReal(0);
    SArrayIndexError_Clear();
    bool read = Variable_GetOnTarget(target, ip->a, -1, &value);
    slots[sp - 1].type = VM_TYPE_VALUE;
    slots[sp - 1].v = value;
    if (!read)
    {
        // reported where the general way reports it, without a second read
        VM_SAVE(VM_AT(ip + ip->words), VM_AT(ip));
        ReadFailed(target, ip->a, -1);
        if (run->stop)
            return;
        VM_LOAD();
        VM_NEXT();
    }
    ip += ip->words;
    VM_NEXT();
}

popTarget:
{
    if (sp - base < 2 || slots[sp - 1].type != VM_TYPE_INT || slots[sp - 1].i < 0)
        goto general;
    double number;
    bool isValue = false, isInt = false;
    if (slots[sp - 2].type != static_cast<uint32_t>(ip->b) || !Number(&slots[sp - 2], &number, &isValue, &isInt))
        goto general;
    int32_t target = slots[sp - 1].i;
    sp -= 2;
    if (SValue* stored = TargetNumber(target, ip->a))
    {
        // Over a number of an instance named by its id, in place.
        g_ArrayIndexError.failed = 0;
        *stored = SValue_MakeReal(number);
        ip += ip->words;
        VM_NEXT();
    }
    SValue value = SValue_MakeReal(number);
    SArrayIndexError_Clear();
    bool ok = Variable_SetOnTarget(target, ip->a, -1, &value);
    if (!ok || g_ArrayIndexError.failed)
    {
        // reported where the general way reports it
        VM_SAVE(VM_AT(ip + ip->words), VM_AT(ip));
        WriteDone(ok, ip->a);
        if (run->stop)
            return;
        VM_LOAD();
    }
    else
        ip += ip->words;
    VM_NEXT();
}

caseK:
{
    double h;
    if (sp - base < 1 || slots[sp - 1].type != static_cast<uint32_t>(ip->b) || !DifferenceK(&slots[sp - 1], ip->a, &h))
        goto general;
    from = ip;
    ip = Compare(VM_SEQ, h) ? ops + ip->c : ip + ip->words;
    goto branched;
}

popSelf:
popGlobal:
{
    if (sp - base < 1)
        goto general;
    SVMSlot* top = &slots[sp - 1];
    double number;
    bool isValue = false, isInt = false;
    if (top->type != static_cast<uint32_t>(ip->b) || !Number(top, &number, &isValue, &isInt))
        goto general;
    // New variables and arrays the general way.
    SVariableNode* node = ip->kind == VMOP_POP_GLOBAL ? GlobalNode(ip->a) : SelfNode(run, ip->a, ip->c);
    if (node == nullptr || SValue_IsArray(&node->value))
        goto general;
    if (!SValue_IsReal(&node->value))
        SValue_Free(&node->value);
    g_ArrayIndexError.failed = 0;
    node->value = SValue_MakeReal(number);
    --sp;
    ip += ip->words;
    VM_NEXT();
}

    // Two locals or arguments holding numbers, or the general way from the
    // first push.
#define VM_READ_TWO_LOCALS(x, y)                                                                         \
    do                                                                                                   \
    {                                                                                                    \
        if (!SourceReal(locals, ip->a, (ip->extra & VM_SOURCE_ARGUMENT_A) != 0, &x) ||                   \
            !SourceReal(locals, ip->b, (ip->extra & VM_SOURCE_ARGUMENT_B) != 0, &y))                     \
            goto general;                                                                                \
    } while (0)
localLocalArith:
{
    double x, y;
    VM_READ_TWO_LOCALS(x, y);
    uint32_t arith = ip->extra & VM_SOURCE_DETAIL;
    if ((arith == VMARITH_DIV || arith == VMARITH_MOD) && std::fabs(y) < 1e-10)
        goto general;
    g_ArrayIndexError.failed = 0;
    VM_PUSH_REAL(Arith(arith, x, y));
    ip += ip->words;
    VM_NEXT();
}

localLocalArithPop:
{
    double x, y;
    VM_READ_TWO_LOCALS(x, y);
    uint32_t arith = ip->extra & VM_SOURCE_DETAIL;
    if ((arith == VMARITH_DIV || arith == VMARITH_MOD) && std::fabs(y) < 1e-10)
        goto general;
    if (locals == nullptr)
        locals = RunLocals(run);
    SVariableNode* node = NumberTarget(locals, ip->c);
    if (node == nullptr)
        goto general;
    g_ArrayIndexError.failed = 0;
    node->value = SValue_MakeReal(Arith(arith, x, y));
    ip += ip->words;
    VM_NEXT();
}

    // x = x op y with op known: the general form above for anything but
    // two reals.
#define VM_LOCAL_ACCUM(label, OP)                                                                   \
    label:                                                                                          \
    {                                                                                               \
        double y;                                                                                   \
        SVariableNode* node = locals ? FindLocal(locals, ip->a) : nullptr;                          \
        if (node == nullptr || !SValue_IsReal(&node->value) ||                                      \
            !SourceReal(locals, ip->b, (ip->extra & VM_SOURCE_ARGUMENT_B) != 0, &y))                \
            goto localLocalArithPop;                                                                \
        g_ArrayIndexError.failed = 0;                                                               \
        node->value = SValue_MakeReal(node->value.real OP y);                                       \
        ip += ip->words;                                                                            \
        VM_NEXT();                                                                                  \
    }
    VM_LOCAL_ACCUM(localAccumAdd, +)
    VM_LOCAL_ACCUM(localAccumSub, -)
    VM_LOCAL_ACCUM(localAccumMul, *)
#undef VM_LOCAL_ACCUM

    // x = (x op y) op2 k, as the push of x, the arithmetic with y and the
    // constant's arithmetic stored back to x would make it.
localAccumK:
{
    double y;
    SVariableNode* node = locals ? FindLocal(locals, ip->a) : nullptr;
    if (node == nullptr || !SValue_IsReal(&node->value) ||
        !SourceReal(locals, ip->b, (ip->extra & VM_SOURCE_ARGUMENT_B) != 0, &y))
        goto general;
    uint32_t first = ip->extra & 0xF;
    if ((first == VMARITH_DIV || first == VMARITH_MOD) && std::fabs(y) < 1e-10)
        goto general;
    double inner = Arith(first, node->value.real, y);
    g_ArrayIndexError.failed = 0;
    node->value = SValue_MakeReal(ArithK((ip->extra >> 4) & 0xF, inner, ip->c, ip->magic));
    ip += ip->words;
    VM_NEXT();
}

localLocalCompareBranch:
{
    double x, y;
    VM_READ_TWO_LOCALS(x, y);
    g_ArrayIndexError.failed = 0;
    cond = Compare(ip->extra & 0xFF, x - y) == ((ip->extra & 0x100) != 0);
    from = ip;
    ip = cond ? ops + ip->c : ip + ip->words;
    goto branched;
}
#undef VM_READ_TWO_LOCALS

    // The top (a number of type c) with a local on its right: a .v result.
#define VM_ARITH_WITH_LOCAL(out)                                                        \
    do                                                                                  \
    {                                                                                   \
        if (sp - base < 1)                                                              \
            goto general;                                                               \
        SVMSlot* left = &slots[sp - 1];                                                 \
        double a, b;                                                                    \
        bool isValue = false, isInt = false;                                            \
        if (!SourceReal(locals, ip->a, (ip->extra & VM_SOURCE_ARGUMENT_A) != 0, &b) ||  \
            left->type != static_cast<uint32_t>(ip->c) || !Number(left, &a, &isValue, &isInt)) \
            goto general;                                                               \
        uint32_t arith = ip->extra & VM_SOURCE_DETAIL;                                  \
        if ((arith == VMARITH_DIV || arith == VMARITH_MOD) && std::fabs(b) < 1e-10)     \
            goto general;                                                               \
        out = Arith(arith, a, b);                                                       \
    } while (0)
arithLocal:
{
    double out;
    VM_ARITH_WITH_LOCAL(out);
    g_ArrayIndexError.failed = 0;
    slots[sp - 1].type = VM_TYPE_VALUE;
    slots[sp - 1].v = SValue_MakeReal(out);
    ip += ip->words;
    VM_NEXT();
}

arithLocalPop:
{
    double out;
    VM_ARITH_WITH_LOCAL(out);
    if (locals == nullptr)
        locals = RunLocals(run);
    SVariableNode* node = NumberTarget(locals, ip->b);
    if (node == nullptr)
        goto general;
    g_ArrayIndexError.failed = 0;
    node->value = SValue_MakeReal(out);
    --sp;
    ip += ip->words;
    VM_NEXT();
}
    // The value below compared with the result (a .v), and the branch.
arithLocalCompareBranch:
{
    double out;
    VM_ARITH_WITH_LOCAL(out);
    if (sp - base < 2 || slots[sp - 2].type != VM_TYPE_VALUE || !SValue_IsReal(&slots[sp - 2].v))
        goto general;
    g_ArrayIndexError.failed = 0;
    uint32_t test = static_cast<uint32_t>(ip->magic >> 32);
    cond = Compare(test & 0xFF, slots[sp - 2].v.real - out) == ((test & 0x100) != 0);
    sp -= 2;
    from = ip;
    ip = cond ? ops + static_cast<uint32_t>(ip->magic) : ip + ip->words;
    goto branched;
}
#undef VM_ARITH_WITH_LOCAL

    // The value on top compared with a local and a constant's arithmetic
    // (not mod), and the branch.
localArithKCompareBranch:
{
    SVariableNode* node = locals ? FindLocal(locals, ip->a) : nullptr;
    if (sp - base < 1 || node == nullptr || !SValue_IsReal(&node->value) || slots[sp - 1].type != VM_TYPE_VALUE ||
        !SValue_IsReal(&slots[sp - 1].v))
        goto general;
    double right = ArithK(ip->extra, node->value.real, ip->b, 0);
    g_ArrayIndexError.failed = 0;
    uint32_t test = static_cast<uint32_t>(ip->magic >> 32);
    cond = Compare(test & 0xFF, slots[--sp].v.real - right) == ((test & 0x100) != 0);
    from = ip;
    ip = cond ? ops + static_cast<uint32_t>(ip->magic) : ip + ip->words;
    goto branched;
}

    // The value on top compared with (x op k) op2 y, and the branch. The
    // compare-and-branch tail stays written out in each op that keeps its
    // test in magic: one macro for the five changed the code the compiler
    // made for the whole loop, and a nested loop of other ops ran 1.6 times
    // slower.
localArithKLocalCompareBranch:
{
    SVariableNode* node = locals ? FindLocal(locals, ip->a) : nullptr;
    double y;
    if (sp - base < 1 || node == nullptr || !SValue_IsReal(&node->value) || slots[sp - 1].type != VM_TYPE_VALUE ||
        !SValue_IsReal(&slots[sp - 1].v) || !SourceReal(locals, ip->c, (ip->extra & VM_SOURCE_ARGUMENT_B) != 0, &y))
        goto general;
    uint32_t second = (ip->extra >> 4) & 0xF;
    if ((second == VMARITH_DIV || second == VMARITH_MOD) && std::fabs(y) < 1e-10)
        goto general;
    double right = Arith(second, ArithK(ip->extra & 0xF, node->value.real, ip->b, 0), y);
    g_ArrayIndexError.failed = 0;
    uint32_t test = static_cast<uint32_t>(ip->magic >> 32);
    cond = Compare(test & 0xFF, slots[--sp].v.real - right) == ((test & 0x100) != 0);
    from = ip;
    ip = cond ? ops + static_cast<uint32_t>(ip->magic) : ip + ip->words;
    goto branched;
}

    // A local's element, the instance and index on the stack: what the
    // general path does, without taking the words apart. Range errors
    // report as there.
pushArgumentAt:
{
    if (sp - base < 2)
        goto general;
    SVMSlot* index = &slots[sp - 1];
    SVMSlot* instance = index - 1;
    if (index->type != VM_TYPE_INT || instance->type != VM_TYPE_INT || (instance->i != -1 && instance->i != -6) ||
        index->i < 0 || index->i >= g_ArgumentCount || !SValue_IsReal(&g_Arguments[index->i]))
        goto general;
    double value = g_Arguments[index->i].real;
    g_ArrayIndexError.failed = 0;
    --sp;
    instance->type = VM_TYPE_VALUE;
    instance->v = SValue_MakeReal(value);
    ip += ip->words;
    VM_NEXT();
}

pushElement:
{
    if (sp - base < 2)
        goto general;
    SVMSlot* index = &slots[sp - 1];
    SVMSlot* instance = index - 1;
    if (index->type != VM_TYPE_INT || instance->type != VM_TYPE_INT || instance->i != -7)
        goto general;
    SVariableNode* node = locals ? FindLocal(locals, ip->a) : nullptr;
    if (node == nullptr)
        goto general;
    int32_t at = index->i;
    if (at < 0)
        goto general;  // reported there
    if (SValue_IsArray(&node->value) && node->value.array != nullptr)
    {
        // A number inside the array: the read's copy of it, in place.
        SArray* block = node->value.array;
        int32_t row = at / ARRAY_ROW_STRIDE, column = at % ARRAY_ROW_STRIDE;
        if (row < block->rowCount && column < block->rows[row].length &&
            SValue_IsReal(&block->rows[row].values[column]))
        {
            const SValue* element = &block->rows[row].values[column];
            if (block->owner == nullptr)
                block->owner = &node->value;
            g_ArrayIndexError.failed = 0;
            --sp;
            instance->type = VM_TYPE_VALUE;
            instance->v.kind = element->kind;
            instance->v.pointer = nullptr;
            instance->v.real = element->real;
            ip += ip->words;
            VM_NEXT();
        }
    }
    VM_SAVE(VM_AT(ip) + 4 * ip->words, VM_AT(ip));
    SValue value = SValue_MakeReal(0);
    g_ArrayIndexError.failed = 0;
    if (!SValue_GetArrayElement(&value, &node->value, at))
        ReadFailed(-7, ip->a, at);
    --sp;
    instance->type = VM_TYPE_VALUE;
    instance->v = value;
    if (run->stop)
    {
        run->sp = sp;
        return;
    }
    ip += ip->words;
    VM_NEXT();
}

popElement:
{
    if (sp - base < 3)
        goto general;
    SVMSlot* index = &slots[sp - 1];
    SVMSlot* instance = index - 1;
    double number;
    bool isValue = false, isInt = false;
    if (index->type != VM_TYPE_INT || instance->type != VM_TYPE_INT || instance->i != -7 ||
        instance[-1].type != static_cast<uint32_t>(ip->b) || !Number(&instance[-1], &number, &isValue, &isInt))
        goto general;
    int32_t at = index->i;
    if (at < 0)
        goto general;  // reported there
    if (SVariableNode* node = locals ? FindLocal(locals, ip->a) : nullptr;
        node && SValue_IsArray(&node->value) && node->value.array && node->value.array->owner == &node->value)
    {
        // A number over a number or nothing inside an array the local owns:
        // the write's store, in place (growing, sharing and texts go there).
        if (SValue* element =
                SArray_NumberSlot(node->value.array, at / ARRAY_ROW_STRIDE, at % ARRAY_ROW_STRIDE))
        {
            g_ArrayIndexError.failed = 0;
            *element = SValue_MakeReal(number);
            sp -= 3;
            ip += ip->words;
            VM_NEXT();
        }
    }
    sp -= 3;
    VM_SAVE(VM_AT(ip) + 4 * ip->words, VM_AT(ip));
    if (locals == nullptr)
        locals = RunLocals(run);
    SValue value = SValue_MakeReal(number);
    g_ArrayIndexError.failed = 0;
    SValue_SetArrayElement(&locals->FindOrAdd(ip->a)->value, &value, at);
    WriteDone(true, ip->a);
    if (run->stop)
        return;
    ip += ip->words;
    VM_NEXT();
}

    // A local's element at indices read from locals, arguments or
    // constants, as the ops of the index and the element op would make and
    // use them. Anything else runs its instance's push here, and the
    // index's and element's own ops after it (the general way's round trip
    // for the push alone cost a growing array's fill a sixth more).
elementApart:
    slots[sp].type = VM_TYPE_INT;
    slots[sp].i = -7;
    ++sp;
    ++ip;
    VM_NEXT();

localElement:
{
    const SValue* element = ElementRead(ip, locals);
    if (element == nullptr)
        goto elementApart;
    g_ArrayIndexError.failed = 0;
    VM_PUSH_REAL(element->real);
    ip += ip->words;
    VM_NEXT();
}

localElementPop:
{
    const SValue* element = ElementRead(ip, locals);
    if (element == nullptr)
        goto elementApart;
    double number = element->real;
    SVariableNode* target = NumberTarget(locals, static_cast<int32_t>(static_cast<uint32_t>(ip->magic)));
    if (target == nullptr)
        goto elementApart;
    g_ArrayIndexError.failed = 0;
    target->value = SValue_MakeReal(number);
    ip += ip->words;
    VM_NEXT();
}

localElementCompareBranch:
{
    if (sp - base < 1 || slots[sp - 1].type != VM_TYPE_VALUE || !SValue_IsReal(&slots[sp - 1].v))
        goto elementApart;
    const SValue* element = ElementRead(ip, locals);
    if (element == nullptr)
        goto elementApart;
    g_ArrayIndexError.failed = 0;
    uint32_t test = static_cast<uint32_t>(ip->magic >> 32);
    cond = Compare(test & 0xFF, slots[--sp].v.real - element->real) == ((test & 0x100) != 0);
    from = ip;
    ip = cond ? ops + static_cast<uint32_t>(ip->magic) : ip + ip->words;
    goto branched;
}

localCompareBranch:
{
    const SValue* right = SourceValue(locals, ip->a, (ip->extra & VM_SOURCE_ARGUMENT_A) != 0);
    if (right == nullptr)
        goto general;
    if (sp - base < 1 || slots[sp - 1].type != VM_TYPE_VALUE || !SValue_IsReal(&slots[sp - 1].v) ||
        !SValue_IsReal(right))
    {
        // Texts compared and the like: the push as its own op does it (a
        // number, or a local's text copied), then the comparison's own op.
        bool text = SValue_IsString(right) && !(ip->extra & VM_SOURCE_ARGUMENT_A);
        if (!SValue_IsReal(right) && !text)
            goto general;
        g_ArrayIndexError.failed = 0;
        if (text)
        {
            slots[sp].type = VM_TYPE_VALUE;
            slots[sp].v.kind = right->kind;
            slots[sp].v.str = VM_StrDup(right->str);
            slots[sp].v.real = 0.0;
            ++sp;
        }
        else
            VM_PUSH_REAL(right->real);
        ip += 2;  // the push's words
        VM_NEXT();
    }
    g_ArrayIndexError.failed = 0;
    cond = Compare(ip->extra & 0xFF, slots[--sp].v.real - right->real) == ((ip->extra & 0x100) != 0);
    from = ip;
    ip = cond ? ops + ip->c : ip + ip->words;
    goto branched;
}

localElementStore:
{
    if (sp - base < 1)
        goto elementApart;
    SVMSlot* top = &slots[sp - 1];
    double number;
    bool isValue = false, isInt = false;
    if (top->type != VM_ELEMENT_T2(ip->extra) || !Number(top, &number, &isValue, &isInt))
        goto elementApart;
    int32_t row, column;
    if (!ElementAt(ip, locals, &row, &column))
        goto elementApart;
    if (SVariableNode* node = FindLocal(locals, ip->a);
        node && SValue_IsArray(&node->value) && node->value.array && node->value.array->owner == &node->value)
    {
        if (SValue* element = SArray_NumberSlot(node->value.array, row, column))
        {
            g_ArrayIndexError.failed = 0;
            *element = SValue_MakeReal(number);
            --sp;
            ip += ip->words;
            VM_NEXT();
        }
    }
    // Growing, sharing and texts: the element op's own write, which reports
    // at the pop's instruction (the last, of two words).
    --sp;
    VM_SAVE(VM_AT(ip) + 4 * ip->words, VM_AT(ip + ip->words - 2));
    SValue value = SValue_MakeReal(number);
    g_ArrayIndexError.failed = 0;
    SValue_SetArrayElement(&locals->FindOrAdd(ip->a)->value, &value, row * ARRAY_ROW_STRIDE + column);
    WriteDone(true, ip->a);
    if (run->stop)
        return;
    ip += ip->words;
    VM_NEXT();
}

    // A local's number stored in place as the element op would store it;
    // else the push of the number, and the element op's own run.
localToElement:
{
    SVariableNode* from = locals ? FindLocal(locals, static_cast<int32_t>(static_cast<uint32_t>(ip->magic))) : nullptr;
    if (from == nullptr || !SValue_IsReal(&from->value))
        goto general;
    double number = from->value.real;
    int32_t row, column;
    if (ElementAt(ip, locals, &row, &column))
    {
        SVariableNode* node = FindLocal(locals, ip->a);
        if (node && SValue_IsArray(&node->value) && node->value.array && node->value.array->owner == &node->value)
        {
            if (SValue* element = SArray_NumberSlot(node->value.array, row, column))
            {
                g_ArrayIndexError.failed = 0;
                *element = SValue_MakeReal(number);
                ip += ip->words;
                VM_NEXT();
            }
        }
    }
    g_ArrayIndexError.failed = 0;
    VM_PUSH_REAL(number);
    ip += 2;  // the push's words
    VM_NEXT();
}

pushText:
    slots[sp].type = VM_TYPE_STRING;
    slots[sp].s = VM_StrDup(run->buffer->m_ppTexts[ip->a]);
    ++sp;
    ip += ip->words;
    VM_NEXT();

    // Two texts (each a text slot or a .v holding one) of the op's types:
    // the left one grows in place; a .v side makes a .v.
addText:
{
    if (sp - base < 2)
        goto general;
    SVMSlot* right = &slots[sp - 1];
    SVMSlot* left = right - 1;
    if (right->type != static_cast<uint32_t>(ip->b) || left->type != static_cast<uint32_t>(ip->c))
        goto general;
    char* leftText;
    char* rightText;
    if (left->type == VM_TYPE_STRING)
        leftText = left->s;
    else if (left->type == VM_TYPE_VALUE && SValue_IsString(&left->v))
        leftText = left->v.str;
    else
        goto general;
    if (right->type == VM_TYPE_STRING)
        rightText = right->s;
    else if (right->type == VM_TYPE_VALUE && SValue_IsString(&right->v))
        rightText = right->v.str;
    else
        goto general;
    char* joined = VM_AppendText(leftText, rightText);
    MEM_FREE(rightText);
    if (left->type == VM_TYPE_VALUE || right->type == VM_TYPE_VALUE)
    {
        left->type = VM_TYPE_VALUE;
        left->v = SValue_MakeStringOwned(joined);
    }
    else
        left->s = joined;
    --sp;
    ip += ip->words;
    VM_NEXT();
}

pushTextValue:
    slots[sp].type = VM_TYPE_VALUE;
    slots[sp].v = SValue_MakeStringOwned(VM_StrDup(run->buffer->m_ppTexts[ip->a]));
    ++sp;
    ip += ip->words;
    VM_NEXT();

concatText:
{
    if (sp - base < 1)
        goto general;
    SVMSlot* left = &slots[sp - 1];
    if (left->type != VM_TYPE_VALUE || !SValue_IsString(&left->v))
        goto general;
    left->v = SValue_MakeStringOwned(VM_AppendText(left->v.str, run->buffer->m_ppTexts[ip->a]));
    ip += ip->words;
    VM_NEXT();
}

    // The built-in reads the local's text in place; the other arguments are
    // freed after it as a call frees them. A number is pushed for the call's
    // own op; anything else, or arguments that do not fit, the general way.
localCallBuiltin:
{
    SVariableNode* node = locals ? FindLocal(locals, ip->a) : nullptr;
    if (node == nullptr)
        goto general;
    if (SValue_IsReal(&node->value))
    {
        g_ArrayIndexError.failed = 0;
        VM_PUSH_REAL(node->value.real);
        ip += ip->extra;
        VM_NEXT();
    }
    int32_t argc = ip->c;
    SBuiltinFunction* entry = Code_Function_Entry(ip->b);
    if (!SValue_IsString(&node->value) || argc > CODE_ARGUMENT_COUNT || sp - base < argc - 1 || entry == nullptr ||
        entry->function == nullptr || g_Host.trace)
        goto general;
    SValue args[CODE_ARGUMENT_COUNT];
    for (int32_t k = 1; k < argc; ++k)
    {
        if (slots[sp - k].type != VM_TYPE_VALUE)
            goto general;
        args[k] = VM_LoadValue(&slots[sp - k].v);
    }
    args[0] = node->value;
    const SVMOp* callOp = ip + ip->extra;
    sp -= argc - 1;
    VM_SAVE(VM_AT(callOp) + 4 * callOp->words, VM_AT(callOp));
    g_ArrayIndexError.failed = 0;
    SValue result = SValue_MakeReal(0);
    entry->function(&result, run->self, run->other, argc, args);
    for (int32_t k = 1; k < argc; ++k)
        SValue_Free(&args[k]);
    PushValue(run, result);
    if (run->stop)
        return;
    VM_LOAD();
    VM_NEXT();
}

general:
{
    run->eachQuick = false;
    int32_t at = VM_AT(ip);
    const uint8_t* code = run->buffer->m_pData;
    uint32_t word;
    std::memcpy(&word, code + at, 4);
    VM_SAVE(at + VM_InstructionSize(code, at), at);
    if (!Step(run, word, code + at + 4))
        return;
    VM_LOAD();
    VM_NEXT();
}
#undef VM_LOAD
#undef VM_RESUME
#undef VM_SAVE
#undef VM_AT
#undef VM_EACH_TAKE
#undef VM_NEXT
#undef VM_PUSH_REAL
#undef VM_ENTER_CALLEE
#undef VM_READ_LOCAL
#undef VM_READ_ARGUMENT
}
// ---- what the error report reads of the running code ----
// Texts of one reported frame, kept until the next report of that frame.
struct SFrameTexts
{
    std::string scriptName;
    std::string lineText;
};
struct SErrorView
{
    SFrameTexts running;
    SFrameTexts caller;
};
SErrorView g_ErrorView;

void FillFrame(SErrorFrame* out, const char* name, VMBuffer* code, VMBuffer* debug, const char* source,
               int32_t offset, SFrameTexts* keep)
{
    *out = SErrorFrame{};
    out->name = name;
    out->hasCode = code != nullptr;
    const SVMDebugInfo* record = VM_FindDebugInfo(debug, offset);
    out->hasDebugInfo = record != nullptr;
    if (record == nullptr)
        return;
    char* file = nullptr;
    out->line = VM_SourceLine(record, source, &file);
    if (file)
    {
        keep->scriptName = file;
        std::free(file);
        out->scriptName = keep->scriptName.c_str();
    }
    keep->lineText = VM_SourceLineText(record, source);
    out->lineText = keep->lineText.c_str();
}

bool ErrorFrame(SErrorFrame* frame, int32_t* callDepth)
{
    SVMRun* run = g_pRun;
    if (run == nullptr)
        return false;
    FillFrame(frame, RunName(run), run->buffer, RunDebug(run), RunSource(run), run->at, &g_ErrorView.running);
    *callDepth = run->calls.size();
    return true;
}

bool ErrorCaller(int32_t level, SErrorFrame* frame)
{
    SVMRun* run = g_pRun;
    if (run == nullptr || level < 0 || level >= run->calls.size())
        return false;
    const SCallFrame& call = run->calls[run->calls.size() - 1 - level];
    // The record of the call instruction, which ends just before the return pc.
    const CCode* script = call.script;
    if (script)
        FillFrame(frame, script->m_pName, script->m_pCode, script->m_pDebugInfo, script->m_pVMText, call.returnPc - 1,
                  &g_ErrorView.caller);
    else
        FillFrame(frame, run->ownName, run->ownBuffer, run->ownDebug, run->ownSource, call.returnPc - 1,
                  &g_ErrorView.caller);
    return true;
}

CVariableList* ErrorLocals()
{
    return g_pRun ? g_pRun->locals : nullptr;
}

void InstallErrorHooks()
{
    SErrorContextHooks& hooks = Code_Error_Hooks();
    if (hooks.vmFrame == nullptr)
        hooks.vmFrame = ErrorFrame;
    if (hooks.vmCaller == nullptr)
        hooks.vmCaller = ErrorCaller;
    if (hooks.vmLocals == nullptr)
        hooks.vmLocals = ErrorLocals;
}
}  // namespace

SVMHost& VM_Host()
{
    return g_Host;
}

void VM_StopRun()
{
    if (g_pRun)
        g_pRun->stop = true;
}

void VM_SetEvaluating(bool evaluating)
{
    g_Evaluating = evaluating;
}

bool VM_IsEvaluating()
{
    return g_Evaluating;
}

void VM_Init()
{
    VM_InitBreakpoints();
}

void VM_Error(const char* format, ...)
{
    char message[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    if (g_Evaluating)
    {
        g_ErrorOccurred = true;
        g_CompileErrorOccurred = true;
        if (g_pRun)
            g_pRun->stop = true;
        return;
    }
    Code_Error_FatalExit(message);
}

CVariableList* VM_AllocLocals()
{
    SLocalsPool& pool = g_LocalsPool;
    if (pool.inUse == pool.count)
    {
        if (pool.count == pool.capacity)
        {
            pool.capacity = pool.capacity ? 2 * pool.capacity : 16;
            pool.lists = static_cast<CVariableList**>(MEM_REALLOC(pool.lists, sizeof(CVariableList*) * pool.capacity));
        }
        pool.lists[pool.count++] = new CVariableList();
    }
    CVariableList* list = pool.lists[pool.inUse++];
    if (list->First())
        list->Clear();
    return list;
}

void VM_FreeLocals()
{
    if (g_LocalsPool.inUse > 0)
    {
        CVariableList* list = g_LocalsPool.lists[--g_LocalsPool.inUse];
        if (list->First())
            list->Clear();
    }
}

void VM_ReleaseLocalsPool()
{
    g_RunStorage.Release();
    SLocalsPool& pool = g_LocalsPool;
    for (int32_t i = 0; i < pool.count; ++i)
        delete pool.lists[i];
    MEM_FREE(pool.lists);
    pool.lists = nullptr;
    pool.capacity = pool.count = pool.inUse = 0;
}

SLocalsPool::~SLocalsPool()
{
    VM_ReleaseLocalsPool();
}

int32_t VM_Verify(VMBuffer* code)
{
    if (code->m_Verified != 0)
        return code->m_Verified > 0 ? -1 : code->m_BadOffset;
    int32_t size = code->m_Size;
    const uint8_t* bytes = code->m_pData;
    std::vector<uint8_t> starts(static_cast<size_t>(size) + 1, 0);
    int32_t bad = -1;
    int32_t at = 0;
    while (at < size && bad < 0)
    {
        if (size - at < 4)
        {
            bad = at;
            break;
        }
        starts[at] = 1;
        uint32_t word;
        std::memcpy(&word, bytes + at, 4);
        uint32_t opcode = VM_Opcode(word);
        int32_t length = VM_WordInstructionSize(word);
        if (size - at < length)
            bad = at;
        else if (opcode == VM_CALL && (word & 0xFFFF) > CODE_ARGUMENT_COUNT)
            bad = at;
        else if (opcode == VM_PUSH && VM_Type1(word) == VM_TYPE_STRING)
        {
            int32_t index;
            std::memcpy(&index, bytes + at + 4, 4);
            if (index < 0 || index >= code->m_TextCount)
                bad = at;
        }
        at += length;
    }
    starts[size] = 1;
    for (at = 0; bad < 0 && at < size;)
    {
        uint32_t word;
        std::memcpy(&word, bytes + at, 4);
        uint32_t opcode = VM_Opcode(word);
        int32_t length = VM_WordInstructionSize(word);
        bool leave = opcode == VM_POPENV && (word & 0xFFFFFF) == (VM_POPENV_LEAVE << 16);
        if (VM_IsBranch(opcode) && !leave && opcode != VM_BREAK)
        {
            int64_t target = at + 4 * static_cast<int64_t>(VM_BranchOffset(word));
            if (target < 0 || target > size || !starts[target])
                bad = at;
        }
        at += length;
    }
    code->m_Verified = bad < 0 ? 1 : -1;
    code->m_BadOffset = bad;
    return bad;
}

namespace
{
// A run takes the slot block and call records its nesting level kept from
// the last run, and gives them back when it ends (the oversized ones go).
void TakeStorage(SVMRun* run, SRunStorage* storage)
{
    if (storage->slots == nullptr)
    {
        storage->capacity = kBlockSlots;
        storage->slots = static_cast<SVMSlot*>(MEM_ALLOC_NOCLEAR(sizeof(SVMSlot) * storage->capacity));
    }
    run->capacity = storage->capacity;
    run->slots = storage->slots;
    run->calls.Adopt(storage->frames, storage->frameCapacity);
}

void GiveBackStorage(SVMRun* run, SRunStorage* storage)
{
    storage->slots = run->slots;
    storage->capacity = run->capacity;
    if (storage->capacity > kKeptSlots)
    {
        MEM_FREE(storage->slots);
        storage->slots = nullptr;
    }
    storage->frames = run->calls.Release(&storage->frameCapacity);
    if (storage->frameCapacity > kKeptFrames)
    {
        delete[] storage->frames;
        storage->frames = nullptr;
    }
}
}  // namespace

void VM_ExecEach(const char* name, VMBuffer* code, VMBuffer* debug, const char* source, SExecEach* each)
{
    // What would end every one of the runs before it starts ends each of
    // them alone, as VM_Exec says it.
    bool unverified = code != nullptr && code->m_pData != nullptr && code->m_Verified <= 0 && VM_Verify(code) >= 0;
    if (code == nullptr || code->m_pData == nullptr || unverified || g_Host.trace ||
        g_NestedRuns >= VM_MAX_NESTED_RUNS)
    {
        while (CInstance* self = Code_NextOfEach(each))
        {
            g_CompileErrorOccurred = false;
            VM_Exec(name, self, self, code, nullptr, debug, source);
        }
        return;
    }
    InstallErrorHooks();
    VM_DecodeCheckEpoch();
    SVMDecoded* decoded = code->m_pDecoded;
    if (decoded == nullptr || decoded->epoch != g_VMDecodeEpoch)
        decoded = VM_Decode(code);
    for (int32_t i = 0; i < decoded->count; ++i)
    {
        uint8_t kind = decoded->ops[i].kind;
        if (kind == VMOP_PUSH_SELF || kind == VMOP_SELF_ARITHK || kind == VMOP_SELF_ARITHK_POP ||
            kind == VMOP_SELF_CMPK_BRANCH || kind == VMOP_SELF_STEP_TEST)
        {
            each->selfVariable = decoded->ops[i].a;
            break;
        }
    }
    SVMRun run{};
    run.ownBuffer = code;
    run.ownDebug = debug;
    run.ownSource = source;
    run.ownName = name;
    run.variablesAt = Variable_Host().variablesAt;
    run.each = each;
    ++g_NestedRuns;
    run.eachArgumentCount = g_ArgumentCount;
    run.eachDecodeStamp = g_VMDecodeStamp - 1;
    SVMRun* outer = g_pRun;
    g_pRun = &run;
    SRunStorage& storage = g_RunStorage.levels[g_NestedRuns - 1];
    TakeStorage(&run, &storage);
    while (!run.eachDone)
    {
        CInstance* self = Code_NextOfEach(each);
        if (self == nullptr)
            break;
        g_CompileErrorOccurred = false;
        run.self = self;
        run.other = self;
        SwitchTo(&run, nullptr);
        run.pc = run.at = run.sp = run.base = 0;
        run.locals = nullptr;
        run.stop = run.exited = run.eachQuick = false;
        VM_DecodeCheckEpoch();

        Execute(&run);

        while (!run.calls.empty())
            Return(&run, SValue_MakeReal(0));
        g_ArgumentCount = run.eachArgumentCount;
        Drop(&run, 0);
        if (run.locals)
            VM_FreeLocals();
        run.locals = nullptr;
    }
    GiveBackStorage(&run, &storage);
    g_pRun = outer;
    --g_NestedRuns;
}

void VM_Exec(const char* name, CInstance* self, CInstance* other, VMBuffer* code, SValue* result, VMBuffer* debug,
             const char* source)
{
    if (code == nullptr || code->m_pData == nullptr)
        return;
    if (code->m_Verified <= 0 && VM_Verify(code) >= 0)
    {
        VM_Error("Malformed bytecode at offset %d in %s", code->m_BadOffset, name ? name : "");
        return;
    }
    InstallErrorHooks();
    if (g_Host.trace)
        DebugConsole->Output("script = %s\n", name ? name : "");
    SVMRun run{};
    run.ownBuffer = code;
    run.ownDebug = debug;
    run.ownSource = source;
    run.ownName = name;
    run.variablesAt = Variable_Host().variablesAt;
    run.self = self;
    run.other = other;
    SwitchTo(&run, nullptr);
    if (g_NestedRuns >= VM_MAX_NESTED_RUNS)
    {
        StackOverflow(&run);
        return;
    }
    ++g_NestedRuns;
    int32_t savedCount = g_ArgumentCount;
    SVMRun* outer = g_pRun;
    g_pRun = &run;
    SRunStorage& storage = g_RunStorage.levels[g_NestedRuns - 1];
    TakeStorage(&run, &storage);
    run.locals = nullptr;
    VM_DecodeCheckEpoch();

    Execute(&run);

    // An error or an overflow may leave script calls open: unwind them.
    while (!run.calls.empty())
        Return(&run, SValue_MakeReal(0));
    g_ArgumentCount = savedCount;
    if (result && run.sp > 0 && !run.exited && !run.stop && run.slots[run.sp - 1].type == VM_TYPE_VALUE)
    {
        SValue_Free(result);
        *result = run.slots[--run.sp].v;
    }
    Drop(&run, 0);
    GiveBackStorage(&run, &storage);
    if (run.locals)
        VM_FreeLocals();
    g_pRun = outer;
    --g_NestedRuns;
}
