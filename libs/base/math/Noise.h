// Lattice noise and random tables: repeatable pseudo-random values keyed by
// integer lattice coordinates and one process-wide seed, jitter offsets from a
// fixed table of random floats, and jittered grid points inside a polygon.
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
