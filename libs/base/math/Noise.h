// Lattice noise and random tables: repeatable pseudo-random values keyed by
// integer lattice coordinates and one process-wide seed, their linear
// interpolation between lattice points (value noise), jitter offsets from a
// fixed table of random floats, and jittered grid points inside a polygon.
//
// The noise feeds world generation, which must give the same world for a
// seed with any build: this file is compiled without contracting a multiply
// and an add into one instruction (see libs/base/CMakeLists.txt).
#pragma once

#include <cstdint>

#include "math/Vector.h"

template <class T>
class Array;

// The process-wide seed (0 at start). The world controller sets it when it
// sets a world up; the noise functions read it from any thread.
void setNoiseSeed(int32_t seed);
int32_t getNoiseSeed();

// Values in (0, 1); they depend on the lattice number only modulo 2^18.
float noise1D(int x);
float noise2D(const CIVector2& p);
float noise3D(const CIVector3& p);

// The lattice cell of a coordinate: the largest integer not above it, exact
// for every float (-1.000001 gives -2, -0.000005 gives -1). Values beyond
// +-2^30 are held there and a NaN gives 0, so no caller meets an undefined
// conversion and cell + 1 never overflows. Inline: the cached noise of the
// terrain generators takes three per sample.
inline int noiseFloor(float v)
{
    constexpr float kLimit = 1073741824.0f; // 2^30
    if (!(v > -kLimit)) // below the range, or NaN
        return v != v ? 0 : -static_cast<int>(kLimit);
    if (v >= kLimit)
        return static_cast<int>(kLimit);
    const int t = static_cast<int>(v);
    return static_cast<float>(t) > v ? t - 1 : t;
}

// The one linear step of the value noise: a * (1 - f) + b * f.
inline float noiseLerp(float a, float b, float f) { return a * (1.0f - f) + b * f; }

// The eight lattice values of the cell (x0, y0, z0) in the order (x0,y0,z0),
// (x0,y0,z0+1), (x0,y0+1,z0), (x0,y0+1,z0+1), (x0+1,y0,z0), (x0+1,y0,z0+1),
// (x0+1,y0+1,z0), (x0+1,y0+1,z0+1).
void noiseCellCorners(int x0, int y0, int z0, float* corners);
// The same for the cell (x0, y0, z0) when `corners` holds those of the cell
// below it (x0, y0 - 1, z0): its upper corners move down, four are new.
void noiseCellCornersAbove(int x0, int y0, int z0, float* corners);
// The same for the cell (x0, y0, z0) when `corners` holds those of the cell
// above it (x0, y0 + 1, z0): its lower corners move up, four are new.
void noiseCellCornersBelow(int x0, int y0, int z0, float* corners);

// Bilinear value noise of noise2D; no state.
float interpolatedNoise2D(const CVector2& p);
// Four of them at once: out[j] is interpolatedNoise2D((x[j], y[j])), bit
// for bit (each lane does the same operations in the same order).
void interpolatedNoise2D4(const float* x, const float* y, float* out);
// Trilinear value noise of noise3D (along z first, then x, then y); no state.
// At whole-number points it is noise3D itself.
float interpolatedNoise3D(const CVector3& p);

// The 4096 entries (64 rows of 64) of the random table, each in [0, 1).
const float* randomTable();
CVector2 cellJitter2D(const CIVector2& c);
CVector2 cellJitter3D(const CIVector3& c);

// Settings of a scatter of jittered grid points.
struct SScatterGrid {
    float jitterX = 0.5f;
    float jitterY = 0.5f;
    int margin = 0;
    float reservedU = 0.5f; // not read by the scatter
    float reservedV = 0.5f; // not read by the scatter
    float cellSize = 1.0f;
};

// On entry count holds the most points wanted (out must have room for them);
// on return the number written to the front of out.
void scatterPointsInPolygon(const Array<CVector2>& polygon, int pointCount, const SScatterGrid& grid, int layer,
                            Array<CVector2>& out, int& count);
