// Float to int conversions of the generation code that meet values from
// files and long chains of float arithmetic: a NaN gives 0 and values beyond
// +-2^30 are held there, so no conversion is undefined and a coordinate plus
// an offset of the same range still fits in 64-bit sums.
#pragma once

#include <cstdint>

namespace generate_numbers {

constexpr int32_t kLimit = 1 << 30;

// Truncated toward zero.
inline int32_t truncToInt(double v)
{
    if (!(v == v))
        return 0;
    if (v >= double(kLimit))
        return kLimit;
    if (v <= -double(kLimit))
        return -kLimit;
    return int32_t(v);
}

// floorToInt's rounding ((int) (x - 0.99999) below zero, in float).
inline int32_t floorToIntClamped(float v) { return v >= 0.0f ? truncToInt(v) : truncToInt(v - 0.99999f); }

// The nearest integer, halves away from zero.
inline int32_t nearestInt(float v)
{
    const double d = v;
    return d >= 0.0 ? truncToInt(d + 0.5) : -truncToInt(-d + 0.5);
}

} // namespace generate_numbers
