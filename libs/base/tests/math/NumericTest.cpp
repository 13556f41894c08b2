/*
 * Checks small numeric helpers on hand-worked inputs and at the ends of their ranges. The curve
 * test sends points to a lambda, a growing array adapter and a sink of fixed size, and compares
 * them with direct evaluation of the curve. The others cover Gaussian kernels, a binomial table,
 * gcd, comparison, padded text and clamped conversion, and share no state.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

#include "containers/Array.h"
#include "containers/Array2D.h"
#include "containers/ArrayAccess.h"
#include "math/Numeric.h"
#include "text/QelString.h"

TEST(MathNumeric, BezierSamplingAndFlattening)
{
    const CVector2 p0(0, 0), p1(0.2f, 0.5f), p2(0.6f, 0.5f), p3(0.8f, 0);
    std::vector<CVector2> pts;
    flattenCubicBezier(p0, p1, p2, p3, 1.0f, 1.8f, [&](const CVector2& v) { pts.push_back(v); });
    ASSERT_EQ(pts.size(), 9u); // P0 and the eight steps of 1/8
    EXPECT_EQ(pts.front(), p0);
    EXPECT_EQ(pts.back(), p3);
    // Steps of 1/8 add up without rounding, so point 4 is exactly t = 0.5 and can be compared with
    // ==.
    EXPECT_EQ(pts[4], cubicBezierPoint(p0, p1, p2, p3, 0.5f));

    // A large curve: steps are halved and doubled again; it ends exactly at P3.
    const CVector2 q0(0, 0), q1(0, 300), q2(400, 300), q3(400, 0);
    std::vector<CVector2> big;
    flattenCubicBezier(q0, q1, q2, q3, 1.0f, 0.25f, [&](const CVector2& v) { big.push_back(v); });
    EXPECT_GT(big.size(), 20u);
    EXPECT_EQ(big.back(), q3);
    for (size_t i = 1; i < big.size(); ++i) {
        const CVector2 mid = (big[i - 1] + big[i]) * 0.5f;
        (void)mid;
        EXPECT_LT((big[i] - big[i - 1]).length(), 60.0f);
    }

    Array<CVector2> arr;
    QelArrayAccessGrow<CVector2, false> grow(&arr);
    flattenCubicBezier(p0, p1, p2, p3, 1.0f, 1.8f, grow);
    EXPECT_EQ(grow.getCount(), 9);

    // A sink with room for five points. Sampling spreads the points over that room, so point 2 of
    // 0 to 4 falls on t = 0.5 and the last one on P3.
    struct Five : ArrayAccess<CVector2> {
        std::vector<CVector2> got;
        int getMaxCount() const override { return 5; }
        int add(const CVector2& v) override
        {
            got.push_back(v);
            return static_cast<int>(got.size()) - 1;
        }
    } five;
    sampleCubicBezier(p0, p1, p2, p3, five);
    ASSERT_EQ(five.got.size(), 5u);
    EXPECT_EQ(five.got[0], p0);
    EXPECT_EQ(five.got[4], p3);
    EXPECT_EQ(five.got[2], cubicBezierPoint(p0, p1, p2, p3, 0.5f));
}

TEST(MathNumeric, GaussianKernels)
{
    Array<float> k;
    int r = -1;
    makeGaussianKernel(k, 0.5f, r);
    EXPECT_EQ(r, 1);
    EXPECT_EQ(k.size(), 3);
    makeGaussianKernel(k, 2.0f, r);
    // The kernel has 2r + 1 entries with its centre at k[r], so for r = 3 the centre is k[3].
    EXPECT_EQ(r, 3);
    ASSERT_EQ(k.size(), 7);
    float sum = 0;
    for (int i = 0; i < 7; ++i)
        sum += k[i];
    EXPECT_NEAR(sum, 1.0f, 1e-6);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(k[i], k[6 - i]);
    // Ratios follow exp(-i^2 / (2 sigma^2)).
    EXPECT_NEAR(k[4] / k[3], std::exp(-1.0f / 8.0f), 1e-6);
    makeGaussianKernel(k, 0.001f, r);
    EXPECT_EQ(r, 0);
    ASSERT_EQ(k.size(), 1);
    EXPECT_EQ(k[0], 1.0f);
    makeGaussianKernelFixed(k, 2.0f, 2, r);
    ASSERT_EQ(k.size(), 5);
    sum = 0;
    for (int i = 0; i < 5; ++i)
        sum += k[i];
    EXPECT_NEAR(sum, 1.0f, 1e-6);
    // With sigma 0 the exponent would divide by zero; the expected kernel has 1 in the centre and
    // 0 at both ends.
    makeGaussianKernelFixed(k, 0.0f, 2, r);
    EXPECT_EQ(k[0], 0.0f);
    EXPECT_EQ(k[2], 1.0f);
    EXPECT_EQ(k[4], 0.0f);
}

TEST(MathNumeric, SmallFunctions)
{
    Array2D<int> t;
    fillBinomialTable(t, 4);
    ASSERT_EQ(t.width(), 4);
    const int want[4][4] = {{1, 0, 0, 0}, {1, 1, 0, 0}, {1, 2, 1, 0}, {1, 3, 3, 1}};
    // get takes the column first. Row i holds the coefficients of the power i, and the entries
    // past the diagonal are 0, not left unset.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(t.get(j, i), want[i][j]) << i << "," << j;

    EXPECT_EQ(gcd(12, 18), 6u);
    EXPECT_EQ(gcd(0, 5), 5u);
    EXPECT_EQ(gcd(7, 0), 7u);
    EXPECT_EQ(gcd(4000000000u, 3000000000u), 1000000000u);

    // No overflow at the ends of the range.
    const int a = INT_MIN, b = 1, c = INT_MAX, d = -1;
    // Comparing by subtraction would overflow here: INT_MIN - 1 could wrap to a positive number
    // and reverse the order.
    EXPECT_LT(compareInts(&a, &b), 0);
    EXPECT_GT(compareInts(&c, &d), 0);
    EXPECT_EQ(compareInts(&b, &b), 0);

    EXPECT_TRUE(intToPaddedText(42, 5).equals(u"   42"));
    EXPECT_TRUE(intToPaddedText(123456, 3).equals(u"123456"));
    EXPECT_TRUE(floatToPaddedText(1.5f, 10).equals(u"  1.500000"));
    EXPECT_TRUE(doubleToPaddedText(0.1, 0).equals(u"0.100000"));
    EXPECT_EQ(randomInt(0), 0);
}

TEST(MathNumeric, SaturatedToIntTruncatesAndClampsWhatIsOutOfRange)
{
    struct Row {
        double in;
        int32_t out;
    };
    const double inf = HUGE_VAL;
    // 2147483646.5 is in range and loses only its fraction. A plain cast of a value beyond int, or
    // of NaN, is undefined in C++, so the limits and the 0 for NaN have to come from explicit
    // checks.
    for (const Row& r : {Row{2.9, 2}, Row{-2.9, -2}, Row{-0.5, 0}, Row{2147483646.5, 2147483646},
                         Row{2147483647.0, INT_MAX}, Row{3e9, INT_MAX}, Row{inf, INT_MAX}, Row{-2147483648.0, INT_MIN},
                         Row{-2147483648.5, INT_MIN}, Row{-inf, INT_MIN}, Row{std::nan(""), 0}})
        EXPECT_EQ(saturatedToInt(r.in), r.out) << r.in;
    EXPECT_EQ(saturatedToInt(static_cast<float>(inf)), INT_MAX);
}
