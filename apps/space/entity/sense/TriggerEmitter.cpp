/*
 * Turns an emit request for an entity into one call to the server's sense manager. Requests come
 * through receiveEvent or a direct emitTrigger call; strength, lifetime and position are worked
 * out afresh from the entity each time, so one emitter holds no state per entity.
 */
#include "sense/TriggerEmitter.h"

#include <cmath>

#include "entity/Entity.h"
#include "sense/SenseManager.h"
#include "sense/TriggerEmitterEvents.h"
#include "server/ServerCore.h"

namespace QelGame {

QEL_REGISTER_EVENT(Event_TriggerEmitter_emitTrigger);

qel_refptr<ReferenceQelOB> TriggerEmitter::getTriggerData(Entity* /*entity*/, const CVector3& /*position*/)
{
    return nullptr;
}

namespace {

// A value that is no finite number would place a trigger that no range test
// or removal time can handle; the default stands in for it.
float finiteOrDefault(IValue<float>* source, Entity* entity)
{
    // Only infinities and NaN are replaced; zero and negative values pass through, which matters
    // for lifetimes, where 0 or less means no end.
    const float value = source ? source->getValue(entity) : 1.0f;
    return std::isfinite(value) ? value : 1.0f;
}

} // namespace

float TriggerEmitter::getStrength(Entity* entity) const
{
    return finiteOrDefault(m_strength, entity);
}

float TriggerEmitter::getLifetime(Entity* entity) const
{
    return finiteOrDefault(m_lifetime, entity);
}

CVector3 TriggerEmitter::getTriggerPosition(Entity* entity)
{
    Entity* origin = getOrigin(entity);
    return (origin ? origin : entity)->ei_getPosition();
}

void TriggerEmitter::emitTrigger(Entity* entity)
{
    ServerCore* server = entity ? entity->getServer() : nullptr;
    QelGraph::SenseManager* senses = server ? server->getSenseManager() : nullptr;
    if (!senses)
        return;
    const float strength = getStrength(entity);
    const float lifetime = getLifetime(entity);
    const CVector3 position = getTriggerPosition(entity);
    // The position is settled before the data, since getTriggerData takes it. The local reference
    // keeps the data object alive until the manager's call returns.
    qel_refptr<ReferenceQelOB> data = getTriggerData(entity, position);
    senses->emitTrigger(m_triggerClass.get(), entity, data.get(), strength, position, lifetime);
}

int TriggerEmitter::receiveEvent(CQelOB* sender, int type, int /*param*/, CQelOB* /*object*/, bool* /*handled*/)
{
    // A sender that is null or no Entity fails the cast and emits nothing; the result is 0 either
    // way.
    if (type == 1000)
        if (auto* entity = dynamic_cast<Entity*>(sender))
            emitTrigger(entity);
    return 0;
}

} // namespace QelGame
