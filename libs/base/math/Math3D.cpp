/*
 * Builds, multiplies and inverts 4 x 4 matrices held as plain float arrays, applies them to
 * vectors, and computes triangle and box values. The functions share no state; results leave
 * through an output parameter or the return value. Matrix setters start from the identity, so they
 * overwrite all sixteen elements whatever out held before. Boxes are gathered in sequence:
 * resetBoundsForExtend once, then the extenders, which return the same box so that calls can be
 * chained.
 */
#include "math/Math3D.h"

#include <cmath>
#include <cstring>

void transformPoint3(const float* m, const CVector3& p, CVector3& out)
{
    // The result is complete in r before out is written, so out may be the same object as p. The
    // last row of m is not read, so there is no divide by w.
    const CVector3 r(m[0] * p.x + m[1] * p.y + m[2] * p.z + m[3], m[4] * p.x + m[5] * p.y + m[6] * p.z + m[7],
                     m[8] * p.x + m[9] * p.y + m[10] * p.z + m[11]);
    out = r;
}

void transformDirection3(const float* m, const CVector3& v, CVector3& out)
{
    const CVector3 r(m[0] * v.x + m[1] * v.y + m[2] * v.z, m[4] * v.x + m[5] * v.y + m[6] * v.z,
                     m[8] * v.x + m[9] * v.y + m[10] * v.z);
    out = r;
}

void transformPointToVector4(const float* m, const CVector3& p, CVector4& out)
{
    CVector3 r;
    transformPoint3(m, p, r);
    out = CVector4(r.x, r.y, r.z, -1.0f);
}

void transformDirectionToVector4(const float* m, const CVector3& v, CVector4& out)
{
    CVector3 r;
    transformDirection3(m, v, r);
    out = CVector4(r.x, r.y, r.z, 0.0f);
}

// The s values are 2 x 2 determinants of rows 0 and 1, the c values those of rows 2 and 3. Each s
// is paired with the c of the other two columns, s0 with c5 down to s5 with c0. The result goes
// through r, so out may be a.
void invertMatrix4(const float* a, float* out)
{
    // Products of two elements that the cofactors share, rounded to float.
    const float s0 = a[0] * a[5] - a[4] * a[1];
    const float s1 = a[0] * a[6] - a[4] * a[2];
    const float s2 = a[0] * a[7] - a[4] * a[3];
    const float s3 = a[1] * a[6] - a[5] * a[2];
    const float s4 = a[1] * a[7] - a[5] * a[3];
    const float s5 = a[2] * a[7] - a[6] * a[3];
    const float c5 = a[10] * a[15] - a[14] * a[11];
    const float c4 = a[9] * a[15] - a[13] * a[11];
    const float c3 = a[9] * a[14] - a[13] * a[10];
    const float c2 = a[8] * a[15] - a[12] * a[11];
    const float c1 = a[8] * a[14] - a[12] * a[10];
    const float c0 = a[8] * a[13] - a[12] * a[9];
    const float det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
    const float inv = 1.0f / det;
    float r[16];
    r[0] = (a[5] * c5 - a[6] * c4 + a[7] * c3) * inv;
    r[1] = (-a[1] * c5 + a[2] * c4 - a[3] * c3) * inv;
    r[2] = (a[13] * s5 - a[14] * s4 + a[15] * s3) * inv;
    r[3] = (-a[9] * s5 + a[10] * s4 - a[11] * s3) * inv;
    r[4] = (-a[4] * c5 + a[6] * c2 - a[7] * c1) * inv;
    r[5] = (a[0] * c5 - a[2] * c2 + a[3] * c1) * inv;
    r[6] = (-a[12] * s5 + a[14] * s2 - a[15] * s1) * inv;
    r[7] = (a[8] * s5 - a[10] * s2 + a[11] * s1) * inv;
    r[8] = (a[4] * c4 - a[5] * c2 + a[7] * c0) * inv;
    r[9] = (-a[0] * c4 + a[1] * c2 - a[3] * c0) * inv;
    r[10] = (a[12] * s4 - a[13] * s2 + a[15] * s0) * inv;
    r[11] = (-a[8] * s4 + a[9] * s2 - a[11] * s0) * inv;
    r[12] = (-a[4] * c3 + a[5] * c1 - a[6] * c0) * inv;
    r[13] = (a[0] * c3 - a[1] * c1 + a[2] * c0) * inv;
    r[14] = (-a[12] * s3 + a[13] * s1 - a[14] * s0) * inv;
    r[15] = (a[8] * s3 - a[9] * s1 + a[10] * s0) * inv;
    std::memcpy(out, r, sizeof r);
}

namespace {

void identity(float* out)
{
    for (int i = 0; i < 16; ++i)
        out[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

// Sine and cosine of the negated radians, in single precision.
void negatedSinCos(float angle, float& s, float& c)
{
    const float rad = static_cast<float>(static_cast<double>(angle) * QEL_DEG_TO_RAD);
    // With the sign turned here, the setters store s where the rotation needs -sin and -s where it
    // needs +sin.
    s = std::sin(-rad);
    c = std::cos(-rad);
}

} // namespace

void setTranslationMatrix(float* out, float x, float y, float z)
{
    identity(out);
    out[3] = x;
    out[7] = y;
    out[11] = z;
}

// 90 degrees gives s = -1 and c near 0, so out[6] = -1 and out[9] = 1: +y turns to +z.
void setXRotationMatrix(float* out, float angle)
{
    float s, c;
    negatedSinCos(angle, s, c);
    identity(out);
    out[5] = c;
    out[6] = s;
    out[9] = -s;
    out[10] = c;
}

void setYRotationMatrix(float* out, float angle)
{
    float s, c;
    negatedSinCos(angle, s, c);
    identity(out);
    out[0] = c;
    out[2] = -s;
    out[8] = s;
    out[10] = c;
}

void setZRotationMatrix(float* out, float angle)
{
    float s, c;
    negatedSinCos(angle, s, c);
    identity(out);
    out[0] = c;
    out[1] = s;
    out[4] = -s;
    out[5] = c;
}

void setEulerRotationMatrix(float* out, float x, float y, float z)
{
    float acc[16], f[16], t[16];
    identity(acc);
    if (y != 0.0f) {
        setYRotationMatrix(f, y);
        // The product goes to t first, because matrixMultiply4 writes its output while it still
        // reads its factors.
        matrixMultiply4(acc, f, t);
        std::memcpy(acc, t, sizeof t);
    }
    if (x != 0.0f) {
        setXRotationMatrix(f, x);
        matrixMultiply4(acc, f, t);
        std::memcpy(acc, t, sizeof t);
    }
    if (z != 0.0f) {
        setZRotationMatrix(f, z);
        matrixMultiply4(acc, f, t);
        std::memcpy(acc, t, sizeof t);
    }
    std::memcpy(out, acc, sizeof acc);
}

void setInverseEulerRotationMatrix(float* out, float x, float y, float z)
{
    float e[16];
    setEulerRotationMatrix(e, x, y, z);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out[4 * r + c] = e[4 * c + r];
}

void setScalingMatrix(float* out, float x, float y, float z)
{
    identity(out);
    out[0] = x;
    out[5] = y;
    out[10] = z;
}

void matrixMultiply4(const float* a, const float* b, float* out)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            long double s = 0.0L;
            for (int k = 0; k < 4; ++k)
                s += static_cast<long double>(a[4 * i + k]) * static_cast<long double>(b[4 * k + j]);
            // Rounded once per element, while the CMatrix(a, b) constructor rounds at each
            // addition, so the two products can differ in the last bits.
            out[4 * i + j] = static_cast<float>(s);
        }
}

void triangleNormal(const CVector3& a, const CVector3& b, const CVector3& c, CVector3& out)
{
    // Equals (b - a) x (c - a), as the two sign changes cancel. Corners (0,0,0), (1,0,0), (0,1,0)
    // give (0,0,1); swapping b and c flips it.
    CVector3 n = crossProduct(a - b, a - c);
    n.normalize();
    out = n;
}

float triangleArea(const CVector3& a, const CVector3& b, const CVector3& c)
{
    const float ab = (a - b).length(), cb = (c - b).length(), ac = (a - c).length();
    const float s = (ab + cb + ac) * 0.5f;
    return std::sqrt(s * (s - ab) * (s - cb) * (s - ac));
}

// The strict comparisons send ties to the higher index: (1, 1, 2) gives 1, three equal values give
// 2.
int indexOfSmallest3(float a, float b, float c)
{
    if (b > a)
        return a < c ? 0 : 2;
    return b < c ? 1 : 2;
}

int indexOfLargest3(float a, float b, float c)
{
    if (a > b)
        return a > c ? 0 : 2;
    return b > c ? 1 : 2;
}

// Ties can resolve differently from the single searches: for (5, 5, 1) maxIndex is 0, while
// indexOfLargest3 returns 1. Three equal values set both indices to 2.
void minMaxIndex3(float a, float b, float c, int& minIndex, int& maxIndex)
{
    if (b > a) {
        minIndex = a < c ? 0 : 2;
        maxIndex = b > c ? 1 : 2;
    } else {
        minIndex = b < c ? 1 : 2;
        maxIndex = c < a ? 0 : 2;
    }
}

CBox& resetBoundsForExtend(CBox& box)
{
    // The minimum lies above the maximum, so the first point inside +-1e7 is below the one and
    // above the other on each axis.
    box = CBox(1e7f, 1e7f, 1e7f, -1e7f, -1e7f, -1e7f);
    return box;
}

void boxCenter(CVector3& out, const CBox& box) { out = (box.m_min + box.m_max) / 2.0f; }

CBox& extendBoxByPoint(CBox& box, const CVector3& p)
{
    box.expand(p);
    return box;
}

CBox& extendBoxByBox(CBox& box, const CBox& other)
{
    box.expand(other);
    return box;
}

CBox& extendBoxBySphere(CBox& box, const SBoundingSphere& s)
{
    const CVector3 r(s.radius, s.radius, s.radius);
    // Two opposite corners of the cube around the sphere are enough, since bounds are per axis:
    // centre (1, 2, 3) with radius 2 adds (-1, 0, 1) and (3, 4, 5).
    box.expand(s.centre - r);
    box.expand(s.centre + r);
    return box;
}

CBox& extendBoxByTriangle(CBox& box, const STriangleCorners& tri)
{
    for (const CVector3& p : tri.p)
        box.expand(p);
    return box;
}

void getBoxCorners8(const CBox& box, float out[24])
{
    CVector3 c[8];
    CBox::getCorners(box, c);
    for (int i = 0; i < 8; ++i) {
        out[3 * i] = c[i].x;
        out[3 * i + 1] = c[i].y;
        out[3 * i + 2] = c[i].z;
    }
}
