// Doors, lifts and turning parts in a real Bullet world: the joints of each
// solid kind with their setters' argument orders, the motors driven by the
// self move, the readings, the rest-pose frames, the in-place path update,
// and the mended zero paths and axes.
#include <gtest/gtest.h>

#include <cmath>

#include "core/LogCapture.h"
#include "joint/Joint.h"
#include "mirror/LocalEntityMovePhysic.h"
#include "mirror/Rotations.h"
#include "support/ManagerFixture.h"

using namespace QelGame;

namespace {

using SolidPath = LocalEntityMove_SolidPath;

struct SolidPathTest : ::testing::Test, sessiontest::ManagerFixture {
    SolidPathTest() { manager->createPhysicsWorld(CBox(-50, -10, -50, 50, 50, 50)); }

    // An entity shown by a box of half size 0.5.
    LocalEntity* solid(const char16_t* name = u"door")
    {
        LocalEntity* e = entity();
        e->setStaticModel(solidGroup(name, 0.5f));
        return e;
    }
    static SolidPath* model(LocalEntity* e) { return dynamic_cast<SolidPath*>(e->getMoveModel()); }
    // A door at (0, 1, 0) hinged about the vertical line through (-0.5, 1, 0).
    LocalEntity* door(bool returning = false, float low = -90, float high = 90)
    {
        LocalEntity* e = solid();
        const NetRotation none;
        if (returning)
            e->setSolidOneAxisReturn(CVector3(0, 1, 0), none, CVector3(-0.5f, 1, 0), CVector3(-0.5f, 2, 0), low,
                                     high, 50.0f, false);
        else
            e->setSolidOneAxis(CVector3(0, 1, 0), none, CVector3(-0.5f, 1, 0), CVector3(-0.5f, 2, 0), low, high,
                               50.0f, false);
        return e;
    }
    // A lift from (0, 1, 0) to (0, 4, 0).
    LocalEntity* lift()
    {
        LocalEntity* e = solid(u"lift");
        e->setSolidPathMoveType(CVector3(0, 1, 0), CVector3(0, 4, 0), 500.0f, NetRotation(), false);
        return e;
    }
    void steps(int n)
    {
        for (int i = 0; i < n; ++i)
            manager->thinkPhysicEngine(1.0 / 60.0);
    }
};

void expectNear(const CVector3& a, const CVector3& b, float tolerance = 1e-3f)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

} // namespace

TEST_F(SolidPathTest, EachKindBuildsItsJointsWithTheSettersArguments)
{
    const NetRotation none;
    LocalEntity* path = lift();
    SolidPath* m = model(path);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(path->getMoveType(), 9);
    EXPECT_EQ(m->getCollisionGroup(), COLLIDE_CLASS_SOLID);
    ASSERT_NE(m->getPathJoint(), nullptr);
    EXPECT_EQ(m->getAxisJoint(), nullptr);
    CQelPHJoint* slider = m->getPathJoint();
    EXPECT_EQ(slider->getJointType(), QELPH_JOINT_SLIDER);
    EXPECT_EQ(slider->getBody1(), m->getBody());
    EXPECT_EQ(slider->getBody2(), nullptr);
    EXPECT_EQ(slider->getAxis1(), CVector3(0, 1, 0));
    EXPECT_EQ(slider->getLowStop(0), 0.0f);
    EXPECT_FLOAT_EQ(slider->getHighStop(0), 3.0f);
    EXPECT_FLOAT_EQ(slider->getForce(0), 500.0f);
    EXPECT_EQ(path->getOriginalPosition(), CVector3(0, 0, 0)); // a path has no start position
    expectNear(path->getPosition(), CVector3(0, 1, 0));

    // Two axes: the four stops are low 1, low 2, high 1, high 2.
    LocalEntity* two = solid(u"two");
    two->setSolidTwoAxis(CVector3(0, 1, 0), none, CVector3(0, 1, 0), CVector3(1, 1, 0), CVector3(0, 1, 1), -10, -20,
                         30, 40, 7.0f, false);
    CQelPHJoint* universal = model(two)->getAxisJoint();
    ASSERT_NE(universal, nullptr);
    EXPECT_EQ(universal->getJointType(), QELPH_JOINT_UNIVERSAL);
    EXPECT_EQ(universal->getLowStop(0), -10.0f);
    EXPECT_EQ(universal->getLowStop(1), -20.0f);
    EXPECT_EQ(universal->getHighStop(0), 30.0f);
    EXPECT_EQ(universal->getHighStop(1), 40.0f);
    EXPECT_EQ(universal->getForce(1), 7.0f);
    EXPECT_EQ(universal->getAxis2(), CVector3(0, 0, 1));

    // Path with axes: the carrier rides the slider, the body hangs on it.
    for (bool twoAxes : {false, true}) {
        LocalEntity* e = solid(u"ride");
        if (twoAxes)
            e->setSolidPathTwoAxis(CVector3(0, 1, 0), none, CVector3(0, 1, 0), CVector3(5, 1, 0), 100, CVector3(0, 1, 0),
                                   CVector3(0, 2, 0), CVector3(1, 1, 0), -1, -2, 3, 4, 9, false);
        else
            e->setSolidPathOneAxis(CVector3(0, 1, 0), none, CVector3(0, 1, 0), CVector3(5, 1, 0), 100,
                                   CVector3(0, 1, 0), CVector3(0, 2, 0), -45, 45, 9, false);
        SolidPath* ride = model(e);
        ASSERT_NE(ride->getCarrier(), nullptr) << twoAxes;
        ASSERT_NE(ride->getPathJoint(), nullptr);
        ASSERT_NE(ride->getAxisJoint(), nullptr);
        EXPECT_EQ(ride->getPathKind(), twoAxes ? 5 : 4);
        EXPECT_EQ(ride->getPathJoint()->getBody1(), ride->getCarrier());
        EXPECT_EQ(ride->getAxisJoint()->getBody1(), ride->getBody());
        EXPECT_EQ(ride->getAxisJoint()->getBody2(), ride->getCarrier());
        EXPECT_EQ(ride->getAxisJoint()->getEntity2Position(), CVector3(0, 1, 0));
        EXPECT_EQ(ride->getAxisJoint()->getJointType(), twoAxes ? QELPH_JOINT_UNIVERSAL : QELPH_JOINT_HINGE);
        // The carrier is nobody's body: its moves reach no entity.
        EXPECT_EQ(ride->getCarrier()->getUserData(), nullptr);
    }
    steps(10);
}

TEST_F(SolidPathTest, TheSelfMoveDrivesTheMotorsOfTheKind)
{
    LocalEntity* path = lift();
    path->setSelfMove(CVector3(2, 0, 0));
    EXPECT_EQ(model(path)->getPathJoint()->getVelocity(0), 2.0f);

    LocalEntity* hinge = door();
    CQelPHJoint* axis = model(hinge)->getAxisJoint();
    ASSERT_NE(axis, nullptr);
    axis->setVelocity(0, 5.0f); // a stale value the next self move replaces
    hinge->setSelfMove(CVector3(2, 0, 0));
    EXPECT_EQ(hinge->getSelfMove(), CVector3(2, 0, 0));
    EXPECT_EQ(axis->getVelocity(0), 0.0f);
    // Closer than 0.01 to the last one: nothing.
    axis->setVelocity(0, 5.0f);
    hinge->setSelfMove(CVector3(2.005f, 0, 0));
    EXPECT_EQ(axis->getVelocity(0), 5.0f);

    // The returning door's motor is never driven.
    LocalEntity* back = door(true);
    SolidPath* m = model(back);
    EXPECT_EQ(m->getPathKind(), 2);
    back->setSelfMove(CVector3(0, 30, 0));
    EXPECT_EQ(m->getAxisJoint()->getVelocity(0), 0.0f);
    EXPECT_EQ(m->getAxisJoint()->getForce(0), 50.0f);
    EXPECT_EQ(m->getMotorVelocities(), CVector3(0, 30, 0));
}

TEST_F(SolidPathTest, ALiftRidesItsPathAndTakesANewPathWhereItStands)
{
    LocalEntity* e = lift();
    e->setSelfMove(CVector3(1, 0, 0));
    steps(60);
    const float travelled = e->getPathPosition();
    EXPECT_GT(travelled, 0.5f);
    EXPECT_NEAR(e->getPosition().y, 1.0f + travelled, 0.05f);
    EXPECT_NEAR(e->getPathSpeed(), 1.0f, 0.1f);
    // The node moves, never turns.
    EXPECT_EQ(e->getNode()->getPosition(), e->getPosition());
    EXPECT_EQ(e->getNode()->getRotation(), CVector3(0, 0, 0));

    // A second path call updates in place: the lift stays where it is.
    SolidPath* m = model(e);
    const CVector3 here = e->getPosition();
    e->setSolidPathMoveType(CVector3(0, 1, 0), CVector3(0, 6, 0), 500.0f, NetRotation(), false);
    EXPECT_EQ(model(e), m);
    expectNear(e->getPosition(), here);
    EXPECT_FLOAT_EQ(m->getPathJoint()->getHighStop(0), 5.0f);
    // Self move and motors stay; the new slider has them.
    EXPECT_EQ(m->getPathJoint()->getVelocity(0), 1.0f);
    steps(2);
    EXPECT_NEAR(e->getPosition().y, here.y, 0.1f);
}

TEST_F(SolidPathTest, ADoorTurnsAboutItsAxisAndItsFrameIsTheRestPose)
{
    LocalEntity* e = door();
    SolidPath* m = model(e);
    EXPECT_EQ(e->getPathPosition(), 0.0f);
    expectNear(e->getPosition(), CVector3(0, 1, 0));
    e->setSelfMove(CVector3(0, 45, 0));
    steps(60);
    const CVector3 angle = e->getAngularPosition();
    EXPECT_GT(std::fabs(angle.x), 10.0f);
    EXPECT_EQ(angle.y, 0.0f);
    EXPECT_EQ(e->getPathPosition(), 0.0f);
    // The rate is the motor's, with the sign of the angle's change.
    const float rate = e->getAngularSpeed().x;
    EXPECT_NEAR(std::fabs(rate), 45.0f, 5.0f);
    steps(1);
    EXPECT_GT((e->getAngularPosition().x - angle.x) * rate, 0.0f);
    // The body turned about the hinge line, so its centre moved.
    EXPECT_GT((e->getPosition() - CVector3(0, 1, 0)).length(), 0.05f);
    // The frames are the rest pose, whatever the angle.
    expectNear(e->toWorld(CVector3(0, 0, 0)), CVector3(0, 1, 0));
    expectNear(e->toGroup(CVector3(0, 1, 0)), CVector3(0, 0, 0));
    EXPECT_EQ(e->toWorldNormal(CVector3(1, 0, 0)), CVector3(1, 0, 0));

    // A second one-axis call starts again at the start pose.
    e->setSolidOneAxis(CVector3(0, 1, 0), NetRotation(), CVector3(-0.5f, 1, 0), CVector3(-0.5f, 2, 0), -90, 90, 50,
                       false);
    EXPECT_NE(model(e), nullptr);
    expectNear(e->getPosition(), CVector3(0, 1, 0));
    expectNear(e->getNode()->getPosition(), CVector3(0, 1, 0));
    (void)m;
}

TEST_F(SolidPathTest, TheRestFramesFollowTheStartRotation)
{
    LocalEntity* e = solid();
    NetRotation turned;
    turned.angles = CVector3(0, 90, 0);
    e->setSolidOneAxis(CVector3(3, 1, 0), turned, CVector3(3, 1, 0), CVector3(3, 2, 0), -90, 90, 10, false);
    for (const CVector3& p : {CVector3(1, 0, 0), CVector3(0, 2, 0), CVector3(1, 2, 3)}) {
        expectNear(e->toGroup(e->toWorld(p)), p);
        expectNear(e->toGroupNormal(e->toWorldNormal(p)), p);
    }
    expectNear(e->toWorld(CVector3(0, 0, 0)), CVector3(3, 1, 0));
    // setRotation is stored but turns neither body nor node.
    const CVector4 before = e->getMoveModel()->getBody()->getRotation();
    NetRotation other;
    other.angles = CVector3(0, 10, 0);
    e->setRotation(other);
    EXPECT_EQ(e->getMoveModel()->getBody()->getRotation(), before);
}

TEST_F(SolidPathTest, ZeroPathsHoldTheBodyAndZeroAxesBuildNoJoint)
{
    {
        testsupport::LogCapture log;
        LocalEntity* e = solid();
        e->setSolidPathMoveType(CVector3(0, 1, 0), CVector3(0, 1, 0), 100, NetRotation(), false);
        CQelPHJoint* slider = model(e)->getPathJoint();
        ASSERT_NE(slider, nullptr);
        EXPECT_EQ(slider->getHighStop(0), 0.0f);
        EXPECT_EQ(slider->getAxis1(), CVector3(0, 0, 0));
        EXPECT_EQ(log.countContaining("the path has no length"), 1);
        e->setSelfMove(CVector3(3, 0, 0));
        steps(30);
        expectNear(e->getPosition(), CVector3(0, 1, 0), 0.02f);
    }
    struct Case {
        const char* name;
        CVector3 axis1, axis2;
        bool twoAxes;
    };
    for (const Case& c : {Case{"zero axis", CVector3(0, 1, 0), CVector3(), false},
                          Case{"zero second axis", CVector3(0, 2, 0), CVector3(0, 1, 0), true},
                          Case{"parallel axes", CVector3(0, 2, 0), CVector3(0, 3, 0), true}}) {
        testsupport::LogCapture log;
        LocalEntity* e = solid();
        if (c.twoAxes)
            e->setSolidTwoAxis(CVector3(0, 1, 0), NetRotation(), CVector3(0, 1, 0), c.axis1, c.axis2, -1, -1, 1, 1,
                               10, false);
        else
            e->setSolidOneAxis(CVector3(0, 1, 0), NetRotation(), CVector3(0, 1, 0), c.axis1, -1, 1, 10, false);
        SolidPath* m = model(e);
        EXPECT_EQ(m->getAxisJoint(), nullptr) << c.name;
        EXPECT_EQ(log.countContaining("LocalEntityMove_SolidPath"), 1) << c.name;
        // Held where it stands instead of falling away, with finite readings.
        steps(30);
        expectNear(e->getPosition(), CVector3(0, 1, 0), 0.02f);
        EXPECT_EQ(e->getAngularPosition(), CVector3(0, 0, 0));
        e->setSelfMove(CVector3(0, 10, 10));
        e->Destroy();
    }
}

TEST_F(SolidPathTest, WithoutANodeNothingIsBuiltAndTheReadingsAnswerZero)
{
    LocalEntity* e = entity();
    e->setSolidOneAxis(CVector3(0, 1, 0), NetRotation(), CVector3(-0.5f, 1, 0), CVector3(-0.5f, 2, 0), -90, 90, 50,
                       false);
    SolidPath* m = model(e);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->getBody(), nullptr);
    EXPECT_EQ(m->getAxisJoint(), nullptr);
    e->setSelfMove(CVector3(0, 10, 0));
    EXPECT_EQ(m->getMotorVelocities(), CVector3(0, 10, 0));
    EXPECT_EQ(e->getAngularPosition(), CVector3(0, 0, 0));
    EXPECT_EQ(e->getPathSpeed(), 0.0f);
    EXPECT_EQ(e->getOriginalPosition(), CVector3(0, 1, 0));

    // A model arriving later builds body and joint at the start pose, with
    // the motor velocity set meanwhile.
    e->setStaticModel(solidGroup(u"late", 0.5f));
    ASSERT_NE(m->getAxisJoint(), nullptr);
    EXPECT_EQ(m->getAxisJoint()->getVelocity(0), 10.0f);
    expectNear(e->getNode()->getPosition(), CVector3(0, 1, 0));
}

TEST_F(SolidPathTest, AVisualModelChangeRebuildsAtTheRestPose)
{
    LocalEntity* e = door();
    SolidPath* m = model(e);
    e->setSelfMove(CVector3(0, 45, 0));
    steps(30);
    qel_refptr<CQelPHJoint> first = m->getAxisJoint();
    e->setStaticModel(solidGroup(u"other", 0.5f));
    ASSERT_NE(m->getAxisJoint(), nullptr);
    EXPECT_NE(m->getAxisJoint(), first.get());
    EXPECT_EQ(m->getAxisJoint()->getBody1(), m->getBody());
    expectNear(e->getPosition(), CVector3(0, 1, 0));
    EXPECT_EQ(m->getAxisJoint()->getVelocity(0), 45.0f);
    e->Destroy();
    steps(2);
}
