// KLMath.h — rounding and integer helpers that never hit undefined float-to-integer conversion.
#pragma once
#include <cstdint>

// Rounds half to even (2.5 -> 2, 3.5 -> 4), as the platform's Round does. The result saturates at the
// int64 range; NaN gives 0.
int64_t Round(double Value);
// Truncation toward zero, floor and ceiling, saturating at the int64 range; NaN gives 0.
int64_t Trunc(double Value);
int64_t Floor(double Value);
int64_t Ceil(double Value);
// Rounds half to even and returns the value as a double (no range limit; NaN and infinities stay).
double RoundHalfEven(double Value);
// Rounds half away from zero and returns the value as a double.
double RoundHalfAway(double Value);

// 2^63 as a double: the first value past the int64 range.
inline constexpr double KLInt64Limit = 9223372036854775808.0;
// Whether a double's whole part fits in an int64 (-2^63 <= Value < 2^63); NaN and infinities do not.
constexpr bool FitsInt64(double Value) {
    return Value >= -KLInt64Limit && Value < KLInt64Limit;
}

// Saturating conversions (truncation toward zero): out-of-range values clamp, NaN gives 0.
int32_t SaturateToInt32(double Value);
int64_t SaturateToInt64(double Value);
// Clamps a 64-bit integer to the 32-bit range.
int32_t ClampToInt32(int64_t Value);

// Number * Numerator / Denominator with a 64-bit intermediate, rounded half away from zero. A zero
// denominator, or a result outside the 32-bit range, gives -1.
int MulDiv(int Number, int Numerator, int Denominator);
