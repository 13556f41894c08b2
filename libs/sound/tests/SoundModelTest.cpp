// The engine model without OpenAL: channels, buffer counts and fills, the
// named-sound player, housekeeping and the stored engine-sound record.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "system/TestProcesses.h"

#include "audio/SoundEngine.h"
#include "audio/SoundSources.h"
#include "core/LogCapture.h"
#include "io/MemoryStream.h"

namespace {

// Runs the real sound engine code with test classes at its two factory points: TestEngine makes
// TestSound objects, and these make RecordingChannel objects that keep queued buffers in memory. A
// call to playSound or update thus ends in a flag and a byte list that a test can read. No time
// passes inside a channel, so playback ends when a test or the engine stops it. Sample data comes
// from counting(), where a byte's value tells its offset, and stored records are built field by
// field in record().
struct Queued {
    int64_t index;
    std::vector<uint8_t> bytes;
};

// A channel that records what it queues and plays until told otherwise.
class RecordingChannel : public CChannel {
public:
    using CChannel::CChannel;
    void queueBuffer(int64_t index, int size, const uint8_t* data, uint32_t) override
    {
        // The bytes are copied, so an entry stays valid whatever the caller does with its buffer
        // afterwards.
        queued.push_back({index, std::vector<uint8_t>(data, data + size)});
    }
    // The flag is the whole playback state. A test can clear it through stop() to act out a sound
    // that has reached its end.
    bool isPlaying() override { return playing; }
    CVector3 getPosition() override { return {}; }
    void playOnce(float) override { playing = true; }
    void playLooped(float) override { playing = true; }
    void stop() override { playing = false; }
    std::vector<Queued> queued;
    bool playing = false;
};

class TestSound : public CEngineSound {
public:
    using CEngineSound::CEngineSound;
    // A fresh channel for each call. The test keeps no pointer to it and never deletes it.
    CChannel* createChannel() override { return new RecordingChannel(this); }
};

class TestEngine : public CSoundEngine {
public:
    CEngineSound* createEngineSound() override { return new TestSound(this); }
};

// The order of the assignments matters: frameBytes() is asked after channels and bits are set, and
// avgBytesPerSec needs blockAlign. At 22050 Hz with a frame of 2 bytes it comes to 44100.
WaveFormat pcm(int bits, int channels, int rate)
{
    WaveFormat f;
    f.formatTag = 1;
    f.channels = static_cast<uint16_t>(channels);
    f.bitsPerSample = static_cast<uint16_t>(bits);
    f.samplesPerSec = static_cast<uint32_t>(rate);
    f.blockAlign = static_cast<uint16_t>(f.frameBytes());
    f.avgBytesPerSec = f.samplesPerSec * f.blockAlign;
    return f;
}

// Fills the data with 1 to 200, over and over, so no byte is 0 and 16-bit padding can't be
// mistaken for data. Offset 0 holds 1, offset 9 holds 10, offset 200 holds 1 again.
CDataSoundSource* counting(int64_t size, int bits = 16)
{
    auto* data = new uint8_t[static_cast<size_t>(size)];
    for (int64_t i = 0; i < size; ++i)
        data[i] = static_cast<uint8_t>(1 + i % 200);
    return new CDataSoundSource(data, size, pcm(bits, 1, 22050));
}

TEST(SoundChannels, AddChannelTakesTheSmallestFreeNumberAndKeepsAnExistingOne)
{
    TestSound sound;
    EXPECT_EQ(sound.addChannel(-1), 0);
    TestSound other;
    other.addChannel(0);
    other.addChannel(1);
    // Number 2 is left out on purpose: the automatic choice has to fill this gap and not go on
    // with 4.
    other.addChannel(3);
    // Kept for the pointer comparison below. The setSource call at the end deletes the channel
    // behind it, so it must not be used after that.
    CChannel* three = other.findChannel(3);
    EXPECT_EQ(other.addChannel(-1), 2);
    EXPECT_EQ(other.addChannel(3), 3);
    EXPECT_EQ(other.findChannel(3), three);
    other.removeChannel(1);
    other.removeChannel(7); // unknown: nothing
    // Playing an unknown number must not create the channel. Of 0, 1, 2 and 3 only 1 was removed,
    // so three are left.
    other.playChannel(7, 1, 1.0f);
    EXPECT_EQ(other.getChannelCount(), 3);
    // A new source deletes every channel.
    other.setSource(counting(10));
    EXPECT_EQ(other.getChannelCount(), 0);
}

TEST(SoundChannels, ChannelDefaults)
{
    TestSound sound;
    RecordingChannel c(&sound);
    EXPECT_EQ(c.getMinGain(), 0.0f);
    EXPECT_EQ(c.getMaxGain(), 1.0f);
    EXPECT_EQ(c.getReferenceDistance(), 1.0f);
    EXPECT_EQ(c.getRolloffFactor(), 1.0f);
    // The largest finite float, so by default the maximum distance sets no practical limit.
    EXPECT_EQ(c.getMaxDistance(), 3.4028235e38f);
    EXPECT_EQ(c.getPitch(), 1.0f);
    EXPECT_EQ(c.getVolume(), 1.0f);
}

// The count is the data size divided by the buffer size, rounded up: 131072 bytes fill exactly two
// buffers of 65536, and one byte more needs a third. Looping lifts the limit, except when there is
// nothing to loop.
TEST(SoundChannels, BufferCounts)
{
    struct Case {
        int64_t size;
        bool loop;
        int expected;
    } cases[] = {
        {100001, false, 2}, {131072, false, 2}, {131073, false, 3}, {65536, false, 1}, {1, false, 1},
        {100001, true, CChannel::Unbounded}, // a looping stream never ends
        {0, true, 0},
    };
    for (const Case& c : cases) {
        TestSound sound;
        // Size 0 stands for a sound with no source set, not for a source without bytes.
        if (c.size)
            sound.setSource(counting(c.size));
        RecordingChannel ch(&sound);
        EXPECT_EQ(ch.getBufferCount(65536, c.loop), c.expected) << c.size << " loop " << c.loop;
    }
}

TEST(SoundChannels, FillPadsWithTheFormatsSilenceAndWrapsWhenLooping)
{
    for (int bits : {16, 8}) {
        TestSound sound;
        sound.setSource(counting(10, bits));
        RecordingChannel ch(&sound);
        // The start is index times size, here 1 * 8. Offsets 8 and 9 still hold data, the bytes 9
        // and 10, and the other six have to be padding.
        ch.fillBuffer(1, 8, 0, false); // bytes 8..16 of 10
        // 8-bit wave samples are unsigned with their middle at 0x80, while 16-bit samples are
        // signed and rest at 0. Zeros in an 8-bit buffer would be a full swing, not silence.
        const uint8_t silence = bits == 8 ? 0x80 : 0x00;
        // An ASSERT, because the next line indexes the list and must not run on an empty one.
        ASSERT_EQ(ch.queued.size(), 1u);
        EXPECT_EQ(ch.queued[0].bytes, (std::vector<uint8_t>{9, 10, silence, silence, silence, silence, silence, silence}))
            << bits;
        ch.fillBuffer(1, 8, 0, true); // 8, 9, then the start again
        EXPECT_EQ(ch.queued[1].bytes, (std::vector<uint8_t>{9, 10, 1, 2, 3, 4, 5, 6}));
        // Far into an endless loop, 64-bit ranges keep the place.
        ch.fillBuffer(5000000000ll, 4, 0, true); // start = 20e9, a multiple of 10
        // Both the index 5000000000 and the start 20000000000 are too large for 32 bits. A cut-off
        // product would in general land on another remainder modulo 10 and give other bytes.
        EXPECT_EQ(ch.queued[2].bytes, (std::vector<uint8_t>{1, 2, 3, 4}));
    }
}

TEST(SoundChannels, StopChannelRewindsTheSource)
{
    struct RewindCounter : CDataSoundSource {
        using CDataSoundSource::CDataSoundSource;
        // Counts without calling the base class. The data is never read in this test, so its
        // position doesn't matter.
        void rewind() override { ++rewinds; }
        int rewinds = 0;
    };
    TestSound sound;
    auto* source = new RewindCounter(new uint8_t[4](), 4, pcm(16, 1, 22050));
    sound.setSource(source);
    sound.addChannel(2);
    sound.playChannel(2, 1, 1.0f);
    EXPECT_TRUE(sound.findChannel(2)->isPlaying());
    sound.stopChannel(2);
    EXPECT_FALSE(sound.findChannel(2)->isPlaying());
    // The count runs from construction, so this also shows that neither setSource nor playChannel
    // rewound the source.
    EXPECT_EQ(source->rewinds, 1);
    // An unknown channel number must leave the source alone, as a rewind would disturb the
    // channels that do exist.
    sound.stopChannel(9);
    EXPECT_EQ(source->rewinds, 1);
}

// The player over a test engine whose sounds are made in memory.
class NamedSounds : public ::testing::Test {
protected:
    // The player gets the limit 10 that the eviction tests count against. It is also set as the
    // engine's provider, so that engine.update() reaches it.
    NamedSounds() : player(new CGeneralSound(&engine, 10))
    {
        engine.setSoundProvider(player.get());
    }
    // Returns the player's handle. In a new fixture handles count up from 0, so the tests below
    // use the index of the play call as the handle. The index must stay below the 14 names made in
    // SetUp, sa.wav to sn.wav.
    int play(int i, bool isProtected = false)
    {
        return player->playSound(names[static_cast<size_t>(i)], isProtected);
    }
    void SetUp() override
    {
        for (int i = 0; i < 14; ++i)
            names.push_back(CQelString(u"s") + CQelString(static_cast<char16_t>(u'a' + i)) + u".wav");
    }

    // Declared before player: it exists when the player takes its address, and it is destroyed
    // after the fixture has dropped its reference to the player.
    TestEngine engine;
    qel_refptr<CGeneralSound> player;
    std::vector<CQelString> names;
    testsupport::QuietLog quiet; // the wave names do not exist
};

TEST_F(NamedSounds, TheTwelfthSoundEvictsTheShortestUnprotectedOneAndNeverAProtectedOne)
{
    for (int i = 0; i < 10; ++i)
        play(i, i == 0); // the first is protected
    EXPECT_EQ(player->getActiveCount(), 10);
    play(10);
    EXPECT_EQ(player->getActiveCount(), 11); // the 11th evicts nothing
    // Now eleven are active, more than the limit of 10, so one entry leaves before the new one
    // joins and the count stays at 11.
    play(11);
    EXPECT_EQ(player->getActiveCount(), 11);
    // All entries have remaining time 0 (missing files): the first
    // unprotected one went, the protected first stays.
    EXPECT_TRUE(player->isPlaying(0));
    EXPECT_FALSE(player->isPlaying(1));
    EXPECT_TRUE(player->isPlaying(2));
}

// The limit gives way when no entry may be evicted: the unprotected newcomer is still added, and
// the count grows to 12.
TEST_F(NamedSounds, OnlyProtectedEntriesLeftEvictNothing)
{
    for (int i = 0; i < 11; ++i)
        play(i, true);
    play(11, false);
    EXPECT_EQ(player->getActiveCount(), 12);
    for (int h = 0; h < 12; ++h)
        EXPECT_TRUE(player->isPlaying(h)) << h;
}

TEST_F(NamedSounds, IsPlayingStaysTrueUntilTheNextUpdate)
{
    const int h = play(0);
    // Stops the channel behind the player's back, so the player's own entry is out of date until
    // the next update.
    player->findPrecached(names[0])->findChannel(0)->stop(); // it has played out
    EXPECT_TRUE(player->isPlaying(h));
    engine.update(0.1);
    EXPECT_FALSE(player->isPlaying(h));
    const int h2 = play(1);
    // Unlike a sound that runs out, an explicit stop shows at once, without an update in between.
    player->stopSound(h2);
    EXPECT_FALSE(player->isPlaying(h2));
    play(2);
    play(3);
    player->stopAll();
    EXPECT_EQ(player->getActiveCount(), 0);
}

TEST_F(NamedSounds, PrecacheChoosesTheSourceByTheLowerCasedExtension)
{
    struct OggMarkingEngine : TestEngine {
        CSoundSource* createOggSource(const CQelString& name) override
        {
            asked.push_back(name);
            // No source is made, yet the sound has to be registered all the same: the count of 2
            // below includes it.
            return nullptr;
        }
        std::vector<CQelString> asked;
    } oggEngine;
    CGeneralSound p(&oggEngine, 10);
    p.precacheSound(CQelString(u"music/a.OGG"));
    p.precacheSound(CQelString(u"music/a.OGG"));
    p.precacheSound(CQelString(u"b.ogg.wav"));
    // One request covers three rules: ".OGG" counts as ogg, the second call finds the sound
    // already there, and in "b.ogg.wav" the last extension decides.
    EXPECT_EQ(oggEngine.asked.size(), 1u);
    EXPECT_EQ(oggEngine.getSoundCount(), 2);
    // The lower-casing serves the choice of source alone; the stored name keeps its capitals.
    EXPECT_EQ(p.findPrecached(CQelString(u"music/a.OGG"))->getName(), CQelString(u"music/a.OGG"));
    EXPECT_FALSE(p.findPrecached(CQelString(u"music/a.OGG"))->getCode().isNull());
}

TEST(SoundEngineModel, HousekeepingRunsAfterMoreThanHalfASecondAndPlaysFromThePlaylists)
{
    TestEngine engine;
    CEngineSound* s = engine.addSound(nullptr);
    s->setSource(counting(44100 * 2)); // 2 s at 22050 Hz 16-bit mono
    s->addChannel(0);
    // The test never starts channel 0 itself, so if it plays later, housekeeping started it from
    // this playlist.
    engine.getPlaylist(3).add(s);
    std::vector<int> passes;
    for (int i = 0; i < 6; ++i) {
        engine.update(0.25);
        passes.push_back(engine.getHousekeepingCount());
    }
    // 0.25 is exact in binary, so the second update reaches exactly 0.5, which isn't enough, and
    // the third runs a pass at 0.75. The time then starts from zero: had the extra 0.25 been
    // carried over, the next pass would come at the fifth update and not the sixth.
    EXPECT_EQ(passes, (std::vector<int>{0, 0, 1, 1, 1, 2}));
    EXPECT_TRUE(s->findChannel(0)->isPlaying());
    EXPECT_EQ(engine.findSoundByCode(s->getCode()), s);
    EXPECT_EQ(engine.findSoundByName(CQelString(u"UNKNOWN")), s);
    EXPECT_EQ(engine.findSoundByName(CQelString()), nullptr);
    engine.removeSound(s);
    EXPECT_EQ(engine.getPlaylist(3).getCount(), 0);
    // Long enough for another pass, which would touch the removed sound if a playlist still held
    // it.
    engine.update(1.0);
}

// One stored engine-sound record.
std::vector<uint8_t> record(int32_t dataSize, int nameLength, int codeBytes, const std::vector<uint8_t>& data)
{
    // Field order: data size (4 bytes), format (18), name length (1), name (50), value A (2), code
    // (8 or 16), value B (4), data. With a 16-byte code and 4 data bytes that makes 99. The size
    // field is written as given, so a test can let it disagree with the data.
    std::vector<uint8_t> out;
    auto put = [&](const void* p, size_t n) { out.insert(out.end(), (const uint8_t*)p, (const uint8_t*)p + n); };
    put(&dataSize, 4);
    uint8_t fmt[18];
    pcm(16, 1, 22050).toBytes(fmt);
    put(fmt, 18);
    // The length byte may claim more than the 50 bytes that follow; the name field keeps its width
    // in any case.
    out.push_back(static_cast<uint8_t>(nameLength));
    char name[50];
    for (int i = 0; i < 50; ++i)
        name[i] = static_cast<char>('a' + i % 26);
    name[0] = static_cast<char>(0x80); // the euro sign in Windows-1252
    put(name, 50);
    const int16_t a = 7;
    put(&a, 2);
    // Code byte i holds i + 1, so a test can tell from single bytes how many were read.
    for (int i = 0; i < codeBytes; ++i)
        out.push_back(static_cast<uint8_t>(i + 1));
    const int32_t b = 9;
    put(&b, 4);
    put(data.data(), data.size());
    return out;
}

TEST(SoundRecord, VersionDecidesTheCodeWidthAndTheNameStaysWithinFiftyBytes)
{
    struct Case {
        int version, codeBytes, nameLength;
        int expectedNameLength;
    } cases[] = {{10, 8, 3, 3}, {11, 16, 3, 3}, {11, 16, 200, 50}};
    for (const Case& c : cases) {
        const auto bytes = record(4, c.nameLength, c.codeBytes, {1, 2, 3, 4});
        qel_refptr<CMemoryStream> stream(new CMemoryStream);
        stream->write(bytes.data(), static_cast<int>(bytes.size()));
        // Writing leaves the position at the end, so the stream must go back before it is read.
        stream->seek(0, 0);
        TestSound sound;
        ASSERT_EQ(sound.read(stream.get(), 0, c.version), 0) << c.version;
        EXPECT_EQ(sound.getName().length(), c.expectedNameLength);
        EXPECT_EQ(sound.getName().c_str()[0], u'\u20AC');
        uint8_t code[16];
        sound.getCode().toBytes(code);
        EXPECT_EQ(code[7], 8);
        // The last byte of a 16-byte code is 16. After an 8-byte code the upper half has to be
        // zero.
        EXPECT_EQ(code[15], c.codeBytes == 16 ? 16 : 0);
        EXPECT_EQ(sound.getValueA(), 7);
        // Value B follows the code, so it comes out as 9 only if the reader took the right number
        // of code bytes.
        EXPECT_EQ(sound.getValueB(), 9);
        ASSERT_EQ(sound.getSourceDataSize(), 4);
        EXPECT_EQ(sound.readSource(0, 4)[3], 4);
    }
}

TEST(SoundRecord, DataSizesBeyondTheBytesLeftAreRefusedWithoutTakingMemory)
{
    // Sizes below and above the cap on record data, with 3 bytes present.
    const std::vector<int32_t> sizes = {-5, 1000, 60 << 20, 0x7FFFFFFF};
    // Returns whether no expectation has failed so far, which the child process turns into its
    // exit code. Sizes such as 60 MB go beyond the child's allowance if they are allocated, while
    // -5 and 1000 are caught by the return value.
    const auto refusedCheaply = [&] {
        for (int32_t size : sizes) {
            const auto bytes = record(size, 3, 16, {1, 2, 3});
            qel_refptr<CMemoryStream> stream(new CMemoryStream);
            stream->write(bytes.data(), static_cast<int>(bytes.size()));
            stream->seek(0, 0);
            TestSound sound;
            EXPECT_EQ(sound.read(stream.get(), 0, 11), 1) << size;
            EXPECT_EQ(sound.getSource(), nullptr) << size;
        }
        // A bank that promises two billion records holds one.
        qel_refptr<CMemoryStream> bank(new CMemoryStream);
        bank->writeInt(11);
        bank->writeInt(0x7FFFFFFF);
        // A complete record whose size field matches its two bytes, so that reading fails at the
        // second record and the first one is kept.
        const auto one = record(2, 3, 16, {5, 6});
        bank->write(one.data(), static_cast<int>(one.size()));
        bank->seek(0, 0);
        TestEngine engine;
        EXPECT_EQ(engine.readSounds(bank.get(), 0, 0), 1);
        EXPECT_EQ(engine.getSoundCount(), 1);
        return !::testing::Test::HasFailure();
    };
    // In a child that may grow by 32 MB only: a reader that allocates what a
    // size or count field claims instead of what the stream holds dies there.
    EXPECT_EXIT(
        {
            testsupport::capAddressSpace(32u << 20);
            std::_Exit(refusedCheaply() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    // Runs the same checks in this process without the memory limit, but not if the child has
    // failed, since the reader might then really ask for the claimed sizes.
    if (!HasFailure())
        refusedCheaply();
}

} // namespace
