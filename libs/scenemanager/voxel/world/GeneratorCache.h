// Cached value noise over the world-seeded lattice noise (the value noise
// and the floor of math/Noise.h): a per-cell cache that makes walking along
// one axis cheap, fractal sums of octaves, and the scratch block of such caches (CGeneratorCache) that the
// world controller keeps for its climate fields and every generator call
// receives.
//
// A cache belongs to one thread at a time: the controller's own cache is
// used on the main thread only; code on a worker thread makes its own.
#pragma once

#include <cstdint>
#include <cstring>

#include "math/Noise.h"
#include "math/Vector.h"

// The last lattice cell of one octave with its corner values and the last
// interpolations along z and x. Plain record; the owner sets the initial
// state (reset()).
struct TNoiseCell {
    // Corners in the order (x0,y0,z0), (x0,y0,z0+1), (x0,y0+1,z0),
    // (x0,y0+1,z0+1), (x0+1,y0,z0), (x0+1,y0,z0+1), (x0+1,y0+1,z0),
    // (x0+1,y0+1,z0+1).
    float corner[8];
    float lastX;
    float lastZ;
    int32_t keyX;
    int32_t keyY;
    int32_t keyZ;
    // Along z for the pairs (x0,y0), (x0,y0+1), (x0+1,y0), (x0+1,y0+1).
    float zLerp[4];
    // Along x: the y0 line and the y0+1 line.
    float xLerp[2];
    // Whether the corners are those of the key's cell under the seed
    // cornerSeed (interpolate and reset leave corners of no key).
    bool cornersKeyed;
    int32_t cornerSeed;

    // Matches no position: the key lies outside every cell noiseFloor gives
    // and lastX, lastZ are not a number; so the next use computes all.
    void reset();
    // The trilinear value at p, everything computed anew; leaves the stored
    // values describing p, under a key that matches no position (the
    // corners are of no key), so the next cached use computes its own.
    float interpolate(const CVector3& p);
    // The same value, reusing the corners while p stays in the cell, the
    // z-interpolations while p.z is unchanged and the x-interpolations while
    // p.x is unchanged too. Inline for the common case (same cell, same z);
    // a new cell or a new z goes through interpolateMoved.
    float interpolateCached(const CVector3& p)
    {
        const int x0 = noiseFloor(p.x), y0 = noiseFloor(p.y), z0 = noiseFloor(p.z);
        if (x0 != keyX || y0 != keyY || z0 != keyZ || !(p.z == lastZ))
            return interpolateMoved(p, x0, y0, z0);
        if (!(p.x == lastX)) {
            const float fx = p.x - static_cast<float>(x0);
            xLerp[0] = noiseLerp(zLerp[0], zLerp[2], fx);
            xLerp[1] = noiseLerp(zLerp[1], zLerp[3], fx);
            lastX = p.x;
        }
        return noiseLerp(xLerp[0], xLerp[1], p.y - static_cast<float>(y0));
    }
    // interpolateCached for p in the cell (x0, y0, z0) when that is not the
    // key's cell or p.z moved.
    float interpolateMoved(const CVector3& p, int x0, int y0, int z0);
};

// The last lattice cells of four octaves of a fractal sum, one per lane:
// each lane's key and its eight corners, corner i of every lane side by side.
// Plain record; reset() matches no position.
struct alignas(16) TNoiseLanes {
    float corner[8][4];
    int32_t keyX[4];
    int32_t keyY[4];
    int32_t keyZ[4];
    // Whether lane j holds the corners of its key under the seed cornerSeed.
    bool cornersKeyed[4];
    int32_t cornerSeed[4];
    // The interpolations along z and x of the last sum (the y0 and the
    // y0 + 1 line of each lane) and the bits of its x, z and step: while
    // they hold and no lane moves, a sum straight above or below needs only
    // the step along y.
    float line0[4];
    float line1[4];
    uint32_t lineX, lineZ, lineStep;

    void reset();
};

// The raw octave sum over the lanes of n octaves: octave k at step^k times
// p (every coordinate multiplied by step after each octave), weighted
// amplitude * persistence^k, added in octave order. Four octaves are
// interpolated at a time, one per lane, each lane doing the operations of
// TNoiseCell::interpolateCached in the same order, so the sum has the bits
// of an octave-by-octave loop over cells; a lane keeps its cell's corners
// while the octave's position stays in it.
// Made for n from 1 to 8.
template <int n>
float fractalSum(TNoiseLanes* lanes, const CVector3& p, float step, float amplitude, float persistence);

// A fractal sum of N octaves: octave k at 2^k times the position, weighted
// amplitude * persistence^k. The sum keeps its cells in lanes.
template <int N>
struct TFractalNoise {
    static constexpr int kOctaves = N;
    float amplitude;
    float persistence;
    TNoiseLanes lanes[(N + 3) / 4];

    void reset()
    {
        amplitude = 0.5f;
        persistence = 0.5f;
        for (TNoiseLanes& block : lanes)
            block.reset();
    }
    // The raw octave sum, not clamped: every coordinate is multiplied by
    // step after each octave (2 towards finer, 0.5 towards coarser detail).
    float sum(const CVector3& p, float step) { return fractalSum<N>(lanes, p, step, amplitude, persistence); }
    // The sum with step 2, clamped to [0, 1].
    float evaluate(const CVector3& p)
    {
        const float s = sum(p, 2.0f);
        return s < 0.0f ? 0.0f : (s > 1.0f ? 1.0f : s);
    }
};

// The noises of the voxel rule (CGeneratorVersion1::solidType) at recent
// positions, for a caller that asks the same positions again: the surface
// search of a column probes it without and then with the snow cover. The
// values depend on the position alone; the owner clears the memo whenever
// the noises' settings could differ (the surface search: per column).
struct TProbeNoiseMemo {
    static constexpr int kSlotBits = 6;
    static constexpr int kSlots = 1 << kSlotBits;
    // One bit per value of a slot.
    enum : uint32_t { kOffset = 1, kErosion = 2, kShape = 4, kPhase = 8, kRoughness = 16, kDetail = 32, kFine = 64 };
    struct Slot {
        uint32_t x, y, z; // the position's bits
        uint32_t have;    // which values below are set
        float offset, erosion, shape, phase, roughness, detail, fine;
    };
    Slot slots[kSlots];

    void clear()
    {
        for (Slot& slot : slots)
            slot.have = 0;
    }
    // The slot of the position, emptied first when it held another one.
    Slot& at(const CVector3& p)
    {
        uint32_t x, y, z;
        std::memcpy(&x, &p.x, 4);
        std::memcpy(&y, &p.y, 4);
        std::memcpy(&z, &p.z, 4);
        // A multiplicative hash: positions a quarter voxel apart differ in
        // low mantissa bits that a fold of shifted words would drop.
        Slot& slot = slots[(y * 0x9E3779B1u) >> (32 - kSlotBits)];
        if (!slot.have || slot.x != x || slot.y != y || slot.z != z) {
            slot.x = x;
            slot.y = y;
            slot.z = z;
            slot.have = 0;
        }
        return slot;
    }
};

// The scratch block of fractal-noise caches: 29 sums and their lanes,
// nothing allocated. The members differ only in their octave
// count; which user takes which member is that user's business (the climate
// fields: noise0, noise1, noise11, noise12, noise22).
struct CGeneratorCache {
    CGeneratorCache();

    // The generators turn stone into ores only while this is non-zero.
    int32_t surfaceDetail;
    // Null, or the memo the voxel rule keeps its noises in (not owned).
    TProbeNoiseMemo* probeMemo = nullptr;
    TFractalNoise<3> noise0;
    TFractalNoise<3> noise1;
    TFractalNoise<3> noise2;
    TFractalNoise<4> noise3;
    TFractalNoise<4> noise4;
    TFractalNoise<4> noise5;
    TFractalNoise<4> noise6;
    TFractalNoise<4> noise7;
    TFractalNoise<4> noise8;
    TFractalNoise<4> noise9;
    TFractalNoise<4> noise10;
    TFractalNoise<5> noise11;
    TFractalNoise<5> noise12;
    TFractalNoise<7> noise13;
    TFractalNoise<6> noise14;
    TFractalNoise<4> noise15;
    TFractalNoise<5> noise16;
    TFractalNoise<2> noise17;
    TFractalNoise<4> noise18;
    TFractalNoise<5> noise19;
    TFractalNoise<4> noise20;
    TFractalNoise<4> noise21;
    TFractalNoise<8> noise22;
    TFractalNoise<5> noise23;
    TFractalNoise<4> noise24;
    TFractalNoise<4> noise25;
    TFractalNoise<4> noise26;
    TFractalNoise<4> noise27;
    TFractalNoise<4> noise28;
};
