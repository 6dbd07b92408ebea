// The number built-ins of the "Math.." group. Several compute in single
// precision on purpose: games depend on the exact values (abs(0.1) is not 0.1).
#include <cmath>
#include <vector>

#include "builtins/Builtins.h"
#include "builtins/Function_MathBodies.h"
#include "core/Error/Code_Error.h"
#include "core/Operator/MathEpsilon.h"
#include "core/Random/Random.h"
#include "core/Time/Timer.h"

namespace
{
// A missing argument reads as real 0.
double R(const SValue* args, int32_t argc, int32_t i)
{
    // The null test lets a call without any argument array read zeros too.
    return (i < argc && args) ? SValue_AsReal(&args[i]) : 0.0;
}
float F(const SValue* args, int32_t argc, int32_t i)
{
    return static_cast<float>(R(args, argc, i));
}

// Results of the trigonometric built-ins: tiny values become exactly 0, so
// that sin(pi) and cos(pi / 2) are 0.
double Snap(double value)
{
    // Narrowing comes before the test, and the float is what gets returned, so results carry
    // single precision only. For sin(pi) the sine is about -8.7e-08, below the limit, and becomes
    // 0. A NaN fails the test and is passed on.
    float f = static_cast<float>(value);
    if (std::fabs(f) < 9.99999974738e-06f)
        return 0.0;
    return f;
}

const SArray* ArrayOf(const SValue* v)
{
    // An array value may still hold a null block, so callers test the returned pointer and not the
    // kind.
    return SValue_IsArray(v) ? v->array : nullptr;
}

// Both in single precision as the distance built-ins round them.
float LengthOf(double sumOfSquares)
{
    // The sum is rounded to float before the root and the root is taken in float; rounding only
    // once could change the last digit. For a 3-4-5 triangle, 25 gives exactly 5.
    return static_cast<float>(std::sqrt(static_cast<float>(sumOfSquares)));
}

// True when every argument is a real; otherwise reports the text.
bool AllReal(const SValue* args, int32_t argc, const char* error)
{
    // Stops at the first argument that is not a real, so one call reports at most one error.
    for (int32_t i = 0; i < argc; ++i)
        if (!SValue_IsReal(&args[i]))
        {
            Code_Error_ShowRuntime(error, false);
            return false;
        }
    return true;
}

// Shared by F_Min and F_Max, which differ only in the comparison they pass. That comparison must
// be strict, so that the earliest of equal arguments is kept. A NaN in first place stays picked,
// as nothing compares better than it; a later NaN is never picked.
template <typename Better>
void Extreme(SValue* result, int32_t argc, SValue* args, const char* error, Better better)
{
    // Set first, so 0 stands when there are no arguments or one of them is not a real.
    Result_Real(result, 0.0);
    if (argc <= 0 || !AllReal(args, argc, error))
        return;
    int32_t pick = 0;
    for (int32_t i = 1; i < argc; ++i)
        if (better(args[i].real, args[pick].real))
            pick = i;
    Result_Real(result, args[pick].real);
}
}  // namespace

// ---- helpers ----

int64_t Math_IRandom64(int64_t n)
{
    // Two draws are made on every call, even for n of 0, and the first one supplies the low 32
    // bits. Changing the number or order of draws would change every later result for a given
    // seed.
    uint32_t r1 = Random_Next();
    uint32_t r2 = Random_Next();
    // Masking the top bit of the second draw keeps v below 2^63, so the remainder fits a signed
    // 64-bit number.
    uint64_t v = (static_cast<uint64_t>(r2 & 0x7FFFFFFFu) << 32) | r1;
    // The magnitude in unsigned arithmetic: -n of the smallest 64-bit number overflows.
    uint64_t magnitude = n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
    // A remainder by zero is undefined, so this case leaves early.
    if (magnitude == 0)
        return 0;
    // The sign is put back after the remainder: n = -6 and v = 10 give r = 4 and the result -4.
    uint64_t r = v % magnitude;
    return n < 0 ? static_cast<int64_t>(0 - r) : static_cast<int64_t>(r);
}

// Angle in degrees from the first point to the second, with 0 to the right and 90 towards smaller
// y, as on a screen where y grows downwards.
float Math_PointDirection(float x1, float y1, float x2, float y2)
{
    float dx = x2 - x1;
    float dy = y2 - y1;
    // Vertical directions skip atan2 so that they are exactly 90 or 270. Two equal points give 0.
    if (dx == 0.0f)
    {
        if (dy > 0.0f)
            return 270.0f;
        if (dy < 0.0f)
            return 90.0f;
        return 0.0f;
    }
    // The angle is rounded to float before it is turned into degrees, and the degrees are rounded
    // again; both roundings shape the exact result.
    float angle = static_cast<float>(std::atan2(static_cast<double>(dy), static_cast<double>(dx)));
    float d = static_cast<float>(static_cast<double>(angle) * 180.0 / MATH_PI_F);
    // Flips the sense of rotation and moves the result into 0 to 360. A step of (10, -10) has d =
    // -45 and gives 45, while (10, 10) has d = 45 and gives 315.
    if (d <= 0.0f)
        return -d;
    return 360.0f - d;
}

namespace
{
// A remainder just past an integer goes; one just short of it stays.
float SnapFraction(float r)
{
    // modf gives the fraction the sign of r, hence the fabs. 3.00005 becomes 3 and -3.00005
    // becomes -3, but 2.99995 has the fraction 0.99995 and is left alone.
    double whole = 0.0;
    double fraction = std::modf(static_cast<double>(r), &whole);
    if (std::fabs(fraction) < 9.999999747378752e-05)
        return static_cast<float>(whole);
    return r;
}

float DegToRadF(float dir)
{
    return static_cast<float>(static_cast<double>(dir) * MATH_PI_F / 180.0);
}
}  // namespace

float Math_LengthDirX(float len, float dir)
{
    // The cosine is rounded to float before it is multiplied by the length. At 90 degrees it is
    // about -4.4e-08 rather than 0, and SnapFraction removes that trace for ordinary lengths.
    float c = static_cast<float>(std::cos(static_cast<double>(DegToRadF(dir))));
    return SnapFraction(c * len);
}

float Math_LengthDirY(float len, float dir)
{
    float s = static_cast<float>(std::sin(static_cast<double>(DegToRadF(dir))));
    // Negated because y grows downwards: length 10 at 90 degrees gives -10, matching the 90 that
    // Math_PointDirection returns for a target with smaller y.
    return SnapFraction(-(s * len));
}

// ---- value kinds and arrays ----

void F_IsReal(FUNCTION_ARGS)
{
    Result_Real(result, argc >= 1 && SValue_Kind(&args[0]) == VALUE_REAL ? 1.0 : 0.0);
}

void F_IsString(FUNCTION_ARGS)
{
    Result_Real(result, argc >= 1 && SValue_Kind(&args[0]) == VALUE_STRING ? 1.0 : 0.0);
}

void F_IsArray(FUNCTION_ARGS)
{
    Result_Real(result, argc >= 1 && SValue_Kind(&args[0]) == VALUE_ARRAY ? 1.0 : 0.0);
}

void F_ArrayLength1D(FUNCTION_ARGS)
{
    Result_Real(result, 0.0);
    const SArray* a = argc >= 1 ? ArrayOf(&args[0]) : nullptr;
    // The one-dimensional length is the length of row 0; an array without rows keeps the 0 set
    // above.
    if (a && a->rows && a->rowCount > 0)
        Result_Real(result, a->rows[0].length);
}

void F_ArrayLength2D(FUNCTION_ARGS)
{
    Result_Real(result, 0.0);
    if (argc != 2 || !SValue_IsReal(&args[1]))
        return;
    const SArray* a = ArrayOf(&args[0]);
    double n = args[1].real;
    // The range is checked on the double, before conversion, so huge values cannot slip through.
    // Written as a negated test, it also turns away NaN, for which both comparisons are false.
    if (!a || !a->rows || !(n >= 0.0 && n < a->rowCount))
        return;
    Result_Real(result, a->rows[Real_ToInt32(n)].length);
}

void F_ArrayHeight2D(FUNCTION_ARGS)
{
    Result_Real(result, 0.0);
    const SArray* a = argc == 1 ? ArrayOf(&args[0]) : nullptr;
    if (a)
        Result_Real(result, a->rowCount);
}

// ---- random numbers ----

void F_Random(FUNCTION_ARGS)
{
    Result_Real(result, Random_Real(1.0) * R(args, argc, 0));
}

void F_RandomRange(FUNCTION_ARGS)
{
    double a = R(args, argc, 0);
    double b = R(args, argc, 1);
    // Works with the bounds in either order: for 5 and 2 the width is 3 and the base 2, so a draw
    // of 0.5 gives 3.5.
    Result_Real(result, Random_Real(1.0) * std::fabs(a - b) + std::fmin(a, b));
}

void F_IRandom(FUNCTION_ARGS)
{
    double x = R(args, argc, 0);
    // Widening by one away from zero makes the bound itself reachable, as Math_IRandom64 excludes
    // its own n. An argument of 5 passes 6 and yields 0 to 5; -5 passes -6 and yields 0 down to
    // -5.
    int64_t n = Real_ToInt64(x >= 0.0 ? x + 1.0 : x - 1.0);
    Result_Real(result, static_cast<double>(Math_IRandom64(n)));
}

void F_IRandomRange(FUNCTION_ARGS)
{
    double a = R(args, argc, 0);
    double b = R(args, argc, 1);
    double lo = std::fmin(a, b);
    double hi = std::fmax(a, b);
    // Base and step are added as unsigned numbers, so a sum out of range wraps instead of being
    // signed overflow. For 7 and 3 the base is 3 and the count 5, so the step is 0 to 4 and the
    // result 3 to 7.
    uint64_t base = static_cast<uint64_t>(Real_ToInt64(lo));
    uint64_t step = static_cast<uint64_t>(Math_IRandom64(Real_ToInt64(hi - lo + 1.0)));
    Result_Real(result, static_cast<double>(static_cast<int64_t>(base + step)));
}

void F_RandomSetSeed(FUNCTION_ARGS)
{
    Random_Seed(Real_ToUInt32Wrap(R(args, argc, 0)));
    Result_Real(result, 0.0);
}

void F_RandomGetSeed(FUNCTION_ARGS)
{
    Result_Real(result, static_cast<double>(Random_GetSeed()));
}

void F_Randomize(FUNCTION_ARGS)
{
    // Folds a 64-bit time into a 32-bit seed, mixing the halves of the low word so that its
    // fast-changing bits reach the upper part too.
    uint64_t t = Timer_GetTime() + Timer_GetStartCount();
    uint32_t lo = static_cast<uint32_t>(t);
    uint32_t hi = static_cast<uint32_t>(t >> 32);
    uint32_t seed = (hi + lo) ^ (lo >> 16) ^ (lo << 16);
    Random_Seed(seed);
    // The seed is returned as a signed number, so 0xFFFFFFFF reads as -1.
    Result_Real(result, static_cast<double>(static_cast<int32_t>(seed)));
}

void F_Choose(FUNCTION_ARGS)
{
    if (argc <= 0)
    {
        Result_Real(result, 0.0);
        return;
    }
    // Same draw and same clamp as Compiled_Choose; keep the two alike so that both pick the same
    // argument from the same random state.
    int32_t index = Random_Int(argc);
    if (index > argc - 1)
        index = argc - 1;
    SValue_Assign(result, &args[index]);
}

// ---- rounding, arithmetic, trigonometry and geometry ----
// Each of these is its number form: the body reads its arguments as reals
// (a missing one as 0) and runs the form, and reports what the form declines.

namespace
{
// N is the number of doubles the form reads. Copying into a full array means a form never reads
// past a short argument list: power with the single argument 3 runs on {3, 0} and gives 1. Extra
// arguments are ignored.
template <int32_t N>
void RunForm(SValue* result, int32_t argc, const SValue* args, BuiltinNumberProc form, const char* error = nullptr)
{
    double a[N];
    for (int32_t i = 0; i < N; ++i)
        a[i] = R(args, argc, i);
    double out = 0.0;
    if (form(&out, a))
    {
        Result_Real(result, out);
        return;
    }
    // A form that returns false leaves a result of 0, with a message only if the caller supplied
    // one.
    Result_Real(result, 0.0);
    if (error != nullptr)
        Code_Error_ShowRuntime(error, false);
}

float Fl(double x)
{
    return static_cast<float>(x);
}
}  // namespace

// Builds the number form and the body from one expression, so the two cannot drift apart. These
// forms always return true; the ones that can decline or need extra checks are written out by hand
// below.
#define MATH_FORM(name, count, ...)                \
    bool N_##name(double* out, const double* a)    \
    {                                              \
        *out = (__VA_ARGS__);                      \
        return true;                               \
    }                                              \
    void F_##name(FUNCTION_ARGS)                   \
    {                                              \
        RunForm<count>(result, argc, args, N_##name); \
    }

// Argument order matters in two of these: LogN takes the base first, so 2 and 8 give 3, and
// ArcTan2 takes y before x. Frac keeps the sign, so -2.75 gives -0.75. Where Fl appears the
// argument is cut to single precision first, which the results depend on.
MATH_FORM(Abs, 1, std::fabs(Fl(a[0])))
MATH_FORM(Round, 1, Real_RoundToInt32(a[0]))
MATH_FORM(Floor, 1, Real_ToInt32(std::floor(a[0])))
MATH_FORM(Ceil, 1, Real_ToInt32(std::ceil(a[0])))
MATH_FORM(Sign, 1, a[0] < 0.0 ? -1.0 : (a[0] == 0.0 ? 0.0 : 1.0))
MATH_FORM(Frac, 1, a[0] - std::trunc(a[0]))
MATH_FORM(Sqr, 1, a[0] * a[0])
MATH_FORM(Exp, 1, std::exp(a[0]))
MATH_FORM(Ln, 1, std::log(a[0]))
MATH_FORM(Log2, 1, std::log(a[0]) / std::log(2.0))
MATH_FORM(Log10, 1, std::log10(a[0]))
MATH_FORM(LogN, 2, std::log(a[1]) / std::log(a[0]))
MATH_FORM(Power, 2, std::pow(a[0], a[1]))
MATH_FORM(DegToRad, 1, a[0] * MATH_PI_F / 180.0)
MATH_FORM(RadToDeg, 1, a[0] * 180.0 / MATH_PI_F)
MATH_FORM(Sin, 1, Snap(std::sin(static_cast<double>(Fl(a[0])))))
MATH_FORM(Cos, 1, Snap(std::cos(static_cast<double>(Fl(a[0])))))
MATH_FORM(Tan, 1, Snap(std::tan(static_cast<double>(Fl(a[0])))))
MATH_FORM(ArcTan, 1, Snap(std::atan(static_cast<double>(Fl(a[0])))))
MATH_FORM(ArcTan2, 2, Snap(std::atan2(static_cast<double>(Fl(a[0])), static_cast<double>(Fl(a[1])))))
MATH_FORM(PointDirection, 4, Math_PointDirection(Fl(a[0]), Fl(a[1]), Fl(a[2]), Fl(a[3])))
MATH_FORM(LengthDirX, 2, Math_LengthDirX(Fl(a[0]), Fl(a[1])))
MATH_FORM(LengthDirY, 2, Math_LengthDirY(Fl(a[0]), Fl(a[1])))
MATH_FORM(DotProduct, 4, a[1] * a[3] + a[0] * a[2])
MATH_FORM(DotProduct3D, 6, (a[1] * a[4] + a[0] * a[3]) + a[2] * a[5])
#undef MATH_FORM

bool N_Sqrt(double* out, const double* a)
{
    // Only values below zero are declined; a NaN passes the test and yields NaN.
    if (a[0] < 0.0)
        return false;
    *out = std::sqrt(a[0]);
    return true;
}

void F_Sqrt(FUNCTION_ARGS)
{
    RunForm<1>(result, argc, args, N_Sqrt, "Cannot apply sqrt to negative number.");
}

// arcsin and arccos: declined unless x, in single precision, lies in [-1, 1].
bool InverseOfUnit(double* out, const double* a, double (*inverse)(double))
{
    float x = Fl(a[0]);
    // Because x is already a float, an input such as 1.00000001 has become exactly 1 and is
    // accepted. The negated test also declines NaN.
    if (!(x >= -1.0f && x <= 1.0f))
        return false;
    *out = Snap(inverse(static_cast<double>(x)));
    return true;
}

bool N_ArcSin(double* out, const double* a)
{
    // The parameter type of InverseOfUnit selects the double overload of std::asin.
    return InverseOfUnit(out, a, std::asin);
}

void F_ArcSin(FUNCTION_ARGS)
{
    RunForm<1>(result, argc, args, N_ArcSin, "Error in function arcsin().");
}

bool N_ArcCos(double* out, const double* a)
{
    return InverseOfUnit(out, a, std::acos);
}

void F_ArcCos(FUNCTION_ARGS)
{
    RunForm<1>(result, argc, args, N_ArcCos, "Error in function arccos().");
}

// ---- aggregates and interpolation ----

void F_Min(FUNCTION_ARGS)
{
    Extreme(result, argc, args, "Error min(): illegal argument; strings not permitted",
            [](double a, double b) { return a < b; });
}

void F_Max(FUNCTION_ARGS)
{
    Extreme(result, argc, args, "Error max(): illegal argument; strings not permitted",
            [](double a, double b) { return a > b; });
}

// The first of the smallest (largest), as the bodies pick it.
bool N_Min2(double* out, const double* a)
{
    *out = a[1] < a[0] ? a[1] : a[0];
    // The comparison has to match the strict one in F_Min, so that ties and NaN give the same
    // answer by either route.
    return true;
}

bool N_Max2(double* out, const double* a)
{
    *out = a[1] > a[0] ? a[1] : a[0];
    return true;
}

bool N_Min3(double* out, const double* a)
{
    // Compares from left to right, as Extreme does, so a NaN in first place survives both steps.
    double m = a[1] < a[0] ? a[1] : a[0];
    *out = a[2] < m ? a[2] : m;
    return true;
}

bool N_Max3(double* out, const double* a)
{
    double m = a[1] > a[0] ? a[1] : a[0];
    *out = a[2] > m ? a[2] : m;
    return true;
}

void F_Mean(FUNCTION_ARGS)
{
    Result_Real(result, 0.0);
    // Also keeps the division by argc below from dividing by zero.
    if (argc <= 0)
        return;
    double sum = 0.0;
    for (int32_t i = 0; i < argc; ++i)
        sum += SValue_AsReal(&args[i]);
    Result_Real(result, sum / argc);
}

// For an even count the upper of the two middle values is returned, not their average: 1, 2, 3, 4
// gives 3.
void F_Median(FUNCTION_ARGS)
{
    Result_Real(result, 0.0);
    if (argc <= 0)
        return;
    // Repeated minimum (no comparison sort: a NaN must not upset it); only
    // the positions up to the middle are needed.
    std::vector<double> values(static_cast<size_t>(argc));
    std::vector<bool> taken(static_cast<size_t>(argc), false);
    for (int32_t i = 0; i < argc; ++i)
        values[i] = SValue_AsReal(&args[i]);
    double chosen = 0.0;
    // Each pass takes the smallest value left, and the last pass leaves the middle one in chosen.
    // There are argc / 2 + 1 passes, never more than argc, so an untaken value remains each time
    // and best is a valid index.
    for (int32_t out = 0; out <= argc / 2; ++out)
    {
        int32_t best = -1;
        for (int32_t i = 0; i < argc; ++i)
            if (!taken[i] && (best < 0 || values[i] < values[best]))
                best = i;
        taken[best] = true;
        chosen = values[best];
    }
    Result_Real(result, chosen);
}

bool N_Clamp(double* out, const double* a)
{
    double r = a[0];
    // The upper bound is applied last and wins if the bounds are swapped: clamping 5 between 10
    // and 3 first gives 10, then 3.
    if (a[1] > r)
        r = a[1];
    if (r > a[2])
        r = a[2];
    *out = r;
    return true;
}

void F_Clamp(FUNCTION_ARGS)
{
    Result_Real(result, 0.0);
    // Only a call without arguments stops here; missing bounds read as 0, so a lone 5 is clamped
    // to 0.
    if (argc <= 0)
        return;
    RunForm<3>(result, argc, args, N_Clamp);
}

// The amount is not limited to 0 to 1: from 10 to 20, 0.25 gives 12.5 and 1.5 gives 25.
bool N_Lerp(double* out, const double* a)
{
    *out = (a[1] - a[0]) * a[2] + a[0];
    return true;
}

void F_Lerp(FUNCTION_ARGS)
{
    Result_Real(result, 0.0);
    // Unlike clamp, any count other than three gives 0 rather than filling in zeros.
    if (argc != 3)
        return;
    RunForm<3>(result, argc, args, N_Lerp);
}

// ---- geometry ----

bool N_PointDistance(double* out, const double* a)
{
    // Coordinates are rounded to float first and subtracted in double. 16777217 has no float of
    // its own and becomes 16777216, so those two are at distance 0.
    double dx = static_cast<double>(Fl(a[2])) - Fl(a[0]);
    double dy = static_cast<double>(Fl(a[3])) - Fl(a[1]);
    *out = LengthOf(dx * dx + dy * dy);
    return true;
}

void F_PointDistance(FUNCTION_ARGS)
{
    RunForm<4>(result, argc, args, N_PointDistance);
}

bool N_PointDistance3D(double* out, const double* a)
{
    // Arguments come as x, y, z of the first point, then of the second, hence the offset of 3.
    double dx = static_cast<double>(Fl(a[3])) - Fl(a[0]);
    double dy = static_cast<double>(Fl(a[4])) - Fl(a[1]);
    double dz = static_cast<double>(Fl(a[5])) - Fl(a[2]);
    *out = LengthOf(dx * dx + dy * dy + dz * dz);
    return true;
}

void F_PointDistance3D(FUNCTION_ARGS)
{
    RunForm<6>(result, argc, args, N_PointDistance3D);
}

bool N_DotProductNormalised(double* out, const double* a)
{
    double x1 = Fl(a[0]), y1 = Fl(a[1]), x2 = Fl(a[2]), y2 = Fl(a[3]);
    double dot = x1 * x2 + y1 * y2;
    // Lengths are rounded to float while the dot product stays double. For (3, 4) with itself this
    // is 25 / (5 * 5) = 1; a zero vector makes it 0 / 0, which is NaN.
    double l1 = LengthOf(x1 * x1 + y1 * y1);
    double l2 = LengthOf(x2 * x2 + y2 * y2);
    *out = dot / (l1 * l2);
    return true;
}

void F_DotProductNormalised(FUNCTION_ARGS)
{
    RunForm<4>(result, argc, args, N_DotProductNormalised);
}

bool N_DotProduct3DNormalised(double* out, const double* a)
{
    double x1 = Fl(a[0]), y1 = Fl(a[1]), z1 = Fl(a[2]);
    double x2 = Fl(a[3]), y2 = Fl(a[4]), z2 = Fl(a[5]);
    double dot = x1 * x2 + y1 * y2 + z1 * z2;
    double l1 = LengthOf(x1 * x1 + y1 * y1 + z1 * z1);
    double l2 = LengthOf(x2 * x2 + y2 * y2 + z2 * z2);
    *out = dot / (l1 * l2);
    return true;
}

void F_DotProduct3DNormalised(FUNCTION_ARGS)
{
    RunForm<6>(result, argc, args, N_DotProduct3DNormalised);
}

void F_MathSetEpsilon(FUNCTION_ARGS)
{
    Result_Real(result, 0.0);
    if (argc != 1 || !SValue_IsReal(&args[0]))
        return;
    double e = args[0].real;
    // Accepts 0 but not 1. Any other value, NaN included, leaves the current epsilon in place and
    // reports an error.
    if (e >= 0.0 && e < 1.0)
        Math_Epsilon = e;
    else
        Code_Error_ShowRuntime("math_set_epsilon :: value should be between 0 and 1", true);
}
