/*
 * Converts between Euler angles, quaternions and directions, building a CMatrix for the Euler
 * cases and using plain component arithmetic for the quaternion ones. The conjugate products and
 * the vector rotation all reduce to quaternionMultiply, so its component order fixes the
 * convention for the rest. Angles handed to CMatrix are in degrees, while quaternionFromAxisAngle
 * and eulerFromRotation3x3 work in radians.
 */
#include "math/Rotation.h"

#include <algorithm>
#include <cmath>

CVector4 NetRotationInfo::toQuaternion() const
{
    if (rotationType != 0)
        return getValues();
    return toQuaternion(toEuler());
}

CVector4 NetRotationInfo::toQuaternion(const CVector3& euler)
{
    CMatrix m;
    m.SetEulerRotation(euler.x, euler.y, euler.z);
    return m.GetRotationAsQuaternion();
}

// The order of the factors matters: used with rotateVectorByQuaternion, a * b applies b first and
// then a.
CVector4 quaternionMultiply(const CVector4& a, const CVector4& b)
{
    return CVector4(a.w * b.x + b.w * a.x + a.y * b.z - b.y * a.z, a.w * b.y + b.w * a.y + b.x * a.z - a.x * b.z,
                    a.w * b.z + b.w * a.z + a.x * b.y - b.x * a.y, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
}

// For unit quaternions the conjugate is the inverse, so this gives the rotation c with a * c = b.
CVector4 quaternionConjMultiply(const CVector4& a, const CVector4& b) { return quaternionMultiply(quaternionConjugate(a), b); }
CVector4 quaternionMultiplyConj(const CVector4& a, const CVector4& b) { return quaternionMultiply(a, quaternionConjugate(b)); }
CVector4 quaternionConjMultiplyConj(const CVector4& a, const CVector4& b)
{
    return quaternionMultiply(quaternionConjugate(a), quaternionConjugate(b));
}

// The result is scaled by the squared length of q, so q must be of unit length for a pure
// rotation: q = (0, 0, 0, 2) turns v into 4v.
CVector3 rotateVectorByQuaternion(const CVector4& q, const CVector3& v)
{
    const CVector4 r = quaternionMultiply(quaternionMultiply(q, CVector4(v.x, v.y, v.z, 0.0f)), quaternionConjugate(q));
    return CVector3(r.x, r.y, r.z);
}

CVector3 rotateVectorByEulerQuaternion(const CVector3& euler, const CVector3& v)
{
    return rotateVectorByQuaternion(NetRotationInfo::toQuaternion(euler), v);
}

CVector3 rotateByEulerAngles(const CVector3& euler, const CVector3& v)
{
    CMatrix m;
    m.Rotate(euler);
    return m.TransformP(v);
}

CVector3 eulerToDirection(const CVector2& angles)
{
    CMatrix m;
    m.SetEulerRotation(angles.x, angles.y, 0.0f);
    return CVector3(m.m[2], m.m[6], m.m[10]);
}

CVector3 rotateByPitchYaw(const CVector2& angles, const CVector3& v)
{
    CMatrix m;
    m.SetEulerRotation(angles.x, angles.y, 0.0f);
    return m.TransformNormal(v);
}

CVector3 directionToEulerAngles(const CVector3& dir)
{
    CVector3 d = dir;
    d.normalize();
    const float g = std::sqrt(d.z * d.z + d.x * d.x);
    float yaw = 0.0f;
    // A vertical direction has no horizontal part: yaw stays 0 and the division by g is avoided.
    if (g != 0.0f) {
        // asin covers only half the circle, so the sign of d.x picks the side: (1, 0, 0) gives a =
        // 0 and yaw 90, (-1, 0, 0) gives yaw -90.
        const float a = std::asin(d.z / g) / 0.017453292f;
        yaw = d.x < 0.0f ? 90.0f - (180.0f - a) : 90.0f - a;
    }
    CMatrix m;
    m.Rotate(0.0f, -yaw, 0.0f);
    CVector3 n = m.TransformP(d);
    n.normalize();
    const float b = std::acos(std::clamp(n.z, -1.0f, 1.0f)) / 0.017453292f;
    // acos cannot tell up from down, but n.y can: straight up gives -90, straight down -(360 - 90)
    // = -270.
    const float pitch = n.y < 0.0f ? -(360.0f - b) : -b;
    return CVector3(pitch, yaw, 0.0f);
}

CVector4 quaternionFromAxisAngle(const CVector3& axis, float angle)
{
    const float l2 = axis.dotProduct(axis);
    // Written as a negated test so that a NaN axis, like a zero one, yields the identity.
    if (!(l2 > 0.0f))
        return CVector4(0, 0, 0, 1);
    const float h = angle * 0.5f;
    // Dividing by the length accepts an axis of any size: (0, 2, 0) with angle pi gives s = 0.5
    // and the quaternion (0, 1, 0, 0).
    const float s = std::sin(h) / axis.length();
    return CVector4(axis.x * s, axis.y * s, axis.z * s, std::cos(h));
}

bool quaternionsEqual(const CVector4& a, const CVector4& b, float tolerance)
{
    return std::min((a + b).length(), (a - b).length()) < tolerance;
}

CVector4 quaternionNearerSign(const CVector4& a, const CVector4& b)
{
    const CVector4 s = a + b, d = a - b;
    // The two squared lengths differ by 4 a . b, so this tests the sign of the dot product;
    // orthogonal inputs give -b.
    return s.dotProduct(s) > d.dotProduct(d) ? b : -b;
}

CVector4 quaternionFartherSign(const CVector4& a, const CVector4& b)
{
    const CVector4 s = a + b, d = a - b;
    return d.dotProduct(d) > s.dotProduct(s) ? b : -b;
}

CVector4 quaternionSlerp(const CVector4& a, const CVector4& b, float t)
{
    const float c = a.dotProduct(b) / (a.length() * b.length());
    // Rounding may carry c of equal rotations just past +-1, where acos has no value.
    if (c >= 1.0f || c <= -1.0f || std::isnan(c))
        return a;
    // b and -b are the same rotation, so a negative c is handled by flipping b through the odd
    // sine below. With c = -0.5 theta is 60 degrees instead of 120, and t = 1 ends at -b.
    const float sign = c < 0.0f ? -1.0f : 1.0f;
    const float theta = std::acos(sign * c);
    const float st = std::sin(theta);
    return (a * std::sin((1.0f - t) * theta) + b * std::sin(sign * t * theta)) * (1.0f / st);
}

CVector4 quaternionFromInverseEulerZYX(const CVector3& angles)
{
    CMatrix m;
    m.SetInverseEulerZYX(angles.x, angles.y, angles.z);
    return m.GetRotationAsQuaternion();
}

SRotation3x3 extractRotation3x3(const CMatrix& m)
{
    return SRotation3x3{{m.m[0], m.m[1], m.m[2], m.m[4], m.m[5], m.m[6], m.m[8], m.m[9], m.m[10]}};
}

namespace {

// Elements m00, m01, m20, m21 of Y(b) * X(-a) * Z(c).
void rebuild(float a, float b, float c, float out[4])
{
    const float sx = -std::sin(a), sy = std::sin(b), cy = std::cos(b), sz = std::sin(c),
                cz = std::cos(c);
    out[0] = cy * cz + sz * sy * sx;
    out[1] = sx * sy * cz - cy * sz;
    out[2] = sz * cy * sx - sy * cz;
    out[3] = sx * cy * cz + sy * sz;
}

} // namespace

void eulerFromRotation3x3(const SRotation3x3& r, float& a, float& b, float& c)
{
    const float* m = r.m;
    const float m12 = m[5];
    // Near the poles cos(a) vanishes and b and c turn about the same axis, so c is set to 0 and b
    // takes the whole turn.
    if (std::fabs(m12 - 1.0f) < 0.001f || std::fabs(m12 + 1.0f) < 0.001f) {
        a = m12 > 0.0f ? 1.5707964f : -1.5707964f;
        c = 0.0f;
        const float bb = std::acos(std::clamp(m[0], -1.0f, 1.0f));
        b = m[6] > 0.0f ? -bb : bb;
        return;
    }
    const float a1 = std::asin(std::clamp(m12, -1.0f, 1.0f));
    // Both candidates have the sine m12 but cosines of opposite sign, which moves b and c by half
    // a turn.
    const float cand[2] = {a1, 3.1415927f - a1};
    float best = 1e30f;
    for (float ca : cand) {
        const float cx = std::cos(ca);
        const float cb = std::atan2(m[2] / cx, m[8] / cx);
        const float cc = std::atan2(m[3] / cx, m[4] / cx);
        float e[4];
        rebuild(ca, cb, cc, e);
        const float err = std::fabs(e[0] - m[0]) + std::fabs(e[1] - m[1]) + std::fabs(e[2] - m[6]) +
                          std::fabs(e[3] - m[7]);
        if (err < best) {
            best = err;
            a = ca;
            b = cb;
            c = cc;
        }
    }
}
