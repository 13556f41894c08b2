// The OpenAL back end: the engine with its device, context and eight source
// slots that channels borrow by priority, sounds that are uploaded whole
// (up to 100000 bytes) or streamed through two 65536-byte buffers per
// channel, and the channels that map their parameters onto sources.
#pragma once

#include <cstdint>
#include <deque>

#include "audio/SoundEngine.h"

class CALChannel;
class CALSoundEngine;

// The bytes of PCM the OpenAL buffers of all sounds and channels were given
// and still hold (the memory report's "sound buffers"); any thread.
int64_t alSoundBufferBytes();

class CALEngineSound : public CEngineSound {
public:
    static constexpr int64_t StaticLimit = 100000;
    enum Mode { NotPrepared = 0, Static = 1, Streamed = 2 };

    explicit CALEngineSound(CALSoundEngine* engine);
    ~CALEngineSound() override;

    CChannel* createChannel() override;
    // Prepares the buffers for the current source: uploads a short sound
    // (again on every call), or switches a long one to streaming.
    void update() override;

    void setBufferMode(int mode) { m_mode = mode; }
    int getBufferMode() const { return m_mode; }
    // The OpenAL format of the source's format; 0 when there is none.
    int getALFormat() const;
    int getSampleRate() const;
    uint32_t getBufferName() const { return m_buffer; }
    CALSoundEngine* getALEngine() const { return m_alEngine; }

private:
    int m_mode = NotPrepared;
    CALSoundEngine* m_alEngine;
    uint32_t m_buffer = 0;
    // What m_buffer holds, as counted in alSoundBufferBytes.
    int64_t m_bufferBytes = 0;
};

class CALChannel : public CChannel {
public:
    static constexpr int StreamBufferSize = 65536;

    explicit CALChannel(CALEngineSound* sound);
    ~CALChannel() override;

    void setPriority(float p) override { m_priority = p; }
    float getPriority() override { return m_priority; }
    // Unqueues the played stream buffers and refills them.
    void update() override;
    void queueBuffer(int64_t index, int size, const uint8_t* data, uint32_t bufferName) override;
    bool isPlaying() override;
    void setPosition(float x, float y, float z) override;
    CVector3 getPosition() override;
    void setPositionRelative(float x, float y, float z) override;
    void setVelocity(float x, float y, float z) override;
    CVector3 getVelocity() override;
    bool isRelative() override { return m_relative; }
    bool isRolloffSuppressed() override { return m_rolloffSuppressed; }
    void setMinGain(float v) override;
    void setMaxGain(float v) override;
    void setMaxDistance(float v) override;
    void setPitch(float v) override;
    void setReferenceDistance(float v) override;
    void setRolloffFactor(float v) override;
    void setVolume(float v) override;
    void playLooped(float priority) override { play(priority, true); }
    void playOnce(float priority) override { play(priority, false); }
    void stop() override;
    void setPlayOffset(float seconds) override;

    void play(float priority, bool loop);
    void applyParameters();
    // Gives the source back to OpenAL's rest state (relative off, rolloff
    // restored, stopped, buffers detached) and forgets it.
    void releaseSource();
    void forgetSource() { m_source = 0; }
    void bindStaticBuffer();
    // Has played out (or was stopped): its slot may be taken by anyone.
    bool isIdle();

    uint32_t getSourceName() const { return m_source; }
    int64_t getNextIndex() const { return m_nextIndex; }
    int getFreeBufferCount() const { return static_cast<int>(m_freeBuffers.size()); }
    bool hasContext() const;

    // 10 to the power log2(volume); 0 for volumes of 0 or below (and NaN).
    static float volumeToGain(float volume);
    // A pitch OpenAL accepts.
    static float clampPitch(float pitch);

private:
    friend class CALSoundEngine;
    // Gives up the held source and its slot.
    void leaveSlot();

    uint32_t m_source = 0;
    bool m_relative = false;
    bool m_rolloffSuppressed = false;
    float m_priority = 0.0f;
    std::deque<uint32_t> m_freeBuffers;
    // The two stream buffers and what each was last given (counted in
    // alSoundBufferBytes).
    uint32_t m_streamNames[2] = {0, 0};
    int64_t m_streamBytes[2] = {0, 0};
    int m_mode;
    bool m_playing = false;
    int64_t m_nextIndex = 0;
    bool m_loop = false;
    CALEngineSound* m_alSound;
    CALSoundEngine* m_alEngine;
};

class CALSoundEngine : public CSoundEngine {
public:
    static constexpr int SlotCount = 8;

    struct Slot {
        uint32_t source = 0;
        bool free = true;
        bool keep = false;
        double remaining = 0.0;
        CALChannel* channel = nullptr;
    };

    // Opens the default device; the three settings are not used.
    CALSoundEngine(int bitsPerSample, int frequency, int channels);
    // Opens the named device (null: the default).
    explicit CALSoundEngine(const char* deviceName);
    // Takes an opened device and context (ALCdevice*, ALCcontext*), for
    // example a loopback device; the engine closes them at its end.
    CALSoundEngine(void* device, void* context);
    ~CALSoundEngine() override;

    CEngineSound* createEngineSound() override { return new CALEngineSound(this); }
    CSoundSource* createOggSource(const CQelString& fileName) override;
    void beginFrame() override {}
    // Refills the streams, frees slots whose time ran out, runs the playlist
    // housekeeping and updates the named-sound player.
    void update(double seconds) override;
    void setListenerPosition(float x, float y, float z) override;
    CVector3 getListenerPosition() override;
    void setListenerVelocity(float x, float y, float z) override;
    CVector3 getListenerVelocity() override;
    void setListenerOrientation(float fx, float fy, float fz, float ux, float uy, float uz) override;

    bool hasContext() const { return m_context != nullptr; }
    void* getDevice() const { return m_device; }
    void* getContext() const { return m_context; }
    const Slot& getSlot(int i) const { return m_slots[i]; }

    // The slot a channel of the priority may take: the first free or idle
    // slot, else the first of the lowest-priority holders below priority;
    // -1 when none.
    int chooseSlot(float priority);
    // Takes the slot for the channel (its holder is released first).
    bool acquireSlot(CALChannel* channel, float priority, bool keep, double seconds);
    // Marks the slot holding the source free (stopping the source).
    void releaseSlot(uint32_t source);

private:
    void start(void* device, void* context);

    void* m_device = nullptr;
    void* m_context = nullptr;
    Slot m_slots[SlotCount];
};
