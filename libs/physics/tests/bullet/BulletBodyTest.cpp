// Bullet bodies: the kinds a rebuild makes, collision groups, the motion
// state both ways, forces, velocities, conversions and the propulsion record.
#include <cmath>

#include "BulletFixture.h"
#include "control/Controller.h"

using namespace bullettest;

namespace {

// Builds bodies in a fixture world and compares what the engine's own getters say with what the
// btRigidBody behind them holds. The tests make a world, build it, then create a body, set its
// shape, flags and group, and rebuild it, since the rigid body appears with that rebuild. Later
// setters act on the live rigid body, and the tests read their effect back at once or after world
// steps. The receiver at the top records the transforms that the world reports while stepping.
class RecordingMoved : public IQelPHBodyMoved {
public:
    void bodyMoved(CQelPHBody* body, const CMatrix& transform) override
    {
        // Counting matters because matchesGetTransform starts true: without a check on calls, a
        // receiver that was never called would look like a success.
        ++calls;
        last = transform;
        CMatrix now;
        body->getTransform(&now);
        // The flag is combined with its old value, so one element off by 1e-6 or more in one call
        // stays visible after later calls that match.
        for (int i = 0; i < 16; ++i)
            matchesGetTransform = matchesGetTransform && std::fabs(now.m[i] - transform.m[i]) < 1e-6f;
    }
    int calls = 0;
    bool matchesGetTransform = true;
    CMatrix last;
};

} // namespace

using BulletBodies = BulletFixture;

TEST_F(BulletBodies, StaticBodyKind)
{
    newWorld()->forceRebuild();
    // Own mass and static: static wins.
    for (int32_t flags : {int32_t{QELPH_BODY_STATIC}, int32_t{QELPH_BODY_STATIC | QELPH_BODY_OWN_MASS}}) {
        SCOPED_TRACE(flags);
        auto* body = static_cast<CQelBulletBody*>(engine->createBody(world.get()));
        // createBody hands out a plain pointer; the refptr holds the body for this pass and lets
        // it go before the next one.
        qel_refptr<CQelBulletBody> hold = body;
        CQelBulletShape* shape = boxShape({1, 2, 4});
        body->setShape(shape);
        body->setOwnMass(5);
        body->setFlags(flags);
        body->forceRebuild();
        btRigidBody* rigid = body->getRigidBody();
        ASSERT_NE(rigid, nullptr);
        // Bullet stores the inverse mass, and 0 means immovable. Had the own mass of 5 won, this
        // would read 0.2.
        EXPECT_EQ(rigid->getInvMass(), 0.0f);
        EXPECT_EQ(v3(rigid->getLocalInertia()), CVector3(0, 0, 0));
        EXPECT_EQ(body->getMass(), 0.0f);
        EXPECT_EQ(body->getCurrentList(), 2);
        // Smallest volume radius of a (1, 2, 4) box: 0.5.
        EXPECT_FLOAT_EQ(rigid->getCcdMotionThreshold(), 0.25f);
        // The swept sphere has to fit inside the box, and 0.2 is below the 0.5 from the centre to
        // the nearest face.
        EXPECT_FLOAT_EQ(rigid->getCcdSweptSphereRadius(), 0.2f);
        // This box was given no material, so these are the values a body gets without one.
        // DynamicBodyKinds sets a material and reads others.
        EXPECT_FLOAT_EQ(rigid->getFriction(), 0.5f);
        EXPECT_FLOAT_EQ(rigid->getRestitution(), 0.2f);
    }
}

TEST_F(BulletBodies, DynamicBodyKinds)
{
    newWorld()->forceRebuild();
    // Friction is read back as the first value and restitution as the third. All values differ, so
    // a mixed-up order would show.
    qel_refptr<CQelPHMaterial> rubber = new CQelPHMaterial(0.9f, 0.8f, 0.7f, 1.0f, 3);
    auto* body = static_cast<CQelBulletBody*>(engine->createBody(world.get()));
    qel_refptr<CQelBulletBody> hold = body;
    CQelBulletShape* shape = boxShape({1, 1, 2});
    shape->getGeom(0)->setMaterial(rubber.get());
    body->setShape(shape);
    body->setFlags(QELPH_BODY_IMPACTS | QELPH_BODY_NO_ROTATION);
    body->forceRebuild();
    btRigidBody* rigid = body->getRigidBody();
    // Without the own-mass flag the mass comes from the shape: a box of 1 × 1 × 2 gives 2.
    EXPECT_FLOAT_EQ(1 / rigid->getInvMass(), 2.0f);
    EXPECT_EQ(body->getCurrentList(), 1);
    EXPECT_FLOAT_EQ(rigid->getLinearDamping(), 0.2f);
    EXPECT_FLOAT_EQ(rigid->getAngularDamping(), 0.5f);
    EXPECT_FLOAT_EQ(rigid->getFriction(), 0.9f);
    EXPECT_FLOAT_EQ(rigid->getRestitution(), 0.7f);
    // Bullet calls its contact-added callback only for contacts in which one of the objects
    // carries this flag.
    EXPECT_TRUE(rigid->getCollisionFlags() & btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
    EXPECT_TRUE(body->reportsImpacts());
    // Bullet scales angular effects by this factor, so zero on all three axes keeps torques and
    // contacts from turning the body.
    EXPECT_EQ(v3(rigid->getAngularFactor()), CVector3(0, 0, 0));
    EXPECT_EQ(rigid->getUserPointer(), body);
    // The body is itself the motion state. The cast is needed because the address of that base can
    // differ from the body's own.
    EXPECT_EQ(rigid->getMotionState(), static_cast<btMotionState*>(body));

    // Own mass replaces the shape's.
    body->setFlags(QELPH_BODY_OWN_MASS);
    body->setOwnMass(9);
    body->forceRebuild();
    // Fetched again from the body: the pointer in rigid belongs to the previous build and must not
    // be used after the rebuild.
    EXPECT_FLOAT_EQ(1 / body->getRigidBody()->getInvMass(), 9.0f);
    // The second build replaced the first rigid body: the world holds one.
    EXPECT_EQ(world->getDynamicsWorld()->getNumCollisionObjects(), 7);
}

TEST_F(BulletBodies, SensorKind)
{
    newWorld()->forceRebuild();
    qel_refptr<CQelBulletBody> sensor = boxBody({1, 1, 1}, {1, 2, 3}, QELPH_BODY_SENSOR);
    btRigidBody* rigid = sensor->getRigidBody();
    EXPECT_EQ(rigid->getInvMass(), 0.0f);
    EXPECT_EQ(rigid->getMotionState(), nullptr);
    // Comparing with 12 demands both bits, 4 and 8; a plain truth test would pass with one of
    // them.
    EXPECT_EQ(rigid->getCollisionFlags() & 12, 12);
    EXPECT_TRUE(sensor->recordsContacts());
    EXPECT_EQ(sensor->getCurrentList(), 4);
    // Without a motion state it starts at the origin and follows setPosition.
    EXPECT_EQ(sensor->getPosition(), CVector3(0, 0, 0));
    sensor->setPosition({1, 2, 3});
    EXPECT_EQ(sensor->getPosition(), CVector3(1, 2, 3));

    // An ordinary body starts where it was placed (Bullet asks the motion state).
    qel_refptr<CQelBulletBody> body = boxBody({1, 1, 1}, {1, 2, 3});
    EXPECT_EQ(body->getPosition(), CVector3(1, 2, 3));
}

TEST_F(BulletBodies, CollisionGroupsAreCutTo16Bits)
{
    newWorld();
    world->setGroupsCollide(3, 5, true);
    world->setGroupsCollide(3, 20, true);
    world->forceRebuild();
    struct Case {
        int group;
        int bit;
        int mask;
    };
    // Group g becomes bit 1 << g, cut to 16 bits. Group 3 gives 8, and its mask keeps 1 << 5 but
    // loses 1 << 20. Group 20 has no bit left for itself, yet its mask still holds 1 << 3. Group 0
    // collides with itself without having been told to.
    for (const Case c : {Case{0, 1, 1}, Case{3, 8, 1 << 5}, Case{16, 0, 0}, Case{20, 0, 1 << 3}}) {
        SCOPED_TRACE(c.group);
        qel_refptr<CQelBulletBody> body = boxBody({1, 1, 1}, {0, 0, 0}, 0, c.group);
        // The proxy holds the values Bullet filters with, and it exists only while the rigid body
        // is in the dynamics world.
        const btBroadphaseProxy* proxy = body->getRigidBody()->getBroadphaseHandle();
        EXPECT_EQ(proxy->m_collisionFilterGroup, c.bit);
        EXPECT_EQ(proxy->m_collisionFilterMask, c.mask);
    }
    // A group set on a built body re-enters Bullet at once.
    qel_refptr<CQelBulletBody> body = boxBody({1, 1, 1}, {0, 0, 0});
    // Bullet takes group and mask when a body is added, so a new group has no effect until the
    // body is added again. No forceRebuild is called here.
    body->setCollisionMask(3);
    EXPECT_EQ(body->getRigidBody()->getBroadphaseHandle()->m_collisionFilterGroup, 8);
    EXPECT_TRUE(body->getRigidBody()->isInWorld());
}

TEST_F(BulletBodies, ForcesAndVelocities)
{
    newWorld(false);
    // No step runs in this test, so applied forces pile up in Bullet until clearForces, and
    // velocities change only through the setters.
    world->setGravity({0, 0, 0});
    world->forceRebuild();
    qel_refptr<CQelBulletBody> body = boxBody({1, 1, 1}, {0, 0, 0});
    btRigidBody* rigid = body->getRigidBody();

    body->applyCentralForce({1, 2, 3});
    // getForce does not mirror Bullet's accumulator: it stays zero while the rigid body holds (1,
    // 2, 3).
    EXPECT_EQ(body->getForce(), CVector3(0, 0, 0));
    EXPECT_EQ(body->getTorque(), CVector3(0, 0, 0));
    EXPECT_EQ(v3(rigid->getTotalForce()), CVector3(1, 2, 3));

    // A force on the centre's line adds no torque; one unit to the side adds
    // r × f in world axes, also when the body is rotated.
    rigid->clearForces();
    body->applyForceAtPoint({0, 0, 5}, {0, 0, 2});
    EXPECT_EQ(v3(rigid->getTotalTorque()), CVector3(0, 0, 0));
    body->setRotation(CVector4(0, std::sin(0.4f), 0, std::cos(0.4f)));
    // r × f = (1, 0, 0) × (0, 0, 5) = (0, -5, 0). Turning only the offset with the body, by 0.8
    // radians, would give about -3.48 instead. The call before added no torque, so nothing needs
    // clearing in between.
    body->applyForceAtPoint({0, 0, 5}, {1, 0, 0});
    EXPECT_EQ(v3(rigid->getTotalTorque()), CVector3(0, -5, 0));

    body->setAngularVelocity({0, 1, 0});
    EXPECT_EQ(body->getAngularVelocity(), CVector3(0, 1, 0));
    // The linear velocity is still zero, so this is ω × r = (0, 1, 0) × (1, 0, 0) = (0, 0, -1).
    const CVector3 v = body->getWorldPointVelocity({1, 0, 0});
    EXPECT_NEAR(v.x, 0, 1e-6);
    EXPECT_NEAR(v.z, -1, 1e-6);
    // Both calls agree for the same argument although the body is turned, so getPointVelocity does
    // not rotate its point first.
    EXPECT_EQ(body->getPointVelocity({1, 0, 0}), v);
    qel_refptr<CQelBulletBody> ground = boxBody({1, 1, 1}, {0, -3, 0}, QELPH_BODY_STATIC);
    EXPECT_EQ(ground->getWorldPointVelocity({1, -3, 0}), CVector3(0, 0, 0));

    // Setting the angular velocity of a sleeping body does not wake it.
    rigid->setActivationState(ISLAND_SLEEPING);
    EXPECT_TRUE(body->isSleeping());
    body->setAngularVelocity({0, 2, 0});
    EXPECT_TRUE(body->isSleeping());
    body->applyCentralForce({0, 1, 0});
    EXPECT_FALSE(body->isSleeping());
}

TEST_F(BulletBodies, PointAndFrameConversions)
{
    newWorld(false)->forceRebuild();
    qel_refptr<CQelBulletBody> body = boxBody({1, 1, 1}, {1, 2, 3});
    // A quarter turn about y: local x points to world -z.
    const float h = std::sqrt(0.5f);
    // A quaternion holds half the angle: sin 45° and cos 45° are both √0.5.
    body->setRotation(CVector4(0, h, 0, h));
    // The turn takes (1, 0, 0) to (0, 0, -1); adding the position (1, 2, 3) gives (1, 2, 2).
    const CVector3 p = body->localToWorldPoint({1, 0, 0});
    EXPECT_NEAR(p.x, 1, 1e-6);
    EXPECT_NEAR(p.z, 2, 1e-6);
    // A vector is turned but not moved, so the position must not show up in the result.
    const CVector3 d = body->localToWorldVector({1, 0, 0});
    EXPECT_NEAR(d.z, -1, 1e-6);
    EXPECT_EQ(body->localToWorldVector2({1, 0, 0}), d);
    const CVector3 back = body->worldToLocalPoint(p);
    EXPECT_NEAR(back.x, 1, 1e-6);
    EXPECT_NEAR(back.y, 0, 1e-6);
    EXPECT_NEAR(body->worldToLocalVector(d).x, 1, 1e-6);
    const CVector4 q = body->getRotation();
    EXPECT_NEAR(q.y, h, 1e-6);
    EXPECT_NEAR(q.w, h, 1e-6);
    CMatrix m;
    body->getTransform(&m);
    // The matrix is stored row by row, with the translation at the end of the first three rows.
    EXPECT_FLOAT_EQ(m.m[3], 1);
    EXPECT_FLOAT_EQ(m.m[7], 2);
    EXPECT_FLOAT_EQ(m.m[11], 3);
    EXPECT_NEAR(m.m[8], -1, 1e-6);  // row z, column x: local x goes to -z
}

TEST_F(BulletBodies, MotionStateReportsThroughTheReceiver)
{
    // The world is a fixture member and outlives this local receiver, so the pointer has to be
    // taken back before the test returns.
    RecordingMoved moved;
    newWorld()->setBodyMovedCallback(&moved);
    world->forceRebuild();
    qel_refptr<CQelBulletBody> body = boxBody({1, 1, 1}, {0, 3, 0});
    // The spin makes the rotation part of the reported transform change too, not just the height.
    body->setAngularVelocity({0.3f, 1, 0});
    world->think(0.1);
    EXPECT_GT(moved.calls, 0);
    EXPECT_TRUE(moved.matchesGetTransform);
    EXPECT_LT(moved.last.m[7], 3.0f);

    // Without a receiver the call is skipped.
    world->setBodyMovedCallback(nullptr);
    world->think(0.1);
}

TEST_F(BulletBodies, PropulsionRecordMovesBetweenLists)
{
    newWorld()->forceRebuild();
    qel_refptr<CQelBulletBody> body = boxBody({1, 1, 1}, {0, 0, 0});
    SQelPHMassInfo record;
    record.kind = 1;
    record.speed = 2;
    body->setMassInfo(record);
    EXPECT_EQ(body->getCurrentList(), 4);
    // An equal record changes nothing, not even a list chosen meanwhile.
    body->moveToList(2);
    body->setMassInfo(record);
    EXPECT_EQ(body->getCurrentList(), 2);
    // A changed speed is stored, but with the kind still 1 the body stays in list 2.
    record.speed = 3;
    body->setMassInfo(record);
    EXPECT_EQ(body->getCurrentList(), 2);
    EXPECT_EQ(body->getMassInfo()->speed, 3.0f);
    record.kind = 0;
    body->setMassInfo(record);
    EXPECT_EQ(body->getCurrentList(), 1);
}

TEST_F(BulletBodies, ControllerKeepsABuiltBodyInListFour)
{
    newWorld()->forceRebuild();
    qel_refptr<CQelBulletBody> body = boxBody({1, 1, 1}, {0, 0, 0});
    qel_refptr<CQelPHPhysicControllerPositionControl> control = new CQelPHPhysicControllerPositionControl(50);
    body->setController(control.get());
    EXPECT_EQ(body->getCurrentList(), 4);
    // A rebuild puts a plain dynamic body in list 1. With a controller it stays in 4, and
    // getBuiltList remembers the 1 to which removing the controller returns it.
    body->forceRebuild();
    EXPECT_EQ(body->getCurrentList(), 4);
    EXPECT_EQ(body->getBuiltList(), 1);
    // The controller holds the body at its target against gravity.
    control->setTarget({0, 1, 0});
    for (int i = 0; i < 40; ++i)
        world->think(0.1);
    EXPECT_NEAR(body->getPosition().y, 1.0f, 0.1f);
    body->setController(nullptr);
    EXPECT_EQ(body->getCurrentList(), 1);
}

TEST_F(BulletBodies, BodyWithoutGeometryStaysOutOfBullet)
{
    newWorld()->forceRebuild();
    auto* body = static_cast<CQelBulletBody*>(engine->createBody(world.get()));
    qel_refptr<CQelBulletBody> hold = body;
    body->setShape(engine->createShape(nullptr));
    body->setPosition({4, 5, 6});
    body->forceRebuild();
    EXPECT_EQ(body->getRigidBody(), nullptr);
    // With no rigid body to ask, the position must come from what the body itself stored.
    EXPECT_EQ(body->getPosition(), CVector3(4, 5, 6));
    EXPECT_EQ(world->getDynamicsWorld()->getNumCollisionObjects(), 6);
    world->think(0.1);
}
