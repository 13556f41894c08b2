// The listener: a sense receiver unit for the server's class "AudioEvent"
// that plays the strongest eight audio triggers its entity senses on the
// client's eight sound channels. The player's class carries one
// ("audioplayer") under its sense receiver module.
//
// Per entity an AudioPlayerTemp ("<name>_audioplayertemp", never saved)
// keeps the sensed connections by their creation sequence, so that equal
// strengths are decided the same way in every run, and what each channel
// plays. It is made by the first think or begin and goes with destroy; an
// end never makes one (the receiver may end its connections after the
// unit's destroy). On every think of the entity:
//   1. the strongest eight sensed connections are chosen (selectStrongest);
//   2. a channel whose connection is chosen again keeps playing;
//   3. every other channel that was in use is stopped and freed;
//   4. each chosen connection not playing yet takes the highest free
//      channel and plays its trigger's AudioClass, started as far into the
//      sound as the record is old (less this think's step and 1 ms). A
//      trigger without a record takes no channel; a record whose position
//      mode is not 0 to 3 takes its channel without playing.
// A connection that ends leaves its channel at once; the channel stays in
// use until the next think stops it, so no channel refers to a connection
// the sense system has ended.
#pragma once

#include <cstdint>
#include <vector>

#include "audio/AudioSelection.h"
#include "core/RefPtr.h"
#include "sense/SenseReceiverModul.h"
#include "sense/Trigger.h"

template <class T>
class CReferenceItemNoSave;

namespace QelGame {

class AudioPlayerReceiver;

class AudioPlayerTemp : public ReferenceQelOB {
public:
    AudioPlayerTemp(AudioPlayerReceiver* receiver, Entity* entity) : m_receiver(receiver), m_entity(entity) {}
    CQelString getClassName() override { return CQelString(u"AudioPlayerTemp"); }

    AudioPlayerReceiver* getReceiver() const { return m_receiver; }
    Entity* getEntity() const { return m_entity; }
    // The sensed connections by creation sequence.
    const QelGraph::TriggerConnectionSet& getSensed() const { return m_sensed; }
    // The connection the channel plays; null when it is free or what it
    // played has ended.
    QelGraph::TriggerConnection* getChannel(int channel) const;
    // Whether the channel is to be stopped when it is not kept.
    bool isChannelInUse(int channel) const;

private:
    friend class AudioPlayerReceiver;
    struct Channel {
        QelGraph::TriggerConnection* connection = nullptr; // in m_sensed while set
        bool inUse = false;
    };

    AudioPlayerReceiver* m_receiver;
    Entity* m_entity;
    QelGraph::TriggerConnectionSet m_sensed;
    Channel m_channels[audioChannelCount];
    QelGraph::TriggerConnection* m_candidates[audioChannelCount] = {};
    // Scratch of the update, kept for its capacity.
    std::vector<QelGraph::TriggerConnection*> m_order;
    std::vector<float> m_strengths;
};

class AudioPlayerReceiver : public SenseReceiverUnit {
public:
    explicit AudioPlayerReceiver(EntityClass* owner) : SenseReceiverUnit(owner) {}

    // The server's class "AudioEvent".
    QelGraph::TriggerClass* getTriggerClass() override;

    // The children, then the channel update.
    void think(EntityInterface* entity, double seconds) override;
    bool needThink() override { return true; }
    // The children's items, then "<name>_audioplayertemp".
    void doRegister(CNodeDescription* stateDescription) override;
    // The children, then a think reference.
    void create(EntityInterface* entity) override;
    // The think reference goes, then the entity's state (its channels are
    // not stopped), then the children.
    void destroy(EntityInterface* entity) override;
    void senseBegin(Entity* entity, QelGraph::TriggerConnection* connection) override;
    void senseEnd(Entity* entity, QelGraph::TriggerConnection* connection) override;

    // The entity's state; null before the first think or begin.
    AudioPlayerTemp* getPlayerState(Entity* entity);

private:
    AudioPlayerTemp* obtainPlayerState(Entity* entity);
    void updateChannels(Entity* entity, AudioPlayerTemp& state, double seconds);
    void play(Entity* entity, QelGraph::TriggerConnection* connection, int channel, double seconds);

    CReferenceItemNoSave<AudioPlayerTemp>* m_stateItem = nullptr; // owned by the state description
};

} // namespace QelGame
