/*
 * Checks the incremental 2D triangulation by inserting points with integer values, walking the
 * list of alive triangles and comparing the result with geometry computed separately in double
 * precision. Point indices 0 to 3 are the corners of the area, so the first inserted point has
 * index 4. A lookup returns the inserted values, not the indices, with -1 for corners. The counts
 * rest on one rule: two triangles at the start and two more for each accepted point.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "core/LogCapture.h"
#include "core/RefPtr.h"
#include "math/Delaunay.h"

namespace {

using Tri = CDelaunayTriangulation2D::CDelaunayTriangle;

// Swallows the diagnostic lines of the flips for the length of a test.
using QuietLog = testsupport::LogCapture;

// Vertices hold point indices, so positions go through getPoint. The sign gives the winding:
// (0,0), (2,0), (0,2) yields (2 * 2 - 0 * 0) / 2 = 2, and swapping two corners yields -2.
double signedArea(const CDelaunayTriangulation2D& d, const Tri* t)
{
    const auto& a = d.getPoint(t->vertices[0].point);
    const auto& b = d.getPoint(t->vertices[1].point);
    const auto& c = d.getPoint(t->vertices[2].point);
    return ((double(b.x) - a.x) * (double(c.y) - a.y) - (double(c.x) - a.x) * (double(b.y) - a.y)) / 2;
}

// In-circle determinant in double precision: > 0 when p lies inside the
// circumcircle of the counter-clockwise triangle abc.
double inCircle(const CDelaunayTriangulation2D& d, const Tri* t, int pi)
{
    const auto& p = d.getPoint(pi);
    // Each row is a corner relative to p plus its squared distance, which moves p to the origin
    // and reduces the usual 4x4 determinant to 3x3.
    double m[3][3];
    for (int i = 0; i < 3; ++i) {
        const auto& q = d.getPoint(t->vertices[i].point);
        const double dx = double(q.x) - p.x, dy = double(q.y) - p.y;
        m[i][0] = dx;
        m[i][1] = dy;
        m[i][2] = dx * dx + dy * dy;
    }
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                       m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                       m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    // The determinant changes sign with the winding, so clockwise triangles are negated and
    // callers need not order the vertices.
    return signedArea(d, t) > 0 ? det : -det;
}

// Receiver for draw() that counts edges. Triangles are drawn separately, so a shared edge counts
// twice: four triangles give 4 * 3 = 12 lines.
struct Lines {
    int count = 0;
    void Line(const CVector2&, const CVector2&) { ++count; }
};

} // namespace

TEST(MathDelaunay, EmptyAndOnePoint)
{
    QuietLog quiet;
    qel_refptr<CDelaunayTriangulation2D> d(new CDelaunayTriangulation2D(CRect(-12, -12, 12, 12)));
    EXPECT_EQ(d->getAliveCount(), 2);
    auto info = d->lookup(CVector2(0.1f, 0.3f));
    EXPECT_EQ(info.values[0], -1);
    EXPECT_EQ(info.values[1], -1);
    EXPECT_EQ(info.values[2], -1);
    EXPECT_NE(d->locateTriangle(CVector2(1, 2)), nullptr);

    EXPECT_TRUE(d->insertPoint(CVector2(2, 3), 5));
    EXPECT_EQ(d->getAliveCount(), 4);
    // Splitting one of the two triangles gives three around the new point and leaves one made of
    // corners alone. That one's circumcircle contains the point, so a flip must follow, after
    // which all four triangles use point 4 and two corners.
    for (Tri* t = d->firstAlive(); t; t = t->next) {
        int corners = 0, hasNew = 0;
        for (const auto& v : t->vertices) {
            corners += v.point < 4;
            hasNew += v.point == 4;
        }
        EXPECT_TRUE(hasNew == 1 || corners == 3);
        EXPECT_TRUE(hasNew == 1 && corners == 2);
    }
    info = d->lookup(CVector2(2, 3));
    EXPECT_TRUE(info.values[0] == 5 || info.values[1] == 5 || info.values[2] == 5);
    EXPECT_EQ(d->countTrianglesUsingPoint(4, true), 4);
    Lines lines;
    d->draw(lines);
    EXPECT_EQ(lines.count, 12);
    // The insertion has logged lines of its own. Without clearing them, the indices below would
    // not start at the output of check(), which is one heading plus one line for each of the four
    // triangles.
    quiet.lines.clear();
    EXPECT_TRUE(d->check());
    EXPECT_EQ(quiet.lines[0], "Check");
    EXPECT_EQ(quiet.lines.size(), 5u);
    EXPECT_EQ(quiet.lines[1].rfind("delaunayTri(", 0), 0u);
}

TEST(MathDelaunay, RefusesPointsOutsideAndDuplicates)
{
    QuietLog quiet;
    qel_refptr<CDelaunayTriangulation2D> d(new CDelaunayTriangulation2D(CRect(0, 0, 10, 10)));
    EXPECT_FALSE(d->insertPoint(CVector2(20, 5), 1));
    EXPECT_FALSE(d->insertPoint(CVector2(-1, -1), 1));
    EXPECT_EQ(d->getPointCount(), 4);
    EXPECT_EQ(d->getAliveCount(), 2);
    EXPECT_TRUE(d->insertPoint(CVector2(3, 3), 1));
    // A repeated position is refused even though its value differs, and the triangle count stays
    // at 4.
    EXPECT_FALSE(d->insertPoint(CVector2(3, 3), 2));
    EXPECT_EQ(d->getAliveCount(), 4);
    auto info = d->lookup(CVector2(50, 50));
    EXPECT_EQ(info.values[0], -1);
    EXPECT_EQ(info.corners[0], CVector2(0, 0));
}

TEST(MathDelaunay, CocircularAndOnEdge)
{
    QuietLog quiet;
    qel_refptr<CDelaunayTriangulation2D> d(new CDelaunayTriangulation2D(CRect(-10, -10, 10, 10)));
    EXPECT_TRUE(d->insertPoint(CVector2(1, 0), 0));
    EXPECT_TRUE(d->insertPoint(CVector2(0, 1), 1));
    EXPECT_TRUE(d->insertPoint(CVector2(-1, 0), 2));
    EXPECT_TRUE(d->insertPoint(CVector2(0, -1), 3));
    // The four points lie on one circle, so either diagonal between them is valid. The test
    // therefore checks the count, 10, and not which triangles exist.
    EXPECT_EQ(d->getAliveCount(), 2 * 4 + 2);
    // On the diagonal of the area and on an edge between inserted points.
    EXPECT_TRUE(d->insertPoint(CVector2(5, 5), 4));
    EXPECT_TRUE(d->insertPoint(CVector2(0.5f, 0.5f), 5));
    double total = 0;
    for (Tri* t = d->firstAlive(); t; t = t->next) {
        const double a = signedArea(*d, t);
        EXPECT_GE(std::fabs(a), 0.0);
        // The area is 20 by 20, so absolute areas must add up to 400; an overlap would raise the
        // sum and a gap would lower it.
        total += std::fabs(a);
    }
    EXPECT_NEAR(total, 400.0, 1e-3);
    const auto info = d->lookup(CVector2(0.5f, 0.5f));
    EXPECT_TRUE(info.values[0] == 5 || info.values[1] == 5 || info.values[2] == 5);
}

TEST(MathDelaunay, RandomSetsHaveEmptyCircumcircles)
{
    QuietLog quiet;
    for (unsigned seed : {1u, 2u, 3u}) {
        std::mt19937 rng(seed);
        // The range stays half a unit inside the area, so no point is refused for lying outside
        // and all 300 insertions are expected to succeed.
        std::uniform_real_distribution<float> u(-9.5f, 9.5f);
        qel_refptr<CDelaunayTriangulation2D> d(new CDelaunayTriangulation2D(CRect(-10, -10, 10, 10)));
        int n = 0;
        for (int i = 0; i < 300; ++i)
            n += d->insertPoint(CVector2(u(rng), u(rng)), i);
        EXPECT_EQ(n, 300);
        EXPECT_EQ(d->getAliveCount(), 2 * n + 2);
        double total = 0;
        for (Tri* t = d->firstAlive(); t; t = t->next) {
            total += std::fabs(signedArea(*d, t));
            for (int p = 0; p < d->getPointCount(); ++p) {
                if (p == t->vertices[0].point || p == t->vertices[1].point || p == t->vertices[2].point)
                    continue;
                // The tolerance allows for rounding and for nearly cocircular points, where the
                // determinant is close to zero.
                EXPECT_LE(inCircle(*d, t, p), 1e-3) << "seed " << seed << " point " << p;
            }
        }
        EXPECT_NEAR(total, 400.0, 1e-2);
        // Every inserted point is found at its own position as a corner.
        for (int p = 4; p < d->getPointCount(); ++p) {
            const auto& q = d->getPoint(p);
            const auto info = d->lookup(CVector2(q.x, q.y));
            EXPECT_TRUE(info.values[0] == q.value || info.values[1] == q.value || info.values[2] == q.value);
            // An inserted point is a corner of several triangles, so both searches must settle on
            // the same one, not just on some triangle that touches it.
            EXPECT_EQ(d->findAliveTriangle(CVector2(q.x, q.y)), d->locateTriangle(CVector2(q.x, q.y)));
        }
    }
}
