#include <gtest/gtest.h>

#include <cmath>
#include <limits>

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
    for (const auto& C : Cases) EXPECT_EQ(Round(C.In), C.Out) << C.In;
    EXPECT_EQ(SaturateToInt32(3e9), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(SaturateToInt32(-3e9), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(SaturateToInt32(std::nan("")), 0);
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
    EXPECT_EQ(MulDiv(1 << 30, 4, 2), -1);  // out of range
    EXPECT_EQ(MulDiv(1, 1, 0), -1);
    EXPECT_EQ(MulDiv(2000000000, 2000000000, 2000000000), 2000000000);  // 64-bit intermediate
}
