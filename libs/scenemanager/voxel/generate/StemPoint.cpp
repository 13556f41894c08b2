/*
 * Tapers a plant stem: a local point's x and z are scaled by its relative height, then
 * transformStemPoint bends and places it.
 */
#include "voxel/generate/StemPoint.h"

#include <cmath>

#include "math/Matrix.h"
#include "math/RoundedTrig.h"
#include "voxel/mesh/Painter.h"

void bendStemPoint(CVector3& result, const float plantMatrix[12], CMatrix& scratch, const CVector3& bendAngles,
                   float width, float length, int profile, const CVector3& local)
{
    constexpr float kHalfPi = 3.1415927f / 2.0f;
    // length must not be zero, and t is not clamped. Width 2 at t = 0.25 gives 1.5 for profile 2.
    const float t = local.y / length;
    float d = width;
    switch (profile) {
    case 2: d = width * (1.0f - t); break;
    case 3: d = width * t; break;
    case 4: d = width * roundedCos(t * kHalfPi); break;
    case 5: d = width * (1.0f - roundedCos(t * kHalfPi)); break;
    default: break;
    }
    // The bend angle follows local.y, which the scaling keeps.
    result = transformStemPoint(plantMatrix, scratch, bendAngles, CVector3(local.x * d, local.y, local.z * d));
}
