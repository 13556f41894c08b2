// The polygoniser's edge point: where the values along an edge reach 1.0.
#include <gtest/gtest.h>

#include <cmath>

#include "builder/EdgeInterpolation.h"

TEST(EdgeInterpolation, PointWhereTheValueReachesOne)
{
    const CVector3 p1(1, 2, 3), p2(4, -2, 9);
    auto along = [&](float t) { return CVector3(p1.x + t * 3, p1.y - t * 4, p1.z + t * 6); };
    struct Row {
        float a, b, t;
    } rows[] = {
        {2.0f, 0.0f, 0.5f},          // the middle
        {3.0f, 0.0f, 2.0f / 3.0f},   // two thirds of the way from p1
        {1.0f, 0.0f, 0.0f},          // p1
        {0.0f, 1.0f, 1.0f},          // b = 1: p2
        {5.0f, 1.0f, 1.0f},
        {0.7f, 0.7005f, 0.0f},       // |a - b| < 0.001: p1, no division
        {1.0f, 1.0f, 0.0f},
        {0.5f, 0.0f, -1.0f},         // outside the edge: p1 - (p2 - p1)
    };
    for (const Row& r : rows) {
        const CVector3 got = interpolateEdgePoint(r.a, r.b, p1, p2);
        const CVector3 want = along(r.t);
        EXPECT_NEAR(got.x, want.x, 1e-5f) << r.a << ", " << r.b;
        EXPECT_NEAR(got.y, want.y, 1e-5f) << r.a << ", " << r.b;
        EXPECT_NEAR(got.z, want.z, 1e-5f) << r.a << ", " << r.b;
        EXPECT_TRUE(std::isfinite(got.x) && std::isfinite(got.y) && std::isfinite(got.z));
    }
}
