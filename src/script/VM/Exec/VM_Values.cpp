// Arithmetic, logic, comparison, conversion, negation and complement on the
// VM's typed slots, chosen by the pair of operand types.
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/Memory/MemoryManager.h"
#include "script/Bytecode/Bytecode.h"
#include "script/Compiled/Compiled.h"
#include "script/VM/Exec/VM_Internal.h"
#include "script/VM/VM.h"

namespace
{
// An operand after a .v has been resolved to the number or text it holds.
struct SOperand
{
    uint32_t type;  // .d .f .i .l .b .s; VM_TYPE_VALUE never
    // Holds a .f as well, widened when the slot is resolved, so AsDouble reads one field for both
    // real types.
    double d;
    int64_t l;
    // Holds .i and also .b, the latter already reduced to 0 or 1.
    int32_t i;
    // The text to read. It is "" when the slot's pointer was null, so readers need no null test,
    // while owned stays null in that case and nothing is freed.
    const char* s;
    char* owned;  // the text to release after use (slot text)
};


// Messages for a .v that holds neither a number nor a text; an array has its own.
const char* kMalformed = "Malformed variable";
const char* kArray = "illegal array use";

// false when the slot does not hold what the instruction says, or a .v of
// the wrong kind (the error is reported).
bool Resolve(SVMSlot* slot, uint32_t type, SOperand* out, bool* wasValue, const char* arrayMessage,
             const char* otherMessage)
{
    *out = SOperand{type, 0, 0, 0, nullptr, nullptr};
    // The type named by the instruction and the type on the stack must agree before a field is
    // read. On a mismatch the slot is left untouched, so it still owns its contents and the caller
    // decides what to release.
    if (slot->type != type)
    {
        VM_Error("Malformed bytecode: operand type does not match the stack");
        return false;
    }
    switch (type)
    {
    case VM_TYPE_DOUBLE: out->d = slot->d; return true;
    case VM_TYPE_FLOAT: out->d = slot->f; return true;
    case VM_TYPE_INT: out->i = slot->i; return true;
    case VM_TYPE_LONG: out->l = slot->l; return true;
    // Only the low byte counts: 1 and 255 give 1, while 256 gives 0.
    case VM_TYPE_BOOL: out->i = (slot->i & 0xFF) != 0; return true;
    case VM_TYPE_STRING:
        out->s = slot->s ? slot->s : "";
        // The text moves from the slot to the operand. Clearing the slot's pointer keeps a later
        // VM_ReleaseSlot from freeing text that is still being read through out->s; from here on
        // the caller must Release the operand or hand the text on.
        out->owned = slot->s;
        slot->s = nullptr;
        return true;
    case VM_TYPE_VALUE:
        *wasValue = true;
        // wasValue is set but not cleared here, so one flag passed for both operands tells whether
        // either was a .v. The operand itself takes the type of the content, so a .v holding a
        // number is computed as a .d.
        if (SValue_IsReal(&slot->v))
        {
            out->type = VM_TYPE_DOUBLE;
            out->d = slot->v.real;
            return true;
        }
        if (SValue_IsString(&slot->v))
        {
            out->type = VM_TYPE_STRING;
            out->owned = slot->v.str;
            out->s = slot->v.str ? slot->v.str : "";
            slot->v.str = nullptr;
            // The text now belongs to the operand, so the slot becomes a plain real 0 with nothing
            // left to free.
            slot->v = SValue_MakeReal(0);
            return true;
        }
        VM_Error("%s", SValue_IsArray(&slot->v) ? arrayMessage : otherMessage);
        return false;
    default:
        VM_Error("Malformed bytecode: operand type does not match the stack");
        return false;
    }
}

// Frees the text an operand took from its slot. The pointer is cleared, so a second call does
// nothing; code that passes the text on must clear owned first.
void Release(SOperand* op)
{
    if (op->owned)
        MEM_FREE(op->owned);
    op->owned = nullptr;
}

// Writes a result into the slot, as a .v when an operand was a .v.
void PutDouble(SVMSlot* slot, double d, bool asValue)
{
    VM_ReleaseSlot(slot);
    if (asValue)
    {
        slot->type = VM_TYPE_VALUE;
        slot->v = SValue_MakeReal(d);
    }
    else
    {
        slot->type = VM_TYPE_DOUBLE;
        slot->d = d;
    }
}
// A .v holds its number as a double, so a 64-bit result beyond 2^53 can lose its lowest digits
// when an operand was a .v.
void PutLong(SVMSlot* slot, int64_t l, bool asValue)
{
    if (asValue)
        return PutDouble(slot, static_cast<double>(l), true);
    VM_ReleaseSlot(slot);
    slot->type = VM_TYPE_LONG;
    slot->l = l;
}
// The type argument lets a 32-bit result be stored as .b. It has no effect with asValue: a true
// result then becomes the real 1.
void PutInt(SVMSlot* slot, int32_t i, bool asValue, uint32_t type = VM_TYPE_INT)
{
    if (asValue)
        return PutDouble(slot, i, true);
    VM_ReleaseSlot(slot);
    slot->type = type;
    slot->i = i;
}
// Takes ownership of text. The slot's old content is released first, so text must not still be the
// slot's own pointer; Resolve has detached it by the time VM_DoArith comes here.
void PutText(SVMSlot* slot, char* text, bool asValue)
{
    VM_ReleaseSlot(slot);
    if (asValue)
    {
        slot->type = VM_TYPE_VALUE;
        slot->v = SValue_MakeStringOwned(text);
    }
    else
    {
        slot->type = VM_TYPE_STRING;
        slot->s = text;
    }
}

// The operator name put in front of error messages. An opcode not listed is reported as DoShr, so
// a new operator needs its own case.
const char* Name(uint32_t opcode)
{
    switch (opcode)
    {
    case VM_MUL: return "DoMul";
    case VM_DIV: return "DoDiv";
    case VM_REM: return "DoRem";
    case VM_MOD: return "DoMod";
    case VM_ADD: return "DoAdd";
    case VM_SUB: return "DoSub";
    case VM_AND: return "DoAnd";
    case VM_OR: return "DoOr";
    case VM_XOR: return "DoXor";
    case VM_SHL: return "DoShl";
    default: return "DoShr";
    }
}

// Reports an operand pair the operator does not accept. The VM_SUB message has no space before the
// colons, so it cannot share the common format.
void ExecutionError(uint32_t opcode)
{
    if (opcode == VM_SUB)
        VM_Error("DoSub:: Execution Error");
    else
        VM_Error("%s :: Execution Error", Name(opcode));
}

bool IsInteger(uint32_t t) { return t == VM_TYPE_INT || t == VM_TYPE_LONG; }
// Meant for .i and .l; a .i is widened with its sign.
int64_t AsLong(const SOperand& o) { return o.type == VM_TYPE_LONG ? o.l : o.i; }
// A number operand as the integer operators take it (one rule for reals and
// 64-bit integers, as the tree interpreter's).
int32_t AsInt32(const SOperand& o)
{
    switch (o.type)
    {
    case VM_TYPE_DOUBLE:
    case VM_TYPE_FLOAT: return Real_ToInt32(o.d);
    case VM_TYPE_LONG: return VM_LongToInt32(o.l);
    default: return o.i;
    }
}
// Falls back to the 32-bit field, which serves .i and .b. A text would read as 0 here, so callers
// sort texts out first.
double AsDouble(const SOperand& o)
{
    switch (o.type)
    {
    case VM_TYPE_DOUBLE:
    case VM_TYPE_FLOAT: return o.d;
    case VM_TYPE_LONG: return static_cast<double>(o.l);
    default: return o.i;
    }
}

// Builds a new block holding text repeated, which the caller owns. "ab" with 3 gives total 6,
// copies at offsets 0, 2 and 4, and the end mark at 6.
char* Repeat(const char* text, double times)
{
    int64_t n = Real_ToInt64(times);
    size_t length = std::strlen(text);
    // A zero or negative count, or an empty text, gives an empty text. No end mark is written
    // here, so this relies on MEM_ALLOC returning a cleared byte, unlike MEM_ALLOC_NOCLEAR below.
    if (n <= 0 || length == 0)
        return static_cast<char*>(MEM_ALLOC(1));
    size_t total = length * static_cast<size_t>(n);
    char* out = static_cast<char*>(MEM_ALLOC_NOCLEAR(total + 1));
    for (int64_t k = 0; k < n; ++k)
        std::memcpy(out + k * length, text, length);
    out[total] = 0;
    return out;
}

int32_t Shift32(uint32_t opcode, int32_t value, int32_t count)
{
    // Shifting a 32-bit value by 32 or more, or by a negative count, is undefined in C++, so only
    // the low five bits count: 33 shifts by 1 and -1 shifts by 31.
    count &= 31;
    // The left shift runs on unsigned bits so that a set top bit is no signed overflow. The right
    // shift below works on the signed value and keeps the sign: -8 shifted by 1 gives -4.
    if (opcode == VM_SHL)
        return static_cast<int32_t>(static_cast<uint32_t>(value) << count);
    return value >> count;
}
}  // namespace

// Appends right to a text block and returns the block to use from now on. The one passed in may
// have been moved or freed, so the caller must drop its old pointer. Spare room in the block is
// used first, which keeps repeated appends from allocating each time.
char* VM_AppendText(char* owned, const char* right)
{
    if (right == nullptr)
        right = "";
    // A block of the C runtime's own cannot grow here, and a right side
    // inside the block would move with it.
    size_t size = MemoryManager::IsManaged(owned) ? MemoryManager::Room(owned) : 0;
    if (size == 0 || (right >= owned && right < owned + size))
    {
        char* joined = VM_StrConcat(owned ? owned : "", right);
        MEM_FREE(owned);
        return joined;
    }
    size_t left = std::strlen(owned), length = std::strlen(right);
    // With "abc" and "de" six bytes are needed: a block with room for 8 is kept, one with room for
    // 4 is regrown.
    if (left + length + 1 > size)
        owned = static_cast<char*>(MEM_REALLOC(owned, left + length + 1));
    // The extra byte copies the end mark along with the text.
    std::memcpy(owned + left, right, length + 1);
    return owned;
}

// Frees what the slot owns but keeps its type. A text becomes null and a .v becomes real 0, so
// releasing again frees nothing twice; plain numbers are left as they are.
void VM_ReleaseSlot(SVMSlot* slot)
{
    if (slot->type == VM_TYPE_STRING)
    {
        if (slot->s)
            MEM_FREE(slot->s);
        slot->s = nullptr;
    }
    else if (slot->type == VM_TYPE_VALUE)
    {
        SValue_Free(&slot->v);
        slot->v = SValue_MakeReal(0);
    }
}

// Runs a binary operator on the top two slots. The right operand is top with type t1, the left is
// top - 1 with type t2, and the result replaces the left. Both are resolved first, then the pair
// of types picks the branch: text, .b pair, integer operators on reals or .l, reals, and last the
// integer pairs. Every path returns 1, errors included. A pair that no branch takes, such as any
// with a .f, or a .b beside a number, ends in ExecutionError.
int32_t VM_DoArith(uint32_t opcode, uint32_t t1, uint32_t t2, SVMSlot* top)
{
    SVMSlot* leftSlot = top - 1;
    bool asValue = false;
    SOperand r;
    SOperand l;
    const char* arrayMessage = opcode == VM_MUL ? "Variable is malformed" : kArray;
    const char* otherMessage = opcode == VM_MUL ? "Variable is malformed" : kMalformed;
    if (!Resolve(top, t1, &r, &asValue, arrayMessage, otherMessage))
        return VM_ReleaseSlot(top), 1;
    if (!Resolve(leftSlot, t2, &l, &asValue, arrayMessage, otherMessage))
    {
        // The right text has already left its slot, so releasing top alone would leak it.
        Release(&r);
        return VM_ReleaseSlot(top), 1;
    }
    // Both operands now live in l and r. The right slot is emptied and typed .i, so it owns
    // nothing once the operation is over.
    VM_ReleaseSlot(top);
    top->type = VM_TYPE_INT;
    // Texts are settled in this block, and it releases both operands. The branches below can
    // therefore return early without Release, since neither operand owns text there.
    bool text = l.type == VM_TYPE_STRING || r.type == VM_TYPE_STRING;
    if (text)
    {
        if (opcode == VM_ADD && l.type == VM_TYPE_STRING && r.type == VM_TYPE_STRING)
        {
            // The left text grows in place, taken from its operand.
            char* joined = VM_AppendText(l.owned, r.s);
            // The joined block now belongs to the result. Without this the Release below would
            // free it, or free the old block a second time.
            l.owned = nullptr;
            PutText(leftSlot, joined, asValue);
        }
        else if (opcode == VM_MUL && r.type == VM_TYPE_STRING &&
                 (l.type == VM_TYPE_DOUBLE || l.type == VM_TYPE_INT))
            PutText(leftSlot, Repeat(r.s, AsDouble(l)), asValue);
        else if (opcode == VM_ADD || opcode == VM_MUL)
            ExecutionError(opcode);
        else
            VM_Error("%s :: Execution Engine - Cannot operate on string type", Name(opcode));
        Release(&l);
        Release(&r);
        return 1;
    }
    bool logic = opcode == VM_AND || opcode == VM_OR || opcode == VM_XOR;
    bool shift = opcode == VM_SHL || opcode == VM_SHR;
    bool hasDouble = l.type == VM_TYPE_DOUBLE || r.type == VM_TYPE_DOUBLE;
    // A .d pairs with .d, .i or .l only. A .v holding a number was resolved to .d, so it counts
    // here too.
    bool okDouble = hasDouble && (l.type == VM_TYPE_DOUBLE || IsInteger(l.type)) &&
                    (r.type == VM_TYPE_DOUBLE || IsInteger(r.type));
    if (l.type == VM_TYPE_BOOL && r.type == VM_TYPE_BOOL)
    {
        if (!logic)
            return ExecutionError(opcode), 1;
        bool a = l.i != 0, b = r.i != 0;
        bool out = opcode == VM_AND ? (a && b) : opcode == VM_OR ? (a || b) : (a != b);
        PutInt(leftSlot, out ? 1 : 0, asValue, VM_TYPE_BOOL);
        return 1;
    }
    bool integerOp = logic || shift || opcode == VM_REM;
    if (integerOp && (okDouble || (IsInteger(l.type) && IsInteger(r.type) &&
                                   (l.type == VM_TYPE_LONG || r.type == VM_TYPE_LONG))))
    {
        // Every operand made a 32-bit integer by the one rule; the result is
        // a real, or a .l of a .l pair.
        int32_t x = AsInt32(l), y = AsInt32(r);
        // Zero is tested after the conversion, so a real that is not zero but converts to 0 is
        // refused as well.
        if (opcode == VM_REM && y == 0)
            return VM_Error("DoRem :: Divide by zero"), 1;
        double out = VM_IntegerOp(opcode, x, y);
        if (okDouble)
            PutDouble(leftSlot, out, asValue);
        else
            PutLong(leftSlot, static_cast<int64_t>(out), asValue);
        return 1;
    }
    if (okDouble)
    {
        double a = AsDouble(l), b = AsDouble(r), out = 0;
        switch (opcode)
        {
        case VM_ADD: out = a + b; break;
        case VM_SUB: out = a - b; break;
        case VM_MUL: out = a * b; break;
        case VM_DIV:
            // A divisor closer to zero than 1e-10 counts as zero: 1e-11 is refused. The left slot
            // then keeps its operand, as PutDouble is not reached.
            if (std::fabs(b) < 1e-10)
                return VM_Error("DoDiv :: Divide by zero"), 1;
            out = a / b;
            break;
        case VM_MOD:
            if (std::fabs(b) < 1e-10)
                return VM_Error("DoMod :: Divide by zero"), 1;
            out = VM_Mod(a, b);
            break;
        default: break;
        }
        PutDouble(leftSlot, out, asValue);
        return 1;
    }
    if (IsInteger(l.type) && IsInteger(r.type))
    {
        if (l.type == VM_TYPE_INT && r.type == VM_TYPE_INT)
        {
            // Add, subtract and multiply run on unsigned values, where overflow wraps by
            // definition: 2147483647 + 1 gives -2147483648. The signed operation would be
            // undefined.
            uint32_t a = static_cast<uint32_t>(l.i), b = static_cast<uint32_t>(r.i);
            int32_t out = 0;
            switch (opcode)
            {
            case VM_ADD: out = static_cast<int32_t>(a + b); break;
            case VM_SUB: out = static_cast<int32_t>(a - b); break;
            case VM_MUL: out = static_cast<int32_t>(a * b); break;
            case VM_AND: out = l.i & r.i; break;
            case VM_OR: out = l.i | r.i; break;
            case VM_XOR: out = l.i ^ r.i; break;
            case VM_SHL:
            case VM_SHR: out = Shift32(opcode, l.i, r.i); break;
            // VM_DIV, VM_REM and VM_MOD arrive here. The first two both give the quotient cut
            // toward zero and only VM_MOD gives the remainder: 7 and 2 yield 3, 3 and 1, while -7
            // and 2 yield -3, -3 and -1.
            default:
                if (r.i == 0)
                    return VM_Error("%s :: Divide by zero", Name(opcode)), 1;
                // The smallest integer divided by -1 does not fit and can trap on the processor,
                // for / and % alike. Unsigned negation wraps it back to itself instead, and the
                // remainder by -1 is 0.
                if (r.i == -1)
                    out = opcode == VM_MOD ? 0 : static_cast<int32_t>(0u - a);
                else
                    out = opcode == VM_MOD ? l.i % r.i : l.i / r.i;
                break;
            }
            PutInt(leftSlot, out, asValue);
            return 1;
        }
        // At least one side is a .l, so both are widened and the result is a .l, with the same
        // wrapping and the same care for -1 as in the 32-bit case.
        int64_t x = AsLong(l), y = AsLong(r);
        uint64_t a = static_cast<uint64_t>(x), b = static_cast<uint64_t>(y);
        int64_t out = 0;
        switch (opcode)
        {
        case VM_ADD: out = static_cast<int64_t>(a + b); break;
        case VM_SUB: out = static_cast<int64_t>(a - b); break;
        case VM_MUL: out = static_cast<int64_t>(a * b); break;
        default:  // div and mod; the integer operators went the 32-bit way above
            if (y == 0)
                return VM_Error("%s :: Divide by zero", Name(opcode)), 1;
            if (y == -1)
                out = opcode == VM_MOD ? 0 : static_cast<int64_t>(0 - a);
            else
                out = opcode == VM_MOD ? x % y : x / y;
            break;
        }
        PutLong(leftSlot, out, asValue);
        return 1;
    }
    ExecutionError(opcode);
    return 1;
}

// Compares top - 1 with top and leaves a .b in top - 1, even when an operand was a .v. Numbers are
// reduced to a difference h, texts to an order, and the opcode is then tested against that. It
// returns 1 on every path.
int32_t VM_DoCompare(uint32_t opcode, uint32_t t1, uint32_t t2, SVMSlot* top)
{
    SVMSlot* leftSlot = top - 1;
    bool asValue = false;
    SOperand r;
    SOperand l;
    if (!Resolve(top, t1, &r, &asValue, kArray, kMalformed))
        return VM_ReleaseSlot(top), 1;
    if (!Resolve(leftSlot, t2, &l, &asValue, kArray, kMalformed))
    {
        Release(&r);
        return VM_ReleaseSlot(top), 1;
    }
    VM_ReleaseSlot(top);
    // The left slot can be released before the comparison because Resolve moved its text into l.
    VM_ReleaseSlot(leftSlot);
    top->type = VM_TYPE_INT;
    double h = 0;
    bool valid = true;
    bool isText = false;
    int textOrder = 0;
    // A .b is already 0 or 1 here, so it compares with a .i as a number and true equals 1. A .b
    // beside a .l fits none of the cases and is reported as invalid.
    auto intLike = [](uint32_t t) { return t == VM_TYPE_INT || t == VM_TYPE_BOOL; };
    if (l.type == VM_TYPE_STRING && r.type == VM_TYPE_STRING)
    {
        isText = true;
        textOrder = VM_TextOrder(l.owned, r.owned);
    }
    else if ((l.type == VM_TYPE_DOUBLE && (r.type == VM_TYPE_DOUBLE || IsInteger(r.type))) ||
             (r.type == VM_TYPE_DOUBLE && IsInteger(l.type)))
        h = AsDouble(l) - AsDouble(r);
    else if (intLike(l.type) && intLike(r.type))
        h = static_cast<int32_t>(static_cast<uint32_t>(l.i) - static_cast<uint32_t>(r.i));
    else if (IsInteger(l.type) && IsInteger(r.type))
        h = static_cast<double>(static_cast<int64_t>(static_cast<uint64_t>(AsLong(l)) - static_cast<uint64_t>(AsLong(r))));
    else if ((l.type == VM_TYPE_DOUBLE && r.type == VM_TYPE_BOOL) || (l.type == VM_TYPE_BOOL && r.type == VM_TYPE_DOUBLE))
        h = Real_ToInt32(AsDouble(l) - AsDouble(r));
    else
        valid = false;
    bool out = false;
    if (isText)
        out = VM_OrderHolds(opcode, textOrder);
    else if (valid)
    {
        // Numbers closer than the epsilon count as equal. With e = 0.001 and h = 0.0005, VM_SEQ,
        // VM_SLE and VM_SGE hold, while VM_SLT, VM_SNE and greater-than do not.
        double e = Math_Epsilon;
        switch (opcode)
        {
        case VM_SLT: out = h < -e; break;
        case VM_SLE: out = h <= e; break;
        case VM_SEQ: out = -e < h && h < e; break;
        case VM_SNE: out = h < -e || h > e; break;
        case VM_SGE: out = h >= -e; break;
        default: out = h > e; break;
        }
    }
    Release(&l);
    Release(&r);
    leftSlot->type = VM_TYPE_BOOL;
    leftSlot->i = out ? 1 : 0;
    // An unsupported pair still leaves a valid .b holding false in the slot, besides the error.
    if (!valid)
        VM_Error("DoSet :: Invalid comparison type");
    return 1;
}

// Converts the top slot in place from t1 to t2. The operand is worked out as double, 64-bit
// integer, bool and, for a text target, characters; the switch on t2 then stores the one wanted.
// If Resolve fails, the slot is left as it was.
void VM_DoConv(uint32_t t1, uint32_t t2, SVMSlot* top)
{
    bool asValue = false;
    SOperand o;
    if (!Resolve(top, t1, &o, &asValue, kMalformed, kMalformed))
        return;
    // Converting a type to itself is refused, but a .v holding a number or text may become that
    // same type, which is how it is unpacked.
    if (o.type == t2 && !asValue)
    {
        VM_Error("DoConv :: Execution Error");
        Release(&o);
        return;
    }
    // Only a .v holding text gets here, as .s to .s was refused above. The block is handed over
    // without a copy, so it must not be released.
    if (t2 == VM_TYPE_STRING && o.type == VM_TYPE_STRING)
    {
        top->type = VM_TYPE_STRING;
        top->s = o.owned;
        return;
    }
    if (t2 == VM_TYPE_VALUE && o.type == VM_TYPE_STRING)
    {
        top->type = VM_TYPE_VALUE;
        top->v = SValue_MakeStringOwned(o.owned);
        return;
    }
    // Only a conversion to text formats the number.
    char buffer[64];
    buffer[0] = 0;
    bool toText = t2 == VM_TYPE_STRING;
    double d = 0;
    int64_t l = 0;
    bool b = false;
    switch (o.type)
    {
    case VM_TYPE_DOUBLE:
    case VM_TYPE_FLOAT:
        d = o.d;
        l = Real_ToInt64(o.d);
        // A real is true only above 0.5, so 0.5 and -3.0 are false, while the integer -3 is true.
        b = o.d > 0.5;
        // %g keeps six significant digits: 0.1234567 becomes "0.123457" and 1234567 becomes
        // "1.23457e+06".
        if (toText)
            std::snprintf(buffer, sizeof buffer, "%g", o.d);
        break;
    case VM_TYPE_INT:
        d = o.i;
        l = o.i;
        b = o.i != 0;
        if (toText)
            std::snprintf(buffer, sizeof buffer, "%d", o.i);
        break;
    case VM_TYPE_LONG:
        d = static_cast<double>(o.l);
        l = o.l;
        b = o.l != 0;
        if (toText)
            std::snprintf(buffer, sizeof buffer, "%" PRId64, o.l);
        break;
    case VM_TYPE_BOOL:
        d = o.i ? 1 : 0;
        l = o.i ? 1 : 0;
        b = o.i != 0;
        if (toText)
            std::snprintf(buffer, sizeof buffer, "%s", o.i ? "true" : "false");
        break;
    default:  // a text
        // Leading digits are enough for a number: "12abc" gives 12 and "abc" gives 0. For a bool
        // only the exact text "true" counts, so "1" is false.
        d = std::atof(o.s);
        l = static_cast<int32_t>(std::atol(o.s));
        b = std::strcmp(o.s, "true") == 0;
        break;
    }
    // Must come before Release, since atoi still reads the operand's text. Reals and .l go through
    // the same 32-bit conversions as in AsInt32.
    int32_t i32 = o.type == VM_TYPE_DOUBLE || o.type == VM_TYPE_FLOAT ? Real_ToInt32(o.d)
                  : o.type == VM_TYPE_STRING                         ? std::atoi(o.s)
                  : o.type == VM_TYPE_LONG                           ? VM_LongToInt32(l)
                                                                     : static_cast<int32_t>(l);
    Release(&o);
    top->type = t2;
    switch (t2)
    {
    case VM_TYPE_DOUBLE: top->d = d; break;
    case VM_TYPE_FLOAT: top->f = static_cast<float>(d); break;
    case VM_TYPE_INT: top->i = i32; break;
    case VM_TYPE_LONG: top->l = l; break;
    case VM_TYPE_BOOL: top->i = b ? 1 : 0; break;
    case VM_TYPE_STRING: top->s = VM_StrDup(buffer); break;
    case VM_TYPE_VALUE: top->v = SValue_MakeReal(d); break;
    // An unknown target type leaves an integer 0, so the slot does not keep a type that matches no
    // field.
    default:
        top->type = VM_TYPE_INT;
        top->i = 0;
        VM_Error("DoConv :: Execution Error");
        break;
    }
}

// Negates the top slot in place. On an error the slot keeps its value, and a text stays owned by
// it.
void VM_DoNeg(uint32_t t1, SVMSlot* top)
{
    if (top->type != t1)
        return VM_Error("Malformed bytecode: operand type does not match the stack");
    switch (t1)
    {
    case VM_TYPE_DOUBLE: top->d = -top->d; break;
    case VM_TYPE_FLOAT: top->f = -top->f; break;
    case VM_TYPE_INT:
    // Negating through unsigned avoids signed overflow: -2147483648 stays itself. A true .b
    // becomes -1, whose low byte is 255, so it still reads as true.
    case VM_TYPE_BOOL: top->i = static_cast<int32_t>(0u - static_cast<uint32_t>(top->i)); break;
    case VM_TYPE_LONG: top->l = static_cast<int64_t>(0 - static_cast<uint64_t>(top->l)); break;
    case VM_TYPE_STRING: VM_Error("DoNeg :: Execution Engine - Cannot operate on string type"); break;
    case VM_TYPE_VALUE:
        if (SValue_IsReal(&top->v))
            top->v.real = -top->v.real;
        else if (SValue_IsString(&top->v))
            VM_Error("DoNeg :: Execution Engine - Cannot operate on string type");
        else
            VM_Error("%s", SValue_IsArray(&top->v) ? kArray : kMalformed);
        break;
    default: break;
    }
}

// Complements the top slot in place: bitwise for numbers, logical for .b. The slot keeps its type.
void VM_DoNot(uint32_t t1, SVMSlot* top)
{
    if (top->type != t1)
        return VM_Error("Malformed bytecode: operand type does not match the stack");
    switch (t1)
    {
    // Reals are made 32-bit integers first, so 5.0 becomes -6.0.
    case VM_TYPE_DOUBLE: top->d = ~Real_ToInt32(top->d); break;
    case VM_TYPE_FLOAT: top->f = static_cast<float>(~Real_ToInt32(top->f)); break;
    case VM_TYPE_INT: top->i = ~top->i; break;
    // Only 32 bits take part; the complement is then widened back with its sign.
    case VM_TYPE_LONG: top->l = ~VM_LongToInt32(top->l); break;
    case VM_TYPE_BOOL: top->i = (top->i & 0xFF) ? 0 : 1; break;
    case VM_TYPE_STRING: VM_Error("DoNot :: Execution Engine - Cannot operate on string type"); break;
    case VM_TYPE_VALUE:
        // A .v holding a number is complemented bitwise even when it stands for a truth value: 0
        // gives -1 and 1 gives -2.
        if (SValue_IsReal(&top->v))
            top->v.real = ~Real_ToInt32(top->v.real);
        else if (SValue_IsString(&top->v))
            VM_Error("DoNot :: Execution Engine - Cannot operate on string type");
        else
            VM_Error("%s", SValue_IsArray(&top->v) ? kArray : kMalformed);
        break;
    default: break;
    }
}
