#include "voxel/world/GeneratorCache.h"

#include <cmath>
#include <limits>

#include "math/Noise.h"

namespace {

// Further from zero than noiseFloor ever gives, so a reset cell matches no
// position.
constexpr int32_t kNoCell = std::numeric_limits<int32_t>::min();
constexpr float kFloorLimit = 1073741824.0f; // 2^30

// The one linear step of every interpolation here, so that the plain and the
// cached evaluation do the same arithmetic.
inline float mix(float a, float b, float f) { return a * (1.0f - f) + b * f; }

inline void fetchCorners(int x0, int y0, int z0, float* c)
{
    c[0] = noise3D(CIVector3(x0, y0, z0));
    c[1] = noise3D(CIVector3(x0, y0, z0 + 1));
    c[2] = noise3D(CIVector3(x0, y0 + 1, z0));
    c[3] = noise3D(CIVector3(x0, y0 + 1, z0 + 1));
    c[4] = noise3D(CIVector3(x0 + 1, y0, z0));
    c[5] = noise3D(CIVector3(x0 + 1, y0, z0 + 1));
    c[6] = noise3D(CIVector3(x0 + 1, y0 + 1, z0));
    c[7] = noise3D(CIVector3(x0 + 1, y0 + 1, z0 + 1));
}

inline void alongZ(const float* c, float fz, float* z)
{
    z[0] = mix(c[0], c[1], fz);
    z[1] = mix(c[2], c[3], fz);
    z[2] = mix(c[4], c[5], fz);
    z[3] = mix(c[6], c[7], fz);
}

inline void alongX(const float* z, float fx, float* x)
{
    x[0] = mix(z[0], z[2], fx);
    x[1] = mix(z[1], z[3], fx);
}

} // namespace

int noiseFloor(float v)
{
    if (!(v > -kFloorLimit)) // below the range, or NaN
        return std::isnan(v) ? 0 : -static_cast<int>(kFloorLimit);
    if (v >= kFloorLimit)
        return static_cast<int>(kFloorLimit);
    const int t = static_cast<int>(v);
    return static_cast<float>(t) > v ? t - 1 : t;
}

float interpolatedNoise2D(const CVector2& p)
{
    const int x0 = noiseFloor(p.x), y0 = noiseFloor(p.y);
    const float fx = p.x - static_cast<float>(x0), fy = p.y - static_cast<float>(y0);
    const float a = noise2D(CIVector2(x0, y0));
    const float b = noise2D(CIVector2(x0 + 1, y0));
    const float c = noise2D(CIVector2(x0, y0 + 1));
    const float d = noise2D(CIVector2(x0 + 1, y0 + 1));
    return mix(mix(a, b, fx), mix(c, d, fx), fy);
}

float interpolatedNoise3D(const CVector3& p)
{
    const int x0 = noiseFloor(p.x), y0 = noiseFloor(p.y), z0 = noiseFloor(p.z);
    float c[8], z[4], x[2];
    fetchCorners(x0, y0, z0, c);
    alongZ(c, p.z - static_cast<float>(z0), z);
    alongX(z, p.x - static_cast<float>(x0), x);
    return mix(x[0], x[1], p.y - static_cast<float>(y0));
}

void TNoiseCell::reset()
{
    for (float& c : corner)
        c = 0.0f;
    for (float& z : zLerp)
        z = 0.0f;
    xLerp[0] = xLerp[1] = 0.0f;
    // Not a number: no coordinate compares equal, so the first use computes
    // everything whatever the position.
    lastX = std::numeric_limits<float>::quiet_NaN();
    lastZ = std::numeric_limits<float>::quiet_NaN();
    keyX = keyY = keyZ = kNoCell;
}

float TNoiseCell::interpolate(const CVector3& p)
{
    const int x0 = noiseFloor(p.x), y0 = noiseFloor(p.y), z0 = noiseFloor(p.z);
    fetchCorners(x0, y0, z0, corner);
    alongZ(corner, p.z - static_cast<float>(z0), zLerp);
    alongX(zLerp, p.x - static_cast<float>(x0), xLerp);
    lastZ = p.z;
    lastX = p.x;
    return mix(xLerp[0], xLerp[1], p.y - static_cast<float>(y0));
}

float TNoiseCell::interpolateCached(const CVector3& p)
{
    const int x0 = noiseFloor(p.x), y0 = noiseFloor(p.y), z0 = noiseFloor(p.z);
    if (x0 != keyX || y0 != keyY || z0 != keyZ) {
        keyX = x0;
        keyY = y0;
        keyZ = z0;
        fetchCorners(x0, y0, z0, corner);
        lastZ = std::numeric_limits<float>::quiet_NaN();
    }
    if (!(p.z == lastZ)) {
        alongZ(corner, p.z - static_cast<float>(z0), zLerp);
        alongX(zLerp, p.x - static_cast<float>(x0), xLerp);
        lastZ = p.z;
        lastX = p.x;
    } else if (!(p.x == lastX)) {
        alongX(zLerp, p.x - static_cast<float>(x0), xLerp);
        lastX = p.x;
    }
    return mix(xLerp[0], xLerp[1], p.y - static_cast<float>(y0));
}

CGeneratorCache::CGeneratorCache() : surfaceDetail(1)
{
    noise0.reset();
    noise1.reset();
    noise2.reset();
    noise3.reset();
    noise4.reset();
    noise5.reset();
    noise6.reset();
    noise7.reset();
    noise8.reset();
    noise9.reset();
    noise10.reset();
    noise11.reset();
    noise12.reset();
    noise13.reset();
    noise14.reset();
    noise15.reset();
    noise16.reset();
    noise17.reset();
    noise18.reset();
    noise19.reset();
    noise20.reset();
    noise21.reset();
    noise22.reset();
    noise23.reset();
    noise24.reset();
    noise25.reset();
    noise26.reset();
    noise27.reset();
    noise28.reset();
}
