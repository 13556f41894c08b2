// CMatrix: the 4 x 4 float transformation matrix. Storage is row-major with
// column vectors (element of row r, column c is m[4r + c]); the translation
// lies in m[3], m[7], m[11]. Accumulating operations multiply the new factor
// on the right (this = this * F), as the fixed-function pipeline does. The
// graphics interface's column-major arrays are the transpose of this storage.
#pragma once

#include <cstdint>

#include "math/Vector.h"

template <class T>
class Array;
struct CRay;
struct NetRotationInfo;

class CMatrix {
public:
    float m[16];

    // The identity.
    CMatrix() { LoadIdentity(); }
    // The product a * b, accumulated in single precision.
    CMatrix(const CMatrix& a, const CMatrix& b);
    CMatrix(const CMatrix&) = default;
    CMatrix& operator=(const CMatrix&) = default;

    // Setters (replace the whole matrix).
    void LoadIdentity();
    void LoadZero();
    void SetMatrix(const CMatrix& o) { *this = o; }
    void SetXRotation(float a);
    void SetYRotation(float a);
    void SetZRotation(float a);
    void SetTranslate(float x, float y, float z);
    void SetScaling(float x, float y, float z);
    void SetEulerRotation(float x, float y, float z);
    void SetRotateQuaternion(const CVector4& q);
    void SetFrustum(float l, float r, float b, float t, float n, float f);
    void SetOrtho(float l, float r, float b, float t, float n, float f);
    void SetPerspective(float fovy, float aspect, float n, float f);
    // The transpose of Z(z) * Y(y) * X(x), angles in degrees.
    void SetInverseEulerZYX(float x, float y, float z);
    // From the graphics interface's column-major array.
    void loadOpenGLMatrix(const float a[16]);
    static CMatrix TranslationMatrix(float x, float y, float z);

    // Accumulating operations: this = this * F.
    void multipyMatrix(const CMatrix& b);
    void Translation(float x, float y, float z);
    void Translation(const CVector3& v) { Translation(v.x, v.y, v.z); }
    void Scaling(float x, float y, float z);
    void Scaling(const CVector3& v) { Scaling(v.x, v.y, v.z); }
    void Scal(float x, float y, float z);
    void Scal(const CVector3& v) { Scal(v.x, v.y, v.z); }
    void Rotate(float x, float y, float z);
    void Rotate(const CVector3& v) { Rotate(v.x, v.y, v.z); }
    void Rotate(const NetRotationInfo& r);
    void Rotation(const NetRotationInfo& r);
    void RotateInv(float x, float y, float z);
    void RotateInv(const CVector3& v) { RotateInv(v.x, v.y, v.z); }
    void RotateQuaternion(const CVector4& q);
    void EulerRotation(float x, float y, float z);
    void EulerRotation(const CVector3& v) { EulerRotation(v.x, v.y, v.z); }
    void ShearXfromY(float s);
    void ShearYfromX(float s);
    void Frustum(float l, float r, float b, float t, float n, float f);
    void Ortho(float l, float r, float b, float t, float n, float f);
    void Perspective(float fovy, float aspect, float n, float f);
    void RotateAroundPoint(const CVector3& p, float angle, int axis);
    void ScalAroundPoint(const CVector3& p, const CVector3& s);
    void ShearAroundPoint(const CVector3& p, float s, int axis);

    // Access.
    float get(int row, int col) const { return m[4 * row + col]; }
    void set(int row, int col, float v) { m[4 * row + col] = v; }
    CVector4 getRow(int i) const { return CVector4(m[4 * i], m[4 * i + 1], m[4 * i + 2], m[4 * i + 3]); }
    void setRow(int i, const CVector4& v)
    {
        m[4 * i] = v.x;
        m[4 * i + 1] = v.y;
        m[4 * i + 2] = v.z;
        m[4 * i + 3] = v.w;
    }
    CVector4 getColumn(int i) const { return CVector4(m[i], m[4 + i], m[8 + i], m[12 + i]); }
    void setColumn(int i, const CVector4& v)
    {
        m[i] = v.x;
        m[4 + i] = v.y;
        m[8 + i] = v.z;
        m[12 + i] = v.w;
    }
    CVector3 getPosition() const { return CVector3(m[3], m[7], m[11]); }
    void setPosition(const CVector3& p)
    {
        m[3] = p.x;
        m[7] = p.y;
        m[11] = p.z;
    }
    CVector3 getScaling() const;
    // To the graphics interface's column-major array.
    void storeOpenGLMatrix(float a[16]) const;
    void storeOpenGLMatrixTransposed(float a[16]) const { storeOpenGLMatrix(a); }

    // Transformation.
    void Transform(CVector3& v) const
    {
        const float x = v.x, y = v.y, z = v.z;
        v.x = m[0] * x + m[1] * y + m[2] * z;
        v.y = m[4] * x + m[5] * y + m[6] * z;
        v.z = m[8] * x + m[9] * y + m[10] * z;
    }
    CVector3 TransformNormal(const CVector3& v) const
    {
        return CVector3(m[0] * v.x + m[1] * v.y + m[2] * v.z, m[4] * v.x + m[5] * v.y + m[6] * v.z,
                        m[8] * v.x + m[9] * v.y + m[10] * v.z);
    }
    CVector3 TransformP(const CVector3& p) const
    {
        return CVector3(m[0] * p.x + m[1] * p.y + m[2] * p.z + m[3], m[4] * p.x + m[5] * p.y + m[6] * p.z + m[7],
                        m[8] * p.x + m[9] * p.y + m[10] * p.z + m[11]);
    }
    // The first twelve floats read as three rows of four: the affine image of p.
    CVector3 transformPoint(const CVector3& p) const { return TransformP(p); }
    CVector3 TransformProjection(const CVector3& p) const;
    CVector2 transform2(const CVector2& v) const
    {
        return CVector2(m[0] * v.x + m[1] * v.y + m[3], m[4] * v.x + m[5] * v.y + m[7]);
    }
    void transformLineDirection(CRay& line) const;
    void transformLine(CRay& line) const;

    // Comparison.
    bool numericalCompare(const CMatrix& b, float tolerance) const;
    float numericalDistance(const CMatrix& b) const;
    bool operator==(const CMatrix& b) const;
    bool operator!=(const CMatrix& b) const { return !(*this == b); }

    // Inverse by cofactors; a singular matrix gives non-finite elements.
    CMatrix getInverse() const;
    void computeInverse(CMatrix& out) const;

    // The Euler matrix of the angles applied to v.
    static CVector3 rotateEuler(const CVector3& angles, const CVector3& v);
    // The rotation of the upper-left 3 x 3 as a quaternion (trace method).
    CVector4 GetRotationAsQuaternion() const;
};
static_assert(sizeof(CMatrix) == 64, "CMatrix is sixteen floats");

// Inverse of a rotation with uniform scale and translation, both arrays in the
// graphics interface's column-major order.
void invertOpenGLRigidMatrix(const float src[16], float dst[16]);

// A rotation given as Euler angles in degrees (type 0) or a quaternion (type 1).
struct NetRotationInfo {
    int32_t rotationType = 0;
    float values[4] = {0.0f, 0.0f, 0.0f, 0.0f};

    int getRotationType() const { return rotationType; }
    void setRotationType(int t) { rotationType = t; }
    bool isEuler() const { return rotationType == 0; }
    bool isQuaternion() const { return rotationType == 1; }
    CVector4 getValues() const { return CVector4(values[0], values[1], values[2], values[3]); }
    void setValues(const CVector4& v)
    {
        values[0] = v.x;
        values[1] = v.y;
        values[2] = v.z;
        values[3] = v.w;
    }
    CVector3 toEuler() const { return CVector3(values[0], values[1], values[2]); }
    float distanceTo(const NetRotationInfo& o) const { return getValues().distanceTo(o.getValues()); }
    // Type 0: the quaternion of the Euler angles; otherwise the values as they are.
    CVector4 toQuaternion() const;
    static CVector4 toQuaternion(const CVector3& euler);
};

// Applies the 2D affine part of m to every point in place:
// x' = m00 x + m01 y + m03, y' = m10 x + m11 y + m13.
void transformPoints2D(Array<CVector2>& points, const CMatrix& m);
