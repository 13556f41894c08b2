/*
 * Integrates steering accelerations into an entity's motion, once for walking and once for
 * looking. Each think fetches the access object, adds acceleration times tick length to the
 * current speed, limits the result and writes it back, so the running speed lives in the access
 * object and not in the module. The walking module then passes the limited velocity on to the
 * facing step, which keeps its smoothed direction in a per-entity item created at registration.
 */
#include "steering/ApplySteering.h"

#include <cmath>

#include "ai/AIControllerClass.h"
#include "io/NodeItem.h"
#include "io/ValueText.h"
#include "math/Matrix.h"
#include "math/Rotation.h"
#include "property/ItemAccess.h"
#include "server/NetInterfaces.h"
#include "steering/BaseAIMovementModul.h"
#include "store/Accessors.h"
#include "store/DescOperator.h"

namespace QelGame {

CVector3 limitSteeringLength(const CVector3& v, float limit)
{
    // A vector exactly at the limit is returned untouched.
    if (!(v.length() > limit))
        return v;
    // A limit of 0 or below would scale to nothing or backwards.
    if (!(limit > 0))
        return CVector3(0, 0, 0);
    // Here the length is above a positive limit, so the vector to be normalized is not zero. With
    // a limit of 16, (0, 0, 20) becomes (0, 0, 16).
    CVector3 limited = v;
    limited.normalize();
    return limited * limit;
}

// ------------------------------------------------------------ ApplySteeringMovementModul

void ApplySteeringMovementModul::describeProperties(CEntityModulDescOperator* op, int flags)
{
    EntityModulContainer::describeProperties(op, flags);
    op->setParent(u"EntityModulContainer");
    describeInput(op, u"Acceleration", &m_Acceleration, vector3ToString(CVector3(0, 0, 0)));
    op->addProperty(u"MaxSpeed", new CUniversalVarAccessTemplate<float>(&m_maxSpeed), floatToString(defaultMaxSpeed));
    op->addProperty(u"MoveDirectionToRotation", new CUniversalVarAccessTemplate<bool>(&m_moveDirectionToRotation),
                    boolToString(true));
    op->addProperty(u"RotateDirectionVector", new CUniversalVarAccessTemplate<CVector3>(&m_rotateDirectionVector),
                    vector3ToString(CVector3(0, 0, 0)));
    describeInput(op, u"MaxYAngle", &m_MaxYAngle, floatToString(defaultMaxYAngle));
}

void ApplySteeringMovementModul::doRegister(CNodeDescription* stateDescription)
{
    EntityModulContainer::doRegister(stateDescription);
    // The module's name is part of the item's name, which keeps the directions of differently
    // named modules on one entity apart.
    property_detail::addDefaultItem(stateDescription, m_dirVectorItem, getName() + u"DirVector", CVector3(0, 0, 0));
}

CVector3 ApplySteeringMovementModul::getDirVector(Entity* entity)
{
    return property_detail::readItem(entity, m_dirVectorItem, CVector3(0, 0, 0));
}

void ApplySteeringMovementModul::setDirVector(Entity* entity, const CVector3& direction)
{
    property_detail::writeItem(entity, m_dirVectorItem, direction);
}

void ApplySteeringMovementModul::think(EntityInterface* entity, double seconds)
{
    CAIControllerClass* access = steeringAccessOf(entity);
    if (!access)
        return;
    const float f = static_cast<float>(seconds);
    // The limit applies to the sum, not to the acceleration alone. With velocity (0, 0, 15),
    // acceleration (0, 0, 20), a tick of 0.1 seconds and the default limit, the sum of 17 is cut
    // to 16.
    const CVector3 velocity =
        limitSteeringLength(access->getSelfMove() + getAccelerationValue(entity) * f, m_maxSpeed);
    access->setMoveVector(velocity);
    // Facing uses the limited velocity, so a speed limit of 0 also leaves the rotation as it was.
    if (m_moveDirectionToRotation)
        face(entity, velocity, seconds);
}

void ApplySteeringMovementModul::face(EntityInterface* entity, const CVector3& velocity, double seconds)
{
    CVector3 d = velocity;
    // A standing entity keeps its facing.
    if (d.normalize() < 0.01f)
        return;
    const CVector4 turn = NetRotationInfo::toQuaternion(m_rotateDirectionVector);
    // The pitch limit is compared as a tangent. Without a MaxYAngle input the constant for 30
    // degrees serves and no tangent is computed.
    const float slope =
        m_MaxYAngle ? static_cast<float>(std::tan(static_cast<double>(getMaxYAngleValue(entity)) * QEL_DEG_TO_RAD))
                    : defaultMaxYSlope;
    const float horizontal = std::sqrt(d.x * d.x + d.z * d.z);
    // Nearly straight up or down: no heading to face.
    if (horizontal < 0.001f)
        return;
    // Dividing by the horizontal length makes the horizontal part 1, so d.y becomes the tangent of
    // the pitch and can be clamped directly without changing the heading. The direction (0.6, 0.8,
    // 0) becomes (1, 1.33, 0), is clamped to (1, 0.577, 0) and normalizes to about (0.87, 0.5, 0),
    // a pitch of 30 degrees.
    d = d / horizontal;
    if (d.y > slope)
        d.y = slope;
    if (d.y < -slope)
        d.y = -slope;
    d.normalize();
    // Turned only after the clamp, so the configured rotation is added in full and may carry the
    // final direction beyond the pitch limit.
    d = rotateVectorByQuaternion(turn, d);
    d.normalize();
    const CVector3 old = getDirVector(entity);
    const float f = static_cast<float>(seconds);
    const CVector3 next = seconds < 1.0 ? old * f + d * (1 - f) : old;
    // The direction stored is the same one the angles are taken from, so the next tick starts from
    // the facing the entity was given.
    setDirVector(entity, next);
    NetRotation rotation;
    rotation.angles = directionToEulerAngles(next);
    entity->ei_setRotation(rotation);
}

// ------------------------------------------------------------ ApplySteeringRotationModul

void ApplySteeringRotationModul::describeProperties(CEntityModulDescOperator* op, int flags)
{
    EntityModulContainer::describeProperties(op, flags);
    op->setParent(u"EntityModulContainer");
    describeInput(op, u"Acceleration", &m_Acceleration, vector3ToString(CVector3(0, 0, 0)));
    op->addProperty(u"MaxAngularSpeed", new CUniversalVarAccessTemplate<float>(&m_maxAngularSpeed),
                    floatToString(defaultMaxAngularSpeed));
}

void ApplySteeringRotationModul::think(EntityInterface* entity, double seconds)
{
    CAIControllerClass* access = steeringAccessOf(entity);
    if (!access)
        return;
    const float f = static_cast<float>(seconds);
    // The limit holds for the length over all axes together. A look speed of (0, 10, 0) with
    // acceleration (0, 40, 0) over 0.25 seconds reaches 20 and is cut to the default 16.
    access->setLookSpeed(limitSteeringLength(access->getLookSpeed() + getAccelerationValue(entity) * f,
                                             m_maxAngularSpeed));
}

} // namespace QelGame
