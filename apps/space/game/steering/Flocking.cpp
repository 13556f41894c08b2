#include "steering/Flocking.h"

#include "ai/AIControllerClass.h"
#include "core/RefPtr.h"
#include "entity/Entity.h"
#include "io/ValueText.h"
#include "sense/DefaultSenseReceiverUnit.h"
#include "steering/SensedOthers.h"
#include "store/Accessors.h"
#include "store/DescOperator.h"

namespace QelGame {

void FlockingBehaviour::describeFlocking(CEntityModulDescOperator* op, int flags)
{
    BaseAIMovementModul::describeProperties(op, flags);
    op->setParent(u"BaseAIMovementModul");
    describeSenseUnit(op, &m_senseUnit);
    describeInput(op, u"MaxDistance", &m_MaxDistance, floatToString(1.0f));
    describeInput(op, u"ForceScal", &m_ForceScal, floatToString(1.0f));
}

template <class Visit>
void FlockingBehaviour::forEachNeighbour(Entity* entity, const CVector3& position, Visit&& visit)
{
    if (!m_senseUnit)
        return;
    const float maxDistance = getMaxDistanceValue(entity);
    const bool flat = getFlat();
    forEachSensedOther(m_senseUnit, entity, [&](Entity* other) {
        const CVector3 at = other->ei_getPosition();
        CVector3 offset = position - at;
        if (flat)
            offset.y = 0;
        const float distance = offset.length();
        if (distance <= maxDistance)
            visit(other, at, offset, distance);
    });
}

// ------------------------------------------------------------ SeperationModul

void SeperationModul::describeProperties(CEntityModulDescOperator* op, int flags)
{
    describeFlocking(op, flags);
}

void SeperationModul::think(EntityInterface* entity, double /*seconds*/)
{
    CAIControllerClass* access = beginThink(entity);
    if (!access)
        return;
    CVector3 sum(0, 0, 0);
    forEachNeighbour(entity, access->getPosition(), [&](Entity*, const CVector3&, const CVector3& offset, float d) {
        // At the entity's own place there is no way away from it.
        if (d >= QEL_NORMALIZE_EPSILON)
            sum += (offset / d) / d;
    });
    setAcceleration(entity, sum * getForceScalValue(entity));
}

// ------------------------------------------------------------ AlignmentModul

void AlignmentModul::describeProperties(CEntityModulDescOperator* op, int flags)
{
    describeFlocking(op, flags);
    describeInput(op, u"TimeToTarget", &m_TimeToTarget, floatToString(1.0f));
}

void AlignmentModul::think(EntityInterface* entity, double /*seconds*/)
{
    CAIControllerClass* access = beginThink(entity);
    if (!access)
        return;
    int count = 0;
    CVector3 sum(0, 0, 0);
    forEachNeighbour(entity, access->getPosition(), [&](Entity* other, const CVector3&, const CVector3&, float) {
        ++count;
        sum += other->getDirection();
    });
    CVector3 difference(0, 0, 0);
    if (count > 0)
        difference = sum / static_cast<float>(count) - access->getForwardDirection();
    setAcceleration(entity, difference / getTimeToTargetValue(entity));
}

// ------------------------------------------------------------ CohesionModul

void CohesionModul::describeProperties(CEntityModulDescOperator* op, int flags)
{
    describeFlocking(op, flags);
    describeInput(op, u"Speed", &m_Speed, floatToString(1.0f));
    describeInput(op, u"TimeToTarget", &m_TimeToTarget, floatToString(1.0f));
}

void CohesionModul::think(EntityInterface* entity, double /*seconds*/)
{
    CAIControllerClass* access = beginThink(entity);
    if (!access)
        return;
    int count = 0;
    CVector3 sum(0, 0, 0);
    forEachNeighbour(entity, access->getPosition(), [&](Entity*, const CVector3& at, const CVector3&, float) {
        ++count;
        sum += at;
    });
    if (count == 0) {
        setAcceleration(entity, CVector3(0, 0, 0));
        return;
    }
    CVector3 d = sum / static_cast<float>(count) - access->getPosition();
    if (getFlat())
        d.y = 0;
    d.normalize();
    setAcceleration(entity,
                    (d * getSpeedValue(entity) - access->getVelocity()) / getTimeToTargetValue(entity));
}

} // namespace QelGame
