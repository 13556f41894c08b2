#include "voxel/world/GeneratorCache.h"

#include <cmath>
#include <limits>

#include "math/Noise.h"

namespace {

// Further from zero than noiseFloor ever gives, so a reset cell matches no
// position.
constexpr int32_t kNoCell = std::numeric_limits<int32_t>::min();

inline void alongZ(const float* c, float fz, float* z)
{
    z[0] = noiseLerp(c[0], c[1], fz);
    z[1] = noiseLerp(c[2], c[3], fz);
    z[2] = noiseLerp(c[4], c[5], fz);
    z[3] = noiseLerp(c[6], c[7], fz);
}

inline void alongX(const float* z, float fx, float* x)
{
    x[0] = noiseLerp(z[0], z[2], fx);
    x[1] = noiseLerp(z[1], z[3], fx);
}

} // namespace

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
    cornersKeyed = false;
    cornerSeed = 0;
}

float TNoiseCell::interpolate(const CVector3& p)
{
    const int x0 = noiseFloor(p.x), y0 = noiseFloor(p.y), z0 = noiseFloor(p.z);
    noiseCellCorners(x0, y0, z0, corner);
    cornersKeyed = false;
    alongZ(corner, p.z - static_cast<float>(z0), zLerp);
    alongX(zLerp, p.x - static_cast<float>(x0), xLerp);
    lastZ = p.z;
    lastX = p.x;
    return noiseLerp(xLerp[0], xLerp[1], p.y - static_cast<float>(y0));
}

float TNoiseCell::interpolateMoved(const CVector3& p, int x0, int y0, int z0)
{
    if (x0 != keyX || y0 != keyY || z0 != keyZ) {
        // Along a column: the cell below's upper corners are this one's
        // lower, the cell above's lower corners this one's upper.
        const int32_t seed = getNoiseSeed();
        const bool column = cornersKeyed && cornerSeed == seed && x0 == keyX && z0 == keyZ;
        if (column && y0 == keyY + 1)
            noiseCellCornersAbove(x0, y0, z0, corner);
        else if (column && y0 == keyY - 1)
            noiseCellCornersBelow(x0, y0, z0, corner);
        else
            noiseCellCorners(x0, y0, z0, corner);
        cornersKeyed = true;
        cornerSeed = seed;
        keyX = x0;
        keyY = y0;
        keyZ = z0;
    }
    alongZ(corner, p.z - static_cast<float>(z0), zLerp);
    alongX(zLerp, p.x - static_cast<float>(x0), xLerp);
    lastZ = p.z;
    lastX = p.x;
    return noiseLerp(xLerp[0], xLerp[1], p.y - static_cast<float>(y0));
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
