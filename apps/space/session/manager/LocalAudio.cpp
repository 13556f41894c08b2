/*
 * Plays engine sounds on a fixed set of numbered channels and lends some of those channels out as
 * reservations. A play request goes from the manager, or from a reservation holding a channel
 * number, to a channel, which opens a voice on the sound, then gives it its parameters and place.
 * That order matters, since parameters and place reach only an existing voice. Each update then
 * moves the voice with its attached entity and renews the modulated values. Streamed sounds belong
 * to their channel and return to the engine; precached ones are shared through the manager's map.
 */
#include "manager/LocalAudio.h"

#include <cmath>

#include "audio/SoundEngine.h"
#include "core/Log.h"
#include "manager/LocalEntityManager.h"
#include "scenegraph/World.h"
#include "text/TextConvert.h"

namespace QelGame {

// ---------------------------------------------------------------------------
LocalAudioChannel::~LocalAudioChannel() { release(); }

// Scales the gain by a factor between 0 and 1. At time 0 the sine is 0, so in modes 1 to 3 a gain
// of 0.8 gives 0.4. Other modes, including the pitch modes 4 to 6, return the value unchanged.
float LocalAudioChannel::modulatedGain(float value) const
{
    const double t = m_manager ? m_manager->getTime() : 0.0;
    switch (m_modulation) {
    case 1: return value * float(0.5 * std::sin(t) + 0.5);
    case 2: return value * float(0.5 * std::sin(2.0 * t) + 0.5);
    case 3: return value * float(0.5 * std::sin(8.0 * t) + 0.5);
    default: return value;
    }
}

// The factor runs from 0.2 to 1.0, so a positive pitch never falls to 0 and never exceeds the
// given value. At time 0 it is 0.6.
float LocalAudioChannel::modulatedPitch(float value) const
{
    const double t = m_manager ? m_manager->getTime() : 0.0;
    switch (m_modulation) {
    case 4: return value * float(0.4 * std::sin(t) + 0.6);
    case 5: return value * float(0.4 * std::sin(2.0 * t) + 0.6);
    case 6: return value * float(0.4 * std::sin(8.0 * t) + 0.6);
    default: return value;
    }
}

void LocalAudioChannel::play(CEngineSound* sound, bool owned, bool loop, float offset, float priority)
{
    if (sound && sound == m_sound) {
        // stop() removed this channel from the sound, so it must be added again before it can
        // play. A channel still playing is already there and is only restarted.
        if (m_state == kStopped)
            m_sound->addChannel(m_id);
        m_sound->playChannel(m_id, loop ? 1 : 0, priority);
    } else {
        // A stopped channel has already been removed from its sound, hence the test of the state.
        if (m_sound && m_state != kStopped) {
            m_sound->stopChannel(m_id);
            m_sound->removeChannel(m_id);
        }
        m_state = kStopped;
        m_voice = nullptr;
        // Only after the voice is gone may the owned sound be removed. This needs the old m_sound,
        // so it comes before the new one is stored.
        if (m_owned && m_sound && m_manager && m_manager->getSoundEngine())
            m_manager->getSoundEngine()->removeSound(m_sound);
        m_owned = false;
        m_sound = sound;
        if (m_sound) {
            m_sound->addChannel(m_id);
            m_sound->playChannel(m_id, loop ? 1 : 0, priority);
            if (offset != 0.0f && std::isfinite(offset))
                m_sound->setChannelOffset(m_id, offset);
        }
    }
    m_owned = m_sound && owned;
    // The voice is looked up again after each play, because setParameter, place and update all
    // work through this pointer. With no sound it is null and they leave the voice alone.
    m_voice = m_sound ? m_sound->findChannel(m_id) : nullptr;
    m_state = !m_sound ? kStopped : loop ? kPlayingLooped : kPlayingOnce;
}

void LocalAudioChannel::stop()
{
    if (m_sound && m_state != kStopped) {
        m_sound->stopChannel(m_id);
        m_sound->removeChannel(m_id);
    }
    m_voice = nullptr;
    m_state = kStopped;
}

void LocalAudioChannel::setParameter(int32_t modulation, const NetSoundDescription& description)
{
    m_modulation = modulation;
    m_description = description;
    // Without a voice the values are only stored. applyDescription uses m_voice unchecked, so this
    // test must stay.
    if (m_voice)
        applyDescription();
}

// Sends the whole description. The distances and the volume reach the voice only here, while
// update() renews just the gains, pitch and rolloff.
void LocalAudioChannel::applyDescription()
{
    m_voice->setMinGain(modulatedGain(m_description.min_gain));
    m_voice->setMaxGain(modulatedGain(m_description.max_gain));
    m_voice->setMaxDistance(m_description.maxdistance);
    m_voice->setPitch(modulatedPitch(m_description.pitch));
    m_voice->setReferenceDistance(m_description.reference_distance);
    m_voice->setRolloffFactor(m_description.rolloff_factor);
    m_voice->setVolume(m_description.volume);
}

void LocalAudioChannel::place(const CVector3& position, float priority, bool relative)
{
    // An explicit place ends any following, even without a voice; otherwise the next update would
    // move the sound back to the entity.
    detach();
    if (!m_voice)
        return;
    if (relative)
        m_voice->setPositionRelative(position.x, position.y, position.z);
    else
        m_voice->setPosition(position.x, position.y, position.z);
    m_voice->setPriority(priority);
}

// A null entity just ends the current attachment. The entity is kept as a plain pointer, so
// entityDestroyed must reach this channel before the entity goes.
void LocalAudioChannel::attach(NetEntity* entity, const CVector3& offset)
{
    detach();
    if (!entity)
        return;
    m_attached = entity;
    m_offset = offset;
    // Placed at once, so the sound does not wait for the next update to be at the entity. Without
    // a voice the attachment is still remembered.
    if (m_voice) {
        const CVector3 p = entityPointToWorld(entity, offset);
        m_voice->setPosition(p.x, p.y, p.z);
    }
}

void LocalAudioChannel::detach() { m_attached = nullptr; }

void LocalAudioChannel::update()
{
    if (m_attached) {
        if (!m_voice)
            return;
        const CVector3 p = entityPointToWorld(m_attached, m_offset);
        m_voice->setPosition(p.x, p.y, p.z);
    }
    if (!m_voice)
        return;
    // Only what changed reaches the voice (and OpenAL behind it); the
    // voice keeps the values it was given.
    const float minGain = modulatedGain(m_description.min_gain);
    const float maxGain = modulatedGain(m_description.max_gain);
    const float pitch = modulatedPitch(m_description.pitch);
    if (m_voice->getMinGain() != minGain)
        m_voice->setMinGain(minGain);
    if (m_voice->getMaxGain() != maxGain)
        m_voice->setMaxGain(maxGain);
    if (m_voice->getPitch() != pitch)
        m_voice->setPitch(pitch);
    if (m_voice->getRolloffFactor() != m_description.rolloff_factor)
        m_voice->setRolloffFactor(m_description.rolloff_factor);
}

void LocalAudioChannel::entityDestroyed(NetEntity* entity)
{
    if (!entity || entity != m_attached)
        return;
    // The offset turns from entity space into world space, which needs the entity still usable
    // here. The voice is not touched and stays where the last update put it.
    m_offset = entityPointToWorld(entity, m_offset);
    m_attached = nullptr;
}

void LocalAudioChannel::release()
{
    m_attached = nullptr;
    m_offset = CVector3(0, 0, 0);
    // stop() needs m_sound to remove the voice, so it runs before the sound is handed back and
    // forgotten. A second release(), as from the destructor, finds nothing left to do.
    stop();
    if (m_owned && m_sound && m_manager && m_manager->getSoundEngine())
        m_manager->getSoundEngine()->removeSound(m_sound);
    m_owned = false;
    m_sound = nullptr;
}

// ---------------------------------------------------------------------------
void CReservedDynamicSound::play(const CQelString& name, const CQelString& label, bool loop, bool dynamic,
                                 int32_t mode, NetEntity* entity, const CVector3& position, float offset,
                                 float priority, int32_t modulation, const NetSoundDescription& description)
{
    // The name is recorded even when the reservation is no longer valid and nothing plays.
    m_name = name;
    if (m_valid && m_manager)
        m_manager->playSound(name, label, m_channel, loop, dynamic, mode, entity, position, offset, priority,
                             modulation, description);
}

void CReservedDynamicSound::stop()
{
    if (m_valid && m_manager)
        m_manager->stopSound(m_channel);
}

// An invalid reservation reports false even while the channel's new holder is playing on it.
bool CReservedDynamicSound::isPlaying() { return m_valid && m_manager && m_manager->getAudioChannel(m_channel); }

void CReservedDynamicSound::setPosition(const CVector3& position, float priority)
{
    if (m_manager)
        m_manager->setSoundPosition(m_channel, position, priority);
}

void CReservedDynamicSound::setParameter(int32_t modulation, const NetSoundDescription& description)
{
    if (m_manager)
        m_manager->setSoundParameter(m_channel, modulation, description);
}

void CReservedDynamicSound::setPositionPlayer(const CVector3& position, float priority)
{
    if (m_manager)
        m_manager->setSoundPositionPlayer(m_channel, position, priority);
}

// ---------------------------------------------------------------------------
// The manager's side.

CSoundEngine* LocalEntityManager::getSoundEngine() const { return m_world ? m_world->getSoundEngine() : nullptr; }

// Returns null for a number out of range, and also while the channels are not yet created or
// already released; callers rely on this instead of checking the number themselves.
LocalAudioChannel* LocalEntityManager::getAudioChannelObject(int channel) const
{
    if (channel < 0 || channel >= kAudioChannelCount || size_t(channel) >= m_audioChannels.size())
        return nullptr;
    return m_audioChannels[size_t(channel)].get();
}

void LocalEntityManager::createAudioChannels()
{
    for (int i = 0; i < kAudioChannelCount; ++i)
        m_audioChannels.emplace_back(new LocalAudioChannel(this, i));
}

void LocalEntityManager::releaseAudio()
{
    // The reservations belong to their callers, so they are cut off from the manager here but not
    // deleted.
    for (CReservedDynamicSound* r : m_reservations) {
        r->m_valid = false;
        r->m_manager = nullptr;
    }
    m_reservations.clear();
    for (auto& channel : m_audioChannels) {
        // The release comes before managerGone(), because a channel reaches the engine through its
        // manager to hand back an owned sound.
        channel->release();
        channel->managerGone();
    }
    m_audioChannels.clear();
}

CEngineSound* LocalEntityManager::loadSound(const CQelString& name)
{
    CSoundEngine* engine = getSoundEngine();
    if (!engine)
        return nullptr;
    CEngineSound* sound = engine->addSound(nullptr);
    if (!sound)
        return nullptr;
    const int dot = lastIndexOfChar(name.c_str(), name.length(), u'.');
    // The extension is compared in lower case, so "theme.intro.OGG" gives "ogg". A name without a
    // dot gives an empty extension and is loaded as a wave.
    const CQelString extension = dot >= 0 ? CQelString(name, dot + 1, -1).lowerCaseCopy() : CQelString();
    if (extension == CQelString(u"ogg"))
        sound->setSource(engine->createOggSource(name));
    else
        sound->loadWave(name);
    sound->setName(name);
    return sound;
}

void LocalEntityManager::precacheSound(const CQelString& file)
{
    // A file already in the map is not loaded again, so its sound pointer stays the same for
    // channels that are using it.
    if (!getSoundEngine() || m_soundPrecache.count(file))
        return;
    if (CEngineSound* sound = loadSound(file))
        m_soundPrecache.emplace(file, sound);
}

CEngineSound* LocalEntityManager::findPrecachedSound(const CQelString& file) const
{
    auto it = m_soundPrecache.find(file);
    return it == m_soundPrecache.end() ? nullptr : it->second;
}

void LocalEntityManager::playSound(const CQelString& file, const CQelString& text, int channel, bool loop,
                                   bool stream, int placement, NetEntity* net, const CVector3& position,
                                   float startOffset, float priority, int modulation,
                                   const NetSoundDescription& description)
{
    LocalAudioChannel* c = getAudioChannelObject(channel);
    if (!c || !getSoundEngine())
        return;
    CEngineSound* sound = nullptr;
    // A streamed sound is loaded for this one play and passed on as owned. A precached one is
    // passed as not owned, so a channel never removes it from the engine while others may share
    // it.
    if (stream) {
        sound = loadSound(file);
    } else {
        sound = findPrecachedSound(file);
        if (!sound) {
            qelLogLine("LocalEntityManager::playSound: " + toUtf8(file) + " was not precached; precached now");
            precacheSound(file);
            sound = findPrecachedSound(file);
        }
    }
    // Playing comes first, as it creates the voice that the next calls set up. If loading failed,
    // the null sound still ends what the channel was playing.
    c->play(sound, stream, loop, startOffset, priority);
    c->setLabel(text);
    c->setParameter(modulation, description);
    switch (placement) {
    case 0: c->place(position, priority, false); break;
    // Here the position is an offset local to the entity, not a world position.
    case 1: c->attach(net, position); break;
    case 2: c->place(position, priority, true); break;
    // Any other placement leaves an earlier attachment in force, since play() does not detach.
    default: break;
    }
}

void LocalEntityManager::stopSound(int channel)
{
    if (LocalAudioChannel* c = getAudioChannelObject(channel))
        c->stop();
}

CQelString LocalEntityManager::getFirstSoundName()
{
    // Returns a label, not a file name, from the lowest channel that has one. Stopping does not
    // clear a label, so a silent channel can supply it.
    for (const auto& c : m_audioChannels)
        if (!c->getLabel().isEmpty())
            return c->getLabel();
    return CQelString();
}

void LocalEntityManager::setSoundPosition(int channel, const CVector3& position, float priority)
{
    if (LocalAudioChannel* c = getAudioChannelObject(channel))
        c->place(position, priority, false);
}

void LocalEntityManager::setSoundParameter(int channel, int modulation, const NetSoundDescription& description)
{
    if (LocalAudioChannel* c = getAudioChannelObject(channel))
        c->setParameter(modulation, description);
}

void LocalEntityManager::setSoundPositionPlayer(int channel, const CVector3& position, float priority)
{
    if (LocalAudioChannel* c = getAudioChannelObject(channel))
        c->place(position, priority, true);
}

CQelString LocalEntityManager::getNameByIndex(int channel)
{
    LocalAudioChannel* c = getAudioChannelObject(channel);
    // The sound stays set after a stop, so its name is still reported then.
    return c && c->getSound() ? c->getSound()->getName() : CQelString();
}

bool LocalEntityManager::getAudioChannel(int channel)
{
    LocalAudioChannel* c = getAudioChannelObject(channel);
    // Goes by the state that play and stop leave, without asking the voice.
    return c && c->getState() != LocalAudioChannel::kStopped;
}

CReservedDynamicSound* LocalEntityManager::createReservedDynamicSound()
{
    auto* reservation = new CReservedDynamicSound(this);
    int slot = -1;
    for (int i = 0; i < kReservedChannelCount && slot < 0; ++i)
        if (!m_reservedSlots[i]) {
            slot = i;
            m_reservedSlots[i] = true;
        }
    if (slot < 0) {
        // The oldest reservation loses its channel.
        CReservedDynamicSound* oldest = nullptr;
        // With reservations made at times 5, 3, 9 and 7, the one from 3 is chosen.
        for (CReservedDynamicSound* r : m_reservations)
            if (!oldest || r->m_time < oldest->m_time)
                oldest = r;
        if (!oldest) { // cannot happen while the slots are all taken
            delete reservation;
            return nullptr;
        }
        stopSound(oldest->m_channel);
        // The caller still holds the old object, so it is only marked invalid. Its later release
        // then deletes it without stopping the channel or freeing the slot, both now the
        // newcomer's. The slot's flag stays true throughout.
        oldest->m_valid = false;
        m_reservations.erase(oldest);
        slot = oldest->m_slot;
    }
    reservation->m_slot = slot;
    // With the first reserved channel at 11, slot 2 gives channel 13.
    reservation->m_channel = slot + kFirstReservedChannel;
    reservation->m_time = m_time;
    reservation->m_valid = true;
    m_reservations.insert(reservation);
    return reservation;
}

void LocalEntityManager::releaseReservedDynamicSound(NetReservedSound* reservation)
{
    // A reservation of another class casts to null, which the overload below ignores.
    releaseReservedDynamicSound(dynamic_cast<CReservedDynamicSound*>(reservation));
}

void LocalEntityManager::releaseReservedDynamicSound(CReservedDynamicSound* reservation)
{
    if (!reservation)
        return;
    // Only a reservation still registered may silence its channel and free its slot; one that was
    // displaced or outlived releaseAudio is just deleted.
    if (reservation->m_valid && m_reservations.erase(reservation)) {
        stopSound(reservation->m_channel);
        m_reservedSlots[reservation->m_slot] = false;
    }
    delete reservation;
}

void LocalEntityManager::updateAudioChannels()
{
    for (const auto& c : m_audioChannels)
        c->update();
}

// Every channel is told, as several may follow the same entity; those attached elsewhere ignore
// the call.
void LocalEntityManager::audioEntityGone(NetEntity* entity)
{
    for (const auto& c : m_audioChannels)
        c->entityDestroyed(entity);
}

} // namespace QelGame
