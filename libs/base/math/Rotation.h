// Conversions between Euler angles in degrees (a CVector3 meaning the matrix
// Y(y) * X(x) * Z(z)), quaternions (a CVector4: x, y, z vector part, w scalar
// part) and directions, and quaternion algebra.
#pragma once

#include "math/Matrix.h"
#include "math/Vector.h"

// The upper-left 3 x 3 of a CMatrix, row by row.
struct SRotation3x3 {
    float m[9];
};

// The vector part of q * (v, 0) * conj(q).
CVector3 rotateVectorByQuaternion(const CVector4& q, const CVector3& v);
CVector3 rotateVectorByEulerQuaternion(const CVector3& euler, const CVector3& v);
// An identity matrix with CMatrix::Rotate(euler) applied, then TransformP(v).
CVector3 rotateByEulerAngles(const CVector3& euler, const CVector3& v);
// The Euler matrix of (angles.x, angles.y, 0) applied to (0, 0, 1).
CVector3 eulerToDirection(const CVector2& angles);
CVector3 rotateByPitchYaw(const CVector2& angles, const CVector3& v);
// (pitch, yaw, 0) that turns (0, 0, 1) into the direction; pitch in (-360, 0].
CVector3 directionToEulerAngles(const CVector3& dir);

// Angle in radians (the one operation of the library not in degrees).
CVector4 quaternionFromAxisAngle(const CVector3& axis, float angle);
CVector4 quaternionMultiply(const CVector4& a, const CVector4& b);
CVector4 quaternionConjMultiply(const CVector4& a, const CVector4& b);
CVector4 quaternionMultiplyConj(const CVector4& a, const CVector4& b);
CVector4 quaternionConjMultiplyConj(const CVector4& a, const CVector4& b);
inline CVector4 quaternionConjugate(const CVector4& q) { return CVector4(-q.x, -q.y, -q.z, q.w); }
// q and -q compare equal.
bool quaternionsEqual(const CVector4& a, const CVector4& b, float tolerance);
CVector4 quaternionNearerSign(const CVector4& a, const CVector4& b);
CVector4 quaternionFartherSign(const CVector4& a, const CVector4& b);
// Spherical interpolation along the shorter arc; a and b are not normalised.
CVector4 quaternionSlerp(const CVector4& a, const CVector4& b, float t);
// The quaternion of the transpose of Z(z) * Y(y) * X(x), angles in degrees.
CVector4 quaternionFromInverseEulerZYX(const CVector3& angles);

SRotation3x3 extractRotation3x3(const CMatrix& m);
// Angles in radians with the record equal to Y(b) * X(-a) * Z(c), so that
// the record's m12 is sin(a).
void eulerFromRotation3x3(const SRotation3x3& r, float& a, float& b, float& c);
