/*
 * Makes the record and the placement of each emission, both resolved through the same origin
 * lookup with the emitting entity as fallback.
 */
#include "audio/AudioEmitter.h"

#include "entity/Entity.h"

namespace QelGame {

qel_refptr<ReferenceQelOB> AudioEmitter::getTriggerData(Entity* entity, const CVector3& /*position*/)
{
    qel_refptr<AudioClass> record = makeAudioClass(*this, entity);
    Entity* origin = getOrigin(entity);
    record->setEntity(origin ? origin : entity);
    return record;
}

CVector3 AudioEmitter::getTriggerPosition(Entity* entity)
{
    // The record's position comes from the same function, so trigger and record agree while the
    // sources answer alike in both calls.
    return getSoundPosition(entity);
}

CVector3 AudioEmitter::getSoundPosition(Entity* entity)
{
    Entity* origin = getOrigin(entity);
    Entity* source = origin ? origin : entity;
    switch (getPositionMode(entity)) {
    case apmTriggerPosition:
    case apmAttached:
        return source ? source->ei_getPosition() : CVector3(0, 0, 0);
    // The origin is ignored here, though the record still belongs to it.
    case apmListener:
        return entity ? entity->ei_getPosition() : CVector3(0, 0, 0);
    case apmWorldPosition:
        return getPositionValue(entity);
    default:
        return origin ? origin->ei_getPosition() : getPositionValue(entity);
    }
}

} // namespace QelGame
