/*
 * Caches the settings of one joint between two entities and turns them into a physics joint, or
 * into a position controller on entity 1's body, when one is needed. Many setters call
 * queueRebuild, which marks the joint dirty and has the manager list it for updates. The build
 * itself comes later in ensurePhysicsJoint, reached from stepped() or from a getter. One
 * countdown, shared by queueRebuild, bodyMoved and stepped, decides how long the joint asks for
 * further steps. Changing an entity drops the built objects first, because they were made for the
 * old bodies.
 */
#include "mirror/LocalJoint.h"

#include "body/Body.h"
#include "control/Controller.h"
#include "manager/LocalEntityManager.h"
#include "mirror/LocalEntity.h"
#include "mirror/LocalEntityMove.h"
#include "objects/PhysicEngine.h"

namespace QelGame {

LocalJoint::LocalJoint(LocalEntityManager* manager) : m_manager(manager) {}

LocalJoint::~LocalJoint()
{
    releasePhysicsJoint();
    if (m_entity1)
        m_entity1->removeJoint(this);
    // One entity may fill both slots; it is told only once.
    if (m_entity2 && m_entity2 != m_entity1)
        m_entity2->removeJoint(this);
    m_entity1 = m_entity2 = nullptr;
    if (m_manager)
        m_manager->unlistJointUpdate(this);
}

// Shared by both entity setters; slot is a reference to m_entity1 or m_entity2 itself. A null net,
// or one that is not a LocalEntity, casts to null and empties the slot.
void LocalJoint::setEntity(LocalEntity*& slot, NetEntity* net)
{
    auto* entity = dynamic_cast<LocalEntity*>(net);
    if (slot == entity)
        return;
    LocalEntity* old = slot;
    releasePhysicsJoint();
    slot = entity;
    // The slot already holds the new entity here, so this asks whether the old one still fills the
    // other slot. With A in both slots, setting entity 1 to B leaves A in m_entity2, and A must
    // keep the joint.
    if (old && old != m_entity1 && old != m_entity2)
        old->removeJoint(this);
    if (entity)
        entity->addJoint(this);
    queueRebuild();
}

void LocalJoint::setEntity1(NetEntity* net) { setEntity(m_entity1, net); }
void LocalJoint::setEntity2(NetEntity* net) { setEntity(m_entity2, net); }

void LocalJoint::Destroy()
{
    // Holds a reference to the end of the method: removeJoint may drop the last other one, and
    // m_listPosition is still written afterwards.
    qel_refptr<LocalJoint> self(this);
    if (m_manager) {
        m_manager->unlistJointUpdate(this);
        m_manager->removeJoint(this);
    }
    m_listPosition = -1;
}

void LocalJoint::ensurePhysicsJoint()
{
    // A build can end with nothing, for example when entity 1 has no dynamic body. The dirty mark
    // is cleared all the same, but both pointers stay null, so the next call tries again.
    if (m_dirty || (!m_joint && !m_control)) {
        m_dirty = false;
        rebuildPhysicsJoint();
    }
}

void LocalJoint::queueRebuild()
{
    // Only marks the change: a joint already built stays in force until ensurePhysicsJoint
    // replaces it. Callers that need it gone at once call releasePhysicsJoint first.
    m_dirty = true;
    // Already listed and still counting, so restarting the countdown is enough.
    if (m_countdown > 0 && isListed()) {
        m_countdown = kUpdateSteps;
        return;
    }
    if (m_manager)
        m_manager->listJointUpdate(this);
    // m_thinkAsked keeps addThink to one call until takeThinkRequest clears it.
    if (m_info && !m_thinkAsked) {
        m_thinkAsked = true;
        m_info->addThink(this);
    }
    m_countdown = kUpdateSteps;
}

void LocalJoint::releasePhysicsJoint()
{
    if (m_controlledBody) {
        // The body may have been given another controller since; only our own is taken off. The
        // comparison needs m_control, so it has to come before m_control is cleared.
        if (m_controlledBody->getController() == m_control.get())
            m_controlledBody->setController(nullptr);
        m_controlledBody = nullptr;
    }
    m_control = nullptr;
    m_joint = nullptr;
}

namespace {

// The dynamic body of the entity, or null (none, or a static one).
CQelPHBody* dynamicBody(LocalEntity* entity)
{
    LocalEntityMove* move = entity ? entity->getMoveModel() : nullptr;
    CQelPHBody* body = move ? move->getBody() : nullptr;
    return body && !(body->getFlags() & QELPH_BODY_STATIC) ? body : nullptr;
}

} // namespace

void LocalJoint::rebuildPhysicsJoint()
{
    releasePhysicsJoint();
    CQelPHBody* body1 = dynamicBody(m_entity1);
    if (!body1)
        return;
    // The position control needs neither world nor engine, so it is handled before those checks.
    // m_joint stays null for this type, and everything that reads m_joint treats it as having no
    // joint.
    if (m_type == kPositionControl) {
        m_control = new CQelPHPhysicControllerPositionControl(m_springRate);
        m_control->setTarget(m_target);
        body1->setController(m_control.get());
        m_controlledBody = body1;
        return;
    }
    CQelPHWorld* world = m_manager ? m_manager->getPhysicsWorld() : nullptr;
    CQelPHPhysicEngine* engine = getPhysicEngine();
    if (!world || !engine)
        return;
    qel_refptr<CQelPHJoint> joint(engine->createJoint(world));
    if (!joint)
        return;
    joint->setBody1(body1);
    // Null when entity 2 is missing or has no dynamic body; the joint is then made with body 1
    // alone.
    joint->setBody2(dynamicBody(m_entity2));
    joint->setEntity1Position(m_entity1Position);
    joint->setEntity1Quaternion(m_entity1Rotation);
    joint->setEntity2Position(m_entity2Position);
    joint->setEntity2Quaternion(m_entity2Rotation);
    joint->setAnchor(m_anchor);
    joint->setAxis1(m_axis1);
    joint->setAxis2(m_axis2);
    joint->setJointType(m_type);
    joint->setEnabled(m_enabled);
    for (int i = 0; i < QELPH_JOINT_AXES; ++i) {
        joint->setLowStop(i, m_axes[i].lowStop);
        joint->setHighStop(i, m_axes[i].highStop);
        joint->setAxisParam5(i, m_axes[i].param5);
        joint->setForce(i, m_axes[i].force);
        joint->setVelocity(i, m_axes[i].velocity);
    }
    // Adds one bit and keeps the flags the joint already has.
    if (m_forceFeedback)
        joint->setFlags(joint->getFlags() | 0x100);
    // Comes after all settings above, so the joint is rebuilt from the complete set. m_joint is
    // assigned last and never points to a half-configured joint.
    joint->forceRebuild();
    m_joint = joint;
}

void LocalJoint::setEnabled(bool enabled)
{
    // A built joint switches at once instead of waiting for the queued rebuild.
    m_enabled = enabled;
    if (m_joint)
        m_joint->setEnabled(enabled);
    queueRebuild();
}

void LocalJoint::setJointType(int type)
{
    if (type == m_type)
        return;
    m_type = type;
    queueRebuild();
}

void LocalJoint::setForceFeedback(bool on)
{
    if (on == m_forceFeedback)
        return;
    m_forceFeedback = on;
    queueRebuild();
}

// The value is not compared with the stored one: an equal position also queues a rebuild and
// restarts the countdown. The same holds for the rotation, anchor and axis setters below.
void LocalJoint::setEntity1Position(const CVector3& position)
{
    m_entity1Position = position;
    queueRebuild();
}

void LocalJoint::setEntity2Position(const CVector3& position)
{
    m_entity2Position = position;
    queueRebuild();
}

void LocalJoint::setEntity1Rotation(const NetRotationInfo& rotation)
{
    // The cache holds a quaternion: Euler input is converted, other input is taken as it is.
    m_entity1Rotation = rotation.isEuler() ? rotation.toQuaternion() : rotation.getValues();
    queueRebuild();
}

void LocalJoint::setEntity2Rotation(const NetRotationInfo& rotation)
{
    m_entity2Rotation = rotation.isEuler() ? rotation.toQuaternion() : rotation.getValues();
    queueRebuild();
}

void LocalJoint::setAnchor(const CVector3& anchor)
{
    m_anchor = anchor;
    queueRebuild();
}

void LocalJoint::setAxis1(const CVector3& axis)
{
    m_axis1 = axis;
    queueRebuild();
}

void LocalJoint::setAxis2(const CVector3& axis)
{
    m_axis2 = axis;
    queueRebuild();
}

CQelPHJointAxis* LocalJoint::axis(int index)
{
    return index >= 0 && index < QELPH_JOINT_AXES ? &m_axes[index] : nullptr;
}

void LocalJoint::axisChanged()
{
    // A built joint has already received the value from setAxisValue, so no rebuild is needed and
    // the countdown is left alone.
    if (!m_joint)
        queueRebuild();
}

// The two member pointers name the same setting twice: field in the cached record, set on the
// physics joint. setLowStop(1, -0.5f) stores -0.5 in m_axes[1].lowStop and, if a joint is built,
// calls its setLowStop(1, -0.5f). The cache is written in either case, so a later rebuild keeps
// the value.
void LocalJoint::setAxisValue(int index, float CQelPHJointAxis::*field, void (CQelPHJoint::*set)(int, float), float value)
{
    if (CQelPHJointAxis* a = axis(index)) {
        a->*field = value;
        if (m_joint)
            (m_joint.get()->*set)(index, value);
        axisChanged();
    }
}

float LocalJoint::axisValue(int index, float CQelPHJointAxis::*field, float (CQelPHJoint::*get)(int) const)
{
    // Runs before the index check, so even a read with a bad index can trigger a pending build.
    ensurePhysicsJoint();
    if (!axis(index))
        return 0;
    return m_joint ? (m_joint.get()->*get)(index) : m_axes[index].*field;
}

void LocalJoint::setLowStop(int index, float value)
{
    setAxisValue(index, &CQelPHJointAxis::lowStop, &CQelPHJoint::setLowStop, value);
}

void LocalJoint::setHighStop(int index, float value)
{
    setAxisValue(index, &CQelPHJointAxis::highStop, &CQelPHJoint::setHighStop, value);
}

void LocalJoint::setForce(int index, float value)
{
    setAxisValue(index, &CQelPHJointAxis::force, &CQelPHJoint::setForce, value);
}

void LocalJoint::setVelocity(int index, float value)
{
    setAxisValue(index, &CQelPHJointAxis::velocity, &CQelPHJoint::setVelocity, value);
}

void LocalJoint::setParameter(int /*axis*/, const CQelString& /*text*/)
{
    if (!m_joint)
        queueRebuild();
}

void LocalJoint::setPosition_TargetPosition(const CVector3& position)
{
    // A running controller takes the new target directly, without a rebuild; otherwise the cached
    // value is used when the controller is built. The spring rate below works the same way.
    m_target = position;
    if (m_control)
        m_control->setTarget(position);
}

void LocalJoint::setPosition_SpringRate(float rate)
{
    m_springRate = rate;
    if (m_control)
        m_control->setGain(rate);
}

float LocalJoint::getLowStop(int index)
{
    return axisValue(index, &CQelPHJointAxis::lowStop, &CQelPHJoint::getLowStop);
}

float LocalJoint::getHighStop(int index)
{
    return axisValue(index, &CQelPHJointAxis::highStop, &CQelPHJoint::getHighStop);
}

float LocalJoint::getVelocity(int index)
{
    return axisValue(index, &CQelPHJointAxis::velocity, &CQelPHJoint::getVelocity);
}

float LocalJoint::getForce(int index)
{
    return axisValue(index, &CQelPHJointAxis::force, &CQelPHJoint::getForce);
}

// Like the measurements below, this first applies pending changes, so a read can replace the
// physics joint. A position control has no m_joint and reads as 0.
float LocalJoint::getSliderPosition()
{
    ensurePhysicsJoint();
    return m_joint ? m_joint->getPosition1() : 0;
}

float LocalJoint::getSliderRate()
{
    ensurePhysicsJoint();
    return m_joint ? m_joint->getRate1() : 0;
}

float LocalJoint::getAngle1Rate()
{
    ensurePhysicsJoint();
    return m_joint ? m_joint->getAngleRate1() : 0;
}

float LocalJoint::getAngle2Rate()
{
    ensurePhysicsJoint();
    return m_joint ? m_joint->getAngleRate2() : 0;
}

float LocalJoint::getAngle3Rate()
{
    ensurePhysicsJoint();
    return m_joint ? m_joint->getAngleRate3() : 0;
}

CVector3 LocalJoint::getForce1()
{
    ensurePhysicsJoint();
    return m_joint ? m_joint->getForce1() : CVector3(0, 0, 0);
}

CVector3 LocalJoint::getForce2()
{
    ensurePhysicsJoint();
    return m_joint ? m_joint->getForce2() : CVector3(0, 0, 0);
}

CVector3 LocalJoint::getTorque1()
{
    ensurePhysicsJoint();
    return m_joint ? m_joint->getTorque1() : CVector3(0, 0, 0);
}

CVector3 LocalJoint::getTorque2()
{
    ensurePhysicsJoint();
    return m_joint ? m_joint->getTorque2() : CVector3(0, 0, 0);
}

// Lists the joint as queueRebuild does but leaves m_dirty alone, so the built joint is kept. A
// disabled joint ignores moves.
void LocalJoint::bodyMoved()
{
    if (!m_enabled)
        return;
    if (m_countdown > 0 && isListed()) {
        m_countdown = kUpdateSteps;
        return;
    }
    if (m_manager)
        m_manager->listJointUpdate(this);
    if (m_info && !m_thinkAsked) {
        m_thinkAsked = true;
        m_info->addThink(this);
    }
    m_countdown = kUpdateSteps;
}

bool LocalJoint::stepped()
{
    // Tests only the dirty mark: a joint that could not be built is not tried again on every step,
    // but on the next change or getter call.
    if (m_dirty)
        ensurePhysicsJoint();
    // After a restart at 4, successive calls leave 3, 2, 1 and 0 and answer true, true, true,
    // false. The test keeps the countdown from going below 0.
    if (m_countdown > 0)
        --m_countdown;
    return m_countdown > 0;
}

void LocalJoint::entityGone(LocalEntity* entity)
{
    // Both slots are checked, as the entity may fill both. If only entity 2 went, the queued
    // rebuild makes a joint with body 1 alone; if entity 1 went, it builds nothing.
    releasePhysicsJoint();
    if (m_entity1 == entity)
        m_entity1 = nullptr;
    if (m_entity2 == entity)
        m_entity2 = nullptr;
    queueRebuild();
}

void LocalJoint::managerGone()
{
    releasePhysicsJoint();
    // With the pointer null, the destructor and Destroy no longer call the manager. Later setters
    // still update the cache, but without a manager there is no world, so no physics joint can be
    // built.
    m_manager = nullptr;
    m_updateHook = CNodeHook<LocalJoint>();
    m_listPosition = -1;
}

} // namespace QelGame
