// The OpenAL engine on OpenAL Soft's null driver and on a loopback device
// whose output the tests render and measure.
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

#include "audio/ALSeam.h"
#include "audio/ALSoundEngine.h"
#include "audio/SoundSources.h"
#include "core/LogCapture.h"

namespace {

// Runs during static initialisation, so the driver choice stands before any test opens a device.
// The last argument of setenv keeps a value that is already set in the environment.
const bool g_nullDriver = [] {
    setenv("ALSOFT_DRIVERS", "null", 0);
    orb::al::setALErrorChecks(true);
    return true;
}();

WaveFormat mono16(int rate)
{
    WaveFormat f;
    f.formatTag = 1;
    f.channels = 1;
    f.bitsPerSample = 16;
    f.samplesPerSec = static_cast<uint32_t>(rate);
    f.blockAlign = 2;
    f.avgBytesPerSec = static_cast<uint32_t>(rate * 2);
    return f;
}

// A sine of the given bytes of 16-bit mono PCM at 44100 Hz.
CDataSoundSource* sine(int64_t bytes, double frequency = 441.0, double amplitude = 16000.0)
{
    auto* data = new uint8_t[static_cast<size_t>(bytes)]();
    auto* s = reinterpret_cast<int16_t*>(data);
    // At the default 441 Hz one period is exactly 100 frames, so lengths that are multiples of 200
    // bytes loop without a jump.
    for (int64_t i = 0; i < bytes / 2; ++i)
        s[i] = static_cast<int16_t>(std::lround(amplitude * std::sin(2 * M_PI * frequency * i / 44100.0)));
    // The source takes over the data, and the tests pass the source on without deleting it
    // themselves.
    return new CDataSoundSource(data, bytes, mono16(44100));
}

// An engine over a loopback device rendering 16-bit stereo at 44100 Hz.
struct Loopback {
    Loopback()
    {
        // The loopback functions belong to an OpenAL Soft extension and are looked up at run time.
        // If the lookup fails, device and context stay null and the engine has no context.
        auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
        render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
        ALCdevice* device = open ? open(nullptr) : nullptr;
        // HRTF is turned off because its filtering would disturb the comparison of left and right
        // levels. The list ends with 0.
        const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_SHORT_SOFT,
                                     ALC_FREQUENCY, 44100, ALC_HRTF_SOFT, ALC_FALSE, 0};
        ALCcontext* context = device ? alcCreateContext(device, attributes) : nullptr;
        engine = new CALSoundEngine(device, context);
    }
    ~Loopback() { delete engine; }
    // Renders frames of stereo; returns left and right interleaved.
    std::vector<int16_t> renderFrames(int frames)
    {
        std::vector<int16_t> out(static_cast<size_t>(frames) * 2);
        // A loopback device mixes only when asked, so playing time advances by exactly the frames
        // rendered and the results do not depend on the machine's speed.
        render(static_cast<ALCdevice*>(engine->getDevice()), out.data(), frames);
        return out;
    }
    CALChannel* channelFor(CDataSoundSource* source, int number = 0)
    {
        // Each call adds a sound of its own, so the default channel number 0 can be used again and
        // again.
        CEngineSound* s = engine->addSound(nullptr);
        s->setSource(source);
        s->addChannel(number);
        return static_cast<CALChannel*>(s->findChannel(number));
    }
    LPALCRENDERSAMPLESSOFT render = nullptr;
    CALSoundEngine* engine;
};

double rms(const std::vector<int16_t>& v, int channel)
{
    double sum = 0;
    // Samples are interleaved, so channel 0 picks the left ones and 1 the right; the divisor below
    // is the number of frames.
    for (size_t i = static_cast<size_t>(channel); i < v.size(); i += 2)
        sum += double(v[i]) * v[i];
    return std::sqrt(sum / (v.size() / 2));
}

class ALEngine : public ::testing::Test {
protected:
    // Runs after the test body's locals are gone, so AL errors raised while an engine shuts down
    // fail the test as well.
    void TearDown() override { EXPECT_EQ(orb::al::takeALErrors(), std::vector<std::string>{}); }
    testsupport::QuietLog quiet;
};

TEST_F(ALEngine, StaticUpToOneHundredThousandBytesStreamedAbove)
{
    Loopback lb;
    ASSERT_TRUE(lb.engine->hasContext());
    CALChannel* a = lb.channelFor(sine(100000));
    // The limit is passed by 2 bytes, not 1, because a 16-bit mono frame is the smallest step.
    CALChannel* b = lb.channelFor(sine(100002));
    EXPECT_EQ(static_cast<CALEngineSound*>(a->getSound())->getBufferMode(), CALEngineSound::Static);
    EXPECT_EQ(static_cast<CALEngineSound*>(b->getSound())->getBufferMode(), CALEngineSound::Streamed);
    EXPECT_EQ(b->getFreeBufferCount(), 2);
    b->playOnce(1.0f);
    // Playing fills both stream buffers at once: the next piece to load is number 2 and no buffer
    // is left free.
    EXPECT_EQ(b->getNextIndex(), 2);
    EXPECT_EQ(b->getFreeBufferCount(), 0);
}

TEST_F(ALEngine, ReplacingTheSourceOfAStaticSoundUploadsTheNewData)
{
    Loopback lb;
    CALChannel* c = lb.channelFor(sine(20000));
    CEngineSound* sound = c->getSound();
    sound->setSource(sine(4000));
    ALint size = 0;
    // The size is asked from OpenAL itself, so an upload that was skipped would still show 20000
    // here.
    alGetBufferi(static_cast<CALEngineSound*>(sound)->getBufferName(), AL_SIZE, &size);
    EXPECT_EQ(size, 4000);
}

// The PCM the buffers hold is counted for the memory report: a short
// sound's upload (again at its replacement), a streamed channel's two
// buffers as they are filled, and nothing once the sounds and the engine
// are gone.
TEST_F(ALEngine, TheBuffersPCMIsCountedWhileTheBuffersHoldIt)
{
    const int64_t before = alSoundBufferBytes();
    {
        Loopback lb;
        ASSERT_TRUE(lb.engine->hasContext());
        CALChannel* c = lb.channelFor(sine(20000));
        // A short sound is uploaded as soon as its source is set, before anything plays.
        EXPECT_EQ(alSoundBufferBytes() - before, 20000);
        c->getSound()->setSource(sine(4000));
        EXPECT_EQ(alSoundBufferBytes() - before, 4000) << "the replaced data is not counted twice";
        CALChannel* s = lb.channelFor(sine(300000), 1);
        EXPECT_EQ(alSoundBufferBytes() - before, 4000) << "a streamed sound's buffers are empty until played";
        s->playOnce(1.0f);
        EXPECT_EQ(alSoundBufferBytes() - before, 4000 + 2 * CALChannel::StreamBufferSize);
        // Played out, its buffers are refilled, never counted beyond the two.
        lb.renderFrames(44100);
        // The second rendered above used up 88200 bytes of the stream; update is what refills the
        // played buffers, and the total may not grow by it.
        s->update();
        EXPECT_LE(alSoundBufferBytes() - before, 4000 + 2 * CALChannel::StreamBufferSize);
    }
    // Checked outside the block, after the engine and its sounds have been destroyed.
    EXPECT_EQ(alSoundBufferBytes(), before);
}

TEST_F(ALEngine, PriorityDecidesWhoPlaysAndFinishedChannelsGiveTheirSlotBack)
{
    Loopback lb;
    std::vector<CALChannel*> held;
    // Eight looping channels of equal priority take up all the slots, and looping keeps them from
    // ending on their own.
    for (int i = 0; i < 8; ++i) {
        held.push_back(lb.channelFor(sine(40000)));
        held.back()->playLooped(1.0f);
        ASSERT_TRUE(held.back()->isPlaying());
    }
    CALChannel* ninth = lb.channelFor(sine(40000));
    ninth->playLooped(1.0f);
    // An equal priority does not push anyone out; a higher one does, and here it is the first
    // holder that loses its slot and its AL source.
    EXPECT_FALSE(ninth->isPlaying());
    ninth->playLooped(2.0f);
    EXPECT_TRUE(ninth->isPlaying());
    EXPECT_FALSE(held[0]->isPlaying());
    EXPECT_EQ(held[0]->getSourceName(), 0u);
    // A channel that was stopped (or played out) no longer blocks its slot.
    held[3]->stop();
    CALChannel* tenth = lb.channelFor(sine(40000));
    // The ninth channel has priority 2 and the others 1, so at priority 1 this one can only get
    // the slot that the stopped channel left.
    tenth->playOnce(1.0f);
    EXPECT_TRUE(tenth->isPlaying());
}

TEST_F(ALEngine, RelativePositionsSuppressRolloffAtTheListener)
{
    Loopback lb;
    CALChannel* c = lb.channelFor(sine(4000));
    c->setVolume(0.5f); // no source yet: only stored
    c->setPitch(-1.0f);
    EXPECT_EQ(c->getVolume(), 0.5f);
    c->playLooped(1.0f);
    ALint relative = 0;
    ALfloat rolloff = -1, gain = 0, pitch = 0;
    alGetSourcef(c->getSourceName(), AL_GAIN, &gain);
    alGetSourcef(c->getSourceName(), AL_PITCH, &pitch);
    // The volume stored before playing reaches the AL source once there is one, as gain: 0.5
    // becomes 0.1.
    EXPECT_NEAR(gain, 0.1f, 1e-6);
    // OpenAL accepts no negative pitch, so the stored -1 must not arrive there unchanged.
    EXPECT_GT(pitch, 0.0f);
    c->setPositionRelative(0, 0, 0);
    alGetSourcei(c->getSourceName(), AL_SOURCE_RELATIVE, &relative);
    alGetSourcef(c->getSourceName(), AL_ROLLOFF_FACTOR, &rolloff);
    EXPECT_EQ(relative, AL_TRUE);
    EXPECT_EQ(rolloff, 0.0f);
    // Away from the listener the distance counts again, so the rolloff returns to 1.
    c->setPositionRelative(0, 0, 5);
    alGetSourcef(c->getSourceName(), AL_ROLLOFF_FACTOR, &rolloff);
    EXPECT_EQ(rolloff, 1.0f);
    c->setPosition(1, 2, 3);
    alGetSourcei(c->getSourceName(), AL_SOURCE_RELATIVE, &relative);
    EXPECT_EQ(relative, AL_FALSE);
    EXPECT_EQ(c->getPosition(), CVector3(1, 2, 3));
}

TEST_F(ALEngine, VolumeToGain)
{
    struct Case {
        float volume, gain;
    } cases[] = {{1, 1}, {0.5f, 0.1f}, {2, 10}, {0, 0}, {-1, 0}, {NAN, 0}};
    for (const Case& c : cases)
        EXPECT_NEAR(CALChannel::volumeToGain(c.volume), c.gain, 1e-6) << c.volume;
}

TEST_F(ALEngine, RenderedLoudnessFollowsTheVolume)
{
    Loopback lb;
    CALChannel* c = lb.channelFor(sine(88200));
    c->playLooped(1.0f);
    c->setPositionRelative(0, 0, 0);
    // A tenth of a second is thrown away after starting and after the change of volume, so that
    // the mixer's ramp stays out of the measurement. The measured second holds 441 whole periods,
    // which makes its level independent of the phase.
    lb.renderFrames(4410);
    const double full = rms(lb.renderFrames(44100), 0);
    c->setVolume(0.5f);
    lb.renderFrames(4410);
    const double tenth = rms(lb.renderFrames(44100), 0);
    // Makes sure there is real sound before the ratio is formed; silence would make it
    // meaningless.
    ASSERT_GT(full, 1000);
    EXPECT_NEAR(tenth / full, 0.1, 0.001);
}

TEST_F(ALEngine, LoopingStreamsWrapWithoutEndAndRenderWithoutGaps)
{
    Loopback lb;
    // 3 buffers holding 975 whole periods of 100 frames (441 Hz); 5 s take 7 buffers.
    CALChannel* c = lb.channelFor(sine(195000, 441.0));
    c->playLooped(1.0f);
    c->setPositionRelative(0, 0, 0);
    std::vector<int16_t> all;
    // Each step renders 44100 / 60 = 735 frames after one update, as a game at 60 pictures a
    // second would, for 300 steps or 220500 frames.
    for (int frame = 0; frame < 5 * 60; ++frame) {
        lb.engine->update(1.0 / 60);
        const auto part = lb.renderFrames(735);
        all.insert(all.end(), part.begin(), part.end());
    }
    // The index counts on past the three buffers of the sound, which shows that the stream has
    // wrapped.
    EXPECT_GT(c->getNextIndex(), 3);
    // Upward zero crossings of the left channel stay 100 frames apart, give
    // or take one, after the mixer's fade-in of the first few periods.
    long last = -1;
    int crossings = 0, uneven = 0;
    // The index steps over interleaved pairs, so i - 2 is the previous left sample; the start at
    // 882 is frame 441.
    for (size_t i = 2 * 441; i < all.size(); i += 2) {
        if (all[i - 2] < 0 && all[i] >= 0) {
            const long at = static_cast<long>(i / 2);
            if (last >= 0 && std::abs(at - last - 100) > 1)
                ADD_FAILURE() << "gap at frame " << at << ": " << (at - last) << " frames", ++uneven;
            last = at;
            ++crossings;
        }
    }
    // Five seconds at 441 Hz hold about 2205 crossings. Without this lower bound a silent output
    // would pass, since it has no uneven gaps.
    EXPECT_GT(crossings, 2000);
    EXPECT_EQ(uneven, 0);
}

TEST_F(ALEngine, ListenerOrientationFollowsTheCamera)
{
    Loopback lb;
    CALChannel* c = lb.channelFor(sine(88200));
    c->playLooped(1.0f);
    c->setPosition(1, 0, 0); // on the camera's right while it looks along -z
    // The vector given to the engine points backwards from the view: (0, 0, 1) stands for looking
    // along -z, which puts +x on the right.
    struct Case {
        float forward[3];
        bool rightLouder;
    } cases[] = {{{0, 0, 1}, true}, {{0, 0, -1}, false}}; // camera turned by 180 degrees about y
    for (const Case& k : cases) {
        lb.engine->setListenerOrientation(k.forward[0], k.forward[1], k.forward[2], 0, 1, 0);
        lb.renderFrames(4410);
        const auto out = lb.renderFrames(8820);
        EXPECT_EQ(rms(out, 1) > rms(out, 0), k.rightLouder) << k.forward[2];
    }
}

TEST_F(ALEngine, WithoutADeviceTheEngineIsBookkeepingOnly)
{
    orb::al::resetALCallCounts();
    testsupport::LogCapture log;
    {
        CALSoundEngine engine("no such device");
        EXPECT_FALSE(engine.hasContext());
        CEngineSound* s = engine.addSound(nullptr);
        s->setSource(sine(200000));
        s->addChannel(0);
        s->playChannel(0, 1, 1.0f);
        s->findChannel(0)->setVolume(0.3f);
        s->findChannel(0)->setPositionRelative(0, 0, 0);
        // The slot is still assigned and carries a source value of 1, though no AL source was
        // created.
        EXPECT_EQ(engine.getSlot(0).source, 1u);
        engine.update(0.1);
        engine.setListenerPosition(1, 2, 3);
        EXPECT_EQ(engine.getListenerPosition(), CVector3());
    }
    // Counted after the engine has been destroyed, so construction, playing, update and shutdown
    // are all covered.
    EXPECT_EQ(orb::al::alCallCount(), 0u);
    EXPECT_EQ(log.lines.front(), "CALSoundEngine::CALSoundEngine");
    EXPECT_EQ(log.lines[1], "CALSoundEngine::CALSoundEngine finished");
    EXPECT_EQ(log.lines.back(), "Closing open al device");
}

TEST_F(ALEngine, NamedSoundsPlayAtTheListenerAndTheEngineClosesCleanly)
{
    testsupport::LogCapture log;
    {
        CALSoundEngine engine(16, 22050, 2);
        engine.setSoundProvider(new CGeneralSound(&engine, 10));
        CEngineSound* s = engine.addSound(nullptr);
        s->setSource(sine(150000));
        // With -1 the sound chooses the channel number itself, so the returned number must be used
        // from here on.
        const int number = s->addChannel(-1);
        s->playChannel(number, 1, 1.0f);
        s->setChannelOffset(number, 0.5);
        engine.setListenerVelocity(0, 0, 1);
        engine.setListenerOrientation(0, 0, 1, 0, 1, 0);
        for (int i = 0; i < 3; ++i)
            engine.update(0.25);
        // Three updates of 0.25 seconds lead to a single housekeeping pass, so it does not run at
        // every update.
        EXPECT_EQ(engine.getHousekeepingCount(), 1);
        s->stopChannel(number);
        s->removeChannel(number);
    }
    EXPECT_TRUE(log.contains("Closing open al device"));
}

} // namespace
