// Internals shared by the VM's loop and its value operations.
#pragma once
#include <cmath>
#include <cstdint>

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

// ---- the decoded form of verified code ----
// One op per instruction start, indexed by the start's word offset, and an
// end op at the code's size. Common forms get ops of their own, with their
// operands resolved; an integer constant takes the arithmetic or comparison
// after it, and a comparison the conditional branch after it, as one op.
// The ops of the later words stay, so a branch into them still lands on an
// op. Everything else is a general op: the loop runs it from the code's own
// words.
enum EVMOpKind : uint16_t
{
    VMOP_GENERAL,
    VMOP_END,
    VMOP_PUSH_INT,      // a: the value
    VMOP_PUSH_BOOL,     // a: the value
    VMOP_PUSH_DOUBLE,   // b, c: the bits
    VMOP_PUSH_LOCAL,    // a: variable id
    VMOP_PUSH_ARGUMENT, // a: argument slot (a built-in variable that reads one)
    VMOP_POP_LOCAL,     // a: variable id, b: t2 (a number type, or .s)
    VMOP_ADD,           // b: t1, c: t2
    VMOP_SUB,
    VMOP_MUL,
    VMOP_DIV,
    VMOP_ADDK,  // a: the integer constant, c: t2; words - 1 are the push's
    VMOP_SUBK,
    VMOP_MULK,
    VMOP_CMP,             // a: opcode, b: t1, c: t2
    VMOP_CMPK,            // a: constant, b: opcode, c: t2
    VMOP_CMP_BRANCH,      // a: target op, b: opcode | t1 << 8 | t2 << 12 | taken-when-true << 16
    VMOP_CMPK_BRANCH,     // a: constant, b: as above (t1 is .i), c: target op
    VMOP_B,               // a: target op
    VMOP_BT,
    VMOP_BF,
    VMOP_POPZ,  // b: the slot's type (a number type, or .v holding a number)
    // A call; a script's that runs in the loop keeps its code object in
    // magic while c is g_VMCodeGeneration (see there).
    VMOP_CALL,  // a: function id, b: argument count, c: generation of the code in magic (0 none)
    VMOP_RET,   // of a .v
    // A local, an integer constant and the arithmetic on them (.i.v), the
    // result pushed or (the second form) stored to a local.
    VMOP_LOCAL_ARITHK,      // a: local id, b: constant, extra: arithmetic
    VMOP_LOCAL_ARITHK_POP,  // as above, c: the local stored to
    // A local compared with an integer constant, and the branch on it.
    VMOP_LOCAL_CMPK_BRANCH,  // a: local id, b: constant, c: target op, extra: opcode | taken-when-true << 8
    // Arithmetic with a .v side whose result is stored to a local.
    VMOP_ARITH_POP_LOCAL,  // a: local id, b: t1, c: t2, extra: arithmetic
    // The local forms above on an argument slot (a).
    VMOP_ARGUMENT_ARITHK,
    VMOP_ARGUMENT_CMPK_BRANCH,
    VMOP_MOD,        // b: t1, c: t2
    VMOP_MODK,       // a: the integer constant (not 0), c: t2
    VMOP_CONV,       // b: t1, c: t2 (numbers and flags only, t1 != t2)
    VMOP_PUSH_REAL,  // b, c: the bits of a real pushed as a .v (a constant and its conv)
    // A variable of self (written self.name or name alone): a built-in one
    // through its getter or setter, or one of the instance's own list.
    VMOP_PUSH_BUILTIN,  // a: built-in id
    VMOP_POP_BUILTIN,   // a: built-in id, b: t2 (a number type)
    VMOP_PUSH_SELF,     // a: variable id, b: the instance (-1 self, -6 unqualified)
    VMOP_POP_SELF,      // a: variable id, b: t2 (a number type), c: the instance
    // Two locals or arguments and the arithmetic on them (.v.v), pushed or
    // (the second form) stored to a local; or compared and branched on.
    // VM_SOURCE_ARGUMENT_A / _B in extra mark an argument slot.
    VMOP_LOCAL_LOCAL_ARITH,       // a, b: local ids, extra: arithmetic
    VMOP_LOCAL_LOCAL_ARITH_POP,   // as above, c: the local stored to
    VMOP_LOCAL_LOCAL_CMP_BRANCH,  // a, b: local ids, c: target op, extra: opcode | taken-when-true << 8
    // The top slot (of type c) and a local or argument on its right, the
    // result in its place or (the second form) stored to local b.
    VMOP_ARITH_LOCAL,      // a: local id, c: the top's type, extra: arithmetic
    VMOP_ARITH_LOCAL_POP,  // a: local id, b: the local stored to, c, extra: as above
    VMOP_PUSH_TEXT,  // a: text index
    VMOP_ADD_TEXT,   // add of a text and a text or .v (b: t1, c: t2)
    VMOP_CONCAT_TEXT,  // a: text index: a pushed text joined to the .v text below
    // An integer constant, the arithmetic of the .v below with it, and the
    // result stored to a local.
    VMOP_ARITHK_POP_LOCAL,  // a: the constant (not 0 for mod), b: the local, extra: arithmetic
    // An element of a variable whose instance and index are on the stack
    // (a local's element runs here, any other the general way).
    VMOP_PUSH_ELEMENT,  // a: variable id
    VMOP_POP_ELEMENT,   // a: variable id, b: t2 (a number type)
    // A local's step stored back to it (as VMOP_LOCAL_ARITHK_POP), the b
    // after it and the VMOP_LOCAL_CMPK_BRANCH on the same local that b goes
    // to (a loop's step, branch back and test) run as one.
    VMOP_LOCAL_STEP_LOOP,  // a: local id, b: constant, c: the test op, extra: arithmetic
    // The local forms with an integer constant on a built-in variable of
    // self that is a field of the instance (a: its VM_FieldRead), read in
    // place; the stored form (c: the VM_FieldStore of the built-in stored
    // to) ends in a pop of two words.
    VMOP_FIELD_ARITHK,
    VMOP_FIELD_ARITHK_POP,
    VMOP_FIELD_CMPK_BRANCH,
    // The end of a with block's body: on to its next instance (a: the
    // body's op), or the block's end the general way.
    VMOP_POPENV,
    // The local forms with an integer constant on a variable of self's own
    // list (a: its id; VM_SELF_UNQUALIFIED in extra when written without
    // "self."); the stored form stores to c (VM_SELF_UNQUALIFIED_C) with a
    // pop of two words.
    VMOP_SELF_ARITHK,
    VMOP_SELF_ARITHK_POP,
    VMOP_SELF_CMPK_BRANCH,
    // Two field built-ins of self (a, b: VM_FieldRead), their addition,
    // subtraction or multiplication (extra) stored to a field (c:
    // VM_FieldStore) with a pop of two words.
    VMOP_FIELD_FIELD_ARITH_POP,
    // A text made a .v (run the general way unless fused), and a text
    // constant pushed as a .v (a call's argument) as one op.
    VMOP_CONV_TEXT,
    VMOP_PUSH_TEXT_VALUE,  // a: text index
    // A local pushed as the first argument of a built-in's call (the push
    // right before the call): a text is lent to the built-in instead of
    // copied, as built-ins neither change nor free their arguments and
    // cannot reach the caller's locals.
    VMOP_LOCAL_CALL_BUILTIN,  // a: local id, b: function id, c: argument count, extra: the push's words
    // The top number slot pushed again (a repeat's counter, a switch's value).
    VMOP_DUP,  // b: its type
    // A repeat's count down: the counter (.i) on top less 1, and the branch
    // back to the body while it is not 0 (push 1, sub, dup, conv, bt).
    VMOP_COUNT_DOWN,  // a: target op
    // A global variable (global.name) of a number.
    VMOP_PUSH_GLOBAL,  // a: variable id
    VMOP_POP_GLOBAL,   // a: variable id, b: t2 (a number type)
    // A switch's case of an integer constant: the value on top (of type b)
    // pushed again, compared equal with the constant and branched on, the
    // value staying on top (dup, push, seq, bt).
    VMOP_CASE_K,  // a: the constant, b: the value's type, c: target op
    // The bitwise ops, div, and the logic of flags on numbers or flags,
    // and neg and not, by the value operations without the general path's
    // round trip; operands that could fail (texts, arrays, a divisor below
    // 1) go the general way.
    VMOP_VALUE_ARITH,  // a: opcode, b: t1, c: t2
    VMOP_VALUE_UNARY,  // a: opcode, b: t1
    // An element of a local array (a: its id) whose instance (-7) and index
    // are pushed right before it, the index a local, an argument or a
    // constant (plus a constant) made .i, or two such as row and column:
    // read and pushed as a .v, or (the second form) the number below them
    // (of type VM_ELEMENT_T2 of extra) stored to it. b, c: the first
    // index's source and constant; magic: the second's, source in the low
    // half. VM_ELEMENT_* in extra tell the sources' kinds.
    VMOP_LOCAL_ELEMENT,
    VMOP_LOCAL_ELEMENT_STORE,
    // A variable of the instance (or object) whose id is on top (.i),
    // written name.variable: read, or a number stored from the slot below.
    VMOP_PUSH_TARGET,  // a: variable id
    VMOP_POP_TARGET,   // a: variable id, b: t2 (a number type)
    // A local's step stored back to it (as VMOP_LOCAL_ARITHK_POP) and the b
    // after it (c: its target op) run as one, where the loop's test is not
    // the one VMOP_LOCAL_STEP_LOOP takes.
    VMOP_LOCAL_STEP_BRANCH,
    // A local, an integer constant and the arithmetic on them (as
    // VMOP_LOCAL_ARITHK), with the .v number below on the left of a second
    // arithmetic (extra >> 4) whose result takes its place.
    VMOP_LOCAL_ARITHK_ARITH,
    // The .v number on top compared with a local or an argument (a;
    // VM_SOURCE_ARGUMENT_A in extra) and the branch on it (c: target op,
    // extra: opcode | taken-when-true << 8).
    VMOP_LOCAL_CMP_BRANCH,
    // A VMOP_LOCAL_ELEMENT of one index whose element is stored to a local
    // (magic: its id), or compared with the .v number below it and branched
    // on (magic: target op | (opcode | taken-when-true << 8) << 32).
    VMOP_LOCAL_ELEMENT_POP,
    VMOP_LOCAL_ELEMENT_CMP_BRANCH,
    // The value below compared with what VMOP_ARITH_LOCAL makes of the top
    // and a local, or with a local plus, minus or times an integer
    // constant (as VMOP_LOCAL_ARITHK: a, b, extra), and the branch on it
    // (magic: target op | (opcode | taken-when-true << 8) << 32).
    VMOP_ARITH_LOCAL_CMP_BRANCH,
    VMOP_LOCAL_ARITHK_CMP_BRANCH,
    // A local's number (magic: its id) pushed and stored to an element of
    // one index as VMOP_LOCAL_ELEMENT_STORE does (a, b, c, extra).
    VMOP_LOCAL_TO_ELEMENT,
    // A local (a) and another (b) with an integer constant (c) on its right,
    // x op (y op k), pushed as a .v: extra as in VMOP_LOCAL_ARITHK_ARITH.
    VMOP_LOCAL_LOCALK_ARITH,
    // A local (a) compared with another (b) plus, minus or times an integer
    // constant (c), x < y - k, and the branch on it (extra: the arithmetic;
    // magic as in VMOP_ARITH_LOCAL_CMP_BRANCH).
    VMOP_LOCAL_LOCALK_CMP_BRANCH,
    // Three locals (a, b, c), (x op y) op2 z (extra: op | op2 << 4), pushed
    // as a .v or (the second form) stored to a local (magic: its id).
    VMOP_LOCAL3_ARITH,
    VMOP_LOCAL3_ARITH_POP,
    // A field's or a variable of self's step stored back to it (as
    // VMOP_FIELD_ARITHK_POP, VMOP_SELF_ARITHK_POP of + - *) and the test of
    // what was stored against a constant right after it (x += 1; if (x >
    // 600)) as one: a, b, c as the step's; extra: VM_STEP_TEST_* fields;
    // magic: the test's target op | its constant << 32.
    VMOP_FIELD_STEP_TEST,
    VMOP_SELF_STEP_TEST,
    // A local's or an argument's whole part (a) and an integer constant (b)
    // under &, | or ^ (made .i by a conv first: VM_BITK_INT in extra, the
    // result .i) or under &, |, ^ or div (as 64 bits, the result a .v):
    // pushed, or (the second form) stored to a local (c). extra: the
    // opcode, VM_BITK_INT, VM_SOURCE_ARGUMENT_A.
    VMOP_LOCAL_BITK,
    VMOP_LOCAL_BITK_POP,
    // A local (a) compared with an integer constant (b), the flag pushed
    // (extra: opcode).
    VMOP_LOCAL_CMPK,
    // &&, || or ^^ of two flags (a: opcode) and the branch on the result
    // (c: target op, extra: taken-when-true).
    VMOP_FLAG_LOGIC_BRANCH,
    // A local (a) made .i (its push and a conv), for the op after it (an
    // instance id for name.variable, an index): extra: the two's words.
    VMOP_LOCAL_INT,
    // Up to four pushes right before a call of a script or a built-in, each
    // of a local, an argument slot, a constant made a .v or a field of self
    // (at the first of them; each of the others is one of these ops too):
    // their values go straight into the callee's arguments. The first
    // push's operands stay (a; b, c the real's bits, or c the field's
    // VM_FieldRead; words); magic: VM_CALL_SOURCE_* | the op of each push
    // << 3 (8 bits each, the first push's lowest), the ops to the call <<
    // 32, the pushes << 40, 1 << 48 when one reads a variable,
    // and 1 << 49 for a built-in.
    VMOP_CALL_SOURCES,
    // argument[i]: the built-in that reads an argument slot by index (a: its
    // id), of self or written alone, with the instance and index on the
    // stack. A real inside the count is read in place; anything else (the
    // errors) runs the general way.
    VMOP_PUSH_ARGUMENT_AT,
    // exit in the code's own body (no script call running): the end of the
    // run, with nothing left on the stack; otherwise the general way.
    VMOP_EXIT,
    // Forms of the ops above whose arithmetic or comparison the decoder
    // knows, so the handler skips the switch on it; each falls back to its
    // general form for anything else.
    // VMOP_LOCAL_STEP_LOOP of + (a - k made a + -k) and a test of <, <=,
    // >= or > (in the order of the opcodes); magic: the test's target op |
    // the op after the test << 32.
    VMOP_STEP_LOOP_ADD_LT,
    VMOP_STEP_LOOP_ADD_LE,
    VMOP_STEP_LOOP_ADD_GE,
    VMOP_STEP_LOOP_ADD_GT,
    // VMOP_LOCAL_STEP_BRANCH of + whose b goes to a VMOP_LOCAL_LOCAL_CMP_BRANCH
    // of the stepped local against another local or an argument (the limit),
    // taken as one, the test's targets in magic as above.
    VMOP_STEP_LIMIT_ADD_LT,
    VMOP_STEP_LIMIT_ADD_LE,
    VMOP_STEP_LIMIT_ADD_GE,
    VMOP_STEP_LIMIT_ADD_GT,
    // VMOP_LOCAL_LOCAL_ARITH_POP of x = x op y (a local x) for +, - and *.
    VMOP_LOCAL_ACCUM_ADD,
    VMOP_LOCAL_ACCUM_SUB,
    VMOP_LOCAL_ACCUM_MUL,
    // A field of self (a: its VM_FieldRead) compared with an integer
    // constant (b), the flag pushed (extra: opcode).
    VMOP_FIELD_CMPK,
    // A field of self (a: its VM_FieldRead) with a variable of self or a
    // local (b: its id; VM_SELF_UNQUALIFIED or VM_FIELD_SOURCE_LOCAL in
    // extra) on its right under + - or * (extra), stored to a field (c:
    // its VM_FieldStore) with a pop of two words: x += speed.
    VMOP_FIELD_SOURCE_ARITH_POP,
    // VMOP_LOCAL_STEP_BRANCH of + whose b goes to a test that starts with a
    // push of the stepped local (i < n - 1): the step, the branch and that
    // push as one (magic: the op after the push).
    VMOP_STEP_PUSH_ADD,
    // As VMOP_LOCAL3_ARITH and its stored form, of x op2 (y op z).
    VMOP_LOCAL3R_ARITH,
    VMOP_LOCAL3R_ARITH_POP,
    // x = (x op y) op2 k of a local x and a local or argument y (b;
    // VM_SOURCE_ARGUMENT_B), k an integer constant (c, not 0 for mod; magic
    // its VM_ModMagic), op2 not /: extra op | op2 << 4.
    VMOP_LOCAL_ACCUM_K,
    // VMOP_LOCAL_LOCALK_ARITH of + - * k (not mod) stored to a local
    // (magic: its id): x += y * 2.
    VMOP_LOCAL_LOCALK_ARITH_POP,
    // VMOP_LOCAL3_ARITH and VMOP_LOCAL3R_ARITH, then op3 k (not /; k not 0
    // for mod), stored to a local: r = (r + i * j) mod K. extra: op | op2 <<
    // 4 | op3 << 8; magic: the local stored to | k << 32; the magic of
    // VM_ModK sits in the next op's (the first push's operand word).
    VMOP_LOCAL3_ACCUM_K,
    VMOP_LOCAL3R_ACCUM_K,
    // The .v number on top compared with (x op k) op2 y of a local x, an
    // integer constant k (b; op + - *) and a local or an argument y (c;
    // VM_SOURCE_ARGUMENT_B), extra: op | op2 << 4, and the branch on it
    // (magic as in VMOP_ARITH_LOCAL_CMP_BRANCH): j < n - 1 - i.
    VMOP_LOCAL_ARITHK_LOCAL_CMP_BRANCH,
    // Two flags of VMOP_FIELD_CMPK or VMOP_LOCAL_CMPK joined by && || or ^^
    // and the branch on the result, x < 0 || x > 640: a, b, extra as in the
    // first flag's op, c: target op; magic: the second flag's op (which
    // stays whole) | the first is a field << 8 | the second is << 9 |
    // taken-when-true << 10 | the joining opcode << 16.
    VMOP_FLAGS_CMPK_BRANCH,
    VMOP_COUNT
};
constexpr uint32_t VM_CALL_SOURCE_LOCAL = 1;
constexpr uint32_t VM_CALL_SOURCE_ARGUMENT = 2;
constexpr uint32_t VM_CALL_SOURCE_REAL = 3;
constexpr uint32_t VM_CALL_SOURCE_FIELD = 4;
constexpr int32_t VM_CALL_SOURCES_MAX = 4;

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
// takes them too; the result is a real. A divisor of 0 never gets here.
inline double VM_IntegerOp(uint32_t opcode, int32_t x, int32_t y)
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

// A 64-bit integer (a .l) made a 32-bit one as a real is: outside the range
// it is -2147483648.
inline int32_t VM_LongToInt32(int64_t l)
{
    return l >= INT32_MIN && l <= INT32_MAX ? static_cast<int32_t>(l) : INT32_MIN;
}

// fmod(a, b) for b not near 0. Whole numbers below 2^31 take the integer
// remainder, which is the same exact value; a zero keeps the sign of a, as
// fmod's does.
inline double VM_Mod(double a, double b)
{
    if (a > -2147483648.0 && a < 2147483648.0 && b > -2147483648.0 && b < 2147483648.0)
    {
        int32_t x = static_cast<int32_t>(a), y = static_cast<int32_t>(b);
        if (x == a && y == b && y != 0)
        {
            int32_t r = x % y;
            return r != 0 ? r : std::copysign(0.0, a);
        }
    }
    // Whole numbers up to 2^53 (a square of an index, a hash) take the
    // 64-bit remainder: exact, as fmod is, and several times faster.
    if (std::fabs(a) < 9007199254740992.0 && std::fabs(b) < 9007199254740992.0)
    {
        int64_t x = static_cast<int64_t>(a), y = static_cast<int64_t>(b);
        if (static_cast<double>(x) == a && static_cast<double>(y) == b && y != 0)
        {
            int64_t r = x % y;
            return r != 0 ? static_cast<double>(r) : std::copysign(0.0, a);
        }
    }
    return std::fmod(a, b);
}

// The magic number of VM_ModK for a constant k: 2^64 / |k|, rounded up
// (0 for k 0, which never takes it).
inline uint64_t VM_ModMagic(int32_t k)
{
    uint32_t d = k < 0 ? 0u - static_cast<uint32_t>(k) : static_cast<uint32_t>(k);
    return d == 0 ? 0 : UINT64_MAX / d + 1;
}

// VM_Mod(a, k) for a constant k that is not 0, magic = VM_ModMagic(k): the
// remainder of a whole number below 2^31 by two multiplications instead of
// a division. Exact for every 32-bit value and divisor, so the same value as
// VM_Mod.
__attribute__((always_inline)) inline double VM_ModK(double a, int32_t k, uint64_t magic)
{
    if (std::fabs(a) < 2147483648.0)
    {
        int32_t x = static_cast<int32_t>(a);
        if (x == a)
        {
            uint32_t d = k < 0 ? 0u - static_cast<uint32_t>(k) : static_cast<uint32_t>(k);
            uint32_t u = x < 0 ? 0u - static_cast<uint32_t>(x) : static_cast<uint32_t>(x);
            uint32_t r = static_cast<uint32_t>((static_cast<unsigned __int128>(magic * u) * d) >> 64);
            if (r != 0)
                return x < 0 ? -static_cast<double>(r) : static_cast<double>(r);
            return std::copysign(0.0, a);
        }
    }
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

// A field built-in resolved into a fused op's operand: its offset and type
// (a read), or its offset and the offset of the flag it marks plus one, 0
// for none (a store; stored fields are floats).
inline int32_t VM_FieldRead(const SBuiltinField& field)
{
    return static_cast<uint16_t>(field.offset) | (static_cast<int32_t>(field.type) << 16);
}
inline int32_t VM_FieldStore(const SBuiltinField& field)
{
    return static_cast<uint16_t>(field.offset) | (static_cast<int32_t>(static_cast<uint16_t>(field.dirty + 1)) << 16);
}

// In the extra of the ops on two sources: operand a or b is an argument slot.
constexpr uint16_t VM_SOURCE_ARGUMENT_A = 1 << 12;
constexpr uint16_t VM_SOURCE_ARGUMENT_B = 1 << 13;
constexpr uint16_t VM_SOURCE_DETAIL = 0xFFF;
// In the extra of the element ops: each index's kind (a constant, a local,
// an argument slot), whether there are two, and the stored value's type.
constexpr uint16_t VM_INDEX_CONSTANT = 0;
constexpr uint16_t VM_INDEX_LOCAL = 1;
constexpr uint16_t VM_INDEX_ARGUMENT = 2;
constexpr uint16_t VM_ELEMENT_TWO = 1 << 4;
#define VM_ELEMENT_KIND1(extra) ((extra) & 3)
#define VM_ELEMENT_KIND2(extra) (((extra) >> 2) & 3)
#define VM_ELEMENT_T2(extra) (((extra) >> 8) & 0xF)
// In the extra of the step-and-test ops: the step's arithmetic, its words,
// the test's opcode (less VM_SLT) and whether it branches when true.
#define VM_STEP_TEST_ARITH(extra) ((extra) & 7)
#define VM_STEP_TEST_WORDS(extra) (((extra) >> 3) & 31)
#define VM_STEP_TEST_OPCODE(extra) (VM_SLT + (((extra) >> 8) & 7))
#define VM_STEP_TEST_TAKEN(extra) (((extra) >> 11) & 1)
// In the extra of VMOP_LOCAL_BITK: the operand was made .i first.
constexpr uint16_t VM_BITK_INT = 1 << 8;
// In the extra of the fused ops on self's own variables.
constexpr uint16_t VM_SELF_UNQUALIFIED = 1 << 12;
constexpr uint16_t VM_SELF_UNQUALIFIED_C = 1 << 13;
// In the extra of VMOP_FIELD_SOURCE_ARITH_POP: the right side is a local.
constexpr uint16_t VM_FIELD_SOURCE_LOCAL = 1 << 14;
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
    uint64_t magic;  // VM_ModMagic of the constant of a fused mod by a constant
};
static_assert(sizeof(SVMOp) == 24, "four words and a magic number an op");

struct SVMDecoded
{
    SVMOp* ops = nullptr;
    int32_t count = 0;  // code words + 1 (the end op)
    int32_t epoch = 0;  // g_VMDecodeEpoch when made; 0 once the code's words change
    // No instruction calls out (a script, a built-in function, the setter of
    // a built-in that is not a plain field) or runs the general way: while
    // its ops do, a run of it leaves the call records, the argument count
    // and the compile flag as they were. Built-in getters and reads through
    // an id still call their readers, which run no code and touch none of
    // the three; an error in one ends the run or stops it.
    bool selfContained = false;
};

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
