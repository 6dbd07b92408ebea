/*
 * Checks the numeric built-ins: rounding, trigonometry, aggregates, geometry, kind tests and
 * random numbers. Tables of cases feed parameterised fixtures that call a built-in by name through
 * CallArgs, then compare the Result and, for values and errors, the recorded message. Other tests
 * go to the function table, to pass arrays or to set a function's number form against its ordinary
 * body, or call the C++ helpers directly. The epsilon, the random seed and the pending error
 * outlive a call, so a test that changes the epsilon puts it back and one that needs a repeatable
 * sequence seeds first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "MathTestSupport.h"
#include "builtins/Builtins.h"
#include "builtins/Function_MathBodies.h"
#include "core/Operator/MathEpsilon.h"
#include "core/Random/Random.h"

using namespace mathtest;

namespace
{
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();
constexpr double kPi = 3.14159265358979323846;

struct RealCase
{
    const char* name;
    std::vector<double> args;
    double expected;
};

class RealResults : public GroupTest, public ::testing::WithParamInterface<RealCase>
{
};

TEST_P(RealResults, GiveTheDocumentedValue)
{
    // The arguments are stored as plain doubles and become Args here, which keeps this table to
    // real arguments. Texts need an ErrorCase or a test of their own.
    const RealCase& c = GetParam();
    std::vector<Arg> args(c.args.begin(), c.args.end());
    Result r = CallArgs(c.name, args);
    EXPECT_EQ(r.kind, VALUE_REAL);
    // NaN compares unequal to itself, so an expected NaN needs its own test.
    if (std::isnan(c.expected))
        EXPECT_TRUE(std::isnan(r.real)) << c.name << " gave " << r.real;
    else
        EXPECT_EQ(r.real, c.expected) << c.name;
    // Holds for the odd results too: ln of 0 gives minus infinity and ln of -1 gives NaN without
    // an error being reported.
    EXPECT_EQ(LastError(), "") << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Math, RealResults,
    ::testing::Values(
        // Rounding: halves to even, out of range gives the smallest 32-bit integer.
        RealCase{"round", {2.5}, 2}, RealCase{"round", {3.5}, 4}, RealCase{"round", {-2.5}, -2},
        RealCase{"round", {3e9}, -2147483648.0}, RealCase{"round", {kNaN}, -2147483648.0},
        RealCase{"floor", {-0.5}, -1}, RealCase{"floor", {3e9}, -2147483648.0}, RealCase{"ceil", {-0.5}, 0},
        RealCase{"ceil", {2.0000001}, 3}, RealCase{"ceil", {-3e9}, -2147483648.0},
        // abs works in single precision.
        RealCase{"abs", {-0.1}, 0.10000000149011612}, RealCase{"abs", {-3}, 3},
        RealCase{"sign", {-0.001}, -1}, RealCase{"sign", {0}, 0}, RealCase{"sign", {7}, 1},
        RealCase{"frac", {2.75}, 0.75}, RealCase{"frac", {-2.75}, -0.75}, RealCase{"sqr", {-3}, 9},
        RealCase{"sqrt", {16}, 4}, RealCase{"ln", {0}, -kInf}, RealCase{"ln", {-1}, kNaN},
        RealCase{"log2", {8}, 3}, RealCase{"log10", {1000}, 3}, RealCase{"logn", {2, 1024}, 10},
        RealCase{"power", {2, 10}, 1024}, RealCase{"exp", {0}, 1},
        RealCase{"degtorad", {180}, 3.1415927410125732}, RealCase{"radtodeg", {3.1415927410125732}, 180},
        // Trigonometry snaps tiny results to 0.
        RealCase{"sin", {kPi}, 0}, RealCase{"cos", {kPi / 2}, 0},
        RealCase{"sin", {kPi / 2}, 1}, RealCase{"arctan2", {1, 0}, static_cast<float>(kPi / 2)},
        RealCase{"arcsin", {1.00000001}, static_cast<float>(kPi / 2)}, RealCase{"arccos", {1}, 0},
        // Aggregates.
        RealCase{"min", {}, 0}, RealCase{"min", {2, 1, 1}, 1}, RealCase{"max", {2, 5, 5, -1}, 5},
        RealCase{"min3", {3, -2, 7}, -2}, RealCase{"max3", {3, -2, 7}, 7},
        RealCase{"mean", {1, 2}, 1.5}, RealCase{"mean", {}, 0},
        RealCase{"median", {1, 2, 3, 4}, 3}, RealCase{"median", {5}, 5}, RealCase{"median", {9, 1, 5}, 5},
        RealCase{"median", {}, 0}, RealCase{"median", {kNaN, 2, 1}, 1},
        RealCase{"clamp", {5, 10, 0}, 0}, RealCase{"clamp", {5, 0, 10}, 5}, RealCase{"clamp", {-5, 0, 10}, 0},
        RealCase{"lerp", {0, 10, 0.25}, 2.5}, RealCase{"lerp", {0, 10}, 0}, RealCase{"choose", {}, 0},
        // Geometry in single precision.
        RealCase{"point_distance", {0, 0, 3, 4}, 5}, RealCase{"point_distance_3d", {1, 1, 1, 3, 3, 2}, 3},
        RealCase{"point_direction", {0, 0, 1, 1}, 315}, RealCase{"point_direction", {0, 0, 0, 5}, 270},
        RealCase{"point_direction", {0, 0, 0, -5}, 90}, RealCase{"point_direction", {3, 3, 3, 3}, 0},
        RealCase{"point_direction", {0, 0, -4, 0}, 180}, RealCase{"point_direction", {0, 0, 4, 0}, 0},
        RealCase{"lengthdir_x", {10, 90}, 0}, RealCase{"lengthdir_y", {10, 90}, -10},
        RealCase{"lengthdir_x", {10, 180}, -10}, RealCase{"lengthdir_y", {10, 270}, 10},
        RealCase{"dot_product", {1, 2, 3, 4}, 11}, RealCase{"dot_product_3d", {1, 2, 3, 4, 5, 6}, 32},
        RealCase{"dot_product_normalised", {2, 0, 0, 5}, 0}, RealCase{"dot_product_normalised", {3, 0, -7, 0}, -1},
        RealCase{"dot_product_3d_normalised", {0, 0, 2, 0, 0, 9}, 1},
        RealCase{"dot_product_normalised", {0, 0, 1, 0}, kNaN},
        // Kinds.
        RealCase{"is_real", {1}, 1}, RealCase{"is_string", {1}, 0}, RealCase{"is_array", {1}, 0},
        RealCase{"array_length_1d", {3}, 0}, RealCase{"array_height_2d", {3}, 0}));

TEST_F(GroupTest, KindTestsTellTextsFromReals)
{
    EXPECT_EQ(CallArgs("is_string", {"a"}).real, 1);
    EXPECT_EQ(CallArgs("is_real", {"a"}).real, 0);
}

TEST_F(GroupTest, ArrayLengthsReadRowsAndRowCount)
{
    SValue a = SValue_MakeReal(0);
    SValue five = SValue_MakeReal(5);
    SValue_SetArrayElement(&a, &five, 2);                       // row 0 length 3
    SValue_SetArrayElement(&a, &five, 1 * ARRAY_ROW_STRIDE + 6);  // row 1 length 7
    // Calls the table entry directly, since the arguments here are ready-made SValues, one of them
    // an array. The result starts as the real 0.
    auto call = [&](const char* name, std::vector<SValue> args) {
        SValue r = SValue_MakeReal(0);
        Code_Function_Entry(builtinstest::IdOf(name))
            ->function(&r, nullptr, nullptr, static_cast<int32_t>(args.size()), args.data());
        return SValue_AsReal(&r);
    };
    EXPECT_EQ(call("is_array", {a}), 1);
    EXPECT_EQ(call("array_length_1d", {a}), 3);
    EXPECT_EQ(call("array_height_2d", {a}), 2);
    EXPECT_EQ(call("array_length_2d", {a, SValue_MakeReal(1.9)}), 7);  // the row is truncated
    // A row below 0, a row past the last one and a missing row argument all give 0.
    EXPECT_EQ(call("array_length_2d", {a, SValue_MakeReal(-1)}), 0);
    EXPECT_EQ(call("array_length_2d", {a, SValue_MakeReal(2)}), 0);
    EXPECT_EQ(call("array_length_2d", {a}), 0);
    SValue_Free(&a);
}

// ---- errors ----

struct ErrorCase
{
    const char* name;
    std::vector<Arg> args;
    // A part of the message, looked up with find, so the report may carry more text around it.
    const char* text;
};

class ErrorResults : public GroupTest, public ::testing::WithParamInterface<ErrorCase>
{
};

// These errors are the mild kind: the call still gives the real 0 and the report must not contain
// FATAL. An epsilon out of range, tested further down, is the fatal kind.
TEST_P(ErrorResults, ReportAndGiveZero)
{
    const ErrorCase& c = GetParam();
    Result r = CallArgs(c.name, c.args);
    EXPECT_EQ(r.kind, VALUE_REAL);
    EXPECT_EQ(r.real, 0);
    EXPECT_NE(LastError().find(c.text), std::string::npos) << LastError();
    EXPECT_EQ(LastError().find("FATAL"), std::string::npos);
}

// min3 and max3 report under the names min() and max(). A text is refused in first, middle or last
// place. NaN is outside the range of arcsin, so it is an error there and not a NaN result.
INSTANTIATE_TEST_SUITE_P(
    Math, ErrorResults,
    ::testing::Values(ErrorCase{"sqrt", {-1}, "Cannot apply sqrt to negative number."},
                      ErrorCase{"arcsin", {2}, "Error in function arcsin()."},
                      ErrorCase{"arccos", {-1.5}, "Error in function arccos()."},
                      ErrorCase{"arcsin", {kNaN}, "Error in function arcsin()."},
                      ErrorCase{"min", {1, "a"}, "Error min(): illegal argument; strings not permitted"},
                      ErrorCase{"min3", {"a", 1, 2}, "Error min(): illegal argument; strings not permitted"},
                      ErrorCase{"max", {"b", 9}, "Error max(): illegal argument; strings not permitted"},
                      ErrorCase{"max3", {1, 2, "c"}, "Error max(): illegal argument; strings not permitted"}));

TEST_F(GroupTest, EpsilonTakesZeroUpToBelowOneAndElseIsFatal)
{
    // Math_Epsilon is global. The checks up to the restore are EXPECTs, so a failed one does not
    // leave the test before the old value is back.
    double saved = Math_Epsilon;
    EXPECT_EQ(CallArgs("math_set_epsilon", {0}).real, 0);
    EXPECT_EQ(Math_Epsilon, 0);
    CallArgs("math_set_epsilon", {0.5});
    EXPECT_EQ(Math_Epsilon, 0.5);
    CallArgs("math_set_epsilon", {"0.1"});  // a text: nothing happens
    EXPECT_EQ(Math_Epsilon, 0.5);
    EXPECT_EQ(LastError(), "");
    // The upper limit is excluded: 1 is reported as fatal and the 0.5 set before stays.
    CallArgs("math_set_epsilon", {1});
    EXPECT_EQ(Math_Epsilon, 0.5);
    EXPECT_NE(LastError().find("FATAL"), std::string::npos);
    EXPECT_NE(LastError().find("math_set_epsilon :: value should be between 0 and 1"), std::string::npos);
    Math_Epsilon = saved;
}

// ---- random numbers ----

TEST_F(GroupTest, SeedRepeatsTheSequence)
{
    // Draws 80 values from four functions in turn. The two runs match only if each function takes
    // the same numbers from the generator both times.
    auto run = [] {
        std::vector<double> out;
        for (int i = 0; i < 20; ++i)
        {
            out.push_back(CallArgs("random", {10}).real);
            out.push_back(CallArgs("irandom", {1000}).real);
            out.push_back(CallArgs("choose", {1, 2, 3, 4, 5}).real);
            out.push_back(CallArgs("irandom_range", {-50, 50}).real);
        }
        return out;
    };
    CallArgs("random_set_seed", {1234});
    std::vector<double> first = run();
    // Read after the 80 draws: the seed reported is the one that was set, not the generator's
    // current state.
    EXPECT_EQ(CallArgs("random_get_seed", {}).real, 1234);
    CallArgs("random_set_seed", {1234});
    EXPECT_EQ(run(), first);
}

TEST_F(GroupTest, SeedReadsBackUnsigned)
{
    CallArgs("random_set_seed", {-1});
    EXPECT_EQ(CallArgs("random_get_seed", {}).real, 4294967295.0);
    // Only the low 32 bits count: 2^32 + 7 reads back as 7, just as -1 reads back as 4294967295.
    CallArgs("random_set_seed", {4294967296.0 + 7});
    EXPECT_EQ(CallArgs("random_get_seed", {}).real, 7);
    double seed = CallArgs("randomize", {}).real;
    // randomize's result is read as a signed 32-bit number and random_get_seed's as unsigned. The
    // cast goes through int32_t because converting a negative double straight to uint32_t is
    // undefined.
    EXPECT_EQ(static_cast<uint32_t>(static_cast<int32_t>(seed)), CallArgs("random_get_seed", {}).real);
}

struct RangeCase
{
    const char* name;
    std::vector<double> args;
    // The exact set of results: a value that does not turn up fails the test just as a stray one
    // does.
    std::set<double> covers;
};

class RandomRanges : public GroupTest, public ::testing::WithParamInterface<RangeCase>
{
};

TEST_P(RandomRanges, CoverExactlyTheirValues)
{
    const RangeCase& c = GetParam();
    // A fixed seed makes the outcome the same on every run. With at most six values, 2000 draws
    // leave practically no chance of missing one.
    CallArgs("random_set_seed", {99});
    std::set<double> seen;
    for (int i = 0; i < 2000; ++i)
    {
        std::vector<Arg> args(c.args.begin(), c.args.end());
        seen.insert(CallArgs(c.name, args).real);
    }
    EXPECT_EQ(seen, c.covers) << c.name;
}

// irandom includes its limit, so 5 gives six values, and a negative limit counts down from 0.
// irandom_range takes its bounds in either order. With a fractional bound, 1.5 to 3 gives 1 and 2
// but not 3.
INSTANTIATE_TEST_SUITE_P(Math, RandomRanges,
                         ::testing::Values(RangeCase{"irandom", {0}, {0}},
                                           RangeCase{"irandom", {5}, {0, 1, 2, 3, 4, 5}},
                                           RangeCase{"irandom", {-3}, {-3, -2, -1, 0}},
                                           RangeCase{"irandom_range", {3, 1}, {1, 2, 3}},
                                           RangeCase{"irandom_range", {1.5, 3}, {1, 2}},
                                           RangeCase{"choose", {7, 8}, {7, 8}}));

TEST_F(GroupTest, RealRandomsStayInTheirRange)
{
    for (int i = 0; i < 1000; ++i)
    {
        // A negative limit mirrors the range: 0 can occur and -4 cannot.
        double r = CallArgs("random", {-4}).real;
        EXPECT_TRUE(r <= 0 && r > -4) << r;
        // The bounds are given in the wrong order on purpose; the result still includes the lower
        // one and excludes the upper.
        double q = CallArgs("random_range", {5, 2}).real;
        EXPECT_TRUE(q >= 2 && q < 5) << q;
    }
}

TEST_F(GroupTest, ChooseCopiesTextsAsWell)
{
    int texts = 0;
    for (int i = 0; i < 400; ++i)
    {
        Result r = CallArgs("choose", {"word", 2});
        if (r.kind == VALUE_STRING)
        {
            EXPECT_EQ(r.text, "word");
            ++texts;
        }
        else
            EXPECT_EQ(r.real, 2);
    }
    // With even odds about 200 of the 400 draws are texts, with a standard deviation of 10. The
    // limits lie eight deviations away, so this holds without setting a seed.
    EXPECT_GT(texts, 120);
    EXPECT_LT(texts, 280);
}

TEST(MathHelpers, IRandomCarriesTheSignAndSurvivesTheSmallestNumber)
{
    Random_Seed(5);
    for (int i = 0; i < 200; ++i)
    {
        // The limit itself is excluded here, so -10 gives -9 to 0, unlike the built-in irandom,
        // which includes it.
        int64_t v = Math_IRandom64(-10);
        EXPECT_TRUE(v <= 0 && v > -10) << v;
    }
    // INT64_MIN has no positive counterpart in int64_t, so code that simply negates the limit
    // would overflow. The result must still not be positive.
    int64_t extreme = Math_IRandom64(INT64_MIN);
    EXPECT_LE(extreme, 0);
}

TEST(MathHelpers, LengthDirSnapsOnlyJustPastAnInteger)
{
    // In single precision 10 * cos(120) lies a hair past -5, 10 * cos(60) a hair short of 5.
    EXPECT_EQ(Math_LengthDirX(10, 120), -5.0f);
    // The value just short of 5 must stay as it is. The two bounds show that it was not snapped,
    // yet is 5 but for rounding.
    EXPECT_LT(Math_LengthDirX(10, 60), 5.0f);
    EXPECT_GT(Math_LengthDirX(10, 60), 4.9999f);
    EXPECT_EQ(Math_LengthDirX(7, 90), 0.0f);
}

// What the VM calls when every argument is a real: the form gives the body's
// real to the bit, or declines, and then the body reports the error.
TEST_F(GroupTest, MathNumberFormsGiveTheBodysRealOrLeaveTheErrorToIt)
{
    // One argument list for a function's number form. declines marks input on which the form must
    // return false and leave the report to the body.
    struct SFormCase
    {
        const char* name;
        std::vector<double> args;
        bool declines = false;
    };
    // big does not fit 32 bits. tiny turns to 0 in single precision, so it shows whether a sign
    // test is made on the double. negZero equals 0 but differs in its sign bit, and sqrt accepts
    // it because -0.0 < 0 is false.
    const double big = 3e9, tiny = 1e-300, negZero = -0.0;
    // The inputs sit where two implementations drift apart: halves, NaN in either position of min
    // and max, signed zeros, swapped clamp bounds and overflow. exp(710) and sqr(1e200) exceed
    // double, while a distance of 1e20 exceeds float once squared.
    const SFormCase cases[] = {
        {"abs", {-0.1}}, {"abs", {negZero}}, {"abs", {kNaN}}, {"abs", {-kInf}},
        {"round", {2.5}}, {"round", {-2.5}}, {"round", {big}}, {"round", {kNaN}},
        {"floor", {-0.5}}, {"floor", {big}}, {"ceil", {-0.5}}, {"ceil", {-big}},
        {"sign", {-tiny}}, {"sign", {negZero}}, {"sign", {kNaN}}, {"sign", {7}},
        {"frac", {-2.75}}, {"frac", {kInf}}, {"sqr", {-3}}, {"sqr", {1e200}},
        {"sqrt", {16}}, {"sqrt", {negZero}}, {"sqrt", {kNaN}}, {"sqrt", {-1}, true}, {"sqrt", {-tiny}, true},
        {"exp", {710}}, {"ln", {0}}, {"ln", {-1}}, {"log2", {8}}, {"log10", {1e-5}},
        {"logn", {2, 1024}}, {"logn", {1, 5}}, {"power", {2, 0.5}}, {"power", {-8, 1.0 / 3}},
        {"degtorad", {180}}, {"radtodeg", {-kPi}},
        {"sin", {kPi}}, {"sin", {1e10}}, {"cos", {kPi / 2}}, {"tan", {1}}, {"tan", {kNaN}},
        {"arcsin", {1}}, {"arcsin", {-0.5}}, {"arcsin", {1.0000001}, true}, {"arcsin", {kNaN}, true},
        {"arccos", {-1}}, {"arccos", {0.25}}, {"arccos", {-2}, true}, {"arccos", {kInf}, true},
        {"arctan", {kInf}}, {"arctan2", {1, -1}}, {"arctan2", {0, negZero}},
        {"min", {1, 2}}, {"min", {2, 1}}, {"min", {kNaN, 1}}, {"min", {1, kNaN}}, {"min", {negZero, 0}},
        {"max", {1, 2}}, {"max", {kNaN, 1}}, {"max", {1, kNaN}}, {"max", {0, negZero}},
        {"min3", {3, 1, 2}}, {"min3", {1, kNaN, 0}}, {"min3", {2, 2, 1}},
        {"max3", {3, 1, 2}}, {"max3", {1, kNaN, 5}}, {"max3", {0, negZero, negZero}},
        {"clamp", {5, 0, 3}}, {"clamp", {-5, 0, 3}}, {"clamp", {kNaN, 0, 3}}, {"clamp", {2, 3, 0}},
        {"lerp", {10, 20, 0.25}}, {"lerp", {10, 20, -1}}, {"lerp", {kInf, 0, 0.5}},
        {"point_distance", {0, 0, 3, 4}}, {"point_distance", {0.1, 0.2, 0.3, 0.4}}, {"point_distance", {0, 0, 1e20, 0}},
        {"point_distance", {kNaN, 0, 0, 0}},
        {"point_direction", {0, 0, 1, 1}}, {"point_direction", {0, 0, 0, -1}}, {"point_direction", {0, 0, 0, 1}},
        {"point_direction", {5, 5, 5, 5}}, {"point_direction", {0, 0, -1, 0}}, {"point_direction", {0, 0, 1, -0.0001}},
        {"lengthdir_x", {10, 120}}, {"lengthdir_x", {10, 60}}, {"lengthdir_x", {7, 90}}, {"lengthdir_x", {1, kNaN}},
        {"lengthdir_y", {10, 30}}, {"lengthdir_y", {-3, 270}}, {"lengthdir_y", {5, 1e9}},
        {"point_distance_3d", {0, 0, 0, 1, 2, 2}}, {"point_distance_3d", {1, 1, 1, 1, 1, 1}},
        {"dot_product", {1, 2, 3, 4}}, {"dot_product", {1e308, 0, 10, 0}},
        {"dot_product_normalised", {3, 4, 4, 3}}, {"dot_product_normalised", {0, 0, 1, 1}},
        {"dot_product_3d", {1, 2, 3, 4, 5, 6}}, {"dot_product_3d_normalised", {1, 0, 0, 0, 1, 0}},
        {"dot_product_3d_normalised", {1, 2, 2, 2, 1, 2}},
    };
    std::set<std::string> covered;
    for (const SFormCase& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.name << " of " << ::testing::PrintToString(c.args));
        const SBuiltinFunction* entry = Code_Function_Entry(builtinstest::IdOf(c.name));
        ASSERT_NE(entry, nullptr);
        ASSERT_NE(entry->number, nullptr);
        // The form gets a bare pointer and no count, so the lengths must agree before it reads
        // c.args.
        ASSERT_EQ(entry->numberCount, static_cast<int32_t>(c.args.size()));
        covered.insert(c.name);
        // Drops anything left pending, so that the message taken after the body's call belongs to
        // this case.
        Code_Error_Reset();
        std::vector<Arg> args(c.args.begin(), c.args.end());
        Result body = CallArgs(c.name, args);
        // Taking the message also clears it; the check after the form's call relies on that to
        // show that the form itself reports nothing.
        std::string bodyError = TakeErrorMessage();
        // No case has this result, so a form that answers without writing out is caught by the
        // comparison.
        double out = -12345;
        bool answered = entry->number(&out, c.args.data());
        EXPECT_EQ(TakeErrorMessage(), "");
        EXPECT_EQ(answered, !c.declines);
        if (answered)
        {
            EXPECT_EQ(bodyError, "");
            EXPECT_EQ(body.kind, VALUE_REAL);
            if (std::isnan(body.real))
                EXPECT_TRUE(std::isnan(out)) << out;
            else
                EXPECT_EQ(std::signbit(out), std::signbit(body.real)) << out << " and " << body.real;
            if (!std::isnan(body.real))
                EXPECT_EQ(out, body.real);
        }
        else
        {
            // When the form declines, the body must really have something to report and must give
            // 0.
            EXPECT_NE(bodyError, "");
            EXPECT_EQ(body.real, 0);
        }
    }
    // The reverse check: an entry with a number form must have a case above, or this fails. A new
    // form therefore needs a line in the table. Names that begin with ds_ are exempt.
    for (int32_t id = 0; id < Code_Function_Count(); ++id)
    {
        const SBuiltinFunction* entry = Code_Function_Entry(id);
        if (entry->number != nullptr && std::string(entry->name).rfind("ds_", 0) != 0)
            EXPECT_TRUE(covered.count(entry->name)) << entry->name << " has a number form and no case";
    }
}

TEST(CompiledEntries, AbsInDoublePrecisionAndDivTruncates)
{
    // Exact in double, where the abs built-in gives 0.10000000149011612 for the same input.
    EXPECT_EQ(Compiled_Abs(-0.1), 0.1);
    EXPECT_EQ(Compiled_Abs(2), 2);
    // Both operands lose their fraction first: 7.9 and 2.1 become 7 and 2, and 7 / 2 gives 3. The
    // quotient is cut toward zero, so -7 / 2 is -3 and not -4.
    EXPECT_EQ(Compiled_Div(7.9, 2.1), 3);
    EXPECT_EQ(Compiled_Div(-7, 2), -3);
    EXPECT_EQ(Compiled_Div(5, 0.5), 0);  // the divisor truncates to 0
    // Seeded so that the single draw below is the same on every run.
    Random_Seed(3);
    double r = Compiled_Random(2);
    EXPECT_TRUE(r >= 0 && r < 2);
}
}  // namespace
