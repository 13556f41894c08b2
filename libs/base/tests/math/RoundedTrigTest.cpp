// The project's own cosine and sine: the float nearest to the exact value,
// checked against the double-precision functions over a dense sample of the
// range the generators use and a sparse one of every float, and against
// values worked out to 400 bits (Python's mpmath) where this C library's
// single-precision functions round the other way.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "math/RoundedTrig.h"

namespace {

struct SRounding {
    int64_t checked = 0;
    int64_t wrong = 0;
    int64_t undecided = 0; // the double reference lies too near a float midpoint
    float firstWrong = 0.0f;
};

// Compares f(x) with the double reference rounded to float; a reference
// within 2^-50 of a point half-way between two floats cannot tell the
// nearest float and is left out (counted).
template <class Ours>
void compare(SRounding& r, float x, Ours ours, double reference)
{
    const float want = float(reference);
    const float other = std::nextafter(want, double(want) < reference ? INFINITY : -INFINITY);
    const double mid = (double(want) + double(other)) * 0.5;
    if (std::fabs(reference - mid) <= std::fabs(reference) * 0x1p-50) {
        ++r.undecided;
        return;
    }
    ++r.checked;
    if (std::bit_cast<uint32_t>(ours(x)) != std::bit_cast<uint32_t>(want) && r.wrong++ == 0)
        r.firstWrong = x;
}

// Every stride-th float from `from` up to `to` (positive floats, by their
// bit patterns), and its negation.
void sweep(float from, float to, uint32_t stride, SRounding& cosines, SRounding& sines)
{
    for (uint32_t u = std::bit_cast<uint32_t>(from); u <= std::bit_cast<uint32_t>(to); u += stride) {
        for (const float x : {std::bit_cast<float>(u), -std::bit_cast<float>(u)}) {
            compare(cosines, x, roundedCos, std::cos(double(x)));
            compare(sines, x, roundedSin, std::sin(double(x)));
        }
    }
}

void expectCorrect(const SRounding& r, int64_t least, const char* what)
{
    EXPECT_GE(r.checked, least) << what;
    EXPECT_EQ(r.wrong, 0) << what << ": first at " << r.firstWrong;
    EXPECT_LT(r.undecided, 16) << what;
}

} // namespace

TEST(RoundedTrig, TheGeneratorsRangeRoundsAsTheExactValue)
{
    // Every 29th float of 1/1024 .. 64 (the blend weights, warps and cave
    // waves stay within a few turns), both signs.
    SRounding cosines, sines;
    sweep(0x1p-10f, 64.0f, 29, cosines, sines);
    expectCorrect(cosines, 9000000, "cos");
    expectCorrect(sines, 9000000, "sin");
}

TEST(RoundedTrig, ArgumentsUpToAndPastTheShortReductionsLimit)
{
    // Every 211th float of 64 .. 70000, across 65536 where the reduction in
    // double arithmetic hands over to the exact one.
    SRounding cosines, sines;
    sweep(64.0f, 70000.0f, 211, cosines, sines);
    expectCorrect(cosines, 700000, "cos");
    expectCorrect(sines, 700000, "sin");
}

TEST(RoundedTrig, EveryFiniteFloatIsReducedExactly)
{
    // A sparse sample of the whole range, from the smallest subnormal to the
    // largest float, where the argument reduction does the work.
    SRounding cosines, sines;
    sweep(std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::max(), 40009, cosines, sines);
    expectCorrect(cosines, 100000, "cos");
    expectCorrect(sines, 100000, "sin");
}

TEST(RoundedTrig, ValuesWorkedOutToFourHundredBits)
{
    // x, cos x, sin x: the first five are inputs this system's C library
    // rounds the other way in single precision; then the float nearest to
    // pi / 2 and to pi, and two huge arguments.
    struct Case {
        float x, c, s;
    };
    const Case cases[] = {
        {0x1.000ac4p-1f, 0x1.c14d58p-1f, 0x1.eb016cp-2f},
        {0x1.800032p+0f, 0x1.21ba36p-4f, 0x1.feb7b0p-1f},
        {0x1.733fd6p+1f, -0x1.f12d82p-1f, 0x1.e9373ep-3f},
        {0x1.80049cp+2f, 0x1.eba5bcp-1f, -0x1.1dd848p-2f},
        {0x1.100044p+4f, -0x1.19b412p-2f, -0x1.ec3ea2p-1f},
        {0x1.921fb6p+0f, -0x1.777a5cp-25f, 1.0f},
        {0x1.921fb6p+1f, -1.0f, -0x1.777a5cp-24f},
        {0x1.93e594p+99f, -0x1.392444p-1f, -0x1.951360p-1f},
        {0x1.fffffep+127f, 0x1.b4bf2cp-1f, -0x1.0b3366p-1f},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(roundedCos(c.x), c.c) << c.x;
        EXPECT_EQ(roundedSin(c.x), c.s) << c.x;
        EXPECT_EQ(roundedCos(-c.x), c.c) << c.x;
        EXPECT_EQ(roundedSin(-c.x), -c.s) << c.x;
    }
}

TEST(RoundedTrig, ZerosTinyArgumentsAndNonFiniteOnes)
{
    EXPECT_EQ(roundedCos(0.0f), 1.0f);
    EXPECT_EQ(roundedCos(-0.0f), 1.0f);
    EXPECT_TRUE(std::signbit(roundedSin(-0.0f)));
    EXPECT_EQ(roundedSin(0.0f), 0.0f);
    EXPECT_EQ(roundedSin(1e-30f), 1e-30f);
    EXPECT_EQ(roundedCos(1e-30f), 1.0f);
    const float tiny = std::numeric_limits<float>::denorm_min();
    EXPECT_EQ(roundedSin(tiny), tiny);
    EXPECT_EQ(roundedSin(-tiny), -tiny);
    for (const float x : {INFINITY, -INFINITY, std::numeric_limits<float>::quiet_NaN()}) {
        EXPECT_TRUE(std::isnan(roundedCos(x))) << x;
        EXPECT_TRUE(std::isnan(roundedSin(x))) << x;
    }
}
