// Plane volumes: box planes, transformation with normalisation, and the
// perspective and orthographic view volumes with their guards against
// degenerate camera settings.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "math/MatrixStack.h"
#include "scene/Planes.h"

using namespace scenemanager;

namespace {

bool inside(const PlaneList& planes, const CVector3& p)
{
    for (const CVector4& q : planes)
        if (q.x * p.x + q.y * p.y + q.z * p.z < q.w)
            return false;
    return true;
}

void expectPlane(const CVector4& p, float a, float b, float c, float d)
{
    EXPECT_NEAR(p.x, a, 1e-6f);
    EXPECT_NEAR(p.y, b, 1e-6f);
    EXPECT_NEAR(p.z, c, 1e-6f);
    EXPECT_NEAR(p.w, d, 1e-6f);
}

} // namespace

TEST(Planes, BoxPlanesComeInAxisOrderWithTheirDistances)
{
    PlaneList planes;
    buildBoxPlanes(CBox(0.0f, 0.0f, 0.0f, 1.0f, 2.0f, 3.0f), planes);
    ASSERT_EQ(planes.size(), 6u);
    expectPlane(planes[0], 1, 0, 0, 0);
    expectPlane(planes[1], -1, 0, 0, -1);
    expectPlane(planes[2], 0, 1, 0, 0);
    expectPlane(planes[3], 0, -1, 0, -2);
    expectPlane(planes[4], 0, 0, 1, 0);
    expectPlane(planes[5], 0, 0, -1, -3);
}

TEST(Planes, TransformNormalisesOnlyNormalsLongerThanAThousandth)
{
    CMatrix scale;
    scale.LoadIdentity();
    scale.m[0] = scale.m[5] = scale.m[10] = 4.0f; // normals grow by 4 under the plane transform
    PlaneList planes = {CVector4(1.0f, 0.0f, 0.0f, 2.0f), CVector4(0.0001f, 0.0f, 0.0f, 1.0f)};
    transformPlanes(planes, scale);
    expectPlane(planes[0], 1, 0, 0, 0.5f);
    expectPlane(planes[1], 0.0004f, 0, 0, 1.0f); // left as it came out
}

TEST(Planes, PerspectiveVolumeOfNinetyDegreesHoldsPointsBetweenNearAndFar)
{
    MatrixStack view(4);
    PlaneList planes;
    CVector3 position(9.0f, 9.0f, 9.0f);
    buildPerspectivePlanes(view, 90.0f, 1.0f, 1.0f, 10.0f, position, planes);
    ASSERT_EQ(planes.size(), 6u);
    EXPECT_EQ(position, CVector3(0.0f, 0.0f, 0.0f));
    expectPlane(planes[1], -std::sqrt(0.5f), 0, std::sqrt(0.5f), 0);
    EXPECT_TRUE(inside(planes, CVector3(0.0f, 0.0f, 5.0f)));
    EXPECT_FALSE(inside(planes, CVector3(0.0f, 0.0f, 0.5f)));  // before near
    EXPECT_FALSE(inside(planes, CVector3(0.0f, 0.0f, 11.0f))); // beyond far
    EXPECT_FALSE(inside(planes, CVector3(6.0f, 0.0f, 5.0f)));  // right of the 45 degree edge
    EXPECT_FALSE(inside(planes, CVector3(0.0f, -6.0f, 5.0f))); // below
}

TEST(Planes, PerspectiveVolumeFollowsTheViewMatrix)
{
    MatrixStack view(4);
    view.translate(0.0f, 0.0f, -20.0f); // world z = 20 is view z = 0: the camera sits there
    PlaneList planes;
    CVector3 position;
    buildPerspectivePlanes(view, 90.0f, 1.0f, 1.0f, 10.0f, position, planes);
    EXPECT_NEAR(position.z, 20.0f, 1e-5f);
    EXPECT_TRUE(inside(planes, CVector3(0.0f, 0.0f, 25.0f)));
    EXPECT_FALSE(inside(planes, CVector3(0.0f, 0.0f, 5.0f)));
}

TEST(Planes, DegenerateFieldOfViewAndAspectGiveFinitePlanes)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float fov, aspect;
    };
    for (const Case& c : {Case{0.0f, 1.0f}, Case{180.0f, 1.0f}, Case{360.0f, 1.0f}, Case{-5.0f, 1.0f},
                          Case{nan, 1.0f}, Case{60.0f, 0.0f}, Case{60.0f, -2.0f}, Case{60.0f, nan},
                          Case{60.0f, inf}}) {
        MatrixStack view(4);
        PlaneList planes;
        CVector3 position;
        buildPerspectivePlanes(view, c.fov, c.aspect, 1.0f, 10.0f, position, planes);
        for (const CVector4& p : planes)
            EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z) && std::isfinite(p.w))
                << "fov " << c.fov << " aspect " << c.aspect;
        EXPECT_TRUE(inside(planes, CVector3(0.0f, 0.0f, 5.0f))) << "fov " << c.fov << " aspect " << c.aspect;
    }
}

TEST(Planes, OrthographicVolumeIsTheRectangleBetweenNearAndFar)
{
    MatrixStack view(4);
    PlaneList planes;
    CVector3 position;
    const float rect[4] = {-2.0f, -1.0f, 2.0f, 1.0f};
    buildOrthoPlanes(view, rect, 1.0f, 10.0f, position, planes);
    ASSERT_EQ(planes.size(), 6u);
    EXPECT_TRUE(inside(planes, CVector3(1.9f, 0.9f, 9.0f)));
    EXPECT_FALSE(inside(planes, CVector3(2.1f, 0.0f, 5.0f)));
    EXPECT_FALSE(inside(planes, CVector3(0.0f, -1.1f, 5.0f)));
    EXPECT_FALSE(inside(planes, CVector3(0.0f, 0.0f, 10.5f)));
}
