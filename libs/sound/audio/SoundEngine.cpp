/*
 * Cuts the PCM data of a sound into fixed-size buffers for its channels, and keeps the sound list,
 * the playlists and the player that starts sounds by file name. A sound owns its channels and its
 * source; fillBuffer reads through the sound and hands the bytes to queueBuffer, which a back end
 * overrides. Playlists and the player only point at sounds the engine holds, so a sound leaves the
 * playlists before it leaves the engine's list. Each update advances the time first and then the
 * player, which drops entries that no longer play.
 */
#include "audio/SoundEngine.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "audio/SoundSources.h"
#include "io/Stream.h"
#include "math/Numeric.h"
#include "text/TextConvert.h"

// ---------------------------------------------------------------------------
void WaveFormat::fromBytes(const uint8_t* in, int n)
{
    // Short input leaves the missing fields zero, and a negative n copies nothing.
    uint8_t b[StoredSize] = {};
    std::memcpy(b, in, static_cast<size_t>(std::clamp(n, 0, StoredSize)));
    formatTag = static_cast<uint16_t>(b[0] | b[1] << 8);
    channels = static_cast<uint16_t>(b[2] | b[3] << 8);
    // The top byte is made unsigned before the shift, since 0x80 or more shifted by 24 would reach
    // the sign bit of an int. Bytes 44 AC 00 00 (hex) give 44100.
    samplesPerSec = b[4] | b[5] << 8 | b[6] << 16 | static_cast<uint32_t>(b[7]) << 24;
    avgBytesPerSec = b[8] | b[9] << 8 | b[10] << 16 | static_cast<uint32_t>(b[11]) << 24;
    blockAlign = static_cast<uint16_t>(b[12] | b[13] << 8);
    bitsPerSample = static_cast<uint16_t>(b[14] | b[15] << 8);
    extraSize = static_cast<uint16_t>(b[16] | b[17] << 8);
}

void WaveFormat::toBytes(uint8_t out[StoredSize]) const
{
    // The low byte goes first whatever the host's byte order; put32 relies on this and puts the
    // low half first.
    const auto put16 = [&](int at, uint16_t v) {
        out[at] = static_cast<uint8_t>(v);
        out[at + 1] = static_cast<uint8_t>(v >> 8);
    };
    const auto put32 = [&](int at, uint32_t v) {
        put16(at, static_cast<uint16_t>(v));
        put16(at + 2, static_cast<uint16_t>(v >> 16));
    };
    put16(0, formatTag);
    put16(2, channels);
    put32(4, samplesPerSec);
    put32(8, avgBytesPerSec);
    put16(12, blockAlign);
    put16(14, bitsPerSample);
    put16(16, extraSize);
}

int WaveFormat::frameBytes() const
{
    // Both factors are raised to at least 1, so a zeroed format still gives a usable frame size.
    // 16-bit stereo gives 2 * 2 = 4.
    const int n = std::max<int>(channels, 1) * std::max<int>(bitsPerSample / 8, 1);
    return std::max(n, 1);
}

// ---------------------------------------------------------------------------
int CChannel::getBufferCount(int bufferSize, bool loop)
{
    const int64_t size = m_sound ? m_sound->getSourceDataSize() : 0;
    // Tested before the loop flag, so looping an empty sound needs no buffers instead of endlessly
    // many.
    if (size <= 0 || bufferSize <= 0)
        return 0;
    if (loop)
        return Unbounded;
    // Rounds up: 150000 bytes in buffers of 65536 make 2 full ones and a rest, so 3. The cap keeps
    // the cast to int from overflowing.
    const int64_t n = size / bufferSize + (size % bufferSize != 0 ? 1 : 0);
    return static_cast<int>(std::min<int64_t>(n, Unbounded));
}

// Every path for a sound with data queues exactly size bytes in one call. The bytes are released
// or freed right after queueBuffer returns, so an override must not keep the pointer.
void CChannel::fillBuffer(int64_t index, int size, uint32_t bufferName, bool loop)
{
    const int64_t total = m_sound ? m_sound->getSourceDataSize() : 0;
    if (total <= 0 || size <= 0)
        return;
    const WaveFormat* format = m_sound->getSourceFormat();
    const uint8_t silence = format ? format->silenceByte() : 0;
    const int64_t start = index * size;
    const int64_t end = start + size;
    if (loop) {
        const int64_t from = start % total;
        // Compares which pass over the data start and end fall into. With 100 bytes and size 40,
        // index 1 (40 to 80) stays in pass 0 and is read directly, while index 2 (80 to 120)
        // wraps. An end exactly on the data's end also comes here and is copied in one piece.
        if (start / total != end / total) {
            // Wraps: the tail of the data, then from the beginning (possibly
            // several times for data shorter than a buffer).
            std::vector<uint8_t> piece(static_cast<size_t>(size));
            int64_t done = 0, at = from;
            while (done < size) {
                // With 30 bytes of data, size 100 and index 1, the copy starts at offset 10 and
                // takes 20, 30, 30 and 20 bytes.
                const int64_t n = std::min<int64_t>(total - at, size - done);
                uint8_t* src = m_sound->readSource(at, at + n);
                std::memcpy(piece.data() + done, src, static_cast<size_t>(n));
                m_sound->releaseSourceBuffer(src);
                done += n;
                at = 0;
            }
            queueBuffer(index, size, piece.data(), bufferName);
        } else {
            uint8_t* src = m_sound->readSource(from, from + size);
            queueBuffer(index, size, src, bufferName);
            m_sound->releaseSourceBuffer(src);
        }
        return;
    }
    // Beyond the data nothing is read, as the range would be empty or reversed; the buffer is
    // silence throughout.
    if (start >= total) {
        std::vector<uint8_t> piece(static_cast<size_t>(size), silence);
        queueBuffer(index, size, piece.data(), bufferName);
    } else if (end > total) {
        // The silence is laid down first and the data overwrites its front. With 100 bytes, size
        // 40 and index 2, 20 bytes of data are followed by 20 of silence.
        std::vector<uint8_t> piece(static_cast<size_t>(size), silence);
        uint8_t* src = m_sound->readSource(start, total);
        std::memcpy(piece.data(), src, static_cast<size_t>(total - start));
        m_sound->releaseSourceBuffer(src);
        queueBuffer(index, size, piece.data(), bufferName);
    } else {
        uint8_t* src = m_sound->readSource(start, end);
        queueBuffer(index, size, src, bufferName);
        m_sound->releaseSourceBuffer(src);
    }
}

// ---------------------------------------------------------------------------
CEngineSound::~CEngineSound()
{
    // Channels go before the source, because they read their data through this sound.
    for (auto& [number, channel] : m_channels)
        delete channel;
    m_channels.clear();
    delete m_source;
}

float CEngineSound::getLengthSeconds()
{
    if (!m_source)
        return 0.0f;
    const WaveFormat* f = m_source->getFormat();
    // A byte rate of 0 would divide by zero, so such a sound counts as having no length.
    if (!f || f->avgBytesPerSec == 0)
        return 0.0f;
    return static_cast<float>(static_cast<double>(m_source->getDataSize()) / f->avgBytesPerSec);
}

void CEngineSound::releaseChannels()
{
    // The map is emptied before the deletes, so a lookup made while a channel is being destroyed
    // finds none that is half gone.
    std::map<int32_t, CChannel*> old;
    old.swap(m_channels);
    for (auto& [number, channel] : old)
        delete channel;
    update();
}

void CEngineSound::playChannel(int number, int loop, float priority)
{
    if (CChannel* c = findChannel(number)) {
        if (loop & 1)
            c->playLooped(priority);
        else
            c->playOnce(priority);
    }
}

void CEngineSound::stopChannel(int number)
{
    if (CChannel* c = findChannel(number)) {
        c->stop();
        // The source is shared by all channels of the sound, so this drops the decoding state for
        // the others too.
        if (m_source)
            m_source->rewind();
    }
}

void CEngineSound::setChannelOffset(int number, double seconds)
{
    if (CChannel* c = findChannel(number))
        c->setPlayOffset(static_cast<float>(seconds));
}

int CEngineSound::addChannel(int number)
{
    // With channels 0, 1 and 3 present this picks 2.
    if (number == -1) {
        number = 0;
        while (m_channels.count(number))
            ++number;
    }
    CChannel* c = createChannel();
    // A number already in use keeps its channel and the new one is deleted; the caller gets the
    // number either way. A null from createChannel is stored too, and findChannel then answers as
    // for an unknown number.
    if (!m_channels.emplace(number, c).second)
        delete c;
    return number;
}

void CEngineSound::removeChannel(int number)
{
    auto it = m_channels.find(number);
    if (it == m_channels.end())
        return;
    CChannel* c = it->second;
    m_channels.erase(it);
    delete c;
}

void CEngineSound::setSource(CSoundSource* source)
{
    // The channels go first: they may still hold buffers of the old source.
    for (auto& [number, channel] : m_channels)
        delete channel;
    m_channels.clear();
    // Setting the source the sound already has must not delete it, as it is stored again below.
    if (m_source != source)
        delete m_source;
    m_source = source;
    // No channels are left by now, so what remains of this call is update, which lets a back end
    // prepare for the new source.
    releaseChannels();
}

void CEngineSound::loadWave(const CQelString& fileName) { setSource(new CWaveSoundSource(fileName)); }

CChannel* CEngineSound::findChannel(int number) const
{
    auto it = m_channels.find(number);
    return it == m_channels.end() ? nullptr : it->second;
}

// A negative size from the source counts as empty, so callers need only one test.
int64_t CEngineSound::getSourceDataSize() const { return m_source ? std::max<int64_t>(m_source->getDataSize(), 0) : 0; }
uint8_t* CEngineSound::readSource(int64_t from, int64_t to) { return m_source ? m_source->read(from, to) : nullptr; }
void CEngineSound::releaseSourceBuffer(uint8_t* buffer)
{
    if (m_source)
        m_source->releaseBuffer(buffer);
}
const WaveFormat* CEngineSound::getSourceFormat() const { return m_source ? m_source->getFormat() : nullptr; }

int CEngineSound::read(CStream* stream, int flags, int version)
{
    // Dropping the old source up front is what leaves the sound without one on every early return
    // below.
    setSource(nullptr);
    int32_t size = stream->getInt();
    uint8_t fmt[WaveFormat::StoredSize] = {};
    const int got = stream->read(fmt, WaveFormat::StoredSize);
    WaveFormat format;
    format.fromBytes(fmt, got);
    // The length byte can say up to 255, so it is capped at the field's size. The field itself is
    // read in full whatever the length, which keeps the stream aligned for the values after it.
    const int nameLength = std::min<int>(stream->getUChar(), NameBytes);
    char name[NameBytes] = {};
    stream->read(name, NameBytes);
    const std::u16string wide = cp1252ToUtf16(std::string_view(name, static_cast<size_t>(nameLength)));
    m_name.assign(wide.c_str(), static_cast<int>(wide.size()));
    m_valueA = stream->getShort();
    readCodeVersioned(stream, &m_code, version);
    m_valueB = stream->getInt();
    // Checked only after all the fixed fields are read, so a rejected record has still set the
    // name, code and values.
    if (got != WaveFormat::StoredSize || size < 0 || size > MaxRecordData)
        return 1;
    // A record without data is valid and gives a sound with no source.
    if (size == 0)
        return 0;
    // The data grows with what arrives, so a size field that promises more
    // than the stream holds costs no more than the bytes that are there.
    std::vector<uint8_t> data;
    constexpr int64_t Step = 1 << 20;
    while (static_cast<int64_t>(data.size()) < size) {
        const size_t at = data.size();
        const int64_t n = std::min<int64_t>(Step, size - static_cast<int64_t>(at));
        data.resize(at + static_cast<size_t>(n));
        if (stream->read(data.data() + at, static_cast<int>(n)) != n)
            return 1;
    }
    uint8_t* owned = new uint8_t[data.size()];
    std::memcpy(owned, data.data(), data.size());
    setSource(new CDataSoundSource(owned, size, format));
    return 0;
}

// ---------------------------------------------------------------------------
CSoundEngine::CSoundEngine() { m_sounds.m_owning = true; }

CSoundEngine::~CSoundEngine()
{
    // Playlists are emptied first so that no entry outlives the sound it points to.
    for (CCacheList& list : m_playlists)
        list.clear();
    m_sounds.clear();
}

void CSoundEngine::setSoundProvider(CGeneralSoundInterface* provider) { m_provider = provider; }

// The base engine has no Ogg support; handing this null to setSource leaves the sound silent.
CSoundSource* CSoundEngine::createOggSource(const CQelString&) { return nullptr; }

void CSoundEngine::advanceTime(double seconds)
{
    m_totalTime += seconds;
    // The mark moves to the current time, not on by 0.5, so a frame of 2 seconds runs one pass and
    // not four.
    if (m_totalTime - m_lastHousekeeping > 0.5) {
        m_lastHousekeeping = m_totalTime;
        ++m_housekeepingCount;
        for (int i = 0; i < PlaylistCount; ++i)
            advancePlaylist(i);
        for (int i = 0; i < m_sounds.getCount(); ++i)
            getSound(i)->housekeep();
    }
}

void CSoundEngine::update(double seconds)
{
    advanceTime(seconds);
    if (m_provider)
        m_provider->update(seconds);
}

void CSoundEngine::advancePlaylist(int index)
{
    if (index < 0 || index >= PlaylistCount)
        return;
    CCacheList& list = m_playlists[index];
    // Start times begin at 0 and the comparison is strict, so nothing starts before time has
    // advanced.
    if (list.getCount() == 0 || !(m_totalTime > m_nextStart[index]))
        return;
    auto* sound = static_cast<CEngineSound*>(list.get(randomInt(list.getCount())));
    if (!sound)
        return;
    // A sound of 3 seconds started at time 10 holds the list back until the time is past 13.
    m_nextStart[index] = static_cast<float>(sound->getLengthSeconds() + m_totalTime);
    // Playlist sounds use channel 0; a sound without that channel stays silent but still takes up
    // its length.
    sound->playChannel(0, 0, 1.0f);
}

CEngineSound* CSoundEngine::addSound(CEngineSound* sound)
{
    // A sound passed in keeps its own code; only one created here gets a fresh code.
    if (sound) {
        m_sounds.add(sound);
        return sound;
    }
    sound = createEngineSound();
    m_sounds.add(sound);
    sound->setCode(createCode());
    return sound;
}

void CSoundEngine::removeSound(CEngineSound* sound)
{
    // A sound can be in one playlist several times, so entries are detached until none is found,
    // before the engine's list gives the sound up.
    for (CCacheList& list : m_playlists)
        while (list.indexOf(sound) >= 0)
            list.detach(sound);
    m_sounds.remove(sound);
}

void CSoundEngine::removeSoundAt(int index)
{
    if (index < 0 || index >= m_sounds.getCount())
        return;
    // The pointer is fetched before the removal, because the playlists are searched by sound and
    // not by index.
    CQelOB* sound = m_sounds.get(index);
    for (CCacheList& list : m_playlists)
        while (list.indexOf(sound) >= 0)
            list.detach(sound);
    m_sounds.removeAt(index);
}

void CSoundEngine::swapSounds(int i, int j) { m_sounds.swap(i, j); }

void CSoundEngine::clearSounds()
{
    for (CCacheList& list : m_playlists)
        list.clear();
    m_sounds.clear();
}

CEngineSound* CSoundEngine::findSoundByName(const CQelString& name) const
{
    if (name.isEmpty())
        return nullptr;
    // The first match in list order wins, so swapSounds can change which of two sounds with the
    // same name is found.
    for (int i = 0; i < m_sounds.getCount(); ++i) {
        CEngineSound* s = getSound(i);
        if (!s->getName().isEmpty() && s->getName() == name)
            return s;
    }
    return nullptr;
}

CEngineSound* CSoundEngine::findSoundByCode(const SCode& code) const
{
    for (int i = 0; i < m_sounds.getCount(); ++i)
        if (getSound(i)->getCode() == code)
            return getSound(i);
    return nullptr;
}

int CSoundEngine::readSounds(CStream* stream, int flags, int value)
{
    const bool keep = (flags & 4) != 0;
    // The old sounds are gone before the header is read, so a damaged bank without flag 4 does not
    // bring them back.
    if (!keep)
        clearSounds();
    const int32_t version = stream->getInt();
    const int32_t count = stream->getInt();
    if (count < 0)
        return 1;
    // Records are read one at a time; a count beyond the data stops at the
    // first record that is cut short, so nothing is allocated for it.
    for (int32_t i = 0; i < count; ++i) {
        CEngineSound* sound = createEngineSound();
        if (sound->read(stream, value, version) != 0) {
            delete sound;
            return 1;
        }
        // The record has been read in full by now, so dropping a duplicate leaves the stream at
        // the next one. Accepted sounds are added at once, so duplicates within the bank are
        // caught as well and the first one wins.
        if (keep && findSoundByName(sound->getName())) {
            delete sound;
        } else if (!keep && findSoundByCode(sound->getCode())) {
            delete sound;
        } else {
            sound->releaseChannels();
            m_sounds.add(sound);
        }
    }
    return 0;
}

int CSoundEngine::writeSounds(CStream* stream, int version, int value)
{
    stream->writeInt(version);
    stream->writeInt(m_sounds.getCount());
    for (int i = 0; i < m_sounds.getCount(); ++i)
        getSound(i)->write(stream, value, version);
    return 0;
}

// ---------------------------------------------------------------------------
CGeneralSound::~CGeneralSound()
{
    // Only the list's references are dropped; the channels stay with their sounds, which belong to
    // the engine.
    for (auto* entry : m_active)
        entry->decRef();
}

void CGeneralSound::precacheSound(const CQelString& file)
{
    if (m_precache.count(file) || !m_engine)
        return;
    // The engine holds the new sound and the map below only points to it, so it must stay in the
    // engine while this player may use it.
    CEngineSound* sound = m_engine->addSound(nullptr);
    // Only the part after the last dot counts, in lower case, so "a.b.OGG" is Ogg. A name without
    // a dot is loaded as a wave.
    const int dot = lastIndexOfChar(file.c_str(), file.length(), u'.');
    const CQelString extension = dot >= 0 ? CQelString(file, dot + 1, -1).lowerCaseCopy() : CQelString();
    if (extension == CQelString(u"ogg"))
        sound->setSource(m_engine->createOggSource(file));
    else
        sound->loadWave(file);
    sound->setName(file);
    m_precache.emplace(file, sound);
}

CEngineSound* CGeneralSound::findPrecached(const CQelString& file) const
{
    auto it = m_precache.find(file);
    return it == m_precache.end() ? nullptr : it->second;
}

void CGeneralSound::finish(size_t index)
{
    CGeneralSoundInterface_CurrentChannel* entry = m_active[index];
    // Later entries move down by one, so a caller walking the list must not step on after this
    // call.
    m_active.erase(m_active.begin() + static_cast<std::ptrdiff_t>(index));
    if (entry->sound) {
        // Stop comes before remove, since stopChannel finds the channel by its number and would do
        // nothing once it is gone.
        entry->sound->stopChannel(entry->channel);
        entry->sound->removeChannel(entry->channel);
    }
    entry->decRef();
}

int CGeneralSound::playSound(const CQelString& file, int isProtected)
{
    if (!m_engine)
        return -1;
    // With a limit of 8, the ninth sound is simply added; with nine active, one is ended first. If
    // all are protected, none is ended and the new sound is added anyway.
    if (m_active.size() > m_limit) {
        // The unprotected entry with the least remaining time, the first on
        // ties; protected entries are never taken over.
        std::ptrdiff_t victim = -1;
        for (size_t i = 0; i < m_active.size(); ++i) {
            if (m_active[i]->isProtected)
                continue;
            if (victim < 0 || m_active[i]->remaining < m_active[static_cast<size_t>(victim)]->remaining)
                victim = static_cast<std::ptrdiff_t>(i);
        }
        if (victim >= 0)
            finish(static_cast<size_t>(victim));
    }
    CEngineSound* sound = findPrecached(file);
    if (!sound) {
        precacheSound(file);
        // precacheSound always enters the file when there is an engine, which was checked above,
        // so this lookup succeeds.
        sound = findPrecached(file);
    }
    auto* entry = new CGeneralSoundInterface_CurrentChannel;
    // This is the reference m_active holds; finish or the destructor gives it back.
    entry->incRef();
    // Each play gets a channel of its own, so the same file can overlap itself.
    entry->channel = sound->addChannel(-1);
    entry->isProtected = isProtected != 0;
    entry->handle = m_nextHandle++;
    entry->sound = sound;
    // Used only to choose which entry to end when the list is full; update goes by the channel's
    // isPlaying, so a length of 0 does not cut a sound off.
    entry->remaining = sound->getLengthSeconds();
    sound->playChannel(entry->channel, 0, 1.0f);
    if (CChannel* c = sound->findChannel(entry->channel))
        c->setPositionRelative(0.0f, 0.0f, 0.0f);
    m_active.push_back(entry);
    return entry->handle;
}

void CGeneralSound::stopSound(int handle)
{
    for (size_t i = 0; i < m_active.size(); ++i)
        if (m_active[i]->handle == handle) {
            finish(i);
            return;
        }
}

bool CGeneralSound::isPlaying(int handle)
{
    // Tells whether the entry is still listed, so a sound that has just run out counts as playing
    // until the next update.
    return std::any_of(m_active.begin(), m_active.end(), [&](auto* e) { return e->handle == handle; });
}

void CGeneralSound::update(double seconds)
{
    for (size_t i = 0; i < m_active.size();) {
        CGeneralSoundInterface_CurrentChannel* e = m_active[i];
        e->remaining -= seconds;
        CChannel* c = e->sound ? e->sound->findChannel(e->channel) : nullptr;
        // finish moves the next entry to position i, so i advances only when the entry stays.
        if (!c || !c->isPlaying())
            finish(i);
        else
            ++i;
    }
}

void CGeneralSound::stopAll()
{
    while (!m_active.empty())
        finish(m_active.size() - 1);
}
