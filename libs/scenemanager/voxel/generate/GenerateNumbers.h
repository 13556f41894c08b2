// Float to int conversions of the generation code that meet values from
// files and long chains of float arithmetic: on top of the project's
// saturating conversion (a NaN gives 0), values are held within +-2^30, so a
// coordinate plus an offset of the same range still fits in 64-bit sums and
// a voxel position plus one never overflows.
#pragma once

#include <algorithm>
#include <cstdint>

#include "math/Numeric.h"

namespace generate_numbers {

constexpr int32_t kLimit = 1 << 30;

// Truncated toward zero.
inline int32_t truncToInt(double v) { return std::clamp(saturatedToInt(v), -kLimit, kLimit); }

// floorToInt's rounding ((int) (x - 0.99999) below zero, in float).
inline int32_t floorToIntClamped(float v) { return v >= 0.0f ? truncToInt(v) : truncToInt(v - 0.99999f); }

// The nearest integer, halves away from zero.
inline int32_t nearestInt(float v)
{
    const double d = v;
    return d >= 0.0 ? truncToInt(d + 0.5) : -truncToInt(-d + 0.5);
}

} // namespace generate_numbers
