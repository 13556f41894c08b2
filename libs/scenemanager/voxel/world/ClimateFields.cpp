/*
 * Writes each field once as a template over a Sums type, so the cached and plain entry points
 * share all mapping arithmetic and differ only in where the octave sums come from. A field scales
 * x and z, samples its noise at a fixed y and bends the sum into 0..1. The terrain factor chains
 * three sums, the first two displacing the point at which the third is sampled.
 */
#include "voxel/world/ClimateFields.h"

#include <cmath>

#include "math/RoundedTrig.h"
#include "voxel/world/GeneratorCache.h"

namespace {

constexpr float kPi = 3.1415927f;

// The octave sum of the fields: amplitude 0.5, persistence 0.5, every
// coordinate multiplied by step per octave; not clamped. The cached form
// takes the cells of one cache member, the plain form the stateless noise;
// both do the same arithmetic.
float octaveSum(int n, CVector3 q, float step)
{
    float sum = 0.0f;
    float a = 0.5f;
    // Three octaves weigh 0.5, 0.25 and 0.125. With step 2 the later, weaker octaves are finer;
    // with step 0.5 they are broader.
    for (int k = 0; k < n; ++k) {
        sum += a * interpolatedNoise3D(q);
        q = CVector3(q.x * step, q.y * step, q.z * step);
        a *= 0.5f;
    }
    return sum;
}

// Which cache member each sum uses.
struct SCachedSums {
    // A reference, so passing the struct by value still updates the caller's cache.
    CGeneratorCache& cache;
    float sun(const CVector3& q) { return cache.noise0.sum(q, 2.0f); }
    float vegetation(const CVector3& q) { return cache.noise1.sum(q, 2.0f); }
    float landShape(const CVector3& q) { return cache.noise22.sum(q, 0.5f); }
    float shift(const CVector3& q) { return cache.noise11.sum(q, 0.5f); }
    float terrain(const CVector3& q) { return cache.noise12.sum(q, 0.5f); }
};

// The octave counts and steps must agree with the cache members used above, or the two forms would
// drift apart.
struct SPlainSums {
    float sun(const CVector3& q) { return octaveSum(3, q, 2.0f); }
    float vegetation(const CVector3& q) { return octaveSum(3, q, 2.0f); }
    float landShape(const CVector3& q) { return octaveSum(8, q, 0.5f); }
    float shift(const CVector3& q) { return octaveSum(5, q, 0.5f); }
    float terrain(const CVector3& q) { return octaveSum(5, q, 0.5f); }
};

template <class Sums>
float sunPosition(Sums sums, const CVector3& p, float inverseHalfSize)
{
    const float north = p.z * inverseHalfSize;
    const float s = sums.sun(CVector3(p.x / 32.0f, 5.0f, p.z / 32.0f));
    const float warm = s < 0.0f ? 0.0f : (s > 1.0f ? 0.3f : 0.3f * s);
    // The noise adds 0 to 0.3 and the 0.15 centres it. At z = 0 a sum of 0.5 gives g = 0.5 and a
    // result of 0.5; at north = 1 with a sum of 0, g is 0.925 and the result 0.075.
    const float g = (warm + north - 0.15f) * 0.5f + 0.5f;
    if (g < 0.0f)
        return 1.0f;
    if (g > 1.0f)
        return 0.0f;
    return 1.0f - g;
}

template <class Sums>
float vegetationLevel(Sums sums, const CVector3& p)
{
    const float s = sums.vegetation(CVector3(p.x / 128.0f, 12.0f, p.z / 128.0f));
    if (s < 0.0f)
        return 0.0f;
    if (s > 1.0f)
        return 1.0f;
    // Saturates early: 0.4 becomes 0.6, and sums from about 2/3 upwards give 1.
    return std::fmin(1.5f * s, 1.0f);
}

template <class Sums>
float terrainSum(Sums sums, const CVector3& p)
{
    float l = sums.landShape(CVector3(p.x / 128.0f, 5.0f, p.z / 128.0f));
    // Clamped so that the cosine below stays within 0..1: u is near 0 at both ends and 1 at l =
    // 0.5, moving x by up to 768 units, or 3 noise cells.
    l = l < 0.0f ? 0.0f : (l > 1.0f ? 1.0f : l);
    const float s = sums.shift(CVector3(p.x / 32.0f, 6.0f, p.z / 32.0f));
    // Sums outside 0..1 take the value at the ends of the range, near 0, so the z shift has no
    // jump there.
    const float t = (s >= 0.0f && s <= 1.0f) ? 32.0f * roundedCos((s - 0.5f) * kPi) : 32.0f * roundedCos(kPi / 2.0f);
    const float u = roundedCos((l - 0.5f) * kPi);
    return sums.terrain(CVector3((p.x + 768.0f * u) / 256.0f, 20.0f, (p.z + t) / 256.0f));
}

float terrainFactor(float v)
{
    if (v < 0.0f)
        return 0.0f;
    if (v > 1.0f)
        return 1.0f;
    // Stretches the middle of the range: 0.4 and below give 0, 0.5 gives 0.2, and 0.9 and above
    // give 1.
    const float f = 2.0f * v - 0.8f;
    return f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
}

} // namespace

// The branches meet at 1024, and small or zero extents never reach the division.
float inverseHalfWorldSize(float halfExtentX) { return halfExtentX < 1024.0f ? 1.0f / 1024.0f : 1.0f / halfExtentX; }

float climateSunPosition(const CVector3& p, float inverseHalfSize, CGeneratorCache& cache)
{
    return sunPosition(SCachedSums{cache}, p, inverseHalfSize);
}

float climateVegetationLevel(const CVector3& p, CGeneratorCache& cache)
{
    return vegetationLevel(SCachedSums{cache}, p);
}

float climateTerrainFactor(const CVector3& p, CGeneratorCache& cache)
{
    return terrainFactor(terrainSum(SCachedSums{cache}, p));
}

float climateSunPosition(const CVector3& p, float inverseHalfSize)
{
    return sunPosition(SPlainSums{}, p, inverseHalfSize);
}

float climateVegetationLevel(const CVector3& p) { return vegetationLevel(SPlainSums{}, p); }

float climateTerrainFactor(const CVector3& p) { return terrainFactor(terrainSum(SPlainSums{}, p)); }

float climateVegetationSum(const CVector3& p)
{
    // Scale and y must match those in vegetationLevel for this to be the sum behind it.
    return SPlainSums{}.vegetation(CVector3(p.x / 128.0f, 12.0f, p.z / 128.0f));
}

float climateTerrainSum(const CVector3& p) { return terrainSum(SPlainSums{}, p); }
