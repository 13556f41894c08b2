/*
 * Builds, stores and drives one physics joint per entity, with the module itself shared by all
 * entities of the class. Per-entity state therefore lives in items that doRegister adds to the
 * state description, while the input sources and the joint kind belong to the module. For a new
 * entity init copies the placement inputs into those items, and createJoint then reads the items,
 * so the copy has to come first; loaded entities skip it. Switching goes through applyEnabled,
 * which keeps the stored flag and the live joint in step, and think uses the same path to break an
 * overloaded joint.
 */
#include "joint/JointModul.h"

#include <cmath>
#include <initializer_list>
#include <utility>

#include "entity/Entity.h"
#include "event/EventSource.h"
#include "io/NodeItem.h"
#include "io/ReferenceItem.h"
#include "joint/Joint.h"
#include "joint/JointEvents.h"
#include "property/ItemAccess.h"
#include "server/ServerCore.h"

namespace QelGame {

// Being constexpr, the comparison runs inside the static_assert below and costs nothing at run
// time. One unequal pair is enough for false.
constexpr bool sameKinds(std::initializer_list<std::pair<int, int>> kinds)
{
    for (const auto& [ours, physics] : kinds)
        if (ours != physics)
            return false;
    return true;
}
// createJoint passes m_jointType on without translating it. If the two numberings drifted apart, a
// hinge could silently become another kind, so the build stops instead.
static_assert(sameKinds({{jtHinge, QELPH_JOINT_HINGE},
                         {jtSlider, QELPH_JOINT_SLIDER},
                         {jtBall, QELPH_JOINT_BALL},
                         {jtUniversal, QELPH_JOINT_UNIVERSAL},
                         {jtUpright, QELPH_JOINT_UPRIGHT},
                         {jtNone, QELPH_JOINT_NONE},
                         {jtHinge2, QELPH_JOINT_HINGE2}}),
              "joint kinds are the physics layer's");

// Each event class declared in JointEvents.h has its line here; an event added there needs one
// too.
QEL_REGISTER_EVENT(Event_JointModul_setEnabled);
QEL_REGISTER_EVENT(Event_JointModul_setDisabled);
QEL_REGISTER_EVENT(Event_JointModul_swapState);
QEL_REGISTER_EVENT(Event_JointModul_doBreak);
QEL_REGISTER_EVENT(Event_JointModul_updateForce0);
QEL_REGISTER_EVENT(Event_JointModul_updateVelocity0);
QEL_REGISTER_EVENT(Event_JointModul_updateForce1);
QEL_REGISTER_EVENT(Event_JointModul_updateVelocity1);
QEL_REGISTER_EVENT(Event_JointModul_updateForce2);
QEL_REGISTER_EVENT(Event_JointModul_updateVelocity2);

namespace {

// Used for an axis whose stop input is unset. The first axis of a slider never receives them, see
// configureAxis.
constexpr float kDefaultLowStop = -400.0f;
constexpr float kDefaultHighStop = 400.0f;
// Below this an axis has no direction the physics layer could use.
constexpr float kShortestAxis = 0.00001f;

// A NaN component makes the result NaN, and every comparison with it is false: usableAxis then
// rejects the axis, and the break test in think does not trigger.
float lengthOf(const CVector3& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// The fallback stands in only for a missing source, not for an odd value from an existing one. The
// source is asked on each call, so a changing input is seen the next time it is read.
template <class T>
T valueOf(IValue<T>* source, Entity* entity, const T& fallback)
{
    return source ? source->getValue(entity) : fallback;
}

} // namespace

// The break event is created as a child of this module, which is why the destructor has nothing to
// delete.
JointModul::JointModul(EntityClass* owner) : EntityModulContainer(owner), m_breakEvent(new EventSource(owner, this)) {}

JointModul::~JointModul() = default;

// ---- instance items

void JointModul::doRegister(CNodeDescription* stateDescription)
{
    EntityModulContainer::doRegister(stateDescription);
    // m_currentJoint is the first item set, so it doubles as the mark that registration has been
    // done. A second call returns here and adds no duplicate items, although the children have
    // been called again.
    if (!stateDescription || m_currentJoint)
        return;
    // The module's name prefixes every item, which keeps the items of two differently named joint
    // modules on one class apart.
    const CQelString name = getName();
    m_currentJoint = static_cast<CReferenceItemNull<NetJoint>*>(
        stateDescription->addItem(new CReferenceItemNull<NetJoint>(name + u"CurrentJoint", 0)));
    const CVector3 zero(0, 0, 0);
    property_detail::addDefaultItem(stateDescription, m_enabled, name + u"Enabled", true);
    property_detail::addDefaultItem(stateDescription, m_entity1PositionItem, name + u"InstEntity1Position", zero);
    property_detail::addDefaultItem(stateDescription, m_entity1RotationItem, name + u"InstEntity1Rotation", zero);
    property_detail::addDefaultItem(stateDescription, m_entity1Rotation2Item, name + u"InstEntity1Rotation2", zero);
    property_detail::addDefaultItem(stateDescription, m_entity2PositionItem, name + u"InstEntity2Position", zero);
    property_detail::addDefaultItem(stateDescription, m_entity2RotationItem, name + u"InstEntity2Rotation", zero);
    property_detail::addDefaultItem(stateDescription, m_entity2Rotation2Item, name + u"InstEntity2Rotation2", zero);
}

// The holds test comes before the item is read, so an entity without this item yields null. The
// result is a plain pointer: code that may remove the joint while still using it must take its own
// reference, as think does.
NetJoint* JointModul::getCurrentJoint(Entity* entity)
{
    return property_detail::holds(entity, m_currentJoint) ? m_currentJoint->get(entity->getNode()) : nullptr;
}

bool JointModul::getEnabledValue(Entity* entity)
{
    return readItem(entity, m_enabled);
}

void JointModul::setEnabledValue(Entity* entity, bool enabled)
{
    writeItem(entity, m_enabled, enabled);
}

CVector3 JointModul::getInstEntity1Position(Entity* entity)
{
    return readItem(entity, m_entity1PositionItem);
}

void JointModul::setInstEntity1Position(Entity* entity, const CVector3& position)
{
    writeItem(entity, m_entity1PositionItem, position);
}

CVector3 JointModul::getInstEntity2Position(Entity* entity)
{
    return readItem(entity, m_entity2PositionItem);
}

void JointModul::setInstEntity2Position(Entity* entity, const CVector3& position)
{
    writeItem(entity, m_entity2PositionItem, position);
}

namespace {

// The two items are halves of one rotation and mean nothing alone: the second also carries the
// flag that tells a quaternion from the other form.
NetRotationInfo readRotation(Entity* entity, CDefaultItem<CVector3>* first, CDefaultItem<CVector3>* second)
{
    return joinFlaggedVector(readItem(entity, first), readItem(entity, second));
}

// Both halves are written every time, even if only one changed, so that the flag always belongs to
// the numbers stored beside it.
void writeRotation(Entity* entity, const NetRotationInfo& rotation, CDefaultItem<CVector3>* first,
                   CDefaultItem<CVector3>* second)
{
    CVector3 a, b;
    splitFlaggedVector(rotation, a, b);
    writeItem(entity, first, a);
    writeItem(entity, second, b);
}

} // namespace

NetRotationInfo JointModul::getInstEntity1Rotation(Entity* entity)
{
    return readRotation(entity, m_entity1RotationItem, m_entity1Rotation2Item);
}

void JointModul::setInstEntity1Rotation(Entity* entity, const NetRotationInfo& rotation)
{
    writeRotation(entity, rotation, m_entity1RotationItem, m_entity1Rotation2Item);
}

NetRotationInfo JointModul::getInstEntity2Rotation(Entity* entity)
{
    return readRotation(entity, m_entity2RotationItem, m_entity2Rotation2Item);
}

void JointModul::setInstEntity2Rotation(Entity* entity, const NetRotationInfo& rotation)
{
    writeRotation(entity, rotation, m_entity2RotationItem, m_entity2Rotation2Item);
}

// ---- inputs

JointModul::Axis* JointModul::axisAt(int axis)
{
    // The input setters rely on this test: axis 2 is the last valid one, while -1 and 3 give null
    // and leave the inputs untouched.
    return axis >= 0 && axis < axisCount ? &m_axes[axis] : nullptr;
}

void JointModul::setLowStop(int axis, IValue<float>* source)
{
    if (Axis* a = axisAt(axis))
        a->lowStop = source;
}

void JointModul::setHighStop(int axis, IValue<float>* source)
{
    if (Axis* a = axisAt(axis))
        a->highStop = source;
}

void JointModul::setVelocity(int axis, IValue<float>* source)
{
    if (Axis* a = axisAt(axis))
        a->velocity = source;
}

void JointModul::setForce(int axis, IValue<float>* source)
{
    if (Axis* a = axisAt(axis))
        a->force = source;
}

void JointModul::setParameter(int axis, IValue<CQelString>* source)
{
    if (Axis* a = axisAt(axis))
        a->parameter = source;
}

float JointModul::valueOr(IValue<float>* source, Entity* entity, float fallback)
{
    return valueOf(source, entity, fallback);
}

// ---- life cycle

void JointModul::init(EntityInterface* entity)
{
    EntityModulContainer::init(entity);
    // The server sets loaded entities up again with init after their
    // afterLoad: a joint made already stays, and what a loaded entity
    // stored is kept.
    if (!entity || getCurrentJoint(entity))
        return;
    // The inputs are not read for a loaded entity, since they would overwrite the stored
    // placements and a joint that had been switched off would come back enabled.
    if (entity->isLoaded()) {
        replaceJoint(entity);
        return;
    }
    // These copies are taken once. createJoint reads only the stored items, so a later change of a
    // placement input does not affect this entity's joint.
    setInstEntity1Position(entity, valueOf(m_entity1Position, entity, CVector3(0, 0, 0)));
    setInstEntity1Rotation(entity, valueOf(m_entity1Rotation, entity, NetRotationInfo()));
    setInstEntity2Position(entity, valueOf(m_entity2Position, entity, CVector3(0, 0, 0)));
    setInstEntity2Rotation(entity, valueOf(m_entity2Rotation, entity, NetRotationInfo()));
    setEnabledValue(entity, valueOf(m_initialEnabled, entity, true));
    replaceJoint(entity);
}

// Unlike init, this does not stop at an existing joint: one made earlier may rest on values from
// before the load, so it is replaced.
void JointModul::afterLoad(EntityInterface* entity)
{
    EntityModulContainer::afterLoad(entity);
    if (entity)
        replaceJoint(entity);
}

void JointModul::replaceJoint(EntityInterface* entity)
{
    if (!property_detail::holds(entity, m_currentJoint))
        return;
    // The reference keeps the old joint alive once the item no longer points to it. The new joint
    // is stored before the old one is destroyed, so the item never names a destroyed joint. If
    // createJoint gives null, the old joint still goes and the entity is left without one.
    qel_refptr<NetJoint> old(getCurrentJoint(entity));
    qel_refptr<NetJoint> joint(createJoint(entity));
    m_currentJoint->set(entity->getNode(), joint.get());
    if (old)
        old->Destroy();
}

void JointModul::destroy(EntityInterface* entity)
{
    EntityModulContainer::destroy(entity);
    qel_refptr<NetJoint> joint(getCurrentJoint(entity));
    if (!joint)
        return;
    // The item is cleared first, so a lookup made while Destroy runs finds no joint. The local
    // reference keeps the object valid until then.
    m_currentJoint->set(entity->getNode(), nullptr);
    joint->Destroy();
}

// ---- the joint

void JointModul::joinEntities(EntityInterface* entity, NetJoint* joint)
{
    // The first entity is required and its absence is reported. The second is optional: without it
    // the joint holds the first body to the world, so nothing is reported.
    Entity* first = m_entity1 ? m_entity1->getValue(entity) : nullptr;
    if (!first) {
        entity->entityError(0, CQelString(u"The first entity for the joint is invalid."));
    } else {
        NetEntity* net = first->getEntity();
        if (!net)
            entity->entityError(0, CQelString(u"The first entity has no physic entity."));
        joint->setEntity1(net);
    }
    Entity* second = m_entity2 ? m_entity2->getValue(entity) : nullptr;
    if (second) {
        NetEntity* net = second->getEntity();
        if (!net)
            entity->entityError(0, CQelString(u"The second entity has no physic entity."));
        joint->setEntity2(net);
    }
}

bool JointModul::usableAxis(EntityInterface* entity, const CVector3& axis, const char16_t* report)
{
    // The limit itself still passes. A shorter axis, or one with a NaN length, is reported and the
    // caller leaves that axis of the joint unset.
    if (lengthOf(axis) >= kShortestAxis)
        return true;
    entity->entityError(0, CQelString(report));
    return false;
}

void JointModul::placeAxes(EntityInterface* entity, NetJoint* joint)
{
    const CVector3 pos = entity->ei_getPosition();
    const CVector3 p1 = valueOf(m_axisPoint1, entity, CVector3(0, 0, 0));
    const CVector3 p2 = valueOf(m_axisPoint2, entity, CVector3(0, 0, 0));
    // An axis runs from its axis point to the entity. With the entity at (0, 0, 5) and the first
    // point at (0, 0, 2), axis1 is (0, 0, 3). An unset point counts as the world origin, so the
    // axis is then the entity's own position.
    const CVector3 axis1 = pos - p1, axis2 = pos - p2;
    switch (m_jointType) {
    case jtHinge:
        joint->setAnchor(pos);
        if (usableAxis(entity, axis1, u"The joint axis has no length."))
            joint->setAxis1(axis1);
        break;
    case jtSlider:
        // The slider points the other way, from the entity to the axis point: (0, 0, -3) in the
        // example above. Its stops are 0 and 3, so the travel covers just the stretch between the
        // two points.
        joint->setAxis1(p1 - pos);
        joint->setLowStop(0, 0.0f);
        joint->setHighStop(0, lengthOf(axis1));
        break;
    case jtBall:
        joint->setAnchor(pos);
        break;
    case jtHinge2:
        joint->setAnchor(pos);
        if (usableAxis(entity, axis1, u"The first joint axis has no length."))
            joint->setAxis1(axis1);
        // Each axis is tested by itself, so a bad second axis does not cost the joint its first.
        if (usableAxis(entity, axis2, u"The second joint axis has no length."))
            joint->setAxis2(axis2);
        break;
    case jtUniversal:
    case jtNone:
        joint->setAnchor(pos);
        joint->setAxis1(axis1);
        joint->setAxis2(axis2);
        break;
    default: // upright and unknown kinds: no anchor, no axes
        break;
    }
}

// Runs after placeAxes, and that is why the slider's first axis is left out below: a slider with
// the stops 0 and 3 would otherwise end up with -400 and 400. Its velocity, force and parameter
// are set like those of any other axis.
void JointModul::configureAxis(EntityInterface* entity, NetJoint* joint, int axis)
{
    const Axis& a = m_axes[axis];
    // The slider's first axis keeps the stops of its length.
    if (axis != 0 || m_jointType != jtSlider) {
        joint->setLowStop(axis, valueOr(a.lowStop, entity, kDefaultLowStop));
        joint->setHighStop(axis, valueOr(a.highStop, entity, kDefaultHighStop));
    }
    joint->setVelocity(axis, valueOr(a.velocity, entity, 0.0f));
    joint->setForce(axis, valueOr(a.force, entity, 0.0f));
    joint->setParameter(axis, valueOf(a.parameter, entity, CQelString()));
}

NetJoint* JointModul::createJoint(EntityInterface* entity)
{
    ServerCore* server = entity ? entity->getServer() : nullptr;
    NetSystem* system = server ? server->getNetSystem() : nullptr;
    NetJoint* joint = system ? system->createJoint() : nullptr;
    // Null is a valid outcome that replaceJoint stores. The entity then simply has no joint: motor
    // updates do nothing, measurements give 0 and think returns early.
    if (!joint)
        return nullptr;
    joinEntities(entity, joint);
    // addThink and decThink get only the joint and find the entity through this pointer, so it
    // must stay the entity.
    joint->setData(entity);
    joint->setJointInfo(this);
    // A limit that is not a number counts as set.
    const bool forceLimit = m_forceToBreak && m_forceToBreak->getValue(entity) != 0.0f;
    const bool torqueLimit = m_torqueToBreak && m_torqueToBreak->getValue(entity) != 0.0f;
    // Feedback is decided once, when the joint is made, while think reads the limits anew each
    // time. Either limit alone is enough to switch it on.
    joint->setForceFeedback(forceLimit || torqueLimit);
    joint->setJointType(m_jointType);
    joint->setEntity1Position(getInstEntity1Position(entity));
    joint->setEntity1Rotation(getInstEntity1Rotation(entity));
    joint->setEntity2Position(getInstEntity2Position(entity));
    joint->setEntity2Rotation(getInstEntity2Rotation(entity));
    placeAxes(entity, joint);
    for (int axis = 0; axis < axisCount; ++axis)
        configureAxis(entity, joint, axis);
    // The stored flag decides, not the input, so a joint that is rebuilt after breaking stays
    // switched off.
    joint->setEnabled(getEnabledValue(entity));
    return joint;
}

// ---- switching, breaking and motors

void JointModul::applyEnabled(EntityInterface* entity, bool enabled)
{
    // The flag is stored even when there is no joint, and a joint created later picks it up.
    setEnabledValue(entity, enabled);
    if (NetJoint* joint = getCurrentJoint(entity))
        joint->setEnabled(enabled);
}

void JointModul::setEnabled(EntityInterface* entity)
{
    applyEnabled(entity, true);
}

void JointModul::setDisabled(EntityInterface* entity)
{
    applyEnabled(entity, false);
}

void JointModul::swapState(EntityInterface* entity)
{
    // The stored flag is what gets inverted, so this works without a joint too.
    applyEnabled(entity, !getEnabledValue(entity));
}

void JointModul::doBreak(EntityInterface* entity)
{
    // A joint already switched off does not break again, which is what keeps the output from
    // firing on every think after a break.
    if (!entity || !getEnabledValue(entity))
        return;
    // Switched off before the event goes out, so receivers see the broken state, and one that
    // enables the joint again is not overruled afterwards.
    setDisabled(entity);
    m_breakEvent->sendEventsTo(entity, entity);
}

// The axis is used as an index without a test, unlike in the setters; the callers in the class
// pass only 0, 1 and 2.
void JointModul::updateForce(EntityInterface* entity, int axis)
{
    if (NetJoint* joint = getCurrentJoint(entity))
        joint->setForce(axis, valueOr(m_axes[axis].force, entity, 0.0f));
}

void JointModul::updateVelocity(EntityInterface* entity, int axis)
{
    // Nothing is stored here. Without a joint the call has no effect, and the next createJoint
    // reads the same input anyway.
    if (NetJoint* joint = getCurrentJoint(entity))
        joint->setVelocity(axis, valueOr(m_axes[axis].velocity, entity, 0.0f));
}

void JointModul::think(EntityInterface* entity, double seconds)
{
    EntityModulContainer::think(entity, seconds);
    NetJoint* joint = getCurrentJoint(entity);
    if (!joint || !getEnabledValue(entity))
        return;
    qel_refptr<NetJoint> keep(joint); // a break output may take the entity's joint away
    const float force = valueOr(m_forceToBreak, entity, 0.0f);
    const float torque = valueOr(m_torqueToBreak, entity, 0.0f);
    // A limit of 0 means none. With a limit of 100, lengths of 80 and 100 hold, and 100.5 on
    // either body breaks the joint. A negative limit breaks it on the first think, as no length is
    // below 0.
    if (force != 0.0f && (lengthOf(joint->getForce1()) > force || lengthOf(joint->getForce2()) > force))
        doBreak(entity);
    // If both limits are exceeded, the first doBreak has cleared the flag and this one returns
    // without a second event, unless a receiver has enabled the joint again in between.
    if (torque != 0.0f && (lengthOf(joint->getTorque1()) > torque || lengthOf(joint->getTorque2()) > torque))
        doBreak(entity);
}

// ---- measurements and think requests

float JointModul::measured(Entity* entity, float (NetJoint::*measure)())
{
    NetJoint* joint = getCurrentJoint(entity);
    // A result of 0 can mean a joint at rest or no joint at all; callers who must tell them apart
    // ask getCurrentJoint.
    return joint ? (joint->*measure)() : 0.0f;
}

// This and the four methods after it give each measurement the signature that the NestedSource
// members in the header take as a template argument.
float JointModul::sliderRateOf(Entity* entity)
{
    return measured(entity, &NetJoint::getSliderRate);
}

float JointModul::sliderPositionOf(Entity* entity)
{
    return measured(entity, &NetJoint::getSliderPosition);
}

float JointModul::angle1RateOf(Entity* entity)
{
    return measured(entity, &NetJoint::getAngle1Rate);
}

float JointModul::angle2RateOf(Entity* entity)
{
    return measured(entity, &NetJoint::getAngle2Rate);
}

float JointModul::angle3RateOf(Entity* entity)
{
    return measured(entity, &NetJoint::getAngle3Rate);
}

void JointModul::addThink(NetJoint* joint)
{
    // Data that is empty or is no Entity is passed over quietly. The name given here must match
    // the one in decThink, so that a request and its withdrawal belong together.
    if (auto* entity = joint ? dynamic_cast<Entity*>(joint->getData()) : nullptr)
        entity->addThink("JointModul");
}

void JointModul::decThink(NetJoint* joint)
{
    if (auto* entity = joint ? dynamic_cast<Entity*>(joint->getData()) : nullptr)
        entity->decThink("JointModul");
}

} // namespace QelGame
