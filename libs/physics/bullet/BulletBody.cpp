/*
 * Runs a rigid body on Bullet, standing between the engine-neutral base class and a btRigidBody
 * that exists only after rebuild. Until then setters store base values and queries answer from
 * them; afterwards the rigid body's own transform and velocities are the answer. Within a step,
 * the contact hooks append and unlink records on this body's list, and Bullet reports motion
 * through setWorldTransform. Before the next step updateBeforeStep turns a sensor's records into
 * begin and end notices, then runs ticker, water and controller. Building, creating and destroying
 * must happen outside Bullet's step.
 */
#include "bullet/BulletBody.h"

#include <cmath>

#include "bullet/BulletJoint.h"
#include "bullet/BulletShape.h"
#include "bullet/BulletWorld.h"
#include "control/Controller.h"
#include "core/Log.h"
#include "core/Report.h"
#include "math/Matrix.h"
#include "shape/Shape.h"

namespace {

// A body Bullet has marked WANTS_DEACTIVATION already counts as inactive here, before its island
// really sleeps.
bool activeState(const btRigidBody* body)
{
    const int state = body->getActivationState();
    return state == ACTIVE_TAG || state == DISABLE_DEACTIVATION;
}

// Replaces NaN only; an infinite value passes through unchanged.
float finiteOrZero(float v) { return std::isnan(v) ? 0.0f : v; }

} // namespace

// A world that is not a CQelBulletWorld leaves m_bulletWorld null; rebuild then logs and returns,
// and the body keeps answering base values.
CQelBulletBody::CQelBulletBody(CQelPHWorld* world)
    : CQelPHBody(world), m_bulletWorld(dynamic_cast<CQelBulletWorld*>(world))
{
    if (m_bulletWorld)
        QEL_ASSERT(!m_bulletWorld->isInBulletStep(), u"a body created inside the physics step");
}

CQelBulletBody::~CQelBulletBody()
{
    if (m_bulletWorld) {
        QEL_ASSERT(!m_bulletWorld->isInBulletStep(), u"a body destroyed inside the physics step");
        // Every touch this body takes part in ends before it is freed.
        m_bulletWorld->bodyGoingAway(this);
        // Must run while the members still exist. Inside a destructor the virtual notifyContactEnd
        // resolves to this class's version, not to one from a derived class.
        endAllTouches();
    }
    // The rigid body holds this object as motion state and user pointer, so it has to go before
    // the object does.
    releaseRigidBody(false);
}

// Ends exactly the touches whose begin was delivered: the touched set, plus ends still waiting,
// minus begins still waiting. With touched {A, B}, pending ends {C} and pending begins {B}, A and
// C get an end and B gets nothing.
void CQelBulletBody::endAllTouches()
{
    std::set<CQelBulletBody*> ending;
    ending.swap(m_touched);
    for (CQelBulletBody* other : m_pendingEnds)
        ending.insert(other);
    for (CQelBulletBody* other : m_pendingBegins)
        ending.erase(other);
    // The sets are emptied before the first notice, so a receiver that calls back into this body
    // finds no touch left to end twice.
    m_pendingEnds.clear();
    m_pendingBegins.clear();
    m_nextTouched.clear();
    for (CQelBulletBody* other : ending)
        notifyContactEnd(0, other);
}

// Removes one body from all four sets and reports an end only if its begin was delivered. A
// waiting end implies that; a touched body whose begin still waits was never announced, so it goes
// silently.
void CQelBulletBody::forgetTouchedBody(CQelBulletBody* other)
{
    const bool beginDue = m_pendingBegins.erase(other) > 0;
    const bool endDue = m_pendingEnds.erase(other) > 0;
    const bool touched = m_touched.erase(other) > 0;
    m_nextTouched.erase(other);
    if (endDue || (touched && !beginDue))
        notifyContactEnd(0, other);
}

// Touches are dropped here without end notices, unlike in the destructor.
void CQelBulletBody::detachFromWorld()
{
    m_touched.clear();
    m_nextTouched.clear();
    m_pendingEnds.clear();
    m_pendingBegins.clear();
    releaseRigidBody(false);
    // Cleared only now, because releaseRigidBody needs the world to take the rigid body out of it.
    m_bulletWorld = nullptr;
    CQelPHBody::detachFromWorld();
}

// With keepShape the body stays registered as a user of the shape it was built from; otherwise
// that registration ends too.
void CQelBulletBody::releaseRigidBody(bool keepShape)
{
    if (m_rigidBody) {
        // Joint constraints never outlive the rigid bodies they link.
        dropJointConstraintsOf(m_rigidBody);
        // Leaving the dynamics world drops the contact points of the body,
        // and with them the records on both sides.
        if (m_bulletWorld && m_bulletWorld->getDynamicsWorld())
            m_bulletWorld->getDynamicsWorld()->removeRigidBody(m_rigidBody);
        delete m_rigidBody;
        m_rigidBody = nullptr;
    }
    // Unlinks whatever records are still listed, also when there was no rigid body.
    releaseContacts();
    if (!keepShape && m_builtShape) {
        m_builtShape->removeUser(this);
        m_builtShape = nullptr;
    }
}

// The list takes its own reference, given back by unlinkContact. The record must not be in a list
// already, since its links are overwritten.
void CQelBulletBody::appendContact(CContactPoint* record)
{
    record->incRef();
    record->inList = true;
    record->next = nullptr;
    record->previous = m_contactTail;
    if (m_contactTail)
        m_contactTail->next = record;
    else
        m_contactHead = record;
    m_contactTail = record;
    ++m_contactCount;
}

void CQelBulletBody::unlinkContact(CContactPoint* record)
{
    // A null record or one not in the list changes nothing, so count and reference drop once per
    // append.
    if (!record || !record->inList)
        return;
    if (record->previous)
        record->previous->next = record->next;
    else
        m_contactHead = record->next;
    if (record->next)
        record->next->previous = record->previous;
    else
        m_contactTail = record->previous;
    record->next = record->previous = nullptr;
    record->inList = false;
    --m_contactCount;
    // Comes last because it may free the record.
    record->decRef();
}

void CQelBulletBody::releaseContacts()
{
    while (m_contactHead)
        unlinkContact(m_contactHead);
}

// Builds the rigid body from the current shape, flags, mass and collision group, then files the
// body in a list. Without usable geometry no rigid body is made, but list and mass are still
// recorded.
void CQelBulletBody::rebuild()
{
    if (!m_bulletWorld) {
        qelLogLine("CQelBulletBody::rebuild: the body has no Bullet world");
        return;
    }
    if (!QEL_ASSERT(!m_bulletWorld->isInBulletStep(), u"a body built inside the physics step"))
        return;
    // A second rebuild starts from nothing: the earlier rigid body goes.
    releaseRigidBody(false);

    auto* shape = dynamic_cast<CQelBulletShape*>(getShape());
    ensureBuilt(shape);
    const int32_t flags = getFlags();
    m_sensor = (flags & QELPH_BODY_SENSOR) != 0;
    m_reportsImpacts = false;

    float mass = shape ? shape->getTotalMass() : 0.0f;
    btVector3 inertia = shape ? shape->getLocalInertia() : btVector3(0, 0, 0);
    if (flags & QELPH_BODY_OWN_MASS)
        mass = getOwnMass();
    // The list numbers match Bullet's activation states: 1 active, 2 sleeping, 4 never
    // deactivated. A plain body gets 1, a static one 2; a built sensor gets 4 even when it is also
    // static.
    int list = 1;
    const bool isStatic = (flags & QELPH_BODY_STATIC) != 0;
    // Applied after the own mass, so static wins: an own mass of 50 still becomes 0, which is how
    // Bullet recognises an immovable body.
    if (isStatic) {
        mass = 0.0f;
        inertia.setValue(0, 0, 0);
        list = 2;
    }

    btDiscreteDynamicsWorld* dynamics = m_bulletWorld->getDynamicsWorld();
    if (shape && shape->hasBodyGeometry() && !dynamics)
        qelLogLine("CQelBulletBody::rebuild: the world is not built; the body stays out of Bullet");
    if (shape && shape->hasBodyGeometry() && dynamics) {
        const uint32_t row = m_bulletWorld->getCollisionRow(getCollisionGroup());
        if (m_sensor) {
            // No motion state: a sensor starts at the identity and follows
            // setPosition only.
            btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, shape->getBulletShape(), btVector3(0, 0, 0));
            // Makes the contact-added hook append records to this body; updateBeforeStep derives
            // the touches from them.
            m_recordsContacts = true;
            m_rigidBody = new btRigidBody(info);
            m_rigidBody->setUserPointer(this);
            // Without the custom material flag Bullet would not call the contact hook for the
            // sensor's sake, and touches could go unseen. The no-response flag lets other bodies
            // pass through.
            m_rigidBody->setCollisionFlags(m_rigidBody->getCollisionFlags()
                                           | btCollisionObject::CF_NO_CONTACT_RESPONSE
                                           | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
            QelBullet::addRigidBody(dynamics, m_rigidBody, getCollisionGroup(), row);
            list = 4;
        } else {
            // Passing this object as motion state makes the constructor fetch the starting
            // transform from getWorldTransform, that is, from the stored position and rotation.
            btRigidBody::btRigidBodyConstructionInfo info(mass, this, shape->getBulletShape(), inertia);
            m_rigidBody = new btRigidBody(info);
            // Body-wide values for contacts that do not reach the contact-added hook, which sets
            // friction and restitution per point. Without a first geom or material Bullet's
            // defaults stay.
            if (CQelPHGeom* first = shape->getGeom2(0)) {
                if (CQelPHMaterial* material = first->getMaterial(-1, 0)) {
                    m_rigidBody->setFriction(material->getStaticFriction());
                    m_rigidBody->setRestitution(material->getRestitution());
                }
            }
            m_rigidBody->setDamping(getDefaultLinearDamping(), getDefaultAngularDamping());
            if (isStatic) {
                m_rigidBody->setCcdMotionThreshold(0.5f * shape->getMinGeomRadius());
                m_rigidBody->setCcdSweptSphereRadius(0.4f * shape->getMinGeomRadius());
            }
            // The flag brings contacts to the hook, and m_reportsImpacts makes the hook measure
            // their strength and queue them.
            if (flags & QELPH_BODY_IMPACTS) {
                m_rigidBody->setCollisionFlags(m_rigidBody->getCollisionFlags()
                                               | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
                m_reportsImpacts = true;
            }
            m_rigidBody->setUserPointer(this);
            if (!isStatic && (flags & QELPH_BODY_NO_ROTATION))
                m_rigidBody->setAngularFactor(btVector3(0, 0, 0));
            QelBullet::addRigidBody(dynamics, m_rigidBody, getCollisionGroup(), row);
        }
        // Remembered apart from getShape(), because setShape may replace that one before the next
        // release, and removeUser must reach the shape that was registered here.
        m_builtShape = shape;
        shape->addUser(this);
    }

    list = adjustBuildList(list);
    setBuiltState(list, mass);
    // An attached controller puts the body in list 4 whatever the build chose.
    moveToList(getController() ? 4 : list);
}

void CQelBulletBody::moveToDefaultList()
{
    CQelPHBody::moveToDefaultList();
    // A body whose default is the sleep list, such as a static one, is not woken.
    if (m_rigidBody && getCurrentList() != 2)
        m_rigidBody->activate(false);
}

// Bullet sets both dampings in one call, so the other is read back and passed along. The value
// lasts until the next rebuild, which applies the defaults again.
void CQelBulletBody::setLinearDamping(float value)
{
    if (m_rigidBody)
        m_rigidBody->setDamping(value, m_rigidBody->getAngularDamping());
}

void CQelBulletBody::setAngularDamping(float value)
{
    if (m_rigidBody)
        m_rigidBody->setDamping(m_rigidBody->getLinearDamping(), value);
}

void CQelBulletBody::updateBeforeStep()
{
    if (!m_rigidBody) {
        CQelPHBody::updateBeforeStep();
        return;
    }
    // A sleeping body skips ticker, water and controller and moves to the sleep list. Sensors are
    // exempt: they are built with mass 0, and Bullet marks such bodies sleeping when they join the
    // world.
    if (!activeState(m_rigidBody) && !m_sensor) {
        moveToSleepList();
        return;
    }
    if (m_sensor) {
        // Compares the bodies touched now with those of the previous pass. From {A, B} to {B, C}:
        // A ends, C begins, B is silent. Being a set, it counts a body with several contact points
        // once.
        m_nextTouched.clear();
        for (CContactPoint* c = m_contactHead; c; c = c->next)
            if (c->otherBody)
                m_nextTouched.insert(c->otherBody);
        for (CQelBulletBody* other : m_touched)
            if (!m_nextTouched.count(other))
                m_pendingEnds.insert(other);
        for (CQelBulletBody* other : m_nextTouched)
            if (!m_touched.count(other))
                m_pendingBegins.insert(other);
        // Updated before any notice goes out, so forgetTouchedBody judges by the new state when a
        // receiver destroys a body.
        m_touched.swap(m_nextTouched);
        m_nextTouched.clear();
        // All ends before any begin, each in ascending order. A receiver may
        // destroy bodies; forgetTouchedBody keeps these sets current.
        while (!m_pendingEnds.empty()) {
            CQelBulletBody* other = *m_pendingEnds.begin();
            // Taken out before the call, since the receiver may destroy this very body or change
            // the set.
            m_pendingEnds.erase(m_pendingEnds.begin());
            notifyContactEnd(0, other);
        }
        while (!m_pendingBegins.empty()) {
            CQelBulletBody* other = *m_pendingBegins.begin();
            m_pendingBegins.erase(m_pendingBegins.begin());
            notifyContactBegin(0, other);
        }
    }
    if (IQelPHTicker* ticker = getTicker())
        ticker->tick(this);
    applyWorldWater();
    // Read after the tick, so a controller the ticker attached or removed counts in this same
    // step.
    if (getController() && getWorld())
        stepController(getWorld()->getFixedTimeStep());
}

// Bullet takes group and mask only when a body is added, so the body leaves the world and joins
// again. The group is read back from the base, which keeps the old one if the new one was refused.
void CQelBulletBody::setCollisionMask(int group)
{
    CQelPHBody::setCollisionMask(group);
    if (m_rigidBody && m_bulletWorld && m_bulletWorld->getDynamicsWorld()) {
        btDiscreteDynamicsWorld* dynamics = m_bulletWorld->getDynamicsWorld();
        dynamics->removeRigidBody(m_rigidBody);
        QelBullet::addRigidBody(dynamics, m_rigidBody, getCollisionGroup(),
                                m_bulletWorld->getCollisionRow(getCollisionGroup()));
    }
}

void CQelBulletBody::setPosition(const CVector3& position)
{
    CQelPHBody::setPosition(position);
    if (m_rigidBody) {
        btTransform t = m_rigidBody->getWorldTransform();
        t.setOrigin(QelBullet::toBt(position));
        m_rigidBody->setWorldTransform(t);
    }
}

// The matrix conversion allows for a quaternion that is not of unit length, but it must not be
// zero.
void CQelBulletBody::setRotation(const CVector4& quaternion)
{
    CQelPHBody::setRotation(quaternion);
    if (m_rigidBody) {
        btTransform t = m_rigidBody->getWorldTransform();
        t.setBasis(btMatrix3x3(QelBullet::toBtQuaternion(quaternion)));
        m_rigidBody->setWorldTransform(t);
    }
}

// Once built, the rigid body's transform counts; m_position and m_rotation hold what the setters
// stored, not the simulated placement.
btTransform CQelBulletBody::currentTransform() const
{
    return m_rigidBody ? m_rigidBody->getWorldTransform() : QelBullet::makeTransform(m_position, m_rotation);
}

// Leaves the output untouched when there is no rigid body.
void CQelBulletBody::getTransform(CMatrix* out)
{
    if (m_rigidBody && out)
        *out = QelBullet::toMatrix(m_rigidBody->getWorldTransform());
}

CVector3 CQelBulletBody::getPosition()
{
    if (!m_rigidBody)
        return CQelPHBody::getPosition();
    const btVector3& o = m_rigidBody->getWorldTransform().getOrigin();
    return CVector3(finiteOrZero(o.x()), finiteOrZero(o.y()), finiteOrZero(o.z()));
}

// Recomputed from the basis, so it may come back with all signs flipped against the quaternion
// that was set; both describe the same rotation.
CVector4 CQelBulletBody::getRotation()
{
    if (!m_rigidBody)
        return CQelPHBody::getRotation();
    return QelBullet::basisQuaternion(m_rigidBody->getWorldTransform().getBasis());
}

CVector3 CQelBulletBody::getLinearVelocity()
{
    return m_rigidBody ? QelBullet::fromBt(m_rigidBody->getLinearVelocity()) : CVector3();
}

CVector3 CQelBulletBody::getAngularVelocity()
{
    return m_rigidBody ? QelBullet::fromBt(m_rigidBody->getAngularVelocity()) : CVector3();
}

void CQelBulletBody::setAngularVelocity(const CVector3& velocity)
{
    if (m_rigidBody)
        m_rigidBody->setAngularVelocity(QelBullet::toBt(velocity));
}

void CQelBulletBody::applyCentralForce(const CVector3& force)
{
    if (!m_rigidBody)
        return;
    m_rigidBody->applyCentralForce(QelBullet::toBt(force));
    // Wakes the body, as a sleeping one would not be moved by the force.
    m_rigidBody->activate(false);
}

void CQelBulletBody::applyTorque(const CVector3& torque)
{
    if (!m_rigidBody)
        return;
    m_rigidBody->applyTorque(QelBullet::toBt(torque));
    m_rigidBody->activate(false);
}

void CQelBulletBody::applyForceAtPoint(const CVector3& force, const CVector3& point)
{
    if (!m_rigidBody)
        return;
    // Force times the linear factor; torque (r × that) times the angular
    // factor, r from the body's origin in world axes.
    const btVector3 r = QelBullet::toBt(point) - m_rigidBody->getWorldTransform().getOrigin();
    // For a body at (5, 0, 0), a force (0, 2, 0) at (6, 0, 0) gives r = (1, 0, 0) and the torque
    // (0, 0, 2).
    m_rigidBody->applyForce(QelBullet::toBt(force), r);
    m_rigidBody->activate(false);
}

bool CQelBulletBody::isSleeping() { return m_rigidBody ? !activeState(m_rigidBody) : false; }

void CQelBulletBody::setShape(CQelPHShape* shape)
{
    // The rigid body keeps the shape it was built from until the next build.
    CQelPHBody::setShape(shape);
}

// Points take rotation and origin, vectors the rotation only. Unrotated at (10, 0, 0), the point
// (1, 2, 3) becomes (11, 2, 3), while the vector stays (1, 2, 3).
CVector3 CQelBulletBody::localToWorldPoint(const CVector3& point)
{
    return QelBullet::fromBt(currentTransform() * QelBullet::toBt(point));
}

CVector3 CQelBulletBody::localToWorldVector(const CVector3& vector)
{
    return QelBullet::fromBt(currentTransform().getBasis() * QelBullet::toBt(vector));
}

CVector3 CQelBulletBody::getPointVelocity(const CVector3& offset)
{
    return m_rigidBody ? QelBullet::fromBt(m_rigidBody->getVelocityInLocalPoint(QelBullet::toBt(offset)))
                       : CVector3();
}

// Takes a world position, where getPointVelocity takes an offset. Spinning at (0, 1, 0) without
// linear motion, a point 1 along x from the origin moves at (0, 0, -1).
CVector3 CQelBulletBody::getWorldPointVelocity(const CVector3& point)
{
    if (!m_rigidBody || (getFlags() & QELPH_BODY_STATIC))
        return CVector3();
    const btVector3 r = QelBullet::toBt(point) - m_rigidBody->getWorldTransform().getOrigin();
    return QelBullet::fromBt(m_rigidBody->getLinearVelocity() + m_rigidBody->getAngularVelocity().cross(r));
}

CVector3 CQelBulletBody::worldToLocalPoint(const CVector3& point)
{
    return QelBullet::fromBt(currentTransform().invXform(QelBullet::toBt(point)));
}

CVector3 CQelBulletBody::worldToLocalVector(const CVector3& vector)
{
    // The transpose of a pure rotation is its inverse.
    return QelBullet::fromBt(currentTransform().getBasis().transpose() * QelBullet::toBt(vector));
}

void CQelBulletBody::setMassInfo(const SQelPHMassInfo& record)
{
    const SQelPHMassInfo& old = *getMassInfo();
    // An unchanged record returns early, so setting it again every step does not keep the body
    // awake.
    if (record.kind == old.kind && record.steering == old.steering && record.value == old.value
        && record.speed == old.speed && record.point.x == old.point.x && record.point.y == old.point.y
        && record.point.z == old.point.z)
        return;
    // Worked out before the base stores the record: old refers to the stored one and would read
    // the new values afterwards.
    const bool kindChanged = record.kind != old.kind;
    CQelPHBody::setMassInfo(record);
    if (m_rigidBody)
        m_rigidBody->activate(false);
    // The kind decides between list 4 and the default list, so only a change of kind needs a new
    // placement.
    if (kindChanged)
        restoreList();
}

// Bullet asks for this when the rigid body is constructed; the answer is the stored placement.
void CQelBulletBody::getWorldTransform(btTransform& transform) const
{
    transform = QelBullet::makeTransform(m_position, m_rotation);
}

void CQelBulletBody::setWorldTransform(const btTransform& transform) { updateFromBullet(transform); }

void CQelBulletBody::updateFromBullet(const btTransform& transform)
{
    // Called inside Bullet's step: the receiver must not change the world
    // (creating, building or destroying bodies is refused by assertion).
    if (CQelPHWorld* world = getWorld()) {
        if (IQelPHBodyMoved* receiver = world->getBodyMovedCallback())
            receiver->bodyMoved(this, QelBullet::toMatrix(transform));
    }
    // A body that fell asleep and was woken during the step returns from the sleep list to its
    // proper list here.
    restoreList();
}
