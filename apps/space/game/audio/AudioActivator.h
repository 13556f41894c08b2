// The audio activators: while switched on for an entity, the entity keeps
// one trigger of the server's class "AudioEvent" that follows it (ambient
// sound sources). The trigger carries the AudioClass made when it was
// switched on. The sound's position is the position source's value in
// every mode and its offset that value too, (0, 0, 0) in mode 1; the mode
// is 2 by default, so the sound rides on the entity's world object at the
// offset. The plain activator reports no file; the static one picks one of
// its list at random, the dynamic one takes its file source's. Built by
// code only, not described for the editor.
//
// The record's entity is the entity that carries the trigger. It is read
// through the trigger and not held: a record that held it would keep the
// entity alive through the trigger the entity holds.
#pragma once

#include "audio/AudioSources.h"
#include "logic/TriggerActivator.h"

namespace QelGame {

class AudioActivator : public AudioParameterBlock<TriggerActivator> {
public:
    explicit AudioActivator(EntityClass* owner) : AudioParameterBlock(owner, apmAttached) {}
    CQelString getClassName() override { return CQelString(u"EntityModul"); }

    // A new record for the entity.
    qel_refptr<ReferenceQelOB> createUserData(Entity* entity) override;
    CVector3 getSoundPosition(Entity* entity) override { return getPositionValue(entity); }
};

class AudioStaticActivator : public StaticSoundFiles<AudioActivator> {
public:
    using StaticSoundFiles::StaticSoundFiles;
};

class AudioDynamicActivator : public DynamicSoundFile<AudioActivator> {
public:
    using DynamicSoundFile::DynamicSoundFile;
};

} // namespace QelGame
