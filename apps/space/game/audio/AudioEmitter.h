// The audio emitters: each emission places one short-lived trigger of the
// server's class "AudioEvent" carrying a new AudioClass made for the
// emitting entity (creature sounds, speech). The plain emitter reports no
// file; the static one picks one of its list at random, the dynamic one
// takes its file source's. Built by code only, not described for the
// editor.
//
// The record's entity is the origin entity when the origin source gives
// one, else the emitting entity. The sound is placed by the position mode
// (0 by default):
//   0, 2   at the origin entity, else at the emitting entity
//   1      at the position source's value
//   3      at the emitting entity (the listener uses the offset)
//   other  at the origin entity, else at the position source's value
// and its offset is the position source's value, (0, 0, 0) in mode 1. The
// trigger is placed where the sound is.
#pragma once

#include "audio/AudioSources.h"
#include "sense/TriggerEmitter.h"

namespace QelGame {

class AudioEmitter : public AudioParameterBlock<TriggerEmitter> {
public:
    explicit AudioEmitter(EntityClass* owner) : AudioParameterBlock(owner, apmTriggerPosition) {}
    CQelString getClassName() override { return CQelString(u"AudioEmitter"); }

    // A new record for the entity.
    qel_refptr<ReferenceQelOB> getTriggerData(Entity* entity, const CVector3& position) override;
    // getSoundPosition.
    CVector3 getTriggerPosition(Entity* entity) override;
    CVector3 getSoundPosition(Entity* entity) override;
};

class AudioStaticEmitter : public StaticSoundFiles<AudioEmitter> {
public:
    using StaticSoundFiles::StaticSoundFiles;
    CQelString getClassName() override { return CQelString(u"AudioStaticEmitter"); }
};

class AudioDynamicEmitter : public DynamicSoundFile<AudioEmitter> {
public:
    using DynamicSoundFile::DynamicSoundFile;
    CQelString getClassName() override { return CQelString(u"AudioDynamicEmitter"); }
};

} // namespace QelGame
