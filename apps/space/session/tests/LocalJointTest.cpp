// Client joints in a real Bullet world: the parameter cache and its
// defaults, queueing with the countdown, lazy building and rebuilding,
// axis values on a built joint, the position control of type 7, entity
// changes and reading back.
#include <gtest/gtest.h>

#include "body/Body.h"
#include "control/Controller.h"
#include "joint/Joint.h"
#include "mirror/LocalEntityMove.h"
#include "mirror/LocalJoint.h"
#include "support/ManagerFixture.h"

using namespace QelGame;

namespace {

// Each test gets its own manager and physics world. The fixture's step drives the joint updates as
// well as the bodies, so nothing queued is built until a test asks for a step.
struct LocalJointTest : ::testing::Test, sessiontest::ManagerFixture {
    LocalJointTest() { manager->createPhysicsWorld(CBox(-50, -10, -50, 50, 50, 50)); }
    // The order matters: the solid group gives the movement a shape for its body, and changing the
    // move type puts the entity at the origin, so the position has to come last.
    LocalEntity* box(const CVector3& at, const char16_t* name)
    {
        LocalEntity* e = entity();
        e->setStaticModel(solidGroup(name, 0.5f));
        e->setMoveType(7, false, nullptr);
        e->setPosition(at);
        return e;
    }
    LocalJoint* joint() { return static_cast<LocalJoint*>(manager->createJoint()); }
    // Each call passes 0.025 s, so step(5) covers 0.125 s.
    void step(int n = 1)
    {
        for (int i = 0; i < n; ++i)
            manager->thinkPhysicEngine(1.5 / 60.0);
    }
};

} // namespace

TEST_F(LocalJointTest, AFreshJointReportsTheDefaultStops)
{
    LocalJoint* j = joint();
    for (int axis = 0; axis < 3; ++axis) {
        // The two defaults are FLT_MIN and FLT_MAX. FLT_MIN is the smallest positive normal float,
        // so the low stop starts just above zero and not at a large negative number.
        EXPECT_EQ(j->getLowStop(axis), 1.17549435e-38f);
        EXPECT_EQ(j->getHighStop(axis), 3.40282347e+38f);
        EXPECT_EQ(j->getVelocity(axis), 0.0f);
        EXPECT_EQ(j->getForce(axis), 0.0f);
    }
    // Other axes are ignored; without a physics joint the measurements are 0.
    j->setLowStop(3, 5.0f);
    j->setLowStop(-1, 5.0f);
    EXPECT_EQ(j->getLowStop(3), 0.0f);
    EXPECT_EQ(j->getSliderPosition(), 0.0f);
    EXPECT_EQ(j->getForce1(), CVector3(0, 0, 0));
    j->Destroy();
}

TEST_F(LocalJointTest, TheSameValueQueuesNothingAndChangesQueueOnce)
{
    LocalJoint* j = joint();
    // A change sets a countdown of 4, so five steps are enough for the joint to be off the list
    // before the real test starts.
    step(5);
    ASSERT_FALSE(j->isListed());
    // These are the values a new joint already has. The setters compare first and leave the list
    // alone.
    j->setJointType(0);
    j->setForceFeedback(false);
    EXPECT_FALSE(j->isListed());
    for (int i = 0; i < 10; ++i)
        j->setAnchor(CVector3(float(i), 0, 0));
    EXPECT_TRUE(j->isListed());
    EXPECT_EQ(j->getCountdown(), 4);
    // Many changes before the next step still make one entry, so setting up a joint call by call
    // doesn't cost a rebuild per call.
    EXPECT_EQ(manager->getJointUpdates().count, 1);
    j->Destroy();
}

TEST_F(LocalJointTest, AHingeIsBuiltLazilyAndTakesAxisValuesAtOnce)
{
    LocalEntity* a = box(CVector3(0, 5, 0), u"a");
    LocalEntity* b = box(CVector3(2, 5, 0), u"b");
    LocalJoint* j = joint();
    j->setEntity1(a);
    j->setEntity2(b);
    j->setJointType(QELPH_JOINT_HINGE);
    EXPECT_EQ(j->getPhysicsJoint(), nullptr);
    step();
    CQelPHJoint* built = j->getPhysicsJoint();
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(built->getBody1(), a->getMoveModel()->getBody());
    EXPECT_EQ(built->getBody2(), b->getMoveModel()->getBody());

    // A stop on a built joint acts at once, without a rebuild.
    j->setLowStop(0, -30.0f);
    // The same pointer proves that the constraint was changed in place. A rebuild would have made
    // a new one.
    EXPECT_EQ(j->getPhysicsJoint(), built);
    EXPECT_EQ(built->getLowStop(0), -30.0f);
    EXPECT_EQ(j->getLowStop(0), -30.0f);

    // Enabling passes the flag on and rebuilds.
    j->setEnabled(false);
    // The old pointer may be used here because no step has run since the change. After the rebuild
    // the test asks the joint for its constraint again, since the old one may be gone.
    EXPECT_FALSE(built->isEnabled());
    EXPECT_TRUE(j->isDirty());
    step();
    EXPECT_NE(j->getPhysicsJoint(), nullptr);
    // The rebuilt constraint starts from the cached values, so the disabled state isn't lost.
    EXPECT_FALSE(j->getPhysicsJoint()->isEnabled());

    // A body that goes takes the constraint with it.
    b->setNone();
    EXPECT_EQ(j->getPhysicsJoint(), nullptr);
    j->Destroy();
}

TEST_F(LocalJointTest, AStopOnAnUnbuiltJointQueuesABuild)
{
    LocalEntity* a = box(CVector3(0, 5, 0), u"a");
    LocalJoint* j = joint();
    j->setEntity1(a);
    step(5);
    // One entity is enough for a build; the second side is left open.
    ASSERT_NE(j->getPhysicsJoint(), nullptr);
    j->Destroy();

    LocalJoint* k = joint();
    step(5);
    EXPECT_FALSE(k->isListed());
    // With no constraint to take the value, it is cached and the joint goes on the list. On a
    // built joint the same kind of call takes effect directly.
    k->setHighStop(1, 2.0f);
    EXPECT_TRUE(k->isListed());
    k->Destroy();
}

TEST_F(LocalJointTest, TypeSevenPullsEntityOneWithAPositionControl)
{
    LocalEntity* a = box(CVector3(0, 5, 0), u"a");
    LocalEntity* b = box(CVector3(2, 5, 0), u"b");
    LocalJoint* j = joint();
    j->setJointType(LocalJoint::kPositionControl);
    j->setEntity1(a);
    j->setEntity2(b);
    j->setPosition_SpringRate(4.0f);
    // The target is given before there is a control, so it has to be kept until the step creates
    // one.
    j->setPosition_TargetPosition(CVector3(0, 8, 0));
    step();
    EXPECT_EQ(j->getPhysicsJoint(), nullptr);
    CQelPHPhysicControllerPositionControl* control = j->getPositionControl();
    ASSERT_NE(control, nullptr);
    // The control hangs on the first body. The second entity is part of the joint but is not
    // pulled.
    EXPECT_EQ(a->getMoveModel()->getBody()->getController(), control);
    EXPECT_EQ(b->getMoveModel()->getBody()->getController(), nullptr);
    EXPECT_EQ(control->getGain(), 4.0f);
    j->setPosition_TargetPosition(CVector3(0, 9, 0));
    EXPECT_EQ(control->getTarget(), CVector3(0, 9, 0));
    // 120 steps of 0.025 s make 3 s. The body starts at 5 and is pulled towards 9, so passing 6
    // proves the pull without fixing how fast it settles.
    for (int i = 0; i < 120; ++i)
        step();
    EXPECT_GT(a->getPosition().y, 6.0f);

    // Another entity 1: the old body loses the control.
    j->setEntity1(b);
    EXPECT_EQ(a->getMoveModel()->getBody()->getController(), nullptr);
    j->Destroy();
}
