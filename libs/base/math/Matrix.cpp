/*
 * Builds, combines, inverts and compares 4 x 4 transformation matrices and converts them to and
 * from other forms. The builders in the unnamed namespace start from the identity that the default
 * constructor gives and return a finished matrix. Set methods replace the current matrix;
 * accumulating methods hand their factor to multipyMatrix, which puts it on the right, so the
 * factor added last acts first on a column vector. Translation(5, 0, 0) followed by Scal(2, 2, 2)
 * therefore takes (1, 0, 0) to (7, 0, 0).
 */
#include "math/Matrix.h"

#include <cmath>

#include "containers/Array.h"
#include "math/Box.h"

namespace {

struct SinCos {
    float s;
    float c;
};

// Degrees to the stored sine and cosine: radians, sine and cosine in double,
// each rounded to float once.
SinCos sinCosDegrees(float a)
{
    // Staying in double up to the end means these values can differ in the last bits from
    // negatedSinCos in Math3D.cpp, which rounds the radians to float first.
    const double rad = static_cast<double>(a) * QEL_DEG_TO_RAD;
    return {static_cast<float>(std::sin(rad)), static_cast<float>(std::cos(rad))};
}

CMatrix xRotation(float a)
{
    const SinCos sc = sinCosDegrees(a);
    CMatrix r;
    r.m[5] = sc.c;
    r.m[6] = -sc.s;
    r.m[9] = sc.s;
    r.m[10] = sc.c;
    return r;
}

CMatrix yRotation(float a)
{
    const SinCos sc = sinCosDegrees(a);
    CMatrix r;
    r.m[0] = sc.c;
    r.m[2] = sc.s;
    r.m[8] = -sc.s;
    r.m[10] = sc.c;
    return r;
}

CMatrix zRotation(float a)
{
    const SinCos sc = sinCosDegrees(a);
    CMatrix r;
    r.m[0] = sc.c;
    r.m[1] = -sc.s;
    r.m[4] = sc.s;
    r.m[5] = sc.c;
    return r;
}

// Closed form of Y(y) * X(x) * Z(z), so the Z rotation acts on a vector first. Rotate builds the
// same product factor by factor; the two agree up to rounding.
CMatrix eulerMatrix(float x, float y, float z)
{
    const SinCos a = sinCosDegrees(x), b = sinCosDegrees(y), c = sinCosDegrees(z);
    const float sx = a.s, cx = a.c, sy = b.s, cy = b.c, sz = c.s, cz = c.c;
    CMatrix r;
    r.m[0] = cy * cz + sz * sy * sx;
    r.m[1] = sx * sy * cz - cy * sz;
    r.m[2] = sy * cx;
    r.m[4] = cx * sz;
    r.m[5] = cx * cz;
    r.m[6] = -sx;
    r.m[8] = sz * cy * sx - sy * cz;
    r.m[9] = sx * cy * cz + sy * sz;
    r.m[10] = cy * cx;
    return r;
}

CMatrix quaternionMatrix(CVector4 q)
{
    // q is a copy, so the caller's value stays as it was. The formulas below hold for unit length
    // only. (0, 0, 0.7071, 0.7071) gives m[0] = 0, m[1] = -1 and m[4] = 1, a 90 degree turn about
    // z.
    q.normalize();
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    CMatrix r;
    r.m[0] = 1.0f - 2.0f * y * y - 2.0f * z * z;
    r.m[1] = 2.0f * (x * y - w * z);
    r.m[2] = 2.0f * (x * z + w * y);
    r.m[4] = 2.0f * (x * y + w * z);
    r.m[5] = 1.0f - 2.0f * x * x - 2.0f * z * z;
    r.m[6] = 2.0f * (y * z - w * x);
    r.m[8] = 2.0f * (x * z - w * y);
    r.m[9] = 2.0f * (y * z + w * x);
    r.m[10] = 1.0f - 2.0f * x * x - 2.0f * y * y;
    return r;
}

CMatrix frustumMatrix(float l, float r, float b, float t, float n, float f)
{
    // The view looks along -z: m[14] = -1 makes w = -z, and m[15] has to be cleared because o
    // starts as the identity. With n = 1 and f = 3, m[10] = -2 and m[11] = -3, so z = -1 maps to
    // -1 / 1 = -1 and z = -3 to 3 / 3 = 1. Opposite planes must differ, as their distances are
    // divisors.
    CMatrix o;
    o.m[0] = 2.0f * n / (r - l);
    o.m[2] = (r + l) / (r - l);
    o.m[5] = 2.0f * n / (t - b);
    o.m[6] = (t + b) / (t - b);
    o.m[10] = -(f + n) / (f - n);
    o.m[11] = -2.0f * f * n / (f - n);
    o.m[14] = -1.0f;
    o.m[15] = 0.0f;
    return o;
}

CMatrix orthoMatrix(float l, float r, float b, float t, float n, float f)
{
    // The bottom row stays 0, 0, 0, 1, so w remains 1. l = 0 and r = 800 give m[0] = 0.0025 and
    // m[3] = -1: x = 0 maps to -1 and x = 800 to 1.
    CMatrix o;
    o.m[0] = 2.0f / (r - l);
    o.m[3] = -(r + l) / (r - l);
    o.m[5] = 2.0f / (t - b);
    o.m[7] = -(t + b) / (t - b);
    o.m[10] = -2.0f / (f - n);
    o.m[11] = -(f + n) / (f - n);
    return o;
}

CMatrix perspectiveMatrix(float fovy, float aspect, float n, float f)
{
    // fovy is the full vertical angle in degrees, and half of it gives the upper edge on the near
    // plane: at 90 degrees top equals n.
    const float top = n * std::tan(fovy / 180.0f * 3.1415927f * 0.5f);
    const float right = top * aspect;
    return frustumMatrix(-right, right, -top, top, n, f);
}

} // namespace

CMatrix::CMatrix(const CMatrix& a, const CMatrix& b)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float s = 0.0f;
            for (int k = 0; k < 4; ++k)
                s += a.m[4 * i + k] * b.m[4 * k + j];
            m[4 * i + j] = s;
        }
}

void CMatrix::LoadIdentity()
{
    for (int i = 0; i < 16; ++i)
        m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

void CMatrix::LoadZero()
{
    for (float& v : m)
        v = 0.0f;
}

void CMatrix::SetXRotation(float a) { *this = xRotation(a); }
void CMatrix::SetYRotation(float a) { *this = yRotation(a); }
void CMatrix::SetZRotation(float a) { *this = zRotation(a); }

void CMatrix::SetTranslate(float x, float y, float z)
{
    LoadIdentity();
    m[3] = x;
    m[7] = y;
    m[11] = z;
}

void CMatrix::SetScaling(float x, float y, float z)
{
    LoadIdentity();
    m[0] = x;
    m[5] = y;
    m[10] = z;
}

void CMatrix::SetEulerRotation(float x, float y, float z) { *this = eulerMatrix(x, y, z); }
void CMatrix::SetRotateQuaternion(const CVector4& q) { *this = quaternionMatrix(q); }
void CMatrix::SetFrustum(float l, float r, float b, float t, float n, float f) { *this = frustumMatrix(l, r, b, t, n, f); }
void CMatrix::SetOrtho(float l, float r, float b, float t, float n, float f) { *this = orthoMatrix(l, r, b, t, n, f); }
void CMatrix::SetPerspective(float fovy, float aspect, float n, float f) { *this = perspectiveMatrix(fovy, aspect, n, f); }

// Equals X(-x) * Y(-y) * Z(-z). It undoes a Z * Y * X rotation, whereas SetEulerRotation builds Y
// * X * Z, so the two are not a pair in general.
void CMatrix::SetInverseEulerZYX(float x, float y, float z)
{
    const SinCos a = sinCosDegrees(x), b = sinCosDegrees(y), c = sinCosDegrees(z);
    const float sx = a.s, cx = a.c, sy = b.s, cy = b.c, sz = c.s, cz = c.c;
    LoadIdentity();
    m[0] = cz * cy;
    m[1] = sz * cy;
    m[2] = -sy;
    m[4] = sx * sy * cz - cx * sz;
    m[5] = sx * sy * sz + cx * cz;
    m[6] = sx * cy;
    m[8] = cx * sy * cz + sx * sz;
    m[9] = cx * sy * sz - sx * cz;
    m[10] = cx * cy;
}

void CMatrix::loadOpenGLMatrix(const float a[16])
{
    // The transpose moves the translation from a[12], a[13], a[14] to m[3], m[7], m[11]. a must
    // not be m itself, since elements would be overwritten before they are read.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m[4 * r + c] = a[4 * c + r];
}

CMatrix CMatrix::TranslationMatrix(float x, float y, float z)
{
    CMatrix r;
    r.SetTranslate(x, y, z);
    return r;
}

void CMatrix::multipyMatrix(const CMatrix& bIn)
{
    const CMatrix b = bIn; // b may be this matrix itself
    // Sums wait in t until all are done, since each row of m is read for four results. Rounding to
    // float then happens once per element.
    double t[16];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            double s = 0.0;
            for (int k = 0; k < 4; ++k)
                s += static_cast<double>(m[4 * i + k]) * static_cast<double>(b.m[4 * k + j]);
            t[4 * i + j] = s;
        }
    for (int i = 0; i < 16; ++i)
        m[i] = static_cast<float>(t[i]);
}

void CMatrix::Translation(float x, float y, float z)
{
    if (x == 0.0f && y == 0.0f && z == 0.0f)
        return;
    multipyMatrix(TranslationMatrix(x, y, z));
}

void CMatrix::Scaling(float x, float y, float z)
{
    if (x == 1.0f && y == 1.0f && z == 1.0f)
        return;
    Scal(x, y, z);
}

void CMatrix::Scal(float x, float y, float z)
{
    CMatrix s;
    s.SetScaling(x, y, z);
    multipyMatrix(s);
}

// The order Y, X, Z is part of the result, as rotations do not commute. An angle of 0 adds no
// factor.
void CMatrix::Rotate(float x, float y, float z)
{
    if (y != 0.0f)
        multipyMatrix(yRotation(y));
    if (x != 0.0f)
        multipyMatrix(xRotation(x));
    if (z != 0.0f)
        multipyMatrix(zRotation(z));
}

// Any type other than 0 is read as a quaternion, not just 1.
void CMatrix::Rotate(const NetRotationInfo& r)
{
    if (r.rotationType == 0)
        Rotate(r.values[0], r.values[1], r.values[2]);
    else
        multipyMatrix(quaternionMatrix(r.getValues()));
}

// Makes the same choice as Rotate, but Euler angles enter as one combined matrix instead of up to
// three products.
void CMatrix::Rotation(const NetRotationInfo& r)
{
    if (r.rotationType != 0)
        multipyMatrix(quaternionMatrix(r.getValues()));
    else
        multipyMatrix(eulerMatrix(r.values[0], r.values[1], r.values[2]));
}

// Inverse of Y * X * Z: reversed order and negated angles, so Rotate followed by RotateInv with
// the same angles cancels up to rounding.
void CMatrix::RotateInv(float x, float y, float z)
{
    if (z != 0.0f)
        multipyMatrix(zRotation(-z));
    if (x != 0.0f)
        multipyMatrix(xRotation(-x));
    if (y != 0.0f)
        multipyMatrix(yRotation(-y));
}

void CMatrix::RotateQuaternion(const CVector4& q) { multipyMatrix(quaternionMatrix(q)); }
void CMatrix::EulerRotation(float x, float y, float z) { multipyMatrix(eulerMatrix(x, y, z)); }

void CMatrix::ShearXfromY(float s)
{
    CMatrix f;
    // x' = x + s * y: with s = 0.5 the point (2, 4) goes to (4, 4).
    f.m[1] = s;
    multipyMatrix(f);
}

void CMatrix::ShearYfromX(float s)
{
    CMatrix f;
    f.m[4] = s;
    multipyMatrix(f);
}

void CMatrix::Frustum(float l, float r, float b, float t, float n, float f) { multipyMatrix(frustumMatrix(l, r, b, t, n, f)); }
void CMatrix::Ortho(float l, float r, float b, float t, float n, float f) { multipyMatrix(orthoMatrix(l, r, b, t, n, f)); }
void CMatrix::Perspective(float fovy, float aspect, float n, float f) { multipyMatrix(perspectiveMatrix(fovy, aspect, n, f)); }

// Read from right to left: p moves to the origin, the turn happens, p moves back, so p stays
// fixed. With p = (1, 0, 0) and 90 degrees about axis 2, (2, 0, 0) goes to (1, 1, 0). An axis
// outside 0 to 2 adds no rotation.
void CMatrix::RotateAroundPoint(const CVector3& p, float angle, int axis)
{
    Translation(p);
    if (angle != 0.0f) {
        if (axis == 0)
            multipyMatrix(xRotation(angle));
        else if (axis == 1)
            multipyMatrix(yRotation(angle));
        else if (axis == 2)
            multipyMatrix(zRotation(angle));
    }
    Translation(-p);
}

void CMatrix::ScalAroundPoint(const CVector3& p, const CVector3& s)
{
    Translation(p);
    Scaling(s);
    Translation(-p);
}

void CMatrix::ShearAroundPoint(const CVector3& p, float s, int axis)
{
    Translation(p);
    if (axis == 0)
        ShearXfromY(s);
    else if (axis == 1)
        ShearYfromX(s);
    Translation(-p);
}

// Column i is the image of unit axis i, so its length is the scale applied before the rotation.
// Signs are lost: a factor of -2 reads as 2.
CVector3 CMatrix::getScaling() const
{
    return CVector3(std::sqrt(m[0] * m[0] + m[4] * m[4] + m[8] * m[8]),
                    std::sqrt(m[1] * m[1] + m[5] * m[5] + m[9] * m[9]),
                    std::sqrt(m[2] * m[2] + m[6] * m[6] + m[10] * m[10]));
}

void CMatrix::storeOpenGLMatrix(float a[16]) const
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            a[4 * c + r] = m[4 * r + c];
}

CVector3 CMatrix::TransformProjection(const CVector3& p) const
{
    float w = m[12] * p.x + m[13] * p.y + m[14] * p.z + m[15];
    // Values of w close to zero, of either sign, become +0.0001 to bound the division: w = 0 with
    // t.x = 2 gives 20000.
    if (w > -0.0001f && w < 0.0001f)
        w = 0.0001f;
    const CVector3 t = TransformP(p);
    return CVector3(t.x / w, t.y / w, t.z / w);
}

void CMatrix::transformLineDirection(CRay& line) const { Transform(line.direction); }

void CMatrix::transformLine(CRay& line) const
{
    line.origin = TransformP(line.origin);
    Transform(line.direction);
}

bool CMatrix::numericalCompare(const CMatrix& b, float tolerance) const
{
    // Negating <= makes a NaN in either matrix count as a difference; a gap equal to the tolerance
    // still passes.
    for (int i = 0; i < 16; ++i)
        if (!(std::fabs(m[i] - b.m[i]) <= tolerance))
            return false;
    return true;
}

float CMatrix::numericalDistance(const CMatrix& b) const
{
    float d = 0.0f;
    for (int i = 0; i < 16; ++i)
        d = std::max(d, std::fabs(m[i] - b.m[i]));
    return d;
}

bool CMatrix::operator==(const CMatrix& b) const
{
    for (int i = 0; i < 16; ++i)
        if (!(m[i] == b.m[i]))
            return false;
    return true;
}

CMatrix CMatrix::getInverse() const
{
    CMatrix r;
    computeInverse(r);
    return r;
}

void CMatrix::computeInverse(CMatrix& out) const
{
    // The copy lets out be this very matrix.
    double a[16];
    for (int i = 0; i < 16; ++i)
        a[i] = m[i];
    // Cofactors of the 3 x 3 minors, adjugate laid out directly (inv = adj / det).
    double inv[16];
    // inv[4 * c + r] holds the cofactor of a[4 * r + c]; inv[4], for instance, belongs to a[1].
    // That is why det pairs the first row of a with inv[0], inv[4], inv[8] and inv[12].
    inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
             a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
    inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
             a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
    inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
             a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
    inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
              a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
    inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] -
             a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
    inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
             a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
    inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
             a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
    inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
              a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
    inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
             a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
    inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
             a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
    inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
              a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
    inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
              a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
    inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] -
             a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
    inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
             a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
    inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
              a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
    inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] +
              a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
    // Expansion along the first row.
    const double det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
    for (int i = 0; i < 16; ++i)
        out.m[i] = static_cast<float>(inv[i] / det);
}

CVector3 CMatrix::rotateEuler(const CVector3& angles, const CVector3& v)
{
    return eulerMatrix(angles.x, angles.y, angles.z).TransformP(v);
}

// Expects a pure rotation in the upper 3 x 3, where a + b + c = 4 * w * w - 1. In the first branch
// s is thus 2 * w and at least 1, which keeps the divisor away from zero.
CVector4 CMatrix::GetRotationAsQuaternion() const
{
    const float a = m[0], b = m[5], c = m[10];
    CVector4 q;
    if (a + b + c >= 0.0f) {
        const float s = std::sqrt(a + b + c + 1.0f);
        const float k = 0.5f / s;
        q.w = s / 2.0f;
        q.x = k * (m[9] - m[6]);
        q.y = k * (m[2] - m[8]);
        q.z = k * (m[4] - m[1]);
        return q;
    }
    // With a negative sum w is small, so the largest diagonal element selects the largest of x, y
    // and z to divide by. A 180 degree turn about x has the diagonal 1, -1, -1: axis 0, s = 2, x =
    // 1, w = 0.
    int axis;
    if (a < b)
        axis = (b >= c) ? 1 : 2;
    else
        axis = (a >= c) ? 0 : 2;
    if (axis == 0) {
        const float s = std::sqrt(a - (b + c) + 1.0f);
        const float k = 0.5f / s;
        q.x = s / 2.0f;
        q.y = k * (m[1] + m[4]);
        q.z = k * (m[8] + m[2]);
        q.w = k * (m[9] - m[6]);
    } else if (axis == 1) {
        const float s = std::sqrt(b - (a + c) + 1.0f);
        const float k = 0.5f / s;
        q.y = s / 2.0f;
        q.z = k * (m[6] + m[9]);
        q.x = k * (m[1] + m[4]);
        q.w = k * (m[2] - m[8]);
    } else {
        const float s = std::sqrt(c - (a + b) + 1.0f);
        const float k = 0.5f / s;
        q.z = s / 2.0f;
        q.x = k * (m[8] + m[2]);
        q.y = k * (m[6] + m[9]);
        q.w = k * (m[4] - m[1]);
    }
    return q;
}

void invertOpenGLRigidMatrix(const float src[16], float dst[16])
{
    // For a uniform scale, the length of this row is the scale, so d is 1 / scale squared and the
    // transpose times d undoes rotation and scale together. Scale 2 with translation (6, 0, 0)
    // gives d = 0.25, a diagonal of 0.5 and dst[12] = -3. dst must not overlap src, which is still
    // being read.
    const float d = 1.0f / (src[0] * src[0] + src[4] * src[4] + src[8] * src[8]);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            dst[4 * c + r] = src[4 * r + c] * d;
    const float tx = src[12], ty = src[13], tz = src[14];
    // Reads the inverted 3 x 3 block from dst, so that block has to be filled first.
    for (int i = 0; i < 3; ++i)
        dst[12 + i] = -(dst[i] * tx + dst[4 + i] * ty + dst[8 + i] * tz);
    dst[3] = dst[7] = dst[11] = 0.0f;
    dst[15] = 1.0f;
}

C3DPoint::C3DPoint(const CMatrix& m, const C3DPoint& p)
{
    const CVector3 t = m.TransformP(CVector3(p.x, p.y, p.z));
    x = t.x;
    y = t.y;
    z = t.z;
}

void transformPoints2D(Array<CVector2>& points, const CMatrix& m)
{
    // p refers into the array, and transform2 returns a new vector, so both results use the old
    // coordinates.
    for (CVector2& p : points)
        p = m.transform2(p);
}
