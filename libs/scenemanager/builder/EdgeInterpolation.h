// The edge point of the voxel polygoniser: where the surface (value 1.0)
// crosses an edge of a four-corner cell whose corners carry the values a and
// b. Corners count as inside from 0.9999 on.
#pragma once

#include "math/Vector.h"

// p1 + t (p2 - p1) with t = (a - 1) / (a - b), the place where the linear
// interpolation from a at p1 to b at p2 reaches 1.0; t = 0 (p1) when a and b
// differ by less than 0.001, so it never divides by a smaller difference. t
// is not clamped: values on one side of 1.0 give points outside the edge.
CVector3 interpolateEdgePoint(float a, float b, const CVector3& p1, const CVector3& p2);
