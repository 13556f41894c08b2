/*
 * Computes the results of the single-target steering behaviours, one value per entity and think.
 * Each think starts with beginThink and gives up when that yields no access object; otherwise it
 * reads its inputs for the entity and ends in setAcceleration. Seek, flee and arrive differ only
 * in how they choose the desired velocity, and share towards to turn it into an acceleration. The
 * pursuit filter sends a predicted point through the same call.
 */
#include "steering/SeekBehaviours.h"

#include "ai/AIControllerClass.h"
#include "entity/Entity.h"
#include "io/ValueText.h"
#include "server/NetInterfaces.h"
#include "server/ServerCore.h"
#include "store/Accessors.h"
#include "store/DescOperator.h"

namespace QelGame {

namespace {

// The direction with its height left out when flat.
CVector3 flattened(CVector3 v, bool flat)
{
    // v is a copy, so the caller's vector keeps its height.
    if (flat)
        v.y = 0;
    return v;
}

} // namespace

// ------------------------------------------------------------ SpeedBehaviour

CVector3 SpeedBehaviour::towards(const CVector3& desired, const CVector3& velocity, float time)
{
    // A zero time divides by zero: setAcceleration stores (0, 0, 0) for
    // the quotient that is not finite.
    return (desired - velocity) / time;
}

void SpeedBehaviour::describeTargetAndSpeed(CEntityModulDescOperator* op, int flags)
{
    BaseAIMovementModul::describeProperties(op, flags);
    op->setParent(u"BaseAIMovementModul");
    describeInput(op, u"Target", &m_Target, vector3ToString(CVector3(0, 0, 0)));
    describeInput(op, u"Speed", &m_Speed, floatToString(defaultSpeed));
}

// Kept apart from describeTargetAndSpeed so that flee and arrive can describe their own distance
// between Speed and TimeToTarget.
void SpeedBehaviour::describeTimeToTarget(CEntityModulDescOperator* op)
{
    describeInput(op, u"TimeToTarget", &m_TimeToTarget, floatToString(defaultTimeToTarget));
}

// ------------------------------------------------------------ SeekModul

void SeekModul::describeProperties(CEntityModulDescOperator* op, int flags)
{
    describeTargetAndSpeed(op, flags);
    describeTimeToTarget(op);
}

void SeekModul::think(EntityInterface* entity, double /*seconds*/)
{
    CAIControllerClass* access = beginThink(entity);
    if (!access)
        return;
    // Flattened before normalizing: an offset of (3, 4, 0) becomes (1, 0, 0) and gets the full
    // Speed. The other order would leave 0.6 of it.
    CVector3 d = flattened(getTargetValue(entity) - access->getPosition(), getFlat());
    d.normalize();
    // With the target straight ahead on z, Speed 4, a velocity of (0, 0, 1) and TimeToTarget 2,
    // the result is (4 - 1) / 2 = 1.5 along z.
    setAcceleration(entity, towards(d * getSpeedValue(entity), access->getVelocity(), getTimeToTargetValue(entity)));
}

// ------------------------------------------------------------ StopModul

void StopModul::describeProperties(CEntityModulDescOperator* op, int flags)
{
    BaseAIMovementModul::describeProperties(op, flags);
    op->setParent(u"BaseAIMovementModul");
    describeInput(op, u"TimeToTarget", &m_TimeToTarget, floatToString(1.0f));
    // This and WaterPoint are plain members, not inputs: think reads them without asking for the
    // entity, so they are the same for each entity this modul serves.
    op->addProperty(u"GoToWaterSurface", new CUniversalVarAccessTemplate<bool>(&m_goToWaterSurface),
                    boolToString(true));
    op->addProperty(u"WaterPoint", new CUniversalVarAccessTemplate<CVector3>(&m_waterPoint),
                    vector3ToString(CVector3(0, 0, 0)));
}

void StopModul::think(EntityInterface* entity, double /*seconds*/)
{
    CAIControllerClass* access = beginThink(entity);
    if (!access)
        return;
    NetEntity* body = entity->getEntity();
    if (!body) {
        setAcceleration(entity, CVector3(0, 0, 0));
        return;
    }
    // The point is converted on every think, also when it is not tested.
    const CVector3 water = body->toWorld(m_waterPoint);
    // The rise is a wanted upward speed, not a force. With the switch off the water is not
    // queried.
    const float rise = m_goToWaterSurface && steeringPointInWater(entity, water) ? 1.0f : 0.0f;
    // Both parts of the motion have to be cancelled; braking the velocity alone would leave the
    // self move running.
    const CVector3 moving = access->getVelocity() + access->getSelfMove();
    const float t = getTimeToTargetValue(entity);
    // A motion of (2, 0, -1) with a rise of 1 and t = 0.5 gives (-4, 2, 2).
    setAcceleration(entity, CVector3((0 - moving.x) / t, (rise - moving.y) / t, (0 - moving.z) / t));
}

// ------------------------------------------------------------ FleeModul

void FleeModul::describeProperties(CEntityModulDescOperator* op, int flags)
{
    describeTargetAndSpeed(op, flags);
    describeInput(op, u"Distance", &m_Distance, floatToString(defaultDistance));
    describeTimeToTarget(op);
}

void FleeModul::think(EntityInterface* entity, double /*seconds*/)
{
    CAIControllerClass* access = beginThink(entity);
    if (!access)
        return;
    const CVector3 target = getTargetValue(entity);
    // The range is measured in all three axes even when Flat is on: with Distance 32, an entity 40
    // above the target does not flee. At exactly Distance it still does.
    if ((access->getPosition() - target).length() > getDistanceValue(entity)) {
        setAcceleration(entity, CVector3(0, 0, 0));
        return;
    }
    // The subtraction runs opposite to seek's, so the direction leads away from the target.
    CVector3 d = flattened(access->getPosition() - target, getFlat());
    d.normalize();
    setAcceleration(entity, towards(d * getSpeedValue(entity), access->getVelocity(), getTimeToTargetValue(entity)));
}

// ------------------------------------------------------------ ArriveModul

void ArriveModul::describeProperties(CEntityModulDescOperator* op, int flags)
{
    describeTargetAndSpeed(op, flags);
    describeInput(op, u"ArriveDistance", &m_ArriveDistance, floatToString(1.0f));
    describeTimeToTarget(op);
}

void ArriveModul::think(EntityInterface* entity, double /*seconds*/)
{
    CAIControllerClass* access = beginThink(entity);
    if (!access)
        return;
    CVector3 d = flattened(getTargetValue(entity) - access->getPosition(), getFlat());
    // normalize returns the length from before the call, which is the distance still to go,
    // horizontal when Flat.
    const float distance = d.normalize();
    const float arriveDistance = getArriveDistanceValue(entity);
    const float full = getSpeedValue(entity);
    // No slow-down zone: the share of it is no number.
    if (arriveDistance == 0) {
        setAcceleration(entity, CVector3(0, 0, 0));
        return;
    }
    // With Speed 4 and ArriveDistance 10, a distance of 5 asks for 2, while a distance of 20 would
    // ask for 8 and is held to 4 by the next line.
    const float scaled = full * (distance / arriveDistance);
    const float speed = full > scaled ? scaled : full;
    d.normalize();
    setAcceleration(entity, towards(d * speed, access->getVelocity(), getTimeToTargetValue(entity)));
}

// ------------------------------------------------------------ PursuitFilterModul

void PursuitFilterModul::describeProperties(CEntityModulDescOperator* op, int flags)
{
    BaseAIMovementModul::describeProperties(op, flags);
    op->setParent(u"BaseAIMovementModul");
    describeInput(op, u"EntityPosition", &m_EntityPosition, vector3ToString(CVector3(0, 0, 0)));
    describeInput(op, u"EntityDirection", &m_EntityDirection, vector3ToString(CVector3(0, 0, 0)));
    describeInput(op, u"EntitySpeed", &m_EntitySpeed, floatToString(1.0f));
}

void PursuitFilterModul::think(EntityInterface* entity, double /*seconds*/)
{
    CAIControllerClass* access = beginThink(entity);
    if (!access)
        return;
    const CVector3 pursued = getEntityPositionValue(entity);
    CVector3 heading = getEntityDirectionValue(entity);
    const float pursuedSpeed = getEntitySpeedValue(entity);
    CVector3 position = access->getPosition();
    const float ownSpeed = access->getVelocity().length();
    CVector3 forward = access->getForwardDirection();
    if (getFlat()) {
        // Taking over the pursued height makes the offset horizontal, and the predicted point
        // keeps that height because the heading loses its y as well.
        position.y = pursued.y;
        forward.y = 0;
        heading.y = 0;
    }
    // Both must have unit length, or the product compared with -0.95 below would not be the cosine
    // of the angle between them.
    heading.normalize();
    forward.normalize();
    const CVector3 offset = pursued - position;
    // The pursued entity is in front and the two headings are within about 18 degrees of opposite,
    // so it is coming closer by itself and no lead is added.
    if (forward * offset > 0 && forward * heading < -0.95f) {
        setAcceleration(entity, pursued);
        return;
    }
    // Neither side moves: no time to look ahead by (the base stores zero
    // for the quotient that is not finite).
    const float lookAhead = offset.length() / (ownSpeed + pursuedSpeed);
    // At distance 20 with an own speed of 6 and a pursued speed of 4, the look-ahead is 20 / 10 =
    // 2 seconds and the point lies 8 units along the heading.
    setAcceleration(entity, pursued + heading * (pursuedSpeed * lookAhead));
}

} // namespace QelGame
