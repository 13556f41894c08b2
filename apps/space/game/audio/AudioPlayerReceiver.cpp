/*
 * Keeps the eight sound channels in step with the audio triggers an entity senses. senseBegin and
 * senseEnd only edit the per-entity state; sounds are started and stopped in updateChannels, which
 * think runs after the base's think. That update drops dead connections, ranks the rest by
 * strength, frees the channels no longer chosen and passes the new choices to play. doRegister has
 * to come first, since without its item no state can be kept.
 */
#include "audio/AudioPlayerReceiver.h"

#include "audio/AudioClass.h"
#include "entity/Entity.h"
#include "io/ReferenceItem.h"
#include "property/ItemAccess.h"
#include "server/NetInterfaces.h"
#include "server/ServerCore.h"

namespace QelGame {

QelGraph::TriggerConnection* AudioPlayerTemp::getChannel(int channel) const
{
    return channel >= 0 && channel < audioChannelCount ? m_channels[channel].connection : nullptr;
}

bool AudioPlayerTemp::isChannelInUse(int channel) const
{
    return channel >= 0 && channel < audioChannelCount && m_channels[channel].inUse;
}

QelGraph::TriggerClass* AudioPlayerReceiver::getTriggerClass()
{
    ServerCore* server = getServer();
    return server ? server->getAudioTriggerClass() : nullptr;
}

AudioPlayerTemp* AudioPlayerReceiver::getPlayerState(Entity* entity)
{
    return property_detail::holds(entity, m_stateItem) ? m_stateItem->get(entity->getNode()) : nullptr;
}

AudioPlayerTemp* AudioPlayerReceiver::obtainPlayerState(Entity* entity)
{
    // Without the registered item there is nowhere to keep a state, so the callers get null and
    // skip their work.
    if (!property_detail::holds(entity, m_stateItem))
        return nullptr;
    AudioPlayerTemp* state = m_stateItem->get(entity->getNode());
    if (!state) {
        state = new AudioPlayerTemp(this, entity);
        m_stateItem->set(entity->getNode(), state);
    }
    return state;
}

void AudioPlayerReceiver::doRegister(CNodeDescription* stateDescription)
{
    SenseReceiverUnit::doRegister(stateDescription);
    // A repeated registration keeps the first item, because m_stateItem is set by then.
    if (!m_stateItem && stateDescription)
        m_stateItem = static_cast<CReferenceItemNoSave<AudioPlayerTemp>*>(stateDescription->addItem(
            new CReferenceItemNoSave<AudioPlayerTemp>(getName() + u"_audioplayertemp", 0)));
}

void AudioPlayerReceiver::create(EntityInterface* entity)
{
    SenseReceiverUnit::create(entity);
    entity->addThink();
}

void AudioPlayerReceiver::destroy(EntityInterface* entity)
{
    // Balances the addThink of create.
    entity->decThink();
    // The state goes before the base's destroy, so a senseEnd that arrives from then on finds none
    // and returns.
    if (property_detail::holds(entity, m_stateItem))
        m_stateItem->set(entity->getNode(), nullptr);
    SenseReceiverUnit::destroy(entity);
}

void AudioPlayerReceiver::senseBegin(Entity* entity, QelGraph::TriggerConnection* connection)
{
    if (!connection)
        return;
    if (AudioPlayerTemp* state = obtainPlayerState(entity))
        state->m_sensed.insert(connection->getSequence(), connection);
}

void AudioPlayerReceiver::senseEnd(Entity* entity, QelGraph::TriggerConnection* connection)
{
    AudioPlayerTemp* state = getPlayerState(entity);
    if (!state || !connection)
        return;
    // Only the pointer is cleared. inUse stays set, which is how the next updateChannels knows
    // that the channel still has a sound to stop.
    for (AudioPlayerTemp::Channel& channel : state->m_channels)
        if (channel.connection == connection)
            channel.connection = nullptr;
    state->m_sensed.erase(connection->getSequence());
}

void AudioPlayerReceiver::think(EntityInterface* entity, double seconds)
{
    SenseReceiverUnit::think(entity, seconds);
    if (AudioPlayerTemp* state = obtainPlayerState(entity))
        updateChannels(entity, *state, seconds);
}

void AudioPlayerReceiver::updateChannels(Entity* entity, AudioPlayerTemp& state, double seconds)
{
    // Connections the sense system took apart without an end (a receiver
    // that went while added) leave first.
    std::vector<QelGraph::TriggerConnection*>& order = state.m_order;
    std::vector<float>& strengths = state.m_strengths;
    order.clear();
    strengths.clear();
    // Dead connections are collected here and ended after the walk, because senseEnd erases from
    // m_sensed, the very set being walked.
    std::vector<QelGraph::TriggerConnection*> gone;
    state.m_sensed.forEach([&](QelGraph::TriggerConnection* c) {
        if (c->isDead() || !c->getTrigger()) {
            gone.push_back(c);
            return;
        }
        // Both vectors grow together, so an index chosen from strengths also names the connection
        // in order.
        order.push_back(c);
        strengths.push_back(c->getStrength());
    });
    for (QelGraph::TriggerConnection* c : gone)
        senseEnd(entity, c);

    int chosen[audioChannelCount];
    selectStrongest(strengths.data(), static_cast<int>(strengths.size()), chosen);
    // A taken place is one whose connection already plays on a channel, so the start loop below
    // passes over it.
    bool taken[audioChannelCount] = {};
    // With three sensed sounds, chosen is 0, 1, 2 and then -1 five times, so the last five
    // candidates are null.
    for (int place = 0; place < audioChannelCount; ++place)
        state.m_candidates[place] = chosen[place] >= 0 ? order[static_cast<size_t>(chosen[place])] : nullptr;

    // Keep what is chosen again, stop and free the rest.
    ServerCore* server = entity->getServer();
    NetSystem* net = server ? server->getNetSystem() : nullptr;
    int freeChannels[audioChannelCount];
    int freeCount = 0;
    for (int channel = 0; channel < audioChannelCount; ++channel) {
        AudioPlayerTemp::Channel& entry = state.m_channels[channel];
        bool kept = false;
        // Without this check a channel with no connection would match a null candidate and be
        // kept, and its old sound would never be stopped.
        if (entry.connection)
            for (int place = 0; place < audioChannelCount && !kept; ++place)
                if (!taken[place] && state.m_candidates[place] == entry.connection)
                    kept = taken[place] = true;
        if (kept)
            continue;
        if (entry.inUse && net)
            net->stopSound(channel);
        // The channel is freed even without a net system; only the stop call depends on one.
        entry = AudioPlayerTemp::Channel();
        freeChannels[freeCount++] = channel;
    }

    // Start the new ones, each on the highest free channel.
    for (int place = 0; place < audioChannelCount; ++place) {
        // Free channels were listed in ascending order and are taken from the end. If channels 0
        // and 1 were kept, the list is 2 to 7, so the first new sound gets 7 and the next 6.
        QelGraph::TriggerConnection* connection = state.m_candidates[place];
        if (!connection || taken[place] || freeCount == 0)
            continue;
        // This check is what allows the static_cast in play.
        if (!dynamic_cast<AudioClass*>(connection->getTrigger()->getData()))
            continue;
        const int channel = freeChannels[--freeCount];
        // The channel is claimed before play, which may return without starting anything. The
        // connection then counts as kept on the next think, so play is not tried again while it
        // stays chosen.
        state.m_channels[channel] = AudioPlayerTemp::Channel{connection, true};
        play(entity, connection, channel, seconds);
    }
}

void AudioPlayerReceiver::play(Entity* entity, QelGraph::TriggerConnection* connection, int channel, double seconds)
{
    QelGraph::Trigger* trigger = connection->getTrigger();
    auto* record = static_cast<AudioClass*>(trigger->getData());
    ServerCore* server = entity->getServer();
    NetSystem* net = server ? server->getNetSystem() : nullptr;
    if (!net)
        return;
    int placement = 0;
    NetEntity* attachedTo = nullptr;
    CVector3 position = trigger->getPosition();
    switch (record->positionMode) {
    case apmTriggerPosition:
        break;
    case apmWorldPosition:
        position = record->position;
        break;
    case apmAttached:
        if (Entity* owner = record->getEntity(trigger))
            attachedTo = owner->ei_getEntity();
        // When the owner is gone or has no net entity, placement stays 0 and the sound plays at
        // the trigger's position.
        if (attachedTo) {
            placement = 1;
            position = record->offset;
        }
        break;
    case apmListener:
        placement = 2;
        position = record->offset;
        break;
    default:
        return;
    }
    // At game time 12.0, a record made at 11.5 with a step of 0.05 starts 0.449 seconds in. One
    // made during this step gives a negative age and starts at 0.
    const double age = server->getGameTime() - record->creationTime - seconds - 0.001;
    const float startOffset = age > 0.0 ? static_cast<float>(age) : 0.0f;
    net->playSound(record->soundFile, record->soundText, channel, record->loop, record->stream, placement, attachedTo,
                   position, startOffset, 1.0f, record->modulation, record->description);
}

} // namespace QelGame
