// The manager's audio channels and reservations: with sound off, and on
// openal-soft's null driver with sounds made by sox and oggenc in a mounted
// temporary folder.
#include <gtest/gtest.h>

#include <al.h>
#include <cmath>

#include "audio/ALSeam.h"
#include "audio/ALSoundEngine.h"
#include "audio/SoundSources.h"
#include "core/LogCapture.h"
#include "manager/LocalAudio.h"
#include "manager/LocalEntityManager.h"
#include "mirror/LocalEntity.h"
#include "sound/SoundTestSupport.h"
#include "support/ManagerFixture.h"

using QelGame::CReservedDynamicSound;
using QelGame::LocalAudioChannel;
using QelGame::LocalEntity;
using QelGame::LocalEntityManager;
using QelGame::NetSoundDescription;

namespace {

// ---------------------------------------------------------------------------
// Sound off: nothing plays, reservations work.
struct AudioWithoutSound : ::testing::Test, sessiontest::ManagerFixture {};

// The manager fixture is built with sound off, so this test covers two things: plays must leave no
// trace, and the reservation bookkeeping must still hand out, take over and free channels by
// itself.
TEST_F(AudioWithoutSound, NothingPlaysAndTheFifthReservationTakesTheOldest)
{
    manager->precacheSound(CQelString(u"a.wav"));
    manager->playSound(CQelString(u"a.wav"), CQelString(u"label"), 3, true, false, 0, nullptr, CVector3(), 0, 1, 0,
                       NetSoundDescription());
    // Channel 3 and the label were valid arguments, yet nothing is kept: no cached sound, no name
    // on the channel and no label to report.
    EXPECT_EQ(manager->getPrecachedSoundCount(), 0);
    EXPECT_FALSE(manager->getAudioChannel(3));
    EXPECT_EQ(manager->getNameByIndex(3), CQelString());
    EXPECT_EQ(manager->getFirstSoundName(), CQelString());

    CReservedDynamicSound* r[5] = {};
    for (int i = 0; i < 4; ++i) {
        // The clock must move before each request, because the takeover picks the oldest
        // reservation by its time. The four requests lie one second apart and get channels 11, 12,
        // 13 and 14, the whole reserved range.
        manager->think(1.0); // rising reservation times
        r[i] = manager->createReservedDynamicSound();
        ASSERT_NE(r[i], nullptr);
        EXPECT_EQ(r[i]->getChannel(), 11 + i);
        EXPECT_TRUE(r[i]->isValid());
    }
    manager->think(1.0);
    // All four channels are taken, so the fifth request gets channel 11 from r[0]. The old object
    // is not deleted: its holder still has the pointer, can ask it questions and gets false from
    // isValid() and isPlaying().
    r[4] = manager->createReservedDynamicSound();
    EXPECT_EQ(r[4]->getChannel(), 11);
    EXPECT_FALSE(r[0]->isValid());
    EXPECT_FALSE(r[0]->isPlaying());
    // Five objects exist now, but a taken-over one no longer counts as a reservation.
    EXPECT_EQ(manager->getReservationCount(), 4);
    // Releasing the taken-over one only deletes it; the next one takes the
    // oldest valid reservation (channel 12).
    manager->releaseReservedDynamicSound(r[0]);
    EXPECT_EQ(manager->getReservationCount(), 4);
    manager->think(1.0);
    // Channel 11 now belongs to r[4], the newest reservation, so the oldest valid one is r[1] on
    // channel 12.
    CReservedDynamicSound* sixth = manager->createReservedDynamicSound();
    EXPECT_EQ(sixth->getChannel(), 12);
    EXPECT_FALSE(r[1]->isValid());
    // A valid release frees its slot for the next one.
    manager->releaseReservedDynamicSound(r[2]); // channel 13
    // Valid at this point are r[3] on 14, r[4] on 11 and sixth on 12. Channel 13 is free, so this
    // request takes it and nobody loses a reservation.
    CReservedDynamicSound* seventh = manager->createReservedDynamicSound();
    EXPECT_EQ(seventh->getChannel(), 13);
    // r[0] and r[2] are left out because releasing deletes the object, and a second release would
    // use a dead pointer. r[1] lost its channel but still has to be released by its holder.
    for (CReservedDynamicSound* x : {r[1], r[3], r[4], sixth, seventh})
        manager->releaseReservedDynamicSound(x);
    EXPECT_EQ(manager->getReservationCount(), 0);
}

// ---------------------------------------------------------------------------
// On the null driver.
struct AudioChannels : ::testing::Test {
    // The body runs after the members are built, so the folder is already mounted and the world
    // has its sound engine. tone.wav must be written first, since loud.OGG is encoded from it; the
    // upper case extension is there for the test of the file type.
    AudioChannels()
    {
        soundtest::makeSine(dir, "tone.wav", 22050, 16, 1, 0.5);
        soundtest::makeSine(dir, "other.wav", 22050, 16, 1, 2.0, 660);
        soundtest::tool({"oggenc", "-Q", "-o", dir.file("loud.OGG"), dir.file("tone.wav")});
        manager = new LocalEntityManager(nullptr, &world, scene.main);
    }
    // The manager is destroyed and let go here, while the world, the scene and the sound engine it
    // was built on are still alive; the members go only after this body.
    ~AudioChannels() override
    {
        manager->destroy();
        manager = nullptr;
    }
    LocalAudioChannel* channel(int i) const { return manager->getAudioChannelObject(i); }
    // Shortens playSound for the tests: the label is fixed, and offset and modulation come before
    // the entity and the position. A caller that wants only a modulation therefore passes 0 as the
    // offset first.
    void play(const char16_t* name, int channel, bool loop, bool dynamic, int mode, float offset = 0,
              int modulation = 0, QelGame::NetEntity* entity = nullptr, const CVector3& at = CVector3())
    {
        manager->playSound(CQelString(name), CQelString(u"label"), channel, loop, dynamic, mode, entity, at, offset,
                           1.0f, modulation, NetSoundDescription());
    }
    // Reads the value back from OpenAL itself, not from the channel's own copy. The voice must not
    // be null, so the sound has to be playing. On an OpenAL error v stays -1, which equals neither
    // AL_TRUE nor AL_FALSE and fails the check.
    static ALint sourceInt(CChannel* voice, ALenum what)
    {
        ALint v = -1;
        alGetSourcei(static_cast<CALChannel*>(voice)->getSourceName(), what, &v);
        return v;
    }
    static ALfloat sourceFloat(CChannel* voice, ALenum what)
    {
        ALfloat v = -1;
        alGetSourcef(static_cast<CALChannel*>(voice)->getSourceName(), what, &v);
        return v;
    }

    // The order of the members matters: the mount needs the folder, and the world takes the
    // scene's engine and the address of the sound engine. They are torn down in reverse, the
    // manager's reference first.
    testsupport::TempFolder dir;
    soundtest::Mount mount{dir};
    CALSoundEngine sound{static_cast<const char*>(nullptr)};
    scenetest::SceneFixture scene;
    CWorld world{nullptr, 0, scene.engine.get(), nullptr, &sound, nullptr};
    qel_refptr<LocalEntityManager> manager;
};

TEST_F(AudioChannels, ThePrecacheMapLoadsEachNameOnceAndOggInAnyCase)
{
    manager->precacheSound(CQelString(u"tone.wav"));
    manager->precacheSound(CQelString(u"tone.wav"));
    manager->precacheSound(CQelString(u"loud.OGG"));
    // Three calls with two different names give two entries: the second tone.wav finds the first
    // one.
    EXPECT_EQ(manager->getPrecachedSoundCount(), 2);
    CEngineSound* ogg = manager->findPrecachedSound(CQelString(u"loud.OGG"));
    ASSERT_NE(ogg, nullptr);
    // The cast shows which kind of source was made for the file. The upper case name still gives
    // an Ogg source, and the stored name keeps its case.
    EXPECT_NE(dynamic_cast<COggSoundSource*>(ogg->getSource()), nullptr);
    EXPECT_EQ(ogg->getName(), CQelString(u"loud.OGG"));
    EXPECT_NE(dynamic_cast<CWaveSoundSource*>(manager->findPrecachedSound(CQelString(u"tone.wav"))->getSource()),
              nullptr);

    // A plain play of a name never precached precaches it first.
    testsupport::LogCapture log;
    // The log capture has to exist before this call to catch the message. The sound is not
    // dynamic, so it goes into the manager's map and the channel only borrows it.
    play(u"other.wav", 4, false, false, 0);
    EXPECT_TRUE(log.contains("other.wav was not precached"));
    EXPECT_NE(manager->findPrecachedSound(CQelString(u"other.wav")), nullptr);
    EXPECT_FALSE(channel(4)->ownsSound());
}

TEST_F(AudioChannels, TheSourceFollowsTheChannelAndTheLabelOutlivesTheSound)
{
    manager->precacheSound(CQelString(u"tone.wav"));
    // Position mode 2 places the sound relative to the listener, which is why OpenAL's relative
    // flag is expected to be set below.
    play(u"tone.wav", 5, true, false, 2, 0, 0, nullptr, CVector3(0, 0, 3));
    LocalAudioChannel* c = channel(5);
    ASSERT_NE(c->getVoice(), nullptr);
    EXPECT_EQ(c->getState(), LocalAudioChannel::kPlayingLooped);
    EXPECT_TRUE(manager->getAudioChannel(5));
    EXPECT_EQ(sourceInt(c->getVoice(), AL_LOOPING), AL_TRUE);
    EXPECT_EQ(sourceInt(c->getVoice(), AL_SOURCE_RELATIVE), AL_TRUE);
    NetSoundDescription d;
    d.max_gain = 0.75f;
    d.pitch = 1.5f;
    // The new description reaches the voice that is already playing, with no think() in between.
    manager->setSoundParameter(5, 0, d);
    EXPECT_NEAR(sourceFloat(c->getVoice(), AL_MAX_GAIN), 0.75f, 1e-6f);
    EXPECT_NEAR(sourceFloat(c->getVoice(), AL_PITCH), 1.5f, 1e-6f);
    manager->setSoundPosition(5, CVector3(1, 2, 3), 1.0f); // mode 0: a world position
    // The same source is switched from listener-relative to world placement; a flag left set would
    // make OpenAL read (1, 2, 3) as an offset from the listener.
    EXPECT_EQ(sourceInt(c->getVoice(), AL_SOURCE_RELATIVE), AL_FALSE);

    EXPECT_EQ(manager->getFirstSoundName(), CQelString(u"label"));
    // Stopping takes away the voice but neither the label nor the file name, so both can still be
    // asked for afterwards. The channel object c itself stays usable too.
    manager->stopSound(5);
    EXPECT_FALSE(manager->getAudioChannel(5));
    EXPECT_EQ(c->getVoice(), nullptr);
    EXPECT_EQ(manager->getFirstSoundName(), CQelString(u"label"));
    EXPECT_EQ(manager->getNameByIndex(5), CQelString(u"tone.wav"));

    // Indices outside 0..14 are ignored.
    play(u"tone.wav", 15, false, false, 0);
    play(u"tone.wav", -1, false, false, 0);
    manager->stopSound(99);
    EXPECT_FALSE(manager->getAudioChannel(15));
    // An index outside the range answers an empty name instead of reading beside the channel
    // array.
    EXPECT_EQ(manager->getNameByIndex(-1), CQelString());
}

TEST_F(AudioChannels, ADynamicSoundIsTheChannelsAndGoesWithTheNextPlay)
{
    const int before = sound.getSoundCount();
    // With the dynamic flag set the channel gets a sound of its own, which raises the engine's
    // count by one and is released by the channel, not by the manager's map.
    play(u"other.wav", 6, false, true, 0, 0.5f);
    EXPECT_TRUE(channel(6)->ownsSound());
    EXPECT_EQ(sound.getSoundCount(), before + 1);
    // The offset applies to another sound.
    EXPECT_GT(sourceFloat(channel(6)->getVoice(), AL_SEC_OFFSET), 0.4f);
    // The current sound again: the offset is not applied.
    CEngineSound* dynamicSound = channel(6)->getSound();
    manager->stopSound(6);
    // stopSound() ended the voice but left the channel its own sound, so the pointer is still
    // good. The offset of 1.5 seconds is passed in and ignored because the sound is the one the
    // channel already has: playback starts near 0.
    channel(6)->play(dynamicSound, true, false, 1.5f, 1.0f);
    EXPECT_LT(sourceFloat(channel(6)->getVoice(), AL_SEC_OFFSET), 0.1f);
    EXPECT_TRUE(manager->getAudioChannel(6));
    // For a moment the engine holds two sounds more than at the start, the dynamic one and this
    // one. The play that follows replaces the channel's own sound and brings the count back to one
    // more.
    manager->precacheSound(CQelString(u"tone.wav"));
    play(u"tone.wav", 6, false, false, 0);
    EXPECT_FALSE(channel(6)->ownsSound());
    EXPECT_EQ(sound.getSoundCount(), before + 1); // the dynamic one went, the precached one came
}

TEST_F(AudioChannels, Mode3SwingsTheGainEightTimesFasterThanMode1)
{
    manager->precacheSound(CQelString(u"tone.wav"));
    // The last argument is the modulation, which is separate from the position mode 0 before it: 1
    // swings the gain slowly, 3 swings it fast and 4 swings the pitch. Each runs on a channel of
    // its own, so one think() updates all three.
    play(u"tone.wav", 1, true, false, 0, 0, 1);
    play(u"tone.wav", 2, true, false, 0, 0, 3);
    play(u"tone.wav", 3, true, false, 0, 0, 4);
    manager->think(0.25);
    const double t = manager->getTime();
    // For t = 0.25 the slow gain is 0.5 * 0.247 + 0.5 = 0.624 and the fast one, from sin(2), is
    // 0.5 * 0.909 + 0.5 = 0.955. The pitch becomes 0.4 * 0.247 + 0.6 = 0.699. The gains stay
    // within 0 to 1 and the pitch within 0.2 to 1.
    EXPECT_NEAR(channel(1)->getVoice()->getMaxGain(), 0.5 * std::sin(t) + 0.5, 1e-5);
    EXPECT_NEAR(channel(2)->getVoice()->getMaxGain(), 0.5 * std::sin(8 * t) + 0.5, 1e-5);
    EXPECT_NEAR(channel(3)->getVoice()->getPitch(), 0.4 * std::sin(t) + 0.6, 1e-5);
    EXPECT_NEAR(channel(3)->getVoice()->getMaxGain(), 1.0f, 1e-6f); // pitch modes leave the gains
}

TEST_F(AudioChannels, TheFramesUpdateSendsOnlyChangedValuesToOpenAL)
{
    manager->precacheSound(CQelString(u"tone.wav"));
    play(u"tone.wav", 1, true, false, 0);
    play(u"tone.wav", 2, true, false, 0, 0, 1);
    // This frame sends the starting values, so the count taken after it begins from a settled
    // state.
    manager->think(0.25);
    // Steady: the plain channel sends nothing, the pulsing one its max gain
    // (its min gain 0 stays 0).
    const uint64_t gains = orb::al::alCallCount("alSourcef");
    // No time has passed since the last think(), so the sine gives the same gain as before and
    // even the pulsing channel has nothing to send.
    manager->updateAudioChannels();
    EXPECT_EQ(orb::al::alCallCount("alSourcef"), gains);
    manager->think(0.25);
    EXPECT_EQ(orb::al::alCallCount("alSourcef"), gains + 1);
    // The one extra call is checked by its effect: OpenAL now holds the gain that belongs to the
    // new time.
    EXPECT_NEAR(sourceFloat(channel(2)->getVoice(), AL_MAX_GAIN), 0.5 * std::sin(manager->getTime()) + 0.5, 1e-5);
}

TEST_F(AudioChannels, ASoundOnADestroyedEntityStaysWhereTheEntityWas)
{
    manager->precacheSound(CQelString(u"tone.wav"));
    LocalEntity* e = static_cast<LocalEntity*>(manager->createEntity(CVector3(0, 0, 0)));
    e->setStaticModel(scene.group(scene.main, u"Node"));
    e->setPosition(CVector3(5, 0, 0));
    // Position mode 1 attaches the sound to the entity, and the vector is an offset from it: 5 + 1
    // puts the voice at x = 6.
    play(u"tone.wav", 7, true, false, 1, 0, 0, e, CVector3(1, 0, 0));
    LocalAudioChannel* c = channel(7);
    EXPECT_EQ(c->getAttached(), e);
    EXPECT_EQ(c->getVoice()->getPosition(), CVector3(6, 0, 0));
    e->setPosition(CVector3(8, 0, 0));
    // The frame's update carries the entity's move to the voice: 8 + 1 = 9.
    manager->think(0.1);
    EXPECT_EQ(c->getVoice()->getPosition(), CVector3(9, 0, 0));
    // On the entity's end the channel drops its pointer and turns the offset into the last world
    // position, 8 + 1 = 9. Had it kept the offset (1, 0, 0), the sound would jump there on the
    // next frame.
    e->Destroy();
    EXPECT_EQ(c->getAttached(), nullptr);
    EXPECT_EQ(c->getOffset(), CVector3(9, 0, 0));
    manager->think(0.1);
    EXPECT_EQ(c->getVoice()->getPosition(), CVector3(9, 0, 0));
}

TEST_F(AudioChannels, AReservationPlaysOnItsChannelUntilTakenOver)
{
    manager->precacheSound(CQelString(u"tone.wav"));
    CReservedDynamicSound* first = manager->createReservedDynamicSound();
    first->play(CQelString(u"tone.wav"), CQelString(), true, false, 2, nullptr, CVector3(), 0, 1, 0,
                NetSoundDescription());
    EXPECT_TRUE(first->isPlaying());
    EXPECT_TRUE(manager->getAudioChannel(11));
    CReservedDynamicSound* more[4] = {};
    // The loop variable is a reference to the pointer, so the array itself is filled. The first
    // three requests get the free channels 12 to 14; the fourth finds none and takes channel 11,
    // since first is the oldest.
    for (auto*& r : more) {
        manager->think(0.5);
        r = manager->createReservedDynamicSound();
    }
    EXPECT_EQ(more[3]->getChannel(), 11);
    EXPECT_FALSE(first->isPlaying());
    EXPECT_FALSE(manager->getAudioChannel(11)); // the takeover stopped it
    first->play(CQelString(u"tone.wav"), CQelString(), true, false, 2, nullptr, CVector3(), 0, 1, 0,
                NetSoundDescription());
    // Channel 11 now belongs to more[3], so a play through the old reservation must start nothing
    // there. The old object still answers with the name of its sound.
    EXPECT_FALSE(manager->getAudioChannel(11));
    EXPECT_EQ(first->getName(), CQelString(u"tone.wav"));
    manager->releaseReservedDynamicSound(first);
    for (auto* r : more)
        manager->releaseReservedDynamicSound(r);
}

} // namespace
