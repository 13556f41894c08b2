/*
 * A sensed trigger's shake data goes to the entity's player, scaled by the connection's share of
 * the trigger's strength. The trigger pointer is the key for both adding and removing, so the end
 * report needs no shake data.
 */
#include "sense/Shake.h"

#include <cmath>

#include "entity/Entity.h"
#include "sense/Trigger.h"
#include "server/NetInterfaces.h"

namespace QelGame {

qel_refptr<ReferenceQelOB> ShakeEmitter::getTriggerData(Entity* entity, const CVector3& /*position*/)
{
    return new ShakeEmitterUserData(getAmplitudeValue(entity), getFrequencyValue(entity));
}

void ShakeReceiver::senseBegin(Entity* entity, QelGraph::TriggerConnection* connection)
{
    QelGraph::Trigger* trigger = connection ? connection->getTrigger() : nullptr;
    auto* shake = trigger ? dynamic_cast<ShakeEmitterUserData*>(trigger->getData()) : nullptr;
    NetPlayer* player = entity && shake ? entity->ei_getPlayer() : nullptr;
    if (!player || !(trigger->getStrength() > 0.0f))
        return;
    // The strength test above keeps zero and NaN out of this division. Trigger strength 4 sensed
    // at 1 gives 0.25, so amplitude 2 arrives as 0.5.
    const float share = connection->getStrength() / trigger->getStrength();
    if (std::isfinite(share))
        player->addShake(trigger, shake->getAmplitude() * share, shake->getFrequency() * share);
}

void ShakeReceiver::senseEnd(Entity* entity, QelGraph::TriggerConnection* connection)
{
    QelGraph::Trigger* trigger = connection ? connection->getTrigger() : nullptr;
    if (NetPlayer* player = entity && trigger ? entity->ei_getPlayer() : nullptr)
        player->removeShake(trigger);
}

} // namespace QelGame
