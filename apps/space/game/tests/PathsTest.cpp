/*
 * Pins down polyline paths by arc length: sampling a point at a parameter, finding the parameter
 * nearest to a point, and steering towards a point further along. Small tables worked out by hand
 * on one bent path cover the clamping and window rules. Random paths are then checked against
 * distances from Boost.Geometry. The last test chains the two halves, as following first searches
 * near the stored parameter, writes the result back, and then samples ahead of it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/point.hpp>
#include <boost/geometry/geometries/segment.hpp>

#include "ai/Paths.h"
#include "containers/Array.h"
#include "core/RefPtr.h"
#include "math/Vector.h"
#include "support/FixedValue.h"
#include "support/ScriptedAccess.h"

using namespace QelAI;

namespace {

namespace bg = boost::geometry;
using BoostPoint = bg::model::point<double, 3, bg::cs::cartesian>;
using BoostSegment = bg::model::segment<BoostPoint>;

BoostPoint boost3(const CVector3& v)
{
    return BoostPoint(v.x, v.y, v.z);
}

// The bent path of the cases: 10 along x, then 10 along z.
qel_refptr<ArrayPolyPath> bentPath()
{
    // Parameters run from 0 to 20, with the corner at 10.
    return qel_refptr<ArrayPolyPath>(new ArrayPolyPath(std::vector<CVector3>{{0, 0, 0}, {10, 0, 0}, {10, 0, 10}}));
}

TEST(Paths, PositionsAlongTheArcLength)
{
    qel_refptr<ArrayPolyPath> path = bentPath();
    ASSERT_EQ(path->getVertexCount(), 3);
    EXPECT_EQ(path->getSegmentLength(1), 10.0f);
    // Parameters outside 0 to 20 clamp to the ends. 15 lies 5 into the second segment, hence z =
    // 5.
    const struct {
        float parameter;
        CVector3 expected;
    } cases[] = {
        {-1, {0, 0, 0}}, {0, {0, 0, 0}},  {2.5f, {2.5f, 0, 0}}, {10, {10, 0, 0}},
        {15, {10, 0, 5}}, {20, {10, 0, 10}}, {1000, {10, 0, 10}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.parameter);
        gametest::expectNear(path->positionAt(c.parameter), c.expected, 1e-5f);
    }

    // A path of one vertex is that vertex everywhere; one without vertices
    // answers the zero vector; repeated vertices are never divided by.
    ArrayPolyPath single(std::vector<CVector3>{{1, 2, 3}});
    ArrayPolyPath none(std::vector<CVector3>{});
    // The first segment has length 0, so parameter 0 fits both equal vertices and the parameter
    // equals z from there on.
    ArrayPolyPath repeated(std::vector<CVector3>{{1, 0, 0}, {1, 0, 0}, {1, 0, 4}});
    for (float s : {-1.0f, 0.0f, 3.0f}) {
        SCOPED_TRACE(s);
        gametest::expectNear(single.positionAt(s), CVector3(1, 2, 3));
        gametest::expectNear(none.positionAt(s), CVector3(0, 0, 0));
        const CVector3 p = repeated.positionAt(s);
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    }
    gametest::expectNear(repeated.positionAt(0), CVector3(1, 0, 0));
    gametest::expectNear(repeated.positionAt(1), CVector3(1, 0, 1));
    EXPECT_EQ(none.findParameter(CVector3(1, 1, 1), -1, 1), 0.0f);
    EXPECT_EQ(single.findParameter(CVector3(1, 1, 1), -1, 1), 0.0f);
    EXPECT_EQ(repeated.findParameter(CVector3(1, 0, 3), -1, 1), 3.0f);

    // The array form copies as the vector form does.
    Array<CVector3> vertices(3);
    vertices[0] = CVector3(0, 0, 0);
    vertices[1] = CVector3(10, 0, 0);
    vertices[2] = CVector3(10, 0, 10);
    ArrayPolyPath fromArray(vertices);
    // A path that still read this array would now turn back at the corner and answer (5, 0, 0) for
    // 15.
    vertices[2] = CVector3(0, 0, 0);
    gametest::expectNear(fromArray.positionAt(15), CVector3(10, 0, 5));
}

TEST(Paths, TheParameterOfTheNearestPointWithinTheWindow)
{
    qel_refptr<ArrayPolyPath> path = bentPath();
    const struct {
        const char* what;
        CVector3 point;
        // A last parameter of -1 searches the whole path; otherwise only last ± window counts, and
        // 0 is the answer when nothing lies inside. In the final case the nearest point is 0.5
        // away at 11, but 11 is beyond 2 + 8, so 9.5 wins at distance 1.
        float last, window;
        float expected;
    } cases[] = {
        {"beside the first segment", {5, 3, 0}, -1, 0, 5},
        {"beside the second segment", {12, 0, 8}, -1, 0, 18},
        {"before the start: its end", {-3, 0, -1}, -1, 0, 0},
        {"past the end: its end", {11, 0, 14}, -1, 0, 20},
        {"nothing near the last parameter", {10, 0, 9}, 2, 1, 0},
        {"within the window", {10, 0, 9}, 18, 1.5f, 19},
        {"the window keeps a nearer segment out", {9.5f, 0, 1}, 2, 8, 9.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NEAR(path->findParameter(c.point, c.last, c.window), c.expected, 1e-5f);
    }

    // A point whose foot lies outside the segment is nearest to an end.
    const SegmentPoint beyond = closestOnSegment(CVector3(0, 0, 0), CVector3(4, 0, 0), CVector3(7, 4, 0));
    // The foot at 7 is clamped to the end at 4, which leaves a 3-4-5 triangle to the point.
    EXPECT_FLOAT_EQ(beyond.parameter, 4);
    EXPECT_FLOAT_EQ(beyond.distance, 5);
    const SegmentPoint before = closestOnSegment(CVector3(0, 0, 0), CVector3(4, 0, 0), CVector3(-3, -4, 0));
    EXPECT_FLOAT_EQ(before.parameter, 0);
    EXPECT_FLOAT_EQ(before.distance, 5);
    // Both ends coincide, so there is no direction to project on: the parameter is 0 and the
    // distance is that to the point.
    const SegmentPoint point = closestOnSegment(CVector3(2, 2, 2), CVector3(2, 2, 2), CVector3(2, 5, 6));
    EXPECT_FLOAT_EQ(point.parameter, 0);
    EXPECT_FLOAT_EQ(point.distance, 5);
}

TEST(Paths, DistancesAgreeWithBoostGeometry)
{
    // The fixed seed makes a failing round repeatable.
    std::mt19937 random(20261220);
    std::uniform_real_distribution<float> coordinate(-50.0f, 50.0f);
    auto draw = [&] { return CVector3(coordinate(random), coordinate(random), coordinate(random)); };
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        // Between 2 and 8 vertices.
        std::vector<CVector3> vertices(2 + round % 7);
        for (CVector3& v : vertices)
            v = draw();
        if (round % 10 == 0)
            vertices[1] = vertices[0]; // a zero-length segment
        ArrayPolyPath path(vertices);
        for (int probe = 0; probe < 5; ++probe) {
            const CVector3 p = draw();
            double nearest = 1e30;
            for (size_t i = 0; i + 1 < vertices.size(); ++i) {
                const double reference =
                    bg::distance(boost3(p), BoostSegment(boost3(vertices[i]), boost3(vertices[i + 1])));
                const SegmentPoint ours = closestOnSegment(vertices[i], vertices[i + 1], p);
                // The tolerance grows with the distance, as the reference is computed in double.
                EXPECT_NEAR(ours.distance, reference, 1e-3 * (1 + reference));
                // The parameter is a length along the segment, not a fraction, so its upper bound
                // is the segment length.
                EXPECT_GE(ours.parameter, -1e-4f);
                EXPECT_LE(ours.parameter, path.getSegmentLength(static_cast<int>(i)) + 1e-3f);
                nearest = std::min(nearest, reference);
            }
            // The found parameter names a point at the nearest distance.
            const CVector3 found = path.positionAt(path.findParameter(p, -1, 0));
            // Distances are compared rather than parameters, because two places on a path can be
            // equally near.
            EXPECT_NEAR((found - p).length(), nearest, 1e-3 * (1 + nearest));
        }
    }
}

TEST(Paths, FollowingTargetsAPointAheadAndKeepsTheParameter)
{
    qel_refptr<ArrayPolyPath> path = bentPath();
    gametest::ScriptedAccess access;
    access.position = CVector3(4, 1, 0);
    float parameter = -1;
    gametest::expectNear(followPath(access, *path, 2.0f, parameter), CVector3(6, 0, 0));
    // The stored value is the nearest parameter 4, not the target's 6.
    EXPECT_FLOAT_EQ(parameter, 4);
    // The next search stays within 1.5 offsets of the parameter: the point
    // near the far end of the path is not taken.
    access.position = CVector3(10, 0, 9.5f);
    // The window is 4 ± 3 and the point lies at 19.5, so the search falls back to 0 and the target
    // is 2 ahead of that.
    gametest::expectNear(followPath(access, *path, 2.0f, parameter), CVector3(2, 0, 0));
    EXPECT_FLOAT_EQ(parameter, 0);

    // The predicted form searches where the velocity leads.
    parameter = -1;
    access.position = CVector3(8, 0, 0);
    access.velocity = CVector3(0, 0, 2);
    // Three time units at velocity 2 lead to (8, 0, 6), nearest to parameter 16; an offset of 1
    // gives 17, which is (10, 0, 7).
    gametest::expectNear(followPathPredicted(access, *path, 1.0f, 3.0f, parameter), CVector3(10, 0, 7));
    EXPECT_FLOAT_EQ(parameter, 16);
}

} // namespace
