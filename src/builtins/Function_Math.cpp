// The "Math.." group: value kinds, random numbers, rounding, trigonometry, texts and vector helpers. Their
// bodies come with the math and text library; until then each answers as a pending built-in.
#include <cmath>

#include "builtins/Builtins.h"
#include "builtins/Function_Frame.h"
#include "core/Random/Random.h"

#define MATH_FUNCTIONS(X) \
    X(is_real, 1) \
    X(is_string, 1) \
    X(is_array, 1) \
    X(array_length_1d, 1) \
    X(array_length_2d, 2) \
    X(array_height_2d, 1) \
    X(random, 1) \
    X(random_range, 2) \
    X(irandom, 1) \
    X(irandom_range, 2) \
    X(random_set_seed, 1) \
    X(random_get_seed, 0) \
    X(randomize, 0) \
    X(abs, 1) \
    X(round, 1) \
    X(floor, 1) \
    X(ceil, 1) \
    X(sign, 1) \
    X(frac, 1) \
    X(sqrt, 1) \
    X(sqr, 1) \
    X(exp, 1) \
    X(ln, 1) \
    X(log2, 1) \
    X(log10, 1) \
    X(sin, 1) \
    X(cos, 1) \
    X(tan, 1) \
    X(arcsin, 1) \
    X(arccos, 1) \
    X(arctan, 1) \
    X(arctan2, 2) \
    X(degtorad, 1) \
    X(radtodeg, 1) \
    X(power, 2) \
    X(logn, 2) \
    X(min, -1) \
    X(max, -1) \
    X(min3, 3) \
    X(max3, 3) \
    X(mean, -1) \
    X(median, -1) \
    X(choose, -1) \
    X(clamp, 3) \
    X(lerp, 3) \
    X(real, 1) \
    X(string, 1) \
    X(string_format, 3) \
    X(chr, 1) \
    X(ansi_char, 1) \
    X(ord, 1) \
    X(string_length, 1) \
    X(string_pos, 2) \
    X(string_copy, 3) \
    X(string_char_at, 2) \
    X(string_byte_length, 1) \
    X(string_byte_at, 2) \
    X(string_set_byte_at, 3) \
    X(string_delete, 3) \
    X(string_insert, 3) \
    X(string_lower, 1) \
    X(string_upper, 1) \
    X(string_repeat, 2) \
    X(string_letters, 1) \
    X(string_digits, 1) \
    X(string_lettersdigits, 1) \
    X(string_replace, 3) \
    X(string_replace_all, 3) \
    X(string_count, 2) \
    X(point_distance, 4) \
    X(point_direction, 4) \
    X(lengthdir_x, 2) \
    X(lengthdir_y, 2) \
    X(point_distance_3d, 6) \
    X(dot_product, 4) \
    X(dot_product_normalised, 4) \
    X(dot_product_3d, 6) \
    X(dot_product_3d_normalised, 6) \
    X(math_set_epsilon, 1)

MATH_FUNCTIONS(FUNCTION_PENDING_BODY)

void InitMathFunctions()
{
    static const SFunctionEntry table[] = {MATH_FUNCTIONS(FUNCTION_PENDING_ENTRY)};
    Function_AddTable(table);
}

// ---- direct entries of compiled game code ----

double Compiled_Random(double x)
{
    return Random_Real(1.0) * x;
}

SValue* Compiled_Choose(SValue* result, int32_t argc, SValue** args)
{
    if (argc <= 0 || !args)
    {
        SValue_SetReal(result, 0.0);
        return result;
    }
    int32_t index = Random_Int(argc);
    if (index > argc - 1)
        index = argc - 1;
    SValue_Assign(result, args[index]);
    return result;
}

double Compiled_Abs(double x)
{
    return std::fabs(x);
}

double Compiled_Div(double a, double b)
{
    int64_t divisor = Real_ToInt64(b);
    // Compiled code divides by constants only; a zero divisor gives 0.
    if (divisor == 0)
        return 0.0;
    int64_t dividend = Real_ToInt64(a);
    if (divisor == -1)
        return static_cast<double>(static_cast<int64_t>(0ull - static_cast<uint64_t>(dividend)));
    return static_cast<double>(dividend / divisor);
}
