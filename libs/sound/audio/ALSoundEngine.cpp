/*
 * Plays sounds through OpenAL with a fixed set of sources that channels borrow as slots. A small
 * sound is uploaded whole into one buffer shared by its channels, while a large one is streamed
 * through two buffers per channel. Playing a channel acquires a slot, sends the stored parameters
 * and starts the source; the engine's update then refills streams and frees timed slots. A
 * channel's m_source is 0 while it holds no slot, and most channel methods then skip OpenAL.
 * Without a context the slot bookkeeping still runs, but no al call is made.
 */
#include "audio/ALSoundEngine.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <cmath>
#include <limits>

#include "audio/ALSeam.h"
#include "audio/SoundSources.h"
#include "core/Log.h"
#include "system/ByteTally.h"

namespace {

// One tally is shared by the static buffers of sounds and the stream buffers of channels. Being a
// function-local static, it is built on first use.
CByteTally& bufferTally()
{
    static CByteTally tally;
    return tally;
}

} // namespace

int64_t alSoundBufferBytes() { return bufferTally().bytes(); }

// ---------------------------------------------------------------------------
CALEngineSound::CALEngineSound(CALSoundEngine* engine) : CEngineSound(engine), m_alEngine(engine) {}

CALEngineSound::~CALEngineSound()
{
    // The channels go while the sound is still whole.
    for (auto& [number, channel] : m_channels)
        delete channel;
    m_channels.clear();
    if (m_buffer && m_alEngine && m_alEngine->hasContext())
        ORB_AL(alDeleteBuffers)(1, &m_buffer);
    m_buffer = 0;
    bufferTally().change(m_bufferBytes, 0);
}

CChannel* CALEngineSound::createChannel() { return new CALChannel(this); }

// Returns 0 when there is no source format or the sample size is neither 8 nor 16 bits; callers
// take 0 as "do not upload". A channel count other than 2 is treated as mono.
int CALEngineSound::getALFormat() const
{
    const WaveFormat* f = getSourceFormat();
    if (!f)
        return 0;
    if (f->bitsPerSample == 8)
        return f->channels == 2 ? AL_FORMAT_STEREO8 : AL_FORMAT_MONO8;
    if (f->bitsPerSample == 16)
        return f->channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
    return 0;
}

int CALEngineSound::getSampleRate() const
{
    const WaveFormat* f = getSourceFormat();
    return f ? static_cast<int>(f->samplesPerSec) : 0;
}

// Chooses between static and streamed by data size: exactly StaticLimit bytes is still static, one
// byte more is streamed. A streamed sound owns no buffer itself, as its channels hold their own.
void CALEngineSound::update()
{
    const bool al = m_alEngine && m_alEngine->hasContext();
    const int64_t size = getSourceDataSize();
    if (size > StaticLimit) {
        if (m_mode == Static && m_buffer && al)
            ORB_AL(alDeleteBuffers)(1, &m_buffer);
        if (m_mode == Static)
            m_buffer = 0;
        bufferTally().change(m_bufferBytes, 0);
        m_mode = Streamed;
        return;
    }
    if (m_mode != Static) {
        m_mode = Static;
        if (al)
            ORB_AL(alGenBuffers)(1, &m_buffer);
    }
    // Uploaded on every preparation: a replaced source must not leave the
    // old PCM behind.
    const int format = getALFormat();
    const int rate = getSampleRate();
    // Covers a missing source, an unsupported format and a run without a context. The tally drops
    // to zero here since no PCM is held.
    if (!al || !m_buffer || size <= 0 || format == 0 || rate <= 0) {
        if (al && m_buffer) {
            // No data: the buffer is replaced by an empty one.
            ORB_AL(alDeleteBuffers)(1, &m_buffer);
            ORB_AL(alGenBuffers)(1, &m_buffer);
        }
        bufferTally().change(m_bufferBytes, 0);
        return;
    }
    uint8_t* data = readSource(0, size);
    ORB_AL(alBufferData)(m_buffer, format, data, static_cast<ALsizei>(size), rate);
    bufferTally().change(m_bufferBytes, size);
    // alBufferData has copied the PCM by the time it returns, so the source's memory can be given
    // back at once.
    releaseSourceBuffer(data);
}

// ---------------------------------------------------------------------------
CALChannel::CALChannel(CALEngineSound* sound)
    : CChannel(sound), m_mode(sound->getBufferMode()), m_alSound(sound), m_alEngine(sound->getALEngine())
{
    // Only streamed channels get buffer names of their own; static ones attach the sound's buffer.
    // m_streamNames keeps a fixed record of the pair, so queueBuffer can find the matching
    // m_streamBytes entry while the names move between the free list and the source's queue.
    if (m_mode == CALEngineSound::Streamed && hasContext()) {
        ALuint names[2] = {0, 0};
        ORB_AL(alGenBuffers)(2, names);
        m_freeBuffers.push_back(names[0]);
        m_freeBuffers.push_back(names[1]);
        m_streamNames[0] = names[0];
        m_streamNames[1] = names[1];
    }
}

CALChannel::~CALChannel()
{
    // Leaving the slot first brings queued names back into m_freeBuffers; otherwise the loop below
    // would miss them, and OpenAL refuses to delete a buffer that is still queued.
    if (m_source)
        leaveSlot();
    if (hasContext())
        for (ALuint name : m_freeBuffers)
            ORB_AL(alDeleteBuffers)(1, &name);
    m_freeBuffers.clear();
    for (int64_t& bytes : m_streamBytes)
        bufferTally().change(bytes, 0);
}

bool CALChannel::hasContext() const { return m_alEngine && m_alEngine->hasContext(); }

// Gain is 10 to the power log2(volume), so each halving of the volume divides the gain by ten: 1
// gives 1, 0.5 gives 0.1, 0.25 gives 0.01. Zero, negative and NaN volumes give silence, and the
// gain is capped at 1e6, reached at volume 64.
float CALChannel::volumeToGain(float volume)
{
    if (!(volume > 0.0f))
        return 0.0f;
    const float exponent = static_cast<float>(std::log(volume) / std::log(2.0));
    const double gain = std::pow(10.0, static_cast<double>(exponent));
    return static_cast<float>(std::min(gain, 1.0e6));
}

// OpenAL accepts only a positive pitch. The negated comparison also sends NaN to the lower bound.
float CALChannel::clampPitch(float pitch)
{
    if (!(pitch > 1.0e-3f))
        return 1.0e-3f;
    return std::min(pitch, 1.0e6f);
}

// Gives the slot back of the channel's own accord. beforeRelease runs while the source is still
// bound, and the name is copied because releaseSource sets m_source to 0 while releaseSlot needs
// it to find the slot.
void CALChannel::leaveSlot()
{
    beforeRelease();
    m_playing = false;
    m_nextIndex = 0;
    const uint32_t source = m_source;
    releaseSource();
    if (m_alEngine)
        m_alEngine->releaseSlot(source);
}

// Detaches the channel from its source but leaves the slot's own record alone; the caller either
// frees the slot or hands it to another channel. Relative mode and rolloff are reset because the
// next channel inherits the same source.
void CALChannel::releaseSource()
{
    if (m_source && hasContext()) {
        if (m_relative)
            ORB_AL(alSourcei)(m_source, AL_SOURCE_RELATIVE, AL_FALSE);
        if (m_rolloffSuppressed)
            ORB_AL(alSourcef)(m_source, AL_ROLLOFF_FACTOR, 1.0f);
        // The stop must come before the unqueueing: OpenAL only lets processed buffers be
        // unqueued, and stopping a source marks its whole queue as processed.
        ORB_AL(alSourceStop)(m_source);
        if (m_mode == CALEngineSound::Streamed) {
            ALint queued = 0;
            ORB_AL(alGetSourcei)(m_source, AL_BUFFERS_QUEUED, &queued);
            for (ALint i = 0; i < queued; ++i) {
                ALuint name = 0;
                ORB_AL(alSourceUnqueueBuffers)(m_source, 1, &name);
                m_freeBuffers.push_back(name);
            }
        } else {
            ORB_AL(alSourcei)(m_source, AL_BUFFER, 0);
        }
    }
    m_relative = false;
    m_rolloffSuppressed = false;
    m_source = 0;
    m_playing = false;
}

// Brings a newly acquired source to this channel's stored values, replacing whatever the previous
// channel left on it. Pitch and volume are stored raw and converted only when sent.
void CALChannel::applyParameters()
{
    if (!m_source || !hasContext())
        return;
    ORB_AL(alSourcef)(m_source, AL_MIN_GAIN, m_minGain);
    ORB_AL(alSourcef)(m_source, AL_MAX_GAIN, m_maxGain);
    ORB_AL(alSourcef)(m_source, AL_REFERENCE_DISTANCE, m_referenceDistance);
    ORB_AL(alSourcef)(m_source, AL_ROLLOFF_FACTOR, m_rolloffFactor);
    ORB_AL(alSourcef)(m_source, AL_MAX_DISTANCE, m_maxDistance);
    ORB_AL(alSourcef)(m_source, AL_PITCH, clampPitch(m_pitch));
    ORB_AL(alSourcef)(m_source, AL_GAIN, volumeToGain(m_volume));
}

void CALChannel::bindStaticBuffer()
{
    if (m_source && hasContext())
        ORB_AL(alSourcei)(m_source, AL_BUFFER, static_cast<ALint>(m_alSound->getBufferName()));
}

// Starts from the beginning, giving up a slot still held from an earlier play. When no slot can be
// had, m_source stays 0 and the channel remains silent.
void CALChannel::play(float priority, bool loop)
{
    if (m_source)
        leaveSlot();
    m_priority = priority;
    if (!m_alEngine || !m_alEngine->acquireSlot(this, priority, true, 0.0))
        return;
    m_relative = false;
    m_rolloffSuppressed = false;
    m_loop = loop;
    const bool al = hasContext();
    // A stream loops by being refilled, not by AL_LOOPING: a looping source would repeat its queue
    // and not report buffers as processed, so update would get none back to fill.
    if (al)
        ORB_AL(alSourcei)(m_source, AL_LOOPING, loop && m_mode != CALEngineSound::Streamed ? AL_TRUE : AL_FALSE);
    applyParameters();
    if (m_mode == CALEngineSound::Streamed) {
        // Set before the filling, because queueBuffer starts the source only while m_playing is
        // true.
        m_playing = true;
        const int n = getBufferCount(StreamBufferSize, loop);
        int64_t i = 0;
        // At most the two free buffers are filled here. For a stream of five, indices 0 and 1 go
        // in and m_nextIndex becomes 2, which update fills once a buffer comes back.
        while (i < n && !m_freeBuffers.empty()) {
            const uint32_t name = m_freeBuffers.front();
            m_freeBuffers.pop_front();
            fillBuffer(i, StreamBufferSize, name, loop);
            ++i;
        }
        m_nextIndex = i;
        return;
    }
    bindStaticBuffer();
    if (al)
        ORB_AL(alSourcePlay)(m_source);
    m_playing = true;
}

void CALChannel::queueBuffer(int64_t index, int size, const uint8_t* data, uint32_t bufferName)
{
    if (!m_source || !hasContext())
        return;
    const int format = m_alSound->getALFormat();
    const int rate = m_alSound->getSampleRate();
    if (format == 0 || rate <= 0)
        return;
    // OpenAL takes whole frames only.
    const WaveFormat* f = m_alSound->getSourceFormat();
    // With 4-byte frames, 1003 bytes are cut to 1000.
    const int whole = size - size % (f ? f->frameBytes() : 1);
    ALuint name = bufferName;
    ORB_AL(alBufferData)(name, format, data, whole, rate);
    for (int i = 0; i < 2; ++i)
        if (m_streamNames[i] == name)
            bufferTally().change(m_streamBytes[i], whole);
    ORB_AL(alSourceQueueBuffers)(m_source, 1, &name);
    if (!m_playing)
        return;
    if (index == 0)
        ORB_AL(alSourcePlay)(m_source);
    // A source that has played out its queue stops and does not resume when more is queued, so it
    // is started again here. A paused source is left paused.
    ALint state = 0;
    ORB_AL(alGetSourcei)(m_source, AL_SOURCE_STATE, &state);
    if (state != AL_PLAYING && state != AL_PAUSED)
        ORB_AL(alSourcePlay)(m_source);
}

void CALChannel::update()
{
    if (!hasContext() || m_mode != CALEngineSound::Streamed || !m_source)
        return;
    // Played buffers are collected even after stop, so their names return to the free list; only
    // the refilling depends on m_playing. Unqueueing first also means that a source restarted
    // after running dry begins with new data.
    ALint processed = 0;
    ORB_AL(alGetSourcei)(m_source, AL_BUFFERS_PROCESSED, &processed);
    for (ALint i = 0; i < processed; ++i) {
        ALuint name = 0;
        ORB_AL(alSourceUnqueueBuffers)(m_source, 1, &name);
        m_freeBuffers.push_back(name);
    }
    if (!m_playing)
        return;
    const int n = getBufferCount(StreamBufferSize, m_loop);
    while (m_nextIndex < n && !m_freeBuffers.empty()) {
        const uint32_t name = m_freeBuffers.front();
        m_freeBuffers.pop_front();
        fillBuffer(m_nextIndex, StreamBufferSize, name, m_loop);
        ++m_nextIndex;
    }
}

// A paused source counts as playing, so chooseSlot does not regard its channel as idle.
bool CALChannel::isPlaying()
{
    if (!m_source || !hasContext())
        return false;
    ALint state = 0;
    ORB_AL(alGetSourcei)(m_source, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING || state == AL_PAUSED;
}

// Tells chooseSlot whether the slot may be taken without regard to priority. A stream whose source
// has stopped is idle only after its last buffer index has been handed out, or after stop cleared
// m_playing.
bool CALChannel::isIdle()
{
    if (isPlaying())
        return false;
    // A stream that ran dry between two refills is still busy.
    if (m_mode == CALEngineSound::Streamed && m_playing && hasContext())
        return m_nextIndex >= getBufferCount(StreamBufferSize, m_loop);
    return true;
}

// Positions go straight to the source and are not stored, so a call made without a slot has no
// effect; the same holds for velocities. An absolute position also ends relative mode.
void CALChannel::setPosition(float x, float y, float z)
{
    if (!m_source || !hasContext())
        return;
    ORB_AL(alSource3f)(m_source, AL_POSITION, x, y, z);
    if (m_relative) {
        ORB_AL(alSourcei)(m_source, AL_SOURCE_RELATIVE, AL_FALSE);
        m_relative = false;
    }
    if (m_rolloffSuppressed) {
        ORB_AL(alSourcef)(m_source, AL_ROLLOFF_FACTOR, 1.0f);
        m_rolloffSuppressed = false;
    }
}

void CALChannel::setPositionRelative(float x, float y, float z)
{
    if (!m_source || !hasContext())
        return;
    ORB_AL(alSource3f)(m_source, AL_POSITION, x, y, z);
    if (!m_relative) {
        ORB_AL(alSourcei)(m_source, AL_SOURCE_RELATIVE, AL_TRUE);
        m_relative = true;
    }
    // Within 0.01 of the listener, rolloff is switched off so that distance does not attenuate the
    // sound. The flag limits OpenAL calls to the moments when the threshold is crossed: moving
    // from (0, 0, 0) to (0, 0, 1) sends one change of rolloff.
    const float d = std::sqrt(x * x + y * y + z * z);
    if (d > 0.01f && m_rolloffSuppressed) {
        ORB_AL(alSourcef)(m_source, AL_ROLLOFF_FACTOR, 1.0f);
        m_rolloffSuppressed = false;
    } else if (d <= 0.01f && !m_rolloffSuppressed) {
        ORB_AL(alSourcef)(m_source, AL_ROLLOFF_FACTOR, 0.0f);
        m_rolloffSuppressed = true;
    }
}

CVector3 CALChannel::getPosition()
{
    CVector3 v;
    if (m_source && hasContext())
        ORB_AL(alGetSource3f)(m_source, AL_POSITION, &v.x, &v.y, &v.z);
    return v;
}

void CALChannel::setVelocity(float x, float y, float z)
{
    if (m_source && hasContext())
        ORB_AL(alSource3f)(m_source, AL_VELOCITY, x, y, z);
}

CVector3 CALChannel::getVelocity()
{
    CVector3 v;
    if (m_source && hasContext())
        ORB_AL(alGetSource3f)(m_source, AL_VELOCITY, &v.x, &v.y, &v.z);
    return v;
}

// Each setter stores its value in any case and sends it only while a source is bound; a value set
// before play reaches the source through applyParameters.
#define ORB_AL_SETTER(method, field, property, value)          \
    void CALChannel::method(float v)                           \
    {                                                          \
        field = v;                                             \
        if (m_source && hasContext())                          \
            ORB_AL(alSourcef)(m_source, property, value);      \
    }
ORB_AL_SETTER(setMinGain, m_minGain, AL_MIN_GAIN, v)
ORB_AL_SETTER(setMaxGain, m_maxGain, AL_MAX_GAIN, v)
ORB_AL_SETTER(setMaxDistance, m_maxDistance, AL_MAX_DISTANCE, v)
ORB_AL_SETTER(setPitch, m_pitch, AL_PITCH, clampPitch(v))
ORB_AL_SETTER(setReferenceDistance, m_referenceDistance, AL_REFERENCE_DISTANCE, v)
ORB_AL_SETTER(setRolloffFactor, m_rolloffFactor, AL_ROLLOFF_FACTOR, v)
ORB_AL_SETTER(setVolume, m_volume, AL_GAIN, volumeToGain(v))
#undef ORB_AL_SETTER

void CALChannel::stop()
{
    // The slot stays with the channel after a stop. It then counts as idle, so another channel may
    // take it.
    if (m_source && hasContext())
        ORB_AL(alSourceStop)(m_source);
    m_playing = false;
}

void CALChannel::setPlayOffset(float seconds)
{
    if (m_source && hasContext())
        ORB_AL(alSourcef)(m_source, AL_SEC_OFFSET, seconds);
}

// ---------------------------------------------------------------------------
CALSoundEngine::CALSoundEngine(int, int, int) : CALSoundEngine(static_cast<const char*>(nullptr)) {}

CALSoundEngine::CALSoundEngine(const char* deviceName)
{
    qelLogLine("CALSoundEngine::CALSoundEngine");
    ALCdevice* device = ORB_AL(alcOpenDevice)(deviceName);
    ALCcontext* context = device ? ORB_AL(alcCreateContext)(device, nullptr) : nullptr;
    start(device, context);
}

// Takes over an already opened device and context: the destructor destroys the context and closes
// the device.
CALSoundEngine::CALSoundEngine(void* device, void* context)
{
    qelLogLine("CALSoundEngine::CALSoundEngine");
    start(device, context);
}

void CALSoundEngine::start(void* device, void* context)
{
    m_device = device;
    m_context = context;
    // The context must be current before the sources are generated, since al calls act on the
    // current context.
    if (m_context)
        ORB_AL(alcMakeContextCurrent)(static_cast<ALCcontext*>(m_context));
    for (int i = 0; i < SlotCount; ++i) {
        Slot& s = m_slots[i];
        if (m_context) {
            ALuint name = 0;
            ORB_AL(alGenSources)(1, &name);
            s.source = name;
        } else {
            // Stand-alone numbers from 1 up keep slots distinct without OpenAL; 0 is not used
            // because it means "no slot" in a channel.
            s.source = static_cast<uint32_t>(i + 1);
        }
    }
    qelLogLine("CALSoundEngine::CALSoundEngine finished");
}

// Teardown runs from users to owners: sounds and their channels go while the context can still
// delete their buffers, then the sources, the context and last the device, which OpenAL will not
// close while a context exists on it.
CALSoundEngine::~CALSoundEngine()
{
    if (m_provider)
        m_provider->stopAll();
    clearSounds();
    if (m_context) {
        for (Slot& s : m_slots)
            ORB_AL(alDeleteSources)(1, &s.source);
        ORB_AL(alcMakeContextCurrent)(nullptr);
        ORB_AL(alcDestroyContext)(static_cast<ALCcontext*>(m_context));
        m_context = nullptr;
    }
    qelLogLine("Closing open al device");
    if (m_device)
        ORB_AL(alcCloseDevice)(static_cast<ALCdevice*>(m_device));
    m_device = nullptr;
}

CSoundSource* CALSoundEngine::createOggSource(const CQelString& fileName) { return new COggSoundSource(fileName); }

// Takes the first free or idle slot, else the busy one of lowest priority, provided it is strictly
// below the request. With busy slots at 0.2 and 0.5, a request of 0.4 takes the first, while one
// of 0.2 gets -1: equals do not displace each other.
int CALSoundEngine::chooseSlot(float priority)
{
    for (int i = 0; i < SlotCount; ++i)
        if (m_slots[i].free || !m_slots[i].channel || m_slots[i].channel->isIdle())
            return i;
    int best = -1;
    for (int i = 0; i < SlotCount; ++i) {
        // The channel cannot be null here, because the first loop would have returned that slot.
        const float p = m_slots[i].channel->getPriority();
        if (p < priority && (best < 0 || p < m_slots[best].channel->getPriority()))
            best = i;
    }
    return best;
}

bool CALSoundEngine::acquireSlot(CALChannel* channel, float priority, bool keep, double seconds)
{
    const int i = chooseSlot(priority);
    if (i < 0)
        return false;
    Slot& s = m_slots[i];
    // The former holder is detached before the source is reassigned, so its m_source becomes 0 and
    // it can no longer steer the new channel's sound. Its leaveSlot is not used, as that would
    // mark the slot free.
    if (!s.free && s.channel && s.channel != channel) {
        s.channel->beforeRelease();
        s.channel->releaseSource();
    }
    s.channel = channel;
    s.remaining = seconds;
    s.keep = keep;
    s.free = false;
    channel->m_source = s.source;
    return true;
}

// Finds the slot by source name, so the names must differ between slots. A name that no slot has
// changes nothing.
void CALSoundEngine::releaseSlot(uint32_t source)
{
    for (Slot& s : m_slots) {
        if (s.source != source)
            continue;
        if (m_context) {
            ORB_AL(alSourceStop)(s.source);
            ORB_AL(alSourcei)(s.source, AL_BUFFER, 0);
        }
        s.free = true;
        s.channel = nullptr;
        return;
    }
}

void CALSoundEngine::update(double seconds)
{
    for (Slot& s : m_slots) {
        if (s.free || !s.channel)
            continue;
        s.channel->update();
        // Slots acquired with keep, as play does, are not timed. Others count down: 0.5 seconds
        // with steps of 0.2 runs out on the third update.
        if (s.keep)
            continue;
        s.remaining -= seconds;
        if (s.remaining <= 0.0) {
            s.channel->releaseSource();
            if (m_context) {
                ORB_AL(alSourceStop)(s.source);
                ORB_AL(alSourcei)(s.source, AL_BUFFER, 0);
            }
            s.free = true;
            s.channel = nullptr;
        }
    }
    // The playlists and the sounds' housekeeping run here as in the base.
    advanceTime(seconds);
    if (m_provider)
        m_provider->update(seconds);
}

void CALSoundEngine::setListenerPosition(float x, float y, float z)
{
    if (m_context)
        ORB_AL(alListener3f)(AL_POSITION, x, y, z);
}

CVector3 CALSoundEngine::getListenerPosition()
{
    CVector3 v;
    if (m_context)
        ORB_AL(alGetListener3f)(AL_POSITION, &v.x, &v.y, &v.z);
    return v;
}

void CALSoundEngine::setListenerVelocity(float x, float y, float z)
{
    if (m_context)
        ORB_AL(alListener3f)(AL_VELOCITY, x, y, z);
}

CVector3 CALSoundEngine::getListenerVelocity()
{
    CVector3 v;
    if (m_context)
        ORB_AL(alGetListener3f)(AL_VELOCITY, &v.x, &v.y, &v.z);
    return v;
}

void CALSoundEngine::setListenerOrientation(float fx, float fy, float fz, float ux, float uy, float uz)
{
    if (!m_context)
        return;
    // The camera looks along its -z axis; forward is its +z axis.
    const float values[6] = {-fx, -fy, -fz, ux, uy, uz};
    // One NaN or infinity among the six makes the sum non-finite, so a single test covers them
    // all. The listener then keeps its previous orientation.
    if (!std::isfinite(fx + fy + fz + ux + uy + uz))
        return;
    ORB_AL(alListenerfv)(AL_ORIENTATION, values);
}
