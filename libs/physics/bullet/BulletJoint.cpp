/*
 * Turns a joint's neutral settings (type, anchor, axes, stops, motor) into a Bullet constraint
 * held by an adapter, one adapter class per kind of joint. The joint's rebuild poses both bodies
 * at their entity transforms, constructs the adapter, which registers itself with the dynamics
 * world, and then puts the bodies back. Later setting changes are stored in the joint first and
 * then read back by the adapter. Angles are in degrees on the joint and in radians in Bullet, and
 * are converted at that border. Destroying an adapter takes its constraint out of the world.
 */
#include "bullet/BulletJoint.h"

#include <cmath>
#include <vector>

#include "bullet/BulletBody.h"
#include "bullet/BulletEngine.h"
#include "bullet/BulletWorld.h"
#include "core/Log.h"

namespace {

constexpr double kDegree = 0.017453292519943295;
// The user type that marks a constraint whose user pointer is its adapter.
constexpr int kAdapterConstraint = 0x51454c4a;

float radians(float degrees) { return static_cast<float>(degrees * kDegree); }
float degrees(float radians) { return static_cast<float>(radians / kDegree); }

// Null for a null body as well as for one that is not a Bullet body or has no rigid body yet, so
// callers need only one test.
btRigidBody* rigidOf(CQelPHBody* body)
{
    auto* bullet = dynamic_cast<CQelBulletBody*>(body);
    return bullet ? bullet->getRigidBody() : nullptr;
}

// A vector of the world in the frame of a body posed by t.
btVector3 localVector(const btTransform& t, const btVector3& v) { return t.getBasis().transpose() * v; }
// Inverse of the body's pose; the transpose serves as inverse because a rotation basis is
// orthonormal. For a body at (10,0,0) turned 90 degrees about z, the world point (10,2,0) gives
// the offset (0,2,0) and the local point (2,0,0).
btVector3 localPoint(const btTransform& t, const btVector3& p) { return t.getBasis().transpose() * (p - t.getOrigin()); }

class CBulletHinge : public CBulletJoint {
public:
    CBulletHinge(CQelBulletJoint* joint, btDiscreteDynamicsWorld* world, btRigidBody* a, btRigidBody* b)
        : CBulletJoint(joint, world)
    {
        // Anchor and axis are world values, made local with the poses the bodies have at this
        // moment. That is why rebuild must have set the entity poses before it constructs an
        // adapter.
        const btVector3 anchor = QelBullet::toBt(joint->getAnchor());
        const btVector3 axis = QelBullet::toBt(joint->getAxis1());
        const btTransform& ta = a->getWorldTransform();
        btHingeConstraint* hinge;
        if (b) {
            const btTransform& tb = b->getWorldTransform();
            hinge = new btHingeConstraint(*a, *b, localPoint(ta, anchor), localPoint(tb, anchor), localVector(ta, axis),
                                          localVector(tb, axis), false);
        } else {
            hinge = new btHingeConstraint(*a, localPoint(ta, anchor), localVector(ta, axis), false);
        }
        m_hinge = hinge;
        // Bullet treats a lower limit above the upper one as no limit, so such a pair of stops
        // leaves the hinge free to turn.
        hinge->setLimit(radians(joint->getLowStop(0)), radians(joint->getHighStop(0)), 0.9f, 0.3f, 1.0f);
        applyMotor(0);
        adopt(hinge);
    }
    float getAngle1() override { return m_hinge->getHingeAngle(); }
    // The turn rate of the hinge angle: body A's angular velocity less body
    // B's, about the hinge axis in A's frame.
    float getAngleRate1() override
    {
        const btRigidBody& a = m_hinge->getRigidBodyA();
        const btRigidBody& b = m_hinge->getRigidBodyB();
        // Column 2 is the z axis of the constraint frame, which Bullet's hinge turns about.
        const btVector3 axis = a.getWorldTransform().getBasis() * m_hinge->getAFrame().getBasis().getColumn(2);
        return (a.getAngularVelocity() - b.getAngularVelocity()).dot(axis);
    }
    void applyMotor(int) override
    {
        // Bullet wants the largest motor impulse per step, not a torque, hence the product with
        // the fixed step: 600 at a step of 1/60 s becomes 10. A force of zero switches the motor
        // off, so the hinge swings freely instead of being braked to the target velocity.
        const float force = m_joint->getForce(0);
        m_hinge->enableAngularMotor(force != 0.0f, radians(m_joint->getVelocity(0)),
                                    static_cast<float>(force * m_joint->getFixedStep()));
    }

private:
    btHingeConstraint* m_hinge;
};

class CBulletSlider : public CBulletJoint {
public:
    CBulletSlider(CQelBulletJoint* joint, btDiscreteDynamicsWorld* world, btRigidBody* a, btRigidBody* b)
        : CBulletJoint(joint, world)
    {
        // Bullet slides along the x axis of the constraint frames, so this world rotation carries
        // x onto the joint axis; the transposed body bases then bring it into each body's frame.
        const btMatrix3x3 r = frameRotation(QelBullet::toBt(joint->getAxis1()));
        const btTransform& ta = a->getWorldTransform();
        const btTransform frameA(ta.getBasis().transpose() * r, btVector3(0, 0, 0));
        btSliderConstraint* slider;
        if (b) {
            const btTransform& tb = b->getWorldTransform();
            // Both pivots lie at body A's origin, so the slider position reads 0 at the entity
            // poses. With A at (0,0,0) and B at (3,0,0), both unrotated, frame B's origin is
            // (-3,0,0), which is A's place seen from B.
            const btTransform frameB(tb.getBasis().transpose() * r,
                                     tb.getBasis().transpose() * (ta.getOrigin() - tb.getOrigin()));
            slider = new btSliderConstraint(*a, *b, frameA, frameB, true);
        } else {
            slider = new btSliderConstraint(*a, frameA, true);
        }
        m_slider = slider;
        // Equal angular limits lock the turn about the slider axis, leaving sliding as the one
        // free motion.
        slider->setLowerAngLimit(0.0f);
        slider->setUpperAngLimit(0.0f);
        applyMotor(0);
        adopt(slider);
    }
    float getSliderPosition() override { return m_slider->getLinearPos(); }
    // Body B's velocity less body A's along the slider axis: the linear
    // position is B's pivot less A's along it (a slider on one body makes
    // that body B).
    float getSliderRate() override
    {
        const btRigidBody& a = m_slider->getRigidBodyA();
        const btRigidBody& b = m_slider->getRigidBodyB();
        const btVector3 axis = a.getWorldTransform().getBasis() * m_slider->getFrameOffsetA().getBasis().getColumn(0);
        return (b.getLinearVelocity() - a.getLinearVelocity()).dot(axis);
    }
    void applyMotor(int) override
    {
        // The stops are distances here and go in without conversion, unlike the hinge's degrees.
        // They are set together with the motor, so a changed stop reaches a live slider through
        // the same call.
        m_slider->setLowerLinLimit(m_joint->getLowStop(0));
        m_slider->setUpperLinLimit(m_joint->getHighStop(0));
        m_slider->setPoweredLinMotor(m_joint->getForce(0) > 0.0f);
        m_slider->setTargetLinMotorVelocity(m_joint->getVelocity(0));
        m_slider->setMaxLinMotorForce(m_joint->getForce(0));
    }

    // The rotation that turns the x axis onto the direction; a direction
    // (anti)parallel to x turns about y.
    static btMatrix3x3 frameRotation(btVector3 d)
    {
        // Normalizing a zero vector would divide by zero; such a direction counts as x and yields
        // no rotation.
        if (d.length2() > 0)
            d.normalize();
        else
            d.setValue(1, 0, 0);
        // This is x cross d, whose length is the sine of the angle between them; near zero it
        // gives no usable axis. For d = (0,0,1) the axis is (0,-1,0) and the angle 90 degrees; for
        // d = (-1,0,0) the fallback y axis with 180 degrees still turns x onto d.
        btVector3 axis(0, -d.z(), d.y());
        if (axis.length() < 0.001f)
            axis.setValue(0, 1, 0);
        else
            axis.normalize();
        // The clamp keeps rounding from pushing the cosine past 1 or -1, where acos returns NaN.
        const btScalar angle = std::acos(btMax(btScalar(-1), btMin(btScalar(1), d.x())));
        return btMatrix3x3(btQuaternion(axis, angle));
    }

private:
    btSliderConstraint* m_slider;
};

class CBulletBall : public CBulletJoint {
public:
    CBulletBall(CQelBulletJoint* joint, btDiscreteDynamicsWorld* world, btRigidBody* a, btRigidBody* b)
        : CBulletJoint(joint, world)
    {
        const btVector3 anchor = QelBullet::toBt(joint->getAnchor());
        const btTransform frameA(btMatrix3x3::getIdentity(), localPoint(a->getWorldTransform(), anchor));
        btGeneric6DofConstraint* ball;
        if (b) {
            const btTransform frameB(btMatrix3x3::getIdentity(), localPoint(b->getWorldTransform(), anchor));
            ball = new btGeneric6DofConstraint(*a, *b, frameA, frameB, true);
        } else {
            ball = new btGeneric6DofConstraint(*a, frameA, true);
        }
        // Holds the two anchors together to within 0.001 on each axis. The angular limits keep
        // Bullet's defaults, which leave rotation free.
        ball->setLinearLowerLimit(btVector3(-0.001f, -0.001f, -0.001f));
        ball->setLinearUpperLimit(btVector3(0.001f, 0.001f, 0.001f));
        adopt(ball);
    }
};

// A joint with two axes through one anchor (universal, hinge-2): bullet's
// constraints of that kind take the same arguments and report both angles.
// Without a second body the first turns against the fixed world.
template <class Constraint>
class CBulletTwoAxes : public CBulletJoint {
public:
    CBulletTwoAxes(CQelBulletJoint* joint, btDiscreteDynamicsWorld* world, btRigidBody* a, btRigidBody* b)
        : CBulletJoint(joint, world)
    {
        // These constraints need two bodies, so Bullet's shared fixed body stands in as the first
        // and the real body moves to second place. Anchor and axes stay in world space, since the
        // constraint converts them itself from the current poses.
        btRigidBody& first = b ? *a : btTypedConstraint::getFixedBody();
        btRigidBody& second = b ? *b : *a;
        btVector3 anchor = QelBullet::toBt(joint->getAnchor());
        btVector3 axis1 = QelBullet::toBt(joint->getAxis1());
        btVector3 axis2 = QelBullet::toBt(joint->getAxis2());
        m_constraint = new Constraint(first, second, anchor, axis1, axis2);
        adopt(m_constraint);
    }
    float getAngle1() override { return m_constraint->getAngle1(); }
    float getAngle2() override { return m_constraint->getAngle2(); }

private:
    // Typed view of the constraint for the angle calls; the base holds the same object under its
    // own pointer and is the one that deletes it.
    Constraint* m_constraint;
};

using CBulletUniversal = CBulletTwoAxes<btUniversalConstraint>;
using CBulletHinge2 = CBulletTwoAxes<btHinge2Constraint>;

// Body 1 keeps its freedom of position and may turn only about its own x.
class CBulletUpright : public CBulletJoint {
public:
    CBulletUpright(CQelBulletJoint* joint, btDiscreteDynamicsWorld* world, btRigidBody* a) : CBulletJoint(joint, world)
    {
        auto* hinge = new btHingeConstraint(*a, a->getWorldTransform().getOrigin(), btVector3(1, 0, 0), false);
        // Drops the hinge's point constraint and keeps only its angular part, so the pivot does
        // not hold the body in place.
        hinge->setAngularOnly(true);
        adopt(hinge);
    }
};

} // namespace

// The constraint must leave the world before it is freed, or the next step would use a dead
// pointer. The dynamics world therefore has to outlive its adapters.
CBulletJoint::~CBulletJoint()
{
    if (m_constraint) {
        m_world->removeConstraint(m_constraint);
        delete m_constraint;
    }
}

void CBulletJoint::adopt(btTypedConstraint* constraint)
{
    m_constraint = constraint;
    constraint->setUserConstraintType(kAdapterConstraint);
    constraint->setUserConstraintPtr(this);
    // The flag stops the linked bodies from colliding with each other and also makes Bullet list
    // the constraint on both of them, the list dropJointConstraintsOf walks.
    m_world->addConstraint(constraint, true);
}

void dropJointConstraintsOf(btRigidBody* body)
{
    // Joints are collected first and released afterwards, because removing a constraint also takes
    // it off the body's list and would upset the index loop.
    std::vector<CQelBulletJoint*> joints;
    for (int i = 0; i < body->getNumConstraintRefs(); ++i) {
        btTypedConstraint* constraint = body->getConstraintRef(i);
        // The user pointer may be cast only under this mark; constraints from elsewhere can carry
        // anything there and are left alone.
        if (constraint->getUserConstraintType() == kAdapterConstraint)
            joints.push_back(static_cast<CBulletJoint*>(constraint->getUserConstraintPtr())->getJoint());
    }
    for (CQelBulletJoint* joint : joints)
        joint->releaseConstraint();
}

CQelBulletJoint::~CQelBulletJoint()
{
    if (m_adapter) {
        // Only bodies that still have their rigid bodies are woken: the
        // destructor builds nothing.
        for (CQelPHBody* body : {getBody1(), getBody2()})
            if (btRigidBody* rigid = rigidOf(body))
                rigid->activate(false);
        m_adapter = nullptr;
    }
}

double CQelBulletJoint::getFixedStep() const
{
    // Without a world the step is 0, which makes the hinge motor's impulse 0 too.
    return getWorld() ? static_cast<double>(getWorld()->getFixedTimeStep()) : 0.0;
}

// Failure at either check below leaves an existing adapter as it was. The bodies' poses are
// borrowed only after both checks, so no early return can leave a body displaced.
void CQelBulletJoint::rebuild()
{
    auto* world = dynamic_cast<CQelBulletWorld*>(getWorld());
    CQelPHBody* body1 = getBody1();
    CQelPHBody* body2 = getBody2();
    if (!body1) {
        qelLogLine("CQelBulletJoint::rebuild: the joint has no body 1; no constraint is made");
        return;
    }
    ensureBuilt(body1);
    ensureBuilt(body2);
    btDiscreteDynamicsWorld* dynamics = world ? world->getDynamicsWorld() : nullptr;
    btRigidBody* a = rigidOf(body1);
    btRigidBody* b = body2 ? rigidOf(body2) : nullptr;
    // A second body that is set but has no rigid body is refused, since going on with a null b
    // would tie body 1 to the fixed world instead.
    if (!dynamics || !a || (body2 && !b)) {
        qelLogLine("CQelBulletJoint::rebuild: a body or the world has no Bullet object; no constraint is made");
        return;
    }
    // Adapters derive their frames from the bodies' current poses, so a body that has moved must
    // briefly go back. If A's entity position is (0,0,0) but it now stands at (5,0,0), both
    // unrotated, an anchor at (0,1,0) must become local (0,1,0), not (-5,1,0).
    const btTransform savedA = a->getWorldTransform();
    a->setWorldTransform(QelBullet::makeTransform(getEntity1Position(), getEntity1Quaternion()));
    btTransform savedB;
    if (b) {
        savedB = b->getWorldTransform();
        b->setWorldTransform(QelBullet::makeTransform(getEntity2Position(), getEntity2Quaternion()));
    }

    CBulletJoint* made = nullptr;
    switch (getJointType()) {
    case QELPH_JOINT_HINGE:
        made = new CBulletHinge(this, dynamics, a, b);
        break;
    case QELPH_JOINT_SLIDER:
        made = new CBulletSlider(this, dynamics, a, b);
        break;
    case QELPH_JOINT_BALL:
        made = new CBulletBall(this, dynamics, a, b);
        break;
    case QELPH_JOINT_UNIVERSAL:
        made = new CBulletUniversal(this, dynamics, a, b);
        break;
    case QELPH_JOINT_UPRIGHT:
        made = new CBulletUpright(this, dynamics, a);
        break;
    case QELPH_JOINT_HINGE2:
        made = new CBulletHinge2(this, dynamics, a, b);
        break;
    default:
        break;  // no constraint; the previous one stays
    }
    // The old adapter is replaced only once the new one exists, and no step runs in between.
    if (made)
        m_adapter = made;
    // A new Bullet constraint starts enabled, so a joint disabled earlier has to pass that on
    // here.
    if (m_adapter)
        m_adapter->getConstraint()->setEnabled(isEnabled());

    // Restored only after the constraint has taken its frames; the wake-up lets the solver pull
    // sleeping bodies towards the joint. With false, Bullet leaves static and kinematic bodies
    // alone.
    a->setWorldTransform(savedA);
    a->activate(false);
    if (b) {
        b->setWorldTransform(savedB);
        b->activate(false);
    }
}

void CQelBulletJoint::wakeBodies()
{
    for (CQelPHBody* body : {getBody1(), getBody2()}) {
        if (!body)
            continue;
        ensureBuilt(body);
        if (btRigidBody* rigid = rigidOf(body))
            rigid->activate(false);
    }
}

void CQelBulletJoint::changed(int axis)
{
    // Without an adapter the stored value simply waits; the next rebuild reads it when it
    // constructs one.
    if (!m_adapter)
        return;
    // Hinge and slider ignore the axis passed and read axis 0 again.
    m_adapter->applyMotor(axis);
    wakeBodies();
}

void CQelBulletJoint::setLowStop(int axis, float value)
{
    // The base must store the value first, as the adapter fetches it back from the joint; the
    // other axis setters keep the same order.
    CQelPHJoint::setLowStop(axis, value);
    changed(axis);
}

void CQelBulletJoint::setHighStop(int axis, float value)
{
    CQelPHJoint::setHighStop(axis, value);
    changed(axis);
}

void CQelBulletJoint::setVelocity(int axis, float value)
{
    CQelPHJoint::setVelocity(axis, value);
    changed(axis);
}

void CQelBulletJoint::setForce(int axis, float value)
{
    CQelPHJoint::setForce(axis, value);
    changed(axis);
}

void CQelBulletJoint::setAxisParam5(int axis, float value)
{
    CQelPHJoint::setAxisParam5(axis, value);
    changed(axis);
}

// Readings are 0 while there is no constraint. Slider position and rate pass through unchanged,
// while angles and angle rates are turned from radians into degrees.
float CQelBulletJoint::getPosition1() { return m_adapter ? m_adapter->getSliderPosition() : 0.0f; }
float CQelBulletJoint::getRate1() { return m_adapter ? m_adapter->getSliderRate() : 0.0f; }
float CQelBulletJoint::getAngle1() { return m_adapter ? degrees(m_adapter->getAngle1()) : 0.0f; }
float CQelBulletJoint::getAngle2() { return m_adapter ? degrees(m_adapter->getAngle2()) : 0.0f; }
float CQelBulletJoint::getAngleRate1() { return m_adapter ? degrees(m_adapter->getAngleRate1()) : 0.0f; }
float CQelBulletJoint::getAngleRate2() { return m_adapter ? degrees(m_adapter->getAngleRate2()) : 0.0f; }

void CQelBulletJoint::setEnabled(bool enabled)
{
    // Stored even without an adapter, so that rebuild can apply it.
    CQelPHJoint::setEnabled(enabled);
    if (!m_adapter)
        return;
    m_adapter->getConstraint()->setEnabled(enabled);
    wakeBodies();
}

// Wakes no body and keeps the joint's settings, so a later rebuild can make the constraint again.
void CQelBulletJoint::releaseConstraint() { m_adapter = nullptr; }

CQelPHJoint* CQelPHBulletEngine::createJoint(CQelPHWorld* world) { return new CQelBulletJoint(world); }
