/*
 * Carries out unary and binary operators on values, writing the answer over the left or single
 * operand. Code_Operator_Binary picks the case, checks the kinds of both operands and then
 * computes; comparisons go through Compare. Wrong kinds, zero divisors and unknown operators end
 * in Fail, which passes the message to the installed error sink and returns false. Those checks
 * come before any write, so a failed operator leaves its operand as it was.
 */
#include "script/Operator/Code_Operator.h"

#include <cmath>
#include <cstring>

#include "core/Memory/MemoryManager.h"
#include "core/Operator/IntConvert.h"
#include "core/Operator/MathEpsilon.h"
#include "core/Text/TextUtil.h"
#include "script/Code/CCode.h"

namespace
{
void RecordCompileError(CCode* code, int32_t position, const char* message)
{
    Code_Error_CompileCode(code, position, message);
}

// Where operator errors go; tests install their own.
struct SOperatorHooks
{
    OperatorErrorProc errorSink = RecordCompileError;
};
SOperatorHooks g_OperatorHooks;

// Returns false so that callers can report and leave in one statement.
bool Fail(CCode* code, int32_t position, const char* message)
{
    g_OperatorHooks.errorSink(code, position, message);
    return false;
}

// Numbers count as true from 0.5 up, so 0.4 and -3 are both false.
inline bool Truth(double r)
{
    return r >= 0.5;
}

inline bool BothReals(const SValue* a, const SValue* b)
{
    return a->kind == VALUE_REAL && b->kind == VALUE_REAL;
}

inline bool BothTexts(const SValue* a, const SValue* b)
{
    return a->kind == VALUE_STRING && b->kind == VALUE_STRING;
}

// The right text n times (n of 0 or less: the empty text).
char* Repeat(const char* text, int32_t n)
{
    size_t length = text ? std::strlen(text) : 0;
    // Null stands for the empty text, so nothing is allocated here.
    if (n <= 0 || length == 0)
        return nullptr;
    // Multiplied as size_t, since the length could overflow 32 bits. For "ab" and 3 the total is
    // 6, with 7 bytes allocated and copies at 0, 2 and 4.
    size_t total = length * static_cast<size_t>(n);
    auto* block = static_cast<char*>(MEM_ALLOC_NOCLEAR(total + 1));
    for (int32_t i = 0; i < n; ++i)
        std::memcpy(block + length * static_cast<size_t>(i), text, length);
    // The block was allocated without clearing, so the terminator must be written.
    block[total] = 0;
    return block;
}

// Turns both kinds into a difference and a tolerance e, so that one switch serves numbers and
// texts.
bool Compare(CCode* code, int32_t position, int32_t op, SValue* left, const SValue* right)
{
    if (left->kind != right->kind)
        return Fail(code, position, "Cannot compare arguments.");
    // Reals within the engine's epsilon are equal, as on the VM and in the
    // compiled code; texts compare exactly.
    double difference, e;
    if (left->kind == VALUE_STRING)
    {
        int c = std::strcmp(left->str ? left->str : "", right->str ? right->str : "");  // unsigned bytes
        // The sign becomes -1, 0 or 1 and e is 0.5, so the tests below are exact for texts: "a"
        // against "b" gives -1, which is below -0.5 and therefore less.
        difference = c < 0 ? -1.0 : (c > 0 ? 1.0 : 0.0);
        e = 0.5;
    }
    else
    {
        difference = left->real - right->real;
        e = Math_Epsilon;
    }
    bool result;
    switch (op)
    {
    case OP_LESS: result = difference < -e; break;
    case OP_LESS_EQUAL: result = difference <= e; break;
    case OP_NOT_EQUAL: result = difference < -e || difference > e; break;
    case OP_GREATER_EQUAL: result = difference >= -e; break;
    case OP_GREATER: result = difference > e; break;
    default: result = -e < difference && difference < e; break;  // 101 and 206
    }
    // Overwrites left last, after its own number or text has been read.
    SValue_SetReal(left, result ? 1.0 : 0.0);
    return true;
}
}  // namespace

// Null puts the default sink back. The returned sink lets a test restore what was there before.
OperatorErrorProc Code_Operator_SetErrorSink(OperatorErrorProc proc)
{
    OperatorErrorProc previous = g_OperatorHooks.errorSink;
    g_OperatorHooks.errorSink = proc ? proc : RecordCompileError;
    return previous;
}

bool Code_Operator_Unary(CCode* code, int32_t position, int32_t op, SValue* value)
{
    // Tested before the operator, so a text fails here even for unary plus.
    if (value->kind != VALUE_REAL)
        return Fail(code, position, "Wrong type of arguments to unary operator.");
    switch (op)
    {
    // Uses the same 0.5 threshold as Truth: 0.4 gives 1 and 0.5 gives 0.
    case OP_NOT:
        value->real = value->real < 0.5 ? 1.0 : 0.0;
        return true;
    case OP_PLUS:
        return true;
    case OP_MINUS:
        value->real = -value->real;
        return true;
    // Works on the rounded 32-bit integer, so 5 gives -6.
    case OP_BIT_NOT:
        value->real = static_cast<double>(~Real_RoundToInt32(value->real));
        return true;
    default:
        return Fail(code, position, "Internal error: unknown unary operator.");
    }
}

// Must list the same operators that Code_Operator_Binary sends to Compare; a new comparison needs
// a case in both and in Compare's switch.
bool Code_Operator_IsComparison(int32_t op)
{
    switch (op)
    {
    case OP_ASSIGN_EQUAL:
    case OP_EQUAL:
    case OP_NOT_EQUAL:
    case OP_LESS:
    case OP_LESS_EQUAL:
    case OP_GREATER_EQUAL:
    case OP_GREATER:
        return true;
    default:
        return false;
    }
}

bool Code_Operator_Binary(CCode* code, int32_t position, int32_t op, SValue* left, const SValue* right)
{
    switch (op)
    {
    case OP_ASSIGN_EQUAL:
    case OP_EQUAL:
    case OP_NOT_EQUAL:
    case OP_LESS:
    case OP_LESS_EQUAL:
    case OP_GREATER_EQUAL:
    case OP_GREATER:
        return Compare(code, position, op, left, right);

    case OP_AND:
    case OP_OR:
    case OP_XOR:
    {
        if (!BothReals(left, right))
            return Fail(code, position,
                        op == OP_AND  ? "Wrong type of arguments for &&."
                        : op == OP_OR ? "Wrong type of arguments for ||."
                                      : "Wrong type of arguments for ^^.");
        // Both operands are already values, so nothing is short-circuited here. For 0.7 and 0.4
        // the truths are true and false: && gives 0, || and ^^ give 1.
        bool a = Truth(left->real), b = Truth(right->real);
        bool r = op == OP_AND ? (a && b) : op == OP_OR ? (a || b) : (a != b);
        left->real = r ? 1.0 : 0.0;
        return true;
    }

    case OP_PLUS:
        if (BothReals(left, right))
        {
            left->real += right->real;
            return true;
        }
        if (BothTexts(left, right))
        {
            char* joined = String_Concat(left->str, left->str, right->str);
            // The old left text must be freed before its pointer is replaced by null, or it would
            // leak.
            if (joined == nullptr)
                MEM_FREE(left->str);  // two empty texts: the null text
            left->str = joined;
            left->real = 0.0;
            return true;
        }
        return Fail(code, position, "Wrong type of arguments to +.");

    case OP_MINUS:
        if (!BothReals(left, right))
            return Fail(code, position, "Wrong type of arguments to -.");
        left->real -= right->real;
        return true;

    case OP_TIMES:
        if (BothReals(left, right))
        {
            left->real *= right->real;
            return true;
        }
        // The count has to be on the left: 3 * "ab" gives "ababab", while "ab" * 3 is an error.
        // Repeat reads the count before left is replaced.
        if (left->kind == VALUE_REAL && right->kind == VALUE_STRING)
        {
            SValue_SetStringOwned(left, Repeat(right->str, Real_RoundToInt32(left->real)));
            return true;
        }
        return Fail(code, position, "Wrong type of arguments to *.");

    case OP_DIVIDE:
        if (!BothReals(left, right))
            return Fail(code, position, "Wrong type of arguments to /.");
        // An exact test, so a tiny divisor still divides.
        if (right->real == 0.0)
            return Fail(code, position, "Division by 0.");
        left->real /= right->real;
        return true;

    case OP_DIV:
    {
        if (!BothReals(left, right))
            return Fail(code, position, "Wrong type of arguments to div.");
        // The divisor is converted before the zero test, so dividing by 0.4 with div reports a
        // division by 0 although / accepts it.
        int32_t divisor = Real_ToInt32(right->real);
        if (divisor == 0)
            return Fail(code, position, "Division by 0.");
        left->real = static_cast<double>(Int32_Div(Real_ToInt32(left->real), divisor));
        return true;
    }

    case OP_MOD:
    {
        if (!BothReals(left, right))
            return Fail(code, position, "Wrong type of arguments to mod.");
        // Unlike div, mod keeps fractions: 7.5 mod 2 gives 1.5. The result takes the sign of left,
        // so -7 mod 3 gives -1. A zero divisor would make fmod return NaN.
        if (right->real == 0.0)
            return Fail(code, position, "Modulo by 0.");
        // left - right * q, q the quotient truncated toward zero, in
        // exact arithmetic (as the VM takes it)
        left->real = std::fmod(left->real, right->real);
        return true;
    }

    case OP_BIT_OR:
    case OP_BIT_AND:
    case OP_BIT_XOR:
    {
        if (!BothReals(left, right))
            return Fail(code, position,
                        op == OP_BIT_OR    ? "Wrong type of arguments for |."
                        : op == OP_BIT_AND ? "Wrong type of arguments for &."
                                           : "Wrong type of arguments for ^.");
        // Rounded to 32-bit integers first: 6 and 3 give 7 for |, 2 for & and 5 for ^.
        int32_t a = Real_RoundToInt32(left->real), b = Real_RoundToInt32(right->real);
        int32_t r = op == OP_BIT_OR ? (a | b) : op == OP_BIT_AND ? (a & b) : (a ^ b);
        left->real = static_cast<double>(r);
        return true;
    }

    case OP_SHIFT_LEFT:
    case OP_SHIFT_RIGHT:
    {
        if (!BothReals(left, right))
            return Fail(code, position,
                        op == OP_SHIFT_LEFT ? "Wrong type of arguments for <<." : "Wrong type of arguments for >>.");
        // The shift goes through Int32_Shl and Int32_Shr because the plain C++ operators are
        // undefined for counts outside 0 to 31.
        int32_t a = Real_RoundToInt32(left->real), n = Real_RoundToInt32(right->real);
        left->real = static_cast<double>(op == OP_SHIFT_LEFT ? Int32_Shl(a, n) : Int32_Shr(a, n));
        return true;
    }

    default:
        return Fail(code, position, "Internal error: unknown binary operator.");
    }
}
