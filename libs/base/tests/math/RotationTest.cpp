/*
 * Checks the rotation helpers against one another and against an independent reference. A rotation
 * starts as Euler degrees, an axis and angle, or a direction, is applied through a quaternion or a
 * matrix, and the results are compared within small tolerances because the routes round
 * differently. Random inputs come from generators with fixed seeds, so a failure can be repeated.
 * Quaternions are stored as x, y, z, w, with (0, 0, 0, 1) as the identity.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "math/Matrix.h"
#include "math/Rotation.h"

namespace {

// Axis-angle rotation of v by Rodrigues' formula in double precision, an
// independent reference for the quaternion functions.
CVector3 rodrigues(const CVector3& axis, double angle, const CVector3& v)
{
    // The axis may have any length except zero, which would divide by zero below.
    const double l = std::sqrt(double(axis.x) * axis.x + double(axis.y) * axis.y + double(axis.z) * axis.z);
    const double kx = axis.x / l, ky = axis.y / l, kz = axis.z / l;
    const double c = std::cos(angle), s = std::sin(angle), d = kx * v.x + ky * v.y + kz * v.z;
    const double cx = ky * v.z - kz * v.y, cy = kz * v.x - kx * v.z, cz = kx * v.y - ky * v.x;
    return CVector3(float(v.x * c + cx * s + kx * d * (1 - c)), float(v.y * c + cy * s + ky * d * (1 - c)),
                    float(v.z * c + cz * s + kz * d * (1 - c)));
}

} // namespace

TEST(MathRotation, EulerQuaternionMatrixRoundTrips)
{
    NetRotationInfo id;
    EXPECT_EQ(id.toQuaternion(), CVector4(0, 0, 0, 1));
    const CVector4 q90 = NetRotationInfo::toQuaternion(CVector3(0, 90, 0));
    EXPECT_NEAR(q90.y, 0.70710678f, 1e-6);
    EXPECT_NEAR(q90.w, 0.70710678f, 1e-6);
    NetRotationInfo raw;
    // With type 1 the stored values are taken as a quaternion and come back unscaled: (0, 0, 0, 2)
    // keeps its length of 2.
    raw.setRotationType(1);
    raw.setValues(CVector4(0, 0, 0, 2));
    EXPECT_EQ(raw.toQuaternion(), CVector4(0, 0, 0, 2));

    // A yaw of 90 degrees turns +Z into +X. This fixes the sense of rotation, which the random
    // comparisons below could miss if both sides were mirrored.
    const CVector3 r = rotateVectorByQuaternion(q90, CVector3(0, 0, 1));
    EXPECT_NEAR(r.distanceTo(CVector3(1, 0, 0)), 0, 1e-6);
    EXPECT_NEAR(r.distanceTo(CMatrix::rotateEuler(CVector3(0, 90, 0), CVector3(0, 0, 1))), 0, 1e-6);

    std::mt19937 rng(21);
    std::uniform_real_distribution<float> ang(-180, 180), u(-1, 1);
    for (int i = 0; i < 200; ++i) {
        const CVector3 e(ang(rng), ang(rng), ang(rng));
        const CVector3 v(u(rng), u(rng), u(rng));
        const CVector4 q = NetRotationInfo::toQuaternion(e);
        EXPECT_NEAR(q.length(), 1, 1e-5);
        // quaternion -> vector agrees with the Euler matrix
        EXPECT_NEAR(rotateVectorByQuaternion(q, v).distanceTo(CMatrix::rotateEuler(e, v)), 0, 1e-5);
        EXPECT_NEAR(rotateByEulerAngles(e, v).distanceTo(CMatrix::rotateEuler(e, v)), 0, 1e-5);
        EXPECT_NEAR(rotateVectorByEulerQuaternion(e, v).distanceTo(CMatrix::rotateEuler(e, v)), 0, 1e-5);
        // quaternion -> matrix -> quaternion
        CMatrix m;
        // The way back from the matrix may yield q or -q, which are the same rotation, so the
        // comparison has to ignore the sign.
        m.SetRotateQuaternion(q);
        EXPECT_TRUE(quaternionsEqual(m.GetRotationAsQuaternion(), q, 1e-5f));
        // axis-angle against Rodrigues
        const CVector3 axis(u(rng), u(rng), u(rng) + 2.0f);
        const float a = ang(rng) * 0.0174532925f;
        EXPECT_NEAR(rotateVectorByQuaternion(quaternionFromAxisAngle(axis, a), v).distanceTo(rodrigues(axis, a, v)),
                    0, 1e-5);
        // matrix -> Euler record -> matrix
        float ea, eb, ec;
        // The skip is harmless to the other checks because the Euler record is the last one in the
        // loop body.
        if (std::fabs(m.m[6]) > 0.995f)
            continue; // near the gimbal lock the record keeps only b +- c
        // The angles come out in radians and the first has the opposite sign to the one
        // SetEulerRotation expects, hence the negation and the division by pi / 180 below.
        eulerFromRotation3x3(extractRotation3x3(m), ea, eb, ec);
        CMatrix back;
        back.SetEulerRotation(-ea / 0.017453292519943295f, eb / 0.017453292519943295f, ec / 0.017453292519943295f);
        // Matrices are compared instead of angles, since different Euler triples can describe the
        // same rotation.
        EXPECT_TRUE(back.numericalCompare(m, 1e-4f)) << back.numericalDistance(m);
    }
}

TEST(MathRotation, DirectionsToEuler)
{
    // Pitch is reported in (-360, 0], so straight down is -270 and not 90. A zero vector has no
    // direction and gets the same answer as straight up.
    const struct {
        CVector3 dir, euler;
    } cases[] = {{{0, 0, 1}, {0, 0, 0}},
                 {{1, 0, 0}, {0, 90, 0}},
                 {{0, 1, 0}, {-90, 0, 0}},
                 {{0, -1, 0}, {-270, 0, 0}},
                 {{0, 0, 0}, {-90, 0, 0}}};
    for (const auto& c : cases) {
        const CVector3 e = directionToEulerAngles(c.dir);
        EXPECT_NEAR(e.distanceTo(c.euler), 0, 1e-3) << c.dir.x << " " << c.dir.y << " " << c.dir.z;
    }
    std::mt19937 rng(4);
    std::uniform_real_distribution<float> u(-1, 1);
    for (int i = 0; i < 100; ++i) {
        CVector3 d(u(rng), u(rng), u(rng));
        const CVector3 e = directionToEulerAngles(d);
        // Normalised after the call, so the function itself is given directions of varying length.
        d.normalize();
        EXPECT_NEAR(CMatrix::rotateEuler(e, CVector3(0, 0, 1)).distanceTo(d), 0, 1e-4);
        EXPECT_NEAR(eulerToDirection(CVector2(e.x, e.y)).distanceTo(d), 0, 1e-4);
        EXPECT_GT(e.x, -360.0f);
        EXPECT_LE(e.x, 0.0f);
    }
    // The length survives the rotation: 2 along +Z becomes 2 along +X.
    EXPECT_NEAR(rotateByPitchYaw(CVector2(0, 90), CVector3(0, 0, 2)).distanceTo(CVector3(2, 0, 0)), 0, 1e-5);
}

TEST(MathRotation, QuaternionAlgebra)
{
    const CVector4 q(0.1f, -0.5f, 0.3f, 0.8f);
    EXPECT_TRUE(quaternionsEqual(q, -q, 0.001f));
    EXPECT_FALSE(quaternionsEqual(q, CVector4(0, 0, 0, 1), 0.001f));
    EXPECT_EQ(quaternionNearerSign(q, -q), q);
    EXPECT_EQ(quaternionFartherSign(q, q), -q);
    // As i * j = k, conjugating one factor flips the sign of the product and conjugating both
    // restores it.
    const CVector4 i(1, 0, 0, 0), j(0, 1, 0, 0);
    EXPECT_EQ(quaternionMultiply(i, j), CVector4(0, 0, 1, 0));
    EXPECT_EQ(quaternionConjMultiply(i, j), CVector4(0, 0, -1, 0));
    EXPECT_EQ(quaternionMultiplyConj(i, j), CVector4(0, 0, -1, 0));
    EXPECT_EQ(quaternionConjMultiplyConj(i, j), CVector4(0, 0, 1, 0));

    const CVector4 a(0, 0, 0, 1);
    const CVector4 b = quaternionFromAxisAngle(CVector3(0, 0, 1), 3.14159265f / 2);
    EXPECT_TRUE(quaternionsEqual(quaternionSlerp(a, b, 0), a, 1e-6f));
    EXPECT_TRUE(quaternionsEqual(quaternionSlerp(a, b, 1), b, 1e-6f));
    EXPECT_TRUE(quaternionsEqual(quaternionSlerp(a, -b, 1), -b, 1e-6f));
    EXPECT_TRUE(quaternionsEqual(quaternionSlerp(a, b, 0.5f), quaternionFromAxisAngle(CVector3(0, 0, 1), 3.14159265f / 4), 1e-6f));
    EXPECT_EQ(quaternionSlerp(q, q, 0.3f), q); // equal rotations never give NaN
    // The axis of length 2 must be normalised first; half of the angle pi then gives z = sin(pi /
    // 2) = 1 and w near 0. A zero axis yields the identity.
    const CVector4 z = quaternionFromAxisAngle(CVector3(0, 0, 2), 3.1415927f);
    EXPECT_NEAR(z.distanceTo(CVector4(0, 0, 1, 0)), 0, 1e-6);
    EXPECT_EQ(quaternionFromAxisAngle(CVector3(0, 0, 0), 1), CVector4(0, 0, 0, 1));

    // The transpose of Z Y X is the inverse of the rotation Z(z) Y(y) X(x).
    CMatrix zyx;
    zyx.Rotate(0, 0, 30);
    zyx.Rotate(0, 40, 0);
    zyx.Rotate(50, 0, 0);
    CMatrix inv;
    // The angles are passed in x, y, z order, although the matrix above is built up in z, y, x
    // order.
    inv.SetInverseEulerZYX(50, 40, 30);
    CMatrix prod = zyx;
    prod.multipyMatrix(inv);
    EXPECT_TRUE(prod.numericalCompare(CMatrix(), 1e-5f));
    CMatrix fromQ;
    fromQ.SetRotateQuaternion(quaternionFromInverseEulerZYX(CVector3(50, 40, 30)));
    EXPECT_TRUE(fromQ.numericalCompare(inv, 1e-5f));
}
