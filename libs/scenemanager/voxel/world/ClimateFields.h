// The three climate fields of a voxel world over its horizontal plane, built
// from the world-seeded lattice noise: the sun position (0..1, towards the
// warm side, with a north-south gradient across the world), the vegetation
// level and the terrain factor (both 0..1). Each depends on x and z only.
//
// Each field comes in two forms that give bit for bit the same value: one
// that keeps its octave cells in a CGeneratorCache, so that a position that
// moved along one axis only recomputes what changed, and a plain one without
// state. A cache belongs to one thread: the world controller's own cache is
// used on the main thread; a worker passes a cache of its own or uses the
// plain form.
#pragma once

#include "math/Vector.h"

struct CGeneratorCache;

// The north-south factor of the sun position for a world whose box reaches
// halfExtentX world units each side of x = 0: 1/1024 below 1024, else
// 1/halfExtentX.
float inverseHalfWorldSize(float halfExtentX);

float climateSunPosition(const CVector3& p, float inverseHalfWorldSize, CGeneratorCache& cache);
float climateVegetationLevel(const CVector3& p, CGeneratorCache& cache);
float climateTerrainFactor(const CVector3& p, CGeneratorCache& cache);

float climateSunPosition(const CVector3& p, float inverseHalfWorldSize);
float climateVegetationLevel(const CVector3& p);
float climateTerrainFactor(const CVector3& p);

// The raw octave sums behind the vegetation level and (the last one) the
// terrain factor, unclamped.
float climateVegetationSum(const CVector3& p);
float climateTerrainSum(const CVector3& p);
