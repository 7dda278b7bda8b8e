/*
 * Pins down the numeric helpers at their edges: ties, saturation, NaN, a zero divisor and the
 * limits of int64. The conversions from double are total, clamping what is out of range and
 * turning NaN into 0, while MulDiv signals failure through its result and FitsInt64 only answers
 * whether a value is in range. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>

#include "rtl/KLMath.h"

TEST(KLMath, RoundingIsHalfToEvenAndSaturates) {
    const struct {
        double In;
        int64_t Out;
    } Cases[] = {{2.5, 2},
                 {3.5, 4},
                 {-2.5, -2},
                 {-3.5, -4},
                 {2.4999, 2},
                 {0.5, 0},
                 {1e300, std::numeric_limits<int64_t>::max()},
                 {-1e300, std::numeric_limits<int64_t>::min()},
                 {std::nan(""), 0}};
    // Ties go to the even neighbour, so 2.5 and 2.4999 both give 2 while 3.5 gives 4. The streamed
    // input tells which row failed.
    for (const auto& C : Cases) EXPECT_EQ(Round(C.In), C.Out) << C.In;
    EXPECT_EQ(SaturateToInt32(3e9), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(SaturateToInt32(-3e9), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(SaturateToInt32(std::nan("")), 0);
    // The fraction is dropped toward zero here; rounding would give -8.
    EXPECT_EQ(SaturateToInt32(-7.9), -7);
    EXPECT_EQ(Floor(-0.5), -1);
    EXPECT_EQ(Ceil(-0.5), 0);
    EXPECT_EQ(Trunc(INFINITY), std::numeric_limits<int64_t>::max());
}

TEST(KLMath, MulDivRoundsToNearest) {
    EXPECT_EQ(MulDiv(10, 1, 3), 3);
    EXPECT_EQ(MulDiv(10, 2, 3), 7);  // 6.67
    EXPECT_EQ(MulDiv(5, 1, 2), 3);   // half away from zero
    EXPECT_EQ(MulDiv(-5, 1, 2), -3);
    EXPECT_EQ(MulDiv(5, -1, 2), -3);
    EXPECT_EQ(MulDiv(96, 144, 96), 144);
    // 2^30 * 4 / 2 is 2^31, one more than an int32 holds. The same -1 marks a zero divisor.
    EXPECT_EQ(MulDiv(1 << 30, 4, 2), -1);  // out of range
    EXPECT_EQ(MulDiv(1, 1, 0), -1);
    EXPECT_EQ(MulDiv(2000000000, 2000000000, 2000000000), 2000000000);  // 64-bit intermediate
}

// The int64 range of a double is -2^63 up to but not including 2^63; NaN and infinities are outside.
TEST(KLMath, FitsInt64IsTheHalfOpenInt64Range) {
    const double Inf = std::numeric_limits<double>::infinity();
    const std::pair<double, bool> Cases[] = {
        {0.0, true},
        {-9223372036854775808.0, true},
        {9223372036854774784.0, true},  // the largest double below 2^63
        {9223372036854775808.0, false},
        {-9223372036854777856.0, false},  // the next double below -2^63
        {9.2e18, true},
        {Inf, false},
        {-Inf, false},
        {std::nan(""), false},
    };
    for (const auto& [Value, Fits] : Cases) EXPECT_EQ(FitsInt64(Value), Fits) << Value;
}
