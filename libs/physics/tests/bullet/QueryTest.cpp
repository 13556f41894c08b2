// Free-space tests and the wake-up query of the Bullet world.
#include <cmath>
#include <memory>
#include <random>

#include "BulletFixture.h"

using namespace bullettest;

namespace {

// Any contact point at all, as a plain Bullet contact test reports it.
struct AnyContact : btCollisionWorld::ContactResultCallback {
    bool hit = false;
    btScalar addSingleResult(btManifoldPoint&, const btCollisionObjectWrapper*, int, int,
                             const btCollisionObjectWrapper*, int, int) override
    {
        hit = true;
        return 0;
    }
};

class RecordingContact : public IQelPHContact {
public:
    void impact(CQelPHBody*, int, CQelPHBody*, int, const CVector3*, int, float) override { ++impacts; }
    void landed(CQelPHBody*, const CVector3&) override {}
    int impacts = 0;
};

class BulletQueries : public BulletFixture {
protected:
    // A built world in which group 0 (the static bodies here) meets the
    // probes' groups 4 and 11.
    void buildWorld()
    {
        newWorld();
        world->setWorldBounds(CBox(-20, -20, -20, 20, 20, 20));
        world->setGroupsCollide(0, 4, true);
        world->setGroupsCollide(0, 11, true);
        world->forceRebuild();
    }

    // A freshly made rigid body of the shape at the pose, tested as the
    // probes are (group 16, mask 1).
    bool freshShapeIsFree(btCollisionShape* shape, const btTransform& pose)
    {
        btDefaultMotionState motion;
        btRigidBody probe(btRigidBody::btRigidBodyConstructionInfo(0, &motion, shape, btVector3(0, 0, 0)));
        probe.setWorldTransform(pose);
        AnyContact callback;
        callback.m_collisionFilterGroup = 16;
        callback.m_collisionFilterMask = 1;
        world->getDynamicsWorld()->contactTest(&probe, callback);
        return !callback.hit;
    }
};

btTransform eulerPose(const CVector3& centre, const CVector3& angles)
{
    btQuaternion q;
    q.setEuler(angles.y, angles.x, angles.z);
    return btTransform(q, btVector3(centre.x, centre.y, centre.z));
}

} // namespace

// The capsule and cylinder probes answer for the requested radius and full
// height: the same as a shape built at that size, everywhere near a wall.
TEST_F(BulletQueries, CapsuleAndCylinderProbesHaveTheRequestedSize)
{
    buildWorld();
    qel_refptr<CQelBulletBody> wall = boxBody({1, 8, 8}, {0, 0, 0}, QELPH_BODY_STATIC);
    std::mt19937 random(53);
    std::uniform_real_distribution<float> place(-4.0f, 4.0f), angle(-3.2f, 3.2f), size(0.2f, 2.0f);
    int capsuleHits = 0, cylinderHits = 0;
    for (int i = 0; i < 200; ++i) {
        const CVector3 centre(place(random), place(random), place(random));
        const CVector3 angles(angle(random), angle(random), angle(random));
        const float radius = size(random), height = 2.0f * size(random);
        SCOPED_TRACE(i);
        btCapsuleShapeZ capsule(radius, height);
        const bool capsuleFree = world->isFreeCapsule(centre, angles, radius, height, 1);
        EXPECT_EQ(capsuleFree, freshShapeIsFree(&capsule, eulerPose(centre, angles)));
        btCylinderShapeZ cylinder(btVector3(radius, radius, height * 0.5f));
        const bool cylinderFree = world->isFreeCylinder(centre, angles, radius, height, 1);
        EXPECT_EQ(cylinderFree, freshShapeIsFree(&cylinder, eulerPose(centre, angles)));
        capsuleHits += !capsuleFree;
        cylinderHits += !cylinderFree;
    }
    // The places are near enough for both answers to occur.
    EXPECT_GT(capsuleHits, 20);
    EXPECT_LT(capsuleHits, 180);
    EXPECT_GT(cylinderHits, 20);
    EXPECT_LT(cylinderHits, 180);
}

// Angles turn the probes as setEuler(yaw = y, pitch = x, roll = z): a thin
// bar along one axis reaches a small block only when turned onto its axis.
TEST_F(BulletQueries, AnglesTurnTheProbesAsEulerYawPitchRoll)
{
    buildWorld();
    qel_refptr<CQelBulletBody> block = boxBody({0.4f, 0.4f, 0.4f}, {0, 0, 0}, QELPH_BODY_STATIC);
    const float quarter = 1.5707964f;
    struct Case {
        CVector3 centre, size, angles;
        bool free;
    } cases[] = {
        // A bar along x beside the block on z, turned about y onto z.
        {{0, 0, 1.2f}, {3, 0.2f, 0.2f}, {0, 0, 0}, true},
        {{0, 0, 1.2f}, {3, 0.2f, 0.2f}, {0, quarter, 0}, false},
        // A bar along z above the block, pitched about x onto y.
        {{0, 1.2f, 0}, {0.2f, 0.2f, 3}, {0, 0, 0}, true},
        {{0, 1.2f, 0}, {0.2f, 0.2f, 3}, {quarter, 0, 0}, false},
        // A bar along x above the block, rolled about z onto y.
        {{0, 1.2f, 0}, {3, 0.2f, 0.2f}, {0, quarter, 0}, true},
        {{0, 1.2f, 0}, {3, 0.2f, 0.2f}, {0, 0, quarter}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.centre.x << c.centre.y << c.centre.z << " " << c.angles.x << " "
                                        << c.angles.y << " " << c.angles.z);
        EXPECT_EQ(world->isFreeBox(c.centre, c.angles, c.size, 1), c.free);
        // The cylinder probe lies along z like the bar of the second pair.
        if (c.size.z > 1) {
            EXPECT_EQ(world->isFreeCylinder(c.centre, c.angles, 0.1f, 3, 1), c.free);
        }
    }
}

// A body takes part only if its own row holds the probe's group bit and its
// group bit is in the caller's mask.
TEST_F(BulletQueries, GroupRowsAndMasksSelectTheBodies)
{
    for (bool rowHasProbeBit : {true, false}) {
        SCOPED_TRACE(rowHasProbeBit);
        newWorld();
        world->setGroupsCollide(0, 4, rowHasProbeBit);
        world->setGroupsCollide(0, 11, true);
        world->forceRebuild();
        qel_refptr<CQelBulletBody> body = boxBody({2, 2, 2}, {0, 0, 0}, QELPH_BODY_STATIC);
        EXPECT_EQ(world->isFreeSphere({0, 0, 0}, 0.5f, 1), !rowHasProbeBit);
        EXPECT_TRUE(world->isFreeSphere({0, 0, 0}, 0.5f, 0));
        // The box tests: its own box is ignored by the Ex form; mask 0 sees nothing.
        EXPECT_FALSE(world->isFreeBox({0, 0, 0}, {}, {2, 2, 2}, 1));
        EXPECT_TRUE(world->isFreeBoxEx(body.get(), {0, 0, 0}, {}, {2, 2, 2}, 1));
        EXPECT_TRUE(world->isFreeBox({0, 0, 0}, {}, {2, 2, 2}, 0));
        body = nullptr;
        world = nullptr;
    }
}

// The probe's contacts never go through the contact hook: an overlapped body
// that reports impacts and records contacts gets neither.
TEST_F(BulletQueries, QueriesRaiseNoImpactsAndNoRecords)
{
    buildWorld();
    RecordingContact contact;
    world->setContactCallback(&contact);
    world->setGroupsCollide(4, 4, true);
    world->setGroupsCollide(4, 11, true);
    qel_refptr<CQelBulletBody> sensor = boxBody({2, 2, 2}, {0, 0, 0}, QELPH_BODY_SENSOR | QELPH_BODY_IMPACTS, 4);
    qel_refptr<CQelBulletBody> body = boxBody({2, 2, 2}, {5, 0, 0}, QELPH_BODY_IMPACTS, 4);
    for (const CVector3& at : {CVector3(0, 0, 0), CVector3(5, 0, 0)}) {
        EXPECT_FALSE(world->isFreeSphere(at, 0.5f, 16));
        EXPECT_FALSE(world->isFreeBox(at, {}, {1, 1, 1}, 16));
        EXPECT_FALSE(world->isFreeCapsule(at, {}, 0.5f, 1, 16));
        world->wakeUp(at, {}, {1, 1, 1}, 16);
    }
    EXPECT_EQ(contact.impacts, 0);
    EXPECT_EQ(sensor->getContactCount(), 0);
    EXPECT_EQ(body->getContactCount(), 0);
}

// wakeUp wakes every touched body and pushes it away from the centre by one
// unit per second per reported contact point (times its linear factor); a
// body whose origin is the centre is woken but not pushed, and no NaN
// reaches Bullet.
TEST_F(BulletQueries, WakeUpPushesOncePerContactPoint)
{
    buildWorld();
    world->setGroupsCollide(1, 11, true);
    // Two boxes side by side: the probe below touches each at its own point.
    qel_refptr<CQelBulletBody> body = static_cast<CQelBulletBody*>(engine->createBody(world.get()));
    CQelBulletShape* pair = boxShape({1, 1, 1}, {-0.6f, 0, 0});
    pair->addBox()->setPosition({0.6f, 0, 0});
    body->setShape(pair);
    body->setCollisionMask(1);
    body->forceRebuild();
    btRigidBody* rigid = body->getRigidBody();
    ASSERT_FLOAT_EQ(rigid->getInvMass(), 0.5f);
    rigid->setActivationState(ISLAND_SLEEPING);

    // The probe box reaches into the body's bottom face from below.
    world->wakeUp({0, -1, 0}, {}, {3, 1.2f, 1}, 2);
    EXPECT_EQ(rigid->getActivationState(), ACTIVE_TAG);
    const btVector3 v = rigid->getLinearVelocity();
    EXPECT_FLOAT_EQ(v.x(), 0.0f);
    EXPECT_FLOAT_EQ(v.z(), 0.0f);
    const float pushes = v.y();
    EXPECT_GE(pushes, 1.0f);
    EXPECT_FLOAT_EQ(pushes, std::round(pushes));
    // Each reported point pushes: as many as a plain contact test reports.
    btBoxShape box(btVector3(1.5f, 0.6f, 0.5f));
    btDefaultMotionState motion;
    btRigidBody probe(btRigidBody::btRigidBodyConstructionInfo(0, &motion, &box, btVector3(0, 0, 0)));
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0, -1, 0)));
    struct Count : btCollisionWorld::ContactResultCallback {
        int n = 0;
        btScalar addSingleResult(btManifoldPoint&, const btCollisionObjectWrapper*, int, int,
                                 const btCollisionObjectWrapper*, int, int) override
        {
            ++n;
            return 0;
        }
    } count;
    count.m_collisionFilterGroup = 2048;
    count.m_collisionFilterMask = 2;
    world->getDynamicsWorld()->contactTest(&probe, count);
    EXPECT_EQ(pushes, float(count.n));
    EXPECT_GT(count.n, 1);

    // Centred on the body's origin: woken, velocity unchanged and finite.
    rigid->setLinearVelocity(btVector3(0, 0, 0));
    rigid->setActivationState(ISLAND_SLEEPING);
    world->wakeUp({0, 0, 0}, {}, {2, 2, 2}, 2);
    EXPECT_EQ(rigid->getActivationState(), ACTIVE_TAG);
    EXPECT_EQ(v3(rigid->getLinearVelocity()), CVector3(0, 0, 0));
    world->stepOnce();
    EXPECT_TRUE(std::isfinite(body->getPosition().y));

    // A linear factor scales the push.
    rigid->setLinearFactor(btVector3(1, 0, 1));
    rigid->setLinearVelocity(btVector3(0, 0, 0));
    body->setPosition({0, 0, 0});
    world->wakeUp({0, -1, 0}, {}, {3, 1.2f, 1}, 2);
    EXPECT_FLOAT_EQ(rigid->getLinearVelocity().y(), 0.0f);
}
