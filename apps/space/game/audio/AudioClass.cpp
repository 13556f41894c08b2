/*
 * Fills a sound record from the answers of an emitter or activator, and resolves which entity the
 * sound belongs to: one the record holds, or the one carrying its trigger.
 */
#include "audio/AudioClass.h"

#include "entity/Entity.h"
#include "sense/Trigger.h"
#include "server/ServerCore.h"

namespace QelGame {

AudioClass::AudioClass(double creationTime) : creationTime(creationTime) {}

AudioClass::~AudioClass() = default;

void AudioClass::setEntity(Entity* entity)
{
    m_entity = entity;
    m_carrierEntity = false;
}

void AudioClass::setCarrierEntity()
{
    m_entity = nullptr;
    m_carrierEntity = true;
}

Entity* AudioClass::getEntity(const QelGraph::Trigger* carrier) const
{
    // In this mode a null trigger gives null, with no fallback, as m_entity was cleared when the
    // mode was set.
    if (m_carrierEntity)
        return carrier ? carrier->getEntity() : nullptr;
    return m_entity.get();
}

qel_refptr<AudioClass> makeAudioClass(AudioClassDeliverData& source, Entity* entity)
{
    ServerCore* server = entity ? entity->getServer() : nullptr;
    // Without an entity or server the creation time is 0.0, so a listener takes the whole game
    // time as the sound's age.
    qel_refptr<AudioClass> record(new AudioClass(server ? server->getGameTime() : 0.0));
    source.getSoundDescription(entity, record->description);
    record->modulation = source.getModulation(entity);
    record->soundFile = source.getSoundFile(entity);
    record->loop = source.getLoop(entity);
    record->stream = source.getStream(entity);
    record->positionMode = source.getPositionMode(entity);
    record->position = source.getSoundPosition(entity);
    record->offset = source.getSoundOffset(entity);
    record->soundText = source.getSoundText(entity);
    return record;
}

} // namespace QelGame
