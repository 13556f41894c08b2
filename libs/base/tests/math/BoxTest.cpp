/*
 * Checks the box, rectangle, ray and plane helpers against small cases that can be worked out by
 * hand. The box tests cover which borders belong to a box, how octants, corners and planes are
 * numbered, and what inverted or empty bounds do. The ray tests fix the sign and unit of the
 * distances. The plane tests share one convention: a plane is a normal n with a distance w, and a
 * point p is in front when n.p >= w. Clipping, culling and the plane transform all build on it.
 * The tests share no state, and results are compared exactly wherever the floats come out exact.
 */
#include <gtest/gtest.h>

#include <limits>

#include "containers/Array.h"
#include "core/Random.h"
#include "math/Box.h"
#include "math/Matrix.h"
#include "math/Plane.h"

TEST(MathBox, ClosedAndOpenTests)
{
    const CBox a(0, 0, 0, 1, 1, 1), b(1, 0, 0, 2, 1, 1);
    // The boxes share only the face x = 1. boxesOverlap counts touching as overlap, while
    // CBox::intersect wants a common volume.
    EXPECT_TRUE(boxesOverlap(a, b));
    EXPECT_FALSE(a.intersect(b));
    EXPECT_TRUE(a.contains(CVector3(1, 1, 1)));
    EXPECT_FALSE(a.contains(CVector3(1, 1, 1.0001f)));
    EXPECT_FALSE(boxesOverlap(a, CBox(1.01f, 0, 0, 2, 1, 1)));
    EXPECT_FALSE(a.equal(CBox(0, 0, 0, 1, 1, 2)));
    EXPECT_TRUE(a.nequal(CBox(0, 0, 0, 1, 1, 2)));

    const CRect r(0, 0, 10, 10);
    EXPECT_TRUE(r.contains(CVector2(10, 10)));
    // Unlike CBox::intersect, the rectangle's version accepts a shared corner.
    EXPECT_TRUE(r.intersect(CRect(10, 10, 12, 12)));
    const CIntRect ir(0, 0, 10, 10);
    // Integer boxes leave out their maximum: 0 to 10 covers the cells 0 to 9.
    EXPECT_FALSE(ir.contains(CIVector2(10, 10)));
    EXPECT_TRUE(ir.contains(CIVector2(9, 9)));
    EXPECT_EQ(CRect(-1, -2, 1, 3).getArea(), 10.0f);
}

TEST(MathBox, IntegerBoxes)
{
    CIntBox e = CIntBox::MAXINIT();
    e.expand(CIVector3(2, 3, 4));
    // The maximum is exclusive, so one cell expands the empty box to the cell itself and the cell
    // plus 1.
    EXPECT_EQ(e, CIntBox(2, 3, 4, 3, 4, 5));
    // The centre rounds down: the x sum is -3 and gives -2, where an integer division by 2 would
    // give -1.
    EXPECT_EQ(CIntBox(-3, 0, 0, 0, 2, 2).center(), CIVector3(-2, 1, 1));
    const CIntBox c(0, 0, 0, 10, 10, 10);
    EXPECT_TRUE(c.contains(CIVector3(0, 0, 0)));
    EXPECT_FALSE(c.contains(CIVector3(10, 0, 0)));
    EXPECT_TRUE(c.containsBox(c));
    // The inner box leaves a gap of 1 on each side, so margins of 1 just fit and a margin of 2
    // does not.
    EXPECT_TRUE(c.contains(CIntBox(1, 1, 1, 9, 9, 9), 1, 1));
    EXPECT_FALSE(c.contains(CIntBox(1, 1, 1, 9, 9, 9), 2, 1));
    EXPECT_EQ(c.getDistanceToBorder(CIVector3(0, 5, 5)), 0);
    // Measured to the outermost cells, 0 and 9: from 5 that is 5 one way and 4 the other, and the
    // smaller one counts.
    EXPECT_EQ(c.getDistanceToBorder(CIVector3(5, 5, 5)), 4);
    EXPECT_EQ(c.getDistanceToBorder(CIVector3(9, 5, 5)), 0);

    CIntRect q;
    CIntRect(0, 0, 8, 8).createQuadBox(CIVector2(1, 0), q);
    EXPECT_EQ(q, CIntRect(4, 0, 8, 4));
    CIntBox o;
    // The bits of the index choose the upper half per axis: bit 0 for x, bit 1 for y, bit 2 for z.
    // 5 is binary 101, so x and z are upper and y is lower.
    CIntBox(0, 0, 0, 8, 8, 8).createOctreeBox(5, o);
    EXPECT_EQ(o, CIntBox(4, 0, 4, 8, 4, 8));
    CIntRect n(5, 9, 1, 2);
    EXPECT_EQ(n.normalize(), CIntRect(1, 2, 5, 9));
    EXPECT_EQ(CIntRect(1, 2, 3, 4).getBounds(5), CBox(1, 2, 5, 3, 4, 1));
}

TEST(MathBox, BoxMembers)
{
    const CBox u(0, 0, 0, 1, 1, 1);
    // The largest distance along a single axis, not the straight-line one: x is 2 outside, y 0 and
    // z 1, so the result is 2.
    EXPECT_EQ(u.getMinMaxDistance(CVector3(3, 0.5f, -1)), 2.0f);
    EXPECT_EQ(u.getMinMaxDistance(CVector3(0.5f, 0.5f, 0.5f)), 0.0f);
    CBox m(0, 0, 0, 1, 1, 1);
    // Moves the whole box and keeps its width; the right side goes from 1 to 6.
    m.setLeft(5);
    EXPECT_EQ(m, CBox(5, 0, 0, 6, 1, 1));
    CBox c(2, 0, 5, 1, 1, 4);
    EXPECT_FALSE(c.valid());
    c.correct();
    EXPECT_EQ(c, CBox(1, 0, 4, 2, 1, 5));
    EXPECT_EQ(CBox(0, 0, 0, 1, 1, 2).getMaximumAxis(), 2);
    // With equal sides the lowest axis wins.
    EXPECT_EQ(CBox(0, 0, 0, 1, 1, 1).getMaximumAxis(), 0);
    EXPECT_EQ(u.xz(), CRect(0, 0, 1, 1));

    CBox oct[8];
    splitBoxIntoOctants(CBox(0, 0, 0, 2, 2, 2), oct);
    EXPECT_EQ(oct[0], CBox(0, 0, 0, 1, 1, 1));
    EXPECT_EQ(oct[7], CBox(1, 1, 1, 2, 2, 2));
    EXPECT_EQ(oct[1], CBox(1, 0, 0, 2, 1, 1));

    CMatrix rz;
    rz.SetZRotation(90);
    const CBox t = transformBox(rz, u);
    // A turn by 90 degrees takes x to y and y to -x, so the unit box lands on x from -1 to 0. Sine
    // and cosine are not exact here, hence the tolerance.
    EXPECT_NEAR(t.m_min.x, -1, 1e-6);
    EXPECT_NEAR(t.m_max.x, 0, 1e-6);
    EXPECT_NEAR(t.m_max.y, 1, 1e-6);
    CMatrix far;
    far.SetTranslate(5e6f, 0, 0);
    // The true minimum is 5e6, but the search starts from 1e6 and only goes down. The minimum is
    // right only for results below that start.
    EXPECT_EQ(transformBox(far, u).m_min.x, 1e6f); // cut at the empty start

    CVector3 corners[8];
    CBox::getCorners(CBox(0, 0, 0, 1, 2, 3), corners);
    EXPECT_EQ(corners[4], CVector3(1, 2, 3));
    EXPECT_EQ(corners[7], CVector3(0, 2, 3));
    S3DPoint pts[8];
    // The call can refuse and return 0, so the count has to be looked at before the vertices are
    // used.
    EXPECT_EQ(boxCornersToVertices(CBox(0, 0, 0, 1, 2, 3), pts, 8, 1), 0);
    EXPECT_EQ(boxCornersToVertices(CBox(0, 0, 0, 1, 2, 3), pts, 8, 0), 8);
    EXPECT_EQ(pts[5].position(), CVector3(1, 0, 3));

    CVector4 planes[6];
    boxToPlanes(CBox(0, 1, 2, 3, 4, 5), planes);
    // The planes face inwards: y >= 1 is the lower y side, and -x >= -3 means x <= 3.
    EXPECT_EQ(planes[0], CVector4(0, 1, 0, 1));
    EXPECT_EQ(planes[4], CVector4(-1, 0, 0, -3));

    Array<CVector2> poly;
    rectToPolygon(CRect(0, 0, 2, 3), poly);
    ASSERT_EQ(poly.size(), 4);
    EXPECT_EQ(poly[2], CVector2(2, 3));

    // A fixed seed makes the hundred points the same in every run.
    qelSrand(7);
    for (int i = 0; i < 100; ++i)
        EXPECT_TRUE(CBox(-1, 2, 3, 1, 4, 9).contains(randomPointInBox(CBox(-1, 2, 3, 1, 4, 9))));
}

TEST(MathBox, SlabTests)
{
    const CBox b(-1, -1, -1, 1, 1, 1);
    float d;
    EXPECT_TRUE(rayIntersectsBox({CVector3(0, 0, -5), CVector3(0, 0, 1)}, b, d));
    EXPECT_FLOAT_EQ(d, 4);
    EXPECT_TRUE(rayIntersectsBox({CVector3(0, 0, 0), CVector3(0, 0, 1)}, b, d));
    // From inside, the distance is the one to the exit.
    EXPECT_FLOAT_EQ(d, 1);
    EXPECT_FALSE(rayIntersectsBox({CVector3(5, 0, 0), CVector3(0, 0, 1)}, b, d));
    // A miss still writes the distance, as the large value 1e10.
    EXPECT_EQ(d, 1e10f);
    EXPECT_FALSE(rayIntersectsBox({CVector3(0, 0, 5), CVector3(1, 0, 0)}, b, d));
    // Wholly behind counts as hit with a negative distance.
    EXPECT_TRUE(rayIntersectsBox({CVector3(0, 0, 5), CVector3(0, 0, 1)}, b, d));
    EXPECT_FLOAT_EQ(d, -6); // the entry of a box behind the origin
    // Both slabs are crossed, but at different times: x for t from -1 to 0 and z for t from 4 to
    // 5. With no common interval it is a miss.
    EXPECT_FALSE(rayIntersectsBox({CVector3(0, 0, -5), CVector3(1, 0, 1)}, CBox(-1, -1, -1, 0, 1, 0), d));

    // Starts as true to show that a miss writes the flag as well.
    bool inside = true;
    EXPECT_FALSE(rayIntersectsBoxInside({CVector3(5, 0, 0), CVector3(0, 0, 1)}, b, d, inside));
    EXPECT_FALSE(inside);

    CVector3 n(9, 9, 9);
    EXPECT_TRUE(rayBoxIntersection({CVector3(-5, 0, 0), CVector3(1, 0, 0)}, b, d, n));
    EXPECT_FLOAT_EQ(d, 4);
    // The normal points into the box, on entry as well as on the exit below: +x at the side x =
    // -1, and -x at x = 1.
    EXPECT_EQ(n, CVector3(1, 0, 0));
    EXPECT_TRUE(rayBoxIntersection({CVector3(0, 0, 0), CVector3(1, 0, 0)}, b, d, n));
    EXPECT_FLOAT_EQ(d, 1);
    EXPECT_EQ(n, CVector3(-1, 0, 0));

    float t0, t1;
    raySlabInterval({CVector3(0, 0, -5), CVector3(0, 0, 2)}, b, t0, t1);
    // The values are multiples of the direction, which is not normalised: with length 2, the
    // distances 4 and 6 give 2 and 3.
    EXPECT_FLOAT_EQ(t0, 2);
    EXPECT_FLOAT_EQ(t1, 3);
}

TEST(MathPlane, ClassifyAndClip)
{
    const CVector4 pl(0, 1, 0, 0);
    // Points close to the plane count as lying on it: 0.04 is still within the band and 0.06 is
    // not.
    EXPECT_EQ(classifyPoint(pl, CVector3(0, 0.04f, 0)), 0);
    EXPECT_EQ(classifyPoint(pl, CVector3(0, 0.06f, 0)), 1);
    EXPECT_EQ(classifyPoint(pl, CVector3(0, -0.06f, 0)), -1);
    S3DPoint up[2] = {S3DPoint(0, 1, 0, 0, 0, 0, 0, 0, 0, 0), S3DPoint(0, 2, 0, 0, 0, 0, 0, 0, 0, 0)};
    S3DPoint mixed[2] = {S3DPoint(0, 0.01f, 0, 0, 0, 0, 0, 0, 0, 0), S3DPoint(0, -2, 0, 0, 0, 0, 0, 0, 0, 0)};
    S3DPoint span[2] = {S3DPoint(0, 1, 0, 0, 0, 0, 0, 0, 0, 0), S3DPoint(0, -2, 0, 0, 0, 0, 0, 0, 0, 0)};
    EXPECT_EQ(classifyPoints(pl, up, 2), 1);
    EXPECT_EQ(classifyPoints(pl, mixed, 2), 0);
    // An empty list is reported as behind the plane, not as on it.
    EXPECT_EQ(classifyPoints(pl, up, 0), -1);
    EXPECT_EQ(classifyPointsOrSpan(pl, span, 2), 2);
    EXPECT_EQ(sideOfPoints(pl, up, 2), 1);
    // Points on both sides give 0 here, where classifyPointsOrSpan has the separate result 2.
    EXPECT_EQ(sideOfPoints(pl, span, 2), 0);
    const int idx[2] = {1, 0};
    EXPECT_EQ(classifyIndexedPoints(pl, idx, up, 2), 1);

    S3DPoint sq[4] = {S3DPoint(0, 0, 0, 0, 0, 1, 0, 0, 0, 1), S3DPoint(2, 0, 0, 0, 0, 1, 1, 0, 0, 2),
                      S3DPoint(2, 2, 0, 0, 0, 1, 1, 1, 0, 3), S3DPoint(0, 2, 0, 0, 0, 1, 0, 1, 0, 4)};
    S3DPoint out[8];
    int n = 0;
    // Keeps x >= 1. The first corner is cut off, so the output begins at the cut on the first
    // edge, halfway from u = 0 to u = 1. The order around the polygon is kept.
    clipVerticesByPlane(CVector4(1, 0, 0, 1), sq, 4, out, n);
    ASSERT_EQ(n, 4);
    EXPECT_EQ(out[0].position(), CVector3(1, 0, 0));
    EXPECT_FLOAT_EQ(out[0].u, 0.5f);
    EXPECT_EQ(out[1].position(), CVector3(2, 0, 0));
    EXPECT_EQ(out[2].position(), CVector3(2, 2, 0));
    EXPECT_EQ(out[3].position(), CVector3(1, 2, 0));
    CVector3 pin[3] = {CVector3(0, 0, 0), CVector3(2, 0, 0), CVector3(0, 2, 0)};
    CVector3 pout[6];
    clipPointsByPlane(CVector4(-1, 0, 0, -1), pin, 3, pout, n); // keep x <= 1
    // Cutting one corner off a triangle leaves four points, so the output needs more room than the
    // input.
    ASSERT_EQ(n, 4);
    EXPECT_EQ(pout[1], CVector3(1, 0, 0));

    // The normal is the reverse of the usual cross product of the two edges, which would be +z.
    // planeFromPoints below follows the same rule and gets -y.
    EXPECT_EQ(triangleNormal(CVector3(0, 0, 0), CVector3(1, 0, 0), CVector3(0, 1, 0)), CVector3(0, 0, -1));
    CVector4 fp;
    planeFromPoints(fp, CVector3(0, 3, 0), CVector3(0, 3, 1), CVector3(1, 3, 0));
    EXPECT_EQ(fp, CVector4(0, -1, 0, -3));
    float t;
    EXPECT_TRUE(intersectLinePlane(fp, CVector3(0, 0, 0), CVector3(0, 2, 0), t));
    EXPECT_FLOAT_EQ(t, 1.5f); // (w - n.p) / (n.d) = -3 / -2
    // A line parallel to the plane has n.d = 0 and no intersection, so the call returns false.
    EXPECT_FALSE(intersectLinePlane(fp, CVector3(0, 0, 0), CVector3(1, 0, 0), t));

    S3DPoint pts[3] = {S3DPoint(0, 0, 5, 0, 0, 0, 0, 0, 0, 0), S3DPoint(2, 0, 1, 0, 0, 0, 0, 0, 0, 0),
                       S3DPoint(2, 3, 7, 0, 0, 0, 0, 0, 0, 0)};
    EXPECT_FLOAT_EQ(projectedBoundsAreaXY(pts, 3), 6);
    EXPECT_FLOAT_EQ(projectedBoundsAreaXZ(pts, 3), 12);
    // No points: the empty bounds span the whole float range.
    EXPECT_EQ(projectedBoundsAreaXY(pts, 0), std::numeric_limits<float>::infinity());
}

TEST(MathPlane, CullingAndTangents)
{
    const CBox b(0, 0, 0, 1, 1, 1);
    const struct {
        CVector4 plane;
        // 0 is wholly in front of the planes, 1 is cut by one, 2 is wholly behind one. The unit
        // box is behind x >= 2, cut by x >= 0.5 and in front of x >= -1.
        int result;
    } cases[] = {{{1, 0, 0, 2}, 2}, {{1, 0, 0, 0.5f}, 1}, {{1, 0, 0, -1}, 0}, {{-1, 0, 0, -0.5f}, 1}};
    for (const auto& c : cases) {
        const CCullPlane cp(c.plane);
        EXPECT_EQ(classifyBoxAgainstPlanes(b, &cp, 1), c.result);
    }
    const CCullPlane two[2] = {CCullPlane(CVector4(1, 0, 0, 0.5f)), CCullPlane(CVector4(0, 1, 0, 5))};
    // The first plane only cuts the box, but the second, y >= 5, excludes it, and one such plane
    // decides the result.
    EXPECT_EQ(classifyBoxAgainstPlanes(b, two, 2), 2);
    EXPECT_EQ(classifyBoxAgainstPlanes(b, two, 0), 0);
    // A plane x >= 2 seen through a translation by +3 in x: the box lies inside.
    CMatrix m;
    m.SetTranslate(3, 0, 0);
    const CCullPlane p(CVector4(1, 0, 0, 2));
    const CVector4 tp = transformPlaneNormalized(CVector4(1, 0, 0, 2), m);
    // The plane is moved into the box's own space: x + 3 >= 2 is x >= -1, so w is 2 - 3 = -1.
    EXPECT_FLOAT_EQ(tp.w, -1);
    EXPECT_EQ(classifyBoxAgainstTransformedPlanes(b, &p, 1, m), 0);

    CVector3 tan;
    float hand;
    computeTangent(CVector3(1, 0, 0), CVector3(0, 1, 0), CVector3(0, 0, 1), 1, 0, 0, 1, tan, hand);
    EXPECT_EQ(tan, CVector3(1, 0, 0));
    EXPECT_EQ(hand, 1.0f);
    computeTangent(CVector3(1, 0, 0), CVector3(0, 1, 0), CVector3(0, 0, 1), 1, 0, 0, -1, tan, hand);
    // Turning the second edge's v step round mirrors the texture axes, which flips the sign in
    // hand.
    EXPECT_EQ(hand, -1.0f);
}
