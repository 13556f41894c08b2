/*
 * Checks the ray and sphere meeting point first against hand-worked cases, then against Bullet's
 * ray test on random rays, and after that the steering force that avoids obstacles. The force
 * tests share a fixture in which every entity, the one under test included, is a member of one
 * sensed flock. Positions are given and forces read in the entity's own frame, converted to and
 * from the world by one mirror function. Expected forces are computed in the tests from obstacle
 * radius, detection length, weights and time to target, so a change to the force formula must be
 * repeated there.
 */
#include <gtest/gtest.h>

#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "entity/EntityInstance.h"
#include "math/Box.h"
#include "math/RayHit.h"
#include "math/Vector.h"
#include "sense/DefaultSenseReceiverUnit.h"
#include "steering/ObstacleAvoidance.h"
#include "support/FixedValue.h"
#include "support/RecordingNet.h"
#include "support/SteeringWorld.h"

using namespace QelGame;
using gametest::expectNear;
using gametest::FixedValue;

namespace {

// ------------------------------------------------------------ the meeting point

// Bullet's own ray test against a sphere shape: the distance along the unit
// direction to the first surface point, the exit from inside (cast back
// from beyond the sphere); negative when it reports no hit.
float bulletRayToSphere(const CVector3& o, const CVector3& d, const CVector3& c, float r)
{
    // The direction must have unit length, because the returned distance is a fraction of reach,
    // which is measured in the same units.
    btSphereShape shape(r);
    btCollisionObject object;
    object.setCollisionShape(&shape);
    btTransform at;
    at.setIdentity();
    at.setOrigin(btVector3(c.x, c.y, c.z));
    object.setWorldTransform(at);
    // Bullet reports no hit for a ray that starts inside a convex shape, so an inside origin needs
    // the ray reversed to find its exit.
    const bool inside = (o - c).length() < r;
    // No surface point is farther from the origin than the centre distance plus r. The extra 1
    // therefore puts the far end outside the sphere in either case.
    const float reach = (o - c).length() + r + 1;
    const btVector3 near(o.x, o.y, o.z);
    const btVector3 far = near + btVector3(d.x, d.y, d.z) * reach;
    const btVector3 from = inside ? far : near;
    const btVector3 to = inside ? near : far;
    btCollisionWorld::ClosestRayResultCallback result(from, to);
    btTransform a, b;
    a.setIdentity();
    a.setOrigin(from);
    b.setIdentity();
    b.setOrigin(to);
    btCollisionWorld::rayTestSingle(a, b, &object, &shape, at, result);
    if (!result.hasHit())
        return -1;
    const float f = result.m_closestHitFraction;
    // A reversed cast measures its fraction from the far end, so it is turned round. With the
    // centre at (0, 0.6, 0.2), r = 1 and a ray along +z from the origin, reach is about 2.63 and f
    // about 0.62, which gives the exit at 1.0.
    return inside ? reach * (1 - f) : reach * f;
}

TEST(IntersectRaySphere, ExactCases)
{
    const struct {
        const char* what;
        CVector3 origin;
        CVector3 direction;
        CVector3 centre;
        float radius;
        bool meets;
        // Distances follow from the half chord: a ray passing 0.6 from the centre of a unit sphere
        // has sqrt(1 - 0.36) = 0.8 on either side. Off the axis that gives 5 - 0.8 = 4.2, and from
        // inside 0.2 + 0.8 = 1.0. Touching counts as meeting.
        float distance;
    } cases[] = {
        {"ahead", {0, 0, 0}, {0, 0, 1}, {0, 0, 5}, 1, true, 4},
        {"ahead, off the axis", {0, 0, 0}, {0, 0, 1}, {0.6f, 0, 5}, 1, true, 4.2f},
        {"touching", {0, 0, 0}, {0, 0, 1}, {1, 0, 5}, 1, true, 5},
        {"beside", {0, 0, 0}, {0, 0, 1}, {1.01f, 0, 5}, 1, false, 0},
        {"behind", {0, 0, 0}, {0, 0, 1}, {0, 0, -5}, 1, false, 0},
        {"inside: the exit", {0, 0, 0}, {0, 0, 1}, {0, 0.6f, 0.2f}, 1, true, 1.0f},
        {"on the surface, leaving", {0, 0, 0}, {0, 0, 1}, {0, 0, -1}, 1, true, 0},
        {"on the surface, entering", {0, 0, 0}, {1, 0, 0}, {1, 0, 0}, 1, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // No expected distance is near -7, so a reported meeting that leaves t unwritten fails.
        // For a miss, t and hit are not checked.
        float t = -7;
        CVector3 hit;
        ASSERT_EQ(intersectRaySphere(c.origin, c.direction, c.centre, c.radius, t, hit), c.meets);
        if (!c.meets)
            continue;
        EXPECT_NEAR(t, c.distance, 1e-5);
        expectNear(hit, c.origin + c.direction * c.distance, 1e-5f);
    }
}

TEST(IntersectRaySphere, AgreesWithBulletOutsideAndInside)
{
    // The fixed seed repeats the same samples on each run, so a failing index from the trace can
    // be run again.
    std::mt19937 draw(20261220);
    std::uniform_real_distribution<float> coordinate(-5, 5), unit(-1, 1), size(0.2f, 3);
    int hitsOutside = 0, hitsInside = 0, misses = 0;
    for (int i = 0; i < 400; ++i) {
        SCOPED_TRACE(i);
        const CVector3 centre(coordinate(draw), coordinate(draw), coordinate(draw));
        const float radius = size(draw);
        // Half the origins inside, aimed anywhere; the others outside, aimed
        // near the sphere so that most meet it.
        const bool inside = i % 2 == 1;
        CVector3 origin, direction;
        if (inside) {
            // The offset is at most 0.55 * sqrt(3), about 0.95 of the radius, even in a corner of
            // the cube, so the origin stays inside the sphere.
            origin = centre + CVector3(unit(draw), unit(draw), unit(draw)) * (radius * 0.55f);
            direction = CVector3(unit(draw), unit(draw), unit(draw));
        } else {
            origin = CVector3(coordinate(draw), coordinate(draw), coordinate(draw)) * 3;
            // The aim point may lie up to 1.3 radii from the centre on each axis, so some of these
            // rays miss.
            direction = centre + CVector3(unit(draw), unit(draw), unit(draw)) * (radius * 1.3f) - origin;
        }
        // A direction this short is dropped, since rounding would dominate it once normalized.
        if (direction.normalize() < 0.01f)
            continue;
        // Grazing rays are where a ray test's tolerance decides: left out.
        const CVector3 e = origin - centre;
        const float m = e.dotProduct(direction);
        // By Pythagoras the root is the distance of the centre from the ray's line. The max keeps
        // rounding from passing a negative number to the root when the line runs through the
        // centre.
        const float gap = std::sqrt(std::max(0.0f, e.dotProduct(e) - m * m)) - radius;
        if (std::fabs(gap) < 0.05f * radius)
            continue;

        float t = -1;
        CVector3 hit;
        const bool meets = intersectRaySphere(origin, direction, centre, radius, t, hit);
        const float reference = bulletRayToSphere(origin, direction, centre, radius);
        ASSERT_EQ(meets, reference >= 0) << "Bullet " << reference;
        if (!meets) {
            ++misses;
            continue;
        }
        (inside ? hitsInside : hitsOutside)++;
        // Bullet's convex cast stops within its own tolerance of the surface.
        EXPECT_NEAR(t, reference, 0.02f);
        // Ours lies on the surface.
        EXPECT_NEAR((hit - centre).length(), radius, 2e-5f * (1 + e.length()));
        expectNear(hit, origin + direction * t, 1e-5f * (1 + t));
    }
    // The skips above could quietly empty the loop; these minimums, out of 200 draws of each sort,
    // make sure each outcome was really compared.
    EXPECT_GT(hitsOutside, 50);
    EXPECT_GT(hitsInside, 150);
    EXPECT_GT(misses, 5);
}

// ------------------------------------------------------------ avoidance

// The entity under test at the origin, radius 0.5, turned half round about
// y (its +z is the world's -z; toGroup of its world object turns points the
// same way), sensing its flock; obstacles of radius 1 by default.
struct ObstacleAvoidanceTest : ::testing::Test, gametest::SteeringWorld {
    // The half turn keeps world and own frame apart: a force returned in the wrong frame has the
    // wrong sign in x and z.
    ObstacleAvoidanceTest()
    {
        addFlock();
        avoid = add<ObstacleAvoidanceModul>(u"avoid");
        avoid->setSenseUnit(flock);
        avoid->setTimeToTarget(&time);
        self = spawnFlockMember(CVector3(0, 0, 0));
        bodyOf(self)->box = CBox(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f);
        bodyOf(self)->rotation.angles = CVector3(0, 180, 0);
    }
    // An obstacle at the point of the entity's own frame.
    EntityInstance* obstacle(const CVector3& local, float radius = 1)
    {
        EntityInstance* e = spawnFlockMember(toWorld(local));
        bodyOf(e)->box = CBox(-radius, -radius, -radius, radius, radius, radius);
        return e;
    }
    // A half turn about y is its own inverse, so the same function also takes world vectors back
    // to the entity's frame.
    static CVector3 toWorld(const CVector3& local) { return CVector3(-local.x, local.y, -local.z); }
    // The force in the entity's own frame.
    CVector3 localForce()
    {
        // The value is read after think, so it reflects the positions and settings of this moment;
        // call this again after changing them.
        avoid->think(self, 0.1);
        return toWorld(avoid->getValue(self));
    }
    ObstacleAvoidanceModul* avoid;
    FixedValue<float> time{2};
    EntityInstance* self;
};

TEST_F(ObstacleAvoidanceTest, NothingAheadGivesNoForce)
{
    expectNear(localForce(), CVector3(0, 0, 0));
    EntityInstance* other = obstacle(CVector3(0, 0, -2));
    // Both spawned members are sensed, the entity itself included. The zero force before the
    // obstacle was added thus shows that it does not avoid itself, and the zeros below do not come
    // from an empty sense.
    ASSERT_EQ(flock->getSensedEntities(self).size(), 2u);
    const struct {
        const char* what;
        CVector3 local;
        bool flat;
    } cases[] = {
        {"behind", {0, 0, -2}, true},
        {"beside beyond the widened radius", {1.6f, 0, 3}, true},
        {"above, not flat", {0, 1.6f, 3}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        bodyOf(other)->position = toWorld(c.local);
        avoid->setFlat(c.flat);
        expectNear(localForce(), CVector3(0, 0, 0));
    }
}

TEST_F(ObstacleAvoidanceTest, AnObstacleAheadPushesSidewaysAndBrakes)
{
    EntityInstance* other = obstacle(CVector3(0, 0, 3));
    FixedValue<float> minLength{2}, maxLength{6}, maxSpeed{10}, brake{0.5f}, lateral{1};
    avoid->setMinLength(&minLength);
    avoid->setMaxLength(&maxLength);
    avoid->setMaxSpeed(&maxSpeed);
    avoid->setBrakeWeight(&brake);
    avoid->setLateralWeight(&lateral);
    const struct {
        const char* what;
        CVector3 local;
        CVector3 velocity;
        float maxSpeed;
        bool flat;
        float lateral;
        float boxLength;
    } cases[] = {
        {"at rest, inside the detection length", {0, 0, 1.5f}, {0, 0, 0}, 10, true, 1, 2},
        {"moving: the length grows with the speed", {0, 0, 3}, {3, 0, 4}, 10, true, 1, 4},
        {"beyond the length it still counts", {0, 0, 3}, {0, 0, 0}, 10, true, 1, 2},
        {"far beyond: the sideways push vanishes", {0, 0, 9}, {0, 0, 0}, 10, true, 1, 2},
        {"MaxSpeed 0: the length stays MinLength", {0, 0, 3}, {3, 0, 4}, 0, true, 1, 2},
        {"off the axis, flat: the height is left out", {0.8f, 1.0f, 2}, {0, 0, 0}, 10, true, 2, 2},
        {"off the axis in height, not flat", {0.4f, -0.8f, 2}, {0, 0, 0}, 10, false, 1, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        bodyOf(other)->position = toWorld(c.local);
        bodyOf(self)->velocity = c.velocity;
        maxSpeed.value = c.maxSpeed;
        lateral.value = c.lateral;
        avoid->setFlat(c.flat);
        const CVector3 p(c.local.x, c.flat ? 0 : c.local.y, c.local.z);
        const float m = (c.boxLength - p.z) / c.boxLength;
        // The clamp keeps a distant obstacle from pulling the entity sideways. At z = 9 with
        // length 2, m is -3.5 and k would be -2.5; it becomes 0 and the braking part, 0.5 * (1 -
        // 9) / 2 = -2, remains.
        const float k = std::max(c.lateral * m + 1, 0.0f);
        // The leading 1 is the obstacle's own radius, not the widened 1.5, and the division by 2
        // is the time to target.
        const CVector3 expected((1 - p.x) * k / 2, (1 - p.y) * k / 2, 0.5f * (1 - p.z) / 2);
        expectNear(localForce(), expected, 1e-5f);
    }
    // Straight ahead with Flat on: f.x = f.y = Ro k.
    bodyOf(other)->position = toWorld(CVector3(0, 0, 1.5f));
    bodyOf(self)->velocity = CVector3(0, 0, 0);
    avoid->setFlat(true);
    lateral.value = 1;
    const CVector3 f = localForce();
    EXPECT_FLOAT_EQ(f.x, f.y);
    EXPECT_FLOAT_EQ(f.x, 1.25f / 2);
    EXPECT_LT(localForce().z, 0) << "brakes once the obstacle is farther than its radius";
}

TEST_F(ObstacleAvoidanceTest, TheNearestMeetingPointWins)
{
    FixedValue<float> length{10};
    avoid->setMinLength(&length);
    avoid->setMaxLength(&length);
    // A large one whose sphere is met first although its centre is farther.
    obstacle(CVector3(0, 0, 4), 0.5f);
    // The widened small spheres are met at 4 - 1 = 3 and 2.5 - 0.75 = 1.75, both later than this
    // one, though both centres are nearer.
    obstacle(CVector3(0.3f, 0, 5), 3);
    obstacle(CVector3(0, 0, 2.5f), 0.25f);
    // The large one: p = (0.3, 0, 5), R = 3.5, met at about 1.51.
    const float k = (10 - 5.0f) / 10 + 1;
    // Neither weight is set in this test, so the expected value also pins the defaults: 1 sideways
    // and 0.2 for braking.
    expectNear(localForce(), CVector3((3 - 0.3f) * k / 2, 3 * k / 2, 0.2f * (3 - 5) / 2), 1e-5f);
}

TEST_F(ObstacleAvoidanceTest, WithoutSenseUnitOrTimeToTargetTheForceIsZero)
{
    obstacle(CVector3(0, 0, 0.5f));
    // A force must exist first, otherwise the zeros below would prove nothing.
    ASSERT_NE(localForce().length(), 0);
    avoid->setSenseUnit(nullptr);
    expectNear(localForce(), CVector3(0, 0, 0));
    // The sense unit is put back so that the zero time alone accounts for the last result; the
    // force is otherwise divided by that time.
    avoid->setSenseUnit(flock);
    time.value = 0;
    expectNear(localForce(), CVector3(0, 0, 0));
}

} // namespace
