// The points of a bending plant stem.
#pragma once

#include "math/Vector.h"

class CMatrix;

// The stem point of the local point: its x and z scaled by the width profile
// at t = local.y / length (2: width (1 - t), 3: width t, 4: width cos(t pi/2),
// 5: width (1 - cos(t pi/2)), others: width), then bent and placed as
// transformStemPoint does with the plant matrix (twelve floats, rows of
// four), the scratch matrix and the bend angles (degrees).
void bendStemPoint(CVector3& result, const float plantMatrix[12], CMatrix& scratch, const CVector3& bendAngles,
                   float width, float length, int profile, const CVector3& local);
