// The normal of a triangle of fixed-point corners, as the voxel mesh painter
// and its shape generators store them.
#pragma once

#include "math/Vector.h"

namespace scenemanager {

// Corner records are kFixedPointRecordBytes apart and begin with three int32
// coordinates in units of 1/1024. Returns (p[j] - p[i]) x (p[k] - p[i]) of
// the corners i, j, k, normalised unless shorter than 0.00001 (then as is).
inline constexpr int kFixedPointRecordBytes = 40;
CVector3 fixedPointTriangleNormal(const void* records, int i, int j, int k);

} // namespace scenemanager
