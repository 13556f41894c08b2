// Free 3D functions on raw matrices (sixteen floats in the CMatrix layout:
// row-major, column vectors, translation in elements 3, 7 and 11), vectors
// and boxes, with output parameters and single-precision trigonometry.
#pragma once

#include "math/Box.h"
#include "math/Vector.h"

void transformPoint3(const float* m, const CVector3& p, CVector3& out);
void transformDirection3(const float* m, const CVector3& v, CVector3& out);
// w = -1.
void transformPointToVector4(const float* m, const CVector3& p, CVector4& out);
// w = 0.
void transformDirectionToVector4(const float* m, const CVector3& v, CVector4& out);
// Inverse by cofactors; a singular matrix is not detected.
void invertMatrix4(const float* m, float* out);
void setTranslationMatrix(float* out, float x, float y, float z);
void setXRotationMatrix(float* out, float angle);
void setYRotationMatrix(float* out, float angle);
void setZRotationMatrix(float* out, float angle);
// Y rotation * X rotation * Z rotation, factors of angle exactly 0 left out.
void setEulerRotationMatrix(float* out, float x, float y, float z);
// The transpose of the Euler matrix: the inverse rotation.
void setInverseEulerRotationMatrix(float* out, float x, float y, float z);
void setScalingMatrix(float* out, float x, float y, float z);
// out = a * b accumulated in extended precision; out must not be a or b.
void matrixMultiply4(const float* a, const float* b, float* out);

inline void setVector3(CVector3& out, float x, float y, float z) { out = CVector3(x, y, z); }
inline void subVector3(CVector3& out, const CVector3& a, const CVector3& b) { out = a - b; }
inline void addVector3(CVector3& out, const CVector3& a, const CVector3& b) { out = a + b; }
inline void scaleVector3(CVector3& out, const CVector3& v, float s) { out = v * s; }
inline void crossProduct3(const CVector3& a, const CVector3& b, CVector3& out) { out = crossProduct(a, b); }
// (a - b) x (a - c), normalised when at least 0.00001 long.
void triangleNormal(const CVector3& a, const CVector3& b, const CVector3& c, CVector3& out);
// Heron's formula.
float triangleArea(const CVector3& a, const CVector3& b, const CVector3& c);
inline float absDifference(float a, float b) { return std::fabs(a - b); }
int indexOfSmallest3(float a, float b, float c);
int indexOfLargest3(float a, float b, float c);
void minMaxIndex3(float a, float b, float c, int& minIndex, int& maxIndex);

// A sphere (centre, radius) and a triangle (three corners) for the box extenders.
struct SBoundingSphere {
    CVector3 centre;
    float radius = 0.0f;
};
struct STriangleCorners {
    CVector3 p[3];
};

// min = 1e7, max = -1e7 on every axis.
CBox& resetBoundsForExtend(CBox& box);
void boxCenter(CVector3& out, const CBox& box);
CBox& extendBoxByPoint(CBox& box, const CVector3& p);
CBox& extendBoxByBox(CBox& box, const CBox& other);
CBox& extendBoxBySphere(CBox& box, const SBoundingSphere& sphere);
CBox& extendBoxByTriangle(CBox& box, const STriangleCorners& tri);
// The corners in the CBox::getCorners order as 24 floats.
void getBoxCorners8(const CBox& box, float out[24]);
