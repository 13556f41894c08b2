// The manager's fifteen audio channels and the reservations of the last
// four. A channel plays one engine sound at a time, once or looped, at a
// world position, at an entity (following it every frame) or relative to
// the listener, with the gains, distances, pitch and volume of a sound
// description, optionally modulated by a sine of the manager's running
// time. The HUD's sound effects take channels 11 to 14 through
// reservations; a fifth reservation takes over the oldest.
//
// Without a sound engine (sound off) nothing plays; the channels keep their
// labels and reservations work as ever. Main thread only.
#pragma once

#include <cstdint>

#include "core/QelOB.h"
#include "math/Vector.h"
#include "server/NetInterfaces.h"
#include "text/QelString.h"

class CChannel;
class CEngineSound;

namespace QelGame {

class LocalEntityManager;

class LocalAudioChannel : public ReferenceQelOB {
public:
    enum State { kStopped = 0, kPlayingOnce = 1, kPlayingLooped = 2 };

    LocalAudioChannel(LocalEntityManager* manager, int32_t id) : m_manager(manager), m_id(id) {}
    // release().
    ~LocalAudioChannel() override;
    CQelString getClassName() override { return CQelString(u"LocalAudioChannel"); }

    // Plays the sound (null: nothing plays) on this channel. The current
    // sound again: a stopped channel opens its voice anew, the offset is not
    // applied. Another sound: the old voice stops and goes, an owned old
    // sound goes back to the engine, and the new one starts at the offset.
    void play(CEngineSound* sound, bool owned, bool loop, float offset, float priority);
    // Stops and removes the voice; label, attachment and sound stay.
    void stop();
    // Stores the modulation and the description; a voice takes them at once.
    void setParameter(int32_t modulation, const NetSoundDescription& description);
    // Detaches, and gives the voice the world position (relative: the
    // position relative to the listener) and the priority.
    void place(const CVector3& position, float priority, bool relative);
    // Follows the entity at the offset (local to it).
    void attach(NetEntity* entity, const CVector3& offset);
    void detach();
    // The frame's update: the attached entity's place, the modulated gains
    // and pitch and the rolloff.
    void update();
    // The attached entity goes: the channel keeps its last world position.
    void entityDestroyed(NetEntity* entity);
    // Detaches (offset 0), stops, hands back an owned sound, forgets it.
    void release();

    // The gains of modes 1 to 3 and the pitch of modes 4 to 6 follow a sine
    // of the running time at 1, 2 and 8 times its speed.
    float modulatedGain(float value) const;
    float modulatedPitch(float value) const;

    int32_t getId() const { return m_id; }
    int32_t getState() const { return m_state; }
    CEngineSound* getSound() const { return m_sound; }
    CChannel* getVoice() const { return m_voice; }
    bool ownsSound() const { return m_owned; }
    const CQelString& getLabel() const { return m_label; }
    void setLabel(const CQelString& label) { m_label = label; }
    NetEntity* getAttached() const { return m_attached; }
    const CVector3& getOffset() const { return m_offset; }
    int32_t getModulation() const { return m_modulation; }
    const NetSoundDescription& getDescription() const { return m_description; }
    // The manager went first: nothing more is handed back.
    void managerGone() { m_manager = nullptr; }

private:
    void applyDescription();

    LocalEntityManager* m_manager;
    CEngineSound* m_sound = nullptr;
    CChannel* m_voice = nullptr;
    int32_t m_id;
    int32_t m_modulation = 0;
    NetEntity* m_attached = nullptr;
    CVector3 m_offset{0, 0, 0};
    int32_t m_state = kStopped;
    bool m_owned = false;
    CQelString m_label;
    NetSoundDescription m_description;
};

// A reservation of one of channels 11 to 14 for a HUD sound effect. The
// caller owns it and hands it back with releaseReservedDynamicSound; once a
// newer reservation has taken its channel over it plays nothing and reports
// not playing (the placing forwards still reach the channel).
class CReservedDynamicSound : public CQelOB, public NetReservedSound {
public:
    explicit CReservedDynamicSound(LocalEntityManager* manager) : m_manager(manager) {}
    CQelString getClassName() override { return CQelString(u"CReservedDynamicSound"); }

    virtual void play(const CQelString& name, const CQelString& label, bool loop, bool dynamic, int32_t mode,
                      NetEntity* entity, const CVector3& position, float offset, float priority,
                      int32_t modulation, const NetSoundDescription& description) override;
    virtual CQelString getName() { return m_name; }
    virtual void stop();
    virtual bool isPlaying();
    virtual void setPosition(const CVector3& position, float priority);
    void setParameter(int32_t modulation, const NetSoundDescription& description) override;
    virtual void setPositionPlayer(const CVector3& position, float priority);

    int32_t getSlot() const { return m_slot; }
    int32_t getChannel() const { return m_channel; }
    double getTime() const { return m_time; }
    bool isValid() const { return m_valid; }

private:
    friend class LocalEntityManager;
    LocalEntityManager* m_manager;
    int32_t m_slot = -1;
    int32_t m_channel = -1;
    double m_time = 0;
    bool m_valid = false;
    CQelString m_name;
};

} // namespace QelGame
