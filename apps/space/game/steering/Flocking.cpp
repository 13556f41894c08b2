/*
 * Computes separation, alignment and cohesion from the entities a sense unit reports. The three
 * think methods share forEachSensed, which hands each sensed entity to a visitor with its offset
 * and a neighbour flag; the visitors gather into local sums, and one setAcceleration call follows
 * the walk. The neighbour test works on squared lengths, with a bound that squaredLimit computes
 * and squaredLimitOf remembers per thread.
 */
#include "steering/Flocking.h"

#include <cmath>
#include <limits>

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

float squaredLimit(float limit)
{
    // Written as a negation so that a NaN limit lands here too. Squared lengths are not negative,
    // so -1 lets none pass.
    if (!(limit >= 0))
        return -1.0f;
    const float infinity = std::numeric_limits<float>::infinity();
    if (limit == infinity)
        return infinity;
    // The rounded square lies within an ulp or two of the bound; the root
    // is correctly rounded and never falls as its argument grows.
    float s = limit * limit;
    // Also brings an overflowed square back: for a limit of 1e30 the product is infinity, and one
    // step down gives the largest finite float, whose root is within the limit.
    while (std::sqrt(s) > limit)
        s = std::nextafter(s, 0.0f);
    // For a limit of 1 this climbs one step, to about 1.00000012, because the root of that still
    // rounds to 1; the next float's root does not.
    while (s < infinity && std::sqrt(std::nextafter(s, infinity)) <= limit)
        s = std::nextafter(s, infinity);
    return s;
}

namespace {
// The bound of the last limit asked on this thread: the limit mostly stays
// from one think to the next.
float squaredLimitOf(float limit)
{
    // The starting pair is already a true answer, since squaredLimit(0) is 0. The behaviours on a
    // thread share this one pair, so alternating limits are computed anew each time.
    thread_local float lastLimit = 0.0f;
    thread_local float lastSquare = 0.0f;
    // NaN equals nothing, so a NaN limit is recomputed on each call; signbit separates 0 from -0,
    // which compare equal.
    if (!(limit == lastLimit) || std::signbit(limit) != std::signbit(lastLimit)) {
        lastSquare = squaredLimit(limit);
        lastLimit = limit;
    }
    return lastSquare;
}
} // namespace

template <class Visit>
void FlockingBehaviour::forEachSensed(Entity* entity, const CVector3& position, Visit&& visit)
{
    if (!m_senseUnit)
        return;
    const float within = squaredLimitOf(getMaxDistanceValue(entity));
    const bool flat = getFlat();
    forEachSensedOther(m_senseUnit, entity, [&](Entity* other) {
        const CVector3 at = other->getKeptPosition();
        // Points from the other entity to this one, which is the way separation pushes. Only the
        // offset is flattened; the position passed on keeps its height.
        CVector3 offset = position - at;
        if (flat)
            offset.y = 0;
        visit(other, at, offset, offset.dotProduct(offset) <= within);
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
    forEachSensed(entity, access->getPosition(), [&](Entity*, const CVector3&, const CVector3& offset, bool inside) {
        if (!inside)
            return;
        // Unit direction over distance: a neighbour 2 away along x adds 0.5, one 4 away adds 0.25,
        // and equal neighbours on opposite sides cancel.
        const float d = std::sqrt(offset.dotProduct(offset));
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
    forEachSensed(entity, access->getPosition(), [&](Entity* other, const CVector3&, const CVector3&, bool inside) {
        if (inside) {
            ++count;
            sum += other->getDirection();
        }
    });
    CVector3 difference(0, 0, 0);
    // Without neighbours the mean would be 0 / 0, so the difference stays zero. The mean is not
    // normalized: neighbours facing (0, 0, 1) and (1, 0, 0) with an own forward of (0, 0, 1) give
    // (0.5, 0, -0.5).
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
    forEachSensed(entity, access->getPosition(), [&](Entity*, const CVector3& at, const CVector3&, bool inside) {
        if (inside) {
            ++count;
            sum += at;
        }
    });
    // With no centre to seek the result is zero, so the current velocity is not braked either.
    if (count == 0) {
        setAcceleration(entity, CVector3(0, 0, 0));
        return;
    }
    CVector3 d = sum / static_cast<float>(count) - access->getPosition();
    // The centre was averaged from unflattened positions, so the height has to go here, before
    // normalizing, for the horizontal direction to get the full Speed.
    if (getFlat())
        d.y = 0;
    d.normalize();
    setAcceleration(entity,
                    (d * getSpeedValue(entity) - access->getVelocity()) / getTimeToTargetValue(entity));
}

} // namespace QelGame
