// The engine-neutral sound model: the PCM source interface, loaded sounds
// (CEngineSound) with their numbered voices (CChannel), the engine that owns
// the sounds and runs the playlists (CSoundEngine), and the named-sound player
// (CGeneralSound) that menus and the GUI use. The OpenAL engine
// (ALSoundEngine.h) is the concrete engine; the sources are in SoundSources.h.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "containers/CacheList.h"
#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "math/Vector.h"
#include "sound/SoundInterfaces.h"
#include "text/QelString.h"

class CStream;

// The layout of a RIFF "fmt " chunk (18 bytes stored).
struct WaveFormat {
    uint16_t formatTag = 0;
    uint16_t channels = 0;
    uint32_t samplesPerSec = 0;
    uint32_t avgBytesPerSec = 0;
    uint16_t blockAlign = 0;
    uint16_t bitsPerSample = 0;
    uint16_t extraSize = 0;

    // The stored form, little-endian.
    static constexpr int StoredSize = 18;
    void fromBytes(const uint8_t* in, int n);
    void toBytes(uint8_t out[StoredSize]) const;
    // Bytes of one frame (all channels of one sample); at least 1.
    int frameBytes() const;
    // The byte value of silence: 0x80 for unsigned 8-bit PCM, else 0.
    uint8_t silenceByte() const { return bitsPerSample == 8 ? 0x80 : 0x00; }
};

// The PCM data of one sound, addressed in bytes.
class CSoundSource : public CQelOB {
public:
    virtual const WaveFormat* getFormat() = 0;
    virtual int64_t getDataSize() = 0;
    // A buffer holding the bytes [from, to); hand it back with releaseBuffer.
    virtual uint8_t* read(int64_t from, int64_t to) = 0;
    virtual void releaseBuffer(uint8_t* buffer) = 0;
    // Drops any decoding state; the next read starts afresh.
    virtual void rewind() {}

    using CQelOB::read;
};

class CEngineSound;
class CSoundEngine;

// One voice of a sound.
class CChannel : public CQelOB {
public:
    explicit CChannel(CEngineSound* sound) : m_sound(sound) {}

    // Returned by getBufferCount for a looping sound: a looping stream never ends.
    static constexpr int Unbounded = 0x7FFFFFFF;

    virtual void setPriority(float) {}
    virtual float getPriority() { return 0.0f; }
    virtual void update() {}
    virtual void beforeRelease() {}
    // Buffers of bufferSize bytes that one play of the sound takes; Unbounded
    // when looping a sound that has data.
    virtual int getBufferCount(int bufferSize, bool loop);
    // Fills buffer number index (bytes [index * size, index * size + size) of
    // the data, wrapping when looping, padded with silence otherwise) and
    // hands it to queueBuffer.
    virtual void fillBuffer(int64_t index, int size, uint32_t bufferName, bool loop);
    virtual void queueBuffer(int64_t index, int size, const uint8_t* data, uint32_t bufferName) {}
    virtual bool isPlaying() = 0;
    virtual void setPosition(float x, float y, float z) {}
    virtual CVector3 getPosition() = 0;
    virtual void setPositionRelative(float x, float y, float z) {}
    virtual void setVelocity(float x, float y, float z) {}
    virtual CVector3 getVelocity() { return CVector3(); }
    virtual bool isRelative() { return false; }
    virtual bool isRolloffSuppressed() { return false; }
    virtual void setMinGain(float v) { m_minGain = v; }
    virtual void setMaxGain(float v) { m_maxGain = v; }
    virtual void setMaxDistance(float v) { m_maxDistance = v; }
    virtual void setPitch(float v) { m_pitch = v; }
    virtual void setReferenceDistance(float v) { m_referenceDistance = v; }
    virtual void setRolloffFactor(float v) { m_rolloffFactor = v; }
    virtual void setVolume(float v) { m_volume = v; }
    virtual float getMinGain() { return m_minGain; }
    virtual float getMaxGain() { return m_maxGain; }
    virtual float getMaxDistance() { return m_maxDistance; }
    virtual float getPitch() { return m_pitch; }
    virtual float getReferenceDistance() { return m_referenceDistance; }
    virtual float getRolloffFactor() { return m_rolloffFactor; }
    virtual float getVolume() { return m_volume; }
    virtual void playLooped(float priority) {}
    virtual void playOnce(float priority) {}
    virtual void stop() {}
    virtual void setPlayOffset(float seconds) {}

    CEngineSound* getSound() const { return m_sound; }

protected:
    float m_minGain = 0.0f;
    float m_maxGain = 1.0f;
    float m_referenceDistance = 1.0f;
    float m_rolloffFactor = 1.0f;
    float m_maxDistance = 3.4028235e38f;
    float m_pitch = 1.0f;
    float m_volume = 1.0f;
    CEngineSound* m_sound;
};

// One loaded sound and its playing channels.
class CEngineSound : public CQelOB {
public:
    explicit CEngineSound(CSoundEngine* engine = nullptr) : m_engine(engine) {}
    ~CEngineSound() override;
    CEngineSound(const CEngineSound&) = delete;
    CEngineSound& operator=(const CEngineSound&) = delete;

    // Limits of the stored record: the name field and the largest PCM block.
    static constexpr int NameBytes = 50;
    static constexpr int64_t MaxRecordData = 64ll << 20;

    virtual CChannel* createChannel() { return nullptr; }
    virtual float getLengthSeconds();
    virtual void housekeep() {}
    // Deletes every channel, then update.
    virtual void releaseChannels();
    // Bit 0 of loop: looped; a number the sound does not have does nothing.
    virtual void playChannel(int number, int loop, float priority);
    virtual void stopChannel(int number);
    virtual void setChannelOffset(int number, double seconds);
    // -1 picks the smallest free number from 0; returns the number used.
    virtual int addChannel(int number);
    virtual void removeChannel(int number);
    virtual void update() {}

    // The stored engine-sound record. Returns 0, or 1 when the record is
    // damaged or cut short (the sound then has no source).
    int read(CStream* stream, int flags, int version) override;
    int write(CStream* stream, int flags, int version) override { return 0; }

    // Takes the source (deletes the old one), then releaseChannels.
    void setSource(CSoundSource* source);
    void loadWave(const CQelString& fileName);
    CSoundSource* getSource() const { return m_source; }
    const CQelString& getName() const { return m_name; }
    void setName(const CQelString& name) { m_name = name; }
    CChannel* findChannel(int number) const;
    bool hasChannel(int number) const { return m_channels.count(number) != 0; }
    int getChannelCount() const { return static_cast<int>(m_channels.size()); }
    int64_t getSourceDataSize() const;
    uint8_t* readSource(int64_t from, int64_t to);
    void releaseSourceBuffer(uint8_t* buffer);
    const WaveFormat* getSourceFormat() const;

    CSoundEngine* getEngine() const { return m_engine; }
    SCode getCode() const { return m_code; }
    void setCode(const SCode& code) { m_code = code; }
    int16_t getValueA() const { return m_valueA; }
    int32_t getValueB() const { return m_valueB; }

protected:
    CSoundEngine* m_engine;
    std::map<int32_t, CChannel*> m_channels;
    int16_t m_valueA = 0;
    int32_t m_valueB = 0;
    CQelString m_name = CQelString(u"UNKNOWN");
    SCode m_code;
    CSoundSource* m_source = nullptr;
};

// Owns the loaded sounds; updated once per frame.
class CSoundEngine : public CSoundEngineInterface {
public:
    static constexpr int PlaylistCount = 8;

    CSoundEngine();
    ~CSoundEngine() override;

    void setSoundProvider(CGeneralSoundInterface* provider) override;
    CGeneralSoundInterface* getSoundProvider() override { return m_provider.get(); }
    virtual CEngineSound* createEngineSound() { return new CEngineSound(this); }
    virtual CSoundSource* createOggSource(const CQelString& fileName);
    virtual void beginFrame() {}
    // Advances the time, runs the housekeeping pass after more than 0.5 s and
    // updates the named-sound player.
    virtual void update(double seconds);
    virtual void setListenerPosition(float x, float y, float z) {}
    virtual CVector3 getListenerPosition() { return CVector3(); }
    virtual void setListenerVelocity(float x, float y, float z) {}
    virtual CVector3 getListenerVelocity() { return CVector3(); }
    // Forward and up as the view set-up passes them: the camera's +z and +y
    // axes in world space (the camera itself looks along -z).
    virtual void setListenerOrientation(float fx, float fy, float fz, float ux, float uy, float uz) {}

    // With null: a new sound from createEngineSound with a fresh code.
    CEngineSound* addSound(CEngineSound* sound);
    void removeSound(CEngineSound* sound);
    void removeSoundAt(int index);
    void swapSounds(int i, int j);
    void clearSounds();
    int getSoundCount() const { return m_sounds.getCount(); }
    CEngineSound* getSound(int index) const { return static_cast<CEngineSound*>(m_sounds.get(index)); }
    CEngineSound* findSoundByName(const CQelString& name) const;
    CEngineSound* findSoundByCode(const SCode& code) const;
    void advancePlaylist(int index);
    CCacheList& getPlaylist(int index) { return m_playlists[index]; }
    // Bank: int32 version, int32 count, then the records. Flag 4: keep the
    // listed sounds and match by name. Returns 0, or 1 when the bank is cut
    // short or damaged (the records read so far stay).
    int readSounds(CStream* stream, int flags, int value);
    int writeSounds(CStream* stream, int version, int value);

    double getTotalTime() const { return m_totalTime; }
    // Number of housekeeping passes run so far.
    int getHousekeepingCount() const { return m_housekeepingCount; }

protected:
    // Steps 1 and 2 of update, without the player.
    void advanceTime(double seconds);

    double m_totalTime = 0.0;
    double m_lastHousekeeping = 0.0;
    CCacheList m_playlists[PlaylistCount];
    float m_nextStart[PlaylistCount] = {};
    CCacheList m_sounds;
    qel_refptr<CGeneralSoundInterface> m_provider;
    int m_housekeepingCount = 0;
};

// One sound started by playSound.
class CGeneralSoundInterface_CurrentChannel : public ReferenceQelOB {
public:
    int32_t channel = 0;
    bool isProtected = false;
    int32_t handle = 0;
    double remaining = 0.0;
    CEngineSound* sound = nullptr;
};

// Plays sounds by file name on the engine. At most limit + 1 sounds are
// active: the limit is checked before a new sound is added; a protected
// entry is never evicted.
class CGeneralSound : public CGeneralSoundInterface {
public:
    CGeneralSound(CSoundEngine* engine, uint32_t limit) : m_engine(engine), m_limit(limit) {}
    ~CGeneralSound() override;

    void precacheSound(const CQelString& file) override;
    int playSound(const CQelString& file, int isProtected) override;
    void stopSound(int handle) override;
    bool isPlaying(int handle) override;
    void update(double seconds) override;
    void stopAll() override;

    int getActiveCount() const { return static_cast<int>(m_active.size()); }
    CEngineSound* findPrecached(const CQelString& file) const;

private:
    void finish(size_t index);

    CSoundEngine* m_engine;
    uint32_t m_limit;
    int32_t m_nextHandle = 0;
    std::map<CQelString, CEngineSound*> m_precache;
    std::vector<CGeneralSoundInterface_CurrentChannel*> m_active;
};
