// The sound record that audio triggers carry (AudioClass) and the interface
// through which the audio emitters and activators fill it
// (AudioClassDeliverData). A listener reads the record of every trigger it
// plays: which file or text, how it sounds, and where it is placed.
#pragma once

#include <cstdint>

#include "core/RefPtr.h"
#include "math/Vector.h"
#include "server/NetInterfaces.h"
#include "text/QelString.h"

namespace QelGraph {
class Trigger;
}

namespace QelGame {

class Entity;

// Position modes of a record: where the listener places the sound.
enum TAudioPositionMode : int32_t {
    apmTriggerPosition = 0, // at the trigger's position
    apmWorldPosition = 1,   // at the record's position
    apmAttached = 2,        // on the entity's world object at the offset
    apmListener = 3,        // at the offset from the listener
};

class AudioClass : public ReferenceQelOB {
public:
    // The initial values, made at the game time given.
    explicit AudioClass(double creationTime = 0.0);
    ~AudioClass() override;
    CQelString getClassName() override { return CQelString(u"AudioClass"); }

    // The audio modules write the first six values; the volume stays 1.
    NetSoundDescription description;
    int32_t modulation = 0;
    CQelString soundFile;
    CQelString soundText;
    bool loop = false;
    bool stream = false;
    // A listener that comes late starts the sound this much later into it.
    double creationTime;
    int32_t positionMode = apmTriggerPosition;
    CVector3 position;
    CVector3 offset;

    // The entity the sound belongs to, held.
    void setEntity(Entity* entity);
    // The sound belongs to the entity that emits the trigger carrying the
    // record. It is read through that trigger and not held: the entity
    // itself holds the trigger as long as it lives.
    void setCarrierEntity();
    // The entity the sound belongs to when the record rides on the trigger
    // given; null when there is none or it is gone.
    Entity* getEntity(const QelGraph::Trigger* carrier) const;

private:
    qel_refptr<Entity> m_entity;
    bool m_carrierEntity = false;
};

// What an audio module answers for the entity a trigger is made for.
class AudioClassDeliverData {
public:
    // Writes the first six values (the volume is not touched).
    virtual void getSoundDescription(Entity* entity, NetSoundDescription& description) = 0;
    virtual int getModulation(Entity* entity) = 0;
    virtual CQelString getSoundFile(Entity* entity) = 0;
    virtual CQelString getSoundText(Entity* entity) = 0;
    virtual bool getLoop(Entity* entity) = 0;
    virtual bool getStream(Entity* entity) = 0;
    virtual int getPositionMode(Entity* entity) = 0;
    virtual CVector3 getSoundPosition(Entity* entity) = 0;
    virtual CVector3 getSoundOffset(Entity* entity) = 0;

protected:
    ~AudioClassDeliverData() = default;
};

// A new record made at the entity's game time and filled through the
// interface (description, modulation, file, loop, stream, mode, position,
// offset, text); the caller sets its entity.
qel_refptr<AudioClass> makeAudioClass(AudioClassDeliverData& source, Entity* entity);

} // namespace QelGame
