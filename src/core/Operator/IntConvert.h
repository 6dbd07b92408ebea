// Integer conversions with the results the engine documents where C++ leaves
// them undefined (out-of-range double to int, INT_MIN / -1, wide shifts,
// division by 0). None of them traps.
#pragma once
#include <cmath>
#include <cstdint>

// Truncation toward zero; NaN and values outside the 32-bit range give
// -2147483648 (what the x86 conversion gives).
inline int32_t Real_ToInt32(double r)
{
    if (!(r > -2147483649.0 && r < 2147483648.0))
        return INT32_MIN;
    return static_cast<int32_t>(r);
}

// Nearest integer, halves to even, then as Real_ToInt32.
inline int32_t Real_RoundToInt32(double r)
{
    // Whole numbers (handles, indices) need no rounding call.
    if (r > -2147483649.0 && r < 2147483648.0)
    {
        int32_t whole = static_cast<int32_t>(r);
        if (static_cast<double>(whole) == r)
            return whole;
    }
    return Real_ToInt32(std::nearbyint(r));
}

// Truncation toward zero to 64 bits; NaN and out of range give INT64_MIN.
inline int64_t Real_ToInt64(double r)
{
    if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0))
        return INT64_MIN;
    return static_cast<int64_t>(r);
}

// Truncated to 64 bits, low 32 bits kept: every value up to 4294967295 is exact.
inline uint32_t Real_ToUInt32Wrap(double r)
{
    return static_cast<uint32_t>(static_cast<uint64_t>(Real_ToInt64(r)));
}

// Quotient truncated toward zero; x / 0 gives 0, INT32_MIN / -1 wraps to INT32_MIN.
inline int32_t Int32_Div(int32_t a, int32_t b)
{
    if (b == 0)
        return 0;
    if (b == -1)
        return static_cast<int32_t>(0u - static_cast<uint32_t>(a));
    return a / b;
}

// Remainder with the sign of a; x % 0 and INT32_MIN % -1 give 0.
inline int32_t Int32_Mod(int32_t a, int32_t b)
{
    if (b == 0 || b == -1)
        return 0;
    return a % b;
}

// Shifts by the count modulo 32, as the processor does.
inline int32_t Int32_Shl(int32_t v, int32_t count)
{
    return static_cast<int32_t>(static_cast<uint32_t>(v) << (static_cast<uint32_t>(count) & 31u));
}
// Arithmetic (sign-keeping) right shift.
inline int32_t Int32_Shr(int32_t v, int32_t count)
{
    return v >> (static_cast<uint32_t>(count) & 31u);
}

// Wrapping arithmetic.
inline int32_t Int32_AddWrap(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t Int32_SubWrap(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
inline int32_t Int32_MulWrap(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
