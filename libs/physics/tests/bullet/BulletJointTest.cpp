// Joints: the description's defaults and counts, and the Bullet constraints
// built from it (posing, limits, motors, frames, measurements, release, and
// constraints that must not outlive the rigid bodies they link).
#include <cfloat>
#include <cmath>

#include "BulletFixture.h"
#include "bullet/BulletJoint.h"
#include "core/LogCapture.h"
#include "joint/Joint.h"

using namespace bullettest;

namespace {

// Checks joints by describing them, building them and inspecting the Bullet constraint that
// results. The constructor builds a bounded world before each test. Bodies must be built before
// the joint, because a constraint links their rigid bodies; the joint's setters fill in a
// description, and forceRebuild turns it into a constraint reachable through the adapter. Some
// tests then step the world and compare measured angles, positions and rates with the motion,
// while others follow the constraint's lifetime as joints, bodies or the world are rebuilt or
// released.
class BulletJoints : public BulletFixture {
protected:
    BulletJoints()
    {
        newWorld();
        world->forceRebuild();
    }

    // Fills in the description only; the caller sets anchor, axes and stops and then calls
    // forceRebuild. Without body 2 the joint ties body 1 to the world. The result is a plain
    // pointer, so callers put it in a refptr.
    CQelBulletJoint* newJoint(int kind, CQelPHBody* body1, CQelPHBody* body2 = nullptr)
    {
        auto* joint = static_cast<CQelBulletJoint*>(engine->createJoint(world.get()));
        joint->setJointType(kind);
        joint->setBody1(body1);
        joint->setBody2(body2);
        return joint;
    }

    btDiscreteDynamicsWorld* dynamics() const { return world->getDynamicsWorld(); }

    // Runs exactly n fixed steps. The expected values below rest on 1/60 of a second per step: 30
    // steps at speed 1 cover 0.5.
    void steps(int n)
    {
        for (int i = 0; i < n; ++i)
            world->stepOnce();
    }
};

CVector4 turn(const CVector3& axis, float degrees)
{
    // Bullet takes radians, so the angle is multiplied by π/180: 90 becomes about 1.5708.
    btQuaternion q(QelBullet::toBt(axis), degrees * 0.017453292519943295);
    return QelBullet::fromBtQuaternion(q);
}

// Compares with a tolerance because a matrix made from a quaternion has tiny rounding errors where
// exact zeros and ones are expected.
void expectBasis(const btMatrix3x3& actual, const btMatrix3x3& expected)
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(actual[r][c], expected[r][c], 1e-6) << "row " << r << " column " << c;
}

} // namespace

TEST_F(BulletJoints, NewJointDescriptionAndCounts)
{
    qel_refptr<CQelPHBody> body = boxBody({1, 1, 1}, {0, 2, 0});
    // Taken before the joint exists, so the later checks measure just the references the joint
    // adds and drops.
    const int bodyRefs = body->getRefCount();
    {
        // The joint lives in this inner block, so that its end can be observed from outside
        // through the two counts.
        qel_refptr<CQelPHJoint> joint = engine->createJoint(world.get());
        EXPECT_EQ(world->getJointCount(), 1);
        EXPECT_EQ(joint->getWorld(), world.get());
        EXPECT_EQ(joint->getJointType(), QELPH_JOINT_HINGE);
        EXPECT_TRUE(joint->isEnabled());
        EXPECT_EQ(joint->getBody1(), nullptr);
        EXPECT_EQ(joint->getBody2(), nullptr);
        EXPECT_EQ(joint->getAxis1(), CVector3(1, 0, 0));
        EXPECT_EQ(joint->getAxis2(), CVector3(0, 1, 0));
        EXPECT_EQ(joint->getAnchor(), CVector3());
        EXPECT_EQ(joint->getEntity1Position(), CVector3());
        EXPECT_EQ(joint->getEntity2Position(), CVector3());
        EXPECT_EQ(joint->getEntity1Quaternion(), CVector4(0, 0, 0, 1));
        EXPECT_EQ(joint->getEntity2Quaternion(), CVector4(0, 0, 0, 1));
        for (int axis = 0; axis < 3; ++axis) {
            // FLT_MIN is the smallest positive normal float, not the most negative one, so the
            // default low stop is practically 0. SliderWithDefaultStopsMovesForwardOnly shows what
            // follows from that.
            EXPECT_EQ(joint->getLowStop(axis), FLT_MIN);
            EXPECT_EQ(joint->getHighStop(axis), FLT_MAX);
            EXPECT_EQ(joint->getVelocity(axis), 0.0f);
            EXPECT_EQ(joint->getForce(axis), 0.0f);
            EXPECT_EQ(joint->getAxisParam5(axis), 0.0f);
        }
        // Per-axis values stay with their axis; an axis out of range is
        // refused and logged.
        joint->setLowStop(2, -3);
        joint->setHighStop(1, 4);
        joint->setVelocity(0, 5);
        joint->setForce(2, 6);
        joint->setAxisParam5(1, 7);
        EXPECT_EQ(joint->getLowStop(2), -3.0f);
        EXPECT_EQ(joint->getLowStop(0), FLT_MIN);
        EXPECT_EQ(joint->getHighStop(1), 4.0f);
        EXPECT_EQ(joint->getVelocity(0), 5.0f);
        EXPECT_EQ(joint->getForce(2), 6.0f);
        EXPECT_EQ(joint->getAxisParam5(1), 7.0f);
        {
            testsupport::LogCapture log;
            joint->setForce(3, 1);
            joint->setLowStop(-1, 1);
            // Each refused setter logs one message. The count is taken before getForce(3), so that
            // call cannot affect it.
            EXPECT_EQ(log.countContaining("no axis"), 2);
            EXPECT_EQ(joint->getForce(3), 0.0f);
        }

        joint->setBody1(body.get());
        EXPECT_EQ(body->getRefCount(), bodyRefs + 1);
        // Setting the same body again must leave the count where it is; an extra reference here
        // would keep the body alive after the joint is gone.
        joint->setBody1(body.get());
        EXPECT_EQ(body->getRefCount(), bodyRefs + 1);
        // Without a constraint every measurement is neutral.
        EXPECT_EQ(joint->getAngle1(), 0.0f);
        EXPECT_EQ(joint->getPosition1(), 0.0f);
        EXPECT_EQ(joint->getForce1(), CVector3());
    }
    // The end of the block dropped the last reference to the joint, which must leave the world's
    // count and give back its hold on the body.
    EXPECT_EQ(world->getJointCount(), 0);
    EXPECT_EQ(body->getRefCount(), bodyRefs);
}

TEST_F(BulletJoints, HingeLimitsAndMotorInRadiansAndSteps)
{
    qel_refptr<CQelPHBody> body = boxBody({1, 1, 1}, {0, 2, 0});
    qel_refptr<CQelBulletJoint> joint = newJoint(QELPH_JOINT_HINGE, body.get());
    joint->setAnchor({0, 2, 0});
    joint->setEntity1Position({0, 2, 0});
    // Stops and velocity of a hinge are given in degrees and reach Bullet in radians: -45 becomes
    // -0.7853982, and 90 per second becomes 1.5707964.
    joint->setLowStop(0, -45);
    joint->setHighStop(0, 45);
    joint->setVelocity(0, 90);
    joint->setForce(0, 10);
    joint->forceRebuild();
    ASSERT_NE(joint->getAdapter(), nullptr);
    auto* hinge = static_cast<btHingeConstraint*>(joint->getAdapter()->getConstraint());
    ASSERT_EQ(hinge->getConstraintType(), HINGE_CONSTRAINT_TYPE);
    EXPECT_FLOAT_EQ(hinge->getLowerLimit(), -0.7853982f);
    EXPECT_FLOAT_EQ(hinge->getUpperLimit(), 0.7853982f);
    EXPECT_FLOAT_EQ(hinge->getLimitSoftness(), 0.9f);
    EXPECT_FLOAT_EQ(hinge->getLimitBiasFactor(), 0.3f);
    EXPECT_FLOAT_EQ(hinge->getLimitRelaxationFactor(), 1.0f);
    EXPECT_TRUE(hinge->getEnableAngularMotor());
    EXPECT_EQ(hinge->getMotorTargetVelocity(), 1.5707964f);
    // Bullet's hinge motor is limited by an impulse per step, not by a force: 10 × 1/60 =
    // 0.16666668.
    EXPECT_FLOAT_EQ(hinge->getMaxMotorImpulse(), 0.16666668f);
    EXPECT_EQ(dynamics()->getNumConstraints(), 1);

    // A live change reaches the motor, not the limits.
    joint->setVelocity(0, -90);
    EXPECT_EQ(hinge->getMotorTargetVelocity(), -1.5707964f);
    EXPECT_FLOAT_EQ(hinge->getMaxMotorImpulse(), 0.16666668f);
    // The new stop is only stored; the built hinge keeps its 45° limit. A slider differs and takes
    // a new stop at once, as SliderLimitsAndMotorFollowAxisZeroOnly shows.
    joint->setHighStop(0, 10);
    EXPECT_FLOAT_EQ(hinge->getUpperLimit(), 0.7853982f);
    // Zero force switches the motor off instead of leaving it on with no strength.
    joint->setForce(0, 0);
    EXPECT_FALSE(hinge->getEnableAngularMotor());

    // The default stops leave the hinge free to turn past any angle.
    qel_refptr<CQelPHBody> wheel = boxBody({1, 1, 1}, {3, 2, 0});
    qel_refptr<CQelBulletJoint> free = newJoint(QELPH_JOINT_HINGE, wheel.get());
    free->setAnchor({3, 2, 0});
    free->setEntity1Position({3, 2, 0});
    free->setAxis1({0, 0, 1});
    // 180° per second is 3° per step, so 50 steps can reach about 150°. That passes the 100
    // checked below and stays under 180°, where the hinge angle would wrap.
    free->setVelocity(0, 180);
    free->setForce(0, 1000);
    free->forceRebuild();
    float largest = 0;
    for (int i = 0; i < 50; ++i) {
        world->stepOnce();
        // The largest size is kept, not the last value, so neither the sign of the angle nor a
        // later wrap matters.
        largest = std::max(largest, std::fabs(free->getAngle1()));
    }
    EXPECT_GT(largest, 100.0f);
}

TEST_F(BulletJoints, HingeTurnedAQuarterReadsNinetyDegrees)
{
    qel_refptr<CQelPHBody> body = boxBody({1, 1, 1}, {0, 2, 0});
    qel_refptr<CQelBulletJoint> joint = newJoint(QELPH_JOINT_HINGE, body.get());
    joint->setAnchor({0, 2, 0});
    joint->setAxis1({0, 0, 1});
    joint->setEntity1Position({0, 2, 0});
    joint->forceRebuild();
    EXPECT_NEAR(joint->getAngle1(), 0.0f, 1e-3);
    // The body is turned after the joint was built, so the frames keep the old pose and the angle
    // shows the difference. No step is needed: the angle is computed from the current transforms.
    body->setRotation(turn({0, 0, 1}, 90));
    EXPECT_NEAR(std::fabs(joint->getAngle1()), 90.0f, 1e-3);
    // The body was placed, not spun. Its angular velocity is zero, and so is the rate, even though
    // the angle has just jumped by 90°.
    EXPECT_EQ(joint->getAngleRate1(), 0.0f);
}

TEST_F(BulletJoints, SliderFrameTurnsXOntoTheAxis)
{
    struct Case {
        CVector3 axis;
        btMatrix3x3 rotation;
    };
    // Each rotation takes x onto the given axis. For (-1, 0, 0) the two are opposite and their
    // cross product is zero, so it gives no axis to turn about; a half turn about y is expected.
    // The length 2 of the last axis must not matter.
    const Case cases[] = {
        {{1, 0, 0}, btMatrix3x3::getIdentity()},
        {{0, 1, 0}, btMatrix3x3(btQuaternion(btVector3(0, 0, 1), SIMD_HALF_PI))},
        {{-1, 0, 0}, btMatrix3x3(btQuaternion(btVector3(0, 1, 0), SIMD_PI))},
        {{0, 0, 2}, btMatrix3x3(btQuaternion(btVector3(0, -1, 0), SIMD_HALF_PI))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "axis " << c.axis.x << " " << c.axis.y << " " << c.axis.z);
        qel_refptr<CQelPHBody> a = boxBody({1, 1, 1}, {0, 2, 0});
        qel_refptr<CQelPHBody> b = boxBody({1, 1, 1}, {2, 3, 0});
        qel_refptr<CQelBulletJoint> joint = newJoint(QELPH_JOINT_SLIDER, a.get(), b.get());
        joint->setAxis1(c.axis);
        joint->setEntity1Position({0, 2, 0});
        joint->setEntity2Position({2, 3, 0});
        joint->forceRebuild();
        auto* slider = static_cast<btSliderConstraint*>(joint->getAdapter()->getConstraint());
        ASSERT_EQ(slider->getConstraintType(), SLIDER_CONSTRAINT_TYPE);
        expectBasis(slider->getFrameOffsetA().getBasis(), c.rotation);
        // Neither body is rotated, so both frames carry the same basis.
        expectBasis(slider->getFrameOffsetB().getBasis(), c.rotation);
        EXPECT_EQ(v3(slider->getFrameOffsetA().getOrigin()), CVector3());
        // Both frames sit at body 1's centre. Seen from body 2 that is (0, 2, 0) - (2, 3, 0) =
        // (-2, -1, 0).
        EXPECT_EQ(v3(slider->getFrameOffsetB().getOrigin()), CVector3(-2, -1, 0));
        // The slider axis is the frame's x axis.
        const btVector3 x = slider->getFrameOffsetA().getBasis().getColumn(0);
        EXPECT_NEAR(x.dot(QelBullet::toBt(c.axis).normalized()), 1.0f, 1e-6);
        // Equal lower and upper limits lock the rotation, so the bodies can slide along the axis
        // but not turn about it.
        EXPECT_EQ(slider->getLowerAngLimit(), 0.0f);
        EXPECT_EQ(slider->getUpperAngLimit(), 0.0f);
    }
}

TEST_F(BulletJoints, SliderLimitsAndMotorFollowAxisZeroOnly)
{
    qel_refptr<CQelPHBody> body = boxBody({1, 1, 1}, {0, 2, 0});
    qel_refptr<CQelBulletJoint> joint = newJoint(QELPH_JOINT_SLIDER, body.get());
    joint->setEntity1Position({0, 2, 0});
    joint->setLowStop(0, -1);
    joint->setHighStop(0, 2);
    joint->setVelocity(0, 0.5f);
    joint->forceRebuild();
    auto* slider = static_cast<btSliderConstraint*>(joint->getAdapter()->getConstraint());
    // Slider stops are lengths and pass through unchanged, unlike the degrees of a hinge.
    EXPECT_EQ(slider->getLowerLinLimit(), -1.0f);
    EXPECT_EQ(slider->getUpperLinLimit(), 2.0f);
    struct Case {
        float force;
        bool powered;
    };
    // Only a force above zero powers the motor. Velocity and force are handed over in all three
    // cases, even the -3.
    for (const Case& c : {Case{0, false}, Case{-3, false}, Case{5, true}}) {
        joint->setForce(0, c.force);
        EXPECT_EQ(slider->getPoweredLinMotor(), c.powered) << c.force;
        EXPECT_EQ(slider->getTargetLinMotorVelocity(), 0.5f);
        EXPECT_EQ(slider->getMaxLinMotorForce(), c.force);
    }
    // Values of axes 1 and 2 re-apply axis 0.
    joint->setHighStop(1, 7);
    joint->setLowStop(2, -7);
    EXPECT_EQ(slider->getUpperLinLimit(), 2.0f);
    EXPECT_EQ(slider->getLowerLinLimit(), -1.0f);
    joint->setHighStop(0, 3);
    EXPECT_EQ(slider->getUpperLinLimit(), 3.0f);
}

TEST_F(BulletJoints, SliderWithDefaultStopsMovesForwardOnly)
{
    world->setGravity({0, 0, 0});
    // Joint and body are released at the end of each pass, so the second run starts at the origin
    // with nothing in its way.
    for (float velocity : {1.0f, -1.0f}) {
        SCOPED_TRACE(velocity);
        qel_refptr<CQelPHBody> body = boxBody({0.5f, 0.5f, 0.5f}, {0, 0, 0});
        qel_refptr<CQelBulletJoint> joint = newJoint(QELPH_JOINT_SLIDER, body.get());
        joint->setVelocity(0, velocity);
        joint->setForce(0, 50);
        joint->forceRebuild();
        steps(30);
        if (velocity > 0) {
            // 30 steps of 1/60 at speed 1 move the body by 0.5.
            EXPECT_NEAR(body->getPosition().x, 0.5f, 0.05f);
            EXPECT_NEAR(joint->getPosition1(), 0.5f, 0.05f);
        } else {
            // The default low stop is practically 0, which is where the body starts, so a motor
            // pushing backwards gets nowhere.
            EXPECT_NEAR(body->getPosition().x, 0.0f, 0.02f);
        }
        EXPECT_NEAR(body->getPosition().y, 0.0f, 1e-3);
    }
}

TEST_F(BulletJoints, EachKindBuildsItsConstraintWithOrWithoutBodyTwo)
{
    struct Case {
        int kind;
        int type;
    };
    // Bullet's universal constraint is a special six-degree one and reports the same type as the
    // ball; the upright likewise shares its type with the hinge. The type alone therefore does not
    // tell the kinds apart.
    const Case cases[] = {
        {QELPH_JOINT_HINGE, HINGE_CONSTRAINT_TYPE},     {QELPH_JOINT_SLIDER, SLIDER_CONSTRAINT_TYPE},
        {QELPH_JOINT_BALL, D6_CONSTRAINT_TYPE},         {QELPH_JOINT_UNIVERSAL, D6_CONSTRAINT_TYPE},
        {QELPH_JOINT_UPRIGHT, HINGE_CONSTRAINT_TYPE},   {QELPH_JOINT_HINGE2, D6_SPRING_2_CONSTRAINT_TYPE},
    };
    for (const Case& c : cases) {
        for (bool two : {false, true}) {
            SCOPED_TRACE(testing::Message() << "kind " << c.kind << (two ? " two bodies" : " one body"));
            qel_refptr<CQelPHBody> a = boxBody({1, 1, 1}, {0, 2, 0});
            qel_refptr<CQelPHBody> b = boxBody({1, 1, 1}, {0, 3.5f, 0});
            qel_refptr<CQelBulletJoint> joint = newJoint(c.kind, a.get(), two ? b.get() : nullptr);
            // Halfway between the centres at 2 and 3.5. The two axes set next are perpendicular,
            // as Bullet's universal and hinge-2 constraints require.
            joint->setAnchor({0, 2.75f, 0});
            joint->setAxis1({0, 1, 0});
            joint->setAxis2({1, 0, 0});
            joint->setEntity1Position({0, 2, 0});
            joint->setEntity2Position({0, 3.5f, 0});
            joint->forceRebuild();
            ASSERT_NE(joint->getAdapter(), nullptr);
            btTypedConstraint* constraint = joint->getAdapter()->getConstraint();
            EXPECT_EQ(constraint->getConstraintType(), c.type);
            // The joint of the previous pass has been released by now, so a count above 1 would
            // mean its constraint was left behind.
            EXPECT_EQ(dynamics()->getNumConstraints(), 1);
            btRigidBody* ra = static_cast<CQelBulletBody*>(a.get())->getRigidBody();
            btRigidBody* rb = static_cast<CQelBulletBody*>(b.get())->getRigidBody();
            // Bullet's bodies A and B need not follow the order of body 1 and body 2, so both
            // places are looked at.
            const bool linked = &constraint->getRigidBodyA() == ra || &constraint->getRigidBodyB() == ra;
            EXPECT_TRUE(linked);
            const bool linksTwo = &constraint->getRigidBodyA() == rb || &constraint->getRigidBodyB() == rb;
            // An upright joint leaves body 2 out even when one is set. In the one-body passes b
            // still exists in the world but must not be linked.
            EXPECT_EQ(linksTwo, two && c.kind != QELPH_JOINT_UPRIGHT);
            // Linked bodies do not collide with each other.
            if (linksTwo) {
                EXPECT_FALSE(ra->checkCollideWithOverride(rb));
            }
            // Stepping under gravity keeps everything finite.
            steps(20);
            // A badly built frame typically shows up as NaN after a few steps, and NaN is not
            // finite.
            EXPECT_TRUE(std::isfinite(a->getPosition().y));
            // Bullet's angles in degrees.
            if (c.kind == QELPH_JOINT_UNIVERSAL) {
                // The cast is chosen by the joint's kind, because the constraint type is the same
                // for a ball.
                auto* universal = static_cast<btUniversalConstraint*>(constraint);
                EXPECT_FLOAT_EQ(joint->getAngle1(), universal->getAngle1() / 0.017453292519943295);
                EXPECT_FLOAT_EQ(joint->getAngle2(), universal->getAngle2() / 0.017453292519943295);
            }
            if (c.kind == QELPH_JOINT_HINGE2) {
                auto* hinge2 = static_cast<btHinge2Constraint*>(constraint);
                EXPECT_FLOAT_EQ(joint->getAngle1(), hinge2->getAngle1() / 0.017453292519943295);
                EXPECT_FLOAT_EQ(joint->getAngle2(), hinge2->getAngle2() / 0.017453292519943295);
            }
        }
    }
}

TEST_F(BulletJoints, BallHoldsTheAnchorAndUprightOnlyTurnsAboutX)
{
    qel_refptr<CQelPHBody> hanging = boxBody({0.5f, 0.5f, 0.5f}, {1, 2, 0});
    qel_refptr<CQelBulletJoint> ball = newJoint(QELPH_JOINT_BALL, hanging.get());
    ball->setAnchor({0, 2, 0});
    ball->setEntity1Position({1, 2, 0});
    ball->forceRebuild();
    steps(60);
    const CVector3 p = hanging->getPosition();
    // The anchor is at (0, 2, 0) and the body began 1 away from it. However far it swings, that
    // distance has to hold.
    EXPECT_NEAR(std::sqrt(p.x * p.x + (p.y - 2) * (p.y - 2) + p.z * p.z), 1.0f, 0.02f);
    EXPECT_LT(p.x, 0.95f);  // it swung down

    world->setGravity({0, 0, 0});
    qel_refptr<CQelPHBody> upright = boxBody({0.5f, 0.5f, 0.5f}, {-2, 0, 0});
    qel_refptr<CQelBulletJoint> joint = newJoint(QELPH_JOINT_UPRIGHT, upright.get());
    joint->setEntity1Position({-2, 0, 0});
    joint->forceRebuild();
    // The body spins about all three axes at first. The constraint must remove y and z and leave
    // x, which may still lose speed to damping; hence the loose lower bound on it.
    upright->setAngularVelocity({1, 1, 1});
    steps(10);
    const CVector3 w = upright->getAngularVelocity();
    EXPECT_NEAR(w.y, 0.0f, 1e-3);
    EXPECT_NEAR(w.z, 0.0f, 1e-3);
    EXPECT_GT(std::fabs(w.x), 0.1f);
}

TEST_F(BulletJoints, RebuildPosesBodiesAndPutsThemBackAwake)
{
    qel_refptr<CQelPHBody> a = boxBody({1, 1, 1}, {0, 2, 0});
    qel_refptr<CQelPHBody> b = boxBody({1, 1, 1}, {3, 2, 0});
    btRigidBody* ra = static_cast<CQelBulletBody*>(a.get())->getRigidBody();
    btRigidBody* rb = static_cast<CQelBulletBody*>(b.get())->getRigidBody();
    // Both bodies are put to sleep by hand, so finding them active afterwards proves that the
    // rebuild woke them.
    ra->setActivationState(ISLAND_SLEEPING);
    rb->setActivationState(ISLAND_SLEEPING);
    qel_refptr<CQelBulletJoint> joint = newJoint(QELPH_JOINT_BALL, a.get(), b.get());
    // The reference poses are elsewhere: the frames come from them.
    joint->setEntity1Position({10, 0, 0});
    joint->setEntity2Position({12, 0, 0});
    joint->setAnchor({11, 0, 0});
    joint->forceRebuild();
    // The bodies take the reference poses only while the constraint is made; afterwards they must
    // be back where they were.
    EXPECT_EQ(v3(ra->getWorldTransform().getOrigin()), CVector3(0, 2, 0));
    EXPECT_EQ(v3(rb->getWorldTransform().getOrigin()), CVector3(3, 2, 0));
    EXPECT_EQ(ra->getActivationState(), ACTIVE_TAG);
    EXPECT_EQ(rb->getActivationState(), ACTIVE_TAG);
    auto* ball = static_cast<btGeneric6DofConstraint*>(joint->getAdapter()->getConstraint());
    // The frames are the anchor relative to each reference pose: 11 - 10 = 1 and 11 - 12 = -1.
    // Taken from the real position (0, 2, 0), the first would be (11, -2, 0).
    EXPECT_EQ(v3(ball->getFrameOffsetA().getOrigin()), CVector3(1, 0, 0));
    EXPECT_EQ(v3(ball->getFrameOffsetB().getOrigin()), CVector3(-1, 0, 0));
    btVector3 lower, upper;
    ball->getLinearLowerLimit(lower);
    ball->getLinearUpperLimit(upper);
    // Equal limits would lock the axes completely; the ball leaves 0.001 of play each way.
    EXPECT_EQ(v3(lower), CVector3(-0.001f, -0.001f, -0.001f));
    EXPECT_EQ(v3(upper), CVector3(0.001f, 0.001f, 0.001f));
}

TEST_F(BulletJoints, EnableReleaseAndKindsWithoutConstraint)
{
    qel_refptr<CQelPHBody> body = boxBody({1, 1, 1}, {0, 2, 0});
    qel_refptr<CQelBulletJoint> joint = newJoint(QELPH_JOINT_HINGE, body.get());
    // A disabled joint still gets its constraint, merely switched off, so enabling it later needs
    // no rebuild.
    joint->setEnabled(false);
    joint->forceRebuild();
    btTypedConstraint* hinge = joint->getAdapter()->getConstraint();
    EXPECT_FALSE(hinge->isEnabled());
    static_cast<CQelBulletBody*>(body.get())->getRigidBody()->setActivationState(ISLAND_SLEEPING);
    joint->setEnabled(true);
    EXPECT_TRUE(hinge->isEnabled());
    // Enabling has to wake the body, since Bullet does not simulate a sleeping one and the joint
    // would have no visible effect.
    EXPECT_EQ(static_cast<CQelBulletBody*>(body.get())->getRigidBody()->getActivationState(), ACTIVE_TAG);

    // Kinds that make nothing keep the constraint there is.
    for (int kind : {int(QELPH_JOINT_NONE), 7, -1}) {
        joint->setJointType(kind);
        joint->forceRebuild();
        // The same pointer as before: the old constraint was neither freed nor made anew.
        EXPECT_EQ(joint->getAdapter()->getConstraint(), hinge);
        EXPECT_EQ(dynamics()->getNumConstraints(), 1);
    }
    // From here on hinge must not be used, as the constraint it points to has been released.
    joint->releaseConstraint();
    EXPECT_EQ(joint->getAdapter(), nullptr);
    EXPECT_EQ(dynamics()->getNumConstraints(), 0);
    EXPECT_EQ(joint->getAngle1(), 0.0f);

    // A second rebuild replaces the constraint.
    joint->setJointType(QELPH_JOINT_HINGE);
    joint->forceRebuild();
    // The old constraint must leave the world before the new one enters, or the count would be 2.
    joint->forceRebuild();
    EXPECT_EQ(dynamics()->getNumConstraints(), 1);
}

TEST_F(BulletJoints, WithoutBodyOneNothingIsBuilt)
{
    qel_refptr<CQelPHBody> body = boxBody({1, 1, 1}, {0, 2, 0});
    // Body 2 alone is not enough: the rebuild logs the missing body 1 and makes neither adapter
    // nor constraint.
    qel_refptr<CQelBulletJoint> joint = newJoint(QELPH_JOINT_HINGE, nullptr, body.get());
    testsupport::LogCapture log;
    joint->forceRebuild();
    EXPECT_TRUE(log.contains("no body 1"));
    EXPECT_EQ(joint->getAdapter(), nullptr);
    EXPECT_EQ(dynamics()->getNumConstraints(), 0);
    // Setters on a joint without constraint only store.
    joint->setVelocity(0, 10);
    EXPECT_EQ(joint->getVelocity(0), 10.0f);
}

TEST_F(BulletJoints, ConstraintGoesWhenItsRigidBodyIsFreed)
{
    qel_refptr<CQelPHBody> a = boxBody({1, 1, 1}, {0, 2, 0});
    qel_refptr<CQelPHBody> b = boxBody({1, 1, 1}, {0, 3.5f, 0});
    qel_refptr<CQelBulletJoint> joint = newJoint(QELPH_JOINT_HINGE, a.get(), b.get());
    joint->setEntity1Position({0, 2, 0});
    joint->setEntity2Position({0, 3.5f, 0});
    joint->forceRebuild();
    ASSERT_EQ(dynamics()->getNumConstraints(), 1);
    // Body 2 is built again: its old rigid body is freed, and the constraint
    // that pointed at it with it. Stepping afterwards touches nothing freed.
    b->forceRebuild();
    EXPECT_EQ(dynamics()->getNumConstraints(), 0);
    EXPECT_EQ(joint->getAdapter(), nullptr);
    steps(5);
    joint->forceRebuild();
    EXPECT_EQ(dynamics()->getNumConstraints(), 1);
    // The world going away frees the rigid bodies; the joint keeps the world
    // alive for its count and its constraint is gone with the bodies.
    world->releaseBulletWorld();
    EXPECT_EQ(joint->getAdapter(), nullptr);
    EXPECT_EQ(world->getJointCount(), 1);
}

TEST_F(BulletJoints, RatesFollowTheMeasuredPositionAndAngle)
{
    // The rate of a driven slider or hinge is its motor's velocity, with the
    // sign in which its position, respectively angle, changes; alone and
    // against a second body.
    world->setGravity({0, 0, 0});
    for (bool withBody2 : {false, true}) {
        for (float velocity : {1.0f, -1.0f}) {
            SCOPED_TRACE(testing::Message() << "body 2 " << withBody2 << ", velocity " << velocity);
            qel_refptr<CQelPHBody> body = boxBody({0.5f, 0.5f, 0.5f}, {0, 0, 0});
            qel_refptr<CQelPHBody> other = boxBody({0.5f, 0.5f, 0.5f}, {0, 5, 0});
            qel_refptr<CQelBulletJoint> slider = newJoint(QELPH_JOINT_SLIDER, body.get(), withBody2 ? other.get() : nullptr);
            slider->setAxis1({1, 0, 0});
            slider->setEntity2Position({0, 5, 0});
            // Wide stops are needed because the default low stop would hold the slider when it is
            // driven backwards.
            slider->setLowStop(0, -10);
            slider->setHighStop(0, 10);
            slider->setVelocity(0, velocity);
            slider->setForce(0, 500);
            slider->forceRebuild();
            steps(20);
            // Position and rate are read first, then one more step is made. The product of the
            // change and the rate is positive only if both have the same sign.
            const float position = slider->getPosition1();
            const float rate = slider->getRate1();
            steps(1);
            EXPECT_GT((slider->getPosition1() - position) * rate, 0.0f);
            // With a second free body the motor pushes both of them, and the test then checks just
            // the sign of the rate, not its size.
            if (!withBody2) {
                EXPECT_NEAR(std::fabs(rate), 1.0f, 0.1f);
            }

            // Placed at x = 10, far from the slider, which travels less than 1 in these steps.
            qel_refptr<CQelPHBody> wheel = boxBody({0.5f, 0.5f, 0.5f}, {10, 0, 0});
            qel_refptr<CQelBulletJoint> hinge = newJoint(QELPH_JOINT_HINGE, wheel.get());
            hinge->setEntity1Position({10, 0, 0});
            hinge->setAnchor({10, 0, 0});
            hinge->setAxis1({0, 1, 0});
            // Stops at ±170 stay inside the ±180° at which the measured angle wraps; 21 steps at
            // 45° per second turn the wheel by only about 16°.
            hinge->setLowStop(0, -170);
            hinge->setHighStop(0, 170);
            hinge->setVelocity(0, 45 * velocity);
            hinge->setForce(0, 500);
            hinge->forceRebuild();
            steps(20);
            const float angle = hinge->getAngle1();
            const float turnRate = hinge->getAngleRate1();
            steps(1);
            EXPECT_GT((hinge->getAngle1() - angle) * turnRate, 0.0f);
            // The rate comes back in degrees per second, the unit in which the motor's velocity
            // was given.
            EXPECT_NEAR(std::fabs(turnRate), 45.0f, 3.0f);
        }
    }
}
