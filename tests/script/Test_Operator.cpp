/*
 * Runs the script language's binary and unary operators over tables of operands and compares each
 * outcome with an expected value or an expected error message. A table row describes its operands
 * in plain form; Make turns them into SValues, the operator writes its result over the left one,
 * and Check or the unary loop compares it. Errors reach the tests through a sink that the fixture
 * installs and removes again, and the fixture also compares the count of memory blocks before and
 * after. The last test uses no fixture, so its errors go to a code object instead of the sink.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/Memory/MemoryManager.h"
#include "script/Operator/Code_Operator.h"

namespace
{
std::vector<std::string> g_Errors;
std::vector<int32_t> g_Positions;

// The sink is a plain function with no context pointer, so it reports through the two globals
// above. It pushes to both in step, and the message is copied into a std::string, so the tests
// don't depend on how long the caller keeps its text.
void CollectError(CCode*, int32_t position, const char* message)
{
    g_Errors.push_back(message);
    g_Positions.push_back(position);
}

// One operand: a real, a text (null = the null text) or an array.
struct Operand
{
    char kind;  // 'r', 's', 'a'
    double real;
    const char* text;
};
Operand R(double r) { return {'r', r, nullptr}; }
Operand S(const char* t) { return {'s', 0, t}; }
Operand A() { return {'a', 0, nullptr}; }

// Builds a new value for the operand; the caller releases it with SValue_Free.
SValue Make(const Operand& o)
{
    switch (o.kind)
    {
    case 's':
        return SValue_MakeString(o.text);
    case 'a':
    {
        // Starts as a real 0 and receives the real 1 as element 0, which makes it the array
        // operand of the cases that must be refused.
        SValue a = SValue_MakeReal(0);
        SValue one = SValue_MakeReal(1);
        SValue_SetArrayElement(&a, &one, 0);
        return a;
    }
    default:
        return SValue_MakeReal(o.real);
    }
}

struct BinaryCase
{
    int32_t op;
    Operand left;
    Operand right;
    Operand result;       // ignored when error is set
    const char* error;    // expected message, or null
};

class OperatorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_Errors.clear();
        g_Positions.clear();
        // The sink is global, so the previous one is kept for TearDown to put back; otherwise
        // later tests such as OperatorCompileError would still report here.
        m_Previous = Code_Operator_SetErrorSink(CollectError);
        m_Blocks = MemoryManager::BlocksInUse();
    }
    void TearDown() override
    {
        Code_Operator_SetErrorSink(m_Previous);
        EXPECT_EQ(MemoryManager::BlocksInUse(), m_Blocks) << "blocks leaked";
    }

    // Runs one row at the fixed position 17. With an expected error, the call must return false,
    // report once and leave the left value alone; otherwise it must return true, report nothing
    // and leave the result in the left value.
    void Check(const BinaryCase& c)
    {
        SCOPED_TRACE(::testing::Message() << "op " << c.op);
        // SetUp runs once for a whole table, so messages are cleared for each row, and the size
        // check below counts this row's errors alone.
        g_Errors.clear();
        SValue left = Make(c.left);
        SValue right = Make(c.right);
        SValue before = SValue_MakeReal(0);
        // The operator works in place on the left value, so a copy taken before the call is the
        // only record of what it held.
        SValue_Copy(&before, &left);
        bool ok = Code_Operator_Binary(nullptr, 17, c.op, &left, &right);
        if (c.error)
        {
            EXPECT_FALSE(ok);
            // Fatal on purpose, because the next lines index the first entry.
            ASSERT_EQ(g_Errors.size(), 1u);
            EXPECT_EQ(g_Errors[0], c.error);
            EXPECT_EQ(g_Positions[0], 17);
            // The left value is left as it was.
            EXPECT_EQ(left.kind, before.kind);
            // Reals and texts are compared by content; for an array only the kind is checked.
            if (left.kind == VALUE_REAL)
            {
                EXPECT_EQ(left.real, before.real);
            }
            if (left.kind == VALUE_STRING)
            {
                EXPECT_STREQ(SValue_AsText(&left), SValue_AsText(&before));
            }
        }
        else
        {
            EXPECT_TRUE(ok);
            // The streamed g_Errors[0] is evaluated only when the check fails, which means the
            // vector has an entry.
            EXPECT_TRUE(g_Errors.empty()) << g_Errors[0];
            if (c.result.kind == 's')
            {
                EXPECT_EQ(left.kind, VALUE_STRING);
                // A null expected text demands a null pointer, not just an empty text: "" + ""
                // must give the null text, as must 0 * "ab".
                if (c.result.text)
                    EXPECT_STREQ(SValue_AsText(&left), c.result.text);
                else
                    EXPECT_EQ(left.str, nullptr);
            }
            else
            {
                EXPECT_EQ(left.kind, VALUE_REAL);
                // NaN is unequal to itself, so an expected NaN needs its own test.
                if (std::isnan(c.result.real))
                    EXPECT_TRUE(std::isnan(left.real));
                else
                    EXPECT_EQ(left.real, c.result.real);
            }
        }
        SValue_Free(&before);
        SValue_Free(&left);
        SValue_Free(&right);
    }

private:
    OperatorErrorProc m_Previous = nullptr;
    int64_t m_Blocks = 0;
};
}  // namespace

TEST_F(OperatorTest, Arithmetic)
{
    // The div rows need both operands cut to whole numbers first: 7.9 div 2.9 is 7 div 2 = 3,
    // while 7 div 0.5 becomes a division by 0. The mod rows keep the fraction, 7.5 mod 2 = 1.5,
    // and take the sign of the left operand, -7 mod 3 = -1. Repeating a text works only with the
    // number on the left.
    const BinaryCase cases[] = {
        {OP_PLUS, R(1), R(2.5), R(3.5), nullptr},
        {OP_PLUS, S("ab"), S("cd"), S("abcd"), nullptr},
        {OP_PLUS, S(nullptr), S("cd"), S("cd"), nullptr},
        {OP_PLUS, S(""), S(""), S(nullptr), nullptr},
        {OP_PLUS, S("a"), R(1), {}, "Wrong type of arguments to +."},
        {OP_PLUS, A(), A(), {}, "Wrong type of arguments to +."},
        {OP_MINUS, R(1), R(2.5), R(-1.5), nullptr},
        {OP_MINUS, S("a"), S("b"), {}, "Wrong type of arguments to -."},
        {OP_TIMES, R(3), R(2.5), R(7.5), nullptr},
        {OP_TIMES, R(3), S("ab"), S("ababab"), nullptr},
        {OP_TIMES, R(2.5), S("ab"), S("abab"), nullptr},  // nearest, halves to even
        {OP_TIMES, R(0), S("ab"), S(nullptr), nullptr},
        {OP_TIMES, R(-4), S("ab"), S(nullptr), nullptr},
        {OP_TIMES, S("ab"), R(3), {}, "Wrong type of arguments to *."},
        {OP_DIVIDE, R(7), R(2), R(3.5), nullptr},
        {OP_DIVIDE, R(7), R(0), {}, "Division by 0."},
        {OP_DIVIDE, R(7), R(-0.0), {}, "Division by 0."},
        {OP_DIVIDE, R(7), S("x"), {}, "Wrong type of arguments to /."},
        {OP_DIV, R(7), R(2), R(3), nullptr},
        {OP_DIV, R(-7), R(2), R(-3), nullptr},
        {OP_DIV, R(7.9), R(2.9), R(3), nullptr},
        {OP_DIV, R(7), R(0.5), {}, "Division by 0."},
        {OP_DIV, R(-2147483648.0), R(-1), R(-2147483648.0), nullptr},
        {OP_DIV, R(1), S("x"), {}, "Wrong type of arguments to div."},
        {OP_MOD, R(7), R(3), R(1), nullptr},
        {OP_MOD, R(-7), R(3), R(-1), nullptr},
        {OP_MOD, R(7.5), R(2), R(1.5), nullptr},
        {OP_MOD, R(7), R(-3), R(1), nullptr},
        {OP_MOD, R(7), R(0), {}, "Modulo by 0."},
        {OP_MOD, S("7"), R(2), {}, "Wrong type of arguments to mod."},
    };
    for (const BinaryCase& c : cases)
        Check(c);
}

TEST_F(OperatorTest, LogicalAndBitwise)
{
    // For the logical operators a real counts as true from 0.5 upwards, so -1 is false. The
    // bitwise ones round to the nearest integer, halves to even: 4 | 1.5 is 4 | 2 = 6. Shift
    // counts wrap at 32, so 1 << 33 equals 1 << 1 = 2, and a right shift keeps the sign.
    const BinaryCase cases[] = {
        {OP_AND, R(0.5), R(0.49), R(0), nullptr},
        {OP_AND, R(0.5), R(1), R(1), nullptr},
        {OP_OR, R(0.49), R(0.5), R(1), nullptr},
        {OP_OR, R(0), R(-1), R(0), nullptr},
        {OP_XOR, R(1), R(1), R(0), nullptr},
        {OP_XOR, R(1), R(0), R(1), nullptr},
        {OP_AND, S("a"), R(1), {}, "Wrong type of arguments for &&."},
        {OP_OR, R(1), S("a"), {}, "Wrong type of arguments for ||."},
        {OP_XOR, S("a"), R(1), {}, "Wrong type of arguments for ^^."},
        {OP_BIT_AND, R(2.5), R(3), R(2), nullptr},
        {OP_BIT_OR, R(4), R(1.5), R(6), nullptr},
        {OP_BIT_XOR, R(5), R(1), R(4), nullptr},
        {OP_BIT_OR, S("a"), R(1), {}, "Wrong type of arguments for |."},
        {OP_BIT_AND, R(1), A(), {}, "Wrong type of arguments for &."},
        {OP_BIT_XOR, S("a"), S("b"), {}, "Wrong type of arguments for ^."},
        {OP_SHIFT_LEFT, R(1), R(33), R(2), nullptr},
        {OP_SHIFT_LEFT, R(1), R(31), R(-2147483648.0), nullptr},
        {OP_SHIFT_RIGHT, R(-8), R(1), R(-4), nullptr},
        {OP_SHIFT_RIGHT, R(-8), R(33), R(-4), nullptr},
        {OP_SHIFT_LEFT, R(1e10), R(0), R(-2147483648.0), nullptr},
        {OP_SHIFT_LEFT, S("a"), R(1), {}, "Wrong type of arguments for <<."},
        {OP_SHIFT_RIGHT, R(1), S("a"), {}, "Wrong type of arguments for >>."},
    };
    for (const BinaryCase& c : cases)
        Check(c);
}

TEST_F(OperatorTest, Comparisons)
{
    const double nan = std::nan("");
    // The epsilon applies to the ordering operators too: 2 and 2.000001 differ by 1e-06, so the
    // pair is equal, not less, and still greater or equal. A difference of 1e-04, as in 2 and
    // 2.0001, is beyond it.
    const BinaryCase cases[] = {
        {OP_LESS, S("abc"), S("abd"), R(1), nullptr},
        {OP_GREATER, S("abc"), S("abd"), R(0), nullptr},
        {OP_LESS, S("\xC5\x82"), S("z"), R(0), nullptr},  // bytes compare unsigned
        {OP_EQUAL, S(nullptr), S(""), R(1), nullptr},
        {OP_ASSIGN_EQUAL, R(2), R(2), R(1), nullptr},
        {OP_NOT_EQUAL, R(2), R(2), R(0), nullptr},
        {OP_LESS_EQUAL, R(2), R(2), R(1), nullptr},
        {OP_GREATER_EQUAL, R(1), R(2), R(0), nullptr},
        {OP_EQUAL, R(nan), R(nan), R(0), nullptr},
        // As on the VM: a NaN difference is neither equal nor unequal.
        {OP_NOT_EQUAL, R(nan), R(1), R(0), nullptr},
        // Reals within the epsilon (1e-05) are equal.
        {OP_EQUAL, R(2), R(2.000001), R(1), nullptr},
        {OP_LESS, R(2), R(2.000001), R(0), nullptr},
        {OP_GREATER_EQUAL, R(2), R(2.000001), R(1), nullptr},
        {OP_NOT_EQUAL, R(2), R(2.0001), R(1), nullptr},
        {OP_EQUAL, S("1"), R(1), {}, "Cannot compare arguments."},
        {OP_LESS, R(1), A(), {}, "Cannot compare arguments."},
    };
    for (const BinaryCase& c : cases)
        Check(c);
}

TEST_F(OperatorTest, UnknownBinaryOperators)
{
    // OP_NOT and OP_BIT_NOT exist as unary operators but must be unknown here. Both operands are
    // reals, so a type error can't hide the operator error.
    for (int32_t op : {0, 100, 102, 200, OP_NOT, OP_BIT_NOT, 223, -1})
        Check({op, R(1), R(2), {}, "Internal error: unknown binary operator."});
}

TEST_F(OperatorTest, Unary)
{
    // A plain double is enough for the result, since each successful unary row yields a real. The
    // result of a row with an error isn't compared.
    struct Case
    {
        int32_t op;
        Operand value;
        double result;
        const char* error;
    };
    const Case cases[] = {
        {OP_NOT, R(0.49), 1, nullptr},
        {OP_NOT, R(0.5), 0, nullptr},
        {OP_PLUS, R(-3), -3, nullptr},
        {OP_MINUS, R(3), -3, nullptr},
        {OP_BIT_NOT, R(2.5), -3, nullptr},
        {OP_BIT_NOT, R(0), -1, nullptr},
        {OP_MINUS, S("a"), 0, "Wrong type of arguments to unary operator."},
        {OP_NOT, A(), 0, "Wrong type of arguments to unary operator."},
        {OP_TIMES, R(1), 0, "Internal error: unknown unary operator."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.op);
        g_Errors.clear();
        SValue v = Make(c.value);
        bool ok = Code_Operator_Unary(nullptr, 3, c.op, &v);
        // The returned flag must agree with the row: true exactly when no message is expected. For
        // example, ~2.5 succeeds by rounding to 2 and giving -3.
        EXPECT_EQ(ok, c.error == nullptr);
        if (c.error)
        {
            ASSERT_EQ(g_Errors.size(), 1u);
            EXPECT_EQ(g_Errors[0], c.error);
        }
        else
            EXPECT_EQ(v.real, c.result);
        SValue_Free(&v);
    }
}

#include "core/Error/Code_Error.h"
#include "script/Code/CCode.h"

// Without a sink a misuse becomes the code object's compile error, and only
// the first one of a compilation stays.
TEST(OperatorCompileError, RecordedOnTheCodeObject)
{
    // The compile error is global state, so it is cleared here as well as at the end; an error
    // left by an earlier test would otherwise count as the first one.
    Code_Error_Reset();
    CCode code("7 / 0 + (1 mod 0)", true);
    SValue left = SValue_MakeReal(7), zero = SValue_MakeReal(0);
    // The positions 2 and 11 are the zero-based places of "/" and "mod" in the source text above.
    EXPECT_FALSE(Code_Operator_Binary(&code, 2, OP_DIVIDE, &left, &zero));
    EXPECT_FALSE(Code_Operator_Binary(&code, 11, OP_MOD, &left, &zero));
    // Both calls failed, so the left value is still the 7 that the second call also started from.
    EXPECT_EQ(left.real, 7);
    ASSERT_TRUE(g_CompileErrorOccurred);
    ASSERT_NE(g_pCompileErrorText, nullptr);
    std::string text = g_pCompileErrorText;
    EXPECT_NE(text.find("Division by 0."), std::string::npos) << text;
    EXPECT_EQ(text.find("Modulo by 0."), std::string::npos) << text;
    Code_Error_Reset();
}
