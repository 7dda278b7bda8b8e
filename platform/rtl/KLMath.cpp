/*
 * Rounds doubles and scales integers with defined results at the edges of the range. The 64-bit
 * conversions first make the value whole in their own way and then share SaturateWhole, which does
 * the range checks and the cast.
 */
#include "rtl/KLMath.h"

#include <cmath>
#include <limits>

namespace {
int64_t SaturateWhole(double Whole) {
    if (std::isnan(Whole)) return 0;
    // The upper test includes 2^63, which is one past the largest int64, while the lower one lets
    // -2^63 through because it fits. NaN is handled first, since it fails both comparisons and
    // would reach the cast.
    if (Whole >= KLInt64Limit) return std::numeric_limits<int64_t>::max();
    if (Whole < -KLInt64Limit) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(Whole);
}
}  // namespace

double RoundHalfEven(double Value) {
    if (!std::isfinite(Value)) return Value;
    const double Lower = std::floor(Value);
    const double Diff = Value - Lower;
    if (Diff < 0.5) return Lower;
    if (Diff > 0.5) return Lower + 1.0;
    // On a tie the even neighbour wins, also below zero: -2.5 has Lower -3, which is odd, so the
    // result is -2.
    return std::fmod(Lower, 2.0) == 0.0 ? Lower : Lower + 1.0;
}

double RoundHalfAway(double Value) {
    return std::round(Value);
}

int64_t Round(double Value) {
    return SaturateWhole(RoundHalfEven(Value));
}
int64_t Trunc(double Value) {
    return SaturateWhole(std::trunc(Value));
}
int64_t Floor(double Value) {
    return SaturateWhole(std::floor(Value));
}
int64_t Ceil(double Value) {
    return SaturateWhole(std::ceil(Value));
}

int64_t SaturateToInt64(double Value) {
    return SaturateWhole(std::trunc(Value));
}

int32_t ClampToInt32(int64_t Value) {
    if (Value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (Value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(Value);
}

int32_t SaturateToInt32(double Value) {
    return ClampToInt32(SaturateToInt64(Value));
}

int MulDiv(int Number, int Numerator, int Denominator) {
    if (Denominator == 0) return -1;
    const int64_t Product = static_cast<int64_t>(Number) * Numerator;
    int64_t Quotient = Product / Denominator;
    const int64_t Remainder = Product % Denominator;
    // Round half away from zero: compare twice the remainder with the denominator, in magnitudes.
    const uint64_t TwiceRem = 2 * static_cast<uint64_t>(Remainder < 0 ? -Remainder : Remainder);
    const uint64_t AbsDen =
        static_cast<uint64_t>(Denominator < 0 ? -static_cast<int64_t>(Denominator) : Denominator);
    // The sign comes from the operands because Quotient may be 0: for -1 * 1 / 2 the remainder is
    // -1, twice its magnitude reaches 2, and the result is -1.
    if (TwiceRem >= AbsDen) Quotient += ((Product < 0) != (Denominator < 0)) ? -1 : 1;
    if (Quotient > std::numeric_limits<int>::max() || Quotient < std::numeric_limits<int>::min()) return -1;
    return static_cast<int>(Quotient);
}
