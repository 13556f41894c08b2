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

// Checks the functions that build, transform and query lists of planes. A plane is a CVector4
// whose x, y, z is a normal pointing into the volume and whose w is the distance along it, so a
// point is in when the dot product is at least w; inside() asks this of the whole list and
// expectPlane() compares raw components. The builders fill a list, and those for view volumes also
// write the camera position. The last test passes such a list on to volumeCorners() and to the box
// classification, which must agree on plane order and direction.
bool inside(const PlaneList& planes, const CVector3& p)
{
    for (const CVector4& q : planes)
        if (q.x * p.x + q.y * p.y + q.z * p.z < q.w)
            return false;
    return true;
}

// Compares the components as they are, without normalising, so a plane scaled by some factor fails
// although it bounds the same half space.
void expectPlane(const CVector4& p, float a, float b, float c, float d)
{
    EXPECT_NEAR(p.x, a, 1e-6f);
    EXPECT_NEAR(p.y, b, 1e-6f);
    EXPECT_NEAR(p.z, c, 1e-6f);
    EXPECT_NEAR(p.w, d, 1e-6f);
}

} // namespace

// Each axis gives its minimum plane, then its maximum plane. The maximum is stored negated to keep
// the normal inward: x <= 1 becomes -x >= -1, hence (-1, 0, 0, -1).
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
    // The first normal becomes 4 long, so the plane is divided by 4 and its distance 2 becomes
    // 0.5. The second reaches 0.0004, below the limit; dividing by that would blow its distance up
    // to 2500.
    PlaneList planes = {CVector4(1.0f, 0.0f, 0.0f, 2.0f), CVector4(0.0001f, 0.0f, 0.0f, 1.0f)};
    transformPlanes(planes, scale);
    expectPlane(planes[0], 1, 0, 0, 0.5f);
    expectPlane(planes[1], 0.0004f, 0, 0, 1.0f); // left as it came out
}

TEST(Planes, PerspectiveVolumeOfNinetyDegreesHoldsPointsBetweenNearAndFar)
{
    MatrixStack view(4);
    PlaneList planes;
    // Starts away from the origin, so the check below proves that the call writes the position.
    CVector3 position(9.0f, 9.0f, 9.0f);
    buildPerspectivePlanes(view, 90.0f, 1.0f, 1.0f, 10.0f, position, planes);
    ASSERT_EQ(planes.size(), 6u);
    EXPECT_EQ(position, CVector3(0.0f, 0.0f, 0.0f));
    // The side at +x is z - x >= 0 divided by the root of 2. It passes through the eye, so its
    // distance is 0; the point (6, 0, 5) gives 5 - 6 and falls outside.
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
    // World z = 25 is 5 in front of the camera, and z = 5 is 15 behind it.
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
        // Finiteness needs its own check: a comparison with NaN is false, so inside() would accept
        // a point against NaN planes. The point on the axis then shows that the volume is still
        // usable, not merely finite.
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
    // The order is left, bottom, right, top. Unlike in the perspective volume, these limits hold
    // at any depth, so x = 1.9 is in at z = 9 and x = 2.1 is out at z = 5.
    const float rect[4] = {-2.0f, -1.0f, 2.0f, 1.0f};
    buildOrthoPlanes(view, rect, 1.0f, 10.0f, position, planes);
    ASSERT_EQ(planes.size(), 6u);
    EXPECT_TRUE(inside(planes, CVector3(1.9f, 0.9f, 9.0f)));
    EXPECT_FALSE(inside(planes, CVector3(2.1f, 0.0f, 5.0f)));
    EXPECT_FALSE(inside(planes, CVector3(0.0f, -1.1f, 5.0f)));
    EXPECT_FALSE(inside(planes, CVector3(0.0f, 0.0f, 10.5f)));
}

// The corners of a 90 degree volume from 1 to 10 along +z: (+-1, +-1, 1) and
// (+-10, +-10, 10). Boxes beside an edge of the volume lie outside none of
// its planes, so the plane test keeps them; all corners lie beyond one of
// their faces. Boxes the volume holds, crosses or touches stay in.
TEST(Planes, TheVolumesCornersFindBoxesBesideItsEdgesThatThePlanesKeep)
{
    MatrixStack view(4);
    PlaneList planes;
    CVector3 position;
    buildPerspectivePlanes(view, 90.0f, 1.0f, 1.0f, 10.0f, position, planes);
    CVector3 corners[8];
    ASSERT_TRUE(volumeCorners(planes, corners));
    for (const CVector3& c : corners) {
        // At 90 degrees the half width equals the depth, so a corner has |x| = |y| = z, with z
        // either 1 or 10.
        EXPECT_NEAR(std::fabs(c.x), c.z, 1e-4f);
        EXPECT_NEAR(std::fabs(c.y), c.z, 1e-4f);
        EXPECT_TRUE(std::fabs(c.z - 1.0f) < 1e-4f || std::fabs(c.z - 10.0f) < 1e-4f) << c.z;
    }
    struct Case {
        const char* what;
        CBox box;
        bool planesKeep, beside;
    };
    // In the first case the box corner at x = 10.5, z = 12 satisfies z - x >= 0 and the part at z
    // = 9 lies before the far plane, so no single plane rejects the box. The volume's corners
    // reach x = 10 at most, short of 10.5, which does.
    for (const Case& c : {
             Case{"beyond the far face, beside the right edge", CBox(10.5f, -1.0f, 9.0f, 20.0f, 1.0f, 12.0f), true, true},
             Case{"beyond the far face, above the top edge", CBox(-1.0f, 10.5f, 9.0f, 1.0f, 20.0f, 12.0f), true, true},
             Case{"behind the camera", CBox(-1.0f, -1.0f, -10.0f, 1.0f, 1.0f, -5.0f), false, true},
             Case{"across the right and bottom edge", CBox(5.0f, -12.0f, 5.0f, 12.0f, -5.0f, 9.0f), true, false},
             Case{"inside", CBox(-1.0f, -1.0f, 4.0f, 1.0f, 1.0f, 6.0f), true, false},
             Case{"across the right plane", CBox(4.0f, -1.0f, 4.0f, 8.0f, 1.0f, 6.0f), true, false},
             Case{"touching a far corner", CBox(10.0f, 10.0f, 10.0f, 12.0f, 12.0f, 12.0f), true, false},
             Case{"around the whole volume", CBox(-50.0f, -50.0f, -50.0f, 50.0f, 50.0f, 50.0f), true, false},
         }) {
        std::vector<CCullPlane> prepared;
        for (const CVector4& p : planes)
            prepared.emplace_back(p);
        // A result of 2 means that the box is outside one of the planes.
        EXPECT_EQ(classifyBoxAgainstPlanes(c.box, prepared.data(), int(prepared.size())) != 2, c.planesKeep)
            << c.what;
        EXPECT_EQ(pointsBesideBox(corners, c.box), c.beside) << c.what;
    }
    // The corners need all six planes; a list of five is refused.
    EXPECT_FALSE(volumeCorners(PlaneList(planes.begin(), planes.begin() + 5), corners));
    PlaneList parallel = planes;
    parallel[1] = parallel[3]; // a side parallel to the near and far faces: no corner
    EXPECT_FALSE(volumeCorners(parallel, corners));
}
