// The small single-precision helpers every terrain generator shares. Kept in
// one header so that the generators, the height modifiers, the post elements
// and the plant models round alike.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "math/Noise.h"
#include "math/Numeric.h"
#include "math/RoundedTrig.h"
#include "math/Vector.h"

namespace generator_math {

constexpr float kPi = 3.1415927f;

inline float clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }
inline float clampTo(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
// Whether lo <= h <= hi.
inline bool within(float h, float lo, float hi) { return h >= lo && h <= hi; }
// The cosine blend weight (1 - cos(pi a)) / 2.
inline float cosineWeight(float a) { return (1.0f - roundedCos(kPi * a)) * 0.5f; }

// The plane value noise at (x / 2^k, z / 2^k) for k = first .. 9 into N[k],
// four octaves at a time while four are left.
inline void planeNoiseOctaves(float x, float z, int first, float* N)
{
    int k = first;
    for (; k + 3 <= 9; k += 4) {
        float xs[4], zs[4];
        for (int j = 0; j < 4; ++j) {
            const float d = static_cast<float>(1 << (k + j));
            xs[j] = x / d;
            zs[j] = z / d;
        }
        interpolatedNoise2D4(xs, zs, N + k);
    }
    for (; k <= 9; ++k) {
        const float d = static_cast<float>(1 << k);
        N[k] = interpolatedNoise2D(CVector2(x / d, z / d));
    }
}

// The warped position of (x, z): x moved by up to 768, z by up to 32 by two
// fractal noises (sums of step 0.5 at 1/128 and 1/32, clamped).
template <class NoiseX, class NoiseZ>
CVector2 warpedPosition(float x, float z, NoiseX& noiseX, NoiseZ& noiseZ)
{
    const float A = clamp01(noiseX.sum(CVector3(x / 128.0f, 5.0f, z / 128.0f), 0.5f));
    const float B = clamp01(noiseZ.sum(CVector3(x / 32.0f, 6.0f, z / 32.0f), 0.5f));
    return CVector2(x + 768.0f * roundedCos(kPi * (A - 0.5f)), z + 32.0f * roundedCos(kPi * (B - 0.5f)));
}

// Float to int for values from files and long chains of float arithmetic:
// the project's saturating conversion (a NaN gives 0), held within +-2^30,
// so a coordinate plus an offset of the same range still fits in 64-bit
// sums and a voxel position plus one never overflows.
constexpr int32_t kIntLimit = 1 << 30;
// Truncated toward zero.
inline int32_t truncToInt(double v) { return std::clamp(saturatedToInt(v), -kIntLimit, kIntLimit); }
// floorToInt's rounding ((int) (x - 0.99999) below zero, the difference
// taken in double like floorToInt's).
inline int32_t floorToIntClamped(float v) { return v >= 0.0f ? truncToInt(v) : truncToInt(double(v) - 0.99999); }
// The nearest integer, halves away from zero.
inline int32_t nearestInt(float v)
{
    const double d = v;
    return d >= 0.0 ? truncToInt(d + 0.5) : -truncToInt(-d + 0.5);
}

} // namespace generator_math
