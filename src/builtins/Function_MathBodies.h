// The bodies of the "Math.." group: numbers (Function_MathReal.cpp) and
// texts (Function_String.cpp). Function_Math.cpp registers them in order.
#pragma once
#include "builtins/Function_Frame.h"

// pi rounded to single precision, the pi of every degree conversion here.
constexpr double MATH_PI_F = 3.1415927410125732;

// A signed 64-bit number in [0, |n|) carrying n's sign; n is never 0.
int64_t Math_IRandom64(int64_t n);
float Math_PointDirection(float x1, float y1, float x2, float y2);
float Math_LengthDirX(float len, float dir);
float Math_LengthDirY(float len, float dir);

#define MATH_REAL_BODIES(X)                                                                                   \
    X(F_IsReal) X(F_IsString) X(F_IsArray) X(F_ArrayLength1D) X(F_ArrayLength2D) X(F_ArrayHeight2D)            \
    X(F_Random) X(F_RandomRange) X(F_IRandom) X(F_IRandomRange) X(F_RandomSetSeed) X(F_RandomGetSeed)         \
    X(F_Randomize) X(F_Abs) X(F_Round) X(F_Floor) X(F_Ceil) X(F_Sign) X(F_Frac) X(F_Sqrt) X(F_Sqr) X(F_Exp)   \
    X(F_Ln) X(F_Log2) X(F_Log10) X(F_Sin) X(F_Cos) X(F_Tan) X(F_ArcSin) X(F_ArcCos) X(F_ArcTan)               \
    X(F_ArcTan2) X(F_DegToRad) X(F_RadToDeg) X(F_Power) X(F_LogN) X(F_Min) X(F_Max) X(F_Mean) X(F_Median)     \
    X(F_Choose) X(F_Clamp) X(F_Lerp) X(F_PointDistance) X(F_PointDirection) X(F_LengthDirX) X(F_LengthDirY)   \
    X(F_PointDistance3D) X(F_DotProduct) X(F_DotProductNormalised) X(F_DotProduct3D)                          \
    X(F_DotProduct3DNormalised) X(F_MathSetEpsilon)

#define MATH_STRING_BODIES(X)                                                                                 \
    X(F_Real) X(F_String) X(F_StringFormat) X(F_Chr) X(F_AnsiChar) X(F_Ord) X(F_StringLength) X(F_StringPos)   \
    X(F_StringCopy) X(F_StringCharAt) X(F_StringByteLength) X(F_StringByteAt) X(F_StringSetByteAt)            \
    X(F_StringDelete) X(F_StringInsert) X(F_StringLower) X(F_StringUpper) X(F_StringRepeat)                   \
    X(F_StringLetters) X(F_StringDigits) X(F_StringLettersDigits) X(F_StringReplace) X(F_StringReplaceAll)    \
    X(F_StringCount)

// The number forms of the real bodies: the two- and three-argument min and
// max apart, as the bodies take any count.
#define MATH_NUMBER_FORMS(X)                                                                                  \
    X(N_Abs) X(N_Round) X(N_Floor) X(N_Ceil) X(N_Sign) X(N_Frac) X(N_Sqrt) X(N_Sqr) X(N_Exp) X(N_Ln)          \
    X(N_Log2) X(N_Log10) X(N_Sin) X(N_Cos) X(N_Tan) X(N_ArcSin) X(N_ArcCos) X(N_ArcTan) X(N_ArcTan2)          \
    X(N_DegToRad) X(N_RadToDeg) X(N_Power) X(N_LogN) X(N_Min2) X(N_Max2) X(N_Min3) X(N_Max3) X(N_Clamp)       \
    X(N_Lerp) X(N_PointDistance) X(N_PointDirection) X(N_LengthDirX) X(N_LengthDirY) X(N_PointDistance3D)    \
    X(N_DotProduct) X(N_DotProductNormalised) X(N_DotProduct3D) X(N_DotProduct3DNormalised)

#define MATH_DECLARE_BODY(name) void name(SValue*, CInstance*, CInstance*, int32_t, SValue*);
MATH_REAL_BODIES(MATH_DECLARE_BODY)
MATH_STRING_BODIES(MATH_DECLARE_BODY)
#undef MATH_DECLARE_BODY
#define MATH_DECLARE_FORM(name) bool name(double*, const double*);
MATH_NUMBER_FORMS(MATH_DECLARE_FORM)
#undef MATH_DECLARE_FORM
