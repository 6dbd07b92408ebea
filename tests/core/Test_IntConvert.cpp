/*
 * Pins down integer results that plain C++ leaves undefined or that depend on rounding: conversion
 * from real numbers, division by zero, oversized shifts and overflow. Each row or call stands
 * alone, with no state between them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/Operator/IntConvert.h"

TEST(IntConvert, RealToInt)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        double r;
        int32_t truncated;
        int32_t rounded;
    };
    // Rounding takes halves to the even neighbour: 2.5 gives 2, 3.5 gives 4. Results outside 32
    // bits, NaN and infinity give INT32_MIN. So 2147483647.9 truncates to a valid number but
    // rounds to 2147483648, which does not fit.
    const Case cases[] = {
        {2.5, 2, 2},          {3.5, 3, 4},           {-2.5, -2, -2},        {-0.7, 0, -1},
        {2147483647.9, 2147483647, INT32_MIN}, {-2147483648.9, INT32_MIN, INT32_MIN},
        {3e9, INT32_MIN, INT32_MIN},   {-3e9, INT32_MIN, INT32_MIN}, {nan, INT32_MIN, INT32_MIN},
        {inf, INT32_MIN, INT32_MIN},
        // whole numbers at the ends of the range
        {7.0, 7, 7},          {-0.0, 0, 0},          {2147483647.0, 2147483647, 2147483647},
        {-2147483648.0, INT32_MIN, INT32_MIN}, {2147483648.0, INT32_MIN, INT32_MIN},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Real_ToInt32(c.r), c.truncated) << c.r;
        EXPECT_EQ(Real_RoundToInt32(c.r), c.rounded) << c.r;
    }
    EXPECT_EQ(Real_ToUInt32Wrap(4294967295.0), 4294967295u);
    EXPECT_EQ(Real_ToUInt32Wrap(-1.0), 4294967295u);
    EXPECT_EQ(Real_ToInt64(1e19), INT64_MIN);
}

TEST(IntConvert, DivisionAndShifts)
{
    EXPECT_EQ(Int32_Div(INT32_MIN, -1), INT32_MIN);
    EXPECT_EQ(Int32_Div(7, 0), 0);
    EXPECT_EQ(Int32_Div(-7, 2), -3);
    EXPECT_EQ(Int32_Mod(INT32_MIN, -1), 0);
    EXPECT_EQ(Int32_Mod(-7, 3), -1);
    EXPECT_EQ(Int32_Mod(7, 0), 0);
    // Only the low five bits of the count matter, so 33 shifts by 1 and 32 by nothing.
    EXPECT_EQ(Int32_Shl(1, 33), 2);
    EXPECT_EQ(Int32_Shl(1, 31), INT32_MIN);
    EXPECT_EQ(Int32_Shl(-1, 32), -1);
    EXPECT_EQ(Int32_Shr(-8, 1), -4);
    EXPECT_EQ(Int32_Shr(-8, 33), -4);
    EXPECT_EQ(Int32_Shr(8, -1), 0) << "a count of -1 is 31";
    EXPECT_EQ(Int32_AddWrap(INT32_MAX, 1), INT32_MIN);
    EXPECT_EQ(Int32_MulWrap(65536, 65536), 0);
}
