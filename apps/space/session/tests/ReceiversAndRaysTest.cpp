// The physics receivers against a real Bullet world (sensors, contacts and
// their thresholds, body moves of jointed entities, entities destroyed while
// their reports are delivered), the free-space tests and the rays of the
// world interface against scenes built here.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/LogCapture.h"
#include "mirror/LocalEntityMove.h"
#include "mirror/LocalJoint.h"
#include "support/ManagerFixture.h"

using namespace QelGame;
using scenetest::TestBall;

namespace {

// Feeds the receivers and the ray queries of a manager and reads the outcome from recording
// doubles or result structs. ReceiversTest creates a physics world in a cube of 100 units; its
// tests place boxes, let steps() advance the simulation and then compare the counters the
// callbacks left, or call a receiver directly with chosen bodies. The recorders are locals of a
// test and the entity is handed their address, so the test reads them without going through the
// entity. RayTest asks for no physics world and throws its rays at balls placed in the scene
// graph.
struct ReceiversTest : ::testing::Test, sessiontest::ManagerFixture {
    ReceiversTest() { manager->createPhysicsWorld(CBox(-50, -50, -50, 50, 50, 50)); }

    // One call per sixtieth of a second matches the world's fixed step, so steps(90) simulates a
    // second and a half. Sensor and contact callbacks run inside these calls, which is why the
    // tests read their counters only afterwards.
    void steps(int n)
    {
        for (int i = 0; i < n; ++i)
            manager->thinkPhysicEngine(1.0 / 60);
    }
};

// Counting the questions apart from the enters and exits lets a test tell a refused entity from
// one the sensor was never asked about.
struct RecordingSensor : NetSensorModul {
    CQelString getClassName() override { return CQelString(u"RecordingSensor"); }
    bool wantEntity(NetEntity*) override
    {
        ++asked;
        return want;
    }
    void enterObject(NetEntity* e) override
    {
        ++enters;
        // Destroys an entity, possibly the one that owns this sensor, from inside the callback.
        // The module belongs to the test and not to the entity, so it can still clear the pointer
        // afterwards, and a later enter destroys nothing.
        if (destroyOnEnter)
            destroyOnEnter->Destroy();
        destroyOnEnter = nullptr;
    }
    void exitObject(NetEntity*) override { ++exits; }
    void objectInEntity(NetEntity*) override {}
    bool want = true;
    int asked = 0;
    int enters = 0;
    int exits = 0;
    NetEntity* destroyOnEnter = nullptr;
};

// Separates the two kinds of report: a contact between two bodies raises contacts, a single-body
// report raises points.
struct RecordingResponse : NetCollisionResponse {
    CQelString getClassName() override { return CQelString(u"RecordingResponse"); }
    void onBodyContact(NetEntity* self, NetEntity* other, const CVector3*, int32_t, double step) override
    {
        ++contacts;
        lastOther = other;
        steps.push_back(step);
        // The flag is cleared before Destroy, so a further contact reported for the same entity,
        // even during that call, does not destroy it twice.
        if (destroySelf) {
            destroySelf = false;
            self->Destroy();
        }
    }
    void onContactPoint(NetEntity*, const CVector3* velocity) override
    {
        ++points;
        // Copied by value, because the pointer is only known to be valid during the call.
        lastVelocity = *velocity;
    }
    int contacts = 0;
    int points = 0;
    NetEntity* lastOther = nullptr;
    CVector3 lastVelocity;
    std::vector<double> steps;
    bool destroySelf = false;
};

TEST_F(ReceiversTest, ASensorReportsOnlyWantedEntitiesThatTouchIt)
{
    LocalEntity* trigger = entity();
    RecordingSensor sensor;
    trigger->setStaticModel(solidGroup(u"Trigger", 1.0f));
    trigger->setSensorMoveType(&sensor);
    LocalEntity* visitor = entity();
    // The trigger is never moved, and this box is centred on the origin too, so the two overlap
    // from the first step.
    staticBox(CVector3(0, 0, 0), CVector3(0.5f, 0.5f, 0.5f), COLLIDE_CLASS_PLAYER, visitor, 0);
    steps(3);
    // Three steps of unbroken overlap must give one enter, not one per step. How often the sensor
    // is asked is left open, hence the lower bound.
    EXPECT_EQ(sensor.enters, 1);
    EXPECT_GE(sensor.asked, 1);

    RecordingSensor refusing;
    refusing.want = false;
    LocalEntity* other = entity();
    other->setStaticModel(solidGroup(u"Trigger2", 1.0f));
    other->setSensorMoveType(&refusing);
    // Ten units along x keep this pair clear of the first one, so neither sensor meets the other's
    // visitor.
    other->setPosition(CVector3(10, 0, 0));
    staticBox(CVector3(10, 0, 0), CVector3(0.5f, 0.5f, 0.5f), COLLIDE_CLASS_PLAYER, entity(), 0);
    steps(3);
    // Dropping the fixture's boxes ends the overlap. An entity refused on the way in must not be
    // reported on the way out either.
    bodies.clear();
    steps(3);
    // Without this check the two zeros below would also hold if the bodies had never touched.
    EXPECT_GE(refusing.asked, 1);
    EXPECT_EQ(refusing.enters, 0);
    EXPECT_EQ(refusing.exits, 0);
}

TEST_F(ReceiversTest, TriggerReportsWithoutEntityOrSensorAreIgnored)
{
    LocalTriggerReceiver* receiver = manager->getTriggerReceiver();
    LocalEntity* plain = entity();
    // One body has an entity without a sensor, the other has no entity at all. The calls below
    // pass them in both orders and then pass two nulls, so each argument has to be tolerated in
    // either place.
    CQelPHBody* a = staticBox(CVector3(20, 0, 0), CVector3(1, 1, 1), 0, plain);
    CQelPHBody* loose = staticBox(CVector3(30, 0, 0), CVector3(1, 1, 1), 0, nullptr);
    receiver->contactBegin(a, 0, loose);
    receiver->contactEnd(loose, 0, a);
    receiver->contactBegin(nullptr, 0, nullptr);

    // A sensor touched by a body that belongs to no entity hears nothing.
    LocalEntity* trigger = entity();
    RecordingSensor sensor;
    trigger->setStaticModel(solidGroup(u"Trigger3", 1.0f));
    trigger->setSensorMoveType(&sensor);
    CQelPHBody* own = staticBox(CVector3(40, 0, 0), CVector3(1, 1, 1), 0, trigger);
    // The sensor's body comes first in the begin and second in the end, so its sensor has to be
    // found from both sides.
    receiver->contactBegin(own, 0, loose);
    receiver->contactEnd(loose, 0, own);
    // The question itself must not be put, since there is no entity to ask about.
    EXPECT_EQ(sensor.asked, 0);
    EXPECT_EQ(sensor.enters, 0);
    EXPECT_EQ(sensor.exits, 0);
}

TEST_F(ReceiversTest, ContactsAboveTheThresholdReachTheResponseWithTheFixedStep)
{
    RecordingResponse response;
    LocalEntity* faller = entity();
    faller->setCollisionResponse(&response);
    LocalEntity* floor = entity();
    CQelPHBody* ground = staticBox(CVector3(0, -1, 0), CVector3(20, 1, 20), COLLIDE_CLASS_WORLD, floor);
    (void)ground;
    CQelPHBody* body = staticBox(CVector3(0, 2, 0), CVector3(1, 1, 1), COLLIDE_CLASS_ITEM, faller, QELPH_BODY_IMPACTS);
    // No impact exceeds the largest float, so a second and a half of simulation must deliver
    // nothing.
    body->setImpactThreshold(std::numeric_limits<float>::max());
    steps(90);
    EXPECT_EQ(response.contacts, 0);

    // A threshold of zero lets impacts through. The body is lifted again so that it makes a fresh
    // landing instead of resting on the floor from the first run.
    body->setImpactThreshold(0.0f);
    body->setPosition(CVector3(0, 3, 0));
    body->forceRebuild();
    steps(90);
    ASSERT_GT(response.contacts, 0);
    // Compared exactly, as the response should get the world's own step widened to double. The
    // comparison with 1.0 / 60 needs a tolerance, because that fraction in single precision is off
    // by about 1e-9.
    for (double step : response.steps)
        EXPECT_EQ(step, static_cast<double>(manager->getPhysicsWorld()->getFixedTimeStep()));
    EXPECT_NEAR(response.steps.front(), 1.0 / 60, 1e-7);
    EXPECT_EQ(response.lastOther, floor);
    // The single-body report carries the velocity unchanged.
    const CVector3 velocity(0, -3, 0);
    // Called directly, so the velocity is known exactly. The count of one also shows that the
    // simulated landings did not arrive as single-body reports.
    manager->getContactReceiver()->landed(body, velocity);
    EXPECT_EQ(response.points, 1);
    EXPECT_EQ(response.lastVelocity, velocity);
}

TEST_F(ReceiversTest, EntitiesDestroyedWhileTheirReportsAreDeliveredGoCleanly)
{
    // A contact response that destroys its own entity, whose body comes
    // from its movement (a None kind over a solid group).
    RecordingResponse response;
    response.destroySelf = true;
    LocalEntity* crate = entity();
    crate->setStaticModel(solidGroup(u"Crate", 0.5f));
    crate->setMoveType(0, true, nullptr);
    crate->setCollisionResponse(&response);
    // The qualified name calls the base class's getBody without virtual dispatch. A None movement
    // itself answers no body, but the test needs the real one to set its threshold.
    CQelPHBody* crateBody = crate->getMoveModel()->LocalEntityMove::getBody();
    ASSERT_NE(crateBody, nullptr);
    crateBody->setImpactThreshold(0.0f);
    CQelPHBody* ball = staticBox(CVector3(0, 3, 0), CVector3(0.5f, 0.5f, 0.5f), COLLIDE_CLASS_ITEM, entity(),
                                 QELPH_BODY_IMPACTS);
    ball->setImpactThreshold(0.0f);

    // A sensor whose module destroys the sensor entity on the first enter.
    RecordingSensor sensor;
    LocalEntity* trigger = entity();
    trigger->setStaticModel(solidGroup(u"Trigger", 1.0f));
    trigger->setSensorMoveType(&sensor);
    trigger->setPosition(CVector3(10, 0, 0));
    sensor.destroyOnEnter = trigger;
    staticBox(CVector3(10, 0, 0), CVector3(0.5f, 0.5f, 0.5f), COLLIDE_CLASS_PLAYER, entity(), 0);

    // Taken once all entities exist, the owners of the ball and of the visitor's box included.
    // Only the crate and the trigger may be missing afterwards, hence the difference of two.
    const int before = manager->getEntityCount();
    steps(120);
    EXPECT_EQ(sensor.enters, 1);
    EXPECT_GE(response.contacts, 1);
    EXPECT_EQ(manager->getEntityCount(), before - 2);
    EXPECT_EQ(manager->getParkedBodyCount(), 0);
    // Steps the world again without the two entities, so that a reference left to either of them
    // would be used here.
    steps(10);
}

TEST_F(ReceiversTest, ABodyMoveRestartsTheCountdownOfEnabledJointsOnly)
{
    LocalEntity* e = entity();
    qel_refptr<LocalJoint> joint(static_cast<LocalJoint*>(manager->createJoint()));
    qel_refptr<LocalJoint> disabled(static_cast<LocalJoint*>(manager->createJoint()));
    joint->setEntity1(e);
    disabled->setEntity1(e);
    disabled->setEnabled(false);
    for (LocalJoint* j : {joint.get(), disabled.get()}) {
        j->ensurePhysicsJoint();
        // Both joints leave the update list first, so whatever is listed later was put there by a
        // body move.
        manager->unlistJointUpdate(j);
    }
    CQelPHBody* body = staticBox(CVector3(0, 0, 0), CVector3(1, 1, 1), 0, e);
    // A value other than the full countdown shows the restart: a move takes it from 2 to 4, while
    // the disabled joint stays at 0.
    joint->setCountdown(2);
    manager->getBodyMovedReceiver()->bodyMoved(body, CMatrix());
    EXPECT_EQ(joint->getCountdown(), 4);
    EXPECT_EQ(disabled->getCountdown(), 0);
    EXPECT_FALSE(disabled->isListed());
    // Two moves in a row must leave one list entry. The total of 1 also rules out an entry for the
    // disabled joint.
    joint->setCountdown(0);
    manager->getBodyMovedReceiver()->bodyMoved(body, CMatrix());
    manager->getBodyMovedReceiver()->bodyMoved(body, CMatrix());
    EXPECT_TRUE(joint->isListed());
    EXPECT_EQ(manager->getJointUpdates().count, 1);
}

// ---------------------------------------------------------------------------
TEST_F(ReceiversTest, FreeSpaceTestsSeeStaticBodiesOnlyWhileTheGroupsCollide)
{
    // A static body of group 0: the sphere, capsule and cylinder probes are
    // in group 4 (which does not collide with 0), the box probes in 11
    // (which does).
    staticBox(CVector3(0, 0, 0), CVector3(2, 2, 2), COLLIDE_CLASS_WORLD);
    // The mask holds one bit per collide class, so a probe can look for several classes at once.
    const int mask = 1 << COLLIDE_CLASS_WORLD;
    EXPECT_TRUE(manager->isFreeSphere(CVector3(0, 0, 0), 0.5f, mask));
    EXPECT_TRUE(manager->isFreeCapsule(CVector3(0, 0, 0), CVector3(0, 0, 0), 0.5f, 1, mask));
    EXPECT_TRUE(manager->isFreeCylinder(CVector3(0, 0, 0), CVector3(0, 0, 0), 0.5f, 1, mask));
    EXPECT_FALSE(manager->isFreeBox(CBox(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f), NetRotation(), mask));
    // The box probe does see group 0, so this one is free because of its place, away from the body
    // around the origin.
    EXPECT_TRUE(manager->isFreeBox(CBox(9, 9, 9, 10, 10, 10), NetRotation(), mask));
    // While group 0 collides with 4, the sphere sees it too.
    manager->getPhysicsWorld()->setGroupsCollide(0, 4, true);
    // The body entered the world under the old pairing, so it is rebuilt before the probes run
    // again.
    bodies.back()->forceRebuild();
    EXPECT_FALSE(manager->isFreeSphere(CVector3(0, 0, 0), 0.5f, mask));
    EXPECT_FALSE(manager->isFreeCapsule(CVector3(0, 0, 0), CVector3(0, 0, 0), 0.5f, 1, mask));
    EXPECT_FALSE(manager->isFreeCylinder(CVector3(0, 0, 0), CVector3(0, 0, 0), 0.5f, 1, mask));
    // Still free, so the three refusals above come from the body at the origin and not from the
    // changed pairing alone.
    EXPECT_TRUE(manager->isFreeSphere(CVector3(20, 0, 0), 0.5f, mask));
}

TEST_F(ReceiversTest, TheFreeBoxTestLeavesOutTheEntitysOwnDynamicBodyOnly)
{
    // A None entity answers no body, so its static body always counts.
    LocalEntity* wall = entity();
    wall->setStaticModel(solidGroup(u"Wall", 1.0f));
    wall->setMoveType(0, false, nullptr);
    const CBox box(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f);
    EXPECT_FALSE(manager->isFreeBoxExcept(box, NetRotation(), 1 << COLLIDE_CLASS_SOLID, wall));
    // Same box, same wall, another class: the mask alone makes the place free here.
    EXPECT_TRUE(manager->isFreeBoxExcept(box, NetRotation(), 1 << COLLIDE_CLASS_ITEM, wall));
}

// ---------------------------------------------------------------------------
struct RayTest : ::testing::Test, sessiontest::ManagerFixture {
    // An entity shown by a group at the position holding a ball of the
    // radius, depth levels below its node.
    LocalEntity* ballEntity(const CVector3& position, float radius, int depth = 0)
    {
        LocalEntity* e = entity();
        CGroup* node = group(u"Node");
        CGroup* inner = node;
        for (int i = 0; i < depth; ++i)
            inner = group(u"Inner", inner);
        // The ball sits at the innermost group's origin, so its centre is the entity's position at
        // any depth. With depth 3 a hit has to be traced up through three groups to the node the
        // entity knows.
        scene.child<TestBall>(inner, CVector3(0, 0, 0), radius);
        e->setStaticModel(node);
        e->setPosition(position);
        return e;
    }
};

TEST_F(RayTest, AMissReportsTheFullLengthTheEndAndNoEntity)
{
    ballEntity(CVector3(0, 10, 0), 1);
    NetRayResult result;
    // A value no miss would produce, so the zero normal expected below must have been written by
    // throwRay.
    result.normal = CVector3(5, 5, 5);
    // The direction is not of unit length. The end at x = 7, not 14, shows that the length counts
    // in world units whatever the direction's size.
    manager->throwRay(nullptr, CVector3(0, 0, 0), CVector3(2, 0, 0), 7, NetRayControl(), result);
    EXPECT_FLOAT_EQ(result.distance, 7);
    EXPECT_EQ(result.position, CVector3(7, 0, 0));
    EXPECT_EQ(result.entity, nullptr);
    EXPECT_EQ(result.voxelOrientation, -1);
    EXPECT_EQ(result.normal, CVector3(0, 0, 0));
}

TEST_F(RayTest, AHitDeepBelowAnEntitysNodeReportsThatEntity)
{
    LocalEntity* target = ballEntity(CVector3(5, 0, 0), 1, 3);
    NetRayResult result;
    manager->throwRay(nullptr, CVector3(0, 0, 0), CVector3(1, 0, 0), 100, NetRayControl(), result);
    EXPECT_EQ(result.entity, target);
    // The ball of radius 1 around x = 5 is entered at x = 4, where its surface faces back along
    // the ray, giving a normal of -1 in x.
    EXPECT_NEAR(result.distance, 4, 1e-4f);
    EXPECT_NEAR(result.position.x, 4, 1e-4f);
    EXPECT_NEAR(result.normal.x, -1, 1e-4f);
    EXPECT_EQ(result.voxelOrientation, -1);
}

TEST_F(RayTest, ARayFromInsideAnIgnoredEntityPassesThroughIt)
{
    LocalEntity* self = ballEntity(CVector3(0, 0, 0), 1);
    LocalEntity* target = ballEntity(CVector3(5, 0, 0), 1);
    NetRayResult plain;
    // The ray starts at the centre of the first ball, and without an ignored entity that ball is
    // the hit.
    manager->throwRay(nullptr, CVector3(0, 0, 0), CVector3(1, 0, 0), 100, NetRayControl(), plain);
    EXPECT_EQ(plain.entity, self);
    NetRayResult through;
    NetRayControl control;
    manager->throwRay(self, CVector3(0, 0, 0), CVector3(1, 0, 0), 100, control, through);
    EXPECT_EQ(through.entity, target);
    EXPECT_NEAR(through.distance, 4, 1e-4f);
    // The caller's control is not changed.
    EXPECT_EQ(control.ignoredCount, 0);
    // An entity the control already holds is not added again; a full
    // control refuses further ones with a log line.
    NetRayControl full;
    // Fills all eight places with the same entity. Throwing for that entity then needs no ninth
    // place, so no line may be logged.
    for (int i = 0; i < 8; ++i)
        full.ignored[full.ignoredCount++] = self;
    testsupport::LogCapture log;
    NetRayResult same;
    manager->throwRay(self, CVector3(0, 0, 0), CVector3(1, 0, 0), 100, full, same);
    EXPECT_EQ(same.entity, target);
    EXPECT_TRUE(log.lines.empty());
    // Frees no place, so the new entity thrown for below is neither in the list nor able to join
    // it.
    full.ignored[7] = target;
    NetRayResult refused;
    manager->throwRay(entity(), CVector3(0, 0, 0), CVector3(1, 0, 0), 100, full, refused);
    EXPECT_TRUE(log.contains("LocalEntityManager::throwRay"));
}

TEST_F(RayTest, NonFiniteRaysLeaveTheResultUntouched)
{
    ballEntity(CVector3(5, 0, 0), 1);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        CVector3 origin, direction;
        float length;
    };
    // Each case spoils one input and keeps the others usable: a NaN origin, an infinite direction,
    // a NaN length, and a zero direction, which is finite but cannot be normalised.
    for (const Case& c : {Case{{nan, 0, 0}, {1, 0, 0}, 10}, Case{{0, 0, 0}, {inf, 0, 0}, 10},
                          Case{{0, 0, 0}, {1, 0, 0}, nan}, Case{{0, 0, 0}, {0, 0, 0}, 10}}) {
        NetRayResult result;
        // Marker values that no ray here would give, so that any write to the result shows.
        result.distance = 123;
        result.voxelOrientation = 9;
        manager->throwRay(nullptr, c.origin, c.direction, c.length, NetRayControl(), result);
        EXPECT_EQ(result.distance, 123);
        EXPECT_EQ(result.voxelOrientation, 9);
        EXPECT_EQ(result.entity, nullptr);
    }
    // A control with an out-of-range count is clamped.
    NetRayControl odd;
    odd.ignoredCount = 1000;
    NetRayResult result;
    manager->throwRay(nullptr, CVector3(0, 0, 0), CVector3(1, 0, 0), 100, odd, result);
    odd.ignoredCount = -5;
    // Passing an entity makes the call add to the list, where an unclamped -5 would become an
    // index before the array.
    manager->throwRay(entity(), CVector3(0, 0, 0), CVector3(1, 0, 0), 100, odd, result);
    EXPECT_NE(result.entity, nullptr);
}

} // namespace
