// Decoding of verified code into ops: done once per code (again after a
// break word comes or goes), so the loop reads resolved operands instead of
// taking words apart on every run.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "core/Function/Code_Function.h"
#include "core/Memory/MemoryManager.h"
#include "core/Variable/Code_Variable.h"
#include "script/Bytecode/Bytecode.h"
#include "script/Code/CCode.h"
#include "script/VM/Exec/VM_Internal.h"
#include "script/VM/VM.h"

// Kept for the process. The epoch and the generation live as long as the
// decoded forms they mark, which live with their code, and code may outlive
// a run: set back with the layer, they could pass a form made before as
// current. A run compares the stamp only with what it read of it itself.
int32_t g_VMDecodeEpoch = 1;
int32_t g_VMCodeGeneration = 1;
uint32_t g_VMDecodeStamp = 0;
// Read from the process's built-in table and made again when it changes.
const SBuiltinVariable* g_VMBuiltinEntries[VARIABLE_BUILTIN_MAX] = {};

uint32_t g_VMKindsMade[VMOP_COUNT];

namespace
{
// Which argument slot each built-in variable reads, -1 for none (with the
// entries above).
struct SDecodeLookups
{
    uint32_t builtinGeneration = ~0u;
    int8_t argumentSlot[VARIABLE_BUILTIN_MAX];
    int32_t argumentAt = -1;  // the built-in that reads a slot by index (argument[i])
};
SDecodeLookups g_Lookups;

constexpr uint32_t kLocalReference = VM_REF_CONSTANT_INSTANCE | VM_REF_NO_INDEX;
constexpr int32_t kLocalInstance = -7;
constexpr int32_t kUnqualifiedInstance = -6;
constexpr int32_t kSelfInstance = -1;
constexpr int32_t kGlobalInstance = -5;

bool NumberType(uint32_t type)
{
    return type == VM_TYPE_DOUBLE || type == VM_TYPE_INT || type == VM_TYPE_VALUE;
}

int32_t Read32(const uint8_t* at)
{
    int32_t v;
    std::memcpy(&v, at, 4);
    return v;
}

// The local variables of the code numbered in the order the code first
// names them (see SVMDecoded::localIds).
void NumberLocals(SVMDecoded* decoded, const VMBuffer* code)
{
    const uint8_t* bytes = code->m_pData;
    std::unordered_map<int32_t, int32_t> slots;
    std::vector<int32_t> ids;
    // Along the instructions every run goes through first, up to the first
    // that may branch, leave or do anything but compute and call: whether
    // each local named there is first stored whole (to the local itself,
    // no element, no instance from the stack), and none named later.
    bool straight = true, writtenFirst = true;
    for (int32_t at = 0; at + 4 <= code->m_Size;)
    {
        uint32_t word = static_cast<uint32_t>(Read32(bytes + at));
        if (word == VM_BREAK_WORD)
            VM_BreakpointSavedWord(code, at, &word);
        int32_t length = VM_WordInstructionSize(word);
        if (length > code->m_Size - at)
            break;
        uint32_t opcode = VM_Opcode(word), t1 = VM_Type1(word);
        bool reference = (opcode == VM_PUSH && t1 == VM_TYPE_VALUE) ||
                         (opcode == VM_POP && (t1 == VM_TYPE_VALUE || t1 == VM_TYPE_INT));
        straight = straight && ((opcode >= VM_CONV && opcode <= VM_SGT) || opcode == VM_POP || opcode == VM_DUP ||
                                opcode == VM_POPZ || opcode == VM_PUSH || opcode == VM_CALL);
        if (reference && length >= 8)
        {
            uint32_t ref = static_cast<uint32_t>(Read32(bytes + at + 4));
            bool local = !(ref & VM_REF_CONSTANT_INSTANCE) ||
                         (!(ref & VM_REF_INSTANCE_ID) && VM_Immediate(word) == kLocalInstance);
            int32_t id = static_cast<int32_t>(ref & VM_REF_ID_MASK);
            if (local && slots.emplace(id, static_cast<int32_t>(ids.size())).second)
            {
                ids.push_back(id);
                const bool stored = opcode == VM_POP && (ref & kLocalReference) == kLocalReference;
                writtenFirst = writtenFirst && straight && stored;
            }
        }
        at += length;
    }
    int32_t count = static_cast<int32_t>(ids.size());
    decoded->localIds = static_cast<int32_t*>(MEM_ALLOC(sizeof(int32_t) * static_cast<size_t>(count + 1)));
    decoded->localIndex = static_cast<uint64_t*>(MEM_ALLOC(sizeof(uint64_t) * static_cast<size_t>(count + 1)));
    for (int32_t k = 0; k < count; ++k)
    {
        decoded->localIds[k] = ids[k];
        decoded->localIndex[k] = static_cast<uint64_t>(static_cast<uint32_t>(ids[k])) << 32 | static_cast<uint32_t>(k);
    }
    std::sort(decoded->localIndex, decoded->localIndex + count);
    decoded->localCount = count;
    decoded->localsWrittenFirst = writtenFirst;
}

bool IsField(int32_t id);
bool IsStoredField(int32_t id);

// What the ops through an id read or store a field built-in by: its
// VM_FieldRead (-1 for any other variable) and its VM_FieldStore (0 for
// any other variable, and for a field whose setter does more).
int32_t FieldReadOf(int32_t id)
{
    return IsField(id) ? VM_FieldRead(g_VMBuiltinEntries[id]->field) : -1;
}
int32_t FieldStoreOf(int32_t id)
{
    return IsStoredField(id) ? VM_FieldStore(g_VMBuiltinEntries[id]->field) : 0;
}

// The op of one instruction on its own; locals named by their slots.
SVMOp DecodeOne(const uint8_t* code, int32_t at, int32_t length, const SVMDecoded* decoded)
{
    uint32_t word = static_cast<uint32_t>(Read32(code + at));
    uint32_t opcode = VM_Opcode(word), t1 = VM_Type1(word), t2 = VM_Type2(word);
    SVMOp op{VMOP_GENERAL, static_cast<uint8_t>(length / 4), 0, 0, 0, 0, 0};
    const uint8_t* operand = code + at + 4;
    switch (opcode)
    {
    case VM_PUSH:
        if (t1 == VM_TYPE_IMMEDIATE || t1 == VM_TYPE_INT)
        {
            op.kind = VMOP_PUSH_INT;
            op.a = t1 == VM_TYPE_IMMEDIATE ? VM_Immediate(word) : Read32(operand);
        }
        else if (t1 == VM_TYPE_BOOL)
        {
            op.kind = VMOP_PUSH_BOOL;
            op.a = Read32(operand);
        }
        else if (t1 == VM_TYPE_DOUBLE)
        {
            op.kind = VMOP_PUSH_DOUBLE;
            std::memcpy(&op.b, operand, 8);
        }
        else if (t1 == VM_TYPE_STRING)
        {
            op.kind = VMOP_PUSH_TEXT;
            op.a = Read32(operand);
        }
        else if (t1 == VM_TYPE_VALUE)
        {
            uint32_t reference = static_cast<uint32_t>(Read32(operand));
            if ((reference & kLocalReference) == VM_REF_NO_INDEX)
            {
                op.kind = VMOP_PUSH_TARGET;
                op.a = static_cast<int32_t>(reference & VM_REF_ID_MASK);
                op.c = FieldReadOf(op.a);
                break;
            }
            if ((reference & kLocalReference) != 0 && (reference & (kLocalReference | VM_REF_INSTANCE_ID)) != kLocalReference)
                break;
            int32_t id = static_cast<int32_t>(reference & VM_REF_ID_MASK);
            int32_t instance = VM_Immediate(word);
            if ((reference & kLocalReference) == 0)
            {
                op.kind = id == g_Lookups.argumentAt ? VMOP_PUSH_ARGUMENT_AT : VMOP_PUSH_ELEMENT;
                op.a = id;
                op.c = VM_LocalSlot(decoded, id);  // where the instance is -7
                break;
            }
            if (instance == kLocalInstance)
            {
                op.kind = VMOP_PUSH_LOCAL;
                op.a = VM_LocalSlot(decoded, id);
            }
            else if (instance == kGlobalInstance)
            {
                op.kind = VMOP_PUSH_GLOBAL;
                op.a = id;
            }
            else if ((instance == kUnqualifiedInstance || instance == kSelfInstance) && id < VARIABLE_BUILTIN_MAX &&
                     g_Lookups.argumentSlot[id] >= 0)
            {
                // Built-ins are never declared global, and an argument reads
                // the same for any self.
                op.kind = VMOP_PUSH_ARGUMENT;
                op.a = g_Lookups.argumentSlot[id];
            }
            else if (instance == kUnqualifiedInstance || instance == kSelfInstance)
            {
                if (id >= VARIABLE_BUILTIN_LIMIT || id < VARIABLE_BUILTIN_MAX)
                {
                    op.kind = id < VARIABLE_BUILTIN_LIMIT ? VMOP_PUSH_BUILTIN : VMOP_PUSH_SELF;
                    op.a = id;
                    op.b = instance;
                }
            }
        }
        break;
    case VM_POP:
    {
        // Only a .v pop carries a whole reference.
        uint32_t reference = t1 == VM_TYPE_VALUE ? static_cast<uint32_t>(Read32(operand)) : 0;
        if (t1 == VM_TYPE_VALUE && (NumberType(t2) || t2 == VM_TYPE_STRING) && VM_Immediate(word) == kLocalInstance &&
            (reference & (kLocalReference | VM_REF_INSTANCE_ID)) == kLocalReference)
        {
            op.kind = VMOP_POP_LOCAL;
            op.a = VM_LocalSlot(decoded, static_cast<int32_t>(reference & VM_REF_ID_MASK));
            op.b = static_cast<int32_t>(t2);
        }
        else if (t1 == VM_TYPE_VALUE && NumberType(t2) && (reference & kLocalReference) == VM_REF_NO_INDEX)
        {
            op.kind = VMOP_POP_TARGET;
            op.a = static_cast<int32_t>(reference & VM_REF_ID_MASK);
            op.b = static_cast<int32_t>(t2);
            op.c = FieldStoreOf(op.a);
        }
        else if (t1 == VM_TYPE_VALUE && NumberType(t2) && VM_Immediate(word) == kGlobalInstance &&
                 (reference & (kLocalReference | VM_REF_INSTANCE_ID)) == kLocalReference)
        {
            op.kind = VMOP_POP_GLOBAL;
            op.a = static_cast<int32_t>(reference & VM_REF_ID_MASK);
            op.b = static_cast<int32_t>(t2);
        }
        else if (t1 == VM_TYPE_VALUE && (NumberType(t2) || t2 == VM_TYPE_BOOL) && (reference & kLocalReference) == 0)
        {
            // a flag is stored as the real 0 or 1
            op.kind = VMOP_POP_ELEMENT;
            op.a = static_cast<int32_t>(reference & VM_REF_ID_MASK);
            op.b = static_cast<int32_t>(t2);
            op.c = VM_LocalSlot(decoded, op.a);  // where the instance is -7
        }
        else if (t1 == VM_TYPE_VALUE && NumberType(t2) &&
                 (VM_Immediate(word) == kSelfInstance || VM_Immediate(word) == kUnqualifiedInstance) &&
                 (reference & (kLocalReference | VM_REF_INSTANCE_ID)) == kLocalReference)
        {
            int32_t id = static_cast<int32_t>(reference & VM_REF_ID_MASK);
            if (id >= VARIABLE_BUILTIN_LIMIT || id < VARIABLE_BUILTIN_MAX)
            {
                op.kind = id < VARIABLE_BUILTIN_LIMIT ? VMOP_POP_BUILTIN : VMOP_POP_SELF;
                op.a = id;
                op.b = static_cast<int32_t>(t2);
                op.c = VM_Immediate(word);
            }
        }
        break;
    }
    case VM_ADD:
    case VM_SUB:
    case VM_MUL:
    case VM_DIV:
    case VM_MOD:
        if (opcode == VM_ADD && (t1 == VM_TYPE_STRING || t2 == VM_TYPE_STRING) &&
            (t1 == VM_TYPE_STRING || t1 == VM_TYPE_VALUE) && (t2 == VM_TYPE_STRING || t2 == VM_TYPE_VALUE))
        {
            op.kind = VMOP_ADD_TEXT;
            op.b = static_cast<int32_t>(t1);
            op.c = static_cast<int32_t>(t2);
        }
        else if (NumberType(t1) && NumberType(t2))
        {
            op.kind = opcode == VM_ADD   ? VMOP_ADD
                      : opcode == VM_SUB ? VMOP_SUB
                      : opcode == VM_MUL ? VMOP_MUL
                      : opcode == VM_DIV ? VMOP_DIV
                                         : VMOP_MOD;
            op.b = static_cast<int32_t>(t1);
            op.c = static_cast<int32_t>(t2);
        }
        break;
    case VM_AND:
    case VM_OR:
    case VM_XOR:
    case VM_SHL:
    case VM_SHR:
    case VM_REM:
        if ((NumberType(t1) && NumberType(t2)) ||
            (t1 == VM_TYPE_BOOL && t2 == VM_TYPE_BOOL && opcode != VM_SHL && opcode != VM_SHR && opcode != VM_REM))
        {
            op.kind = VMOP_VALUE_ARITH;
            op.a = static_cast<int32_t>(opcode);
            op.b = static_cast<int32_t>(t1);
            op.c = static_cast<int32_t>(t2);
        }
        break;
    case VM_NEG:
    case VM_NOT:
        if (NumberType(t1) || t1 == VM_TYPE_BOOL)
        {
            op.kind = VMOP_VALUE_UNARY;
            op.a = static_cast<int32_t>(opcode);
            op.b = static_cast<int32_t>(t1);
        }
        break;
    case VM_SLT:
    case VM_SLE:
    case VM_SEQ:
    case VM_SNE:
    case VM_SGE:
    case VM_SGT:
        if (t1 == VM_TYPE_STRING && t2 == VM_TYPE_VALUE)
        {
            op.kind = VMOP_CMP_TEXT;
            op.a = static_cast<int32_t>(opcode);
        }
        else if (NumberType(t1) && NumberType(t2))
        {
            op.kind = VMOP_CMP;
            op.a = static_cast<int32_t>(opcode);
            op.b = static_cast<int32_t>(t1);
            op.c = static_cast<int32_t>(t2);
        }
        break;
    case VM_CONV:
        if (t1 == VM_TYPE_STRING && t2 == VM_TYPE_VALUE)
            op.kind = VMOP_CONV_TEXT;
        else if (t1 != t2 && (NumberType(t1) || t1 == VM_TYPE_BOOL) && (NumberType(t2) || t2 == VM_TYPE_BOOL))
        {
            op.kind = VMOP_CONV;
            op.b = static_cast<int32_t>(t1);
            op.c = static_cast<int32_t>(t2);
        }
        break;
    case VM_B:
    case VM_BT:
    case VM_BF:
        op.kind = opcode == VM_B ? VMOP_B : opcode == VM_BT ? VMOP_BT : VMOP_BF;
        op.a = at / 4 + VM_BranchOffset(word);
        break;
    case VM_POPZ:
        // A number, or a repeat's count or a flag, dropped; a text is freed
        // the general way.
        if (t1 == VM_TYPE_VALUE || t1 == VM_TYPE_INT || t1 == VM_TYPE_DOUBLE || t1 == VM_TYPE_BOOL)
        {
            op.kind = VMOP_POPZ;
            op.b = static_cast<int32_t>(t1);
        }
        break;
    case VM_DUP:
        // One slot of a number type; texts copy, and blocks, the general way.
        if ((word & 0xFFFF) == 0 && (t1 == VM_TYPE_INT || t1 == VM_TYPE_DOUBLE || t1 == VM_TYPE_BOOL || t1 == VM_TYPE_VALUE))
        {
            op.kind = VMOP_DUP;
            op.b = static_cast<int32_t>(t1);
        }
        break;
    case VM_CALL:
        if (t1 == VM_TYPE_INT)
        {
            op.kind = VMOP_CALL;
            op.a = Read32(operand);
            op.b = static_cast<int32_t>(word & 0xFFFF);
            if (const SBuiltinFunction* entry = op.a < FUNCTION_SCRIPT_BASE ? Code_Function_Entry(op.a) : nullptr;
                entry != nullptr && entry->number != nullptr && entry->numberCount == op.b)
            {
                // The form itself rides in the op: a call reads no table.
                op.kind = VMOP_CALL_NUMBER;
                op.magic = reinterpret_cast<uintptr_t>(entry->number);
            }
        }
        break;
    case VM_RET:
        if (t1 == VM_TYPE_VALUE)
            op.kind = VMOP_RET;
        break;
    case VM_EXIT: op.kind = VMOP_EXIT; break;
    case VM_POPENV:
        if ((word & 0xFFFFFF) != (VM_POPENV_LEAVE << 16))
        {
            op.kind = VMOP_POPENV;
            op.a = at / 4 + VM_BranchOffset(word);
        }
        break;
    default: break;
    }
    return op;
}

bool IsArith(const SVMOp& op)
{
    return op.kind == VMOP_ADD || op.kind == VMOP_SUB || op.kind == VMOP_MUL || op.kind == VMOP_DIV ||
           op.kind == VMOP_MOD;
}

uint16_t ArithOf(const SVMOp& op)
{
    switch (op.kind)
    {
    case VMOP_ADD: return VMARITH_ADD;
    case VMOP_SUB: return VMARITH_SUB;
    case VMOP_MUL: return VMARITH_MUL;
    case VMOP_DIV: return VMARITH_DIV;
    default: return VMARITH_MOD;
    }
}

// A conversion of the constant just pushed to a .v.
bool IsConvToValue(const SVMOp& op, int32_t from)
{
    return op.kind == VMOP_CONV && op.b == from && op.c == static_cast<int32_t>(VM_TYPE_VALUE);
}

bool IsBranchOnBool(const SVMOp& op)
{
    return op.kind == VMOP_BT || op.kind == VMOP_BF;
}

bool IsPopLocalValue(const SVMOp& op)
{
    return op.kind == VMOP_POP_LOCAL && op.b == static_cast<int32_t>(VM_TYPE_VALUE);
}

// A built-in that is a field of the instance (read in place), and one that
// is also stored in place.
bool IsField(int32_t id)
{
    const SBuiltinVariable* entry = id >= 0 && id < VARIABLE_BUILTIN_MAX ? g_VMBuiltinEntries[id] : nullptr;
    return entry != nullptr && entry->getter != nullptr && entry->field.type != BUILTIN_FIELD_NONE;
}
bool IsStoredField(int32_t id)
{
    const SBuiltinVariable* entry = id >= 0 && id < VARIABLE_BUILTIN_MAX ? g_VMBuiltinEntries[id] : nullptr;
    return entry != nullptr && entry->field.set && entry->canSet && entry->setter != nullptr;
}

// The instructions that call out or go the general way; a built-in's store
// does unless the built-in is a plain field of the instance.
constexpr bool kCallsOut[VMOP_COUNT] = {
#define VM_OP_CALLS_OUT(kind, handler, flags, magic) ((flags) & VM_CALLS_OUT) != 0,
    VM_OP_LIST(VM_OP_CALLS_OUT)
#undef VM_OP_CALLS_OUT
};
bool SelfContained(const SVMOp& op)
{
    if (op.kind == VMOP_POP_BUILTIN)
        return IsStoredField(op.a);
    // A built-in's number form runs no code and touches none of the three;
    // where the call goes the built-in's own way the loop says so itself.
    if (op.kind == VMOP_CALL_NUMBER)
        return true;
    return !kCallsOut[op.kind];
}

constexpr int32_t kInt = static_cast<int32_t>(VM_TYPE_INT);
constexpr int32_t kValue = static_cast<int32_t>(VM_TYPE_VALUE);
constexpr int32_t kBool = static_cast<int32_t>(VM_TYPE_BOOL);

// The magic of an op that ends in a comparison and the branch on it:
// target op | (opcode | taken-when-true << 8) << 32.
uint64_t CompareBranch(const SVMOp& compare, const SVMOp& branch)
{
    uint32_t test = static_cast<uint32_t>(compare.a) | (branch.kind == VMOP_BT ? 0x100u : 0u);
    return static_cast<uint32_t>(branch.a) | (static_cast<uint64_t>(test) << 32);
}

// A local or an argument pushed, as the pair form of an index names it.
bool PairSource(const SVMOp& op, int32_t* source)
{
    if ((op.kind != VMOP_PUSH_LOCAL && op.kind != VMOP_PUSH_ARGUMENT) || op.a < 0 || op.a > VM_PAIR_SLOT)
        return false;
    *source = op.a | (op.kind == VMOP_PUSH_ARGUMENT ? VM_PAIR_ARGUMENT : 0);
    return true;
}

// The + - or * of two .v numbers, as a pair index's VM_PAIR_* bit; -1 for
// any other op.
int32_t PairArith(const SVMOp& arith)
{
    if (arith.b != kValue || arith.c != kValue)
        return -1;
    switch (arith.kind)
    {
    case VMOP_ADD: return 0;
    case VMOP_SUB: return VM_PAIR_SUBTRACT;
    case VMOP_MUL: return VM_PAIR_MULTIPLY;
    default: return -1;
    }
}

// An index at ops[m] (before end): a local or an argument, plus, minus,
// times or mod an integer constant, or under + - or * with another local
// or argument (and, where third is given, with a third: y * w + x), made
// .i; or an integer constant. Its words, 0 when the ops are something else. *third
// is the third source as VM_ELEMENT_TRIPLE's magic, or -1 for none.
int32_t MatchIndex(const SVMOp* ops, int32_t m, int32_t end, uint16_t* kind, int32_t* source, int32_t* constant,
                   int64_t* third = nullptr)
{
    if (third != nullptr)
        *third = -1;
    const SVMOp& first = ops[m];
    if (first.kind == VMOP_PUSH_INT)
    {
        *kind = VM_INDEX_CONSTANT;
        *source = 0;
        *constant = first.a;
        return first.words;
    }
    if (first.kind != VMOP_PUSH_LOCAL && first.kind != VMOP_PUSH_ARGUMENT)
        return 0;
    *kind = first.kind == VMOP_PUSH_LOCAL ? VM_INDEX_LOCAL : VM_INDEX_ARGUMENT;
    *source = first.a;
    *constant = 0;
    int32_t n = m + first.words;
    int32_t x, y;
    if (n < end && ops[n].kind == VMOP_PUSH_INT && ops[n].a != INT32_MIN && n + ops[n].words < end)
    {
        // x - k is x + -k exactly
        const SVMOp& arith = ops[n + ops[n].words];
        int32_t x;
        if ((arith.kind == VMOP_ADD || arith.kind == VMOP_SUB) && arith.b == kInt && arith.c == kValue)
        {
            *constant = arith.kind == VMOP_ADD ? ops[n].a : -ops[n].a;
            n += ops[n].words + arith.words;
        }
        else if ((arith.kind == VMOP_MUL || arith.kind == VMOP_MOD) && arith.b == kInt && arith.c == kValue &&
                 ops[n].a >= 1 && ops[n].a <= VM_PAIR_SLOT && PairSource(first, &x))
        {
            // x * k, x mod k: a pair whose right is the constant
            *kind = VM_INDEX_PAIR;
            *source = x;
            *constant = ops[n].a | VM_PAIR_K | (arith.kind == VMOP_MOD ? VM_PAIR_MOD : 0);
            n += ops[n].words + arith.words;
        }
    }
    else if (n < end && PairSource(first, &x) && PairSource(ops[n], &y) && n + ops[n].words < end)
    {
        // x op y of two numbers, as the .v arithmetic makes it
        int32_t at = n + ops[n].words;
        const int32_t op = PairArith(ops[at]);
        int32_t z, op2;
        if (op >= 0)
        {
            *kind = VM_INDEX_PAIR;
            *source = x;
            *constant = y | op;
            n = at + ops[at].words;
            // (x op y) op2 z
            if (third != nullptr && n < end && PairSource(ops[n], &z) && n + ops[n].words < end &&
                (op2 = PairArith(ops[n + ops[n].words])) >= 0)
            {
                *third = z | op2;
                n += ops[n].words + ops[n + ops[n].words].words;
            }
        }
        else if (third != nullptr && PairSource(ops[at], &z) && at + ops[at].words < end &&
                 PairArith(ops[at + ops[at].words]) >= 0)
        {
            // x op2 (y op z): the pair is y op z, x the third on its left
            int32_t inner = at + ops[at].words;
            int32_t outer = inner + ops[inner].words;
            if (outer < end && (op2 = PairArith(ops[outer])) >= 0)
            {
                *kind = VM_INDEX_PAIR;
                *source = y;
                *constant = z | PairArith(ops[inner]);
                *third = static_cast<int64_t>(static_cast<uint32_t>(x | op2) | VM_TRIPLE_LEFT);
                n = outer + ops[outer].words;
            }
        }
    }
    if (n >= end || ops[n].kind != VMOP_CONV || ops[n].b != kValue || ops[n].c != kInt)
        return 0;
    return n + ops[n].words - m;
}

// The holder of the arrays whose elements an instance code pushed by
// itself names (VM_HOLDER_*), or -1 for none that an element op takes.
int32_t ElementHolderOf(int32_t instance)
{
    switch (instance)
    {
    case kLocalInstance: return VM_HOLDER_LOCAL;
    case kSelfInstance: return VM_HOLDER_SELF;
    case kUnqualifiedInstance: return VM_HOLDER_UNQUALIFIED;
    case kGlobalInstance: return VM_HOLDER_GLOBAL;
    default: return -1;
    }
}

// The instance pushed at ops[i] (a local's -7, self, unqualified or
// global), an index or a row and column after it, and the element read or
// write that takes them.
void FuseElement(SVMOp* ops, int32_t i, int32_t end)
{
    SVMOp& op = ops[i];
    uint16_t kind1, kind2;
    int32_t source1, source2, constant1, constant2;
    int64_t third;
    int32_t n = i + op.words;
    int32_t length = n < end ? MatchIndex(ops, n, end, &kind1, &source1, &constant1, &third) : 0;
    if (length == 0)
        return;
    n += length;
    uint16_t extra = kind1;
    uint64_t second = 0;
    if (third >= 0)
    {
        extra = static_cast<uint16_t>(extra | VM_ELEMENT_TRIPLE);
        second = static_cast<uint64_t>(third);
    }
    if (n < end && ops[n].kind == VMOP_PUSH_INT && ops[n].a == ARRAY_ROW_STRIDE && n + ops[n].words < end &&
        ops[n + ops[n].words].kind == VMOP_MUL && ops[n + ops[n].words].b == kInt && ops[n + ops[n].words].c == kInt)
    {
        if (third >= 0)
            return;  // a row of three sources: the ops apart
        // row * stride + column, as .i
        int32_t m = n + ops[n].words + ops[n + ops[n].words].words;
        length = m < end ? MatchIndex(ops, m, end, &kind2, &source2, &constant2) : 0;
        if (length == 0 || m + length >= end)
            return;
        const SVMOp& add = ops[m + length];
        if (add.kind != VMOP_ADD || add.b != kInt || add.c != kInt)
            return;
        n = m + length + add.words;
        extra = static_cast<uint16_t>(extra | (kind2 << 2) | VM_ELEMENT_TWO);
        second = static_cast<uint32_t>(source2) | (static_cast<uint64_t>(static_cast<uint32_t>(constant2)) << 32);
    }
    if (n >= end)
        return;
    const SVMOp& access = ops[n];
    int32_t holder = ElementHolderOf(op.a);
    // self's and the globals' named variables only: built-ins have getters
    if (holder < 0 || (holder != VM_HOLDER_LOCAL && access.a < VARIABLE_BUILTIN_LIMIT))
        return;
    if (access.kind == VMOP_PUSH_ELEMENT)
        op.kind = VMOP_ELEMENT;
    else if (access.kind == VMOP_POP_ELEMENT)
    {
        op.kind = VMOP_ELEMENT_STORE;
        extra = static_cast<uint16_t>(extra | (access.b << 8));
    }
    else
        return;
    extra = static_cast<uint16_t>(extra | (holder << VM_HOLDER_SHIFT));
    op.a = holder == VM_HOLDER_LOCAL ? access.c : access.a;  // the local's slot, or the variable's id
    op.b = source1;
    op.c = constant1;
    op.extra = extra;
    op.magic = second;
    op.words = static_cast<uint8_t>(n + access.words - i);
    int32_t next = n + access.words;
    if (op.kind != VMOP_ELEMENT || next >= end)
        return;
    const SVMOp& arith = ops[next];
    if ((arith.kind == VMOP_ADD || arith.kind == VMOP_SUB || arith.kind == VMOP_MUL) && arith.b == kValue &&
        arith.c == kValue)
    {
        // the element on the right of + - * with the number below it
        op.kind = VMOP_ELEMENT_ARITH;
        op.extra = static_cast<uint16_t>(op.extra | (ArithOf(arith) << 8));
        op.words = static_cast<uint8_t>(op.words + arith.words);
        return;
    }
    if (extra & VM_ELEMENT_MAGIC_INDEX)
        return;
    // one index: the element stored to a local, or compared and branched on
    const SVMOp& after = ops[next];
    if (IsPopLocalValue(after))
    {
        op.kind = VMOP_ELEMENT_POP;
        op.magic = static_cast<uint32_t>(after.a);
        op.words = static_cast<uint8_t>(op.words + after.words);
    }
    else if (after.kind == VMOP_CMP && after.b == kValue && after.c == kValue && next + after.words < end &&
             IsBranchOnBool(ops[next + after.words]))
    {
        const SVMOp& branch = ops[next + after.words];
        op.kind = VMOP_ELEMENT_CMP_BRANCH;
        op.magic = CompareBranch(after, branch);
        op.words = static_cast<uint8_t>(op.words + after.words + branch.words);
    }
    else if ((after.kind == VMOP_PUSH_LOCAL || after.kind == VMOP_PUSH_ARGUMENT) && after.a >= 0 &&
             after.a <= VM_PAIR_SLOT && next + after.words < end)
    {
        // compared with a local or an argument on its right and branched on
        int32_t at = next + after.words;
        const SVMOp& compare = ops[at];
        if (compare.kind != VMOP_CMP || compare.b != kValue || compare.c != kValue || at + compare.words >= end ||
            !IsBranchOnBool(ops[at + compare.words]))
            return;
        const SVMOp& branch = ops[at + compare.words];
        op.kind = VMOP_ELEMENT_CMP_BRANCH;
        op.extra = static_cast<uint16_t>(op.extra | VM_ELEMENT_RIGHT_SOURCE);
        uint64_t right = static_cast<uint32_t>(after.a) | (after.kind == VMOP_PUSH_ARGUMENT ? VM_PAIR_ARGUMENT : 0);
        op.magic = CompareBranch(compare, branch) | right << VM_ELEMENT_RIGHT_SHIFT;
        op.words = static_cast<uint8_t>(op.words + after.words + compare.words + branch.words);
    }
}

// A text comparison at ops[i] and the branch on its flag right after it,
// as one.
void TextCompareBranch(SVMOp* ops, int32_t i, int32_t end)
{
    SVMOp& op = ops[i];
    if (i + op.words >= end || !IsBranchOnBool(ops[i + op.words]))
        return;
    const SVMOp& branch = ops[i + op.words];
    op.extra = VM_TEXT_CMP_BRANCH;
    op.magic = static_cast<uint32_t>(branch.a) | (branch.kind == VMOP_BT ? uint64_t{1} << 32 : 0);
    op.words = static_cast<uint8_t>(op.words + branch.words);
}

// An op that takes the number the op before it made, as the loop's
// element read and number-form call take it over.
bool TakesNumber(const SVMOp* ops, int32_t n)
{
    const SVMOp& op = ops[n];
    switch (op.kind)
    {
    case VMOP_ADDK:
    case VMOP_SUBK:
    case VMOP_MULK:
    case VMOP_CMPK: return op.c == kValue;
    case VMOP_CMPK_BRANCH:
    case VMOP_LOCAL_CMP_BRANCH:
    case VMOP_POP_LOCAL: return true;
    case VMOP_CMP:
    case VMOP_ADD:
    case VMOP_SUB:
    case VMOP_MUL:
    case VMOP_ARITH_POP_LOCAL: return op.b == kValue && op.c == kValue;
    case VMOP_CMP_BRANCH: return ((op.b >> 8) & 0xF) == kValue && ((op.b >> 12) & 0xF) == kValue;
    case VMOP_CONV: return op.b == kValue && op.c == kBool;
    case VMOP_PUSH_LOCAL:
    case VMOP_PUSH_ARGUMENT: return ops[n + op.words].kind == VMOP_CMP;
    default: return false;
    }
}

// Whether the element read at n, a constant's arithmetic on its .v after
// it and a store of that .v to the same element make a[i] op= k.
bool StoredBack(const SVMOp* ops, int32_t n)
{
    const SVMOp& read = ops[n];
    const SVMOp& step = ops[n + read.words];
    if ((step.kind != VMOP_ADDK && step.kind != VMOP_SUBK && step.kind != VMOP_MULK) || step.c != kValue)
        return false;
    const SVMOp& store = ops[n + read.words + step.words];
    constexpr uint16_t kSame = (3 << VM_HOLDER_SHIFT) | VM_ELEMENT_MAGIC_INDEX | 0xF;
    return store.kind == VMOP_ELEMENT_STORE && VM_ELEMENT_T2(store.extra) == kValue && store.a == read.a &&
           store.b == read.b && store.c == read.c && store.magic == read.magic &&
           (store.extra & kSame) == (read.extra & kSame);
}

// Ops that run with the ones after them (see the kinds). Every part keeps
// its own op too, and a fused op whose slots do not fit runs its first
// instruction the general way, so the rest continue from the next op.
// The push at i as the source of a call's argument (VM_CALL_SOURCE_*, 0
// for none), with its words and, for a constant, its real.
uint32_t CallSource(SVMOp* ops, int32_t i, int32_t* words, double* real)
{
    SVMOp& op = ops[i];
    *words = op.words;
    if (op.kind == VMOP_PUSH_LOCAL)
        return VM_CALL_SOURCE_LOCAL;
    if (op.kind == VMOP_PUSH_ARGUMENT)
        return VM_CALL_SOURCE_ARGUMENT;
    if (op.kind == VMOP_PUSH_BUILTIN && IsField(op.a))
    {
        op.c = VM_FieldRead(g_VMBuiltinEntries[op.a]->field);  // the push reads a and b only
        return VM_CALL_SOURCE_FIELD;
    }
    if (op.kind != VMOP_PUSH_INT && op.kind != VMOP_PUSH_DOUBLE)
        return 0;
    const SVMOp& conv = ops[i + op.words];
    if (!IsConvToValue(conv, op.kind == VMOP_PUSH_INT ? kInt : static_cast<int32_t>(VM_TYPE_DOUBLE)))
        return 0;
    if (op.kind == VMOP_PUSH_INT)
        *real = op.a;
    else
        std::memcpy(real, &op.b, 8);
    *words = op.words + conv.words;
    return VM_CALL_SOURCE_REAL;
}

// A call op of either form.
bool IsCall(const SVMOp& op)
{
    return op.kind == VMOP_CALL || op.kind == VMOP_CALL_NUMBER;
}

// A call of a built-in with a body.
bool IsBuiltinCall(const SVMOp& op)
{
    const SBuiltinFunction* entry = op.a >= 0 && op.a < FUNCTION_SCRIPT_BASE ? Code_Function_Entry(op.a) : nullptr;
    return IsCall(op) && entry != nullptr && entry->function != nullptr;
}

// The pushes from i on, when they are all sources of a call's arguments and
// end at the call. Each later push becomes one of these ops too when its
// turn comes, which the loop relies on. A built-in's call with a lone local
// is left to VMOP_LOCAL_CALL_BUILTIN.
bool FuseCallSources(SVMOp* ops, int32_t i)
{
    uint64_t magic = 0;
    int32_t at = i, count = 0, words = 0;
    double first = 0, real = 0;
    bool reads = false;
    for (uint32_t kind; (kind = CallSource(ops, at, &words, count == 0 ? &first : &real)) != 0; at += words)
    {
        if (count == VM_CALL_SOURCES_MAX || at - i >= 32)
            return false;
        magic |= static_cast<uint64_t>(kind | static_cast<uint32_t>(at - i) << 3) << (8 * count);
        reads = reads || kind != VM_CALL_SOURCE_REAL;
        ++count;
    }
    const SVMOp& call = ops[at];
    bool script = call.a >= FUNCTION_SCRIPT_BASE && call.a < FUNCTION_EXTENSION_BASE;
    bool builtin = call.a >= 0 && call.a < FUNCTION_SCRIPT_BASE && Code_Function_Entry(call.a) != nullptr &&
                   !(count == 1 && (magic & 7) == VM_CALL_SOURCE_LOCAL);
    if (count == 0 || !IsCall(call) || !(script || builtin) || count > call.b || call.b > CODE_ARGUMENT_COUNT)
        return false;
    SVMOp& op = ops[i];
    int32_t firstWords = op.words;
    if ((magic & 7) == VM_CALL_SOURCE_REAL)
    {
        std::memcpy(&op.b, &first, 8);
        firstWords += ops[i + op.words].words;
    }
    // Every source a local, into a number form: no source's kind to tell
    // apart when the call runs.
    bool locals = call.kind == VMOP_CALL_NUMBER && builtin;
    for (int32_t k = 0; k < count; ++k)
        locals = locals && ((magic >> (8 * k)) & 7) == VM_CALL_SOURCE_LOCAL;
    op.kind = VMOP_CALL_SOURCES;
    op.words = static_cast<uint8_t>(firstWords);
    op.magic = magic | static_cast<uint64_t>(at - i) << 32 | static_cast<uint64_t>(count) << 40 |
               static_cast<uint64_t>(reads) << 48 | static_cast<uint64_t>(builtin) << 49 |
               static_cast<uint64_t>(locals) << VM_CALL_LOCALS_SHIFT;
    return true;
}

// The pushed three-local form at i, stored to a local as one op of
// popKind, or first under op3 k as one op of kKind (its first push
// `pushWords` long, so the word after it is an operand the loop never runs:
// the magic of a mod goes there).
void FuseThreeLocalsStore(SVMOp* ops, int32_t i, int32_t pushWords, uint8_t popKind, uint8_t kKind)
{
    SVMOp& op = ops[i];
    const SVMOp& push = ops[i + op.words];
    if (IsPopLocalValue(push))
    {
        op.kind = popKind;
        op.magic = static_cast<uint32_t>(push.a);
        op.words = static_cast<uint8_t>(op.words + push.words);
        return;
    }
    if (pushWords < 2 || push.kind != VMOP_PUSH_INT)
        return;
    const SVMOp& outer = ops[i + op.words + push.words];
    const SVMOp& store = ops[i + op.words + push.words + (outer.kind == VMOP_END ? 0 : outer.words)];
    if (!IsArith(outer) || outer.kind == VMOP_DIV || outer.b != kInt || outer.c != kValue ||
        (outer.kind == VMOP_MOD && push.a == 0) || !IsPopLocalValue(store) ||
        op.words + push.words + outer.words + store.words > 255)
        return;
    op.kind = kKind;
    op.extra = static_cast<uint16_t>(op.extra | ArithOf(outer) << 8);
    op.magic = static_cast<uint32_t>(store.a) | static_cast<uint64_t>(static_cast<uint32_t>(push.a)) << 32;
    ops[i + 1].magic = VM_ModMagic(push.a);
    op.words = static_cast<uint8_t>(op.words + push.words + outer.words + store.words);
}

// A bitwise op or a shift of an .i or a .v by an .i, as VMOP_INT_OP takes them.
bool IsIntOp(const SVMOp& op)
{
    uint32_t opcode = static_cast<uint32_t>(op.a);
    return op.kind == VMOP_VALUE_ARITH && op.b == kInt && (op.c == kInt || op.c == kValue) &&
           (opcode == VM_AND || opcode == VM_OR || opcode == VM_XOR || opcode == VM_SHL || opcode == VM_SHR);
}

// The op at i, its right operand from `right` (a: a local's slot or a
// constant), and the int op at `at` (see IsIntOp) after it as one
// VMOP_INT_OP, with the store of its result to a local when one follows.
void MakeIntOp(SVMOp* ops, int32_t i, int32_t at, uint16_t right, int32_t a)
{
    const SVMOp& value = ops[at];
    const SVMOp& store = ops[at + value.words];
    uint16_t extra = static_cast<uint16_t>(value.a | (right << 8) | (value.c == kValue ? VM_INT_LEFT_VALUE : 0));
    int32_t words = at - i + value.words;
    int32_t target = 0;
    if (store.kind == VMOP_POP_LOCAL && store.b == value.c)
    {
        extra |= VM_INT_STORE;
        target = store.a;
        words += store.words;
    }
    SVMOp& op = ops[i];
    op.kind = VMOP_INT_OP;
    op.a = a;
    op.c = target;
    op.extra = extra;
    op.words = static_cast<uint8_t>(words);
}

// The instance id of name.variable made .i from a local or an argument
// slot (op i, its words up to the conv's end), and the read or store
// through it after that, as one op.
void FuseTarget(SVMOp* ops, int32_t i, uint16_t source)
{
    SVMOp& op = ops[i];
    const SVMOp& third = ops[i + op.words];
    if ((third.kind != VMOP_PUSH_TARGET && third.kind != VMOP_POP_TARGET) || op.words + third.words > 255)
        return;
    op.kind = third.kind == VMOP_PUSH_TARGET ? VMOP_LOCAL_TARGET : VMOP_LOCAL_TARGET_POP;
    op.b = third.a;
    op.c = third.c;
    op.extra = static_cast<uint16_t>((third.kind == VMOP_POP_TARGET ? third.b : 0) | source);
    op.words = static_cast<uint8_t>(op.words + third.words);
}

void Fuse(SVMOp* ops, int32_t i, int32_t end)
{
    SVMOp& op = ops[i];
    if (FuseCallSources(ops, i))
        return;
    const SVMOp& second = ops[i + op.words];
    if (op.kind == VMOP_PUSH_INT && ElementHolderOf(op.a) >= 0 && op.words == 1)
    {
        FuseElement(ops, i, end);
        if (op.kind != VMOP_PUSH_INT)
            return;
    }
    if (op.kind == VMOP_PUSH_LOCAL && second.kind == VMOP_PUSH_TEXT &&
        ops[i + op.words + second.words].kind == VMOP_CMP_TEXT)
    {
        // a local compared with a text constant
        op.kind = VMOP_LOCAL_TEXT_CMP;
        op.b = second.a;
        op.c = ops[i + op.words + second.words].a;
        op.words = static_cast<uint8_t>(op.words + second.words + ops[i + op.words + second.words].words);
        TextCompareBranch(ops, i, end);
        return;
    }
    bool local = op.kind == VMOP_PUSH_LOCAL;
    bool source = local || op.kind == VMOP_PUSH_ARGUMENT;
    if (source && second.kind == VMOP_POP_BUILTIN && second.b == kValue && second.words == 2 &&
        IsStoredField(second.a))
    {
        // a local or an argument stored to a field of self
        op.kind = VMOP_LOCAL_TO_FIELD;
        op.c = VM_FieldStore(g_VMBuiltinEntries[second.a]->field);
        op.extra = local ? 0 : VM_SOURCE_ARGUMENT_A;
        op.words = static_cast<uint8_t>(op.words + second.words);
        return;
    }
    uint16_t sources = static_cast<uint16_t>((local ? 0 : VM_SOURCE_ARGUMENT_A) |
                                             (second.kind == VMOP_PUSH_ARGUMENT ? VM_SOURCE_ARGUMENT_B : 0));
    if (source && (second.kind == VMOP_PUSH_INT || (second.kind == VMOP_CONV && second.b == kValue && second.c == kInt)))
    {
        // a local's whole part and a constant under a bitwise op, a shift or div
        bool toInt = second.kind == VMOP_CONV;
        int32_t at = i + op.words + (toInt ? second.words : 0);
        const SVMOp& push = ops[at];
        const SVMOp& value = ops[at + (push.kind == VMOP_END ? 0 : push.words)];
        uint32_t opcode = static_cast<uint32_t>(value.a);
        bool bitwise = opcode == VM_AND || opcode == VM_OR || opcode == VM_XOR || opcode == VM_SHL || opcode == VM_SHR;
        if (push.kind == VMOP_PUSH_INT && value.kind == VMOP_VALUE_ARITH && value.b == kInt &&
            value.c == (toInt ? kInt : kValue) && (bitwise || (!toInt && opcode == VM_REM && push.a != 0)))
        {
            const SVMOp& store = ops[at + push.words + value.words];
            op.kind = VMOP_LOCAL_BITK;
            op.b = push.a;
            op.extra = static_cast<uint16_t>(opcode | (toInt ? VM_BITK_INT : 0) | sources);
            op.words = static_cast<uint8_t>(at - i + push.words + value.words);
            if (store.kind == VMOP_POP_LOCAL && store.b == (toInt ? kInt : kValue))
            {
                op.kind = VMOP_LOCAL_BITK_POP;
                op.c = store.a;
                op.words = static_cast<uint8_t>(op.words + store.words);
            }
            return;
        }
    }
    if (local && second.kind == VMOP_CONV && second.b == kValue && second.c == kInt &&
        IsIntOp(ops[i + op.words + second.words]))
    {
        MakeIntOp(ops, i, i + op.words + second.words, VM_INT_RIGHT_LOCAL, op.a);
        return;
    }
    if (local && second.kind == VMOP_CONV && second.b == kValue && second.c == kInt)
    {
        op.kind = VMOP_LOCAL_INT;
        op.extra = static_cast<uint16_t>(op.words + second.words);
        op.words = static_cast<uint8_t>(op.extra);
        FuseTarget(ops, i, 0);
        return;
    }
    if (op.kind == VMOP_PUSH_ARGUMENT && second.kind == VMOP_CONV && second.b == kValue && second.c == kInt)
    {
        op.words = static_cast<uint8_t>(op.words + second.words);
        FuseTarget(ops, i, VM_SOURCE_ARGUMENT_A);
        if (op.kind != VMOP_PUSH_ARGUMENT)
            return;
        op.words = static_cast<uint8_t>(op.words - second.words);
    }
    if (source && (second.kind == VMOP_PUSH_LOCAL || second.kind == VMOP_PUSH_ARGUMENT))
    {
        // two locals, arithmetic or a comparison on .v.v
        int32_t m = i + op.words + second.words;
        const SVMOp& third = ops[m];
        const SVMOp& fourth = ops[m + (third.kind == VMOP_END ? 0 : third.words)];
        bool onValues = third.b == kValue && third.c == kValue;
        if (sources == 0 && third.kind == VMOP_PUSH_LOCAL && fourth.kind != VMOP_END)
        {
            // x op2 (y op z) of three locals, pushed or stored
            const SVMOp& outer = ops[m + third.words + fourth.words];
            if (IsArith(fourth) && fourth.b == kValue && fourth.c == kValue && IsArith(outer) &&
                outer.b == kValue && outer.c == kValue)
            {
                int32_t pushWords = op.words;
                op.kind = VMOP_LOCAL3R_ARITH;
                op.b = second.a;
                op.c = third.a;
                op.extra = static_cast<uint16_t>(ArithOf(fourth) | (ArithOf(outer) << 4));
                op.words = static_cast<uint8_t>(op.words + second.words + third.words + fourth.words + outer.words);
                FuseThreeLocalsStore(ops, i, pushWords, VMOP_LOCAL3R_ARITH_POP, VMOP_LOCAL3R_ACCUM_K);
                return;
            }
        }
        if (IsArith(third) && onValues)
        {
            op.extra = ArithOf(third) | sources;
            op.b = second.a;
            op.words = static_cast<uint8_t>(op.words + second.words + third.words);
            op.kind = VMOP_LOCAL_LOCAL_ARITH;
            if (IsPopLocalValue(fourth))
            {
                op.kind = VMOP_LOCAL_LOCAL_ARITH_POP;
                op.c = fourth.a;
                op.words = static_cast<uint8_t>(op.words + fourth.words);
            }
            else if (local && fourth.kind == VMOP_PUSH_INT)
            {
                // x = (x op y) op2 k: an accumulation kept in range
                const SVMOp& outer = ops[m + third.words + fourth.words];
                const SVMOp& store = ops[m + third.words + fourth.words + (outer.kind == VMOP_END ? 0 : outer.words)];
                if (IsArith(outer) && outer.kind != VMOP_DIV && outer.b == kInt && outer.c == kValue &&
                    (outer.kind != VMOP_MOD || fourth.a != 0) && IsPopLocalValue(store) && store.a == op.a)
                {
                    op.kind = VMOP_LOCAL_ACCUM_K;
                    op.c = fourth.a;
                    op.extra = static_cast<uint16_t>(ArithOf(third) | (ArithOf(outer) << 4) | sources);
                    op.words = static_cast<uint8_t>(op.words + fourth.words + outer.words + store.words);
                }
            }
            else if (sources == 0 && fourth.kind == VMOP_PUSH_LOCAL)
            {
                // (x op y) op2 z of three locals, pushed or stored
                int32_t n = m + third.words + fourth.words;
                const SVMOp& outer = ops[n];
                if (IsArith(outer) && outer.b == kValue && outer.c == kValue)
                {
                    int32_t pushWords = op.words - second.words - third.words;
                    op.kind = VMOP_LOCAL3_ARITH;
                    op.c = fourth.a;
                    op.extra = static_cast<uint16_t>(ArithOf(third) | (ArithOf(outer) << 4));
                    op.words = static_cast<uint8_t>(op.words + fourth.words + outer.words);
                    FuseThreeLocalsStore(ops, i, pushWords, VMOP_LOCAL3_ARITH_POP, VMOP_LOCAL3_ACCUM_K);
                }
            }
            return;
        }
        if (local && second.kind == VMOP_PUSH_LOCAL && third.kind == VMOP_PUSH_INT && fourth.b == kInt &&
            fourth.c == kValue &&
            (fourth.kind == VMOP_ADD || fourth.kind == VMOP_SUB || fourth.kind == VMOP_MUL ||
             (fourth.kind == VMOP_MOD && third.a != 0)))
        {
            // x op (y op k), or x compared with it (no mod: the magic holds
            // the test) and the branch
            int32_t n = m + third.words + fourth.words;
            const SVMOp& outer = ops[n];
            if (IsArith(outer) && outer.b == kValue && outer.c == kValue)
            {
                op.kind = VMOP_LOCAL_LOCALK_ARITH;
                op.b = second.a;
                op.c = third.a;
                op.extra = static_cast<uint16_t>(ArithOf(fourth) | (ArithOf(outer) << 4));
                op.words = static_cast<uint8_t>(op.words + second.words + third.words + fourth.words + outer.words);
                const SVMOp& store = ops[n + outer.words];
                if (fourth.kind != VMOP_MOD && IsPopLocalValue(store))
                {
                    // stored to a local (no mod: the magic holds its id)
                    op.kind = VMOP_LOCAL_LOCALK_ARITH_POP;
                    op.magic = static_cast<uint32_t>(store.a);
                    op.words = static_cast<uint8_t>(op.words + store.words);
                }
                return;
            }
            if (fourth.kind != VMOP_MOD && outer.kind == VMOP_CMP && outer.b == kValue && outer.c == kValue &&
                IsBranchOnBool(ops[n + outer.words]))
            {
                const SVMOp& branch = ops[n + outer.words];
                op.kind = VMOP_LOCAL_LOCALK_CMP_BRANCH;
                op.b = second.a;
                op.c = third.a;
                op.extra = ArithOf(fourth);
                op.magic = CompareBranch(outer, branch);
                op.words = static_cast<uint8_t>(op.words + second.words + third.words + fourth.words + outer.words +
                                                branch.words);
                return;
            }
        }
        if (third.kind == VMOP_CMP && onValues && IsBranchOnBool(fourth))
        {
            op.kind = VMOP_LOCAL_LOCAL_CMP_BRANCH;
            op.b = second.a;
            op.c = fourth.a;
            op.extra = static_cast<uint16_t>(third.a | ((fourth.kind == VMOP_BT) << 8) | sources);
            op.words = static_cast<uint8_t>(op.words + second.words + third.words + fourth.words);
            return;
        }
    }
    if (source && second.kind == VMOP_CMP && second.b == kValue && second.c == kValue &&
        IsBranchOnBool(ops[i + op.words + second.words]))
    {
        // the top compared with a local or an argument, and the branch
        const SVMOp& third = ops[i + op.words + second.words];
        op.kind = VMOP_LOCAL_CMP_BRANCH;
        op.c = third.a;
        op.extra = static_cast<uint16_t>(second.a | ((third.kind == VMOP_BT) << 8) | (local ? 0 : VM_SOURCE_ARGUMENT_A));
        op.words = static_cast<uint8_t>(op.words + second.words + third.words);
        return;
    }
    if (source && IsArith(second) && second.b == kValue)
    {
        // a local or an argument on the right of what the stack holds
        const SVMOp& third = ops[i + op.words + second.words];
        op.extra = ArithOf(second) | (local ? 0 : VM_SOURCE_ARGUMENT_A);
        op.c = second.c;
        op.words = static_cast<uint8_t>(op.words + second.words);
        op.kind = VMOP_ARITH_LOCAL;
        if (IsPopLocalValue(third))
        {
            op.kind = VMOP_ARITH_LOCAL_POP;
            op.b = third.a;
            op.words = static_cast<uint8_t>(op.words + third.words);
        }
        else if (third.kind == VMOP_CMP && third.b == kValue && third.c == kValue &&
                 IsBranchOnBool(ops[i + op.words + third.words]))
        {
            const SVMOp& branch = ops[i + op.words + third.words];
            op.kind = VMOP_ARITH_LOCAL_CMP_BRANCH;
            op.magic = CompareBranch(third, branch);
            op.words = static_cast<uint8_t>(op.words + third.words + branch.words);
        }
        return;
    }
    if (local && second.kind == VMOP_PUSH_INT && ElementHolderOf(second.a) >= 0 && second.words == 1)
    {
        // a local stored to an element (the element op made first)
        SVMOp& store = ops[i + op.words];
        FuseElement(ops, i + op.words, end);
        if (store.kind == VMOP_ELEMENT_STORE && !(store.extra & VM_ELEMENT_MAGIC_INDEX) &&
            VM_ELEMENT_T2(store.extra) == VM_TYPE_VALUE)
        {
            op.kind = VMOP_LOCAL_TO_ELEMENT;
            op.magic = static_cast<uint32_t>(op.a);
            op.a = store.a;
            op.b = store.b;
            op.c = store.c;
            op.extra = store.extra;
            op.words = static_cast<uint8_t>(op.words + store.words);
            return;
        }
    }
    if (local && IsCall(second) && second.a >= 0 && second.a < FUNCTION_SCRIPT_BASE && second.b >= 1)
    {
        // a local as the first argument of a built-in
        op.kind = VMOP_LOCAL_CALL_BUILTIN;
        op.b = second.a;
        op.c = second.b;
        op.extra = op.words;
        op.words = static_cast<uint8_t>(op.words + second.words);
        return;
    }
    bool fieldRight = second.kind == VMOP_PUSH_BUILTIN && IsField(second.a);
    bool sourceRight = second.kind == VMOP_PUSH_SELF || second.kind == VMOP_PUSH_LOCAL;
    if (op.kind == VMOP_PUSH_BUILTIN && IsField(op.a) && (fieldRight || sourceRight))
    {
        // a field of self with another field, a variable of self or a local:
        // arithmetic stored to a field
        int32_t m = i + op.words + second.words;
        const SVMOp& third = ops[m];
        const SVMOp& fourth = ops[m + (third.kind == VMOP_END ? 0 : third.words)];
        if ((third.kind == VMOP_ADD || third.kind == VMOP_SUB || third.kind == VMOP_MUL) && third.b == kValue &&
            third.c == kValue && fourth.kind == VMOP_POP_BUILTIN && fourth.b == kValue && fourth.words == 2 &&
            IsStoredField(fourth.a))
        {
            op.extra = ArithOf(third);
            op.a = VM_FieldRead(g_VMBuiltinEntries[op.a]->field);
            if (fieldRight)
            {
                op.kind = VMOP_FIELD_FIELD_ARITH_POP;
                op.b = VM_FieldRead(g_VMBuiltinEntries[second.a]->field);
            }
            else
            {
                op.kind = VMOP_FIELD_SOURCE_ARITH_POP;
                op.b = second.a;
                op.extra |= second.kind == VMOP_PUSH_LOCAL         ? VM_FIELD_SOURCE_LOCAL
                            : second.b == kUnqualifiedInstance ? VM_SELF_UNQUALIFIED
                                                               : 0;
            }
            op.c = VM_FieldStore(g_VMBuiltinEntries[fourth.a]->field);
            op.words = static_cast<uint8_t>(op.words + second.words + third.words + fourth.words);
            return;
        }
    }
    if (op.kind == VMOP_PUSH_SELF && (fieldRight || sourceRight))
    {
        // a variable of self with another, a local or a field of self:
        // arithmetic stored to a variable of self
        int32_t m = i + op.words + second.words;
        const SVMOp& third = ops[m];
        const SVMOp& fourth = ops[m + (third.kind == VMOP_END ? 0 : third.words)];
        if ((third.kind == VMOP_ADD || third.kind == VMOP_SUB || third.kind == VMOP_MUL) && third.b == kValue &&
            third.c == kValue && fourth.kind == VMOP_POP_SELF && fourth.b == kValue && fourth.words == 2)
        {
            uint16_t extra = ArithOf(third);
            extra |= op.b == kUnqualifiedInstance ? VM_SELF_UNQUALIFIED : 0;
            extra |= fourth.c == kUnqualifiedInstance ? VM_SELF_UNQUALIFIED_C : 0;
            if (fieldRight)
            {
                extra |= VM_SOURCE_FIELD;
                op.b = VM_FieldRead(g_VMBuiltinEntries[second.a]->field);
            }
            else
            {
                extra |= second.kind == VMOP_PUSH_LOCAL         ? VM_FIELD_SOURCE_LOCAL
                         : second.b == kUnqualifiedInstance ? VM_SELF_UNQUALIFIED_B
                                                            : 0;
                op.b = second.a;
            }
            op.kind = VMOP_SELF_SOURCE_ARITH_POP;
            op.c = fourth.a;
            op.extra = extra;
            op.words = static_cast<uint8_t>(op.words + second.words + third.words + fourth.words);
            return;
        }
    }
    if (op.kind == VMOP_PUSH_BUILTIN && second.kind == VMOP_PUSH_INT && IsField(op.a))
    {
        // a field of self, a constant, arithmetic (stored to a field) or a
        // comparison and branch
        int32_t m = i + op.words + second.words;
        const SVMOp& third = ops[m];
        const SVMOp& fourth = ops[m + (third.kind == VMOP_END ? 0 : third.words)];
        bool onIntValue = third.b == kInt && third.c == kValue;
        bool modK = third.kind == VMOP_MOD && second.a != 0;
        if ((third.kind == VMOP_ADD || third.kind == VMOP_SUB || third.kind == VMOP_MUL || modK) && onIntValue)
        {
            op.extra = ArithOf(third);
            op.a = VM_FieldRead(g_VMBuiltinEntries[op.a]->field);
            op.b = second.a;
            op.words = static_cast<uint8_t>(op.words + second.words + third.words);
            op.kind = VMOP_FIELD_ARITHK;
            if (fourth.kind == VMOP_POP_BUILTIN && fourth.b == kValue && fourth.words == 2 && IsStoredField(fourth.a))
            {
                op.kind = VMOP_FIELD_ARITHK_POP;
                op.c = VM_FieldStore(g_VMBuiltinEntries[fourth.a]->field);
                op.words = static_cast<uint8_t>(op.words + fourth.words);
            }
            else if (IsPopLocalValue(fourth))
            {
                op.kind = VMOP_FIELD_ARITHK_POP_LOCAL;
                op.c = fourth.a;
                op.words = static_cast<uint8_t>(op.words + fourth.words);
            }
            return;
        }
        if (third.kind == VMOP_CMP && onIntValue && IsBranchOnBool(fourth))
        {
            op.kind = VMOP_FIELD_CMPK_BRANCH;
            op.a = VM_FieldRead(g_VMBuiltinEntries[op.a]->field);
            op.b = second.a;
            op.c = fourth.a;
            op.extra = static_cast<uint16_t>(third.a | ((fourth.kind == VMOP_BT) << 8));
            op.words = static_cast<uint8_t>(op.words + second.words + third.words + fourth.words);
            return;
        }
        if (third.kind == VMOP_CMP && onIntValue)
        {
            // the flag of a condition joined by && or || to another
            op.kind = VMOP_FIELD_CMPK;
            op.a = VM_FieldRead(g_VMBuiltinEntries[op.a]->field);
            op.b = second.a;
            op.extra = static_cast<uint16_t>(third.a);
            op.words = static_cast<uint8_t>(op.words + second.words + third.words);
            return;
        }
    }
    if (op.kind == VMOP_PUSH_SELF && second.kind == VMOP_PUSH_INT)
    {
        // a variable of self, a constant, arithmetic (stored to one) or a
        // comparison and branch
        int32_t m = i + op.words + second.words;
        const SVMOp& third = ops[m];
        const SVMOp& fourth = ops[m + (third.kind == VMOP_END ? 0 : third.words)];
        bool onIntValue = third.b == kInt && third.c == kValue;
        bool modK = third.kind == VMOP_MOD && second.a != 0;
        uint16_t unqualified = op.b == kUnqualifiedInstance ? VM_SELF_UNQUALIFIED : 0;
        if ((third.kind == VMOP_ADD || third.kind == VMOP_SUB || third.kind == VMOP_MUL || modK) && onIntValue)
        {
            op.extra = ArithOf(third) | unqualified;
            op.b = second.a;
            op.words = static_cast<uint8_t>(op.words + second.words + third.words);
            op.kind = VMOP_SELF_ARITHK;
            if (fourth.kind == VMOP_POP_SELF && fourth.b == kValue && fourth.words == 2)
            {
                op.kind = VMOP_SELF_ARITHK_POP;
                op.c = fourth.a;
                op.extra |= fourth.c == kUnqualifiedInstance ? VM_SELF_UNQUALIFIED_C : 0;
                op.words = static_cast<uint8_t>(op.words + fourth.words);
            }
            return;
        }
        if (third.kind == VMOP_CMP && onIntValue && IsBranchOnBool(fourth))
        {
            op.kind = VMOP_SELF_CMPK_BRANCH;
            op.b = second.a;
            op.c = fourth.a;
            op.extra = static_cast<uint16_t>(third.a | ((fourth.kind == VMOP_BT) << 8) | unqualified);
            op.words = static_cast<uint8_t>(op.words + second.words + third.words + fourth.words);
            return;
        }
    }
    if ((local || op.kind == VMOP_PUSH_ARGUMENT) && second.kind == VMOP_PUSH_INT)
    {
        // a local or an argument, a constant, arithmetic or comparison on .i.v
        int32_t m = i + op.words + second.words;
        const SVMOp& third = ops[m];
        const SVMOp& fourth = ops[m + (third.kind == VMOP_END ? 0 : third.words)];
        bool onIntValue = third.b == kInt && third.c == kValue;
        // mod or division by a constant 0 fails, the general way
        bool byK = (third.kind == VMOP_MOD || third.kind == VMOP_DIV) && second.a != 0;
        if ((third.kind == VMOP_ADD || third.kind == VMOP_SUB || third.kind == VMOP_MUL || byK) && onIntValue)
        {
            const int32_t pushWords = op.words;
            op.extra = ArithOf(third);
            op.b = second.a;
            op.words = static_cast<uint8_t>(op.words + second.words + third.words);
            op.kind = local ? VMOP_LOCAL_ARITHK : VMOP_ARGUMENT_ARITHK;
            const SVMOp& compare = ops[m + third.words + (fourth.kind == VMOP_END ? 0 : fourth.words)];
            if (fourth.kind == VMOP_PUSH_INT && compare.kind == VMOP_CMP && compare.b == kInt && compare.c == kValue)
            {
                // compared with a constant: the flag, or the branch on it
                const SVMOp& branch = ops[m + third.words + fourth.words + compare.words];
                op.kind = VMOP_LOCAL_FLAG;
                op.c = fourth.a;
                op.extra = static_cast<uint16_t>(ArithOf(third) | (compare.a - VM_SLT) << 3 |
                                                 (local ? 0 : VM_SOURCE_ARGUMENT_A));
                op.words = static_cast<uint8_t>(op.words + fourth.words + compare.words);
                if (IsBranchOnBool(branch) && pushWords >= 2 && op.words + branch.words <= 255)
                {
                    op.kind = VMOP_LOCAL_FLAG_BRANCH;
                    op.extra |= branch.kind == VMOP_BT ? VM_FLAG_SENSE : 0;
                    op.words = static_cast<uint8_t>(op.words + branch.words);
                    ops[i + 1].a = branch.a;
                }
            }
            else if (local && IsPopLocalValue(fourth))
            {
                op.kind = VMOP_LOCAL_ARITHK_POP;
                op.c = fourth.a;
                op.words = static_cast<uint8_t>(op.words + fourth.words);
            }
            else if (local && IsArith(fourth) && fourth.b == kValue && fourth.c == kValue)
            {
                op.kind = VMOP_LOCAL_ARITHK_ARITH;
                op.extra = static_cast<uint16_t>(op.extra | (ArithOf(fourth) << 4));
                op.words = static_cast<uint8_t>(op.words + fourth.words);
            }
            else if (local && third.kind != VMOP_MOD && fourth.kind == VMOP_CMP && fourth.b == kValue &&
                     fourth.c == kValue && IsBranchOnBool(ops[m + third.words + fourth.words]))
            {
                // no mod: the magic holds the test
                const SVMOp& branch = ops[m + third.words + fourth.words];
                op.kind = VMOP_LOCAL_ARITHK_CMP_BRANCH;
                op.magic = CompareBranch(fourth, branch);
                op.words = static_cast<uint8_t>(op.words + fourth.words + branch.words);
            }
            else if (local && third.kind != VMOP_MOD &&
                     (fourth.kind == VMOP_PUSH_LOCAL || fourth.kind == VMOP_PUSH_ARGUMENT))
            {
                // the value below compared with (x op k) op2 y: j < n - 1 - i
                int32_t f = m + third.words + fourth.words;
                const SVMOp& outer = ops[f];
                const SVMOp& compare = ops[f + (outer.kind == VMOP_END ? 0 : outer.words)];
                const SVMOp& branch = ops[f + (outer.kind == VMOP_END ? 0 : outer.words) +
                                          (compare.kind == VMOP_END ? 0 : compare.words)];
                if (IsArith(outer) && outer.b == kValue && outer.c == kValue && compare.kind == VMOP_CMP &&
                    compare.b == kValue && compare.c == kValue && IsBranchOnBool(branch) &&
                    op.words + fourth.words + outer.words + compare.words + branch.words <= 255)
                {
                    op.kind = VMOP_LOCAL_ARITHK_LOCAL_CMP_BRANCH;
                    op.c = fourth.a;
                    op.extra = static_cast<uint16_t>(op.extra | ArithOf(outer) << 4 |
                                                     (fourth.kind == VMOP_PUSH_ARGUMENT ? VM_SOURCE_ARGUMENT_B : 0));
                    op.magic = CompareBranch(compare, branch);
                    op.words = static_cast<uint8_t>(op.words + fourth.words + outer.words + compare.words + branch.words);
                }
            }
            return;
        }
        if (third.kind == VMOP_CMP && onIntValue && IsBranchOnBool(fourth))
        {
            op.kind = local ? VMOP_LOCAL_CMPK_BRANCH : VMOP_ARGUMENT_CMPK_BRANCH;
            op.b = second.a;
            op.c = fourth.a;
            op.extra = static_cast<uint16_t>(third.a | ((fourth.kind == VMOP_BT) << 8));
            op.words = static_cast<uint8_t>(op.words + second.words + third.words + fourth.words);
            return;
        }
        if (third.kind == VMOP_CMP && onIntValue && local)
        {
            // the flag of a condition joined by && or || to another
            op.kind = VMOP_LOCAL_CMPK;
            op.b = second.a;
            op.extra = static_cast<uint16_t>(third.a);
            op.words = static_cast<uint8_t>(op.words + second.words + third.words);
            return;
        }
    }
    if (op.kind == VMOP_VALUE_ARITH && op.b == static_cast<int32_t>(VM_TYPE_BOOL) &&
        op.c == static_cast<int32_t>(VM_TYPE_BOOL) && IsBranchOnBool(second))
    {
        op.kind = VMOP_FLAG_LOGIC_BRANCH;
        op.c = second.a;
        op.extra = second.kind == VMOP_BT;
        op.words = static_cast<uint8_t>(op.words + second.words);
        return;
    }
    if (op.kind == VMOP_DUP && second.kind == VMOP_PUSH_INT && op.b != static_cast<int32_t>(VM_TYPE_BOOL))
    {
        const SVMOp& compare = ops[i + op.words + second.words];
        const SVMOp* branch = compare.kind == VMOP_CMP ? &ops[i + op.words + second.words + compare.words] : nullptr;
        if (branch && compare.a == static_cast<int32_t>(VM_SEQ) && compare.b == kInt && compare.c == op.b &&
            branch->kind == VMOP_BT)
        {
            op.kind = VMOP_SWITCH_K;
            op.extra = 1;
            op.a = second.a;
            op.c = branch->a;
            op.words = static_cast<uint8_t>(op.words + second.words + compare.words + branch->words);
            return;
        }
    }
    if (op.kind == VMOP_PUSH_INT && op.a == 1 && second.kind == VMOP_SUB && second.b == kInt && second.c == kInt)
    {
        // Each op is read only when the one before it is no end op.
        const SVMOp& dup = ops[i + op.words + 1];
        bool counted = dup.kind == VMOP_DUP && dup.b == kInt;
        const SVMOp* conv = counted ? &ops[i + op.words + 2] : nullptr;
        counted = counted && conv->kind == VMOP_CONV && conv->b == kInt && conv->c == static_cast<int32_t>(VM_TYPE_BOOL);
        const SVMOp* branch = counted ? &ops[i + op.words + 3] : nullptr;
        if (counted && branch->kind == VMOP_BT)
        {
            op.kind = VMOP_COUNT_DOWN;
            op.a = branch->a;
            op.words = static_cast<uint8_t>(op.words + 3 + branch->words);
            return;
        }
    }
    if ((op.kind == VMOP_PUSH_INT && IsConvToValue(second, kInt)) ||
        (op.kind == VMOP_PUSH_DOUBLE && IsConvToValue(second, static_cast<int32_t>(VM_TYPE_DOUBLE))))
    {
        // a constant made a .v (a call's argument, a value stored)
        double value;
        if (op.kind == VMOP_PUSH_INT)
            value = op.a;
        else
            std::memcpy(&value, &op.b, 8);
        op.kind = VMOP_PUSH_REAL;
        std::memcpy(&op.b, &value, 8);
        op.words = static_cast<uint8_t>(op.words + second.words);
        return;
    }
    if (op.kind == VMOP_PUSH_TEXT && second.kind == VMOP_CMP_TEXT)
    {
        // the .v below compared with a text constant
        op.kind = VMOP_TEXT_CMP;
        op.c = second.a;
        op.words = static_cast<uint8_t>(op.words + second.words);
        TextCompareBranch(ops, i, end);
        return;
    }
    if (op.kind == VMOP_PUSH_TEXT && second.kind == VMOP_CONV_TEXT)
    {
        // a text constant made a .v (a call's argument)
        op.kind = VMOP_PUSH_TEXT_VALUE;
        op.words = static_cast<uint8_t>(op.words + second.words);
        return;
    }
    if (op.kind == VMOP_PUSH_TEXT && second.kind == VMOP_ADD_TEXT && second.b == static_cast<int32_t>(VM_TYPE_STRING) &&
        second.c == kValue)
    {
        // a text constant joined to a value: no copy of the constant
        op.kind = VMOP_CONCAT_TEXT;
        op.words = static_cast<uint8_t>(op.words + second.words);
        return;
    }
    if (op.kind == VMOP_PUSH_INT && second.kind == VMOP_POP_LOCAL && second.b == kInt)
    {
        op.kind = VMOP_LOCAL_SET_K;
        op.b = op.a;
        op.a = second.a;
        op.words = static_cast<uint8_t>(op.words + second.words);
        return;
    }
    if (op.kind == VMOP_PUSH_INT && IsIntOp(second))
    {
        MakeIntOp(ops, i, i + op.words, VM_INT_RIGHT_CONSTANT, op.a);
        return;
    }
    if (op.kind == VMOP_CONV && op.b == kValue && op.c == kInt && IsIntOp(second))
    {
        MakeIntOp(ops, i, i + op.words, VM_INT_RIGHT_VALUE, 0);
        return;
    }
    if (IsIntOp(op) && second.kind == VMOP_POP_LOCAL && second.b == op.c)
    {
        MakeIntOp(ops, i, i, VM_INT_RIGHT_STACK, 0);
        return;
    }
    if (op.kind == VMOP_PUSH_INT && IsArith(second) && second.b == kInt && second.c == kValue &&
        ((second.kind != VMOP_MOD && second.kind != VMOP_DIV) || op.a != 0) && IsPopLocalValue(ops[i + op.words + 1]))
    {
        const SVMOp& third = ops[i + op.words + 1];
        op.kind = VMOP_ARITHK_POP_LOCAL;
        op.extra = ArithOf(second);
        op.b = third.a;
        op.words = static_cast<uint8_t>(op.words + 1 + third.words);
        return;
    }
    if (op.kind == VMOP_PUSH_INT)
    {
        // The constant is the right operand: t1 must be .i.
        bool rightInt = second.b == kInt;
        if ((second.kind == VMOP_ADD || second.kind == VMOP_SUB || second.kind == VMOP_MUL) && rightInt)
        {
            op.kind = second.kind == VMOP_ADD ? VMOP_ADDK : second.kind == VMOP_SUB ? VMOP_SUBK : VMOP_MULK;
            op.c = second.c;
            op.words = static_cast<uint8_t>(op.words + 1);
        }
        else if (second.kind == VMOP_MOD && rightInt && op.a != 0)
        {
            op.kind = VMOP_MODK;
            op.c = second.c;
            op.words = static_cast<uint8_t>(op.words + 1);
        }
        else if (second.kind == VMOP_CMP && rightInt)
        {
            const SVMOp& third = ops[i + op.words + 1];
            op.c = second.c;
            op.words = static_cast<uint8_t>(op.words + 1);
            // (a branch of one word: the push's partner is two words back)
            if (IsBranchOnBool(third) && third.words == 1)
            {
                op.kind = VMOP_CMPK_BRANCH;
                op.b = second.a | (second.c << 12) | ((third.kind == VMOP_BT) << 16);
                op.c = third.a;
                op.words = static_cast<uint8_t>(op.words + 1);
            }
            else
            {
                op.kind = VMOP_CMPK;
                op.b = second.a;
            }
        }
    }
    else if (op.kind == VMOP_CMP && IsBranchOnBool(second))
    {
        op.kind = VMOP_CMP_BRANCH;
        op.b = op.a | (op.b << 8) | (op.c << 12) | ((second.kind == VMOP_BT) << 16);
        op.a = second.a;
        op.words = static_cast<uint8_t>(op.words + second.words);
    }
    else if (IsArith(op) && (op.b == kValue || op.c == kValue) && IsPopLocalValue(second))
    {
        op.extra = ArithOf(op);
        op.kind = VMOP_ARITH_POP_LOCAL;
        op.a = second.a;
        op.words = static_cast<uint8_t>(op.words + second.words);
    }
}

// The magic number of the ops that may take mod by their constant.
constexpr uint8_t kMagicOperand[VMOP_COUNT] = {
#define VM_OP_MAGIC(kind, handler, flags, magic) magic,
    VM_OP_LIST(VM_OP_MAGIC)
#undef VM_OP_MAGIC
};
uint64_t RealBits(double real)
{
    uint64_t bits;
    std::memcpy(&bits, &real, 8);
    return bits;
}
bool IsArithKKind(uint8_t kind)
{
    switch (kind)
    {
    case VMOP_LOCAL_ARITHK:
    case VMOP_LOCAL_ARITHK_POP:
    case VMOP_ARGUMENT_ARITHK:
    case VMOP_FIELD_ARITHK:
    case VMOP_FIELD_ARITHK_POP:
    case VMOP_FIELD_ARITHK_POP_LOCAL:
    case VMOP_SELF_ARITHK:
    case VMOP_SELF_ARITHK_POP: return true;
    default: return false;
    }
}
// The ops whose handlers read their constant as a real from magic: a whole
// k made real here; a real one FuseRealConstant set. A mod keeps its
// VM_ModMagic.
void SetMagic(SVMOp* op)
{
    switch (op->kind)
    {
    case VMOP_ADDK:
    case VMOP_SUBK:
    case VMOP_MULK:
    case VMOP_CMPK_BRANCH: op->magic = RealBits(op->a); return;
    case VMOP_LOCAL_CMPK_BRANCH:
    case VMOP_ARGUMENT_CMPK_BRANCH:
    case VMOP_FIELD_CMPK_BRANCH:
    case VMOP_SELF_CMPK_BRANCH: op->magic = RealBits(op->b); return;
    default:
        if (IsArithKKind(op->kind) && (op->extra & VM_SOURCE_DETAIL) != VMARITH_MOD)
        {
            op->magic = RealBits(op->b);
            return;
        }
        break;
    }
    switch (kMagicOperand[op->kind])
    {
    case VM_MAGIC_A: op->magic = VM_ModMagic(op->a); break;
    case VM_MAGIC_B: op->magic = VM_ModMagic(op->b); break;
    case VM_MAGIC_C: op->magic = VM_ModMagic(op->c); break;
    default: break;
    }
}

// An op of the forms above that holds a real constant (its whole one is a
// stand-in): the forms built on those ops that read the whole one leave it.
bool RealKept(const SVMOp& op)
{
    switch (op.kind)
    {
    case VMOP_ADDK:
    case VMOP_SUBK:
    case VMOP_MULK:
    case VMOP_CMPK_BRANCH: return op.magic != RealBits(op.a);
    case VMOP_LOCAL_CMPK_BRANCH:
    case VMOP_ARGUMENT_CMPK_BRANCH:
    case VMOP_FIELD_CMPK_BRANCH:
    case VMOP_SELF_CMPK_BRANCH: return op.magic != RealBits(op.b);
    default:
        return IsArithKKind(op.kind) && (op.extra & VM_SOURCE_DETAIL) != VMARITH_MOD && op.magic != RealBits(op.b);
    }
}

// A real constant (a .d push) in the forms an integer constant takes: on the
// number on top (+ - *, or compared and branched on), or on a local, an
// argument, a field of self or a variable of self (+ - * /, stored as the
// integer forms store, or compared and branched on). Its real goes in magic,
// which those ops read for a whole constant too, and 0 in the whole one's
// place; a real of +0 (which is 0 there) and a mod stay apart. A divisor
// near 0 runs the general way, which reports it.
bool FuseRealConstant(SVMOp* ops, int32_t i)
{
    SVMOp& op = ops[i];
    const SVMOp& second = ops[i + op.words];
    if (second.kind == VMOP_END)
        return false;
    const int32_t kDouble = static_cast<int32_t>(VM_TYPE_DOUBLE);
    double real;
    if (op.kind == VMOP_PUSH_DOUBLE)
    {
        std::memcpy(&real, &op.b, 8);
        // the number on top of a real type (a .i would wrap as 32 bits)
        if (RealBits(real) == 0 || second.b != kDouble || (second.c != kDouble && second.c != kValue) ||
            second.words != 1)
            return false;
        if (second.kind == VMOP_ADD || second.kind == VMOP_SUB || second.kind == VMOP_MUL)
        {
            op.kind = second.kind == VMOP_ADD ? VMOP_ADDK : second.kind == VMOP_SUB ? VMOP_SUBK : VMOP_MULK;
            op.a = 0;
            op.b = 0;
            op.c = second.c;
            op.words = static_cast<uint8_t>(op.words + 1);
            op.magic = RealBits(real);
            return true;
        }
        const SVMOp& branch = ops[i + op.words + 1];
        if (second.kind == VMOP_CMP && IsBranchOnBool(branch) && branch.words == 1)
        {
            op.kind = VMOP_CMPK_BRANCH;
            op.a = 0;
            op.b = second.a | (second.c << 12) | ((branch.kind == VMOP_BT) << 16);
            op.c = branch.a;
            op.words = static_cast<uint8_t>(op.words + 2);
            op.magic = RealBits(real);
            return true;
        }
        return false;
    }
    const bool local = op.kind == VMOP_PUSH_LOCAL, argument = op.kind == VMOP_PUSH_ARGUMENT;
    const bool field = op.kind == VMOP_PUSH_BUILTIN && IsField(op.a), self = op.kind == VMOP_PUSH_SELF;
    if (!(local || argument || field || self) || second.kind != VMOP_PUSH_DOUBLE)
        return false;
    std::memcpy(&real, &second.b, 8);
    const int32_t m = i + op.words + second.words;
    const SVMOp& third = ops[m];
    if (RealBits(real) == 0 || third.kind == VMOP_END || third.b != kDouble || third.c != kValue)
        return false;
    const SVMOp& fourth = ops[m + third.words];
    const uint16_t unqualified = self && op.b == kUnqualifiedInstance ? VM_SELF_UNQUALIFIED : 0;
    int32_t words = op.words + second.words + third.words;
    const bool divides = third.kind == VMOP_DIV && std::fabs(real) >= 1e-10;
    if (third.kind == VMOP_ADD || third.kind == VMOP_SUB || third.kind == VMOP_MUL || divides)
    {
        op.extra = static_cast<uint16_t>(ArithOf(third) | unqualified);
        if (local || argument)
        {
            op.kind = local ? VMOP_LOCAL_ARITHK : VMOP_ARGUMENT_ARITHK;
            if (local && IsPopLocalValue(fourth))
            {
                op.kind = VMOP_LOCAL_ARITHK_POP;
                op.c = fourth.a;
                words += fourth.words;
            }
        }
        else if (field)
        {
            op.kind = VMOP_FIELD_ARITHK;
            op.a = VM_FieldRead(g_VMBuiltinEntries[op.a]->field);
            if (fourth.kind == VMOP_POP_BUILTIN && fourth.b == kValue && fourth.words == 2 && IsStoredField(fourth.a))
            {
                op.kind = VMOP_FIELD_ARITHK_POP;
                op.c = VM_FieldStore(g_VMBuiltinEntries[fourth.a]->field);
                words += fourth.words;
            }
            else if (IsPopLocalValue(fourth))
            {
                op.kind = VMOP_FIELD_ARITHK_POP_LOCAL;
                op.c = fourth.a;
                words += fourth.words;
            }
        }
        else
        {
            op.kind = VMOP_SELF_ARITHK;
            if (fourth.kind == VMOP_POP_SELF && fourth.b == kValue && fourth.words == 2)
            {
                op.kind = VMOP_SELF_ARITHK_POP;
                op.c = fourth.a;
                op.extra |= fourth.c == kUnqualifiedInstance ? VM_SELF_UNQUALIFIED_C : 0;
                words += fourth.words;
            }
        }
    }
    else if (third.kind == VMOP_CMP && IsBranchOnBool(fourth))
    {
        op.kind = local      ? VMOP_LOCAL_CMPK_BRANCH
                  : argument ? VMOP_ARGUMENT_CMPK_BRANCH
                  : field    ? VMOP_FIELD_CMPK_BRANCH
                             : VMOP_SELF_CMPK_BRANCH;
        if (field)
            op.a = VM_FieldRead(g_VMBuiltinEntries[op.a]->field);
        op.c = fourth.a;
        op.extra = static_cast<uint16_t>(third.a | ((fourth.kind == VMOP_BT) << 8) | unqualified);
        words += fourth.words;
    }
    else
        return false;
    op.b = 0;
    op.magic = RealBits(real);
    op.words = static_cast<uint8_t>(words);
    return true;
}

// ---- numbers carried from op to op ----
// The ops that take the number on top as their left side and leave a number
// there (or, the last, store it to a local), as VMOP_ARITH_CHAIN runs them.
bool ChainLink(const SVMOp& op)
{
    switch (op.kind)
    {
    case VMOP_ADDK:
    case VMOP_SUBK:
    case VMOP_MULK:
    case VMOP_MODK:
    case VMOP_ARITH_LOCAL: return op.c == kValue;
    default: return false;
    }
}
bool ChainStore(const SVMOp& op)
{
    return (op.kind == VMOP_ARITHK_POP_LOCAL) || (op.kind == VMOP_ARITH_LOCAL_POP && op.c == kValue) ||
           IsPopLocalValue(op);
}

// A local's or an argument's arithmetic with a constant whose number the
// ops after it take on: one op that carries it (the ops after stay for
// branches into them and for the head's own run).
void FuseArithChains(SVMOp* ops, int32_t count)
{
    for (int32_t i = 0; i + 1 < count; i += ops[i].words)
    {
        SVMOp& head = ops[i];
        if (head.kind != VMOP_LOCAL_ARITHK && head.kind != VMOP_ARGUMENT_ARITHK)
            continue;
        int32_t at = i + head.words;
        int32_t links = 0;
        while (at + 1 < count && ChainLink(ops[at]) && links < VM_CHAIN_LINKS_MAX)
        {
            at += ops[at].words;
            ++links;
        }
        const bool stored = at + 1 < count && ChainStore(ops[at]);
        if (links == 0 && !stored)
            continue;
        const int32_t next = (stored ? at + ops[at].words : at) - i;
        head.c = (head.kind == VMOP_ARGUMENT_ARITHK ? VM_CHAIN_ARGUMENT : 0) | (stored ? 0 : VM_CHAIN_PUSHED) |
                 links << VM_CHAIN_LINKS_SHIFT | next << VM_CHAIN_NEXT_SHIFT;
        head.kind = VMOP_ARITH_CHAIN;
    }
}

// A local's step stored back to it and a b after it, and when at the b's
// target the test of the same local (fused before, as the test comes
// first) too.
void FuseStepLoop(SVMOp* ops, int32_t i)
{
    SVMOp& op = ops[i];
    if (op.kind != VMOP_LOCAL_ARITHK_POP || op.c != op.a || RealKept(op))
        return;
    const SVMOp& back = ops[i + op.words];
    if (back.kind != VMOP_B)
        return;
    const SVMOp& test = ops[back.a];
    op.kind = test.kind == VMOP_LOCAL_CMPK_BRANCH && test.a == op.a && !RealKept(test) ? VMOP_LOCAL_STEP_LOOP
                                                                                       : VMOP_LOCAL_STEP_BRANCH;
    op.c = back.a;
}
// A loop's step of + or - made + (a - k is a + -k but for k = 0, as -0 - 0
// is -0 and -0 + 0 is 0); false when it is neither.
bool StepMadeAdd(SVMOp& op)
{
    bool add = op.extra == VMARITH_ADD || (op.extra == VMARITH_SUB && op.b != 0 && op.b != INT32_MIN);
    if (!add)
        return false;
    if (op.extra == VMARITH_SUB)
        op.b = -op.b;
    op.extra = VMARITH_ADD;
    return true;
}

// The loop's step at op (stored back to its local) and the test it branches
// back to, of that local against a constant or against another local or an
// argument, as one op of + with the comparison known, where the test goes
// in magic, so the handler finds its next op with one read instead of two
// in a row.
void SpecializeStepLoop(SVMOp& op, const SVMOp& test, uint8_t firstForm)
{
    uint32_t opcode = test.extra & 0xFF;
    if (opcode == VM_SEQ || opcode == VM_SNE || opcode < VM_SLT || opcode > VM_SGT || !StepMadeAdd(op))
        return;
    op.magic = static_cast<uint32_t>(test.c) | static_cast<uint64_t>(op.c + test.words) << 32;
    // <, <=, >=, > in the order of the opcodes (== and != between)
    op.kind = static_cast<uint8_t>(firstForm + (opcode < VM_SEQ ? opcode - VM_SLT : opcode - VM_SEQ));
}

// The drops of a number and jumps in a row from op `at` on: their counts,
// the drops' type and the op the row ends at.
struct SDropJumps
{
    int32_t drops = 0, jumps = 0, type = -1, end = 0;
};
SDropJumps DropJumps(const SVMOp* ops, int32_t at)
{
    SDropJumps row;
    for (int32_t hop = 0; hop < 8; ++hop)
    {
        const SVMOp& op = ops[at];
        if (op.kind == VMOP_POPZ && op.words == 1 && (row.drops == 0 || op.b == row.type) && row.drops < 255)
        {
            row.type = op.b;
            ++row.drops;
            ++at;
        }
        else if (op.kind == VMOP_B)
        {
            ++row.jumps;
            at = op.a;
        }
        else
            break;
    }
    row.end = at;
    return row;
}

// Rows of drops and jumps (a switch's or a loop's way out, a break out of
// nested switches: a jump to the outer switch's drop and jump) from each
// drop or jump on: where that is more than the op's own step it becomes
// one VMOP_POPZ_B, whose own operands stay, so a fused op that reads a
// jump's target still finds it. A constant stored to a local with such a
// row after it (a case's x = k; break) takes the row too.
void FuseDropJumps(SVMOp* ops, int32_t count)
{
    std::vector<std::pair<int32_t, SVMOp>> fused;
    for (int32_t i = 0; i < count; ++i)
    {
        const SVMOp& first = ops[i];
        SVMOp op = first;
        SDropJumps row;
        if (first.kind == VMOP_LOCAL_SET_K)
        {
            row = DropJumps(ops, i + first.words);
            if (row.jumps == 0)
                continue;
        }
        else if (first.kind == VMOP_B || (first.kind == VMOP_POPZ && first.words == 1))
        {
            row = DropJumps(ops, i);
            if (row.jumps == 0 || row.drops + row.jumps < 2)
                continue;
            op.kind = VMOP_POPZ_B;
            op.b = row.type;
        }
        else
            continue;
        op.c = row.jumps;
        op.extra = static_cast<uint16_t>(row.drops);
        op.magic = static_cast<uint32_t>(row.end) | static_cast<uint64_t>(first.kind == VMOP_B) << 32 |
                   static_cast<uint64_t>(static_cast<uint8_t>(row.type)) << 40;
        fused.emplace_back(i, op);
    }
    for (const auto& [i, op] : fused)
        ops[i] = op;
}

// A loop's branch back to its test, where the test is one op that compares
// and branches out of the loop to the op after the branch back (a while's
// test): the branch back becomes a copy of the test of the other sense, so
// each round runs the test where the body ends instead of a jump to it.
// The copy's own word is still the jump, which the general way runs for
// anything the test leaves to it; a debugger step runs the words as they
// are, and a break word on either makes that op general, so it is not
// copied.
bool TestCopiesAsBranchBack(const SVMOp& test)
{
    switch (test.kind)
    {
    case VMOP_LOCAL_CMPK_BRANCH:
    case VMOP_ARGUMENT_CMPK_BRANCH:
    case VMOP_FIELD_CMPK_BRANCH:
        return (test.extra & ~0x1FF) == 0;
    case VMOP_SELF_CMPK_BRANCH:
    case VMOP_LOCAL_LOCAL_CMP_BRANCH:
        return (test.extra & VM_TEST_BRANCH_BACK) == 0;
    default:
        return false;
    }
}

void CopyTestsToBranchesBack(SVMOp* ops, int32_t count)
{
    for (int32_t i = 0; i + 1 < count; ++i)
    {
        const SVMOp& back = ops[i];
        if (back.kind != VMOP_B || back.words != 1 || back.a < 0 || back.a >= i)
            continue;
        const SVMOp& test = ops[back.a];
        if (!TestCopiesAsBranchBack(test) || test.c != i + 1)
            continue;
        SVMOp copy = test;
        copy.words = 1;
        copy.c = back.a + test.words;  // into the body again
        copy.extra = static_cast<uint16_t>((copy.extra ^ 0x100) | VM_TEST_BRANCH_BACK);
        ops[i] = copy;
    }
}

// The tables of the switches' chains of integer cases (each chain's first
// VMOP_SWITCH_K, and the VMOP_LOCAL_SWITCH_K before it): the miss's way on
// past the b after the chain, and from kSwitchTableCases cases on where
// each constant's first case is, in a table by constant where the
// constants lie close together, else sorted. Fewer cases are listed in the
// chain's order and tested in it: their branches tell the processor's
// predictor where the next dispatch goes, and a state machine's switches
// of three and four cases ran a quarter slower through a table by
// constant. Made before the drops and jumps are fused, while that b is
// still one.
constexpr int32_t kSwitchTableCases = 16;
void MakeSwitchTables(SVMDecoded* decoded, SVMOp* ops, int32_t count)
{
    MEM_FREE(decoded->switchTables);
    decoded->switchTables = nullptr;
    std::vector<int32_t> words;
    std::vector<std::pair<int32_t, size_t>> heads;  // op, its table's first word
    int32_t chainEnd = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        if (ops[i].kind != VMOP_SWITCH_K || i < chainEnd)
            continue;
        std::vector<SVMSwitchEntry> cases;
        int32_t at = i;
        for (uint32_t n = 0; n < ops[i].extra; ++n)
        {
            cases.push_back({ops[at].a, static_cast<int32_t>(n + 1), ops[at].c});
            at += ops[at].words;
        }
        chainEnd = at;
        SVMSwitchTable table{0, VM_SWITCH_LINEAR, 0, 0, at};
        if (ops[at].kind == VMOP_B)
            table.miss = ops[at].a + 1;
        std::vector<SVMSwitchEntry> entries = cases;
        // The first case of each constant, by constant.
        std::stable_sort(cases.begin(), cases.end(),
                         [](const SVMSwitchEntry& l, const SVMSwitchEntry& r) { return l.constant < r.constant; });
        cases.erase(std::unique(cases.begin(), cases.end(),
                                [](const SVMSwitchEntry& l, const SVMSwitchEntry& r) { return l.constant == r.constant; }),
                    cases.end());
        if (static_cast<int32_t>(ops[i].extra) >= kSwitchTableCases)
        {
            const int64_t range = static_cast<int64_t>(cases.back().constant) - cases.front().constant + 1;
            if (range <= std::max<int64_t>(16, 3 * static_cast<int64_t>(cases.size())))
            {
                table.mode = VM_SWITCH_DENSE;
                table.low = cases.front().constant;
                entries.assign(static_cast<size_t>(range), SVMSwitchEntry{0, 0, 0});
                for (const SVMSwitchEntry& e : cases)
                    entries[static_cast<size_t>(static_cast<int64_t>(e.constant) - table.low)] = e;
            }
            else
            {
                table.mode = VM_SWITCH_SPARSE;
                entries = cases;
            }
        }
        table.size = static_cast<int32_t>(entries.size());
        heads.emplace_back(i, words.size());
        const int32_t* from = reinterpret_cast<const int32_t*>(&table);
        words.insert(words.end(), from, from + sizeof table / sizeof(int32_t));
        for (const SVMSwitchEntry& e : entries)
        {
            from = reinterpret_cast<const int32_t*>(&e);
            words.insert(words.end(), from, from + sizeof e / sizeof(int32_t));
        }
    }
    if (heads.empty())
        return;
    decoded->switchTables = static_cast<int32_t*>(MEM_ALLOC(sizeof(int32_t) * words.size()));
    std::memcpy(decoded->switchTables, words.data(), sizeof(int32_t) * words.size());
    for (const auto& [op, first] : heads)
        ops[op].magic = reinterpret_cast<uint64_t>(decoded->switchTables + first);
    for (int32_t i = 0; i + 1 < count; ++i)
        if (ops[i].kind == VMOP_LOCAL_SWITCH_K)
            ops[i].magic = ops[i + ops[i].extra].magic;
}

// Two flags of a field or a local against a constant, joined, and the
// branch on them (the flag op at i).
void FuseFlagsBranch(SVMOp* ops, int32_t i)
{
    SVMOp& op = ops[i];
    const SVMOp& second = ops[i + op.words];
    if (second.kind != VMOP_FIELD_CMPK && second.kind != VMOP_LOCAL_CMPK)
        return;
    const SVMOp& join = ops[i + op.words + second.words];
    if (join.kind != VMOP_FLAG_LOGIC_BRANCH || op.words + second.words + join.words > 255)
        return;
    // Whether the branch is taken for each pair of flags, worked out here
    // once: the handler looks the pair up instead of running the join.
    const bool takenWhenTrue = join.extra != 0;
    uint64_t taken = 0;
    for (uint32_t p = 0; p < 2; ++p)
        for (uint32_t q = 0; q < 2; ++q)
        {
            const bool joined = join.a == static_cast<int32_t>(VM_AND)  ? (p && q)
                                : join.a == static_cast<int32_t>(VM_OR) ? (p || q)
                                                                        : p != q;
            if (joined == takenWhenTrue)
                taken |= uint64_t{1} << (p | q << 1);
        }
    // Both flags of one field or one local (a range test): it is read once.
    const bool sameSource = op.kind == second.kind && op.a == second.a;
    op.magic = static_cast<uint64_t>(op.words) | static_cast<uint64_t>(op.kind == VMOP_FIELD_CMPK) << 8 |
               static_cast<uint64_t>(second.kind == VMOP_FIELD_CMPK) << 9 | static_cast<uint64_t>(sameSource) << 11 |
               taken << VM_FLAGS_TAKEN_SHIFT;
    op.c = join.c;
    op.words = static_cast<uint8_t>(op.words + second.words + join.words);
    op.kind = VMOP_FLAGS_CMPK_BRANCH;
}

// A flag of a local against a constant (at i) and the && || or ^^ that
// joins it to the flag below, and the branch on the result when one
// follows, as one VMOP_LOCAL_FLAG.
void JoinFlag(SVMOp* ops, int32_t i)
{
    SVMOp& op = ops[i];
    const SVMOp& next = ops[i + op.words];
    const bool logic = next.kind == VMOP_FLAG_LOGIC_BRANCH ||
                       (next.kind == VMOP_VALUE_ARITH && next.b == kBool && next.c == kBool);
    const uint32_t opcode = static_cast<uint32_t>(next.a);
    if (!logic || (opcode != VM_AND && opcode != VM_OR && opcode != VM_XOR) || op.words + next.words > 255)
        return;
    const bool branch = next.kind == VMOP_FLAG_LOGIC_BRANCH;
    if (op.kind == VMOP_LOCAL_CMPK)
    {
        op.kind = VMOP_LOCAL_FLAG;
        op.c = op.b;
        op.b = 0;
        op.extra = static_cast<uint16_t>(VM_FLAG_AS_IS | (op.extra - VM_SLT) << 3);
    }
    op.extra = static_cast<uint16_t>(
        op.extra | (opcode == VM_AND ? VM_FLAG_JOIN_AND : opcode == VM_OR ? VM_FLAG_JOIN_OR : VM_FLAG_JOIN_XOR) << 6);
    if (branch)
    {
        op.kind = VMOP_LOCAL_FLAG_BRANCH;
        op.extra |= next.extra != 0 ? VM_FLAG_SENSE : 0;
        ops[i + 1].a = next.c;
    }
    op.words = static_cast<uint8_t>(op.words + next.words);
}

// A flag with no join followed by flags joined to it: the first runs them
// all (VMOP_FLAG_RUN). Every op is looked at, as in Specialize; the ops
// after the head stay, for a branch into them and for the general step.
void MakeFlagRuns(SVMOp* ops, int32_t count)
{
    for (int32_t i = 0; i + 1 < count; ++i)
    {
        SVMOp& op = ops[i];
        const bool head = op.kind == VMOP_LOCAL_CMPK || (op.kind == VMOP_LOCAL_FLAG && VM_FLAG_JOIN(op.extra) == 0);
        if (!head || op.words == 0 || !IsFlagRunLink(ops[i + op.words]))
            continue;
        if (op.kind == VMOP_LOCAL_CMPK)
        {
            op.c = op.b;
            op.b = 0;
            op.extra = static_cast<uint16_t>(VM_FLAG_AS_IS | (op.extra - VM_SLT) << 3);
        }
        op.kind = VMOP_FLAG_RUN;
    }
}

// Ops whose arithmetic or comparison is known here take a form of their
// own (see VMOP_STEP_LOOP_ADD_LT); every op is looked at, those inside a
// fused form too, as a branch may land on any.
void Specialize(SVMOp* ops, int32_t count)
{
    int32_t kept = -1;
    for (int32_t i = 0; i < count; ++i)
    {
        SVMOp& op = ops[i];
        if (op.kind == VMOP_LOCAL_STEP_LOOP)
            SpecializeStepLoop(op, ops[op.c], VMOP_STEP_LOOP_ADD_LT);
        else if (op.kind == VMOP_LOCAL_STEP_BRANCH)
        {
            // the limit is read after the step: not the stepped local itself
            const SVMOp& test = ops[op.c];
            bool argumentB = (test.extra & VM_SOURCE_ARGUMENT_B) != 0;
            if (test.kind == VMOP_LOCAL_LOCAL_CMP_BRANCH && test.a == op.a &&
                (test.extra & VM_SOURCE_ARGUMENT_A) == 0 && (argumentB || test.b != op.a))
                SpecializeStepLoop(op, test, VMOP_STEP_LIMIT_ADD_LT);
            else if (test.kind == VMOP_PUSH_LOCAL && test.a == op.a && StepMadeAdd(op))
            {
                op.kind = VMOP_STEP_PUSH_ADD;
                op.magic = static_cast<uint64_t>(op.c + test.words);
            }
        }
        else if (op.kind == VMOP_FIELD_CMPK || op.kind == VMOP_LOCAL_CMPK)
        {
            FuseFlagsBranch(ops, i);
            // that op reads the second flag's op as it is
            if (op.kind == VMOP_FLAGS_CMPK_BRANCH)
                kept = i + static_cast<uint8_t>(op.magic);
            else if (op.kind == VMOP_LOCAL_CMPK && i != kept)
                JoinFlag(ops, i);
        }
        else if (op.kind == VMOP_LOCAL_FLAG && VM_FLAG_JOIN(op.extra) == 0)
            JoinFlag(ops, i);
        else if (op.kind == VMOP_LOCAL_LOCAL_ARITH_POP && op.c == op.a && (op.extra & VM_SOURCE_ARGUMENT_A) == 0)
        {
            uint32_t arith = op.extra & VM_SOURCE_DETAIL;
            if (arith <= VMARITH_MUL)
                op.kind = static_cast<uint8_t>(VMOP_LOCAL_ACCUM_ADD + arith);
        }
    }
}

// A local pushed as the left operand of a VMOP_INT_OP whose right is a
// local or a constant, or of one whose right is a VMOP_LOCAL_BITK made .i
// (x ^ (x << 13)) or a VMOP_LOCAL_ARITHK of + - * (x & (x - 1)), read by
// the op itself; every op is looked at, as in
// Specialize.
void FuseIntLeft(SVMOp* ops, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
    {
        SVMOp& op = ops[i];
        if (op.kind != VMOP_PUSH_LOCAL && op.kind != VMOP_LOCAL_INT)
            continue;
        const uint16_t leftValue = op.kind == VMOP_PUSH_LOCAL ? VM_INT_LEFT_VALUE : 0;
        const SVMOp& next = ops[i + op.words];
        const uint32_t right = VM_INT_RIGHT(next.extra);
        if (next.kind == VMOP_INT_OP && (next.extra & (VM_INT_LEFT_VALUE | VM_INT_LEFT_LOCAL)) == leftValue &&
            (right == VM_INT_RIGHT_LOCAL || right == VM_INT_RIGHT_CONSTANT) && op.words + next.words <= 255)
        {
            op.kind = VMOP_INT_OP;
            op.b = op.a;
            op.a = next.a;
            op.c = next.c;
            op.extra = next.extra | VM_INT_LEFT_LOCAL;
            op.words = static_cast<uint8_t>(op.words + next.words);
            continue;
        }
        // or whose right is a local's + - * with a constant, made .i by the
        // op's conv (x & (x - 1))
        const bool innerArith = next.kind == VMOP_LOCAL_ARITHK && next.extra <= VMARITH_MUL && !RealKept(next);
        const uint32_t inner = innerArith ? next.extra : next.extra & 0xFF;
        if (!innerArith && (next.kind != VMOP_LOCAL_BITK ||
                            (next.extra & (VM_BITK_INT | VM_SOURCE_ARGUMENT_A)) != VM_BITK_INT || inner == VM_REM))
            continue;
        const SVMOp& outer = ops[i + op.words + next.words];
        const uint32_t outerRight = innerArith ? VM_INT_RIGHT_VALUE : VM_INT_RIGHT_STACK;
        if (outer.kind != VMOP_INT_OP || VM_INT_RIGHT(outer.extra) != outerRight ||
            (outer.extra & (VM_INT_LEFT_VALUE | VM_INT_LEFT_LOCAL)) != leftValue ||
            op.words + next.words + outer.words > 255)
            continue;
        op.kind = VMOP_LOCAL_INT_BITK;
        op.b = op.a;
        op.a = next.a;
        op.c = outer.c;
        op.magic = static_cast<uint32_t>(next.b);
        op.extra = static_cast<uint16_t>((outer.extra & 0xFF) | inner << 5 | (outer.extra & VM_INT_STORE) | leftValue |
                                         (innerArith ? VM_INT_INNER_ARITH : 0));
        op.words = static_cast<uint8_t>(op.words + next.words + outer.words);
    }
}

// A step of a field or of a variable of self stored back to it (at i, fused
// before) and, at its end (fused just now), the test of the same variable
// against a constant, as one op; the test's op stays for branches into it.
void FuseStepTest(SVMOp* ops, int32_t i)
{
    SVMOp& op = ops[i];
    const SVMOp& test = ops[i + op.words];
    bool field = op.kind == VMOP_FIELD_ARITHK_POP && test.kind == VMOP_FIELD_CMPK_BRANCH && test.a == op.a &&
                 (op.c & 0x7FFF) == (op.a & 0xFFFF) && (op.a >> 16) == BUILTIN_FIELD_FLOAT;
    uint16_t unqualified = op.extra & VM_SELF_UNQUALIFIED;
    bool self = op.kind == VMOP_SELF_ARITHK_POP && test.kind == VMOP_SELF_CMPK_BRANCH && op.c == op.a &&
                test.a == op.a && (unqualified != 0) == ((op.extra & VM_SELF_UNQUALIFIED_C) != 0) &&
                (test.extra & VM_SELF_UNQUALIFIED) == unqualified;
    uint16_t arith = op.extra & VM_SOURCE_DETAIL;
    uint32_t opcode = test.extra & 0xFF;
    if (!(field || self) || RealKept(op) || RealKept(test) || arith > VMARITH_MUL || opcode < VM_SLT ||
        opcode > VM_SGT || op.words + test.words > 255)
        return;
    op.extra = static_cast<uint16_t>(arith | (opcode - VM_SLT) << 8 |
                                     ((test.extra >> 8) & 1) << 11 | unqualified);
    op.magic = static_cast<uint32_t>(test.c) | static_cast<uint64_t>(static_cast<uint32_t>(test.b)) << 32;
    op.kind = field ? VMOP_FIELD_STEP_TEST : VMOP_SELF_STEP_TEST;
    op.words = static_cast<uint8_t>(op.words + test.words);
}

// A variable read through the id a local (or an argument slot) holds, a
// constant added, subtracted or multiplied, and the result stored back
// through the same local to the same variable (o.hp += 1), as one op at the
// read's place;
// the constant's and the store's ops stay for branches into them.
void FuseTargetSteps(SVMOp* ops, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
    {
        SVMOp& op = ops[i];
        if (op.kind != VMOP_LOCAL_TARGET || i + op.words >= count)
            continue;
        const SVMOp& step = ops[i + op.words];
        const uint16_t source = op.extra & VM_SOURCE_ARGUMENT_A;
        if ((step.kind == VMOP_ADD || step.kind == VMOP_SUB || step.kind == VMOP_MUL) && step.b == kValue &&
            step.c == kValue && op.words + step.words <= 255)
        {
            // the number below under + - or * with the variable read
            op.extra = static_cast<uint16_t>(ArithOf(step) | source);
            op.words = static_cast<uint8_t>(op.words + step.words);
            op.kind = VMOP_LOCAL_TARGET_ARITH;
            continue;
        }
        bool arith = step.kind == VMOP_ADDK || step.kind == VMOP_SUBK || step.kind == VMOP_MULK;
        if (!arith || step.c != kValue || RealKept(step) || i + op.words + step.words >= count)
            continue;
        const SVMOp& store = ops[i + op.words + step.words];
        if (store.kind != VMOP_LOCAL_TARGET_POP || store.a != op.a || store.b != op.b ||
            store.extra != (kValue | source) || op.words + step.words + store.words > 255)
            continue;
        op.magic = static_cast<uint32_t>(op.c) | static_cast<uint64_t>(static_cast<uint32_t>(store.c)) << 32;
        op.c = step.a;
        op.extra = static_cast<uint16_t>(
            (step.kind == VMOP_ADDK ? VMARITH_ADD : step.kind == VMOP_SUBK ? VMARITH_SUB : VMARITH_MUL) | source);
        op.words = static_cast<uint8_t>(op.words + step.words + store.words);
        op.kind = VMOP_LOCAL_TARGET_ARITHK_POP;
    }
}
}  // namespace

int32_t VM_LocalSlot(const SVMDecoded* decoded, int32_t id)
{
    const uint64_t* first = decoded->localIndex;
    const uint64_t* last = first + std::max(decoded->localCount, 0);
    uint64_t key = static_cast<uint64_t>(static_cast<uint32_t>(id)) << 32;
    const uint64_t* it = std::lower_bound(first, last, key);
    if (it == last || (*it >> 32) != static_cast<uint32_t>(id))
        return -1;
    return static_cast<int32_t>(static_cast<uint32_t>(*it));
}

void VM_DecodeCheckEpoch()
{
    uint32_t generation = Variable_BuiltIn_Generation();
    if (generation == g_Lookups.builtinGeneration)
        return;
    g_Lookups.builtinGeneration = generation;
    std::memset(g_Lookups.argumentSlot, -1, sizeof g_Lookups.argumentSlot);
    for (int32_t id = 0; id < VARIABLE_BUILTIN_MAX; ++id)
        g_VMBuiltinEntries[id] = Variable_BuiltIn_Get(id);
    for (int32_t n = 0; n < CODE_ARGUMENT_COUNT; ++n)
    {
        char name[16];
        std::snprintf(name, sizeof name, "argument%d", n);
        int32_t id = Variable_BuiltIn_Find(name);
        const SBuiltinVariable* e = Variable_BuiltIn_Get(id);
        if (e && e->getter && id < VARIABLE_BUILTIN_MAX)
            g_Lookups.argumentSlot[id] = static_cast<int8_t>(n);
    }
    int32_t at = Variable_BuiltIn_Find("argument");
    const SBuiltinVariable* e = Variable_BuiltIn_Get(at);
    g_Lookups.argumentAt = e && e->getter && at < VARIABLE_BUILTIN_MAX ? at : -1;
    // Never 0, the mark of changed code.
    g_VMDecodeEpoch = g_VMDecodeEpoch == INT32_MAX ? 1 : g_VMDecodeEpoch + 1;
    ++g_VMDecodeStamp;
}

SVMDecoded* VM_Decode(VMBuffer* code)
{
    SVMDecoded* decoded = code->m_pDecoded;
    int32_t count = code->m_Size / 4 + 1;
    if (decoded == nullptr)
        decoded = code->m_pDecoded = new SVMDecoded;
    if (decoded->count != count)
    {
        MEM_FREE(decoded->ops);
        decoded->ops = static_cast<SVMOp*>(MEM_ALLOC(sizeof(SVMOp) * static_cast<size_t>(count)));
        decoded->count = count;
    }
    if (decoded->localCount < 0)
        NumberLocals(decoded, code);
    SVMOp* ops = decoded->ops;
    const uint8_t* bytes = code->m_pData;
    // Words inside operands keep general ops; sound code never branches there.
    for (int32_t i = 0; i < count; ++i)
        ops[i] = SVMOp{VMOP_GENERAL, 1, 0, 0, 0, 0, 0};
    ops[count - 1].kind = VMOP_END;
    bool selfContained = true;
    for (int32_t at = 0; at + 4 <= code->m_Size; at += 4 * ops[at / 4].words)
    {
        // A break word stands for its instruction, whose length it lacks:
        // that instruction runs the general way.
        uint32_t word = static_cast<uint32_t>(Read32(bytes + at));
        bool breakpoint = word == VM_BREAK_WORD && VM_BreakpointSavedWord(code, at, &word);
        int32_t length = VM_WordInstructionSize(word);
        if (breakpoint || length > code->m_Size - at)
            ops[at / 4] = SVMOp{VMOP_GENERAL, static_cast<uint8_t>(std::min(length, code->m_Size - at) / 4), 0, 0, 0, 0, 0};
        else
            ops[at / 4] = DecodeOne(bytes, at, length, decoded);
        selfContained = selfContained && SelfContained(ops[at / 4]);
    }
    // A flag's not and the branch on it: the branch of the other sense,
    // which the forms that end in a branch then take in too.
    for (int32_t at = 0; at + 4 <= code->m_Size; at += 4 * ops[at / 4].words)
    {
        SVMOp& op = ops[at / 4];
        const SVMOp& branch = ops[at / 4 + op.words];
        if (op.kind == VMOP_VALUE_UNARY && op.a == static_cast<int32_t>(VM_NOT) && op.b == kBool &&
            IsBranchOnBool(branch))
        {
            op.kind = branch.kind == VMOP_BT ? VMOP_BF : VMOP_BT;
            op.a = branch.a;
            op.b = 0;
            op.words = static_cast<uint8_t>(op.words + branch.words);
        }
    }
    // In order: a fused op reads the later ops before they are fused themselves.
    int32_t step = -1;  // the last step of a variable stored back, until its end is fused
    for (int32_t at = 0; at + 4 <= code->m_Size;)
    {
        int32_t words = ops[at / 4].words;
        if (!FuseRealConstant(ops, at / 4))
        {
            Fuse(ops, at / 4, count - 1);
            SetMagic(&ops[at / 4]);
        }
        FuseStepLoop(ops, at / 4);
        if (step >= 0 && step + ops[step].words == at / 4)
        {
            FuseStepTest(ops, step);
            step = -1;
        }
        uint8_t kind = ops[at / 4].kind;
        if (kind == VMOP_FIELD_ARITHK_POP || kind == VMOP_SELF_ARITHK_POP)
            step = at / 4;
        at += 4 * words;
    }
    FuseTargetSteps(ops, count);
    // A local or an argument pushed right before an element compared with
    // the value below it and branched on: read in place as the left side,
    // the op at the push (whose own instruction runs when it does not fit).
    for (int32_t at = 0; at + 4 <= code->m_Size; at += 4 * ops[at / 4].words)
    {
        SVMOp& op = ops[at / 4];
        const SVMOp& next = ops[at / 4 + op.words];
        int32_t words = op.words + next.words;
        if ((op.kind == VMOP_PUSH_LOCAL || op.kind == VMOP_PUSH_ARGUMENT) && op.a >= 0 && op.a <= VM_PAIR_SLOT &&
            next.kind == VMOP_ELEMENT_CMP_BRANCH && !(next.extra & (VM_ELEMENT_RIGHT_SOURCE | VM_ELEMENT_MAGIC_INDEX)) &&
            words <= UINT8_MAX)
        {
            uint64_t left = static_cast<uint32_t>(op.a) | (op.kind == VMOP_PUSH_ARGUMENT ? VM_PAIR_ARGUMENT : 0);
            op = next;
            op.extra = static_cast<uint16_t>(op.extra | VM_ELEMENT_LEFT_SOURCE);
            op.magic |= left << VM_ELEMENT_RIGHT_SHIFT;
            op.words = static_cast<uint8_t>(words);
        }
    }
    // An element read whose real the next element op takes: compared with
    // it, or stored to it.
    for (int32_t at = 0; at + 4 <= code->m_Size; at += 4 * ops[at / 4].words)
    {
        SVMOp& op = ops[at / 4];
        const SVMOp& next = ops[at / 4 + op.words];
        if (op.kind != VMOP_ELEMENT)
            continue;
        if (next.kind == VMOP_ELEMENT_CMP_BRANCH && !(next.extra & (VM_ELEMENT_RIGHT_SOURCE | VM_ELEMENT_LEFT_SOURCE)))
            op.kind = VMOP_ELEMENT_PAIR_CMP_BRANCH;
        else if (next.kind == VMOP_ELEMENT_STORE && VM_ELEMENT_T2(next.extra) == VM_TYPE_VALUE)
            op.kind = VMOP_ELEMENT_COPY;
    }
    Specialize(ops, count);
    FuseIntLeft(ops, count);
    // A switch's cases in a row, each tested by the op of the first left (a
    // case alone is a row of one, so that a switch of one case and a
    // default takes its push and the b to the default in too).
    for (int32_t i = count - 2; i >= 0; --i)
    {
        SVMOp& op = ops[i];
        if (op.kind != VMOP_SWITCH_K)
            continue;
        const SVMOp& next = ops[i + op.words];
        if (next.kind == VMOP_SWITCH_K && next.b == op.b)
            op.extra = static_cast<uint16_t>(std::min(next.extra + 1, 0xFFFF));
    }
    // A switch on a local: its push and the cases as one.
    for (int32_t at = 0; at + 4 <= code->m_Size; at += 4 * ops[at / 4].words)
    {
        SVMOp& op = ops[at / 4];
        const SVMOp& next = ops[at / 4 + op.words];
        if (op.kind == VMOP_PUSH_LOCAL && next.kind == VMOP_SWITCH_K && next.b == kValue)
        {
            op.kind = VMOP_LOCAL_SWITCH_K;
            op.extra = op.words;
        }
    }
    MakeSwitchTables(decoded, ops, count);
    FuseDropJumps(ops, count);
    CopyTestsToBranchesBack(ops, count);
    for (int32_t i = 0; i + 1 < count; ++i)
        if ((ops[i].kind == VMOP_ELEMENT || ops[i].kind == VMOP_CALL_NUMBER) && TakesNumber(ops, i + ops[i].words))
        {
            ops[i].extra = static_cast<uint16_t>(ops[i].extra | VM_NUMBER_FED);
            if (ops[i].kind == VMOP_ELEMENT && StoredBack(ops, i))
                ops[i].extra = static_cast<uint16_t>(ops[i].extra | VM_ELEMENT_STEPPED);
        }
    for (int32_t i = 0; i + 1 < count; ++i)
        if (ops[i].kind == VMOP_CALL && IsBuiltinCall(ops[i]) && ops[i + ops[i].words].kind == VMOP_CALL &&
            IsBuiltinCall(ops[i + ops[i].words]) && ops[i + ops[i].words].b == 1)
            ops[i].extra = static_cast<uint16_t>(ops[i].extra | VM_RESULT_FEEDS_CALL);
    MakeFlagRuns(ops, count);
    // An integer constant added to or multiplied by a local or an argument
    // on its right (3 * n, 1 + i): the same sum or product as with the
    // constant on the right, so the constant's form of the local, which
    // a chain may then carry on.
    for (int32_t i = 0; i + 1 < count; i += ops[i].words)
    {
        SVMOp& op = ops[i];
        const SVMOp& next = ops[i + op.words];
        const uint16_t arith = next.extra & VM_SOURCE_DETAIL;
        if (op.kind != VMOP_PUSH_INT || op.words != 1 || next.kind != VMOP_ARITH_LOCAL || next.c != kInt ||
            (arith != VMARITH_ADD && arith != VMARITH_MUL) || op.words + next.words > UINT8_MAX)
            continue;
        const bool argument = (next.extra & VM_SOURCE_ARGUMENT_A) != 0;
        const int32_t k = op.a;
        op.kind = argument ? VMOP_ARGUMENT_ARITHK : VMOP_LOCAL_ARITHK;
        op.a = next.a;
        op.b = k;
        op.c = 0;
        op.extra = arith;
        op.words = static_cast<uint8_t>(op.words + next.words);
        SetMagic(&op);
    }
    FuseArithChains(ops, count);
    // A variable of self's arithmetic stored and the test of what was
    // stored right after it: the store runs the test too. The test's op
    // stays for branches into it.
    for (int32_t i = 0; i + 1 < count; ++i)
    {
        SVMOp& op = ops[i];
        if (op.kind != VMOP_SELF_SOURCE_ARITH_POP)
            continue;
        const SVMOp& test = ops[i + op.words];
        if (test.kind == VMOP_SELF_CMPK_BRANCH && test.a == op.c &&
            ((test.extra & VM_SELF_UNQUALIFIED) != 0) == ((op.extra & VM_SELF_UNQUALIFIED_C) != 0))
            op.extra = static_cast<uint16_t>(op.extra | VM_SELF_TESTED_NEXT);
    }
    for (int32_t i = 0; i < count; ++i)
        ++g_VMKindsMade[ops[i].kind];
    decoded->epoch = g_VMDecodeEpoch;
    decoded->selfContained = selfContained;
    ++g_VMDecodeStamp;
    return decoded;
}

void VM_FreeDecoded(VMBuffer* code)
{
    ++g_VMDecodeStamp;
    // Call ops may keep the code object this buffer belonged to. Past the
    // last generation every decoded form is made again, so no op keeps one
    // of the first generations it starts over from.
    if (g_VMCodeGeneration == INT32_MAX)
    {
        g_VMCodeGeneration = 1;
        g_VMDecodeEpoch = g_VMDecodeEpoch == INT32_MAX ? 1 : g_VMDecodeEpoch + 1;
    }
    else
        ++g_VMCodeGeneration;
    if (code->m_pDecoded == nullptr)
        return;
    MEM_FREE(code->m_pDecoded->ops);
    MEM_FREE(code->m_pDecoded->localIds);
    MEM_FREE(code->m_pDecoded->localIndex);
    MEM_FREE(code->m_pDecoded->switchTables);
    delete code->m_pDecoded;
    code->m_pDecoded = nullptr;
}

void VM_CodeChanged(VMBuffer* code)
{
    ++g_VMDecodeStamp;
    if (code != nullptr && code->m_pDecoded != nullptr)
        code->m_pDecoded->epoch = 0;
}
