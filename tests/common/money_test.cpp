/*
 * Checks the 64-bit money arithmetic at its edges: results that do not fit stop at the nearest
 * bound, and division drops the fraction toward zero. The tables of cases run through mulDiv and
 * mulAddDiv, which must work out the product in wider numbers and clamp only the final quotient.
 */
#include "common/money.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

constexpr qint64 kMax = std::numeric_limits<qint64>::max();
constexpr qint64 kMin = std::numeric_limits<qint64>::min();

TEST(Money, FitsAndSaturatesAtTheBoundsOf64Bits) {
    EXPECT_TRUE(fitsInt64(kMax));
    EXPECT_TRUE(fitsInt64(kMin));
    // Widened before the addition, as kMax + 1 in qint64 would itself overflow.
    EXPECT_FALSE(fitsInt64(WideInt(kMax) + 1));
    EXPECT_FALSE(fitsInt64(WideInt(kMin) - 1));

    EXPECT_EQ(saturated(WideInt(kMax) + 1), kMax);
    EXPECT_EQ(saturated(WideInt(kMin) - 1), kMin);
    EXPECT_EQ(saturated(WideInt(kMax) * kMax), kMax);
    EXPECT_EQ(saturated(-1999), -1999);

    EXPECT_EQ(addSaturated(kMax, 1), kMax);
    EXPECT_EQ(addSaturated(kMin, -1), kMin);
    // Bounds of opposite sign cancel to -1, an exact sum that needs no clamping.
    EXPECT_EQ(addSaturated(kMax, kMin), -1);
    EXPECT_EQ(addSaturated(kMax - 5, 5), kMax);
}

struct Case {
    qint64 a, b, c, d;  // mulDiv uses a, b, c; mulAddDiv all four
    qint64 expected;
};

// 1999 × 10 ÷ 100 is 199.9 and gives 199; with one negative sign it gives -199, where rounding
// down would give -200. kMin × -1 is 2^63, one above kMax, so it is clamped.
TEST(Money, MulDivTruncatesTowardZeroAndSaturates) {
    const Case cases[] = {
        {1999, 10, 100, 0, 199},  // a 10% fee on R$ 19,99
        {-1999, 10, 100, 0, -199}, {1999, -10, 100, 0, -199},   {1999, 10, -100, 0, -199},
        {-7, -1, 2, 0, 3},         {kMax, kMax, kMax, 0, kMax},  // the product needs 128 bits, the answer
                                                                 // fits
        {kMin, 3, 3, 0, kMin},     {kMax, 3, 2, 0, kMax},        // the answer does not fit
        {kMax, -3, 2, 0, kMin},    {kMin, -1, 1, 0, kMax},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mulDiv(c.a, c.b, c.c), c.expected) << c.a << " × " << c.b << " ÷ " << c.c;
}

// The third number joins the product before the division: 7 × 3 - 2 = 19, halved to 9. For kMin ×
// 2 - 1 the half is kMin less a half, which truncates back to kMin without clamping.
TEST(Money, MulAddDivTruncatesTowardZeroAndSaturates) {
    const Case cases[] = {
        {7, 3, 1, 2, 11},       {7, 3, -2, 2, 9},  // 19 ÷ 2
        {-7, 3, 2, 2, -9},                         // -19 ÷ 2
        {7, 3, 0, -2, -10},                        // 21 ÷ -2
        {kMax, 2, 1, 2, kMax},                     // 2^64 - 1 halved, truncated, is the largest qint64
        {kMax, 2, 2, 2, kMax},                     // 2^64 halved does not fit
        {kMin, 2, -1, 2, kMin}, {kMin, 2, 0, 1, kMin},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mulAddDiv(c.a, c.b, c.c, c.d), c.expected)
            << "(" << c.a << " × " << c.b << " + " << c.c << ") ÷ " << c.d;
}

}  // namespace
