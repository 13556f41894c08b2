#include "voxel/world/GeneratorCache.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include <xmmintrin.h>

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

// Makes (x0, y0, z0) the key of the corners c, which hold those of the key
// (keyX, keyY, keyZ) under cornerSeed when keyed.
void moveCorners(float* c, bool& keyed, int32_t& cornerSeed, int32_t& keyX, int32_t& keyY, int32_t& keyZ, int x0,
                 int y0, int z0)
{
    // Along a column: the cell below's upper corners are this one's lower,
    // the cell above's lower corners this one's upper.
    const int32_t seed = getNoiseSeed();
    const bool column = keyed && cornerSeed == seed && x0 == keyX && z0 == keyZ;
    if (column && y0 == keyY + 1)
        noiseCellCornersAbove(x0, y0, z0, c);
    else if (column && y0 == keyY - 1)
        noiseCellCornersBelow(x0, y0, z0, c);
    else
        noiseCellCorners(x0, y0, z0, c);
    keyed = true;
    cornerSeed = seed;
    keyX = x0;
    keyY = y0;
    keyZ = z0;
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
    keyX = keyY = keyZ = kNoCell;
    alongZ(corner, p.z - static_cast<float>(z0), zLerp);
    alongX(zLerp, p.x - static_cast<float>(x0), xLerp);
    lastZ = p.z;
    lastX = p.x;
    return noiseLerp(xLerp[0], xLerp[1], p.y - static_cast<float>(y0));
}

float TNoiseCell::interpolateMoved(const CVector3& p, int x0, int y0, int z0)
{
    if (x0 != keyX || y0 != keyY || z0 != keyZ)
        moveCorners(corner, cornersKeyed, cornerSeed, keyX, keyY, keyZ, x0, y0, z0);
    alongZ(corner, p.z - static_cast<float>(z0), zLerp);
    alongX(zLerp, p.x - static_cast<float>(x0), xLerp);
    lastZ = p.z;
    lastX = p.x;
    return noiseLerp(xLerp[0], xLerp[1], p.y - static_cast<float>(y0));
}

void TNoiseLanes::reset()
{
    for (auto& c : corner)
        for (float& v : c)
            v = 0.0f;
    for (int j = 0; j < 4; ++j) {
        keyX[j] = keyY[j] = keyZ[j] = kNoCell;
        cornersKeyed[j] = false;
        cornerSeed[j] = 0;
        line0[j] = line1[j] = 0.0f;
    }
    lineX = lineZ = lineStep = 0;
}

namespace {

using F32x4 = float __attribute__((vector_size(16)));
using I32x4 = int32_t __attribute__((vector_size(16)));

// noiseFloor lane by lane: the range test, the truncation and the step down
// where the truncated value lies above the coordinate. Out-of-range lanes
// are truncated from 0 (their result is the limit or 0 anyway).
inline I32x4 noiseFloor4(F32x4 v)
{
    constexpr float kLimit = 1073741824.0f; // 2^30, as noiseFloor
    const F32x4 limit = {kLimit, kLimit, kLimit, kLimit};
    const I32x4 inside = (v > -limit) & (v < limit);
    const F32x4 safe = inside ? v : F32x4{};
    I32x4 t = __builtin_convertvector(safe, I32x4);
    t += __builtin_convertvector(t, F32x4) > safe; // -1 where the truncation lies above
    constexpr int32_t kIntLimit = 1 << 30;
    const I32x4 held = v >= limit ? I32x4{kIntLimit, kIntLimit, kIntLimit, kIntLimit}
                                  : (v != v ? I32x4{} : I32x4{-kIntLimit, -kIntLimit, -kIntLimit, -kIntLimit});
    return inside ? t : held;
}

// noiseLerp lane by lane.
inline F32x4 lerp4(F32x4 a, F32x4 b, F32x4 f) { return a * (1.0f - f) + b * f; }

// The coordinate c of four successive octaves: c, c * s, c * s * s and
// c * s * s * s, each product rounded in that order as the octave loop
// rounds it (a factor 1 changes no lane). A factor 2 or 1/2 changes no bit
// of a product that stays a normal number (or grows past the largest one
// both ways), so there c times the powers of s is the same.
inline F32x4 octaveCoordinates(float c, float s)
{
    if (s == 2.0f)
        return F32x4{c, c, c, c} * F32x4{1.0f, 2.0f, 4.0f, 8.0f};
    if (s == 0.5f && (std::fabs(c) >= 0x1p-120f || c == 0.0f))
        return F32x4{c, c, c, c} * F32x4{1.0f, 0.5f, 0.25f, 0.125f};
    F32x4 v = {c, c, c, c};
    v = v * F32x4{1.0f, s, s, s};
    v = v * F32x4{1.0f, 1.0f, s, s};
    return v * F32x4{1.0f, 1.0f, 1.0f, s};
}

// Gives lane j of the block the corners of the cell (x0, y0, z0), as a
// cell moves.
void moveLane(TNoiseLanes& block, int j, int x0, int y0, int z0)
{
    // One load per corner: the lane's corners may just have been stored
    // one by one (another lane's move), and a vector load over those stores
    // would wait for them to reach the cache.
    float c[8];
    for (int i = 0; i < 8; ++i) {
        float v = block.corner[i][j];
        asm("" : "+x"(v));
        c[i] = v;
    }
    moveCorners(c, block.cornersKeyed[j], block.cornerSeed[j], block.keyX[j], block.keyY[j], block.keyZ[j], x0, y0,
                z0);
    for (int i = 0; i < 8; ++i)
        block.corner[i][j] = c[i];
}

} // namespace

template <int n>
float fractalSum(TNoiseLanes* lanes, const CVector3& p, float step, float amplitude, float persistence)
{
    float total = 0.0f;
    float a = amplitude;
    float qx = p.x, qy = p.y, qz = p.z;
    const uint32_t stepBits = std::bit_cast<uint32_t>(step);
    for (int k = 0; k < n; k += 4) {
        TNoiseLanes& block = lanes[k / 4];
        const int used = n - k < 4 ? n - k : 4;
        const int usedMask = (1 << used) - 1;
        const F32x4 X = octaveCoordinates(qx, step), Y = octaveCoordinates(qy, step), Z = octaveCoordinates(qz, step);
        const I32x4 Y0 = noiseFloor4(Y);
        const F32x4 fy = Y - __builtin_convertvector(Y0, F32x4);
        I32x4 keyY;
        std::memcpy(&keyY, block.keyY, sizeof keyY);
        F32x4 x0, x1;
        // The same x and z as the last sum (so the same cells along them)
        // and no lane in another cell: the lines along z and x are the last
        // sum's. After a reset no floor matches a lane's key, so lines never
        // stored are never taken.
        const bool sameLines = std::bit_cast<uint32_t>(qx) == block.lineX &&
                               std::bit_cast<uint32_t>(qz) == block.lineZ && stepBits == block.lineStep &&
                               !(_mm_movemask_ps(reinterpret_cast<const __m128&>(static_cast<const I32x4&>(
                                     Y0 != keyY))) &
                                 usedMask);
        if (sameLines) {
            std::memcpy(&x0, block.line0, sizeof x0);
            std::memcpy(&x1, block.line1, sizeof x1);
        } else {
            const I32x4 X0 = noiseFloor4(X), Z0 = noiseFloor4(Z);
            I32x4 keyX, keyZ;
            std::memcpy(&keyX, block.keyX, sizeof keyX);
            std::memcpy(&keyZ, block.keyZ, sizeof keyZ);
            const I32x4 moved = (X0 != keyX) | (Y0 != keyY) | (Z0 != keyZ);
            if (_mm_movemask_ps(reinterpret_cast<const __m128&>(moved)) & usedMask)
                for (int j = 0; j < used; ++j)
                    if (moved[j])
                        moveLane(block, j, X0[j], Y0[j], Z0[j]);
            F32x4 c[8];
            std::memcpy(c, block.corner, sizeof c);
            const F32x4 fz = Z - __builtin_convertvector(Z0, F32x4);
            const F32x4 fx = X - __builtin_convertvector(X0, F32x4);
            // Along z, then x, then y, as TNoiseCell does.
            const F32x4 z0 = lerp4(c[0], c[1], fz), z1 = lerp4(c[2], c[3], fz);
            const F32x4 z2 = lerp4(c[4], c[5], fz), z3 = lerp4(c[6], c[7], fz);
            x0 = lerp4(z0, z2, fx);
            x1 = lerp4(z1, z3, fx);
            std::memcpy(block.line0, &x0, sizeof x0);
            std::memcpy(block.line1, &x1, sizeof x1);
            block.lineX = std::bit_cast<uint32_t>(qx);
            block.lineZ = std::bit_cast<uint32_t>(qz);
            block.lineStep = stepBits;
        }
        const F32x4 v = lerp4(x0, x1, fy);
        for (int j = 0; j < used; ++j) {
            total += a * v[j];
            a *= persistence;
        }
        qx = X[3] * step;
        qy = Y[3] * step;
        qz = Z[3] * step;
    }
    return total;
}

template float fractalSum<1>(TNoiseLanes*, const CVector3&, float, float, float);
template float fractalSum<2>(TNoiseLanes*, const CVector3&, float, float, float);
template float fractalSum<3>(TNoiseLanes*, const CVector3&, float, float, float);
template float fractalSum<4>(TNoiseLanes*, const CVector3&, float, float, float);
template float fractalSum<5>(TNoiseLanes*, const CVector3&, float, float, float);
template float fractalSum<6>(TNoiseLanes*, const CVector3&, float, float, float);
template float fractalSum<7>(TNoiseLanes*, const CVector3&, float, float, float);
template float fractalSum<8>(TNoiseLanes*, const CVector3&, float, float, float);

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
