/*
 * Supplies the solid movement's drive as a one-axis joint. updatePath builds the joint and ends in
 * stopMoving, which picks the drive for the current state; the start methods only set the sign of
 * the angular speed. The base class polls isAtSource and isAtDest, which measure against the same
 * adjusted angles that updatePath uses as limits.
 */
#include "movement/RotationMovementModul.h"

#include "core/Numeric.h"
#include "entity/Entity.h"

namespace QelGame {

float RotationMovementModul::getRelativeAngle(Entity* entity, float angle)
{
    if (!m_relative)
        return angle;
    NetEntity* net = entity ? entity->ei_getEntity() : nullptr;
    // With an original Y angle of 90, a relative input of 45 gives 135.
    return net ? angle + net->getOriginalRotation().angles.y : angle;
}

bool RotationMovementModul::isNear(EntityInterface* entity, float angle)
{
    NetEntity* net = entity->ei_getEntity();
    // A move started while the rotation is inactive therefore stays in its moving state and goes
    // on being polled.
    if (!m_rotationActive || !net)
        return false;
    return anglesWithin(net->getAngularPosition().x, getRelativeAngle(entity, angle), arrivalTolerance);
}

bool RotationMovementModul::isAtSource(EntityInterface* entity)
{
    return isNear(entity, getSourceAngleSourceValue(entity));
}

bool RotationMovementModul::isAtDest(EntityInterface* entity)
{
    return isNear(entity, getDestAngleSourceValue(entity));
}

void RotationMovementModul::drive(EntityInterface* entity, float direction)
{
    // The speed input is read here, so a changed value counts from the next call on. Speed 2 with
    // direction -1 gives (0, -2, 0).
    if (NetEntity* net = entity->ei_getEntity())
        net->setSelfMove(CVector3(0, direction * getSpeed(entity), 0));
}

void RotationMovementModul::startMoveToDest(EntityInterface* entity) { drive(entity, 1); }
void RotationMovementModul::startMoveToSource(EntityInterface* entity) { drive(entity, -1); }

void RotationMovementModul::stopMoving(EntityInterface* entity)
{
    if (!m_holdAtEnd) {
        drive(entity, 0);
        return;
    }
    // Relies on think storing the new state before it calls this: on arrival the state is already
    // atDest, so the drive keeps pressing against that limit. A stop on the way finds a moving
    // state and sets zero.
    switch (getMovementState(entity)) {
    case atSource:
        drive(entity, -1);
        break;
    case atDest:
        drive(entity, 1);
        break;
    case movingToSource:
    case movingToDest:
        drive(entity, 0);
        break;
    default:
        break;
    }
}

void RotationMovementModul::updatePath(EntityInterface* entity, bool /*keepState*/)
{
    const CVector3 pivot = getSourcePosition(entity);
    const CVector3 axis = getDestPosition(entity);
    // Stored before the world object is looked up, so the items are filled even without one.
    storePositions(entity, pivot, axis);
    NetEntity* net = entity->ei_getEntity();
    if (!net)
        return;
    const CVector3 position = net->getOriginalPosition();
    const NetRotation rotation = net->getOriginalRotation();
    const bool flag = getMoveFlag(entity);
    const float force = getForce(entity);
    if (!m_rotationActive) {
        net->setSolidOneAxis(position, rotation, pivot, axis, -freeLimit, freeLimit, force, flag);
    } else {
        const float minimum = getRelativeAngle(entity, getSourceAngleSourceValue(entity));
        const float maximum = getRelativeAngle(entity, getDestAngleSourceValue(entity));
        if (getReturnDriveSourceValue(entity)) {
            net->setSolidOneAxisReturn(position, rotation, pivot, axis, minimum, maximum, force, flag);
            drive(entity, 1);
        } else {
            net->setSolidOneAxis(position, rotation, pivot, axis, minimum, maximum, force, flag);
        }
    }
    stopMoving(entity);
}

void RotationMovementModul::init(EntityInterface* entity)
{
    SolidMovementModul::init(entity);
    // The base init has just built the joint that moveToDest drives. A loaded entity keeps its
    // stored state instead of setting off anew.
    if (!getAutostartSourceValue(entity) || entity->isLoaded())
        return;
    moveToDest(entity);
}

void RotationMovementModul::afterLoad(EntityInterface* entity)
{
    SolidMovementModul::afterLoad(entity);
    if (entity->getEntityState() != esWorld)
        return;
    // The base class has already taken a moving entity's think reference. Calling the start
    // methods directly, not moveToSource or moveToDest, restores the drive without sending the
    // start event again.
    switch (getMovementState(entity)) {
    case atSource:
    case atDest:
        stopMoving(entity);
        break;
    case movingToSource:
        startMoveToSource(entity);
        break;
    case movingToDest:
        startMoveToDest(entity);
        break;
    default:
        break;
    }
}

} // namespace QelGame
