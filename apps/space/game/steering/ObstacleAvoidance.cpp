/*
 * Steers around the nearest sensed entity that blocks the way ahead. think makes one pass over the
 * sensed entities in the entity's own frame to pick the earliest hit, then builds the push from
 * that one alone and turns it into world axes last.
 */
#include "steering/ObstacleAvoidance.h"

#include <algorithm>
#include <cmath>

#include "ai/AIControllerClass.h"
#include "entity/Entity.h"
#include "io/ValueText.h"
#include "math/RayHit.h"
#include "steering/SensedOthers.h"
#include "store/DescOperator.h"

namespace QelGame {

void ObstacleAvoidanceModul::describeProperties(CEntityModulDescOperator* op, int flags)
{
    BaseAIMovementModul::describeProperties(op, flags);
    op->setParent(u"BaseAIMovementModul");
    describeSenseUnit(op, &m_senseUnit);
    describeInput(op, u"MinLength", &m_MinLength, floatToString(1.0f));
    describeInput(op, u"MaxLength", &m_MaxLength, floatToString(1.0f));
    describeInput(op, u"MaxSpeed", &m_MaxSpeed, floatToString(1.0f));
    describeInput(op, u"BrakeWeight", &m_BrakeWeight, floatToString(0.2f));
    describeInput(op, u"LateralWeight", &m_LateralWeight, floatToString(1.0f));
    describeInput(op, u"TimeToTarget", &m_TimeToTarget, floatToString(1.0f));
}

void ObstacleAvoidanceModul::think(EntityInterface* entity, double /*seconds*/)
{
    CAIControllerClass* access = beginThink(entity);
    if (!access)
        return;
    if (!m_senseUnit) {
        setAcceleration(entity, CVector3(0, 0, 0));
        return;
    }
    const float ownRadius = entity->getEntityRadius();
    const float minLength = getMinLengthValue(entity);
    const float maxSpeed = getMaxSpeedValue(entity);
    const float speed = access->getVelocity().length();
    // With MinLength 2, MaxLength 6 and MaxSpeed 4, a speed of 2 gives 4 and a speed of 8 gives
    // 10.
    const float boxLength =
        maxSpeed == 0 ? minLength : minLength + (speed / maxSpeed) * (getMaxLengthValue(entity) - minLength);

    Entity* closest = nullptr;
    float closestDistance = 10000000000.0f;
    CVector3 closestAt;
    forEachSensedOther(m_senseUnit, entity, [&](Entity* other) {
        CVector3 p = access->toGroup(other->ei_getPosition());
        // Judged by the centre: an entity whose centre lies behind is dropped even if its sphere
        // reaches forward.
        if (p.z < 0)
            return;
        if (getFlat())
            p.y = 0;
        const float radius = other->getEntityRadius() + ownRadius;
        // A sphere whose centre is farther than its radius from the forward axis cannot be hit, so
        // the ray test is spared.
        if (std::sqrt(p.x * p.x + p.y * p.y) > radius)
            return;
        float t = 0;
        CVector3 meeting;
        // On equal distances the entity visited later wins.
        if (!intersectRaySphere(CVector3(0, 0, 0), CVector3(0, 0, 1), p, radius, t, meeting) || t > closestDistance)
            return;
        closest = other;
        closestDistance = t;
        closestAt = p;
    });

    CVector3 force(0, 0, 0);
    if (closest) {
        const float ro = closest->getEntityRadius();
        // 1 for an obstacle beside the entity, 0 at the detection length, negative beyond. With
        // LateralWeight 1 and length 4, a z of 0, 4 and 8 gives k = 2, 1 and 0; the clamp stops
        // the push from changing sign farther out.
        const float m = (boxLength - closestAt.z) / boxLength;
        const float k = std::max(getLateralWeightValue(entity) * m + 1, 0.0f);
        force = CVector3((ro - closestAt.x) * k, (ro - closestAt.y) * k,
                         getBrakeWeightValue(entity) * (ro - closestAt.z));
        force = force / getTimeToTargetValue(entity);
    }
    setAcceleration(entity, access->toWorldNormal(force));
}

} // namespace QelGame
