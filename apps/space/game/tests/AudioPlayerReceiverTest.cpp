/*
 * Checks how eight sound channels are shared among the audio triggers a listener senses, first on
 * the bare selection function and then through the sense manager, the receiver module and the
 * audio player together. The fixture puts a player at the origin, emits triggers near it and
 * advances the server, while the recording net keeps the play and stop calls that the expectations
 * read. Emitting or removing a trigger reaches the net only at a later think, so the tests emit,
 * tick and then look. The call list keeps growing until forget() empties it, so a test that wants
 * the calls of one tick clears it first.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "audio/AudioActivator.h"
#include "audio/AudioClass.h"
#include "audio/AudioPlayerReceiver.h"
#include "audio/AudioSelection.h"
#include "audio/SpeakerModul.h"
#include "core/RefPtr.h"
#include "entity/Entity.h"
#include "entity/EntityClass.h"
#include "math/Vector.h"
#include "sense/SenseManager.h"
#include "sense/SenseReceiverModul.h"
#include "sense/Trigger.h"
#include "support/FixedValue.h"
#include "support/GameFixture.h"
#include "support/RecordingNet.h"
#include "text/TextConvert.h"

using namespace QelGame;

namespace {

using Plays = std::vector<std::pair<int, std::string>>;

TEST(AudioSelection, KeepsTheStrongestEightAndTheLaterOfEqualOnes)
{
    struct Case {
        std::vector<float> strengths;
        // Indices into strengths, one for each place; -1 marks a place that stays empty.
        std::vector<int> chosen;
    };
    // The first eight fill the places in order, and each later sound competes with the weakest
    // place. In the last case 0.5 is below the weakest, 1, and is dropped; then 9 takes place 0
    // from 1, and 10 takes place 1 from 2, which is the weakest by then.
    const Case cases[] = {
        {{}, {-1, -1, -1, -1, -1, -1, -1, -1}},
        {{3, 1, 2}, {0, 1, 2, -1, -1, -1, -1, -1}},
        // The weakest of nine is left out; its place is taken in order.
        {{5, 6, 7, 8, 9, 10, 11, 12, 13}, {8, 1, 2, 3, 4, 5, 6, 7}},
        {{9, 8, 7, 6, 5, 4, 3, 2, 1}, {0, 1, 2, 3, 4, 5, 6, 7}},
        // Equal to the weakest: the later one takes the first weakest place,
        // which stays the first weakest.
        {{4, 4, 4, 4, 4, 4, 4, 4, 4, 4}, {9, 1, 2, 3, 4, 5, 6, 7}},
        {{9, 9, 9, 9, 9, 9, 9, 3, 3}, {0, 1, 2, 3, 4, 5, 6, 8}},
        {{1, 2, 3, 4, 5, 6, 7, 8, 0.5f, 9, 10}, {9, 10, 2, 3, 4, 5, 6, 7}},
    };
    for (const Case& c : cases) {
        // Left uninitialised, so the -1 entries compared below must have been written by
        // selectStrongest itself, also when there is no input.
        int chosen[audioChannelCount];
        const int filled = selectStrongest(c.strengths.data(), static_cast<int>(c.strengths.size()), chosen);
        EXPECT_EQ(std::vector<int>(chosen, chosen + audioChannelCount), c.chosen) << c.strengths.size();
        EXPECT_EQ(filled, std::min<int>(8, static_cast<int>(c.strengths.size())));
    }
}

// A player at the origin with its sense receiver module and the audio
// player under it, and audio triggers placed right at the player, so each
// is sensed with its own strength.
struct ListenerTest : ::testing::Test, gametest::GameFixture {
    // The audio player goes under the sense module and both are registered before compile; the
    // player entity is made from the finished class.
    ListenerTest()
    {
        players = makeClass(u"Player");
        senseModul = new SenseReceiverModul(players);
        senseModul->setName(u"senses");
        audio = new AudioPlayerReceiver(players);
        audio->setName(u"audioplayer");
        senseModul->registerModul(audio);
        players->registerModul(senseModul);
        players->compile();
        player = inWorld(players, CVector3(0, 0, 0));
    }
    // Gives the trigger references back while the fixture base, and the server in it, still
    // exists: base destructors run after this body.
    ~ListenerTest() override { triggers.clear(); }
    entitytest::TestEntity* inWorld(EntityClass* cls, const CVector3& at)
    {
        entitytest::TestEntity* e = makePlacedEntity(cls, at);
        e->create();
        e->setEntityState(esWorld);
        return e;
    }
    // Callers often pass .get() of the returned temporary, whose reference ends with that
    // statement. The trigger therefore has to hold a reference of its own for the record to be
    // there at the next tick.
    static qel_refptr<AudioClass> sound(const char16_t* file, int mode = apmTriggerPosition, double created = 0.0)
    {
        qel_refptr<AudioClass> record(new AudioClass(created));
        record->soundFile = CQelString(file, false);
        record->positionMode = mode;
        return record;
    }
    // Triggers are kept in the order they were emitted, so triggers[i] is the i-th sound of a
    // test, and later removals rely on that index. The returned pointer stays valid as long as the
    // vector holds its reference.
    QelGraph::Trigger* emit(float strength, AudioClass* record, Entity* owner = nullptr,
                            const CVector3& at = CVector3(0, 0, 0))
    {
        triggers.push_back(server->getSenseManager()->emitTrigger(server->getAudioTriggerClass(), owner, record,
                                                                  strength, at, 0.0));
        return triggers.back().get();
    }
    // Game time moves on by the given seconds before sounds are started, so a start offset already
    // includes this step.
    void tick(double seconds = 0.1) { server->think(seconds); }
    // The play calls since the last look, as (channel, file), and the stops.
    Plays plays()
    {
        // Reading does not empty the list; without a forget() in between, calls from earlier ticks
        // are returned again.
        Plays out;
        for (const auto& call : net->sounds)
            if (call.play)
                out.emplace_back(call.channel, toUtf8(call.file));
        return out;
    }
    std::vector<int> stops()
    {
        std::vector<int> out;
        for (const auto& call : net->sounds)
            if (!call.play)
                out.push_back(call.channel);
        return out;
    }
    // The reference points into the recorded list, so it must not be used after forget() or after
    // another tick has added calls.
    const entitytest::RecordingNetSystem::SoundCall& onlyPlay()
    {
        EXPECT_EQ(net->sounds.size(), 1u);
        EXPECT_TRUE(!net->sounds.empty() && net->sounds.back().play);
        return net->sounds.back();
    }
    void forget() { net->sounds.clear(); }

    EntityClass* players;
    SenseReceiverModul* senseModul;
    AudioPlayerReceiver* audio;
    entitytest::TestEntity* player;
    std::vector<qel_refptr<QelGraph::Trigger>> triggers;
};

TEST_F(ListenerTest, NineSoundsPlayTheStrongestEightAndTheNinthTakesAFreedChannel)
{
    // Each file name carries its strength. The first eight take places 0 to 7, then s6 replaces s1
    // at place 1, which is why it starts second, on channel 6, although it was emitted last.
    const char16_t* files[] = {u"s5", u"s1", u"s7", u"s2", u"s9", u"s3", u"s8", u"s4", u"s6"};
    const float strengths[] = {5, 1, 7, 2, 9, 3, 8, 4, 6};
    for (int i = 0; i < 9; ++i)
        emit(strengths[i], sound(files[i]).get());
    tick();
    // Places in the walk's order, each on the highest free channel; the
    // weakest (s1) lost its place to the ninth.
    EXPECT_EQ(plays(), (Plays{{7, "s5"}, {6, "s6"}, {5, "s7"}, {4, "s2"}, {3, "s9"}, {2, "s3"}, {1, "s8"}, {0, "s4"}}));
    EXPECT_TRUE(stops().empty());
    const auto& first = net->sounds.front();
    // The first call is s5 with strength 5, yet its volume is 1: the strength decides the choice
    // and is not passed on as loudness.
    EXPECT_EQ(first.placement, 0);
    EXPECT_FLOAT_EQ(first.volume, 1.0f);
    EXPECT_FLOAT_EQ(first.startOffset, 0.0f);

    forget();
    tick();
    EXPECT_TRUE(net->sounds.empty()) << "the same eight keep playing";

    // s9 ends: its channel is left at once and freed at the next think,
    // where s1 starts on it.
    AudioPlayerTemp* state = audio->getPlayerState(player);
    ASSERT_NE(state, nullptr);
    ASSERT_NE(state->getChannel(3), nullptr);
    // Index 4 is s9, the fifth sound emitted, playing on channel 3. The connection is dropped at
    // once, but the channel stays marked as in use, so that its stop can go out before s1 is
    // played there.
    server->getSenseManager()->removeTrigger(triggers[4].get());
    EXPECT_EQ(state->getChannel(3), nullptr) << "no channel refers to an ended connection";
    EXPECT_TRUE(state->isChannelInUse(3));
    EXPECT_EQ(state->getSensed().size(), 8);
    tick();
    EXPECT_EQ(stops(), std::vector<int>{3});
    EXPECT_EQ(plays(), (Plays{{3, "s1"}}));
    EXPECT_EQ(toUtf8(net->sounds.front().file), "") << "the stop comes first";
}

TEST_F(ListenerTest, ASoundThatComesBackResumesAtItsAge)
{
    qel_refptr<AudioClass> wind = sound(u"wind.ogg", apmTriggerPosition, 0.0);
    wind->loop = true;
    emit(1.0f, wind.get());
    tick(0.1);
    ASSERT_EQ(plays(), (Plays{{7, "wind.ogg"}}));
    EXPECT_TRUE(net->sounds.back().loop);
    EXPECT_FLOAT_EQ(net->sounds.back().startOffset, 0.0f) << "0.1 - 0 - 0.1 - 0.001 is below 0";

    // Eight louder sounds push it out, then go.
    server->setGameTime(2.0);
    for (int i = 0; i < 8; ++i)
        emit(5.0f, sound(u"thunder").get());
    forget();
    tick(0.1);
    EXPECT_EQ(stops(), std::vector<int>{7});
    server->setGameTime(5.0);
    // Index 0 is the wind, so counting starts at 1 and removes just the eight thunders.
    for (int i = 1; i <= 8; ++i)
        server->getSenseManager()->removeTrigger(triggers[static_cast<size_t>(i)].get());
    forget();
    tick(0.25);
    const auto& back = net->sounds.back();
    ASSERT_TRUE(back.play);
    EXPECT_EQ(toUtf8(back.file), "wind.ogg");
    // The age counts from the record's creation and not from the moment the sound was pushed out:
    // 5.25 - 0 - 0.25 - 0.001 gives 4.999 seconds.
    EXPECT_NEAR(back.startOffset, 5.25 - 0.0 - 0.25 - 0.001, 1e-5);
}

TEST_F(ListenerTest, PlacementFollowsThePositionMode)
{
    EntityClass* things = makeClass(u"Thing");
    things->compile();
    entitytest::TestEntity* withBody = inWorld(things, CVector3(0, 0, 0));
    entitytest::TestEntity* withoutBody = makeEntity(things);
    const CVector3 at(0.5f, 0, 0), position(10, 20, 30), offset(1, 2, 3);
    struct Case {
        int mode;
        Entity* owner;
        int placement;
        NetEntity* net;
        CVector3 position;
    };
    // Mode 0 takes the trigger's place, mode 1 the record's position and mode 3 the plain offset.
    // Mode 2 rides on the owner's net entity at the offset, and falls back to the trigger's place
    // when there is no owner or the owner has no net entity. The three vectors differ, so a mix-up
    // shows.
    const Case cases[] = {
        {0, nullptr, 0, nullptr, at},
        {1, nullptr, 0, nullptr, position},
        {2, withBody, 1, netOf(withBody), offset},
        {2, withoutBody, 0, nullptr, at},
        {2, nullptr, 0, nullptr, at},
        {3, nullptr, 2, nullptr, offset},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode);
        qel_refptr<AudioClass> record = sound(u"bell.wav", c.mode);
        record->position = position;
        record->offset = offset;
        record->setEntity(c.owner);
        record->modulation = 2;
        record->stream = true;
        record->description.pitch = 0.5f;
        QelGraph::Trigger* trigger = emit(1.0f, record.get(), nullptr, at);
        forget();
        tick();
        const auto& call = onlyPlay();
        EXPECT_EQ(call.placement, c.placement);
        EXPECT_EQ(call.net, c.net);
        gametest::expectNear(call.position, c.position);
        EXPECT_EQ(call.modulation, 2);
        EXPECT_TRUE(call.stream);
        EXPECT_FLOAT_EQ(call.description.pitch, 0.5f);
        // Removing the trigger and thinking once more frees the channel, so the next case again
        // starts with a single play.
        server->getSenseManager()->removeTrigger(trigger);
        tick();
    }
}

TEST_F(ListenerTest, AnUnplayableModeTakesAPlaceWithoutPlaying)
{
    emit(9.0f, sound(u"mode4", 4).get());
    emit(8.0f, sound(u"mode-1", -1).get());
    for (int i = 0; i < 7; ++i)
        emit(static_cast<float>(1 + i), sound(u"near").get());
    // Nine sounds compete: the two odd modes hold places 0 and 1, hence channels 7 and 6, and the
    // seventh near sound replaces the one with strength 1. Six of the eight chosen records can
    // play.
    tick();
    EXPECT_EQ(plays().size(), 6u) << "two places held by records that never play, the weakest left out";
    AudioPlayerTemp* state = audio->getPlayerState(player);
    EXPECT_NE(state->getChannel(7), nullptr);
    EXPECT_NE(state->getChannel(6), nullptr);
    forget();
    tick();
    EXPECT_TRUE(net->sounds.empty());
}

TEST_F(ListenerTest, OfTwoEqualSoundsForTheLastPlaceTheLaterWins)
{
    // Seven loud sounds leave one place, number 7, which maps to channel 0; both quiet sounds
    // compete for it.
    for (int i = 0; i < 7; ++i)
        emit(9.0f, sound(u"loud").get());
    emit(3.0f, sound(u"earlier").get());
    emit(3.0f, sound(u"later").get());
    tick();
    const Plays played = plays();
    ASSERT_EQ(played.size(), 8u);
    EXPECT_EQ(played.back(), (std::pair<int, std::string>{0, "later"}));
    for (const auto& p : played)
        EXPECT_NE(p.second, "earlier");
}

TEST_F(ListenerTest, ASpeakersWordsReachAChannelWithoutAFile)
{
    EntityClass* guards = makeClass(u"Guard");
    auto* voice = new SpeakerModul(guards);
    voice->setName(u"voice");
    guards->registerModul(voice);
    guards->compile();
    entitytest::TestEntity* guard = inWorld(guards, CVector3(1, 0, 0));
    voice->doSpeak(guard, u"Halt!");
    tick();
    const auto& call = onlyPlay();
    EXPECT_EQ(toUtf8(call.file), "");
    EXPECT_EQ(toUtf8(call.text), "Halt!");
    EXPECT_EQ(toUtf8(net->getFirstSoundName()), "Halt!");
    // The speech lasts the emitter's second.
    forget();
    // The first think passes the speech's end and the second gives the channel time to be freed;
    // the stop is looked for after both.
    tick(1.0);
    tick();
    EXPECT_EQ(stops(), std::vector<int>{7});
}

TEST_F(ListenerTest, AnActivatorsSoundRidesOnItsEntityAtTheOffset)
{
    EntityClass* fires = makeClass(u"Campfire");
    auto* crackle = new AudioStaticActivator(fires);
    crackle->setName(u"crackle");
    crackle->setSoundFiles(u"fire.ogg");
    gametest::FixedValue<CVector3> offset(CVector3(0, 1, 0));
    crackle->setPositionSource(&offset);
    gametest::FixedValue<bool> loop(true);
    crackle->setBoolParamSource(&loop);
    fires->registerModul(crackle);
    fires->compile();
    entitytest::TestEntity* fire = inWorld(fires, CVector3(2, 0, 0));
    crackle->activate(fire);
    tick();
    const auto& call = onlyPlay();
    EXPECT_EQ(toUtf8(call.file), "fire.ogg");
    EXPECT_EQ(call.placement, 1);
    EXPECT_EQ(call.net, netOf(fire));
    gametest::expectNear(call.position, CVector3(0, 1, 0));
    EXPECT_TRUE(call.loop);

    // Without a world object it plays where its trigger stands.
    crackle->deactivate(fire);
    // The sound is off by now, and the tick below sends its stop before the next start. With the
    // net entity gone the trigger is expected at the origin, no longer at (2, 0, 0), and mode 2
    // uses that place.
    fire->net = nullptr;
    forget();
    tick();
    crackle->activate(fire);
    tick();
    const auto& bare = net->sounds.back();
    ASSERT_TRUE(bare.play);
    EXPECT_EQ(bare.placement, 0);
    EXPECT_EQ(bare.net, nullptr);
    gametest::expectNear(bare.position, CVector3(0, 0, 0));
}

TEST_F(ListenerTest, EndsAfterTheUnitsDestroyLeaveNoState)
{
    // The unit as a module of its own, before the sense module: the
    // receiver ends its connections after the unit's destroy.
    EntityClass* ears = makeClass(u"Ears");
    auto* unit = new AudioPlayerReceiver(ears);
    unit->setName(u"audioplayer");
    ears->registerModul(unit);
    auto* modul = new SenseReceiverModul(ears);
    modul->setName(u"senses");
    modul->registerUnit(server->getAudioTriggerClass(), unit);
    ears->registerModul(modul);
    ears->compile();
    entitytest::TestEntity* ear = inWorld(ears, CVector3(0, 0, 0));
    emit(1.0f, sound(u"drip").get());
    tick();
    ASSERT_NE(unit->getPlayerState(ear), nullptr);
    ASSERT_EQ(plays().size(), 2u) << "both listeners play it";
    const int thinks = ear->getThinkCount();

    forget();
    // By the time the connection ends, the unit has already dropped its state for this entity, so
    // the late end must not bring that state back.
    ears->destroy(ear);
    EXPECT_EQ(unit->getPlayerState(ear), nullptr);
    EXPECT_EQ(modul->getReceiver(ear), nullptr);
    EXPECT_EQ(ear->getThinkCount(), thinks - 2);
    EXPECT_TRUE(net->sounds.empty()) << "the channels are not stopped";
}

} // namespace
