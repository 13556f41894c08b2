/*
 * Checks the vector types and the numeric helpers around them: normalising, integer vectors,
 * rounding, colour conversion, angles, distances, noise, text output and float arrays. The tests
 * are independent and mostly use small inputs whose results can be worked out by hand. Exact
 * comparison is used where the result must be a particular value, and a tolerance where
 * trigonometry or division rounds. Many cases sit on edges such as ties, zero vectors, negative
 * numbers and wrap-around, since callers can depend on the choice made there.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <type_traits>

#include "core/Random.h"
#include "math/Numeric.h"
#include "math/Vector.h"

TEST(MathVector, PlainValues)
{
    // Checked at compile time: trivially copyable types may be copied as raw bytes, and standard
    // layout keeps the members in declaration order.
    static_assert(std::is_trivially_copyable_v<CVector3> && std::is_trivially_copyable_v<CIVector3>);
    static_assert(std::is_standard_layout_v<CVector4>);
    CVector3 v;
    EXPECT_EQ(v, CVector3(0, 0, 0));
    EXPECT_EQ(CIVector3(CIVector2(1, 2)), CIVector3(1, 2, 0));
    EXPECT_EQ(CIVector3(CIVector2(1, 2), 7), CIVector3(1, 2, 7));
}

TEST(MathVector, NormalizeLeavesTinyVectors)
{
    // normalize returns the length from before the call. A vector that is too short keeps its
    // components, which avoids dividing by zero or blowing up rounding noise.
    CVector3 z(0, 0, 0);
    EXPECT_EQ(z.normalize(), 0.0f);
    EXPECT_EQ(z, CVector3(0, 0, 0));
    CVector3 t(0.000001f, 0, 0);
    EXPECT_FLOAT_EQ(t.normalize(), 0.000001f);
    EXPECT_EQ(t, CVector3(0.000001f, 0, 0));
    CVector3 a(3, 0, 4);
    EXPECT_FLOAT_EQ(a.normalize(), 5.0f);
    EXPECT_FLOAT_EQ(a.x, 0.6f);
    CVector2 b(0, 2);
    EXPECT_FLOAT_EQ(b.normalize(), 2.0f);
    EXPECT_EQ(b, CVector2(0, 1));
}

TEST(MathVector, MajorAxisTiesGoToLowerIndex)
{
    // Components are compared by magnitude, so 1 and -1 tie and index 0 wins, while -3 beats 2.
    EXPECT_EQ(CVector3(1, -1, 0).getMajorAxis(), 0);
    EXPECT_EQ(CVector3(0, 2, -2).getMajorAxis(), 1);
    EXPECT_EQ(CVector3(0, 2, -3).getMajorAxis(), 2);
    EXPECT_EQ(CVector4(1, 1, 1, -1).getMajorAxis(), 0);
    EXPECT_EQ(CVector4(1, 1, 1, 2).getMajorAxis(), 3);
    EXPECT_EQ(majorAxis(0, 0, 0), 0);
}

TEST(MathVector, IntegerVectors)
{
    // The shift is arithmetic and rounds down, so -3 becomes -2 and 5 becomes 2. The count wraps
    // at 32: shifting by 33 equals shifting by 1.
    EXPECT_EQ(CIVector3(-3, 4, 5).shift(1), CIVector3(-2, 2, 2));
    EXPECT_EQ(CIVector3(-3, 4, 5).shift(33), CIVector3(-2, 2, 2));
    // Ordering is lexicographic, x first, so a larger y does not matter once x differs. It is
    // strict: equal vectors are not less than each other.
    EXPECT_TRUE(CIVector3(1, 5, 0).less(CIVector3(2, 0, 0)));
    EXPECT_FALSE(CIVector3(1, 5, 0).less(CIVector3(1, 5, 0)));
    EXPECT_TRUE(CIVector3(1, 5, 0).less(CIVector3(1, 5, 1)));
    CIVector3 a(1, 2, 3);
    // addto changes the vector in place and returns a reference to it, so calls can be chained.
    EXPECT_EQ(&a.addto(CIVector3(1, 1, 1)), &a);
    EXPECT_EQ(a, CIVector3(2, 3, 4));
    EXPECT_EQ(a.mul(2), CIVector3(4, 6, 8));
    EXPECT_TRUE(CIVector4(1, 2, 3, 4).equal(CIVector4(1, 2, 3, 4)));
}

TEST(MathVector, FloorToIntAndPowers)
{
    // This is not a strict floor: a value a hair below an integer, such as -1.000001 or -0.000005,
    // goes to that integer. -0.5 still goes to -1, and exact negative integers stay as they are.
    const struct {
        float in;
        int out;
    } floors[] = {{2.7f, 2}, {-0.5f, -1}, {-2.0f, -2}, {-1.000001f, -1}, {-0.000005f, 0}, {0.0f, 0},
                   {-380.0f, -380}, {-380.5f, -381}, {-65536.0f, -65536}, {-1048576.0f, -1048576}};
    for (const auto& c : floors)
        EXPECT_EQ(floorToInt(c.in), c.out) << c.in;
    // Zero and negative input give 1, and a power of two is returned unchanged. 1 << 30 is the
    // largest power of two an int can hold, so rounding it further up would overflow.
    const int pw[][2] = {{0, 1}, {1, 1}, {2, 2}, {3, 4}, {1025, 2048}, {-5, 1}, {1 << 30, 1 << 30}};
    for (const auto& c : pw)
        EXPECT_EQ(nextPowerOfTwo(c[0]), c[1]) << c[0];
}

TEST(MathVector, Binomial)
{
    EXPECT_EQ(binomial(0, 0), 1);
    EXPECT_EQ(binomial(5, 0), 1);
    EXPECT_EQ(binomial(5, 5), 1);
    EXPECT_EQ(binomial(5, 2), 10);
    EXPECT_EQ(binomial(10, 3), 120);
    EXPECT_EQ(binomial(12, 6), 924);
}

TEST(MathVector, Colours)
{
    EXPECT_EQ(colorToRGBA(CVector4(1, 0, 0, 1)), 0xFF0000FFu);
    // Channels are truncated, not rounded: 0.5 * 255 = 127.5 becomes 127, or 0x7F.
    EXPECT_EQ(colorToRGBA(CVector4(0.5f, 0.5f, 0.5f, 0.5f)), 0x7F7F7F7Fu);
    EXPECT_EQ(rgbIntToColor(0xFF8000), CVector3(1.0f, 128.0f / 255.0f, 0.0f));

    // Hue is in degrees, saturation and value are in 0 to 1. Grey has no hue of its own and
    // reports 0.
    const struct {
        CVector3 rgb, hsv;
    } cases[] = {{{1, 0, 0}, {0, 1, 1}},
                 {{0, 0, 1}, {240, 1, 1}},
                 {{1, 0, 1}, {300, 1, 1}},
                 {{0.5f, 0.5f, 0.5f}, {0, 0, 0.5f}},
                 {{0, 1, 0}, {120, 1, 1}}};
    for (const auto& c : cases) {
        const CVector3 h = rgbToHsv(c.rgb);
        EXPECT_NEAR(h.x, c.hsv.x, 1e-4);
        EXPECT_NEAR(h.y, c.hsv.y, 1e-6);
        EXPECT_NEAR(h.z, c.hsv.z, 1e-6);
        const CVector3 back = hsvToRgb(c.hsv);
        EXPECT_NEAR(back.x, c.rgb.x, 1e-5);
        EXPECT_NEAR(back.y, c.rgb.y, 1e-5);
        EXPECT_NEAR(back.z, c.rgb.z, 1e-5);
    }
    // Hue wraps around the circle, so -60 and 300 name the same colour.
    const CVector3 a = hsvToRgb(CVector3(-60, 1, 1)), b = hsvToRgb(CVector3(300, 1, 1));
    EXPECT_NEAR(a.x, b.x, 1e-5);
    EXPECT_NEAR(a.y, b.y, 1e-5);
    EXPECT_NEAR(a.z, b.z, 1e-5);
    // Grey keeps the previous hue, black the previous saturation.
    EXPECT_EQ(rgbToHsvKeepHue(CVector3(0.5f, 0.5f, 0.5f), CVector3(77, 0.3f, 0.1f)).x, 77.0f);
    // Black has a largest channel of 0, which leaves the saturation ratio undefined.
    EXPECT_EQ(rgbToHsvKeepHue(CVector3(0, 0, 0), CVector3(77, 0.3f, 0.1f)).y, 0.3f);
}

TEST(MathVector, AnglesAndRotation)
{
    // A positive angle turns (1, 0) to (0, -1) here, whereas angleToVector2 below maps 90 to (0,
    // 1). The two use opposite senses of rotation.
    const CVector2 r = rotateVector2(CVector2(1, 0), 90);
    EXPECT_NEAR(r.x, 0, 1e-6);
    EXPECT_NEAR(r.y, -1, 1e-6);
    // The result is independent of the lengths, here 1 and 5.
    EXPECT_NEAR(angleBetweenVectors2(CVector2(1, 0), CVector2(0, 5)), 90.0f, 1e-4);
    EXPECT_NEAR(angleBetweenVectors2(CVector2(1, 0), CVector2(-1, 0)), 180.0f, 1e-4);
    // The tolerance is wider because an angle taken from a cosine is sensitive near 0: a cosine
    // one float step below 1 already means about 0.02 degrees.
    EXPECT_NEAR(angleBetweenVectors2(CVector2(0.3f, 0.7f), CVector2(0.3f, 0.7f)), 0.0f, 0.05f);
    const CVector2 a = angleToVector2(90);
    EXPECT_NEAR(a.x, 0, 1e-7);
    EXPECT_FLOAT_EQ(a.y, 1);
}

TEST(MathVector, OrthonormalBasis)
{
    CVector3 s, f, u;
    makeOrthonormalBasis(CVector3(0, 0, 1), s, f, u);
    EXPECT_EQ(s, CVector3(1, 0, 0));
    EXPECT_EQ(u, CVector3(0, 1, 0));
    // The first two directions are vertical or nearly so, where a cross product with a fixed
    // vertical axis would vanish or lose precision. The inputs are not unit length, yet the
    // forward vector must be, as the cross product of two unit vectors at right angles shows
    // below.
    for (const CVector3& d : {CVector3(0, 5, 0), CVector3(0, -1, 0.001f), CVector3(1, 2, 3)}) {
        makeOrthonormalBasis(d, s, f, u);
        EXPECT_NEAR(s.length(), 1, 1e-5);
        EXPECT_NEAR(u.length(), 1, 1e-5);
        EXPECT_NEAR(s.dotProduct(f), 0, 1e-5);
        EXPECT_NEAR(u.dotProduct(f), 0, 1e-5);
        EXPECT_NEAR(u.dotProduct(s), 0, 1e-5);
        const CVector3 c = crossProduct(s, u); // right-handed: side x up = forward
        EXPECT_NEAR(c.distanceTo(f), 0, 1e-5);
    }
}

TEST(MathVector, SegmentDistance)
{
    const CVector3 a(0, 0, 0), b(10, 0, 0);
    EXPECT_FLOAT_EQ(pointToSegmentDistance(a, b, CVector3(0, 5, 0)), 5);
    // Beyond an end the distance is measured to that end point: (-3, 4) is 5 from a, and (13, 4)
    // is 5 from b. The infinite line would give 4.
    EXPECT_FLOAT_EQ(pointToSegmentDistance(a, b, CVector3(-3, 4, 0)), 5);
    EXPECT_FLOAT_EQ(pointToSegmentDistance(a, b, CVector3(13, 4, 0)), 5);
    // The result is the position along the direction, not a point: the offsets 3 and 1 across the
    // line drop out.
    EXPECT_FLOAT_EQ(projectOnLine(a, CVector3(1, 0, 0), CVector3(7, 3, 1)), 7);
    EXPECT_EQ(crossProduct(CVector3(1, 0, 0), CVector3(0, 1, 0)), CVector3(0, 0, 1));
    EXPECT_EQ(CVector3(1, 0, 0) ^ CVector3(0, 1, 0), CVector3(0, 0, 1));
    // Between two vectors * is the dot product, 4 + 10 + 18 = 32, and ^ is the cross product.
    EXPECT_FLOAT_EQ(CVector3(1, 2, 3) * CVector3(4, 5, 6), 32);
}

TEST(MathVector, IntNoiseAndCells)
{
    // intNoise(0): 1 - 1376312589 / 2^30.
    EXPECT_FLOAT_EQ(intNoise(0), static_cast<float>(1.0 - 1376312589.0 / 1073741824.0));
    // Negative numbers and the largest int must stay within the range too.
    for (int n : {-100000, -1, 0, 1, 7, 123456789, 2147483647}) {
        const float v = intNoise(n);
        EXPECT_GE(v, -1.0f);
        EXPECT_LE(v, 1.0f);
    }
    // The cell is folded into one integer, 2 * 55 + 3 = 113, before the noise is taken; a z of 1
    // adds 794.
    EXPECT_EQ(noiseOfCell2(CIVector2(3, 2)), intNoise(2 * 55 + 3));
    EXPECT_EQ(noiseOfCell3(CIVector3(3, 2, 1)), intNoise(2 * 55 + 3 + 794));
}

TEST(MathVector, TextForm)
{
    std::ostringstream os;
    // The operator writes the line break itself, so consecutive vectors need no separator.
    os << CVector3(1, 2.5f, 3);
    EXPECT_EQ(os.str(), "(1, 2.5, 3)\n");
    std::wostringstream ws;
    ws << CVector2(-1, 0.25f) << CVector4(1, 2, 3, 4);
    EXPECT_EQ(ws.str(), L"(-1, 0.25)\n(1, 2, 3, 4)\n");
}

TEST(MathVector, FloatArrays)
{
    float a[3] = {1, 2, 4}, b[3] = {2, 2, 2}, d[3];
    EXPECT_EQ(floatArrayDiv(d, a, b, 3), 3);
    EXPECT_EQ(d[2], 2.0f);
    // The scalar is the left operand: 10 - 2 = 8 here, and 8 / 4 = 2 in the in-place division
    // below.
    floatArrayScalarSub(d, 10, a, 3);
    EXPECT_EQ(d[1], 8.0f);
    floatArrayScalarDiv(a, 8, a, 3); // dst may equal an operand
    EXPECT_EQ(a[2], 2.0f);
    floatArrayAddScalar(d, b, 1, 3);
    EXPECT_EQ(d[0], 3.0f);
}
