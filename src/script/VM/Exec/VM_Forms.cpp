// Forms the loop (VM_Execute.cpp) hands out: their bodies inline raised the
// loop's register pressure past the point where the compiler kept the op
// pointer, sp and the run in registers: every op (the plain counting loop,
// calls, nested loops) then loaded them from the stack and ran up to a third
// slower. A call is cheap beside that. In a file of their own, so that the
// loop stays alone in its file.
#include <cmath>
#include <cstdint>
#include "core/Memory/Memory_Share.h"
#include "core/Variable/Code_Variable.h"
#include "script/VM/Exec/VM_Internal.h"
#include "script/VM/VM.h"
#include "script/VM/Exec/VM_Run.h"

namespace vm
{
namespace
{
// The real a flag's local or argument holds; false for none.
__attribute__((always_inline)) inline bool FlagSource(const SVMOp* ip, SVMLocal* locals, double* value)
{
    return SourceReal(locals, ip->a, (ip->extra & VM_SOURCE_ARGUMENT_A) != 0, value);
}

// A flag's comparison of its source's value, before its join: 0 or 1.
__attribute__((always_inline)) inline int32_t FlagCompare(const SVMOp* ip, double value, double e)
{
    const uint32_t arith = VM_FLAG_ARITH(ip->extra);
    if (arith != VM_FLAG_AS_IS)
        value = ArithK(arith, value, ip->b, ip->magic);
    return CompareWithin(VM_FLAG_COMPARE(ip->extra), value - ip->c, e) ? 1 : 0;
}

// The comparison of a VMOP_LOCAL_FLAG (or the head of a VMOP_FLAG_RUN),
// before its join: 0 or 1, -1 when its source holds no real.
__attribute__((always_inline)) inline int32_t FlagTerm(const SVMOp* ip, SVMLocal* locals, double e)
{
    double value;
    if (!FlagSource(ip, locals, &value))
        return -1;
    return FlagCompare(ip, value, e);
}

// FlagSource where locals is not null: the compiler is told, so the read
// keeps one test, of the kind.
__attribute__((always_inline)) inline bool RunFlagSource(const SVMOp* ip, SVMLocal* locals, double* value)
{
    if (locals == nullptr)
        __builtin_unreachable();
    return FlagSource(ip, locals, value);
}

// && || ^^ of q (the flag below) and p, by a table: bit q * 2 + p of each.
__attribute__((always_inline)) inline bool Join(uint32_t join, bool q, bool p)
{
    static constexpr uint8_t kJoins[4] = {0, 8, 14, 6};
    return ((kJoins[join] >> (q * 2 + p)) & 1) != 0;
}
}  // namespace

// VMOP_LOCAL_FLAG's flag (0 or 1), | 2 when its join took the flag below;
// -1 for the general step (a source that holds no real, no flag below).
int32_t LocalFlag(const SVMOp* ip, SVMLocal* locals, const SVMSlot* below)
{
    const uint32_t join = VM_FLAG_JOIN(ip->extra);
    if (join != 0 && (below == nullptr || below->type != VM_TYPE_BOOL))
        return -1;
    const int32_t p = FlagTerm(ip, locals, Math_Epsilon);
    if (p < 0 || join == 0)
        return p;
    return (Join(join, (below->i & 0xFF) != 0, p != 0) ? 1 : 0) | 2;
}

// VMOP_FLAG_RUN: every flag of the run taken in turn, as each op would
// leave it, without the stack between them. A flag joined by && to a false
// one, or by || to a true one, cannot change it: only its source is read,
// as the general step fails where that holds no real.
SFlagRun FlagRun(const SVMOp* ip, SVMLocal* locals, SVMSlot* top)
{
    const double e = Math_Epsilon;
    double value;
    if (!RunFlagSource(ip, locals, &value))
        return {nullptr, 0};
    int32_t p = FlagCompare(ip, value, e);
    const SVMOp* op = ip + ip->words;
    for (;;)
    {
        if (!RunFlagSource(op, locals, &value))
            return {nullptr, 0};
        // && takes the flag while the run's is true, || while it is false
        static_assert((VM_FLAG_JOIN_AND & 1) == 1 && (VM_FLAG_JOIN_OR & 1) == 0, "the join's low bit");
        const uint32_t join = VM_FLAG_JOIN(op->extra);
        if (join == VM_FLAG_JOIN_XOR)
            p ^= FlagCompare(op, value, e);
        else if (static_cast<uint32_t>(p) == (join & 1))
            p = FlagCompare(op, value, e);
        if (op->kind == VMOP_LOCAL_FLAG_BRANCH)
            return {op, p};
        if (!IsFlagRunLink(op[op->words]))
        {
            top->type = VM_TYPE_BOOL;
            top->i = p;
            return {op, p};
        }
        op += op->words;
    }
}

// An element compare's test with a local or an argument on its left (the
// element may be null): 0 or 1, -1 for the general step.
int32_t ElementLeftTest(const SVMOp* ip, SVMLocal* locals, const SValue* element)
{
    const uint32_t test = static_cast<uint32_t>(ip->magic >> 32);
    const int32_t left = static_cast<int32_t>(ip->magic >> VM_ELEMENT_RIGHT_SHIFT);
    const SValue* x = SourceValue(locals, left & VM_PAIR_SLOT, (left & VM_PAIR_ARGUMENT) != 0);
    if (element == nullptr || x == nullptr || SValue_Kind(element) != SValue_Kind(x))
        return -1;
    if (SValue_IsReal(element))
        return Compare(test & 0xFF, x->real - element->real) == ((test & 0x100) != 0);
    return VM_OrderHolds(test & 0xFF, VM_TextOrder(x->str, element->str)) == ((test & 0x100) != 0);
}

// VMOP_LOCAL_LOCAL_ARITH_POP (x += y falls to it) of two texts: joined and
// stored to the local as the pushes, the add and the pop leave it, without
// them. Where the left is the local stored to, its text grows in place when
// nothing else holds it (building a text a piece at a time).
bool LocalTextsJoin(const SVMOp* ip, SVMLocal* locals)
{
    if ((ip->extra & VM_SOURCE_DETAIL) != VMARITH_ADD || locals == nullptr)
        return false;
    const SValue* x = SourceValue(locals, ip->a, (ip->extra & VM_SOURCE_ARGUMENT_A) != 0);
    const SValue* y = SourceValue(locals, ip->b, (ip->extra & VM_SOURCE_ARGUMENT_B) != 0);
    SValue* target = &locals[ip->c].value;
    if (x == nullptr || y == nullptr || !SValue_IsString(x) || !SValue_IsString(y) || SValue_IsArray(target))
        return false;
    char* right = Memory_HoldText(y->str);  // y may be the local stored to
    char* left;
    if (x == target)
    {
        left = target->str;  // the local's hold goes to the join
        target->str = nullptr;
    }
    else
    {
        left = Memory_HoldText(x->str);
        if (target->kind == kLocalUnset)
            target = &LocalForWrite(locals, ip->c)->value;
        SValue_Free(target);
    }
    char* joined = VM_AppendText(left, right);
    MEM_FREE(right);
    g_ArrayIndexError.failed = 0;
    *target = SValue_MakeStringOwned(joined);
    return true;
}

// ---- numbers carried from op to op ----
// The chain is walked twice over: first for whole numbers, whose remainders
// it takes without a call out, so that walk needs no frame; anything else
// on the way (a remainder of other numbers, a text to give up in the local
// stored to) hands the chain to the general walk, which starts it again. No
// store comes before that point, so starting again changes nothing.
namespace
{
const SVMOp* ArithChainGeneral(const SVMOp* ip, SVMLocal* locals, SVMSlot* top);

// op of a value and a number on its right (a constant's, or a local's); false
// where the whole-number walk hands over.
template <bool kWhole>
__attribute__((always_inline)) inline bool ChainArith(uint32_t arith, double* value, double b, int32_t k,
                                                      uint64_t magic, bool constant)
{
    switch (arith)
    {
    case VMARITH_ADD: *value += b; return true;
    case VMARITH_SUB: *value -= b; return true;
    case VMARITH_MUL: *value *= b; return true;
    case VMARITH_DIV: *value /= b; return true;
    default: break;
    }
    if (!kWhole)
    {
        *value = constant ? VM_ModK(*value, k, magic) : VM_Mod(*value, b);
        return true;
    }
    if (constant)
    {
        const int32_t x = VM_ToInt32(*value);
        if (x == *value)
        {
            *value = VM_ModKWhole(x, *value, k, magic);
            return true;
        }
    }
    else if (VM_ModInt32(*value, b, value))
        return true;
    return VM_ModInt64(*value, b, value);
}

// The number on the right of a VMOP_ARITH_LOCAL form, false where that op
// runs the general way (no real; a divisor near 0).
inline bool ChainRight(const SVMOp* at, SVMLocal* locals, double* b)
{
    if (!SourceReal(locals, at->a, (at->extra & VM_SOURCE_ARGUMENT_A) != 0, b))
        return false;
    const uint32_t arith = at->extra & VM_SOURCE_DETAIL;
    return !((arith == VMARITH_DIV || arith == VMARITH_MOD) && std::fabs(*b) < 1e-10);
}

// Each op after the head as its own handler would run it on the number it
// left on the stack; every check comes before the one store, so a null
// leaves the run as it was. (A local not yet written holds no real.)
template <bool kWhole>
__attribute__((always_inline)) inline const SVMOp* ChainWalk(const SVMOp* ip, SVMLocal* locals, SVMSlot* top)
{
#define VM_CHAIN_ARITH(arith, b, k, magic, constant)                              \
    do                                                                          \
    {                                                                           \
        if (!ChainArith<kWhole>((arith), &value, (b), (k), (magic), (constant))) \
            return ArithChainGeneral(ip, locals, top);                          \
    } while (0)
    double value;
    if (!SourceReal(locals, ip->a, (ip->c & VM_CHAIN_ARGUMENT) != 0, &value))
        return nullptr;
    // the head's constant as its own op reads it (a mod's from b)
    VM_CHAIN_ARITH(ip->extra, ConstantOf(ip), ip->b, ip->magic, true);
    const SVMOp* at = ip + ip->words;
    double b;
    for (int32_t n = (ip->c >> VM_CHAIN_LINKS_SHIFT) & ((1 << (VM_CHAIN_NEXT_SHIFT - VM_CHAIN_LINKS_SHIFT)) - 1); n > 0;
         --n, at += at->words)
    {
        if (at->kind == VMOP_ARITH_LOCAL)
        {
            if (!ChainRight(at, locals, &b))
                return nullptr;
            VM_CHAIN_ARITH(at->extra & VM_SOURCE_DETAIL, b, 0, 0, false);
        }
        else if (at->kind == VMOP_MODK)
            VM_CHAIN_ARITH(VMARITH_MOD, at->a, at->a, at->magic, true);
        else
            value = StepByConstant(at, value);
    }
    if (ip->c & VM_CHAIN_PUSHED)
    {
        g_ArrayIndexError.failed = 0;
        top->type = VM_TYPE_VALUE;
        top->v = SValue_MakeReal(value);
        return ip + (ip->c >> VM_CHAIN_NEXT_SHIFT);
    }
    int32_t slot;
    if (at->kind == VMOP_ARITHK_POP_LOCAL)
    {
        slot = at->b;
        VM_CHAIN_ARITH(at->extra, at->a, at->a, at->magic, true);
    }
    else if (at->kind == VMOP_POP_LOCAL)
        slot = at->a;
    else
    {
        if (!ChainRight(at, locals, &b))
            return nullptr;
        slot = at->b;
        VM_CHAIN_ARITH(at->extra & VM_SOURCE_DETAIL, b, 0, 0, false);
    }
#undef VM_CHAIN_ARITH
    // A local holding a text gives it up, by a call: the general walk's.
    SVMLocal* target = &locals[slot];
    if (kWhole && !SValue_IsReal(&target->value) && target->value.kind != kLocalUnset)
        return ArithChainGeneral(ip, locals, top);
    target = NumberTarget(locals, slot);
    if (target == nullptr)
        return nullptr;
    g_ArrayIndexError.failed = 0;
    target->value = SValue_MakeReal(value);
    return ip + (ip->c >> VM_CHAIN_NEXT_SHIFT);
}

__attribute__((noinline)) const SVMOp* ArithChainGeneral(const SVMOp* ip, SVMLocal* locals, SVMSlot* top)
{
    return ChainWalk<false>(ip, locals, top);
}
}  // namespace

const SVMOp* ArithChain(const SVMOp* ip, SVMLocal* locals, SVMSlot* top)
{
    return ChainWalk<true>(ip, locals, top);
}

void StoreTextCopy(SValue* to, const SValue* text)
{
    SValue copy = SValue_MakeReal(0);
    SValue_Copy(&copy, text);
    StoreTextHold(to, copy);
}

const SVMOp* ElementStepped(const SVMRun* run, const SVMOp* ip, SVMLocal* locals, SValue* element)
{
    if (OwnedArray(ElementHolder(run, ip, locals)) == nullptr)
        return nullptr;
    const SVMOp* step = ip + ip->words;
    *element = SValue_MakeReal(StepByConstant(step, element->real));
    const SVMOp* store = step + step->words;
    return store + store->words;
}

int32_t ElementPair(const SVMRun* run, const SVMOp* ip, SVMLocal* locals)
{
    const SVMOp* second = ip + ip->words;
    const SValue* element = ElementRead(run, ip, locals, true);
    if (element == nullptr)
        return -1;
    if (ip->kind == VMOP_ELEMENT_PAIR_CMP_BRANCH)
    {
        // two reals, or two texts compared where they sit
        const SValue* right = ElementRead(run, second, locals, true);
        if (right == nullptr || SValue_Kind(right) != SValue_Kind(element))
            return -1;
        g_ArrayIndexError.failed = 0;
        const uint32_t test = static_cast<uint32_t>(second->magic >> 32);
        const bool holds = SValue_IsReal(element) ? Compare(test & 0xFF, element->real - right->real)
                                                  : VM_OrderHolds(test & 0xFF, VM_TextOrder(element->str, right->str));
        return holds == ((test & 0x100) != 0) ? 1 : 0;
    }
    // The store's own in-place case for a number: an array its holder
    // owns, a slot of no text or array, or a new last element of its row.
    // A text goes the read's way, and the store's.
    int32_t row, column;
    if (!SValue_IsReal(element) || !ElementAt(second, locals, &row, &column))
        return -1;
    const double number = element->real;  // read before the row may move
    SArray* block = OwnedArray(ElementHolder(run, second, locals));
    SValue* slot = block != nullptr ? SArray_NumberSlot(block, row, column) : nullptr;
    if (slot == nullptr)
        return -1;
    g_ArrayIndexError.failed = 0;
    *slot = SValue_MakeReal(number);
    return 0;
}
}  // namespace vm
