// The VM's general step: one instruction from the code's own words on the
// run's state (pushes, pops, calls, with blocks, breakpoints and debugger
// steps), which the loop falls back to for any form it does not run itself.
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
#include "core/Memory/Memory_Share.h"
#include "core/Variable/CVariableList.h"
#include "core/Variable/Code_Variable.h"
#include "platform/dialogs/Dialogs.h"
#include "script/Bytecode/Bytecode.h"
#include "script/Code/CCode.h"
#include "script/Compiled/Compiled.h"
#include "script/Exec/Code_Execute.h"
#include "script/Extension/Extension_Main.h"
#include "script/Script/Script_Main.h"
#include "script/VM/Exec/VM_Internal.h"
#include "script/VM/VM.h"
#include "script/VM/Exec/VM_Run.h"

namespace vm
{
// Only raises the flag: Step returns false once stop is set, so the instruction in hand still runs
// to its end and must leave the stack in order.
void StackOverflow(SVMRun* run)
{
    Dialog_MessageBox(RunName(run) ? RunName(run) : "", "Stack overflow...", 0);
    run->stop = true;
}

// Negative instance numbers pick a scope: -1 is self, -2 other, -5 global, -7 the run's locals,
// while -6 tries a defined global first and then self. Whatever else is above -7, object and
// instance numbers included, goes to Variable_GetOnTarget. False means the read failed; the caller
// must set *value beforehand, because some paths return without writing it.
bool ReadVariable(SVMRun* run, int32_t instance, int32_t id, int32_t index, SValue* value)
{
    switch (instance)
    {
    case -7:
    {
        // A run may have no locals yet, and a read does not make them: a missing list, slot or
        // local all come out as a failed read.
        int32_t slot = run->locals ? VM_LocalSlot(RunDecoded(run), id) : -1;
        SVMLocal* local = slot >= 0 ? FindLocal(run->locals, slot) : nullptr;
        if (local == nullptr)
            return false;
        // ReadFailed chooses its message by this flag, so one left over from an earlier access
        // would report the wrong range.
        g_ArrayIndexError.failed = 0;
        return SValue_GetArrayElement(value, &local->value, index);
    }
    // Succeeds without touching *value, so Push delivers the 0 it prepared.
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

// Uses the same scope numbers as ReadVariable, but a local is obtained through LocalForWrite
// instead of failing when it is absent. The value stays the caller's: Pop frees it after the
// write, whatever is returned.
bool WriteVariable(SVMRun* run, int32_t instance, int32_t id, int32_t index, SValue* value)
{
    switch (instance)
    {
    case -7:
    {
        int32_t slot = VM_LocalSlot(RunDecoded(run), id);
        if (slot < 0)
        {
            // Every id the code names has a slot; no other code writes here.
            VM_Error("Malformed bytecode at offset %d: local %d has no slot", run->at, id);
            run->stop = true;
            // True although nothing was stored, since the error is already reported and the run
            // stopped.
            return true;
        }
        SVMLocal* local = LocalForWrite(RunLocals(run), slot);
        g_ArrayIndexError.failed = 0;
        SValue_SetArrayElement(&local->value, value, index);
        return true;
    }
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

// Takes the parts of a variable reference off the stack, index first and then instance, so code
// must push them the other way round. Either part may be absent: the index when the reference has
// none, the instance when it is built into the instruction. On false some slots may already be
// popped, so callers must give up on the instruction.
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
    // A set VM_REF_INSTANCE_ID moves the immediate into the instance id range: 5 becomes 100005
    // with the flag and stays 5 without it. Scope numbers such as -1 therefore come without the
    // flag.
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

// Reports only and leaves run->stop alone, so a failed read still yields a value and the code goes
// on. The longer message applies when the array access itself recorded an index out of range.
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

void Push(SVMRun* run, uint32_t word, const uint8_t* operand)
{
    uint32_t t1 = VM_Type1(word);
    // The slot above the top does not count until sp grows at the end, so an early return leaves
    // no half-written slot on the stack.
    SVMSlot* slot = &run->slots[run->sp];
    switch (t1)
    {
    case VM_TYPE_DOUBLE:
        slot->type = t1;
        // Operands are copied out with memcpy because the code's bytes need not be aligned for an
        // 8-byte type.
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
        // ReferenceParts may have popped up to two slots, so the slot pointer taken at the top can
        // be out of place; PushValue goes by the current sp.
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

// Stores a stack value in a variable, in two layouts. With a first type of VM_TYPE_VALUE the index
// and instance lie above the value and come off first; with VM_TYPE_INT the value itself is on top
// and they lie beneath it.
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
        // Lowered only after TakeValue succeeds; on failure the slot is still on the stack and
        // stays the run's to clean up.
        --run->sp;
    }
    else if (t1 == VM_TYPE_INT)
    {
        if (!Expect(run, 0, t2))
            return;
        // The value has to leave the stack before the parts below it can be reached. From here the
        // run no longer covers it, so the failure path releases it by hand.
        SVMSlot saved = run->slots[--run->sp];
        if (!ReferenceParts(run, reference, VM_Immediate(word), &instance, &index) || !TakeValue(&saved, &value))
        {
            VM_ReleaseSlot(&saved);
            // ReferenceParts may have reported and stopped already; this avoids a second message
            // for the same fault.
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

// The low 16 bits plus one give n, which means two things. For plain types the top n slots are
// repeated as a block: with n = 2, a b becomes a b a b. For values and strings the top slot alone
// is copied n times: with n = 2, s becomes s s s.
void Dup(SVMRun* run, uint32_t word)
{
    uint32_t t1 = VM_Type1(word);
    int32_t n = static_cast<int32_t>(word & 0xFFFF) + 1;
    if (t1 > VM_TYPE_STRING)
        return;
    bool block = t1 != VM_TYPE_VALUE && t1 != VM_TYPE_STRING;
    int32_t take = block ? n : 1;
    // The whole block must be of the stated type, because the raw copy below would otherwise
    // duplicate a string, value or with iterator without a hold of its own.
    for (int32_t k = 0; k < take; ++k)
        if (!Expect(run, k, t1))
            return;
    if (!Reserve(run, n))
        return;
    // Taken after Reserve, as an earlier pointer would dangle if the slots were moved to make
    // room.
    SVMSlot* top = &run->slots[run->sp - 1];
    if (block)
    {
        // Source and target touch but never overlap: the source ends at top and the target starts
        // at top + 1, each n slots long.
        std::memcpy(top + 1, top + 1 - n, sizeof(SVMSlot) * n);
        run->sp += n;
        return;
    }
    for (int32_t k = 0; k < n; ++k)
    {
        SVMSlot* copy = &run->slots[run->sp++];
        copy->type = t1;
        if (t1 == VM_TYPE_STRING)
            copy->s = Memory_HoldText(top->s);
        else
        {
            // The slot above the stack holds stale bytes, so it is made a valid number before
            // SValue_Copy gets it as a target.
            copy->v = SValue_MakeReal(0);
            SValue_Copy(&copy->v, &top->v);
        }
    }
}

// Checks the count and types of the arguments, which CallFunction then takes for granted.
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
    // The limit is the size of the args array in CallFunction, which a larger count would overrun.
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

// The id's range picks the kind of function: script ids start at FUNCTION_SCRIPT_BASE, extension
// ids at FUNCTION_EXTENSION_BASE, and the rest are looked up as built-ins. FUNCTION_SCRIPT_BASE +
// 3 is thus script 3. A script with bytecode is entered by switching the run's state, with its
// result arriving later through Return; other calls finish here and replace their argc slots with
// one result.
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
            // The current pc and sp go in as the caller's place, so this must come before both are
            // reset for the script.
            EnterScript(run, script, code, argc, run->pc, run->sp);
            run->sp = run->base;
            run->pc = 0;
            return;
        }
        // Falls through on purpose: the arguments are still taken off and 0 is pushed, while the
        // set stop flag keeps Script_Execute from running.
        StackOverflow(run);
    }
    SValue args[CODE_ARGUMENT_COUNT];
    LoadCallArguments(run->slots, run->sp, argc, args);
    // From here args holds the arguments, so both the normal end and the catch block must free
    // them.
    run->sp -= argc;
    SValue result = SValue_MakeReal(0);
    try
    {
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
    }
    catch (...)
    {
        // The copies are off the stack, where the run's unwound end does not look.
        FreeCallArguments(args, argc);
        SValue_Free(&result);
        throw;
    }
    FreeCallArguments(args, argc);
    // Also reached when the script or function does not exist; the result is then still the 0 set
    // above, so the calling code finds the one slot it expects.
    PushValue(run, result);
}

// The offset counts 4-byte words from the branch's own start, not from the next instruction: at
// 100, an offset of 3 leads to 112 and -2 to 92.
void Branch(SVMRun* run, bool taken, uint32_t word, bool counts)
{
    // Messages are pumped on every 4096th counted branch, taken or not, so a long loop keeps the
    // host responsive without paying for it each time round.
    if (counts && (++g_VMBranches.count & 0xFFF) == 0 && g_Host.pumpMessages)
        g_Host.pumpMessages();
    if (taken)
        run->pc = run->at + 4 * VM_BranchOffset(word);
}

// Opens a with block: pops the target number, points self and other at the first target and leaves
// the iterator on the stack for the matching popenv.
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
    // Reuses the room of the target number just popped, so no Reserve is needed.
    SVMSlot* slot = &run->slots[run->sp++];
    slot->type = VM_SLOT_ENV;
    slot->env = it;
    // With no target the body is skipped, but the iterator slot is pushed all the same, because
    // popenv at the branch's end expects one.
    if (n <= 0)
    {
        it->targets = nullptr;
        it->cursor = nullptr;
        // Its popenv lies ahead in sound code; a jump back loops like a
        // branch and pumps like one, or nothing could stop it.
        Branch(run, true, word, VM_BranchOffset(word) <= 0);
    }
}

// Closes one round of a with block. While targets remain it sets self to the next and branches
// back into the body, keeping the iterator on the stack; otherwise it releases the iterator and
// drops its slot.
void PopEnv(SVMRun* run, uint32_t word)
{
    if (!Expect(run, 0, VM_SLOT_ENV))
        return;
    SVMSlot* slot = &run->slots[run->sp - 1];
    SWithIterator* it = static_cast<SWithIterator*>(slot->env);
    // This form leaves the block early, so it must not advance to another target; its low 24 bits
    // are a marker and not a branch offset.
    bool leave = (word & 0xFFFFFF) == (VM_POPENV_LEAVE << 16);
    if (!leave && Compiled_WithNext(it, &run->self))
    {
        Branch(run, true, word);
        return;
    }
    ReleaseEnv(slot, run);
    --run->sp;
}

// Pauses for the debugger at run->at, then runs the instruction found there. Reached from a break
// word in Step or from DebugStep.
bool BreakpointHit(SVMRun* run)
{
    run->pc = run->at;
    bool armed = VM_BreakpointsArmed();
    // With breakpoints out of the code, the word read below is the real instruction where a
    // breakpoint had covered it. That read must therefore come after this call.
    VM_DisarmBreakpoints();
    if (VM_Host().pauseLoop)
    {
        CLentLocals locals(run);
        VM_DebugPause({run->buffer, RunDebug(run), RunSource(run), run->pc, run->self, run->other, locals.List()});
    }
    uint32_t word;
    const uint8_t* code = run->buffer->m_pData;
    std::memcpy(&word, code + run->pc, 4);
    bool ok = true;
    // Still a break after disarming, so it has to be skipped: passing it to Step would lead
    // straight back here without end.
    if (VM_Opcode(word) == VM_BREAK && (word & 0xFFFF) == 0)
        run->pc += 4;  // a break word of the code itself, not a breakpoint
    else
    {
        const uint8_t* operand = code + run->pc + 4;
        run->pc += VM_InstructionSize(code, run->pc);
        ok = Step(run, word, operand);
    }
    // Put back only after the instruction has run, and only if they were armed on entry.
    if (armed)
        VM_ArmBreakpoints();
    return ok && !run->stop;
}

bool DebugStep(SVMRun* run)
{
    // Set before anything else, since branch targets and error messages are worked out from
    // run->at.
    run->at = run->pc;
    if (VM_DebugShouldStop(run->buffer, RunDebug(run), RunSource(run), run->pc))
        return BreakpointHit(run);
    const uint8_t* code = run->buffer->m_pData;
    uint32_t word;
    std::memcpy(&word, code + run->pc, 4);
    const uint8_t* operand = code + run->pc + 4;
    // Moved on before Step, because branches overwrite pc and a script call saves it as the place
    // to return to.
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
        // VM_DoArith gets the top slot and returns how many slots to drop. NoEnv keeps a with
        // iterator from being used as an operand.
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
        // With no script call open, moving pc to the end of the code finishes the run and leaves
        // the returned value on the stack.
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
        // Inside a called script, exit ends just that script with a result of 0; only at the
        // outermost level does it mark the run as exited.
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
            // Only the low byte counts, so 256 is false and 257 is true.
            bool value = (run->slots[--run->sp].i & 0xFF) != 0;
            // VM_BT jumps on true; for VM_BF the right side is false, so a false value makes the
            // two equal and jumps.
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
        // This form checks an array index for the range 0 to 31999 and leaves it on the stack for
        // the code that follows.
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
}  // namespace vm
