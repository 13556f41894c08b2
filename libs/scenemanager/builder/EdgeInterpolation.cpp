/*
 * Weights two corners linearly: values 1.5 and 0.5 give t = 0.5, the midpoint of the edge.
 */
#include "builder/EdgeInterpolation.h"

#include <cmath>

CVector3 interpolateEdgePoint(float a, float b, const CVector3& p1, const CVector3& p2)
{
    const float d = a - b;
    const float t = std::fabs(d) < 0.001f ? 0.0f : 1.0f - (1.0f - b) / d;
    return CVector3(p1.x + t * (p2.x - p1.x), p1.y + t * (p2.y - p1.y), p1.z + t * (p2.z - p1.z));
}
