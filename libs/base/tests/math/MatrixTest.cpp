/*
 * Checks CMatrix, which works in float, against small reference routines in double, and against
 * cases whose result is known by hand. Matrices are widened to arrays of 16 doubles, stored row by
 * row as in CMatrix, then multiplied, inverted or built as rotations there and compared element by
 * element. Random inputs come from generators with fixed seeds, so a failure can be repeated.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <random>

#include "math/Box.h"
#include "math/Matrix.h"

namespace {

// Reference computations in double precision, written independently of the
// library: Gauss-Jordan inversion and the plain matrix product.
using M4 = std::array<double, 16>;

// Widening a float to double is exact, so the reference starts from the very same numbers.
M4 toD(const CMatrix& m)
{
    M4 r;
    for (int i = 0; i < 16; ++i)
        r[i] = m.m[i];
    return r;
}

M4 mul(const M4& a, const M4& b)
{
    // The sums below accumulate into r, so it has to start at zero.
    M4 r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k)
                r[4 * i + j] += a[4 * i + k] * b[4 * k + j];
    return r;
}

// Reduces a to the identity while applying the same row steps to inv, which thereby becomes the
// inverse. The matrix is taken by value because it is used up. On false, inv holds a half-finished
// result.
bool gaussJordan(M4 a, M4& inv)
{
    inv = M4{};
    for (int i = 0; i < 4; ++i)
        inv[5 * i] = 1;
    for (int c = 0; c < 4; ++c) {
        // The row with the largest entry in the column becomes the pivot. This keeps rounding
        // small and copes with a zero on the diagonal of an invertible matrix.
        int piv = c;
        for (int r = c + 1; r < 4; ++r)
            if (std::fabs(a[4 * r + c]) > std::fabs(a[4 * piv + c]))
                piv = r;
        if (std::fabs(a[4 * piv + c]) < 1e-12)
            return false;
        for (int k = 0; k < 4; ++k) {
            std::swap(a[4 * c + k], a[4 * piv + k]);
            std::swap(inv[4 * c + k], inv[4 * piv + k]);
        }
        // The divisor is copied first, because the loop overwrites the pivot itself when k reaches
        // c. The factor f below is copied for the same reason.
        const double d = a[4 * c + c];
        for (int k = 0; k < 4; ++k) {
            a[4 * c + k] /= d;
            inv[4 * c + k] /= d;
        }
        for (int r = 0; r < 4; ++r)
            if (r != c) {
                const double f = a[4 * r + c];
                for (int k = 0; k < 4; ++k) {
                    a[4 * r + k] -= f * a[4 * c + k];
                    inv[4 * r + k] -= f * inv[4 * c + k];
                }
            }
    }
    return true;
}

M4 rotD(int axis, double deg)
{
    const double a = deg * 3.14159265358979323846 / 180.0, c = std::cos(a), s = std::sin(a);
    M4 r{};
    for (int i = 0; i < 4; ++i)
        r[5 * i] = 1;
    const int i = (axis + 1) % 3, j = (axis + 2) % 3; // x: (y,z), y: (z,x), z: (x,y)
    // For axis 1 and 90 degrees, i = 2 and j = 0, so r[8] = -1 and r[2] = 1: the z axis turns onto
    // the x axis.
    r[4 * i + i] = c;
    r[4 * i + j] = -s;
    r[4 * j + i] = s;
    r[4 * j + j] = c;
    return r;
}

void expectNear(const CMatrix& m, const M4& r, double tol)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(m.m[i], r[i], tol) << "element " << i;
}

} // namespace

TEST(MathMatrix, IdentityAndSkippedFactors)
{
    CMatrix m;
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(m.m[i], i % 5 == 0 ? 1.0f : 0.0f);
    // The matrix starts from a rotation with uneven values, and memcmp compares bits, so even a
    // changed sign of zero or last digit would show.
    m.Rotate(13, 27, 41);
    CMatrix before = m;
    m.Translation(0, 0, 0);
    m.Scaling(1, 1, 1);
    m.Rotate(0, 0, 0);
    EXPECT_EQ(std::memcmp(&m, &before, sizeof m), 0);
    // x and y are zero but z is not, so a test for "no translation" must look at all three parts.
    CMatrix t;
    t.Translation(0, 0, 5);
    EXPECT_EQ(t.TransformP(CVector3(1, 1, 1)), CVector3(1, 1, 6));
}

TEST(MathMatrix, RotationsFollowTheElementaryForms)
{
    CMatrix m;
    m.Rotate(90, 0, 0);
    // The cosine of 90 degrees taken in double is about 6e-17. Float trigonometry would leave
    // about 4e-8, and snapping to zero would fail the lower limit.
    EXPECT_LT(std::fabs(m.m[5]), 1e-16);
    EXPECT_GT(std::fabs(m.m[5]), 1e-17);
    EXPECT_EQ(m.m[6], -1.0f);
    EXPECT_EQ(m.m[9], 1.0f);

    CMatrix e;
    e.SetEulerRotation(0, 90, 0);
    const CVector3 p = e.TransformP(CVector3(0, 0, 1));
    EXPECT_NEAR(p.x, 1, 1e-6);
    EXPECT_NEAR(p.z, 0, 1e-6);

    std::mt19937 rng(5);
    std::uniform_real_distribution<float> ang(-360, 360);
    for (int n = 0; n < 50; ++n) {
        const float x = ang(rng), y = ang(rng), z = ang(rng);
        CMatrix r, s;
        r.Rotate(x, y, z);
        s.SetEulerRotation(x, y, z);
        EXPECT_TRUE(r.numericalCompare(s, 1e-5f));
        // Y(y) X(x) Z(z) from an independent double computation.
        expectNear(s, mul(mul(rotD(1, y), rotD(0, x)), rotD(2, z)), 1e-5);
        // RotateInv has to undo the three factors in reverse order; with the same order the
        // product would not return to the identity.
        CMatrix u = r;
        u.RotateInv(x, y, z);
        EXPECT_TRUE(u.numericalCompare(CMatrix(), 1e-5f));
        EXPECT_NEAR(CMatrix::rotateEuler(CVector3(x, y, z), CVector3(1, 2, 3)).distanceTo(s.TransformP(CVector3(1, 2, 3))), 0, 1e-5);
    }
}

TEST(MathMatrix, InverseAgreesWithGaussJordan)
{
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> v(-3, 3);
    // Draws may be skipped below, so this counter proves at the end that enough matrices were
    // really compared.
    int checked = 0;
    for (int n = 0; n < 200; ++n) {
        CMatrix m;
        for (float& e : m.m)
            e = v(rng);
        M4 ref;
        if (!gaussJordan(toD(m), ref))
            continue;
        double det = 0; // skip ill-conditioned draws
        {
            M4 a = toD(m), i2;
            gaussJordan(a, i2);
            double mx = 0;
            for (double e : i2)
                mx = std::max(mx, std::fabs(e));
            // det holds the largest absolute element of the inverse. A large value means that
            // small rounding errors in m grow strongly, and the tolerance of 1e-4 would no longer
            // be fair to float.
            det = mx;
        }
        if (det > 20)
            continue;
        ++checked;
        const CMatrix inv = m.getInverse();
        expectNear(inv, ref, 1e-4);
        // The product with the original is a second check that does not depend on the reference
        // inverse.
        CMatrix prod = inv;
        prod.multipyMatrix(m);
        EXPECT_TRUE(prod.numericalCompare(CMatrix(), 1e-5f)) << prod.numericalDistance(CMatrix());
    }
    EXPECT_GT(checked, 100);
    CMatrix t;
    t.SetTranslate(1, 2, 3);
    CMatrix ti;
    ti.SetTranslate(-1, -2, -3);
    EXPECT_TRUE(t.getInverse() == ti);
}

TEST(MathMatrix, ProductsAndSelfMultiply)
{
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> v(-2, 2);
    CMatrix a, b;
    for (int i = 0; i < 16; ++i) {
        a.m[i] = v(rng);
        b.m[i] = v(rng);
    }
    CMatrix c = a;
    c.multipyMatrix(b);
    // The argument is the right-hand factor: c becomes a * b, and the two-matrix constructor gives
    // the same product.
    expectNear(c, mul(toD(a), toD(b)), 1e-5);
    expectNear(CMatrix(a, b), mul(toD(a), toD(b)), 1e-5);
    CMatrix s = a;
    // Target and argument are one object here. Writing results straight into it would let later
    // elements read values already replaced.
    s.multipyMatrix(s);
    expectNear(s, mul(toD(a), toD(a)), 1e-5);
}

TEST(MathMatrix, OpenGLOrderAndAccess)
{
    CMatrix t;
    t.SetTranslate(1, 2, 3);
    float gl[16];
    t.storeOpenGLMatrix(gl);
    // OpenGL stores columns one after another, so the translation in the last column lands in
    // elements 12 to 14.
    EXPECT_EQ(gl[12], 1.0f);
    EXPECT_EQ(gl[13], 2.0f);
    EXPECT_EQ(gl[14], 3.0f);
    CMatrix back;
    back.loadOpenGLMatrix(gl);
    EXPECT_TRUE(back == t);
    EXPECT_EQ(t.getPosition(), CVector3(1, 2, 3));
    EXPECT_EQ(t.getColumn(3).w, 1.0f);
    EXPECT_EQ(t.getRow(0).w, 1.0f);

    CMatrix zero;
    zero.LoadZero();
    // The distance is the largest difference of a single element: a sum over the four ones would
    // give 4.
    EXPECT_EQ(CMatrix().numericalDistance(zero), 1.0f);
    EXPECT_TRUE(t.numericalCompare(t, 0));
    CMatrix nan;
    nan.m[3] = std::nanf("");
    // NaN differs from itself, so a comparison of raw bytes would wrongly report equality.
    EXPECT_FALSE(nan == nan);

    CMatrix sc;
    sc.Rotate(10, 20, 30);
    sc.Scal(2, 3, 4);
    const CVector3 s = sc.getScaling();
    EXPECT_NEAR(s.x, 2, 1e-5);
    EXPECT_NEAR(s.y, 3, 1e-5);
    EXPECT_NEAR(s.z, 4, 1e-5);
}

TEST(MathMatrix, ProjectionDivideAndPerspective)
{
    CMatrix m;
    m.LoadZero();
    m.m[0] = m.m[5] = m.m[10] = 1;
    // The last row is all zero, which makes w = 0. The result 1 / 0.0001 = 10000 shows that a
    // small divisor takes its place and the point stays finite.
    const CVector3 p = m.TransformProjection(CVector3(1, 2, 3)); // w = 0
    EXPECT_FLOAT_EQ(p.x, 10000.0f);
    CMatrix pr;
    pr.SetPerspective(90, 2, 1, 100);
    // Half of 90 degrees has cotangent 1, which goes into element 5; divided by the aspect of 2 it
    // gives 0.5 in element 0. The last row makes w = -z.
    EXPECT_NEAR(pr.m[0], 0.5f, 1e-6);
    EXPECT_NEAR(pr.m[5], 1.0f, 1e-6);
    EXPECT_EQ(pr.m[14], -1.0f);
    EXPECT_EQ(pr.m[15], 0.0f);
    CMatrix o;
    o.SetOrtho(0, 10, 0, 10, -1, 1);
    EXPECT_NEAR(o.TransformP(CVector3(10, 10, 0)).x, 1, 1e-6);
}

TEST(MathMatrix, QuaternionTraceMethod)
{
    EXPECT_EQ(CMatrix().GetRotationAsQuaternion(), CVector4(0, 0, 0, 1));
    CMatrix x;
    // For a half turn w is 0, so a formula that divides by w cannot be used and the vector part
    // has to come from the diagonal. The sign is left open because q and -q are the same rotation.
    x.SetXRotation(180);
    const CVector4 q = x.GetRotationAsQuaternion();
    EXPECT_NEAR(std::fabs(q.x), 1, 1e-6);
    EXPECT_NEAR(q.w, 0, 1e-6);
    std::mt19937 rng(9);
    std::uniform_real_distribution<float> ang(-180, 180);
    for (int n = 0; n < 100; ++n) {
        CMatrix r;
        r.SetEulerRotation(ang(rng), ang(rng), ang(rng));
        CMatrix back;
        // Matrices are compared instead of quaternions, again because of the free sign.
        back.SetRotateQuaternion(r.GetRotationAsQuaternion());
        EXPECT_TRUE(back.numericalCompare(r, 1e-5f));
    }
}

TEST(MathMatrix, AroundPointAndRigidInverse)
{
    CMatrix m;
    const CVector3 p(3, -2, 5);
    m.RotateAroundPoint(p, 90, 1);
    EXPECT_NEAR(m.TransformP(p).distanceTo(p), 0, 1e-5);
    CMatrix s;
    // The point must stay where it is; scaling about the origin would move it to (6, -4, 10).
    s.ScalAroundPoint(p, CVector3(2, 2, 2));
    EXPECT_NEAR(s.TransformP(p).distanceTo(p), 0, 1e-5);

    CMatrix r;
    r.Translation(1, 2, 3);
    r.Rotate(30, 40, 50);
    // A uniform factor of 2 is included, so transposing the 3 x 3 part is not enough: the
    // transpose has to be divided by 2 * 2 = 4 as well.
    r.Scal(2, 2, 2);
    float gl[16], inv[16];
    r.storeOpenGLMatrix(gl);
    invertOpenGLRigidMatrix(gl, inv);
    CMatrix ri;
    ri.loadOpenGLMatrix(inv);
    EXPECT_TRUE(ri.numericalCompare(r.getInverse(), 1e-5f));
}

TEST(MathMatrix, NetRotationInfo)
{
    NetRotationInfo info;
    // In the default rotation type the fourth value plays no part, so 123 must leave the identity
    // untouched.
    info.setValues(CVector4(0, 0, 0, 123));
    CMatrix m;
    m.Rotate(info);
    EXPECT_TRUE(m == CMatrix());
    info.setRotationType(1);
    info.setValues(CVector4(0, 0, 0, 2));
    CMatrix q;
    q.Rotate(info); // normalised first
    EXPECT_TRUE(q.numericalCompare(CMatrix(), 1e-6f));
    NetRotationInfo a, b;
    b.setValues(CVector4(3, 4, 0, 0));
    // The default values count as zero here: the distance is the square root of 9 + 16.
    EXPECT_FLOAT_EQ(a.distanceTo(b), 5);
    CRay line{CVector3(1, 0, 0), CVector3(0, 1, 0)};
    CMatrix t;
    t.SetTranslate(0, 0, 2);
    t.transformLine(line);
    // A translation moves the origin of the ray but not its direction.
    EXPECT_EQ(line.origin, CVector3(1, 0, 2));
    EXPECT_EQ(line.direction, CVector3(0, 1, 0));
}
