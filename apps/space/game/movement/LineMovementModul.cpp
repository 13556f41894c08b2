/*
 * Flies entities along a stored velocity with one ray per tick, and gives entities that hold still
 * a fixed move type. createEntity writes the start velocity; think then moves the entity, stores
 * the velocity for the next tick and, on a hit, calls onHit before raiseHitEvents. Velocity,
 * ignored entity and start direction live in state items made by doRegister, because one module
 * object serves many entities and its own fields hold only shared settings.
 */
#include "movement/LineMovementModul.h"

#include "core/RefPtr.h"
#include "entity/Entity.h"
#include "entity/EntityItem.h"
#include "io/NodeItem.h"
#include "math/Rotation.h"
#include "modul/NestedSource.h"
#include "property/ItemAccess.h"

namespace QelGame {

namespace {

CVector3 unitOrAsIs(CVector3 v)
{
    v.normalize(); // leaves vectors shorter than the epsilon alone
    return v;
}

} // namespace

LineMovementModul::LineMovementModul(EntityClass* owner) : BaseMovementModul(owner)
{
    m_hit = new HitEvent(owner, this);
    m_selfHit = new HitEvent(owner, this);
}

void LineMovementModul::doRegister(CNodeDescription* stateDescription)
{
    BaseMovementModul::doRegister(stateDescription);
    const CVector3 zero(0, 0, 0);
    property_detail::addDefaultItem(stateDescription, m_velocity, getName() + u"velocity", zero);
    // The item is made once: a repeated call, or one without a description, leaves the pointer as
    // it is.
    if (!m_ignored && stateDescription)
        m_ignored = static_cast<CEntityItem*>(
            stateDescription->addItem(new CEntityItem(getName() + u"ignoredentity", 0, false)));
    property_detail::addDefaultItem(stateDescription, m_startDirection, getName() + u"startdirection", zero);
}

CVector3 LineMovementModul::getVelocity(Entity* entity) { return readItem(entity, m_velocity); }
void LineMovementModul::setVelocity(Entity* entity, const CVector3& velocity)
{
    writeItem(entity, m_velocity, velocity);
}
CVector3 LineMovementModul::getStartDirection(Entity* entity) { return readItem(entity, m_startDirection); }
void LineMovementModul::setStartDirection(Entity* entity, const CVector3& direction)
{
    writeItem(entity, m_startDirection, direction);
}

Entity* LineMovementModul::getIgnoredEntity(Entity* entity)
{
    return property_detail::holds(entity, m_ignored) ? m_ignored->getEntity(entity->getNode()) : nullptr;
}

void LineMovementModul::setIgnoredEntity(Entity* entity, Entity* ignored)
{
    if (property_detail::holds(entity, m_ignored))
        m_ignored->setEntity(entity->getNode(), ignored);
}

void LineMovementModul::createEntity(EntityInterface* entity)
{
    BaseMovementModul::createEntity(entity);
    NetEntity* net = entity->getEntity();
    if (!net)
        return;
    net->setMoveType(0, getMoveFlag(entity), nullptr);
    // The direction is not normalised, so its length scales the speed: (0, 0, 2) at speed 4 starts
    // with velocity (0, 0, 8).
    const CVector3 direction = getDirectionInput() ? getDirectionInputValue(entity) : getStartDirection(entity);
    setVelocity(entity, direction * getSpeedInputValue(entity));
    entity->restoreEntityNode();
}

void LineMovementModul::think(EntityInterface* entity, double seconds)
{
    BaseMovementModul::think(entity, seconds);
    NetEntity* net = entity->getEntity();
    if (!net)
        return;
    const float t = static_cast<float>(seconds);
    const CVector3 start = net->getPosition();
    CVector3 velocity = getVelocity(entity);
    // Taken before the switch changes the velocity, so gravity or homing shows in the path from
    // the next tick on. A velocity of (4, 0, 0) and 0.05 seconds move the entity by 0.2.
    const CVector3 end = start + velocity * t;

    switch (m_mode) {
    case modeWorldGravity: {
        NetSystem* system = getNetSystem();
        velocity = velocity + (system ? system->getGravity() : CVector3(0, 0, 0)) * t;
        break;
    }
    case modeGravityInput:
        velocity = velocity + getGravityInputValue(entity) * t;
        break;
    case modeHoming: {
        const CVector3 heading = unitOrAsIs(velocity);
        const CVector3 toTarget = unitOrAsIs(getTargetInputValue(entity) - start);
        const float k = getTurnRateInputValue(entity) * t;
        // Blends the old heading with the direction to the target: turn rate 0.2 and a tick of
        // 0.05 seconds give k = 0.01, so 99 percent of the old heading remains. The blend lies
        // between the two directions while k is within 0 and 1. The result is brought to unit
        // length and scaled by the speed input, so the old velocity gives only the heading, not
        // the speed.
        velocity = unitOrAsIs(heading * (1 - k) + toTarget * k) * getSpeedInputValue(entity);
        break;
    }
    default:
        break;
    }
    setVelocity(entity, velocity);

    // Uses the updated velocity, so the entity faces where it will fly next tick, not along the
    // path cast below.
    if (m_faceDirection == 1) {
        NetRotation facing;
        facing.angles = directionToEulerAngles(velocity);
        net->setRotation(facing);
    }

    CVector3 direction = end - start;
    const float length = direction.length();
    // Below the epsilon the direction stays unnormalised, which avoids dividing by a length near
    // zero; the ray is still thrown.
    if (length >= QEL_NORMALIZE_EPSILON)
        direction.normalize();
    NetRayControl control;
    if (Entity* ignored = getIgnoredEntity(entity))
        if (NetEntity* ignoredNet = ignored->getEntity())
            control.ignored[control.ignoredCount++] = ignoredNet;
    NetRayResult result;
    if (NetSystem* system = getNetSystem())
        system->throwRay(net, start, direction, length, control, result);

    // Only something within the tick's way is a hit; the entity moves on to
    // the tick's end point or to the hit.
    const bool hit = result.distance <= length;
    // With a step of 0.2, a hit at distance 0.15 stops the entity at the hit position, while one
    // at 0.3 lies beyond this tick and does not count.
    net->setPosition(hit ? result.position : end);
    if (!hit)
        return;
    // The reference keeps the hit entity alive through both calls below, even if a receiver gives
    // up another reference to it.
    qel_refptr<Entity> hitEntity(result.entity ? result.entity->getUserData() : nullptr);
    onHit(entity, hitEntity.get());
    raiseHitEvents(entity, hitEntity.get(), start, direction, result);
}

// hit is null when the ray met something without an entity behind it, so receivers must expect a
// null first parameter.
void LineMovementModul::raiseHitEvents(EntityInterface* entity, Entity* hit, const CVector3& /*origin*/,
                                       const CVector3& /*direction*/, const NetRayResult& result)
{
    m_hit->fireFrom(entity, hit, hit, result.position, result.normal, result.distance);
    m_selfHit->fireFrom(entity, entity, hit, result.position, result.normal, result.distance);
}

void FixedMovementModul::createEntity(EntityInterface* entity)
{
    BaseMovementModul::createEntity(entity);
    if (NetEntity* net = entity->getEntity())
        net->setMoveType(m_type, getMoveFlag(entity), nullptr);
    // Runs without a NetEntity as well, whereas LineMovementModul::createEntity returns before its
    // restore in that case.
    entity->restoreEntityNode();
}

CBox FixedMovementModul::getBoundingBox(EntityInterface* entity)
{
    // Decided before the entity is looked at, so this box is returned even without a NetEntity. It
    // has its corner at the origin, while the base class's fallback box is centred there.
    if (m_type == typeVoxelObject)
        return CBox(0, 0, 0, 0.25f, 0.25f, 0.25f);
    return BaseMovementModul::getBoundingBox(entity);
}

} // namespace QelGame
