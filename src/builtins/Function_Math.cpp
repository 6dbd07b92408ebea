// The "Math.." group: value kinds, random numbers, rounding, trigonometry, texts and vector helpers, and
// the typed entries compiled game code calls in place of four of them.
#include <cmath>

#include "builtins/Builtins.h"
#include "builtins/Function_Frame.h"
#include "builtins/Function_MathBodies.h"
#include "core/Random/Random.h"

// The group's table: numbers, then the texts, then the plane and space helpers.
static const SFunctionEntry g_MathFunctions[] = {
    {"is_real", F_IsReal, 1},
    {"is_string", F_IsString, 1},
    {"is_array", F_IsArray, 1},
    {"array_length_1d", F_ArrayLength1D, 1},
    {"array_length_2d", F_ArrayLength2D, 2},
    {"array_height_2d", F_ArrayHeight2D, 1},
    {"random", F_Random, 1},
    {"random_range", F_RandomRange, 2},
    {"irandom", F_IRandom, 1},
    {"irandom_range", F_IRandomRange, 2},
    {"random_set_seed", F_RandomSetSeed, 1},
    {"random_get_seed", F_RandomGetSeed, 0},
    {"randomize", F_Randomize, 0},
    {"abs", F_Abs, 1, N_Abs},
    {"round", F_Round, 1, N_Round},
    {"floor", F_Floor, 1, N_Floor},
    {"ceil", F_Ceil, 1, N_Ceil},
    {"sign", F_Sign, 1, N_Sign},
    {"frac", F_Frac, 1, N_Frac},
    {"sqrt", F_Sqrt, 1, N_Sqrt},
    {"sqr", F_Sqr, 1, N_Sqr},
    {"exp", F_Exp, 1, N_Exp},
    {"ln", F_Ln, 1, N_Ln},
    {"log2", F_Log2, 1, N_Log2},
    {"log10", F_Log10, 1, N_Log10},
    {"sin", F_Sin, 1, N_Sin},
    {"cos", F_Cos, 1, N_Cos},
    {"tan", F_Tan, 1, N_Tan},
    {"arcsin", F_ArcSin, 1, N_ArcSin},
    {"arccos", F_ArcCos, 1, N_ArcCos},
    {"arctan", F_ArcTan, 1, N_ArcTan},
    {"arctan2", F_ArcTan2, 2, N_ArcTan2},
    {"degtorad", F_DegToRad, 1, N_DegToRad},
    {"radtodeg", F_RadToDeg, 1, N_RadToDeg},
    {"power", F_Power, 2, N_Power},
    {"logn", F_LogN, 2, N_LogN},
    {"min", F_Min, -1, N_Min2, 2},
    {"max", F_Max, -1, N_Max2, 2},
    {"min3", F_Min, 3, N_Min3},
    {"max3", F_Max, 3, N_Max3},
    {"mean", F_Mean, -1},
    {"median", F_Median, -1},
    {"choose", F_Choose, -1},
    {"clamp", F_Clamp, 3, N_Clamp},
    {"lerp", F_Lerp, 3, N_Lerp},
    {"real", F_Real, 1},
    {"string", F_String, 1},
    {"string_format", F_StringFormat, 3},
    {"chr", F_Chr, 1},
    {"ansi_char", F_AnsiChar, 1},
    {"ord", F_Ord, 1},
    {"string_length", F_StringLength, 1},
    {"string_pos", F_StringPos, 2},
    {"string_copy", F_StringCopy, 3},
    {"string_char_at", F_StringCharAt, 2},
    {"string_byte_length", F_StringByteLength, 1},
    {"string_byte_at", F_StringByteAt, 2},
    {"string_set_byte_at", F_StringSetByteAt, 3},
    {"string_delete", F_StringDelete, 3},
    {"string_insert", F_StringInsert, 3},
    {"string_lower", F_StringLower, 1},
    {"string_upper", F_StringUpper, 1},
    {"string_repeat", F_StringRepeat, 2},
    {"string_letters", F_StringLetters, 1},
    {"string_digits", F_StringDigits, 1},
    {"string_lettersdigits", F_StringLettersDigits, 1},
    {"string_replace", F_StringReplace, 3},
    {"string_replace_all", F_StringReplaceAll, 3},
    {"string_count", F_StringCount, 2},
    {"point_distance", F_PointDistance, 4, N_PointDistance},
    {"point_direction", F_PointDirection, 4, N_PointDirection},
    {"lengthdir_x", F_LengthDirX, 2, N_LengthDirX},
    {"lengthdir_y", F_LengthDirY, 2, N_LengthDirY},
    {"point_distance_3d", F_PointDistance3D, 6, N_PointDistance3D},
    {"dot_product", F_DotProduct, 4, N_DotProduct},
    {"dot_product_normalised", F_DotProductNormalised, 4, N_DotProductNormalised},
    {"dot_product_3d", F_DotProduct3D, 6, N_DotProduct3D},
    {"dot_product_3d_normalised", F_DotProduct3DNormalised, 6, N_DotProduct3DNormalised},
    {"math_set_epsilon", F_MathSetEpsilon, 1},
};

// A row holds the name, the body and the argument count, where -1 marks bodies that take any
// count. An optional number form follows, working on plain doubles. min and max also give 2, the
// count their number form reads, while min3 and max3 reuse the same bodies with a fixed count of
// 3.
void InitMathFunctions()
{
    // No row count is passed and the table has no end marker, so a new row needs no change here.
    Function_AddTable(g_MathFunctions);
}

// ---- direct entries of compiled game code ----

double Compiled_Random(double x)
{
    // Must stay the same arithmetic as F_Random. One number is drawn whatever x is, even 0, so
    // both routes advance the random sequence equally.
    return Random_Real(1.0) * x;
}

// Counterpart of F_Choose for arguments passed as an array of pointers instead of an array of
// values. The result pointer is handed back to the caller.
SValue* Compiled_Choose(SValue* result, int32_t argc, SValue** args)
{
    // With nothing to choose from the result is 0 and no random number is drawn.
    if (argc <= 0 || !args)
    {
        SValue_SetReal(result, 0.0);
        return result;
    }
    int32_t index = Random_Int(argc);
    // Keeps the index inside the array even if the draw equals argc: with three arguments a 3
    // becomes 2.
    if (index > argc - 1)
        index = argc - 1;
    SValue_Assign(result, args[index]);
    return result;
}

// N_Abs goes through single precision, so it turns 0.1 into about 0.100000001, while this keeps
// 0.1. A NaN fails the comparison and comes out of the subtraction as NaN.
double Compiled_Abs(double x)
{
    // Double precision, unlike abs(); -0.0 stays as it is.
    return x >= 0.0 ? x : -0.0 - x;
}

double Compiled_Div(double a, double b)
{
    // The zero test below works on the converted integer, since that is what the division uses.
    int64_t divisor = Real_ToInt64(b);
    // Compiled code divides by constants only; a zero divisor gives 0.
    if (divisor == 0)
        return 0.0;
    int64_t dividend = Real_ToInt64(a);
    // The smallest 64-bit number divided by -1 does not fit in a signed result, which is undefined
    // in C++. Negating in unsigned arithmetic wraps instead and gives that same number back.
    if (divisor == -1)
        return static_cast<double>(static_cast<int64_t>(0ull - static_cast<uint64_t>(dividend)));
    // Integer division drops the fraction towards zero, so -7 by 2 gives -3, not -4.
    return static_cast<double>(dividend / divisor);
}
