// The VM's loop: the decoded ops of a run's code, with sp and the op
// pointer in locals, one handler per op kind (VM_Ops.h); anything it does not
// run itself goes to the general step (VM_Step.cpp). Alone in its file, so
// that where its handlers fall depends on this file only (see the build
// file's alignment options).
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
// GCC would merge the jumps at the end of every handler into one, which
// predicts far worse; and would make the few argument slots a call moves a
// block copy, whose start-up costs more than the moves.
#if defined(__GNUC__) && !defined(__clang__)
#define VM_DISPATCH_EACH __attribute__((optimize("no-gcse", "no-crossjumping", "no-tree-loop-distribute-patterns")))
#else
#define VM_DISPATCH_EACH
#endif


// A number slot, or a flag as the real 0 or 1, as a store takes it.
__attribute__((always_inline)) inline bool StoredNumber(const SVMSlot* slot, double* out, bool* isValue, bool* isInt)
{
    if (slot->type == VM_TYPE_BOOL)
    {
        *out = (slot->i & 0xFF) ? 1 : 0;
        return true;
    }
    return Number(slot, out, isValue, isInt);
}

// The value on the right of the source-arith ops: a local, or a variable of
// self (unqualified: written without self.); null when it is not there yet.
__attribute__((always_inline)) inline const SValue* SourceValue(const SVMRun* run, SVMLocal* locals, uint16_t extra,
                                                                int32_t slot, bool unqualified)
{
    if (extra & VM_FIELD_SOURCE_LOCAL)
    {
        SVMLocal* local = locals ? FindLocal(locals, slot) : nullptr;
        return local ? &local->value : nullptr;
    }
    SVariableNode* node = SelfNode(run, slot, unqualified ? -6 : -1);
    return node ? &node->value : nullptr;
}

// Where a switch's chain of integer cases (from its first op, head, whose
// table is given, or null for an op inside the chain) goes on for a number
// value, as the chain's tests in order and the b after it would go, and
// the branches those count. A linear table lists the cases in order, so
// the op picked is read from it at once. While the epsilon lies between 0
// and 0.5 only the integer nearest the value can equal it, so a chain with
// a dense or sparse table finds that one's first case there; otherwise the
// cases are tested one by one.
__attribute__((always_inline)) inline const SVMOp* SwitchPick(const SVMOp* ops, const SVMOp* head,
                                                                const SVMSwitchTable* table, double value,
                                                                uint32_t* tested)
{
    const double e = Math_Epsilon;
    const SVMOp* at = head;
    if (table != nullptr && table->mode == VM_SWITCH_LINEAR)
    {
        const auto* entries = reinterpret_cast<const SVMSwitchEntry*>(table + 1);
        const int32_t size = table->size;
        for (int32_t n = 0; n < size; ++n)
            if (CompareWithin(VM_SEQ, value - entries[n].constant, e))
            {
                *tested = static_cast<uint32_t>(n + 1);
                return ops + entries[n].target;
            }
        *tested = static_cast<uint32_t>(size);
        if (table->miss != 0)
        {
            ++*tested;
            return ops + (table->miss - 1);
        }
        return ops + table->after;
    }
    if (table != nullptr && e > 0 && e < 0.5)
    {
        const auto* entries = reinterpret_cast<const SVMSwitchEntry*>(table + 1);
        const SVMSwitchEntry* found = nullptr;
        const int32_t whole = VM_ToInt32(value);
        if (table->mode == VM_SWITCH_DENSE && whole == value)
        {
            // A whole number equals only its own constant: no rounding, no
            // distance to test.
            const uint32_t index = static_cast<uint32_t>(whole) - static_cast<uint32_t>(table->low);
            if (index < static_cast<uint32_t>(table->size) && entries[index].tested != 0)
                found = &entries[index];
        }
        // Past half a step beyond the int32 range no constant is near; NaN
        // fails too.
        else if (value > -2147483648.5 && value < 2147483647.5)
        {
            const int32_t nearest = static_cast<int32_t>(value < 0 ? value - 0.5 : value + 0.5);
            if (table->mode == VM_SWITCH_DENSE)
            {
                const uint32_t index = static_cast<uint32_t>(nearest) - static_cast<uint32_t>(table->low);
                if (index < static_cast<uint32_t>(table->size) && entries[index].tested != 0)
                    found = &entries[index];
            }
            else
            {
                const SVMSwitchEntry* end = entries + table->size;
                const SVMSwitchEntry* it = std::lower_bound(
                    entries, end, nearest, [](const SVMSwitchEntry& x, int32_t k) { return x.constant < k; });
                if (it != end && it->constant == nearest)
                    found = it;
            }
            if (found != nullptr)
            {
                const double h = value - nearest;
                if (!(-e < h && h < e))
                    found = nullptr;
            }
        }
        if (found != nullptr)
        {
            *tested = static_cast<uint32_t>(found->tested);
            return ops + found->target;
        }
        *tested = head->extra;
        if (table->miss != 0)
        {
            ++*tested;
            return ops + (table->miss - 1);
        }
        return ops + table->after;
    }
    {
        const uint32_t count = head->extra;
        uint32_t n = 1;
        double h = value - at->a;
        while (!CompareWithin(VM_SEQ, h, e) && n < count)
        {
            at += at->words;
            h = value - at->a;
            ++n;
        }
        *tested = n;
        if (CompareWithin(VM_SEQ, h, e))
            return ops + at->c;
    }
    if (table != nullptr && table->miss != 0)
    {
        ++*tested;
        return ops + (table->miss - 1);
    }
    return at + at->words;  // the op after the chain
}

// Whether the n slots from slot on all hold numbers of the type (a .v one
// a real), without a branch a slot: a row of drops takes them as one.
__attribute__((always_inline)) inline bool SlotsAreNumbers(const SVMSlot* slot, int32_t n, uint32_t type)
{
    const uint32_t kindMask = type == VM_TYPE_VALUE ? VALUE_KIND_MASK : 0;
    uint32_t differ = 0;
    for (int32_t k = 0; k < n; ++k)
        differ |= (slot[k].type ^ type) | (slot[k].v.kind & kindMask);
    static_assert(VALUE_REAL == 0, "a real's kind is 0 under the mask");
    return differ == 0;
}

// The loop runs the decoded ops with sp and the op pointer in locals. The
// common forms (numbers, local variables, arguments, branches) are done
// here; anything else, and any form whose slots do not fit, goes to Step on
// the run's state from the code's own words, so the state is written back
// before it and read again after. While the debugger has a step pending the
// limit is -1, so every op goes through the edge, one instruction at a time.
VM_DISPATCH_EACH void Execute(SVMRun* run)
{
    // Handlers in the order of the op kinds, from the one list.
    static void* const kHandlers[VMOP_COUNT] = {
#define VM_OP_HANDLER(kind, handler, flags, magic) &&handler,
        VM_OP_LIST(VM_OP_HANDLER)
#undef VM_OP_HANDLER
    };
    static_assert(sizeof kHandlers / sizeof kHandlers[0] == VMOP_COUNT, "a handler for each op kind");
    const SVMOp* ops;
    const SVMOp* ip;
    int32_t sp, base, limit;
    SVMSlot* slots;
    SVMLocal* locals;
    bool cond;
    const SVMOp* from;  // the branch op, for the pump's error position
    double fedNumber;   // a number form's result or an element's real, for numberFed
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

// A number form's result pushed and the loop on at the op after the call;
// a call made for what it does, its result dropped by the next op, pushes
// nothing and goes on after the drop; a result the next op takes (a store
// to a local, a test, an add) goes to numberFed, the one place that feeds
// it, so the call handlers stay small.
#define VM_NUMBER_RESULT(number, next, fed)                        \
    do                                                             \
    {                                                              \
        const SVMOp* after = (next);                               \
        const bool feeds = (fed); /* the op after is no drop */    \
        ip = after;                                                \
        if (feeds)                                                 \
            goto numberFed;                                        \
        if (after->kind == VMOP_POPZ && after->b == VM_TYPE_VALUE) \
        {                                                          \
            ip = after + after->words;                             \
            VM_NEXT();                                             \
        }                                                          \
        VM_PUSH_REAL(number);                                      \
        VM_NEXT();                                                 \
    } while (0)

// The op after a store of a number to a local, when it compares that
// local with a constant and branches (d = ...; if (d < 100)): run as
// localCompareKBranch runs it, on the number stored; otherwise, or while a
// debugger step takes each op through the edge, the caller goes on.
// A compare-with-constant-and-branch op run on a number in hand, as its
// own handler runs it on the variable it reads.
// A test copied over a loop's branch back counts that branch too; where
// either count reaches a pump it is not run here.
#define VM_BRANCH_ON_TEST(number, test, takenWhenTrue)                                      \
    do                                                                                      \
    {                                                                                       \
        if ((test)->extra & VM_TEST_BRANCH_BACK)                                            \
        {                                                                                   \
            if (((g_VMBranches.count + 2) & 0xFFF) < 2)                                     \
                break;                                                                      \
            ++g_VMBranches.count;                                                           \
        }                                                                                   \
        cond = CompareWithin((test)->extra & 0xFF, (number) - ConstantOf(test), Math_Epsilon) == \
               (takenWhenTrue);                                                             \
        from = (test);                                                                      \
        ip = cond ? ops + (test)->c : (test) + (test)->words;                               \
        goto branched;                                                                      \
    } while (0)
// In the handler of a test copied over a loop's branch back, once nothing
// is left to fail: that branch counted; where it or the test's own reaches
// a pump, the general way runs the branch's word and the test's op its
// own, so the pump comes at the same word.
#define VM_COUNT_BRANCH_BACK()                                         \
    do                                                                 \
    {                                                                  \
        if (ip->extra & VM_TEST_BRANCH_BACK)                           \
        {                                                              \
            if (((g_VMBranches.count + 2) & 0xFFF) < 2)                \
                goto general;                                          \
            ++g_VMBranches.count;                                      \
        }                                                              \
    } while (0)
#define VM_STORED_TEST(number, slot, next)                                                    \
    do                                                                                        \
    {                                                                                         \
        const SVMOp* test = (next);                                                           \
        if (test->kind == VMOP_LOCAL_CMPK_BRANCH && test->a == (slot) && sp <= limit)         \
            VM_BRANCH_ON_TEST(number, test, (test->extra & 0x100) != 0);                      \
    } while (0)

// A number an op made stored by the next op to a local, as that op
// stores it; a local holding an array is left to that op.
#define VM_NUMBER_STORE(number, next)                                  \
    do                                                                 \
    {                                                                  \
        const SVMOp* store = (next);                                   \
        if (store->kind == VMOP_POP_LOCAL && store->b == VM_TYPE_VALUE) \
        {                                                              \
            if (locals == nullptr)                                     \
                locals = RunLocals(run);                               \
            if (SVMLocal* stored = NumberTarget(locals, store->a))     \
            {                                                          \
                const double kept = (number);                          \
                g_ArrayIndexError.failed = 0;                          \
                stored->value = SValue_MakeReal(kept);                 \
                VM_STORED_TEST(kept, store->a, store + store->words);  \
                ip = store + store->words;                             \
                VM_NEXT();                                             \
            }                                                          \
        }                                                              \
    } while (0)

// A built-in's result when the run is as the call left it: pushed in place
// and the loop goes on after the call op, into the next built-in when the
// result feeds it; else pushed the long way, for the caller to reload.
#define VM_BUILTIN_RESULT(callOp)                                                                          \
    if (!run->stop && stamp == g_VMDecodeStamp && !g_VMStepPending && run->sp == sp && run->slots == slots) \
    {                                                                                                      \
        slots[sp].type = VM_TYPE_VALUE;                                                                    \
        slots[sp].v = VM_LoadValue(&result);                                                               \
        ++sp;                                                                                              \
        const bool feeds = (callOp)->extra & VM_RESULT_FEEDS_CALL;                                         \
        ip = (callOp) + (callOp)->words;                                                                   \
        if (feeds && sp <= limit)                                                                          \
            goto callFed;                                                                                  \
        VM_NEXT();                                                                                         \
    }                                                                                                      \
    PushValue(run, result)

// A comparison's branch packed as opcode | t1 << 8 | t2 << 12 |
// taken-when-true << 16.
#define VM_PACKED_OPCODE(p) (static_cast<uint32_t>(p) & 0xFF)
#define VM_PACKED_T1(p) ((static_cast<uint32_t>(p) >> 8) & 0xF)
#define VM_PACKED_T2(p) ((static_cast<uint32_t>(p) >> 12) & 0xF)
#define VM_PACKED_SENSE(p) (((static_cast<uint32_t>(p) >> 16) & 1) != 0)

// A flag an op made, for the op after it: a bt or bf on it branches at
// once, and so does an && || ^^ of it with the flag below it; else the flag
// is pushed and the loop goes on there.
#define VM_FLAG_RESULT(flag, next)                                                                         \
    do                                                                                                     \
    {                                                                                                      \
        const bool made = (flag);                                                                          \
        const SVMOp* after = (next);                                                                       \
        if (after->kind == VMOP_BT || after->kind == VMOP_BF)                                              \
        {                                                                                                  \
            cond = made == (after->kind == VMOP_BT);                                                       \
            from = after;                                                                                  \
            ip = cond ? ops + after->a : after + after->words;                                             \
            goto branched;                                                                                 \
        }                                                                                                  \
        if (after->kind == VMOP_FLAG_LOGIC_BRANCH && sp - base >= 1 && slots[sp - 1].type == VM_TYPE_BOOL) \
        {                                                                                                  \
            const bool x = (slots[--sp].i & 0xFF) != 0;                                                    \
            const uint32_t opcode = static_cast<uint32_t>(after->a);                                       \
            const bool joined = opcode == VM_AND ? (x && made) : opcode == VM_OR ? (x || made) : (x != made); \
            cond = joined == (after->extra != 0);                                                          \
            from = after;                                                                                  \
            ip = cond ? ops + after->c : after + after->words;                                             \
            goto branched;                                                                                 \
        }                                                                                                  \
        slots[sp].type = VM_TYPE_BOOL;                                                                     \
        slots[sp].i = made ? 1 : 0;                                                                        \
        ++sp;                                                                                              \
        ip = after;                                                                                        \
        VM_NEXT();                                                                                         \
    } while (0)

// A number an op made, as the op after it takes it: compared with an
// integer constant, a local or argument on its right, or the number below
// it (and branched on), each as those ops would; for any other next op the
// caller goes on.
#define VM_NUMBER_TEST(value, next)                                                                          \
    do                                                                                                       \
    {                                                                                                        \
        const double tested = (value);                                                                       \
        const SVMOp* test = (next);                                                                          \
        double right;                                                                                        \
        if (test->kind == VMOP_LOCAL_CMP_BRANCH &&                                                           \
            SourceReal(locals, test->a, (test->extra & VM_SOURCE_ARGUMENT_A) != 0, &right))                  \
        {                                                                                                    \
            g_ArrayIndexError.failed = 0;                                                                    \
            cond = Compare(test->extra & 0xFF, tested - right) == ((test->extra & 0x100) != 0);              \
            from = test;                                                                                     \
            ip = cond ? ops + test->c : test + test->words;                                                  \
            goto branched;                                                                                   \
        }                                                                                                    \
        if ((test->kind == VMOP_PUSH_LOCAL || test->kind == VMOP_PUSH_ARGUMENT) &&                           \
            test[test->words].kind == VMOP_CMP && test[test->words].b == static_cast<int32_t>(VM_TYPE_VALUE) && \
            test[test->words].c == static_cast<int32_t>(VM_TYPE_VALUE) &&                                    \
            SourceReal(locals, test->a, test->kind == VMOP_PUSH_ARGUMENT, &right))                           \
        {                                                                                                    \
            g_ArrayIndexError.failed = 0;                                                                    \
            const SVMOp* compare = test + test->words;                                                       \
            VM_FLAG_RESULT(Compare(static_cast<uint32_t>(compare->a), tested - right), compare + compare->words); \
        }                                                                                                    \
        if (test->kind == VMOP_CMP && test->b == static_cast<int32_t>(VM_TYPE_VALUE) &&                      \
            test->c == static_cast<int32_t>(VM_TYPE_VALUE) && sp - base >= 1 &&                              \
            slots[sp - 1].type == VM_TYPE_VALUE && SValue_IsReal(&slots[sp - 1].v))                          \
        {                                                                                                    \
            const double below = slots[--sp].v.real;                                                         \
            VM_FLAG_RESULT(Compare(static_cast<uint32_t>(test->a), below - tested), test + test->words);     \
        }                                                                                                    \
        if (test->kind == VMOP_CMPK_BRANCH && VM_PACKED_T2(test->b) == VM_TYPE_VALUE)                        \
        {                                                                                                    \
            cond = Compare(VM_PACKED_OPCODE(test->b), tested - ConstantOf(test)) == VM_PACKED_SENSE(test->b); \
            from = test;                                                                                     \
            ip = cond ? ops + test->c : test + test->words;                                                  \
            goto branched;                                                                                   \
        }                                                                                                    \
        if (test->kind == VMOP_CMPK && test->c == static_cast<int32_t>(VM_TYPE_VALUE))                       \
            VM_FLAG_RESULT(Compare(static_cast<uint32_t>(test->b), tested - test->a), test + test->words);   \
    } while (0)
// A number an op made, made a flag (and negated) by the conv after it as
// those ops would; for any other next op the caller goes on.
#define VM_NUMBER_FLAG(value, next)                                                                          \
    do                                                                                                       \
    {                                                                                                        \
        const double tested = (value);                                                                       \
        const SVMOp* test = (next);                                                                          \
        if (test->kind == VMOP_CONV && test->b == static_cast<int32_t>(VM_TYPE_VALUE) &&                     \
            test->c == static_cast<int32_t>(VM_TYPE_BOOL))                                                   \
        {                                                                                                    \
            const SVMOp* negate = test + test->words;                                                        \
            if (negate->kind == VMOP_VALUE_UNARY && negate->a == static_cast<int32_t>(VM_NOT) &&             \
                negate->b == static_cast<int32_t>(VM_TYPE_BOOL))                                             \
                VM_FLAG_RESULT(!(tested > 0.5), negate + negate->words);                                     \
            VM_FLAG_RESULT(tested > 0.5, negate);                                                            \
        }                                                                                                    \
    } while (0)

// The row of drops and jumps an op takes on its way out (extra drops of
// numbers of the type, c jumps, each counted, to the op in magic's low
// half); the op goes on to its next step instead when a slot is not a
// number or a pump is due inside the row.
#define VM_DROP_JUMPS(dropType)                                                                                   \
    do                                                                                                        \
    {                                                                                                         \
        const int32_t drops = ip->extra;                                                                      \
        const uint32_t jumps = static_cast<uint32_t>(ip->c);                                                  \
        const bool numbers = sp - base >= drops && SlotsAreNumbers(&slots[sp - drops], drops, (dropType));     \
        /* With no pump due inside the row, its jumps are counted at once. */                                \
        if (numbers && !(g_Host.pumpMessages && (g_VMBranches.count & 0xFFF) + jumps > 0xFFF))                \
        {                                                                                                     \
            sp -= drops;                                                                                      \
            g_VMBranches.count += jumps;                                                                      \
            ip = ops + static_cast<uint32_t>(ip->magic);                                                      \
            VM_NEXT();                                                                                        \
        }                                                                                                     \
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
    if (sp == 0 && run->eachQuick)
    {
        // Self-contained code, run without a call out: the call records,
        // the argument count and the compile flag are as it began, and
        // nothing was decoded (only a call out, the edge or a pump decodes,
        // and each of them ends the quick run), so the ops hold. The
        // locals' block stays for the next instance, its slots unset
        // unless the code stores each before it reads it.
        if (locals != nullptr && !run->eachKeepsLocals)
            ResetLocals(locals);
        // Nothing that ran since the last take called out, so no list moved;
        // and no op went to the edge (each would have ended the quick run),
        // so the limit holds no debugger step and the first op needs no look.
        eachNext = Code_NextOfEach<true>(run->each);
        if (eachNext == nullptr)
            goto eachBegin;
        VM_EACH_TAKE(eachNext);
        ip = ops;
        goto* kHandlers[ip->kind];
    }
    if (run->each != nullptr && sp == 0 && run->calls.empty())
    {
        // A run over a walk goes on with the next instance here when this one
        // left nothing behind; otherwise VM_ExecEach clears up and goes on.
        // The walk's next runs no code: the slots and the limit stay as they
        // are, and while the decoded ops do the run starts again at the first.
        // The locals' block stays too while the code's numbering of them
        // does (nothing decoded since).
        if (run->locals != nullptr)
        {
            if (run->eachDecodeStamp == g_VMDecodeStamp)
                ResetLocals(run->locals);
            else
            {
                GiveBackLocals(run->locals);
                run->locals = nullptr;
            }
            locals = run->locals;
        }
        g_Arguments.m_Count = run->eachArgumentCount;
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
        run->eachKeepsLocals = run->buffer->m_pDecoded->localsWrittenFirst;
        goto eachBegin;
    }
    // A called script's code ran to its end: the caller goes on with real 0.
    if (!run->calls.empty())
        goto leaveWithZero;
    VM_SAVE(run->buffer->m_Size, run->buffer->m_Size);
    return;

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
    SVMLocal* node = locals ? FindLocal(locals, ip->a) : nullptr;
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
        slots[sp].v.str = Memory_HoldText(node->value.str);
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
            text = VM_LoadValue(&top->v);  // field by field, as the slot was written
        else
            goto general;
        if (locals == nullptr)
            locals = RunLocals(run);
        SVMLocal* node = LocalForWrite(locals, ip->a);
        if (SValue_IsArray(&node->value))
            goto general;
        SValue_Free(&node->value);
        g_ArrayIndexError.failed = 0;
        VM_StoreValue(&node->value, text);
        --sp;
        ip += ip->words;
        VM_NEXT();
    }
    if (locals == nullptr)
        locals = RunLocals(run);
    SVMLocal* node = NumberTarget(locals, ip->a);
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
            goto general;                                                            \
        if (left->type == VM_TYPE_INT)                                              \
        {                                                                           \
            uint32_t x = static_cast<uint32_t>(left->i), y = static_cast<uint32_t>(ip->a); \
            left->i = static_cast<int32_t>(INT_EXPR);                               \
        }                                                                           \
        else                                                                        \
        {                                                                           \
            const double b = ConstantOf(ip);                                        \
            double* a;                                                              \
            if (left->type == VM_TYPE_DOUBLE)                                       \
                a = &left->d;                                                       \
            else if (left->type == VM_TYPE_VALUE && SValue_IsReal(&left->v))       \
                a = &left->v.real;                                                  \
            else                                                                    \
                goto general;                                                        \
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
        goto general;
    if (left->type == VM_TYPE_DOUBLE)
        left->d = VM_ModK(left->d, ip->a, ip->magic);
    else if (left->type == VM_TYPE_VALUE && SValue_IsReal(&left->v))
        left->v.real = VM_ModK(left->v.real, ip->a, ip->magic);
    else
        goto general;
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
    case VM_TYPE_INT: top->i = VM_ToInt32(d); break;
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


arithKPopLocal:
{
    SVMSlot* left = &slots[sp - 1];
    if (sp - base < 1 || left->type != VM_TYPE_VALUE || !SValue_IsReal(&left->v))
        goto general;
    if (locals == nullptr)
        locals = RunLocals(run);
    SVMLocal* node = NumberTarget(locals, ip->b);
    if (node == nullptr)
        goto general;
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
        goto general;
    left->type = VM_TYPE_BOOL;
    left->i = Compare(static_cast<uint32_t>(ip->b), h) ? 1 : 0;
    ip += ip->words;
    VM_NEXT();
}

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
    if (sp - base < 1 || left->type != VM_PACKED_T2(ip->b) || !DifferenceK(left, ip->a, ConstantOf(ip), &h))
        goto general;
    --sp;
    cond = Compare(VM_PACKED_OPCODE(ip->b), h) == VM_PACKED_SENSE(ip->b);
    from = ip;
    ip = cond ? ops + ip->c : ip + ip->words;
    goto branched;
}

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
    if ((++g_VMBranches.count & 0xFFF) == 0 && g_Host.pumpMessages)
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
    SVMLocal* node = locals ? FindLocal(locals, ip->a) : nullptr;
    if (node == nullptr || !SValue_IsReal(&node->value))
        goto general;
    double value = ArithK(ip->extra, node->value.real, ip->b, ip->magic);
    g_ArrayIndexError.failed = 0;
    node->value = SValue_MakeReal(value);
    from = ip + ip->words;  // the branch back
    ip = ops + ip->c;       // the test
    if ((++g_VMBranches.count & 0xFFF) == 0 && g_Host.pumpMessages)
        goto pump;
    cond = Compare(ip->extra & 0xFF, value - ip->b) == ((ip->extra & 0x100) != 0);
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
        uint32_t count = g_VMBranches.count + 2;                                                 \
        SVMLocal* node = locals ? FindLocal(locals, ip->a) : nullptr;                            \
        const SVMOp* test = ops + ip->c;                                                         \
        double bound;                                                                            \
        if ((count & 0xFFF) < 2 || node == nullptr || !SValue_IsReal(&node->value) || !(READ_BOUND)) \
            goto GENERAL;                                                                        \
        double value = node->value.real + ip->b;                                                 \
        g_ArrayIndexError.failed = 0;                                                            \
        node->value = SValue_MakeReal(value);                                                    \
        g_VMBranches.count = count;                                                              \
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
    uint32_t count = g_VMBranches.count + 1;
    SVMLocal* node = locals ? FindLocal(locals, ip->a) : nullptr;
    if ((count & 0xFFF) == 0 || node == nullptr || !SValue_IsReal(&node->value))
        goto localStepBranch;
    double value = node->value.real + ip->b;
    g_ArrayIndexError.failed = 0;
    node->value = SValue_MakeReal(value);
    g_VMBranches.count = count;
    VM_PUSH_REAL(value);
    ip = ops + ip->magic;
    VM_NEXT();
}

    // x op (y op k) of two locals and a constant, as the ops of the push,
    // the constant's arithmetic and the second arithmetic would make it,
    // pushed or stored to a local.
localLocalKArith:
{
    SVMLocal* x = locals ? FindLocal(locals, ip->a) : nullptr;
    SVMLocal* y = locals ? FindLocal(locals, ip->b) : nullptr;
    if (x == nullptr || y == nullptr || !SValue_IsReal(&x->value) || !SValue_IsReal(&y->value))
        goto general;
    double right = ArithK(ip->extra & 0xF, y->value.real, ip->c, ip->magic);
    uint32_t arith = ip->extra >> 4;
    if ((arith == VMARITH_DIV || arith == VMARITH_MOD) && std::fabs(right) < 1e-10)
        goto general;
    double value = Arith(arith, x->value.real, right);
    if (ip->kind == VMOP_LOCAL_LOCALK_ARITH_POP)
    {
        SVMLocal* target = NumberTarget(locals, static_cast<int32_t>(static_cast<uint32_t>(ip->magic)));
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
        SVMLocal* x = locals ? FindLocal(locals, ip->a) : nullptr;                                       \
        SVMLocal* y = locals ? FindLocal(locals, ip->b) : nullptr;                                       \
        SVMLocal* z = locals ? FindLocal(locals, ip->c) : nullptr;                                       \
        if (x == nullptr || y == nullptr || z == nullptr || !SValue_IsReal(&x->value) ||                 \
            !SValue_IsReal(&y->value) || !SValue_IsReal(&z->value))                                      \
            goto general;                                                                                \
        uint32_t first = ip->extra & 0xF, second = (ip->extra >> 4) & 0xF;                               \
        double value;                                                                                    \
        COMPUTE                                                                                          \
        if (ip->kind != PUSH_KIND)                                                                       \
        {                                                                                                \
            SVMLocal* target = NumberTarget(locals, static_cast<int32_t>(static_cast<uint32_t>(ip->magic)));      \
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
    SVMLocal* x = locals ? FindLocal(locals, ip->a) : nullptr;
    SVMLocal* y = locals ? FindLocal(locals, ip->b) : nullptr;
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
    SVMLocal* node = locals ? FindLocal(locals, ip->a) : nullptr;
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
    SVMLocal* node = locals ? RealLocal(locals, ip->a) : nullptr;
    if (node == nullptr)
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
    run->eachQuick = false;  // a number form's call that goes the long way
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
        // again, a debugger step asked for, the stack moved). The run
        // still counts the argument slots while the built-in runs, so a run
        // an exception unwinds through frees what they hold; the copies
        // here are the same values, left with the frame.
        SValue args[CODE_ARGUMENT_COUNT];
        const bool owned = LoadCallArguments(slots, sp, argc, args);
        sp -= argc;
        const uint32_t stamp = g_VMDecodeStamp;
        SValue result = SValue_MakeReal(0);
        entry->function(&result, run->self, run->other, argc, args);
        if (owned)  // built-ins only read their arguments
            FreeCallArguments(args, argc);
        run->sp -= argc;
        // The built-in wrote the result field by field.
        VM_BUILTIN_RESULT(ip);
    }
    else
        CallFunction(run, ip->a, argc);
    if (run->stop)
        return;
    VM_LOAD();
    VM_NEXT();
}

    // A built-in's number form over .v reals, flags and all plain: nothing
    // to build or release, the real pushed in the arguments' place. The
    // form leaves what it does not answer to the body, through the call op.
callNumber:
{
    const int32_t argc = ip->b;
    if (sp - base < argc || g_Host.trace)
        goto call;
    double numbers[CODE_ARGUMENT_COUNT];
    uint32_t others = 0;
#define VM_NUMBER_ARGUMENT(k)                                                          \
    others |= (slots[sp - 1 - (k)].type ^ VM_TYPE_VALUE) | slots[sp - 1 - (k)].v.kind; \
    numbers[k] = slots[sp - 1 - (k)].v.real
    VM_UNROLL_16(argc, VM_NUMBER_ARGUMENT)
#undef VM_NUMBER_ARGUMENT
    if (others != 0 || !reinterpret_cast<BuiltinNumberProc>(ip->magic)(&fedNumber, numbers))
        goto call;
    sp -= argc;
}
numberResult:  // the call op's result in fedNumber, its arguments gone
    VM_NUMBER_RESULT(fedNumber, ip + ip->words, ip->extra & VM_NUMBER_FED);

    // A number a call's number form or an element read made, for the op at
    // ip that takes it: stored to a local or tested as VM_NUMBER_STORE and
    // VM_NUMBER_TEST do, or joined with the real below it as the op would
    // join two reals (added, taken away or multiplied in that slot, compared
    // and branched on, or stored to a local); any other case pushes it for
    // the op itself.
numberFed:
{
    // A test of it as a flag (if (ds_map_exists(m, n))) is the last of the
    // forms below: straight there.
    if (ip->kind == VMOP_CONV)
        goto numberFedFlag;
    static_assert(VMOP_SUBK == VMOP_ADDK + 1 && VMOP_MULK == VMOP_ADDK + 2, "the constant's arithmetic in a row");
    // A store to a local, the most common taker (d = f(...)), looks at
    // nothing else first.
    if (ip->kind == VMOP_POP_LOCAL)
        goto numberFedStore;
    if (static_cast<uint32_t>(ip->kind - VMOP_ADDK) <= 2 && ip->c == static_cast<int32_t>(VM_TYPE_VALUE))
    {
        // A constant's arithmetic on it (v = a[i] * 0.5): the result goes on
        // to the op after, as the number pushed and stepped would.
        fedNumber = StepByConstant(ip, fedNumber);
        ip += ip->words;
    }
    // The joins with the real below first: the store's and the tests'
    // kinds, tested before them, cost them more than they cost the store
    // and the tests here.
    if (sp - base >= 1 && slots[sp - 1].type == VM_TYPE_VALUE && SValue_IsReal(&slots[sp - 1].v))
    {
        const uint32_t kind = ip->kind;
        const bool reals = VM_TYPE_VALUE == static_cast<uint32_t>(ip->b) && VM_TYPE_VALUE == static_cast<uint32_t>(ip->c);
        double* below = &slots[sp - 1].v.real;
        if ((kind == VMOP_ADD || kind == VMOP_SUB || kind == VMOP_MUL) && reals)
        {
            *below = kind == VMOP_ADD ? *below + fedNumber : kind == VMOP_SUB ? *below - fedNumber : *below * fedNumber;
            ip += ip->words;
            VM_NEXT();
        }
        if (kind == VMOP_CMP_BRANCH && VM_PACKED_T1(ip->b) == VM_TYPE_VALUE && VM_PACKED_T2(ip->b) == VM_TYPE_VALUE)
        {
            --sp;
            cond = CompareWithin(VM_PACKED_OPCODE(ip->b), *below - fedNumber, Math_Epsilon) == VM_PACKED_SENSE(ip->b);
            from = ip;
            ip = cond ? ops + ip->a : ip + ip->words;
            goto branched;
        }
        if (kind == VMOP_ARITH_POP_LOCAL && reals &&
            !((ip->extra == VMARITH_DIV || ip->extra == VMARITH_MOD) && std::fabs(fedNumber) < 1e-10))
        {
            if (locals == nullptr)
                locals = RunLocals(run);
            if (SVMLocal* node = NumberTarget(locals, ip->a))
            {
                g_ArrayIndexError.failed = 0;
                // r += f(x), the sum's case in line
                node->value = SValue_MakeReal(ip->extra == VMARITH_ADD ? *below + fedNumber
                                                                       : Arith(ip->extra, *below, fedNumber));
                --sp;
                ip += ip->words;
                VM_NEXT();
            }
        }
    }
numberFedStore:
    VM_NUMBER_STORE(fedNumber, ip);
    VM_NUMBER_TEST(fedNumber, ip);
numberFedFlag:
    VM_NUMBER_FLAG(fedNumber, ip);
    VM_PUSH_REAL(fedNumber);
    VM_NEXT();
}

callSources:
{
    const uint64_t magic = ip->magic;
    const SVMOp* callOp = ip + static_cast<uint8_t>(magic >> 32);
    int32_t count = static_cast<uint8_t>(magic >> 40);
    int32_t argc = callOp->b;
    int32_t stacked = argc - count;
    if ((callOp->kind != VMOP_CALL && callOp->kind != VMOP_CALL_NUMBER) || sp - base < stacked || g_Host.trace)
        goto callSourcesPush;
    // Source j (the first push is the last argument) as argument n - 1 - j:
    // a real goes to PUT_REAL, a local's or an argument slot's value to
    // PUT_VALUE, an argument slot's value seen by ARGUMENT first; without
    // what it reads (the locals, self) the source goes to FAIL. A local not yet
    // written holds neither a real nor a text, so PUT_VALUE's tests catch it.
    // The kinds the calls have most are tested first.
#define VM_CALL_SOURCE(j, n, arguments, FAIL, PUT_REAL, PUT_VALUE, ARGUMENT)                  \
    do                                                                                        \
    {                                                                                         \
        uint32_t source = static_cast<uint8_t>(magic >> (8 * (j)));                           \
        const SVMOp* push = ip + (source >> 3);                                               \
        const SValue* from;                                                                   \
        if ((source & 7) == VM_CALL_SOURCE_LOCAL)                                             \
        {                                                                                     \
            if (locals == nullptr)                                                            \
                goto FAIL;                                                                    \
            from = &locals[push->a].value;                                                    \
        }                                                                                     \
        else if ((source & 7) == VM_CALL_SOURCE_REAL)                                         \
        {                                                                                     \
            double real;                                                                      \
            std::memcpy(&real, &push->b, 8);                                                  \
            PUT_REAL((n) - 1 - (j), real);                                                    \
            continue;                                                                         \
        }                                                                                     \
        else if ((source & 7) == VM_CALL_SOURCE_FIELD)                                        \
        {                                                                                     \
            if (run->self == nullptr)                                                         \
                goto FAIL;                                                                    \
            PUT_REAL((n) - 1 - (j), FieldValue(run->self, push->c));                          \
            continue;                                                                         \
        }                                                                                     \
        else                                                                                  \
        {                                                                                     \
            from = &(arguments)[push->a];                                                     \
            ARGUMENT(from);                                                                   \
        }                                                                                     \
        PUT_VALUE((n) - 1 - (j), from);                                                       \
    } while (0)
    // Each count apart: the slot each push fills is known.
#define VM_CALL_SOURCES(...)                  \
    switch (count)                            \
    {                                         \
    case 4:                                   \
        VM_CALL_SOURCE(0, 4, __VA_ARGS__);    \
        VM_CALL_SOURCE(1, 4, __VA_ARGS__);    \
        VM_CALL_SOURCE(2, 4, __VA_ARGS__);    \
        VM_CALL_SOURCE(3, 4, __VA_ARGS__);    \
        break;                                \
    case 3:                                   \
        VM_CALL_SOURCE(0, 3, __VA_ARGS__);    \
        VM_CALL_SOURCE(1, 3, __VA_ARGS__);    \
        VM_CALL_SOURCE(2, 3, __VA_ARGS__);    \
        break;                                \
    case 2:                                   \
        VM_CALL_SOURCE(0, 2, __VA_ARGS__);    \
        VM_CALL_SOURCE(1, 2, __VA_ARGS__);    \
        break;                                \
    default: VM_CALL_SOURCE(0, 1, __VA_ARGS__); break; \
    }
    // Into a value argument: a real, or with BORROWED a local's text too,
    // lent for a built-in's call (they only read their arguments, and
    // nothing the call runs reaches the caller's locals; an argument slot's
    // text is copied the general way, as code the built-in runs may write
    // the slot). Anything else goes to FAIL.
#define VM_PUT_REAL(target, k, real) target[k] = SValue_MakeReal(real)
#define VM_PUT_VALUE(target, BORROWED, FAIL, k, from)   \
    do                                                  \
    {                                                   \
        if (SValue_IsReal(from))                        \
            target[k] = SValue_MakeReal((from)->real);  \
        else if ((BORROWED) && SValue_IsString(from))   \
            target[k] = *(from);                        \
        else                                            \
            goto FAIL;                                  \
    } while (0)
#define VM_REAL_ARGUMENT(FAIL, from) \
    if (!SValue_IsReal(from))        \
        goto FAIL
    if (callOp->kind == VMOP_CALL_NUMBER)
    {
        // A built-in's number form: the sources' reals and the stacked
        // ones straight into its numbers; a value that is no plain real, or
        // a case the form declines, goes the built-in's general way below.
        const BuiltinNumberProc number = reinterpret_cast<BuiltinNumberProc>(callOp->magic);
        double numbers[CODE_ARGUMENT_COUNT];
        uint32_t others = 0;
        // The stacked arguments unrolled: a loop kept its bounds on the stack.
        // Most calls here have none (every argument a source), which the
        // unrolled copy's jump would cost more than this test.
        if (stacked != 0)
        {
            const SVMSlot* stackTop = &slots[sp - 1];
            double* stackedNumbers = &numbers[count];
#define VM_STACKED_NUMBER(k)                                                           \
    others |= (stackTop[-(k)].type ^ VM_TYPE_VALUE) | stackTop[-(k)].v.kind; \
    stackedNumbers[k] = stackTop[-(k)].v.real
            VM_UNROLL_16(stacked, VM_STACKED_NUMBER)
#undef VM_STACKED_NUMBER
        }
        // Into a number; a local's unset kind is no real either: others
        // catches it.
#define VM_NUMBER_REAL(k, real) numbers[k] = (real)
#define VM_NUMBER_VALUE(k, from)   \
    do                             \
    {                              \
        others |= (from)->kind;    \
        numbers[k] = (from)->real; \
    } while (0)
#define VM_NUMBER_ARGUMENT(from) (void)0
        if ((magic >> VM_CALL_LOCALS_SHIFT) & 1)
        {
            // Every source a local (two or more): read in a row, no kind to
            // tell apart. No locals yet: none is written, so none is a real.
            if (locals == nullptr)
                goto callSourcesBuiltin;
#define VM_LOCAL_NUMBER(j, n) VM_NUMBER_VALUE((n) - 1 - (j), &locals[ip[(magic >> (8 * (j) + 3)) & 31].a].value)
            switch (count)
            {
            case 4:
                VM_LOCAL_NUMBER(0, 4);
                VM_LOCAL_NUMBER(1, 4);
                VM_LOCAL_NUMBER(2, 4);
                VM_LOCAL_NUMBER(3, 4);
                break;
            case 3:
                VM_LOCAL_NUMBER(0, 3);
                VM_LOCAL_NUMBER(1, 3);
                VM_LOCAL_NUMBER(2, 3);
                break;
            default:
                VM_LOCAL_NUMBER(0, 2);
                VM_LOCAL_NUMBER(1, 2);
                break;
            }
#undef VM_LOCAL_NUMBER
        }
        else
            VM_CALL_SOURCES(g_Arguments.m_pWindow, callSourcesBuiltin, VM_NUMBER_REAL, VM_NUMBER_VALUE, VM_NUMBER_ARGUMENT)
#undef VM_NUMBER_REAL
#undef VM_NUMBER_VALUE
#undef VM_NUMBER_ARGUMENT
        if (others == 0)
        {
            if (magic >> 48 & 1)
                g_ArrayIndexError.failed = 0;
            if (number(&fedNumber, numbers))
            {
                sp -= stacked;
                VM_NUMBER_RESULT(fedNumber, callOp + callOp->words, callOp->extra & VM_NUMBER_FED);
            }
        }
    }
callSourcesBuiltin:
    run->eachQuick = false;
    // Read here, not kept across the number form's call.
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
#define VM_ARGS_REAL(k, real) VM_PUT_REAL(args, k, real)
#define VM_ARGS_VALUE(k, from) VM_PUT_VALUE(args, true, callSourcesPush, k, from)
#define VM_ARGS_ARGUMENT(from) VM_REAL_ARGUMENT(callSourcesPush, from)
        VM_CALL_SOURCES(callerArguments, callSourcesPush, VM_ARGS_REAL, VM_ARGS_VALUE, VM_ARGS_ARGUMENT)
#undef VM_ARGS_REAL
#undef VM_ARGS_VALUE
#undef VM_ARGS_ARGUMENT
        const bool owned = stacked > 0 && LoadCallArguments(slots, sp, stacked, args + count);
        if (magic >> 48 & 1)
            g_ArrayIndexError.failed = 0;
        // The stacked slots stay counted during the call, as above.
        VM_SAVE(VM_AT(callOp) + 8, VM_AT(callOp));
        sp -= stacked;
        const uint32_t stamp = g_VMDecodeStamp;
        SValue result = SValue_MakeReal(0);
        entry->function(&result, run->self, run->other, argc, args);
        if (owned)
            FreeCallArguments(args + count, stacked);
        run->sp -= stacked;
        VM_BUILTIN_RESULT(callOp);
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
#define VM_WINDOW_REAL(k, real) VM_PUT_REAL(window, k, real)
#define VM_WINDOW_VALUE(k, from) VM_PUT_VALUE(window, false, callSourcesUndo, k, from)
#define VM_WINDOW_ARGUMENT(from) VM_REAL_ARGUMENT(callSourcesUndo, from)
    VM_CALL_SOURCES(callerArguments, callSourcesUndo, VM_WINDOW_REAL, VM_WINDOW_VALUE, VM_WINDOW_ARGUMENT)
#undef VM_WINDOW_REAL
#undef VM_WINDOW_VALUE
#undef VM_WINDOW_ARGUMENT
#undef VM_REAL_ARGUMENT
#undef VM_PUT_REAL
#undef VM_PUT_VALUE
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
    if (!run->calls.empty())
        goto leaveWithZero;
    if (sp != 0)
        goto general;
    run->exited = true;
    goto end;

    // Back in the caller, the callee's value in its first slot: what
    // VM_RESUME would load, known here but for the caller's ops.
#define VM_LEAVE_CALL()                                                \
    do                                                                 \
    {                                                                  \
        const SCallFrame& frame = LeaveFrameRecord(run);               \
        sp = base + 1;                                                 \
        base = frame.previousBase;                                     \
        locals = frame.locals;                                         \
        SVMDecoded* decoded = run->buffer->m_pDecoded;                 \
        if (decoded == nullptr || decoded->epoch != g_VMDecodeEpoch)   \
            decoded = VM_Decode(run->buffer);                          \
        ops = decoded->ops;                                            \
        ip = ops + static_cast<uint32_t>(frame.returnPc) / 4;          \
        VM_NEXT();                                                     \
    } while (0)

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
    VM_LEAVE_CALL();
}

    // The end of a called script's code, or its exit: as a return of real
    // 0, after what the script left (a repeat's count, a with block) goes.
leaveWithZero:
    if (sp > base)
    {
        run->sp = sp;
        run->at = VM_AT(ip);
        Drop(run, base);
    }
    slots[base].type = VM_TYPE_VALUE;
    slots[base].v = SValue_MakeReal(0);
    VM_LEAVE_CALL();
#undef VM_LEAVE_CALL

    // A number read from a local or an argument slot, or the general way.
#define VM_READ_LOCAL(value)                                                      \
    do                                                                            \
    {                                                                             \
        SVMLocal* node = locals ? RealLocal(locals, ip->a) : nullptr;             \
        if (node == nullptr)                                                      \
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
        VM_PUSH_REAL(ArithKReal(ip->extra, value, ip->b, ip->magic)); \
        ip += ip->words;                               \
        VM_NEXT();                                     \
    }
#define VM_SOURCE_CMPK_BRANCH(label, READ)                                                 \
    label:                                                                                 \
    {                                                                                      \
        double value;                                                                      \
        READ(value);                                                                       \
        VM_COUNT_BRANCH_BACK();                                                            \
        g_ArrayIndexError.failed = 0;                                                      \
        cond = Compare(ip->extra & 0xFF, value - ConstantOf(ip)) == ((ip->extra & 0x100) != 0); \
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
            SVMLocal* node = locals ? FindLocal(locals, (op)->a) : nullptr;         \
            if (node == nullptr || !SValue_IsReal(&node->value))                    \
                goto general;                                                       \
            out = node->value.real;                                                 \
        }                                                                           \
    } while (0)
    double x, y;
    VM_READ_FLAG_SOURCE(ip, magic & 0x100, x);
    if (magic & 0x800)
        y = x;
    else
        VM_READ_FLAG_SOURCE(second, magic & 0x200, y);
#undef VM_READ_FLAG_SOURCE
    g_ArrayIndexError.failed = 0;
    const uint32_t p = Compare(ip->extra, x - ip->b), q = Compare(second->extra, y - second->b);
    cond = (magic >> (VM_FLAGS_TAKEN_SHIFT + (p | q << 1))) & 1;
    from = ip;
    ip = cond ? ops + ip->c : ip + ip->words;
    goto branched;
}
#undef VM_SOURCE_ARITHK
#undef VM_SOURCE_CMPK_BRANCH
#undef VM_SOURCE_CMPK

    // The value stored to the field c, and on past the pop.
#define VM_FIELD_STORE_NEXT(value)              \
    do                                          \
    {                                           \
        g_ArrayIndexError.failed = 0;           \
        StoreField(run->self, ip->c, value);    \
        ip += ip->words;                        \
        VM_NEXT();                              \
    } while (0)
fieldArithKPop:
{
    double value;
    VM_READ_FIELD(value);
    value = ArithKReal(ip->extra, value, ip->b, ip->magic);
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
    StoreField(self, ip->c, value);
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
    const SValue* right = SourceValue(run, locals, ip->extra, ip->b, (ip->extra & VM_SELF_UNQUALIFIED) != 0);
    if (right == nullptr || !SValue_IsReal(right))
        goto general;
    double value = Arith(ip->extra & VM_ARITH_MASK, left, right->real);
    VM_FIELD_STORE_NEXT(value);
}

    // As fieldSourceArithPop, on a number in a variable of self stored to
    // a variable of self; new variables, arrays and anything but numbers go
    // the general way from the first push.
selfSourceArithPop:
{
    SVariableNode* node = SelfNode(run, ip->a, (ip->extra & VM_SELF_UNQUALIFIED) ? -6 : -1);
    if (node == nullptr || !SValue_IsReal(&node->value))
        goto general;
    double left = node->value.real, right;
    if (ip->extra & VM_SOURCE_FIELD)
        right = FieldValue(run->self, ip->b);
    else
    {
        const SValue* from = SourceValue(run, locals, ip->extra, ip->b, (ip->extra & VM_SELF_UNQUALIFIED_B) != 0);
        if (from == nullptr || !SValue_IsReal(from))
            goto general;
        right = from->real;
    }
    if (ip->c != ip->a || VM_SelfTargetsDiffer(ip->extra))
    {
        node = SelfNode(run, ip->c, (ip->extra & VM_SELF_UNQUALIFIED_C) ? -6 : -1);
        if (node == nullptr || !SValue_IsReal(&node->value))
            goto general;
    }
    g_ArrayIndexError.failed = 0;
    const double value = Arith(ip->extra & VM_ARITH_MASK, left, right);
    node->value = SValue_MakeReal(value);
    if ((ip->extra & VM_SELF_TESTED_NEXT) && sp <= limit)
    {
        // The test after it, as selfCompareKBranch runs it on the node stored
        // (op by op while a debugger step is pending).
        const SVMOp* test = ip + ip->words;
        VM_BRANCH_ON_TEST(value, test, (test->extra & 0x100) != 0);
    }
    ip += ip->words;
    VM_NEXT();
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
    VM_PUSH_REAL(ArithKReal(ip->extra & VM_SOURCE_DETAIL, node->value.real, ip->b, ip->magic));
    ip += ip->words;
    VM_NEXT();
}

selfArithKPop:
{
    SVariableNode* node;
    VM_READ_SELF(node);
    double value = ArithKReal(ip->extra & VM_SOURCE_DETAIL, node->value.real, ip->b, ip->magic);
    bool sameTarget = ip->c == ip->a && !VM_SelfTargetsDiffer(ip->extra);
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
    VM_COUNT_BRANCH_BACK();
    g_ArrayIndexError.failed = 0;
    cond = Compare(ip->extra & 0xFF, node->value.real - ConstantOf(ip)) == ((ip->extra & 0x100) != 0);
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
    SVMLocal* target = nullptr;
    if (ip->kind == VMOP_LOCAL_BITK_POP && (locals == nullptr || (target = NumberTarget(locals, ip->c)) == nullptr))
        goto general;
    const bool isInt = (ip->extra & VM_BITK_INT) != 0;
    const int32_t i32 = VM_IntegerOpK(ip->extra & 0xFF, VM_ToInt32(value), ip->b, ip->magic);
    const double out = i32;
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
    slots[sp].i = VM_ToInt32(value);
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

    // The flag as the source's ops, the compare and the join would leave
    // it (LocalFlag); the join's left is the flag below.
localFlag:
{
    const int32_t flag = LocalFlag(ip, locals, sp - base >= 1 ? &slots[sp - 1] : nullptr);
    if (flag < 0)
        goto general;
    g_ArrayIndexError.failed = 0;
    sp -= flag >> 1;
    slots[sp].type = VM_TYPE_BOOL;
    slots[sp].i = flag & 1;
    ++sp;
    ip += ip->words;
    VM_NEXT();
}

localFlagBranch:
{
    const int32_t flag = LocalFlag(ip, locals, sp - base >= 1 ? &slots[sp - 1] : nullptr);
    if (flag < 0)
        goto general;
    g_ArrayIndexError.failed = 0;
    sp -= flag >> 1;
    cond = (flag & 1) == ((ip->extra & VM_FLAG_SENSE) != 0);
    from = ip;
    ip = cond ? ops + ip[1].a : ip + ip->words;
    goto branched;
}

    // A flag run (FlagRun): the flag pushed, or the branch of its last op.
flagRun:
{
    if (locals == nullptr)
        locals = RunLocals(run);
    const SFlagRun flags = FlagRun(ip, locals, &slots[sp]);
    if (flags.last == nullptr)
        goto general;
    g_ArrayIndexError.failed = 0;
    from = flags.last;
    if (from->kind == VMOP_LOCAL_FLAG_BRANCH)
    {
        cond = flags.flag == ((from->extra & VM_FLAG_SENSE) != 0);
        ip = cond ? ops + from[1].a : from + from->words;
        goto branched;
    }
    ++sp;
    ip = from + from->words;
    VM_NEXT();
}

localArithKPop:
{
    SVMLocal* node = locals ? FindLocal(locals, ip->a) : nullptr;
    if (node == nullptr || !SValue_IsReal(&node->value))
        goto general;
    double value = ArithKReal(ip->extra, node->value.real, ip->b, ip->magic);
    if (ip->c != ip->a && (node = NumberTarget(locals, ip->c)) == nullptr)
        goto general;
    g_ArrayIndexError.failed = 0;
    node->value = SValue_MakeReal(value);
    VM_STORED_TEST(value, ip->c, ip + ip->words);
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
    {
        if (ip->extra == VMARITH_ADD && left->type == VM_TYPE_VALUE && right->type == VM_TYPE_VALUE &&
            SValue_IsString(&left->v) && SValue_IsString(&right->v))
            goto arithPopLocalText;
        goto general;
    }
    if (locals == nullptr)
        locals = RunLocals(run);
    SVMLocal* node = NumberTarget(locals, ip->a);
    if (node == nullptr)
        goto general;
    g_ArrayIndexError.failed = 0;
    node->value = SValue_MakeReal(Arith(ip->extra, a, b));
    sp -= 2;
    ip += ip->words;
    VM_NEXT();
}

    // Two texts joined and stored to a local. Where the left is the
    // local's own text (x += y), the local gives up its hold first, so the
    // text grows in place when nothing else holds it.
arithPopLocalText:
{
    if (locals == nullptr)
        locals = RunLocals(run);
    SValue* target = &locals[ip->a].value;
    if (SValue_IsArray(target))
        goto general;
    if (target->kind == kLocalUnset)
        target = &LocalForWrite(locals, ip->a)->value;
    SValue* left = &slots[sp - 2].v;
    SValue* right = &slots[sp - 1].v;
    g_ArrayIndexError.failed = 0;
    if (SValue_IsString(target) && target->str != nullptr && target->str == left->str)
        MEM_FREE(target->str);  // the stack's hold stays
    else
        SValue_Free(target);
    char* joined = VM_AppendText(left->str, right->str);
    MEM_FREE(right->str);
    *target = SValue_MakeStringOwned(joined);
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
        // The setter's store, in place.
        StoreField(run->self, VM_FieldStore(entry->field), number);
        g_ArrayIndexError.failed = 0;
        ip += ip->words;
        VM_NEXT();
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
    if (left->type == VM_TYPE_INT && right->type == VM_TYPE_INT && opcode != VM_REM)
    {
        // .i with .i stays .i, as the value operation leaves it
        int32_t x = left->i, y = right->i;
        left->i = opcode == VM_AND   ? (x & y)
                  : opcode == VM_OR  ? (x | y)
                  : opcode == VM_XOR ? (x ^ y)
                  : opcode == VM_SHL ? Int32_Shl(x, y)
                                     : Int32_Shr(x, y);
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
    if (left->type == VM_TYPE_VALUE && right->type == VM_TYPE_INT && (opcode != VM_REM || right->i != 0))
    {
        // a real and an .i give a real, as the value operation makes it
        left->v.real = VM_IntegerOp(opcode, VM_ToInt32(left->v.real), right->i);
        --sp;
        ip += ip->words;
        VM_NEXT();
    }
    if (ip->a == static_cast<int32_t>(VM_REM))
    {
        int32_t divisor = right->type == VM_TYPE_DOUBLE ? VM_ToInt32(right->d)
                          : right->type == VM_TYPE_INT  ? right->i
                          : right->type == VM_TYPE_LONG ? VM_LongToInt32(right->l)
                                                        : VM_ToInt32(right->v.real);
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
    if (CInstance* inst = TargetInstance(run, target); inst && TargetRead(run, inst, ip->a, ip->c, &slots[sp - 1].v))
    {
        // A number of an instance named by its id, read in place.
        g_ArrayIndexError.failed = 0;
        slots[sp - 1].type = VM_TYPE_VALUE;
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
    if (CInstance* inst = TargetInstance(run, target); inst && TargetStore(run, inst, ip->a, ip->c, number))
    {
        // Over a number of an instance named by its id, in place.
        g_ArrayIndexError.failed = 0;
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

    // name.variable with the id in a local or an argument slot, read or
    // stored in place; any other target, a variable the fast paths leave,
    // and a source that holds no number the general way from its push on.
#define VM_READ_TARGET_ID(value)                   \
    do                                             \
    {                                              \
        if (ip->extra & VM_SOURCE_ARGUMENT_A)      \
            VM_READ_ARGUMENT(value);               \
        else                                       \
            VM_READ_LOCAL(value);                  \
    } while (0)
localTarget:
{
    double value;  // the id
    VM_READ_TARGET_ID(value);
    CInstance* inst = TargetInstance(run, VM_ToInt32(value));
    if (inst == nullptr || !TargetRead(run, inst, ip->b, ip->c, &slots[sp].v))
        goto general;
    g_ArrayIndexError.failed = 0;
    slots[sp].type = VM_TYPE_VALUE;
    ++sp;
    ip += ip->words;
    VM_NEXT();
}

localTargetPop:
{
    double value, number;  // the id, the number stored
    VM_READ_TARGET_ID(value);
    bool isValue = false, isInt = false;
    if (sp - base < 1 || slots[sp - 1].type != (ip->extra & VM_SOURCE_DETAIL) ||
        !Number(&slots[sp - 1], &number, &isValue, &isInt))
        goto general;
    CInstance* inst = TargetInstance(run, VM_ToInt32(value));
    if (inst == nullptr || !TargetStore(run, inst, ip->b, ip->c, number))
        goto general;
    g_ArrayIndexError.failed = 0;
    --sp;
    ip += ip->words;
    VM_NEXT();
}

localTargetArithKPop:
{
    double value;  // the id
    VM_READ_TARGET_ID(value);
    CInstance* inst = TargetInstance(run, VM_ToInt32(value));
    SValue read;
    if (inst == nullptr || !TargetRead(run, inst, ip->b, static_cast<int32_t>(ip->magic), &read))
        goto general;
    // Nothing is changed until the store is done in place.
    double number = ArithK(ip->extra & VM_ARITH_MASK, read.real, ip->c, 0);
    if (!TargetStore(run, inst, ip->b, static_cast<int32_t>(ip->magic >> 32), number))
        goto general;
    g_ArrayIndexError.failed = 0;
    ip += ip->words;
    VM_NEXT();
}
localTargetArith:
{
    double value;  // the id
    VM_READ_TARGET_ID(value);
    SVMSlot* left = &slots[sp - 1];
    if (sp - base < 1 || left->type != VM_TYPE_VALUE || !SValue_IsReal(&left->v))
        goto general;
    CInstance* inst = TargetInstance(run, VM_ToInt32(value));
    SValue read;
    if (inst == nullptr || !TargetRead(run, inst, ip->b, ip->c, &read))
        goto general;
    g_ArrayIndexError.failed = 0;
    left->v.real = Arith(ip->extra & VM_ARITH_MASK, left->v.real, read.real);
    ip += ip->words;
    VM_NEXT();
}
#undef VM_READ_TARGET_ID

    // The first case of a VMOP_SWITCH_K alone.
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

    // Two locals or arguments holding numbers; anything else goes to
    // `otherwise` (the general way from the first push, or a form that
    // takes texts too).
#define VM_READ_TWO_LOCALS(x, y, otherwise)                                                              \
    do                                                                                                   \
    {                                                                                                    \
        if (!SourceReal(locals, ip->a, (ip->extra & VM_SOURCE_ARGUMENT_A) != 0, &x) ||                   \
            !SourceReal(locals, ip->b, (ip->extra & VM_SOURCE_ARGUMENT_B) != 0, &y))                     \
            goto otherwise;                                                                              \
    } while (0)
localLocalArith:
{
    double x, y;
    VM_READ_TWO_LOCALS(x, y, general);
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
    VM_READ_TWO_LOCALS(x, y, localLocalTexts);
    uint32_t arith = ip->extra & VM_SOURCE_DETAIL;
    if ((arith == VMARITH_DIV || arith == VMARITH_MOD) && std::fabs(y) < 1e-10)
        goto general;
    if (locals == nullptr)
        locals = RunLocals(run);
    SVMLocal* node = NumberTarget(locals, ip->c);
    if (node == nullptr)
        goto general;
    g_ArrayIndexError.failed = 0;
    node->value = SValue_MakeReal(Arith(arith, x, y));
    ip += ip->words;
    VM_NEXT();
}

    // Two texts joined and stored (x += y of texts falls here too).
localLocalTexts:
    if (!LocalTextsJoin(ip, locals))
        goto general;
    ip += ip->words;
    VM_NEXT();

    // x = x op y with op known: the general form above for anything but
    // two reals.
#define VM_LOCAL_ACCUM(label, OP)                                                                   \
    label:                                                                                          \
    {                                                                                               \
        double y;                                                                                   \
        SVMLocal* node = locals ? FindLocal(locals, ip->a) : nullptr;                               \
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
    SVMLocal* node = locals ? FindLocal(locals, ip->a) : nullptr;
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
    if (!SourceReal(locals, ip->a, (ip->extra & VM_SOURCE_ARGUMENT_A) != 0, &x) ||
        !SourceReal(locals, ip->b, (ip->extra & VM_SOURCE_ARGUMENT_B) != 0, &y))
    {
        // Two texts are compared where they are; anything else the general way.
        const SValue* left = SourceValue(locals, ip->a, (ip->extra & VM_SOURCE_ARGUMENT_A) != 0);
        const SValue* right = SourceValue(locals, ip->b, (ip->extra & VM_SOURCE_ARGUMENT_B) != 0);
        if (left == nullptr || right == nullptr || !SValue_IsString(left) || !SValue_IsString(right))
            goto general;
        VM_COUNT_BRANCH_BACK();
        g_ArrayIndexError.failed = 0;
        cond = VM_OrderHolds(ip->extra & 0xFF, VM_TextOrder(left->str, right->str)) == ((ip->extra & 0x100) != 0);
        from = ip;
        ip = cond ? ops + ip->c : ip + ip->words;
        goto branched;
    }
    VM_COUNT_BRANCH_BACK();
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
    SVMLocal* node = NumberTarget(locals, ip->b);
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
    SVMLocal* node = locals ? FindLocal(locals, ip->a) : nullptr;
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
    SVMLocal* node = locals ? FindLocal(locals, ip->a) : nullptr;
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
        index->i < 0 || index->i >= g_Arguments.m_Count || !SValue_IsReal(&g_Arguments[index->i]))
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
    if (index->type != VM_TYPE_INT || instance->type != VM_TYPE_INT)
        goto general;
    int32_t at = index->i;
    if (at < 0)
        goto general;  // reported there
    SValue* holder;
    if (instance->i == -7)
    {
        SVMLocal* node = locals && ip->c >= 0 ? FindLocal(locals, ip->c) : nullptr;
        holder = node ? &node->value : nullptr;
    }
    else
        holder = VariableHolder(run, instance->i, ip->a);
    if (holder == nullptr)
        goto general;
    if (SValue_IsArray(holder) && holder->array != nullptr)
    {
        // A number inside the array: the read's copy of it, in place.
        SArray* block = holder->array;
        int32_t row = at / ARRAY_ROW_STRIDE, column = at % ARRAY_ROW_STRIDE;
        if (row < block->rowCount && column < block->rows[row].length &&
            SValue_IsReal(&block->rows[row].values[column]))
        {
            const SValue* element = &block->rows[row].values[column];
            if (block->owner == nullptr)
                block->owner = holder;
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
    if (instance->i != -7)
        goto general;  // texts, arrays and range errors of a variable's element
    VM_SAVE(VM_AT(ip) + 4 * ip->words, VM_AT(ip));
    SValue value = SValue_MakeReal(0);
    g_ArrayIndexError.failed = 0;
    if (!SValue_GetArrayElement(&value, holder, at))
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
    if (index->type != VM_TYPE_INT || instance->type != VM_TYPE_INT ||
        instance[-1].type != static_cast<uint32_t>(ip->b) || !StoredNumber(&instance[-1], &number, &isValue, &isInt))
        goto general;
    int32_t at = index->i;
    if (at < 0)
        goto general;  // reported there
    bool local = instance->i == -7;
    if (local && ip->c < 0)
        goto general;
    SValue* holder;
    if (local)
    {
        SVMLocal* node = locals ? FindLocal(locals, ip->c) : nullptr;
        holder = node ? &node->value : nullptr;
    }
    else
        holder = VariableHolder(run, instance->i, ip->a);
    if (SArray* block = OwnedArray(holder))
    {
        // A number over a number or nothing inside an array its variable
        // owns: the write's store, in place (growing, sharing and texts go
        // there).
        if (SValue* element = SArray_NumberSlot(block, at / ARRAY_ROW_STRIDE, at % ARRAY_ROW_STRIDE))
        {
            g_ArrayIndexError.failed = 0;
            *element = SValue_MakeReal(number);
            sp -= 3;
            ip += ip->words;
            VM_NEXT();
        }
    }
    if (!local)
        goto general;
    sp -= 3;
    VM_SAVE(VM_AT(ip) + 4 * ip->words, VM_AT(ip));
    if (locals == nullptr)
        locals = RunLocals(run);
    SValue value = SValue_MakeReal(number);
    g_ArrayIndexError.failed = 0;
    SValue_SetArrayElement(&LocalForWrite(locals, ip->c)->value, &value, at);
    WriteDone(true, ip->a);
    if (run->stop)
        return;
    ip += ip->words;
    VM_NEXT();
}

    // An element at indices read from locals, arguments or constants, as
    // the ops of the index and the element op would make and use them.
    // Anything else runs its instance's push here, and the index's and
    // element's own ops after it (the general way's round trip for the push
    // alone cost a growing array's fill a sixth more).
elementApart:
    slots[sp].type = VM_TYPE_INT;
    slots[sp].i = VM_HolderInstance(VM_ELEMENT_HOLDER(ip->extra));
    ++sp;
    ++ip;
    VM_NEXT();

element:
{
    // a local's own array at a local index first: no holder to look up
    SValue* quick = locals != nullptr ? LocalRowElement(ip, locals) : nullptr;
    if (quick == nullptr && (ip->extra & VM_ELEMENT_TWO) && locals != nullptr)
        quick = LocalGridElement(ip, locals);
    if (quick != nullptr && (ip->extra & VM_ELEMENT_STEPPED))
    {
        // a[i] += k in the local's own array: stored back in place
        const SVMOp* step = ip + ip->words;
        *quick = SValue_MakeReal(StepByConstant(step, quick->real));
        g_ArrayIndexError.failed = 0;
        ip = step + step->words;
        ip += ip->words;
        VM_NEXT();
    }
    const SValue* element = quick;
    if (element == nullptr && (element = ElementRead(run, ip, locals, true)) == nullptr)
        goto elementApart;
    g_ArrayIndexError.failed = 0;
    if (!SValue_IsReal(element))
    {
        // A text: the read's copy of it, pushed as the element op pushes it.
        slots[sp].type = VM_TYPE_VALUE;
        slots[sp].v = SValue_MakeReal(0);
        SValue_Copy(&slots[sp].v, element);
        ++sp;
        ip += ip->words;
        VM_NEXT();
    }
    const SVMOp* after = ip + ip->words;
    if (!(ip->extra & VM_NUMBER_FED))
    {
        VM_PUSH_REAL(element->real);
        ip = after;
        VM_NEXT();
    }
    if (ip->extra & VM_ELEMENT_STEPPED)
    {
        // a[i] += k: the store back to the same element, in place when the
        // holder owns the array as the store would find it
        if (const SVMOp* next = ElementStepped(run, ip, locals, const_cast<SValue*>(element)))
        {
            ip = next;
            VM_NEXT();
        }
    }
    fedNumber = element->real;
    ip = after;
    goto numberFed;
}

elementArith:
{
    if (sp - base < 1 || slots[sp - 1].type != VM_TYPE_VALUE || !SValue_IsReal(&slots[sp - 1].v))
        goto elementApart;
    const SValue* element = ElementRead(run, ip, locals);
    if (element == nullptr)
        goto elementApart;
    g_ArrayIndexError.failed = 0;
    slots[sp - 1].v.real = Arith(VM_ELEMENT_ARITH(ip->extra), slots[sp - 1].v.real, element->real);
    ip += ip->words;
    VM_NEXT();
}

elementPop:
{
    if (locals != nullptr)
    {
        // a local's array read into a local holding a number
        const SValue* quick = LocalRowElement(ip, locals);
        SVMLocal* to = &locals[static_cast<int32_t>(static_cast<uint32_t>(ip->magic))];
        if (quick != nullptr && SValue_IsReal(&to->value))
        {
            g_ArrayIndexError.failed = 0;
            to->value = SValue_MakeReal(quick->real);
            ip += ip->words;
            VM_NEXT();
        }
    }
    const SValue* element = ElementRead(run, ip, locals, true);
    if (element == nullptr)
        goto elementApart;
    if (locals == nullptr)
        locals = RunLocals(run);  // an own or global array read before any local was written
    if (!SValue_IsReal(element))
    {
        // A text copied into the local, as the read and the store would
        // leave it; a local holding an array is stored the general way.
        SVMLocal* target = &locals[static_cast<int32_t>(static_cast<uint32_t>(ip->magic))];
        if (SValue_IsArray(&target->value))
            goto elementApart;
        if (target->value.kind == kLocalUnset)
            target = LocalForWrite(locals, static_cast<int32_t>(static_cast<uint32_t>(ip->magic)));
        g_ArrayIndexError.failed = 0;
        SValue_Assign(&target->value, element);
        ip += ip->words;
        VM_NEXT();
    }
    double number = element->real;
    SVMLocal* target = NumberTarget(locals, static_cast<int32_t>(static_cast<uint32_t>(ip->magic)));
    if (target == nullptr)
        goto elementApart;
    g_ArrayIndexError.failed = 0;
    target->value = SValue_MakeReal(number);
    ip += ip->words;
    VM_NEXT();
}

elementCompareBranch:
{
    // Two texts compare where they sit: the element in its array, the
    // other in its local or argument, or on the stack (freed after).
    uint32_t test = static_cast<uint32_t>(ip->magic >> 32);
    const SValue* element = ElementRead(run, ip, locals, true);
    if (ip->extra & VM_ELEMENT_LEFT_SOURCE)
    {
        // a local or an argument on the left, its push this op's first
        // instruction
        const int32_t holds = ElementLeftTest(ip, locals, element);
        if (holds < 0)
            goto general;
        g_ArrayIndexError.failed = 0;
        cond = holds != 0;
        from = ip;
        ip = cond ? ops + static_cast<uint32_t>(ip->magic) : ip + ip->words;
        goto branched;
    }
    if (element == nullptr)
        goto elementApart;
    if (ip->extra & VM_ELEMENT_RIGHT_SOURCE)
    {
        // the element on the left, a local or an argument on the right
        int32_t right = static_cast<int32_t>(ip->magic >> VM_ELEMENT_RIGHT_SHIFT);
        const SValue* y = SourceValue(locals, right & VM_PAIR_SLOT, (right & VM_PAIR_ARGUMENT) != 0);
        if (y == nullptr || SValue_Kind(element) != SValue_Kind(y))
            goto elementApart;
        g_ArrayIndexError.failed = 0;
        if (SValue_IsReal(element))
            cond = Compare(test & 0xFF, element->real - y->real) == ((test & 0x100) != 0);
        else
            cond = VM_OrderHolds(test & 0xFF, VM_TextOrder(element->str, y->str)) == ((test & 0x100) != 0);
    }
    else
    {
        if (sp - base < 1 || slots[sp - 1].type != VM_TYPE_VALUE || SValue_Kind(&slots[sp - 1].v) != SValue_Kind(element))
            goto elementApart;
        g_ArrayIndexError.failed = 0;
        SValue* left = &slots[--sp].v;
        if (SValue_IsReal(element))
            cond = Compare(test & 0xFF, left->real - element->real) == ((test & 0x100) != 0);
        else
        {
            cond = VM_OrderHolds(test & 0xFF, VM_TextOrder(left->str, element->str)) == ((test & 0x100) != 0);
            SValue_Free(left);
        }
    }
    from = ip;
    ip = cond ? ops + static_cast<uint32_t>(ip->magic) : ip + ip->words;
    goto branched;
}

    // Two elements' reals compared where they sit, or one's real stored to
    // the other: of locals' arrays here, any other out of the loop
    // (ElementPair); anything else runs the read as its own op.
elementPairCompareBranch:
{
    const SVMOp* second = ip + ip->words;
    const SValue* x = locals != nullptr ? LocalRowElement(ip, locals) : nullptr;
    const SValue* y = x != nullptr ? LocalRowElement(second, locals) : nullptr;
    int32_t holds;
    if (y != nullptr)
    {
        g_ArrayIndexError.failed = 0;
        const uint32_t test = static_cast<uint32_t>(second->magic >> 32);
        holds = Compare(test & 0xFF, x->real - y->real) == ((test & 0x100) != 0);
    }
    else if ((holds = ElementPair(run, ip, locals)) < 0)
        goto element;
    cond = holds != 0;
    from = second;
    ip = cond ? ops + static_cast<uint32_t>(second->magic) : second + second->words;
    goto branched;
}
elementCopy:
{
    // A number over a number, or a text (as the read copies it) over a
    // number or a text, in a local's array; any other the store's own way.
    const SVMOp* store = ip + ip->words;
    const SValue* x = locals != nullptr ? LocalRowSlot(ip, locals) : nullptr;
    SValue* to = x != nullptr ? LocalRowSlot(store, locals) : nullptr;
    if (to != nullptr && SValue_IsReal(x) && SValue_IsReal(to))
    {
        g_ArrayIndexError.failed = 0;
        *to = SValue_MakeReal(x->real);
    }
    else if (to != nullptr && SValue_IsString(x) && (SValue_IsReal(to) || SValue_IsString(to)))
    {
        g_ArrayIndexError.failed = 0;
        StoreTextCopy(to, x);
    }
    else if (ElementPair(run, ip, locals) < 0)
        goto element;
    ip = store + store->words;
    VM_NEXT();
}

localCompareBranch:
{
    const SValue* right = SourceValue(locals, ip->a, (ip->extra & VM_SOURCE_ARGUMENT_A) != 0);
    if (right == nullptr)
        goto general;
    if (sp - base >= 1 && slots[sp - 1].type == VM_TYPE_VALUE && SValue_IsString(&slots[sp - 1].v) &&
        SValue_IsString(right))
    {
        // Two texts: the local's is read where it is.
        g_ArrayIndexError.failed = 0;
        SValue* left = &slots[--sp].v;
        int order = VM_TextOrder(left->str, right->str);
        SValue_Free(left);
        cond = VM_OrderHolds(ip->extra & 0xFF, order) == ((ip->extra & 0x100) != 0);
        from = ip;
        ip = cond ? ops + ip->c : ip + ip->words;
        goto branched;
    }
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
            slots[sp].v.str = Memory_HoldText(right->str);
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

elementStore:
{
    if (sp - base < 1)
        goto elementApart;
    SVMSlot* top = &slots[sp - 1];
    double number;
    bool isValue = false, isInt = false;
    if (top->type != VM_ELEMENT_T2(ip->extra) || !StoredNumber(top, &number, &isValue, &isInt))
    {
        // A .v text: its hold handed on to the element in place, in an
        // array its variable owns; else into a local's array by the
        // element op's own write. Other holders' arrays run the ops apart.
        int32_t row, column;
        if (top->type != VM_ELEMENT_T2(ip->extra) || top->type != VM_TYPE_VALUE || !SValue_IsString(&top->v) ||
            !ElementAt(ip, locals, &row, &column))
            goto elementApart;
        if (SArray* block = OwnedArray(ElementHolder(run, ip, locals)))
        {
            if (SValue* element = TextSlot(block, row, column))
            {
                g_ArrayIndexError.failed = 0;
                StoreTextHold(element, top->v);
                --sp;
                ip += ip->words;
                VM_NEXT();
            }
        }
        if (VM_ELEMENT_HOLDER(ip->extra) != VM_HOLDER_LOCAL)
            goto elementApart;
        --sp;
        VM_SAVE(VM_AT(ip) + 4 * ip->words, VM_AT(ip + ip->words - 2));
        if (locals == nullptr)
            locals = RunLocals(run);
        g_ArrayIndexError.failed = 0;
        SValue_SetArrayElement(&LocalForWrite(locals, ip->a)->value, &top->v, row * ARRAY_ROW_STRIDE + column);
        SValue_Free(&top->v);
        WriteDone(true, LocalId(run, ip->a));
        if (run->stop)
            return;
        ip += ip->words;
        VM_NEXT();
    }
    int32_t row, column;
    if (!ElementAt(ip, locals, &row, &column))
        goto elementApart;
    if (SArray* block = OwnedArray(ElementHolder(run, ip, locals)))
    {
        if (SValue* element = SArray_NumberSlot(block, row, column))
        {
            g_ArrayIndexError.failed = 0;
            *element = SValue_MakeReal(number);
            --sp;
            ip += ip->words;
            VM_NEXT();
        }
    }
    // A variable's array growing, shared, or a new variable: the ops apart.
    if (VM_ELEMENT_HOLDER(ip->extra) != VM_HOLDER_LOCAL)
        goto elementApart;
    // A local's: the element op's own write, which reports at the pop's
    // instruction (the last, of two words).
    --sp;
    VM_SAVE(VM_AT(ip) + 4 * ip->words, VM_AT(ip + ip->words - 2));
    SValue value = SValue_MakeReal(number);
    g_ArrayIndexError.failed = 0;
    if (locals == nullptr)
        locals = RunLocals(run);
    SValue_SetArrayElement(&LocalForWrite(locals, ip->a)->value, &value, row * ARRAY_ROW_STRIDE + column);
    WriteDone(true, LocalId(run, ip->a));
    if (run->stop)
        return;
    ip += ip->words;
    VM_NEXT();
}

    // A local's number stored in place as the element op would store it;
    // else the push of the number, and the element op's own run.
localToElement:
{
    SVMLocal* from = locals ? FindLocal(locals, static_cast<int32_t>(static_cast<uint32_t>(ip->magic))) : nullptr;
    if (from == nullptr)
        goto general;
    int32_t row, column;
    if (!SValue_IsReal(&from->value))
    {
        // A text is held once more by the element in place, or pushed as
        // the push pushes it, for the store after it.
        if (!SValue_IsString(&from->value))
            goto general;
        g_ArrayIndexError.failed = 0;
        SValue text = from->value;
        text.str = Memory_HoldText(from->value.str);
        if (ElementAt(ip, locals, &row, &column))
        {
            if (SArray* block = OwnedArray(ElementHolder(run, ip, locals)))
            {
                if (SValue* element = TextSlot(block, row, column))
                {
                    StoreTextHold(element, text);
                    ip += ip->words;
                    VM_NEXT();
                }
            }
        }
        slots[sp].type = VM_TYPE_VALUE;
        slots[sp].v = text;
        ++sp;
        ip += 2;  // the push's words
        VM_NEXT();
    }
    double number = from->value.real;
    if (SValue* quick = LocalRowElement(ip, locals))
    {
        // a number over a number in a local's array
        g_ArrayIndexError.failed = 0;
        *quick = SValue_MakeReal(number);
        ip += ip->words;
        VM_NEXT();
    }
    if (ElementAt(ip, locals, &row, &column))
    {
        if (SArray* block = OwnedArray(ElementHolder(run, ip, locals)))
        {
            if (SValue* element = SArray_NumberSlot(block, row, column))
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

    // A local's text compared with a text constant in place; a local that
    // is not a text (an error or a number's compare) goes the general way.
localTextCmp:
{
    SVMLocal* node = locals ? FindLocal(locals, ip->a) : nullptr;
    if (node == nullptr || !SValue_IsString(&node->value))
        goto general;
    g_ArrayIndexError.failed = 0;
    bool holds = VM_OrderHolds(static_cast<uint32_t>(ip->c), VM_TextOrder(node->value.str, run->buffer->m_ppTexts[ip->b]));
    if (ip->extra & VM_TEXT_CMP_BRANCH)
    {
        cond = holds == ((ip->magic >> 32) != 0);
        from = ip;
        ip = cond ? ops + static_cast<uint32_t>(ip->magic) : ip + ip->words;
        goto branched;
    }
    slots[sp].type = VM_TYPE_BOOL;
    slots[sp].i = holds;
    ++sp;
    ip += ip->words;
    VM_NEXT();
}

    // The .v text on top compared with a text constant, the flag in its place.
textCmp:
{
    if (sp - base < 1 || slots[sp - 1].type != VM_TYPE_VALUE || !SValue_IsString(&slots[sp - 1].v))
        goto general;
    SVMSlot* top = &slots[sp - 1];
    bool holds = VM_OrderHolds(static_cast<uint32_t>(ip->c), VM_TextOrder(top->v.str, run->buffer->m_ppTexts[ip->a]));
    SValue_Free(&top->v);
    if (ip->extra & VM_TEXT_CMP_BRANCH)
    {
        --sp;
        cond = holds == ((ip->magic >> 32) != 0);
        from = ip;
        ip = cond ? ops + static_cast<uint32_t>(ip->magic) : ip + ip->words;
        goto branched;
    }
    top->type = VM_TYPE_BOOL;
    top->i = holds ? 1 : 0;
    ip += ip->words;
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
    SVMLocal* node = locals ? FindLocal(locals, ip->a) : nullptr;
    if (node == nullptr)
        goto general;
    if (SValue_IsReal(&node->value))
    {
        g_ArrayIndexError.failed = 0;
        // The local alone (ds_list_size(l)): straight into the form, nothing
        // pushed. One it declines (it changed nothing) is pushed for the call
        // op, whose form declines it again and hands it to the body.
        if (ip->c == 1 && ip[ip->extra].kind == VMOP_CALL_NUMBER && !g_Host.trace &&
            reinterpret_cast<BuiltinNumberProc>(ip[ip->extra].magic)(&fedNumber, &node->value.real))
        {
            ip += ip->extra;
            goto numberResult;
        }
        VM_PUSH_REAL(node->value.real);
        ip += ip->extra;
        if (ip->kind == VMOP_CALL_NUMBER)
            goto callNumber;
        VM_NEXT();
    }
    int32_t argc = ip->c;
    SBuiltinFunction* entry = Code_Function_Entry(ip->b);
    if (!SValue_IsString(&node->value) || argc > CODE_ARGUMENT_COUNT || sp - base < argc - 1 || entry == nullptr ||
        entry->function == nullptr || g_Host.trace)
        goto general;
    run->eachQuick = false;  // the body of a built-in that has a number form too
    SValue args[CODE_ARGUMENT_COUNT];
    for (int32_t k = 1; k < argc; ++k)
    {
        if (slots[sp - k].type != VM_TYPE_VALUE)
            goto general;
        args[k] = VM_LoadValue(&slots[sp - k].v);
    }
    args[0] = node->value;
    const SVMOp* callOp = ip + ip->extra;
    // The stacked slots stay counted during the call, as the call op's do.
    VM_SAVE(VM_AT(callOp) + 4 * callOp->words, VM_AT(callOp));
    sp -= argc - 1;
    g_ArrayIndexError.failed = 0;
    const uint32_t stamp = g_VMDecodeStamp;
    SValue result = SValue_MakeReal(0);
    entry->function(&result, run->self, run->other, argc, args);
    for (int32_t k = 1; k < argc; ++k)
        SValue_Free(&args[k]);
    run->sp -= argc - 1;
    VM_BUILTIN_RESULT(callOp);
    if (run->stop)
        return;
    VM_LOAD();
    VM_NEXT();
}

    // The call of a one-argument built-in right after a built-in's call
    // (ord(string_char_at(s, i))), entered by that call with its result
    // pushed: the result is handed over as the argument, and a number the
    // body gives goes straight to a store to a local after it.
callFed:
{
    const SBuiltinFunction* entry = Code_Function_Entry(ip->a);
    if (ip->kind != VMOP_CALL || entry == nullptr || entry->function == nullptr || g_Host.trace)
        VM_NEXT();
    // The argument's slot stays counted during the call, as the call op's do.
    VM_SAVE(VM_AT(ip) + 8, VM_AT(ip));
    SValue argument = VM_LoadValue(&slots[--sp].v);
    const uint32_t stamp = g_VMDecodeStamp;
    SValue result = SValue_MakeReal(0);
    entry->function(&result, run->self, run->other, 1, &argument);
    if (!SValue_IsReal(&argument))  // built-ins only read their arguments
        SValue_Free(&argument);
    --run->sp;
    if (!run->stop && stamp == g_VMDecodeStamp && !g_VMStepPending && run->sp == sp && run->slots == slots)
    {
        const SVMOp* after = ip + ip->words;
        if (SValue_IsReal(&result))
            VM_NUMBER_STORE(result.real, after);
        slots[sp].type = VM_TYPE_VALUE;
        slots[sp].v = VM_LoadValue(&result);
        ++sp;
        const bool feeds = ip->extra & VM_RESULT_FEEDS_CALL;
        ip = after;
        if (feeds && sp <= limit)
            goto callFed;
        VM_NEXT();
    }
    PushValue(run, result);
    if (run->stop)
        return;
    VM_LOAD();
    VM_NEXT();
}

    // The left .i and the right operand from its source; the result
    // pushed in the left's place or stored to a local, as the ops it stands
    // for leave them. Anything else runs its first instruction the general
    // way, and the rest from their own ops.
intOp:
{
    const uint32_t right = VM_INT_RIGHT(ip->extra);
    const bool leftLocal = (ip->extra & VM_INT_LEFT_LOCAL) != 0;
    const int32_t taken = (right == VM_INT_RIGHT_STACK || right == VM_INT_RIGHT_VALUE ? 2 : 1) - leftLocal;
    if (sp - base < taken)
        goto general;
    SVMSlot* left = &slots[sp - taken];
    const bool leftValue = (ip->extra & VM_INT_LEFT_VALUE) != 0;
    int32_t x;
    if (leftLocal)
    {
        // its push is the op's first instruction: the right is a local or a constant
        SVMLocal* node = locals ? RealLocal(locals, ip->b) : nullptr;
        if (node == nullptr)
            goto general;
        x = VM_ToInt32(node->value.real);
        left->type = leftValue ? VM_TYPE_VALUE : VM_TYPE_INT;
        if (leftValue)
            left->v = SValue_MakeReal(0);
    }
    else if (!leftValue && left->type == VM_TYPE_INT)
        x = left->i;
    else if (leftValue && left->type == VM_TYPE_VALUE && SValue_IsReal(&left->v))
        x = VM_ToInt32(left->v.real);
    else
        goto general;
    int32_t y;
    switch (right)
    {
    case VM_INT_RIGHT_STACK:
        if (slots[sp - 1].type != VM_TYPE_INT)
            goto general;
        y = slots[sp - 1].i;
        break;
    case VM_INT_RIGHT_VALUE:
        if (slots[sp - 1].type != VM_TYPE_VALUE || !SValue_IsReal(&slots[sp - 1].v))
            goto general;
        y = VM_ToInt32(slots[sp - 1].v.real);
        break;
    case VM_INT_RIGHT_LOCAL:
    {
        double value;
        VM_READ_LOCAL(value);
        y = VM_ToInt32(value);
        break;
    }
    default: y = ip->a; break;
    }
    const int32_t result = VM_IntegerOp(ip->extra & 0xFF, x, y);
    if (ip->extra & VM_INT_STORE)
    {
        if (locals == nullptr)
            locals = RunLocals(run);
        SVMLocal* target = NumberTarget(locals, ip->c);
        if (target == nullptr)
            goto general;
        target->value = SValue_MakeReal(result);
        sp -= taken;
    }
    else
    {
        if (leftValue)
            left->v.real = result;
        else
            left->i = result;
        sp -= taken - 1;
    }
    g_ArrayIndexError.failed = 0;
    ip += ip->words;
    VM_NEXT();
}

    // As the pushes of both locals, the inner op and the outer one (intOp)
    // leave it. Here rather than a form of VM_Forms.cpp: the call's frame
    // was a third of the op.
localIntBitK:
{
    SVMLocal* node = locals ? RealLocal(locals, ip->b) : nullptr;
    SVMLocal* right = locals ? RealLocal(locals, ip->a) : nullptr;
    if (node == nullptr || right == nullptr)
        goto general;
    const uint32_t extra = ip->extra;
    const int32_t k = static_cast<int32_t>(ip->magic);
    const uint32_t inner = (extra >> 5) & 31;
    const int32_t y = extra & VM_INT_INNER_ARITH ? VM_ToInt32(ArithK(inner, right->value.real, k, 0))
                                                 : VM_IntegerOp(inner, VM_ToInt32(right->value.real), k);
    const int32_t result = VM_IntegerOp(extra & 31, VM_ToInt32(node->value.real), y);
    if (extra & VM_INT_STORE)
    {
        SVMLocal* target = NumberTarget(locals, ip->c);
        if (target == nullptr)
            goto general;
        target->value = SValue_MakeReal(result);
    }
    else if (extra & VM_INT_LEFT_VALUE)
        VM_PUSH_REAL(static_cast<double>(result));
    else
    {
        slots[sp].type = VM_TYPE_INT;
        slots[sp].i = result;
        ++sp;
    }
    g_ArrayIndexError.failed = 0;
    ip += ip->words;
    VM_NEXT();
}

    // A constant stored to a local; an array there takes the general store.
localSetK:
{
    if (locals == nullptr)
        locals = RunLocals(run);
    SVMLocal* target = NumberTarget(locals, ip->a);
    if (target == nullptr)
        goto general;
    g_ArrayIndexError.failed = 0;
    target->value = SValue_MakeReal(ip->b);
    if (ip->c != 0)
        VM_DROP_JUMPS(static_cast<uint32_t>(ip->magic >> 40) & 0xFF);
    ip += ip->words;
    VM_NEXT();
}

    // The push as its own op would make it, then the cases as the cases'
    // op tests them, on the real just read.
localSwitchK:
{
    SVMLocal* node = locals ? FindLocal(locals, ip->a) : nullptr;
    if (node == nullptr || !SValue_IsReal(&node->value))
        goto general;
    g_ArrayIndexError.failed = 0;
    const double value = node->value.real;
    VM_PUSH_REAL(value);
    // The chain's table is the push's own too: the op picked is read from
    // it without the chain's first op on the way.
    const auto* table = reinterpret_cast<const SVMSwitchTable*>(ip->magic);
    ip += ip->extra;
    uint32_t tested;
    const SVMOp* next = SwitchPick(ops, ip, table, value, &tested);
    if (g_Host.pumpMessages && (g_VMBranches.count & 0xFFF) + tested > 0xFFF)
        goto caseK;
    g_VMBranches.count += tested;
    ip = next;
    VM_NEXT();
}

    // The drops as VMOP_POPZ makes them and the jumps, counted as each b
    // counts; a slot of another kind, or a pump due on the way, takes the
    // row's first step alone.
popzBranch:
    VM_DROP_JUMPS(static_cast<uint32_t>(ip->b));
    if ((ip->magic & (1ull << 32)) == 0)
        goto popz;
    goto branch;

    // The chain's cases in order, as each case's own words would test them; a
    // pump due inside the chain, or a value the cases do not take, leaves
    // the first case to its own op.
switchK:
{
    if (sp - base < 1)
        goto caseK;
    const SVMSlot* value = &slots[sp - 1];
    double number;
    if (value->type != static_cast<uint32_t>(ip->b) || !DifferenceK(value, 0, &number))
        goto caseK;
    uint32_t tested;
    const SVMOp* next = SwitchPick(ops, ip, reinterpret_cast<const SVMSwitchTable*>(ip->magic), number, &tested);
    if (g_Host.pumpMessages && (g_VMBranches.count & 0xFFF) + tested > 0xFFF)
        goto caseK;
    g_VMBranches.count += tested;
    ip = next;
    VM_NEXT();
}

    // ---- numbers carried from op to op ----
    // The chain out of the loop (ArithChain); where it cannot run, the head
    // as its own op, and each op after it as its own.
arithChain:
{
    if (locals == nullptr)
        locals = RunLocals(run);
    const SVMOp* next = ArithChain(ip, locals, &slots[sp]);
    if (next == nullptr)
    {
        if (ip->c & VM_CHAIN_ARGUMENT)
            goto argumentArithK;
        goto localArithK;
    }
    sp += (ip->c & VM_CHAIN_PUSHED) != 0;
    ip = next;
    VM_NEXT();
}

    // Stores between a local and a field of self, in place (out of line
    // they cost a call each, and inline they keep the loop's registers): a
    // source that holds no real, or a local stored to that holds an array,
    // goes the general way.
localToField:
{
    double value;
    if (run->self == nullptr || !SourceReal(locals, ip->a, (ip->extra & VM_SOURCE_ARGUMENT_A) != 0, &value))
        goto general;
    StoreField(run->self, ip->c, value);
    g_ArrayIndexError.failed = 0;
    ip += ip->words;
    VM_NEXT();
}

fieldArithKPopLocal:
{
    if (locals == nullptr)
        locals = RunLocals(run);
    if (run->self == nullptr)
        goto general;
    SVMLocal* target = NumberTarget(locals, ip->c);
    if (target == nullptr)
        goto general;
    const double value = ArithKReal(ip->extra, FieldValue(run->self, ip->a), ip->b, ip->magic);
    g_ArrayIndexError.failed = 0;
    target->value = SValue_MakeReal(value);
    VM_STORED_TEST(value, ip->c, ip + ip->words);
    ip += ip->words;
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
#undef VM_DROP_JUMPS
#undef VM_ENTER_CALLEE
#undef VM_READ_LOCAL
#undef VM_READ_ARGUMENT
}
}  // namespace vm
