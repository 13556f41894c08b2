// The parts the audio emitters and activators share: the parameter block
// (value sources for the sound description, modulation, loop, stream and
// position, and the position mode) with its answers to
// AudioClassDeliverData, the list of sound files of the static variants
// and the file source of the dynamic ones. Each is a layer over the module
// base (TriggerEmitter or TriggerActivator). The sources are not held.
#pragma once

#include <cstdint>
#include <vector>

#include "audio/AudioClass.h"
#include "modul/Value.h"
#include "sense/TriggerClass.h"

#define ORB_AUDIO_SOURCE(Type, Name, fallback)                                                              \
public:                                                                                                     \
    void set##Name##Source(IValue<Type>* source) { m_##Name = source; }                                     \
    IValue<Type>* get##Name##Source() const { return m_##Name; }                                            \
    Type get##Name##Value(Entity* entity) const { return m_##Name ? m_##Name->getValue(entity) : Type(fallback); } \
                                                                                                            \
private:                                                                                                    \
    IValue<Type>* m_##Name = nullptr;

namespace QelGame {

class EntityClass;
class EntityInterface;
class NetSystem;

// The server's class "AudioEvent" of the owner; null without owner or server.
QelGraph::TriggerClass* audioTriggerClassOf(EntityClass* owner);

// The sound file names of a static variant.
class SoundFileList {
public:
    // Appends every piece of the text before a ";", then the rest after the
    // last one, even when it is empty ("a;b;" adds "a", "b" and "").
    void append(const CQelString& text);
    // One entry by the project generator's draw modulo the count; empty for
    // an empty list.
    CQelString choose() const;
    // Every name that is not empty.
    void precache(NetSystem* net) const;
    const std::vector<CQelString>& getFiles() const { return m_files; }

private:
    std::vector<CQelString> m_files;
};

template <class Base>
class AudioParameterBlock : public Base, public AudioClassDeliverData {
public:
    // The triggers are of the owner's server's class "AudioEvent".
    AudioParameterBlock(EntityClass* owner, int32_t positionMode) : Base(owner), m_positionMode(positionMode)
    {
        Base::setTriggerClass(audioTriggerClassOf(owner));
    }

    ORB_AUDIO_SOURCE(float, MinGain, 0.0f)
    ORB_AUDIO_SOURCE(float, MaxGain, 1.0f)
    ORB_AUDIO_SOURCE(float, MaxDistance, 1e10f)
    ORB_AUDIO_SOURCE(float, ReferenceDistance, 1.0f)
    ORB_AUDIO_SOURCE(float, Rolloff, 1.0f)
    ORB_AUDIO_SOURCE(float, Pitch, 1.0f)
    ORB_AUDIO_SOURCE(int, Modulation, 0)
    // The loop source.
    ORB_AUDIO_SOURCE(bool, BoolParam, false)
    ORB_AUDIO_SOURCE(bool, Stream, false)
    ORB_AUDIO_SOURCE(CVector3, Position, CVector3(0, 0, 0))

public:
    void setPositionMode(int32_t mode) { m_positionMode = mode; }
    int32_t getPositionMode() const { return m_positionMode; }

    void getSoundDescription(Entity* entity, NetSoundDescription& description) override
    {
        description.min_gain = getMinGainValue(entity);
        description.max_gain = getMaxGainValue(entity);
        description.reference_distance = getReferenceDistanceValue(entity);
        description.rolloff_factor = getRolloffValue(entity);
        description.maxdistance = getMaxDistanceValue(entity);
        description.pitch = getPitchValue(entity);
    }
    int getModulation(Entity* entity) override { return getModulationValue(entity); }
    CQelString getSoundFile(Entity* /*entity*/) override { return CQelString(); }
    CQelString getSoundText(Entity* /*entity*/) override { return CQelString(); }
    bool getLoop(Entity* entity) override { return getBoolParamValue(entity); }
    bool getStream(Entity* entity) override { return getStreamValue(entity); }
    int getPositionMode(Entity* /*entity*/) override { return m_positionMode; }
    // Nothing in the world position mode, the position source otherwise.
    CVector3 getSoundOffset(Entity* entity) override
    {
        return getPositionMode(entity) == apmWorldPosition ? CVector3(0, 0, 0) : getPositionValue(entity);
    }

private:
    int32_t m_positionMode;
};

// A static variant: one of its files at random for each record, and every
// file precached with its class.
template <class Base>
class StaticSoundFiles : public Base {
public:
    using Base::Base;
    // Appends to the list; nothing clears it.
    void setSoundFiles(const CQelString& text) { m_files.append(text); }
    const std::vector<CQelString>& getSoundFiles() const { return m_files.getFiles(); }
    CQelString getSoundFile(Entity* /*entity*/) override { return m_files.choose(); }
    void precache() override
    {
        Base::precache();
        m_files.precache(Base::getNetSystem());
    }

private:
    SoundFileList m_files;
};

// A dynamic variant: the file of its source for the entity, precached when
// the entity is created.
template <class Base>
class DynamicSoundFile : public Base {
public:
    using Base::Base;
    void setSoundFileSource(IValue<CQelString>* source) { m_file = source; }
    IValue<CQelString>* getSoundFileSource() const { return m_file; }
    // Empty without a source.
    CQelString getSoundFile(Entity* entity) override { return m_file ? m_file->getValue(entity) : CQelString(); }
    void create(EntityInterface* entity) override
    {
        Base::create(entity);
        precacheSoundFile(Base::getNetSystem(), getSoundFile(entity));
    }

private:
    IValue<CQelString>* m_file = nullptr;
};

// Loads the file ahead of use; nothing for an empty name or without a net
// system.
void precacheSoundFile(NetSystem* net, const CQelString& file);

} // namespace QelGame

#undef ORB_AUDIO_SOURCE
