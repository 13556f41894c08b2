/*
 * Checks polygon clipping, ray hits, matrix helpers, the matrix stack and the debug drawing hook.
 * Most expectations are small cases worked out by hand; the clipping tests also compare areas with
 * a shoelace sum, a clipper in double precision and grid sampling. Each test builds its own data,
 * so their order does not matter. The drawing hook is the one piece of global state, and the test
 * that installs it also removes it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "containers/Array.h"
#include "math/DebugDraw.h"
#include "math/Math3D.h"
#include "math/Matrix.h"
#include "math/MatrixStack.h"
#include "math/Polygon2D.h"
#include "math/RayHit.h"

namespace {

// Sizes the array first and then assigns by index, so the corners keep the order in which they are
// listed.
Array<CVector2> poly(std::initializer_list<CVector2> pts)
{
    Array<CVector2> a(static_cast<int>(pts.size()));
    int i = 0;
    for (const CVector2& p : pts)
        a[i++] = p;
    return a;
}

// Compares corner by corner, so the starting corner and the direction matter as well as the shape.
// The ASSERT leaves this helper on a size mismatch, before the loop could index past the end, but
// the calling test carries on.
void expectCorners(const Array<CVector2>& a, std::initializer_list<CVector2> want)
{
    ASSERT_EQ(a.size(), static_cast<int>(want.size()));
    int i = 0;
    for (const CVector2& w : want) {
        EXPECT_NEAR(a[i].x, w.x, 1e-5) << i;
        EXPECT_NEAR(a[i].y, w.y, 1e-5) << i;
        ++i;
    }
}

// Shoelace area, an independent measure of the clipped polygons.
double area(const Array<CVector2>& a)
{
    double s = 0;
    for (int i = 0; i < a.size(); ++i) {
        const CVector2& p = a[i];
        // The modulo joins the last corner to the first. An empty array skips the loop, so the
        // area is 0 and there is no modulo by zero.
        const CVector2& q = a[(i + 1) % a.size()];
        s += double(p.x) * q.y - double(q.x) * p.y;
    }
    // The absolute value makes the result independent of the winding.
    return std::fabs(s) / 2;
}

} // namespace

TEST(MathPolygon2D, HalfPlaneClip)
{
    const Array<CVector2> sq = poly({{0, 0}, {2, 0}, {2, 2}, {0, 2}});
    Array<CVector2> out;
    // The kept side is where normal * p >= distance, here x >= 1. The corner (0,0) is cut off, so
    // the output starts with the crossing (1,0) on the first edge and ends with the crossing (1,2)
    // on the third.
    clipPolygonByHalfPlane(sq, out, true, CVector2(1, 0), 1);
    expectCorners(out, {{1, 0}, {2, 0}, {2, 2}, {1, 2}});
    // The output still holds four corners from the call before, so a size of 0 also shows that old
    // contents are dropped.
    clipPolygonByHalfPlane(sq, out, true, CVector2(1, 0), 3);
    EXPECT_EQ(out.size(), 0);
    // With the flag false the points form an open line. There is no closing edge from (2,0) back
    // to (0,0), so the crossing at (1,0) appears once.
    clipPolygonByHalfPlane(poly({{0, 0}, {2, 0}}), out, false, CVector2(1, 0), 1);
    expectCorners(out, {{1, 0}, {2, 0}});
    // In place works too.
    Array<CVector2> same = sq;
    // Source and target are the same array. Keeping y >= 1 leaves a 2 by 1 strip of area 2, which
    // would come out wrong if corners were overwritten before being read.
    clipPolygonByHalfPlane(same, same, true, CVector2(0, 1), 1);
    EXPECT_NEAR(area(same), 2.0, 1e-6);
    // Many corners make the output grow past its first four.
    Array<CVector2> circle(40);
    // Forty steps of this angle make one full turn on the unit circle. The line y = -2 below lies
    // under the whole circle, so all 40 corners must survive.
    for (int i = 0; i < 40; ++i)
        circle[i] = CVector2(std::cos(i * 0.157079632f), std::sin(i * 0.157079632f));
    clipPolygonByHalfPlane(circle, out, true, CVector2(0, 1), -2);
    EXPECT_EQ(out.size(), 40);
}

TEST(MathPolygon2D, ClipAreasAgreeWithAnIndependentMeasure)
{
    // A convex polygon (regular 12-gon of radius 3) clipped by random
    // half-planes: the area equals the shoelace area of the same polygon cut
    // in double precision by an independent routine.
    std::mt19937 rng(8);
    std::uniform_real_distribution<float> u(-1, 1);
    Array<CVector2> gon(12);
    for (int i = 0; i < 12; ++i)
        gon[i] = CVector2(3 * std::cos(i * 0.52359878f), 3 * std::sin(i * 0.52359878f));
    for (int k = 0; k < 100; ++k) {
        CVector2 n(u(rng), u(rng));
        n.normalize();
        // The offset stays within 2 of the centre, while the sides of the 12-gon are 3 * cos(15
        // degrees), about 2.9, away. Each line therefore really cuts the polygon and leaves area
        // on both sides.
        const float c = u(rng) * 2;
        Array<CVector2> out;
        clipPolygonByHalfPlane(gon, out, true, n, c);
        // Reference: Sutherland-Hodgman in double.
        std::vector<std::pair<double, double>> ref;
        for (int i = 0; i < 12; ++i) {
            // The reference starts from the same float corners, so a difference in area comes from
            // the cutting and not from the input.
            const CVector2 a = gon[i], b = gon[(i + 1) % 12];
            const double fa = double(n.x) * a.x + double(n.y) * a.y - c;
            const double fb = double(n.x) * b.x + double(n.y) * b.y - c;
            if (fa >= 0)
                ref.push_back({a.x, a.y});
            if ((fa >= 0) != (fb >= 0)) {
                // Exactly one end is inside here, so fa and fb differ and the division is defined.
                // With fa = 1 and fb = -3, t is 0.25, a quarter of the way from a to b.
                const double t = fa / (fa - fb);
                ref.push_back({a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)});
            }
        }
        double s = 0;
        for (size_t i = 0; i < ref.size(); ++i) {
            const auto& p = ref[i];
            const auto& q = ref[(i + 1) % ref.size()];
            s += p.first * q.second - q.first * p.second;
        }
        EXPECT_NEAR(area(out), std::fabs(s) / 2, 1e-3);
    }
    // Rectangle clips: the area of gon inside the rectangle by fine sampling.
    for (const CRect& r : {CRect(-1, -1, 2, 0.5f), CRect(0, 0, 5, 5), CRect(-4, -4, 4, 4)}) {
        Array<CVector2> out;
        clipPolygonByRect(gon, out, true, r);
        long inside = 0;
        const int N = 600;
        for (int i = 0; i < N; ++i)
            for (int j = 0; j < N; ++j) {
                // The half step samples cell centres, which keeps the points off the rectangle's
                // border and avoids favouring one side.
                const CVector2 p(r.m_min.x + (i + 0.5f) * r.getWidth() / N, r.m_min.y + (j + 0.5f) * r.getHeight() / N);
                if (pointInPolygon2D(gon, p))
                    ++inside;
            }
        // The share of samples inside times the rectangle's area estimates the clipped area. The
        // tolerance is 2 percent of the rectangle, so for the 8 by 8 one it is 1.28 against a
        // polygon area of 27.
        const double sampled = double(inside) / (double(N) * N) * r.getArea();
        EXPECT_NEAR(area(out), sampled, 0.02 * r.getArea());
    }
}

TEST(MathPolygon2D, RectConvexLineAndTests)
{
    const Array<CVector2> tri = poly({{1, 1}, {3, 1}, {2, 3}});
    Array<CVector2> out;
    clipPolygonByRect(tri, out, true, CRect(0, 0, 10, 10));
    expectCorners(out, {{1, 1}, {3, 1}, {2, 3}});
    clipPolygonByRect(tri, out, true, CRect(0, 0, 0.00005f, 10));
    EXPECT_EQ(out.size(), 0);
    EXPECT_TRUE(polygonIntersectsRect(tri, true, CRect(2, 0, 5, 2)));
    EXPECT_FALSE(polygonIntersectsRect(tri, true, CRect(5, 5, 6, 6)));

    Array<CVector2> keep = poly({{7, 7}});
    // The output must still hold the (7,7) it came in with. Compare clipPolygonByRect above, which
    // leaves an empty output when nothing remains.
    clipPolygonByConvexPolygon(tri, keep, true, poly({{0, 0}, {1, 0}, {0, 1}}));
    expectCorners(keep, {{7, 7}});
    // A clockwise square (y up) keeps its inside.
    const Array<CVector2> clip = poly({{0, 0}, {0, 2}, {2, 2}, {2, 0}});
    // The squares from 0 to 2 and from 1 to 3 overlap in a unit square, hence area 1. Reading the
    // clockwise clip polygon as counter-clockwise would keep the wrong side of its edges.
    clipPolygonByConvexPolygon(poly({{1, 1}, {3, 1}, {3, 3}, {1, 3}}), out, true, clip);
    EXPECT_NEAR(area(out), 1.0, 1e-5);
    clipPolygonByLine(poly({{0, 0}, {2, 0}, {2, 2}, {0, 2}}), out, true, CVector2(1, 0), CVector2(1, 1));
    EXPECT_NEAR(area(out), 2.0, 1e-5);
    // The left half of the square also has area 2, so the area alone cannot tell which side was
    // kept; the x check does.
    for (int i = 0; i < out.size(); ++i)
        EXPECT_GE(out[i].x, 1 - 1e-5);

    // Both end points lie outside the rectangle, so testing the points alone would miss this
    // crossing.
    EXPECT_TRUE(polylineIntersectsRect(poly({{-1, 5}, {11, 5}}), false, CRect(0, 0, 10, 10)));
    EXPECT_FALSE(polylineIntersectsRect(poly({{-1, 5}, {-1, 8}}), false, CRect(0, 0, 10, 10)));

    const Array<CVector2> sq = poly({{0, 0}, {2, 0}, {2, 2}, {0, 2}});
    EXPECT_TRUE(pointInPolygon2D(sq, CVector2(1, 1)));
    EXPECT_FALSE(pointInPolygon2D(sq, CVector2(3, 1)));
    // The border is half open: a point on the top edge is outside, one on the bottom edge is
    // inside. Two polygons stacked along such an edge therefore do not both claim the point.
    EXPECT_FALSE(pointInPolygon2D(sq, CVector2(1, 2)));
    EXPECT_TRUE(pointInPolygon2D(sq, CVector2(1, 0)));
    EXPECT_FALSE(pointInPolygon2D(Array<CVector2>(), CVector2(0, 0)));

    bool ok = false;
    // The arguments are point, direction, point, direction, and the result is a pair of line
    // parameters. One step of (1,0) from (0,0) and one step of (0,1) from (1,-1) both reach (1,0),
    // so (1,1) counts steps and is not the meeting point.
    EXPECT_EQ(lineIntersection2D(CVector2(0, 0), CVector2(1, 0), CVector2(1, -1), CVector2(0, 1), &ok), CVector2(1, 1));
    EXPECT_TRUE(ok);
    // Parallel directions give (0,0), which could also be a valid pair of parameters, so callers
    // need the flag to tell the cases apart.
    EXPECT_EQ(lineIntersection2D(CVector2(0, 0), CVector2(1, 0), CVector2(1, -1), CVector2(2, 0), &ok), CVector2(0, 0));
    EXPECT_FALSE(ok);
    // The first two vectors are the columns: 1 * x = 3 and 2 * y = 4 give (3,2). The flag pointer
    // may be null.
    EXPECT_EQ(solve2x2(CVector2(1, 0), CVector2(0, 2), CVector2(3, 4), nullptr), CVector2(3, 2));
    float r;
    CVector2 c;
    // For a right triangle the centre is the middle of the hypotenuse, (1,1), at distance sqrt(2)
    // from each corner. Collinear points have no such circle and return false.
    EXPECT_TRUE(circumcircle(CVector2(0, 0), CVector2(2, 0), CVector2(0, 2), r, c));
    EXPECT_NEAR(c.distanceTo(CVector2(1, 1)), 0, 1e-6);
    EXPECT_NEAR(r, std::sqrt(2.0f), 1e-6);
    EXPECT_FALSE(circumcircle(CVector2(0, 0), CVector2(1, 1), CVector2(2, 2), r, c));
}

TEST(MathRayHit, Triangles)
{
    const CVector3 p0(0, 0, 0), p1(1, 0, 0), p2(0, 1, 0);
    int obj;
    SRayQuery q(CVector3(0.2f, 0.2f, 5), CVector3(0, 0, -1));
    EXPECT_TRUE(rayHitsTriangle(p0, p1, p2, &obj, 7, q));
    EXPECT_FLOAT_EQ(q.nearest, 5);
    EXPECT_EQ(q.hitPoint, CVector3(0.2f, 0.2f, 0));
    // The normal points opposite to the right-hand cross product of p1 - p0 and p2 - p0, which
    // would be (0,0,1). Here it runs along the ray.
    EXPECT_EQ(q.hitNormal, CVector3(0, 0, -1));
    EXPECT_EQ(q.hitObject, &obj);
    EXPECT_EQ(q.hitIndex, 7);
    // The third argument is the nearest distance so far. The triangle is 5 away, so a limit of 4
    // rejects it, and so does a limit of exactly 5 below: the comparison is strict, and the first
    // of two equally distant hits is kept.
    SRayQuery nearer(CVector3(0.2f, 0.2f, 5), CVector3(0, 0, -1), 4);
    EXPECT_FALSE(rayHitsTriangle(p0, p1, p2, &obj, 7, nearer));
    SRayQuery same(CVector3(0.2f, 0.2f, 5), CVector3(0, 0, -1), 5);
    EXPECT_FALSE(rayHitsTriangle(p0, p1, p2, &obj, 7, same));
    SRayQuery away(CVector3(0.2f, 0.2f, -5), CVector3(0, 0, -1));
    EXPECT_FALSE(rayHitsTriangle(p0, p1, p2, &obj, 7, away));
    SRayQuery parallel(CVector3(0.2f, 0.2f, 5), CVector3(1, 0, 0));
    EXPECT_FALSE(rayHitsTriangle(p0, p1, p2, &obj, 7, parallel));
    SRayQuery outside(CVector3(0.8f, 0.8f, 5), CVector3(0, 0, -1));
    EXPECT_FALSE(rayHitsTriangle(p0, p1, p2, &obj, 7, outside));
    // Vertical triangle: the xz / yz projections.
    SRayQuery side(CVector3(5, 0.2f, 0.2f), CVector3(-1, 0, 0));
    EXPECT_TRUE(rayHitsTriangle(CVector3(0, 0, 0), CVector3(0, 1, 0), CVector3(0, 0, 1), nullptr, 1, side));
    EXPECT_FLOAT_EQ(side.nearest, 5);
    SRayQuery given(CVector3(0.2f, 0.2f, 5), CVector3(0, 0, -1));
    const CVector3* corners[3] = {&p0, &p1, &p2};
    // The plane is handed in here, and its normal is reported as given instead of being derived
    // from the corners.
    EXPECT_TRUE(rayHitsPolygonTriangle(corners, CVector4(0, 0, 1, 0), nullptr, 2, given));
    EXPECT_EQ(given.hitNormal, CVector3(0, 0, 1));

    S3DPoint tri[3];
    tri[0].setPosition(p0);
    tri[1].setPosition(p1);
    tri[2].setPosition(p2);
    // The test looks at x and y alone, so z = 9 makes no difference.
    EXPECT_TRUE(pointInTriangleXY(tri, CVector3(0.1f, 0.1f, 9)));
    EXPECT_FALSE(pointInTriangleXY(tri, CVector3(0.6f, 0.6f, 0)));
}

TEST(MathRayHit, PolygonsPlanesSpheres)
{
    S3DPoint sq[4];
    sq[0].setPosition(CVector3(0, 0, 0));
    sq[1].setPosition(CVector3(2, 0, 0));
    sq[2].setPosition(CVector3(2, 2, 0));
    sq[3].setPosition(CVector3(0, 2, 0));
    EXPECT_TRUE(pointInPolygonXY(sq, 4, CVector3(1, 1, 0)));
    EXPECT_FALSE(pointInPolygonXY(sq, 4, CVector3(3, 1, 0)));
    // Same half-open border as pointInPolygon2D: the top edge is out and the bottom edge is in. A
    // corner count of 0 is outside everything.
    EXPECT_FALSE(pointInPolygonXY(sq, 4, CVector3(1, 2, 0)));
    EXPECT_TRUE(pointInPolygonXY(sq, 4, CVector3(1, 0, 0)));
    EXPECT_FALSE(pointInPolygonXY(sq, 0, CVector3(1, 1, 0)));
    const CVector3 a(0, 0, 0), b(0, 0, 2), c(2, 0, 2), d(2, 0, 0);
    const CVector3* ptrs[4] = {&a, &b, &c, &d};
    // This variant takes pointers to corners and ignores y, hence the 7.
    EXPECT_TRUE(pointInPolygonXZ(ptrs, 4, CVector3(1, 7, 1)));

    CVector3 hit;
    float t;
    // The plane is the set of points with normal * p = 2, so the hit from the origin is at
    // (0,2,0), not at (0,-2,0).
    EXPECT_TRUE(rayPlaneHit(2, CVector3(0, 1, 0), CRay{CVector3(0, 0, 0), CVector3(0, 1, 0)}, hit, t));
    EXPECT_FLOAT_EQ(t, 2);
    EXPECT_EQ(hit, CVector3(0, 2, 0));
    EXPECT_FALSE(rayPlaneHit(2, CVector3(0, 1, 0), CRay{CVector3(0, 0, 0), CVector3(1, 0, 0)}, hit, t));
    // The direction is not normalized, and t counts multiples of it: from y = 1 to y = 3 in steps
    // of 2 gives t = 1.
    EXPECT_TRUE(rayPlaneHitThrough(CVector3(0, 3, 0), CVector3(0, 1, 0), CRay{CVector3(0, 1, 0), CVector3(0, 2, 0)}, hit, t));
    EXPECT_FLOAT_EQ(t, 1);
    EXPECT_TRUE(rayHitsPlaneX(4, CRay{CVector3(1, 1, 1), CVector3(1, 0, 0)}, hit, t));
    EXPECT_EQ(hit, CVector3(4, 1, 1));
    EXPECT_FALSE(rayHitsPlaneZ(4, CRay{CVector3(1, 1, 1), CVector3(1, 0, 0)}, hit, t));
    // The same shallow ray is accepted here, at t = 4 / 0.005 = 800, and refused by the steep
    // variant, which demands more slope.
    EXPECT_TRUE(rayHitsPlaneY(4, CRay{CVector3(0, 0, 0), CVector3(1, 0.005f, 0)}, hit, t));
    EXPECT_FALSE(rayHitsPlaneYSteep(4, CRay{CVector3(0, 0, 0), CVector3(1, 0.005f, 0)}, hit, t));

    float dist;
    EXPECT_TRUE(raySphereHit(CVector3(0, 0, 0), CVector3(1, 0, 0), CVector3(0, 0, 0), 1, dist, hit));
    EXPECT_FLOAT_EQ(dist, 1);
    // With the origin outside the sphere, the distance is the fixed 100000 and the hit point lies
    // that far along the ray, not on the surface at x = 9. Callers can rely on the return value
    // here, but not on the distance.
    EXPECT_TRUE(raySphereHit(CVector3(0, 0, 0), CVector3(1, 0, 0), CVector3(10, 0, 0), 1, dist, hit));
    EXPECT_EQ(dist, 100000.0f);
    EXPECT_EQ(hit, CVector3(100000, 0, 0));
    EXPECT_FALSE(raySphereHit(CVector3(0, 0, 0), CVector3(1, 0, 0), CVector3(-10, 0, 0), 1, dist, hit));
    // A sphere beside the ray is missed, and from inside off the centre the
    // distance is the true exit.
    EXPECT_FALSE(raySphereHit(CVector3(0, 0, 0), CVector3(1, 0, 0), CVector3(5, 5, 0), 1, dist, hit));
    EXPECT_FALSE(raySphereHit(CVector3(0, 0, 0), CVector3(1, 0, 0), CVector3(5, 1.5f, 0), 1, dist, hit));
    EXPECT_TRUE(raySphereHit(CVector3(0.5f, 0, 0), CVector3(1, 0, 0), CVector3(0, 0, 0), 1, dist, hit));
    EXPECT_FLOAT_EQ(dist, 0.5f);
    EXPECT_EQ(hit, CVector3(1, 0, 0));
    // At height 0.6 the unit sphere ends at x = sqrt(1 - 0.36) = 0.8.
    EXPECT_TRUE(raySphereHit(CVector3(0, 0.6f, 0), CVector3(1, 0, 0), CVector3(0, 0, 0), 1, dist, hit));
    EXPECT_FLOAT_EQ(dist, 0.8f);
}

TEST(MathFree3D, MatricesAndHelpers)
{
    float x[16];
    setXRotationMatrix(x, 90);
    CMatrix ref;
    ref.SetXRotation(90);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(x[i], ref.m[i], 1e-6) << i;
    float e[16], ie[16], p[16];
    setEulerRotationMatrix(e, 0, 0, 0);
    EXPECT_TRUE(std::equal(e, e + 16, CMatrix().m));
    setEulerRotationMatrix(e, 20, 30, 40);
    CMatrix eref;
    eref.SetEulerRotation(20, 30, 40);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(e[i], eref.m[i], 1e-6) << i;
    setInverseEulerRotationMatrix(ie, 20, 30, 40);
    // The inverse rotation times the rotation must give the identity, which also ties the two
    // functions to the same angle order.
    matrixMultiply4(ie, e, p);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(p[i], CMatrix().m[i], 1e-6);
    matrixMultiply4(eref.m, CMatrix().m, p);
    EXPECT_TRUE(std::equal(p, p + 16, eref.m));
    float t[16], ti[16];
    setTranslationMatrix(t, 1, 2, 3);
    invertMatrix4(t, ti);
    // The translation sits at indices 3, 7 and 11, the last column of a matrix stored row by row.
    EXPECT_EQ(ti[3], -1.0f);
    EXPECT_EQ(ti[7], -2.0f);
    EXPECT_EQ(ti[11], -3.0f);
    std::mt19937 rng(2);
    std::uniform_real_distribution<float> u(-2, 2);
    CMatrix r;
    r.Rotate(u(rng) * 90, u(rng) * 90, u(rng) * 90);
    r.Translation(u(rng), u(rng), u(rng));
    // Unequal scale factors mean that a transposed rotation would not pass as the inverse. None of
    // them is zero, so the matrix can be inverted.
    r.Scal(1.5f, 0.5f, 2);
    float ri[16];
    invertMatrix4(r.m, ri);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(ri[i], r.getInverse().m[i], 1e-4);

    CVector4 v4;
    transformPointToVector4(t, CVector3(1, 1, 1), v4);
    // Points get w = -1, not 1, and are translated: (1+1, 1+2, 1+3). Directions get w = 0 and
    // ignore the translation.
    EXPECT_EQ(v4, CVector4(2, 3, 4, -1));
    transformDirectionToVector4(t, CVector3(1, 1, 1), v4);
    EXPECT_EQ(v4, CVector4(1, 1, 1, 0));

    CVector3 n;
    // Collinear corners give a zero vector, so no division by a zero length reaches the caller.
    triangleNormal(CVector3(0, 0, 0), CVector3(1, 1, 1), CVector3(2, 2, 2), n);
    EXPECT_EQ(n, CVector3(0, 0, 0));
    EXPECT_FLOAT_EQ(triangleArea(CVector3(0, 0, 0), CVector3(1, 0, 0), CVector3(0, 1, 0)), 0.5f);
    // On a tie the last index wins, for the smallest as well as for the largest.
    EXPECT_EQ(indexOfSmallest3(1, 1, 1), 2);
    EXPECT_EQ(indexOfLargest3(1, 1, 1), 2);
    EXPECT_EQ(indexOfSmallest3(3, 1, 2), 1);
    EXPECT_EQ(indexOfLargest3(3, 1, 2), 0);
    int mn, mx;
    minMaxIndex3(2, 5, 1, mn, mx);
    EXPECT_EQ(mn, 2);
    EXPECT_EQ(mx, 1);

    CBox b;
    // The box starts inverted with huge limits, so the first point replaces both ends and the box
    // shrinks to that point.
    resetBoundsForExtend(b);
    EXPECT_EQ(b.m_min.x, 1e7f);
    extendBoxByPoint(b, CVector3(1, 2, 3));
    EXPECT_EQ(b, CBox(1, 2, 3, 1, 2, 3));
    // The unit sphere lowers the minimum to -1 on each axis, but the maximum stays at (1,2,3),
    // which it does not exceed.
    extendBoxBySphere(b, SBoundingSphere{CVector3(0, 0, 0), 1});
    EXPECT_EQ(b, CBox(-1, -1, -1, 1, 2, 3));
    float corners[24];
    // Eight corners of three floats each; offset 12 is the fifth corner, where all three maxima
    // meet.
    getBoxCorners8(CBox(0, 0, 0, 1, 2, 3), corners);
    EXPECT_EQ(corners[12], 1.0f);
    EXPECT_EQ(corners[13], 2.0f);
    EXPECT_EQ(corners[14], 3.0f);
}

TEST(MathMatrixStack, PushPopAndInverse)
{
    MatrixStack s;
    EXPECT_EQ(s.getDepth(), 0);
    EXPECT_EQ(s.getCapacity(), 32);
    EXPECT_TRUE(s.top().matrix == CMatrix());
    EXPECT_TRUE(s.top().inverseValid);
    EXPECT_TRUE(s.getInverse() == CMatrix());
    // Popping at the bottom leaves the depth at 0, so one pop too many does no damage.
    EXPECT_EQ(s.pop(), 0);

    s.translate(1, 2, 3);
    // Changing the matrix marks the cached inverse as stale, and getInverse brings it up to date.
    // The scale by 1 further down changes nothing, so the cache must stay valid.
    EXPECT_FALSE(s.top().inverseValid);
    EXPECT_EQ(s.top().matrix.getPosition(), CVector3(1, 2, 3));
    EXPECT_EQ(s.getInverse().getPosition(), CVector3(-1, -2, -3));
    s.scale(1, 1, 1);
    EXPECT_TRUE(s.top().inverseValid);
    // A copy, since the entry on the stack may change. After push, rotate and pop, both the matrix
    // and its cached inverse must be back.
    const MatrixStackEntry before = s.top();
    s.push();
    s.rotate(10, 20, 30);
    EXPECT_EQ(s.pop(), 0);
    EXPECT_TRUE(s.top().matrix == before.matrix);
    EXPECT_TRUE(s.top().inverse == before.inverse);
    s.scale(2, 1, 1);
    EXPECT_FALSE(s.top().inverseValid);

    // Depth counts from 0, so 31 pushes reach the last of the 32 entries.
    for (int i = 0; i < 31; ++i)
        s.push();
    EXPECT_EQ(s.getDepth(), 31);
    const CMatrix topM = s.top().matrix;
    // A push on a full stack is dropped without changing the top. It is not counted either, so the
    // next pop goes to 30; a caller that pairs it with the dropped push loses one level.
    s.push();
    EXPECT_EQ(s.getDepth(), 31);
    EXPECT_TRUE(s.top().matrix == topM);
    EXPECT_EQ(s.pop(), 30);

    // A requested capacity of 0 is raised to 1, so top() has an entry, but there is no room to
    // push.
    MatrixStack one(0);
    EXPECT_EQ(one.getCapacity(), 1);
    one.push();
    EXPECT_EQ(one.getDepth(), 0);

    MatrixStack p;
    p.rotate(CVector3(0, 90, 0));
    CMatrix r;
    r.Rotate(0, 90, 0);
    EXPECT_TRUE(p.top().matrix.numericalCompare(r, 1e-7f));
}

namespace {
// Counts the calls per kind, so a forwarder wired to the wrong method shows up. The line handler
// also keeps its float, to prove that the argument arrives.
struct Recorder : CLineDrawingDebugOutputInterface {
    int lines = 0, rays = 0, boxes = 0, points = 0, fifth = 0;
    float lastF = 0;
    void debug_Line(const CVector3&, const CVector3&, const CVector3&, float f) override { ++lines, lastF = f; }
    void debug_Ray(const CVector3&, const CVector3&, const CVector3&, float) override { ++rays; }
    void debug_Box(const CBox&, const CVector3&, float) override { ++boxes; }
    void debug_Point(const CVector3&, const CVector3&, float) override { ++points; }
    void debug_Output5(const CVector3&, const CVector3&, float, int) override { ++fifth; }
};
} // namespace

TEST(MathDebugDraw, ForwardsOnlyWhileInstalled)
{
    Recorder r;
    debugLine(CVector3(), CVector3(), CVector3(), 1); // no hook: dropped
    setDebugOutputInterface(&r);
    debugLine(CVector3(), CVector3(), CVector3(), 2.5f);
    debugRay(CVector3(), CVector3(), CVector3(), 1);
    debugBox(CBox(), CVector3(), 1);
    debugPoint(CVector3(), CVector3(), 1);
    debugOutput5(CVector3(), CVector3(), 1, 3);
    // The hook points at a local object, so it must be removed before the test ends or later
    // drawing would use a dead pointer.
    setDebugOutputInterface(nullptr);
    debugPoint(CVector3(), CVector3(), 1);
    EXPECT_EQ(r.lines, 1);
    EXPECT_EQ(r.lastF, 2.5f);
    // One call each of ray, box, point and output5 makes 4; the point drawn after the hook was
    // removed would make it 5.
    EXPECT_EQ(r.rays + r.boxes + r.points + r.fifth, 4);
}
