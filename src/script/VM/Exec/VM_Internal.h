// Internals shared by the VM's loop and its value operations.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/Operator/IntConvert.h"
#include "core/Operator/MathEpsilon.h"  // the comparison epsilon, Math_Epsilon
#include "core/Value/SValue.h"
#include "core/Variable/Code_Variable.h"
#include "script/Bytecode/Bytecode.h"

// One value-stack slot; the tag says which member is live.
struct SVMSlot
{
    uint32_t type;  // a VM_TYPE_* code, or VM_SLOT_ENV
    union
    {
        double d;
        float f;
        int64_t l;
        int32_t i;
        char* s;  // owned memory-manager text, null = ""
        void* env;
        SValue v;
    };
};
static_assert(sizeof(SVMSlot) == 32, "a tag and an SValue");

// A "with" environment held on the stack.
constexpr uint32_t VM_SLOT_ENV = 7;

// Releases what the slot owns.
void VM_ReleaseSlot(SVMSlot* slot);
// The owned text (null = "") with right appended, grown in place where the
// block allows: a joined text is not copied again for each part added.
char* VM_AppendText(char* owned, const char* right);

// The value operations: right operand at top, left at top - 1 (two-type
// ones). Each checks its slot types against t1 and t2 and returns the new
// number of slots in use, relative to top (the removed count).
// Return value: slots removed (0 or 1).
int32_t VM_DoArith(uint32_t opcode, uint32_t t1, uint32_t t2, SVMSlot* top);
int32_t VM_DoCompare(uint32_t opcode, uint32_t t1, uint32_t t2, SVMSlot* top);
void VM_DoConv(uint32_t t1, uint32_t t2, SVMSlot* top);
void VM_DoNeg(uint32_t t1, SVMSlot* top);
void VM_DoNot(uint32_t t1, SVMSlot* top);

#include "script/VM/Exec/VM_Ops.h"

enum EVMOpKind : uint16_t
{
#define VM_OP_ENUM(kind, handler, flags, magic) VMOP_##kind,
    VM_OP_LIST(VM_OP_ENUM)
#undef VM_OP_ENUM
    VMOP_COUNT
};
constexpr uint32_t VM_CALL_SOURCE_LOCAL = 1;
constexpr uint32_t VM_CALL_SOURCE_ARGUMENT = 2;
constexpr uint32_t VM_CALL_SOURCE_REAL = 3;
constexpr uint32_t VM_CALL_SOURCE_FIELD = 4;
constexpr int32_t VM_CALL_SOURCES_MAX = 4;
// In the magic of VMOP_CALL_SOURCES: every source is a local and the call
// a built-in's number form.
constexpr int32_t VM_CALL_LOCALS_SHIFT = 50;

// The arithmetic of a fused op.
enum EVMArith : uint16_t
{
    VMARITH_ADD,
    VMARITH_SUB,
    VMARITH_MUL,
    VMARITH_DIV,
    VMARITH_MOD,
};

// An integer operator (and, or, xor, shl, shr; rem is div) on two operands
// already made 32-bit integers by Real_ToInt32, as the tree interpreter
// takes them too. A divisor of 0 never gets here.
inline int32_t VM_IntegerOp(uint32_t opcode, int32_t x, int32_t y)
{
    switch (opcode)
    {
    case VM_AND: return x & y;
    case VM_OR: return x | y;
    case VM_XOR: return x ^ y;
    case VM_SHL: return Int32_Shl(x, y);
    case VM_SHR: return Int32_Shr(x, y);
    default: return Int32_Div(x, y);
    }
}

// Real_ToInt32 in one instruction: the processor's truncation gives
// -2147483648 for NaN and for everything outside the 32-bit range, which is
// the documented result.
__attribute__((always_inline)) inline int32_t VM_ToInt32(double r)
{
#if defined(__SSE2__)
    return _mm_cvttsd_si32(_mm_set_sd(r));
#else
    return Real_ToInt32(r);
#endif
}

// Int32_Div(x, k) for a k that is not 0, magic = VM_ModMagic(k), without a
// division: the quotient of |x| by |k| is the high half of magic * |x|,
// exact for every 32-bit value and divisor (|k| = 1 wraps magic to 0 and
// is |x| itself).
__attribute__((always_inline)) inline int32_t VM_DivK(int32_t x, int32_t k, uint64_t magic)
{
    uint32_t d = k < 0 ? 0u - static_cast<uint32_t>(k) : static_cast<uint32_t>(k);
    uint32_t u = x < 0 ? 0u - static_cast<uint32_t>(x) : static_cast<uint32_t>(x);
    uint32_t q = d == 1 ? u : static_cast<uint32_t>((static_cast<unsigned __int128>(magic) * u) >> 64);
    return static_cast<int32_t>((x < 0) != (k < 0) ? 0u - q : q);
}

// VM_IntegerOp with a constant right operand (div: not 0, magic its
// VM_ModMagic).
__attribute__((always_inline)) inline int32_t VM_IntegerOpK(uint32_t opcode, int32_t x, int32_t k, uint64_t magic)
{
    switch (opcode)
    {
    case VM_AND: return x & k;
    case VM_OR: return x | k;
    case VM_XOR: return x ^ k;
    case VM_SHL: return Int32_Shl(x, k);
    case VM_SHR: return Int32_Shr(x, k);
    default: return VM_DivK(x, k, magic);
    }
}

// A 64-bit integer (a .l) made a 32-bit one as a real is: outside the range
// it is -2147483648.
inline int32_t VM_LongToInt32(int64_t l)
{
    return l >= INT32_MIN && l <= INT32_MAX ? static_cast<int32_t>(l) : INT32_MIN;
}

// The order of two texts as the comparisons take it: unsigned bytes; a
// null text equals "" but is greater than any other text.
inline int VM_TextOrder(const char* l, const char* r)
{
    if (l == nullptr)
        return r == nullptr ? 0 : (r[0] ? 1 : 0);
    if (r == nullptr)
        return l[0] ? -1 : 0;
    // One block held by both, or texts that differ at once (the most of a
    // sort's compares): no call.
    if (l == r)
        return 0;
    if (l[0] != r[0] || l[0] == '\0')
        return static_cast<unsigned char>(l[0]) - static_cast<unsigned char>(r[0]);
    return std::strcmp(l + 1, r + 1);
}
// Whether a comparison (slt .. sgt) holds for the order c of its operands.
inline bool VM_OrderHolds(uint32_t opcode, int c)
{
    switch (opcode)
    {
    case VM_SLT: return c < 0;
    case VM_SLE: return c <= 0;
    case VM_SEQ: return c == 0;
    case VM_SNE: return c != 0;
    case VM_SGE: return c >= 0;
    default: return c > 0;
    }
}

// VM_Mod of whole numbers below 2^31, which take the integer remainder:
// the same exact value as fmod's, a zero keeping the sign of a; false for
// any other numbers.
__attribute__((always_inline)) inline bool VM_ModInt32(double a, double b, double* out)
{
    if (a > -2147483648.0 && a < 2147483648.0 && b > -2147483648.0 && b < 2147483648.0)
    {
        int32_t x = static_cast<int32_t>(a), y = static_cast<int32_t>(b);
        if (x == a && y == b && y != 0)
        {
            int32_t r = x % y;
            *out = r != 0 ? r : std::copysign(0.0, a);
            return true;
        }
    }
    return false;
}
// Whole numbers up to 2^53 (a square of an index, a hash) take the 64-bit
// remainder: exact, as fmod is, and several times faster; false for any
// other numbers.
__attribute__((always_inline)) inline bool VM_ModInt64(double a, double b, double* out)
{
    if (std::fabs(a) < 9007199254740992.0 && std::fabs(b) < 9007199254740992.0)
    {
        int64_t x = static_cast<int64_t>(a), y = static_cast<int64_t>(b);
        if (static_cast<double>(x) == a && static_cast<double>(y) == b && y != 0)
        {
            int64_t r = x % y;
            *out = r != 0 ? static_cast<double>(r) : std::copysign(0.0, a);
            return true;
        }
    }
    return false;
}
// fmod(a, b) for b not near 0.
inline double VM_Mod(double a, double b)
{
    double r;
    if (VM_ModInt32(a, b, &r) || VM_ModInt64(a, b, &r))
        return r;
    return std::fmod(a, b);
}

// The magic number of VM_ModK for a constant k: 2^64 / |k|, rounded up
// (0 for k 0, which never takes it).
inline uint64_t VM_ModMagic(int32_t k)
{
    uint32_t d = k < 0 ? 0u - static_cast<uint32_t>(k) : static_cast<uint32_t>(k);
    return d == 0 ? 0 : UINT64_MAX / d + 1;
}

// VM_ModK of a that is the 32-bit whole number x.
__attribute__((always_inline)) inline double VM_ModKWhole(int32_t x, double a, int32_t k, uint64_t magic)
{
    uint32_t d = k < 0 ? 0u - static_cast<uint32_t>(k) : static_cast<uint32_t>(k);
    uint32_t u = x < 0 ? 0u - static_cast<uint32_t>(x) : static_cast<uint32_t>(x);
    uint32_t r = static_cast<uint32_t>((static_cast<unsigned __int128>(magic * u) * d) >> 64);
    if (r != 0)
        return x < 0 ? -static_cast<double>(r) : static_cast<double>(r);
    return std::copysign(0.0, a);
}

// VM_Mod(a, k) for a constant k that is not 0, magic = VM_ModMagic(k): the
// remainder of a 32-bit whole number by two multiplications instead of a
// division. Exact for every 32-bit value and divisor, so the same value as
// VM_Mod.
__attribute__((always_inline)) inline double VM_ModK(double a, int32_t k, uint64_t magic)
{
    // Outside 32 bits and NaN the truncation gives -2147483648, which equals
    // only the whole number it is.
    const int32_t x = VM_ToInt32(a);
    if (x == a)
        return VM_ModKWhole(x, a, k, magic);
    return VM_Mod(a, k);
}

// A value read out of a slot or an argument that was just written field by
// field: read field by field too. A wider load over fields stored apart
// cannot take them from the store buffer and waits for the stores to drain,
// which was a tenth of a recursive script's time at each return.
inline SValue VM_LoadValue(const SValue* from)
{
    uint32_t kind = from->kind;
    void* pointer = from->pointer;
    double real = from->real;
    __asm__("" : "+r"(kind), "+r"(pointer), "+x"(real));  // keeps the three loads apart
    SValue v;
    v.kind = kind;
    v.pointer = pointer;
    v.real = real;
    return v;
}

// A value stored field by field: one kept across a call lies on the stack
// as its fields were written, and a wider copy of them would stall on it.
inline void VM_StoreValue(SValue* to, const SValue& value)
{
    uint32_t kind = value.kind;
    void* pointer = value.pointer;
    double real = value.real;
    __asm__("" : "+r"(kind), "+r"(pointer), "+x"(real));
    to->kind = kind;
    to->pointer = pointer;
    to->real = real;
}

// A field built-in resolved into a fused op's operand: its offset and type
// (a read), or its offset and the offset of the flag it marks plus one, 0
// for none (a store; stored fields are floats), in 15 bits each, and the
// float its setter hands on beside it (bit 15 the one after, bit 31 the
// one before).
inline int32_t VM_FieldRead(const SBuiltinField& field)
{
    return static_cast<uint16_t>(field.offset) | (static_cast<int32_t>(field.type) << 16);
}
constexpr uint32_t VM_FIELD_WITH_AFTER = 1u << 15;
constexpr uint32_t VM_FIELD_WITH_BEFORE = 1u << 31;
inline int32_t VM_FieldStore(const SBuiltinField& field)
{
    const uint32_t with = field.with > 0 ? VM_FIELD_WITH_AFTER : field.with < 0 ? VM_FIELD_WITH_BEFORE : 0;
    return static_cast<int32_t>((static_cast<uint32_t>(field.offset) & 0x7FFF) |
                                (static_cast<uint32_t>(field.dirty + 1) & 0x7FFF) << 16 | with);
}

// In the extra of the ops on two sources: operand a or b is an argument slot.
constexpr uint16_t VM_SOURCE_ARGUMENT_A = 1 << 12;
constexpr uint16_t VM_SOURCE_ARGUMENT_B = 1 << 13;
constexpr uint16_t VM_SOURCE_DETAIL = 0xFFF;

// In the c of VMOP_ARITH_CHAIN: its head reads an argument slot; its number
// is pushed at the chain's end (not stored); the ops after the head that
// take it on before that end, from VM_CHAIN_LINKS_SHIFT on (up to
// VM_CHAIN_LINKS_MAX); the words from the head to the op the chain goes on
// to, from VM_CHAIN_NEXT_SHIFT on, so that op is known without a walk.
constexpr int32_t VM_CHAIN_ARGUMENT = 1;
constexpr int32_t VM_CHAIN_PUSHED = 2;
constexpr int32_t VM_CHAIN_LINKS_SHIFT = 2;
constexpr int32_t VM_CHAIN_LINKS_MAX = 1000;
constexpr int32_t VM_CHAIN_NEXT_SHIFT = 12;
static_assert(VM_CHAIN_LINKS_MAX < 1 << (VM_CHAIN_NEXT_SHIFT - VM_CHAIN_LINKS_SHIFT), "the links fit below the next op");

// The fields of VMOP_LOCAL_FLAG's extra: the arithmetic with the constant
// (VM_FLAG_AS_IS for none), the comparison (its opcode less VM_SLT), the
// join with the flag below (0 none, else and, or, xor), taken-when-true.
constexpr uint16_t VM_FLAG_AS_IS = 7;
#define VM_FLAG_ARITH(extra) ((extra) & 7u)
#define VM_FLAG_COMPARE(extra) (VM_SLT + (((extra) >> 3) & 7u))
#define VM_FLAG_JOIN(extra) (((extra) >> 6) & 3u)
constexpr uint16_t VM_FLAG_JOIN_AND = 1, VM_FLAG_JOIN_OR = 2, VM_FLAG_JOIN_XOR = 3;
constexpr uint16_t VM_FLAG_SENSE = 1 << 8;
// In the extra of the element ops: each index's kind (a constant, a local,
// an argument slot, two of those added or subtracted), whether there are
// two, the stored value's type, and what holds the array.
constexpr uint16_t VM_INDEX_CONSTANT = 0;
constexpr uint16_t VM_INDEX_LOCAL = 1;
constexpr uint16_t VM_INDEX_ARGUMENT = 2;
// x + y, x - y or x * y: the source holds x's slot, the constant y's, each
// with VM_PAIR_ARGUMENT for an argument slot; VM_PAIR_SUBTRACT or
// VM_PAIR_MULTIPLY in the constant. With VM_PAIR_K, y is the whole number
// in the constant's slot bits (1 to VM_PAIR_SLOT), under * or, with
// VM_PAIR_MOD, mod: x * k, x mod k.
constexpr uint16_t VM_INDEX_PAIR = 3;
constexpr int32_t VM_PAIR_SLOT = 0xFFFF;
constexpr int32_t VM_PAIR_ARGUMENT = 1 << 16;
constexpr int32_t VM_PAIR_SUBTRACT = 1 << 17;
constexpr int32_t VM_PAIR_MULTIPLY = 1 << 18;
constexpr int32_t VM_PAIR_K = 1 << 19;
constexpr int32_t VM_PAIR_MOD = 1 << 20;
constexpr uint16_t VM_ELEMENT_TWO = 1 << 4;
// The one index is a pair and a third source under + - or * (y * w + x):
// the third as a pair's constant in the magic's low half, on the pair's
// right, or on its left with VM_TRIPLE_LEFT (x + y * w).
constexpr uint16_t VM_ELEMENT_TRIPLE = 1 << 14;
constexpr uint64_t VM_TRIPLE_LEFT = uint64_t{1} << 32;
// The ops of one index whose magic holds something else (a stored local, a
// test) are made only where neither of these is set.
constexpr uint16_t VM_ELEMENT_MAGIC_INDEX = VM_ELEMENT_TWO | VM_ELEMENT_TRIPLE;
#define VM_ELEMENT_KIND1(extra) ((extra) & 3)
#define VM_ELEMENT_KIND2(extra) (((extra) >> 2) & 3)
#define VM_ELEMENT_T2(extra) (((extra) >> 8) & 0xF)
#define VM_ELEMENT_ARITH(extra) (((extra) >> 8) & 7)
// In VMOP_ELEMENT_CMP_BRANCH: the element is compared with a local or an
// argument on its right (its slot | VM_PAIR_ARGUMENT, in the magic from
// VM_ELEMENT_RIGHT_SHIFT on) instead of with the number below it.
constexpr uint16_t VM_ELEMENT_RIGHT_SOURCE = 1 << 5;
constexpr int32_t VM_ELEMENT_RIGHT_SHIFT = 44;
// ... or with a local or an argument on its left (the same place in the
// magic), whose push starts the op.
constexpr uint16_t VM_ELEMENT_LEFT_SOURCE = 1 << 6;
// In VMOP_LOCAL_TEXT_CMP and VMOP_TEXT_CMP: the branch on the flag is taken
// in the op (magic: its target op | taken-when-true << 32) instead of the
// flag pushed.
constexpr uint16_t VM_TEXT_CMP_BRANCH = 1;
// In the extra of VMOP_ELEMENT and VMOP_CALL_NUMBER: the op after it takes
// the number the op makes (a store to a local, a test, a constant's
// arithmetic), which the loop then does in the same handler.
constexpr uint16_t VM_NUMBER_FED = 1 << 7;
// In the extra of a fed VMOP_ELEMENT: the op after it is a constant's
// arithmetic on the .v (ADDK SUBK MULK) whose result the op after that
// stores back to the same element (a[i] += k).
constexpr uint16_t VM_ELEMENT_STEPPED = 1 << 15;
// In the extra of a VMOP_CALL of a built-in: the op after it calls a
// built-in of one argument, which takes the result as it comes.
constexpr uint16_t VM_RESULT_FEEDS_CALL = 1 << 6;
// The array's holder: a local (a: its slot), or (a: the variable's id)
// self's own variable written self.name or name alone, or a global.
constexpr uint16_t VM_HOLDER_LOCAL = 0;
constexpr uint16_t VM_HOLDER_SELF = 1;
constexpr uint16_t VM_HOLDER_UNQUALIFIED = 2;
constexpr uint16_t VM_HOLDER_GLOBAL = 3;
constexpr int32_t VM_HOLDER_SHIFT = 12;
#define VM_ELEMENT_HOLDER(extra) (((extra) >> VM_HOLDER_SHIFT) & 3)
// The instance code each holder's element names (-7 local, -1 self, -6
// unqualified, -5 global).
inline int32_t VM_HolderInstance(uint32_t holder)
{
    static constexpr int32_t kInstances[4] = {-7, -1, -6, -5};
    return kInstances[holder & 3];
}
// In the extra of the step-and-test ops: the step's arithmetic, the test's
// opcode (less VM_SLT) and whether it branches when true.
#define VM_STEP_TEST_ARITH(extra) ((extra) & 7)
#define VM_STEP_TEST_OPCODE(extra) (VM_SLT + (((extra) >> 8) & 7))
#define VM_STEP_TEST_TAKEN(extra) (((extra) >> 11) & 1)
// In the extra of VMOP_LOCAL_BITK: the operand was made .i first.
constexpr uint16_t VM_BITK_INT = 1 << 8;
// In the extra of VMOP_INT_OP: where the right operand comes from, and
// whether the result is stored to a local (c) instead of pushed.
constexpr uint16_t VM_INT_RIGHT_STACK = 0;      // the .i on top
constexpr uint16_t VM_INT_RIGHT_VALUE = 1;      // the .v on top, made .i (its conv)
constexpr uint16_t VM_INT_RIGHT_LOCAL = 2;      // local a, made .i
constexpr uint16_t VM_INT_RIGHT_CONSTANT = 3;   // the integer constant a
#define VM_INT_RIGHT(extra) (((extra) >> 8) & 3)
constexpr uint16_t VM_INT_STORE = 1 << 10;
// The left operand is a .v number (made 32 bits; the result a real).
constexpr uint16_t VM_INT_LEFT_VALUE = 1 << 11;
// ... and the left operand is local b (made .i, or as a .v with
// VM_INT_LEFT_VALUE) instead of the slot below.
constexpr uint16_t VM_INT_LEFT_LOCAL = 1 << 12;
// In VMOP_LOCAL_INT_BITK: the inner op is + - or * (an EVMArith) on the
// local's real, whose result is then made .i (x & (x - 1)).
constexpr uint16_t VM_INT_INNER_ARITH = 1 << 13;
// In the extra of the fused ops on self's own variables.
constexpr uint16_t VM_SELF_UNQUALIFIED = 1 << 12;
constexpr uint16_t VM_SELF_UNQUALIFIED_C = 1 << 13;
// Whether the read and the store name their variable differently (one with
// "self.", one without), in one test.
constexpr bool VM_SelfTargetsDiffer(uint16_t extra)
{
    static_assert(VM_SELF_UNQUALIFIED_C == VM_SELF_UNQUALIFIED << 1, "the store's bit next to the read's");
    return ((extra ^ (extra >> 1)) & VM_SELF_UNQUALIFIED) != 0;
}
// In the extra of VMOP_FIELD_SOURCE_ARITH_POP and VMOP_SELF_SOURCE_ARITH_POP:
// the right side is a local, a field of self, or a variable of self written
// without "self.".
constexpr uint16_t VM_FIELD_SOURCE_LOCAL = 1 << 14;
constexpr uint16_t VM_SOURCE_FIELD = 1 << 15;
constexpr uint16_t VM_SELF_UNQUALIFIED_B = 1 << 11;
// In the extra of VMOP_SELF_SOURCE_ARITH_POP: the op after it is a
// VMOP_SELF_CMPK_BRANCH of the variable stored (named the same way), which
// it runs on the number stored (t += v; if (t > 600)).
constexpr uint16_t VM_SELF_TESTED_NEXT = 1 << 10;
// Where VMOP_FLAGS_CMPK_BRANCH keeps its four outcomes in magic.
constexpr uint32_t VM_FLAGS_TAKEN_SHIFT = 32;
// In the extra of a compare-and-branch op copied over a loop's branch back
// to it: the op stands for that branch too, which is counted with it.
constexpr uint16_t VM_TEST_BRANCH_BACK = 1 << 15;
// The arithmetic (EVMArith) in the low bits of such an extra.
constexpr uint16_t VM_ARITH_MASK = 7;

struct SVMOp
{
    uint8_t kind;
    uint8_t words;  // words to the next op
    uint16_t extra;
    int32_t a;
    int32_t b;
    int32_t c;
    uint64_t magic;  // VM_ModMagic of the constant of a fused mod by a constant, or its real (see VM_Ops.h)
};
static_assert(sizeof(SVMOp) == 24, "four words and a magic number an op");

// An op a VMOP_FLAG_RUN goes on through: a flag joined to the one below.
inline bool IsFlagRunLink(const SVMOp& op)
{
    return (op.kind == VMOP_LOCAL_FLAG || op.kind == VMOP_LOCAL_FLAG_BRANCH) && VM_FLAG_JOIN(op.extra) != 0;
}

struct SVMDecoded
{
    SVMOp* ops = nullptr;
    int32_t count = 0;  // code words + 1 (the end op)
    int32_t epoch = 0;  // g_VMDecodeEpoch when made; 0 once the code's words change
    // No instruction calls out (a script, a built-in function but by its
    // number form, the setter of a built-in that is not a plain field) or
    // runs the general way: while its ops do, a run of it leaves the call
    // records, the argument count and the compile flag as they were. Built-in getters and reads through
    // an id still call their readers, which run no code and touch none of
    // the three; an error in one ends the run or stops it.
    bool selfContained = false;
    // The code's local variables numbered: slot -> variable id, and (id <<
    // 32 | slot) sorted for a look-up by id. Every id the code names with
    // instance -7, or with an instance it takes from the stack, has a slot.
    // Made from the code's own words (a break word read as the instruction
    // it stands for), so decoding again numbers them the same.
    int32_t* localIds = nullptr;
    uint64_t* localIndex = nullptr;
    int32_t localCount = -1;  // -1 until numbered
    // Every local is stored whole before the code can read it or branch
    // (numbered with them): a value left from a run before is never seen,
    // so a run over a walk may leave them set from one instance to the next.
    bool localsWrittenFirst = false;
    // The switch tables the chains' first ops point at (SVMSwitchTable), made
    // with the ops.
    int32_t* switchTables = nullptr;
};

// A switch's chain of integer cases (VMOP_SWITCH_K), as its first op's
// magic (and a VMOP_LOCAL_SWITCH_K's before it) points at it: where a value
// that matches no case goes on (the target of the b right after the chain,
// to the default or the switch's end, else the op after the chain), and
// the cases. The entries follow the header: each case in the chain's order
// when linear, so the op a test picks is read at once rather than found by
// walking the cases' ops one after another; for chains long enough each
// constant's first case, by constant - low when dense, sorted by constant
// when sparse.
struct SVMSwitchEntry
{
    int32_t constant;
    int32_t tested;  // the chain's tests up to and with this case (0: no case)
    int32_t target;  // the case's target op
};
struct SVMSwitchTable
{
    int32_t miss;   // the b's target op + 1, or 0: the op after the chain runs
    int32_t mode;   // VM_SWITCH_*
    int32_t low;    // dense: the least constant
    int32_t size;   // entries
    int32_t after;  // the op after the chain
};
constexpr int32_t VM_SWITCH_LINEAR = 0;
constexpr int32_t VM_SWITCH_DENSE = 1;
constexpr int32_t VM_SWITCH_SPARSE = 2;
static_assert(sizeof(SVMSwitchTable) % sizeof(int32_t) == 0 && sizeof(SVMSwitchEntry) % sizeof(int32_t) == 0,
              "switch tables are words");

// The slot of local variable id in the decoded code, or -1.
int32_t VM_LocalSlot(const SVMDecoded* decoded, int32_t id);

// Moves on whenever a code buffer goes away (never 0): a script's code
// object kept in a call op since the same generation is still that
// script's, alive, verified and run in the loop.
extern int32_t g_VMCodeGeneration;

// Moves on whenever any decoded form is made, changed or freed, or the
// epoch moves: while it stays, the ops a loop holds are still its code's.
extern uint32_t g_VMDecodeStamp;

// Decoded forms of another epoch are made again before they run: the epoch
// moves on when what decoding looked up (the built-in variables) changes.
extern int32_t g_VMDecodeEpoch;
// Moves the epoch on when the built-in variables changed; at each run's start.
void VM_DecodeCheckEpoch();
// The built-in variable table's entries as the decoded forms of this epoch
// name them (null past the table's end).
extern const SBuiltinVariable* g_VMBuiltinEntries[VARIABLE_BUILTIN_MAX];
// The decoded form of verified code, made (again) now.
SVMDecoded* VM_Decode(VMBuffer* code);
// How many ops of each kind decoding has made in this process (counted as
// each code is decoded, never as it runs).
extern uint32_t g_VMKindsMade[VMOP_COUNT];
