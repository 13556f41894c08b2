#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/RefPtr.h"
#include "entity/Entity.h"
#include "entity/EntityClass.h"
#include "event/Event.h"
#include "logic/FadeInOutModul.h"
#include "logic/TriggerActivator.h"
#include "math/Vector.h"
#include "sense/SenseManager.h"
#include "sense/SenseReceiverModul.h"
#include "sense/Shake.h"
#include "sense/Trigger.h"
#include "server/Server.h"
#include "support/FiringLog.h"
#include "support/FixedValue.h"
#include "support/GameFixture.h"
#include "support/RecordingNet.h"
#include "support/RegisteredEvent.h"

using namespace QelGame;

namespace {

using Names = std::vector<std::string>;

// A fading value on a class, its four outputs watched, one entity, and the
// game time set by hand.
struct FadeTest : ::testing::Test, gametest::GameFixture {
    FadeTest()
    {
        cls = makeClass(u"Ambience");
        fade = new FadeInOutModul(cls);
        fade->setName(u"volume_fade");
        fade->setFadeInTime(&fadeInTime);
        fade->setFadeOutTime(&fadeOutTime);
        cls->registerModul(fade);
        cls->compile();
        log.watch(fade->getFadeInStartEvent(), fade, "inStarted");
        log.watch(fade->getFadeOutStartEvent(), fade, "outStarted");
        log.watch(fade->getFadeInDoneEvent(), fade, "inDone");
        log.watch(fade->getFadeOutDoneEvent(), fade, "outDone");
        entity = makeEntity(cls);
    }
    float at(double time)
    {
        server->setGameTime(time);
        return fade->getValue(entity);
    }
    void fadeInAt(double time)
    {
        server->setGameTime(time);
        fade->fadeIn(entity);
    }
    void fadeOutAt(double time)
    {
        server->setGameTime(time);
        fade->fadeOut(entity);
    }
    Names fired()
    {
        Names names = log.names();
        log.firings.clear();
        return names;
    }

    gametest::FixedValue<float> fadeInTime{2.0f};
    gametest::FixedValue<float> fadeOutTime{4.0f};
    EntityClass* cls;
    FadeInOutModul* fade;
    gametest::FiringLog log;
    entitytest::TestEntity* entity;
};

TEST_F(FadeTest, FadingInCompletesAtTheFirstReadAfterItsTime)
{
    EXPECT_FLOAT_EQ(at(0), 0.0f);
    fadeInAt(10);
    EXPECT_EQ(fired(), Names{"inStarted"});
    EXPECT_FLOAT_EQ(at(11), 0.5f);
    EXPECT_FLOAT_EQ(at(12), 1.0f);
    EXPECT_EQ(fade->getState(entity), FadeInOutModul::stateFadingIn) << "exactly at the time: not complete";
    EXPECT_TRUE(fired().empty());
    EXPECT_FLOAT_EQ(at(12.1), 1.0f);
    EXPECT_EQ(fade->getState(entity), FadeInOutModul::stateOn);
    EXPECT_EQ(fired(), Names{"inDone"});
    EXPECT_FLOAT_EQ(at(50), 1.0f);
    EXPECT_TRUE(fired().empty());

    fadeOutAt(20);
    EXPECT_EQ(fired(), Names{"outStarted"});
    EXPECT_FLOAT_EQ(at(21), 0.75f);
    EXPECT_FLOAT_EQ(at(24.5), 0.0f);
    EXPECT_EQ(fade->getState(entity), FadeInOutModul::stateOff);
    EXPECT_EQ(fired(), Names{"outDone"});
}

TEST_F(FadeTest, ReversingResumesFromTheLevelReached)
{
    // A fade-in resumed from a fade-out is anchored in fade-out time: with
    // Tout 4 and Tin 2 the anchor 18 is past the fade-in already.
    fadeInAt(0);
    at(5);
    fadeOutAt(20);
    fired();
    fadeInAt(21);
    EXPECT_DOUBLE_EQ(fade->getLastOperation(entity), 18.0);
    EXPECT_TRUE(fired().empty());
    EXPECT_FLOAT_EQ(at(21), 1.0f);
    EXPECT_EQ(fired(), Names{"inDone"});

    // With equal times the fade-in goes on from 0.75.
    fadeInTime.value = 4.0f;
    fadeOutAt(30);
    fadeInAt(31);
    EXPECT_FLOAT_EQ(at(31), 0.75f);
    EXPECT_FLOAT_EQ(at(32), 1.0f);
    EXPECT_EQ(fade->getState(entity), FadeInOutModul::stateFadingIn);

    // A fade-out from the level 0.5 of a fade-in (Tin = Tout = 2) reaches 0
    // one second later, and fires only its done output.
    fadeInTime.value = 2.0f;
    fadeOutTime.value = 2.0f;
    fadeOutAt(40);
    at(42.5);
    fired();
    fadeInAt(50);
    fired();
    EXPECT_FLOAT_EQ(at(51), 0.5f);
    fadeOutAt(51);
    EXPECT_TRUE(fired().empty());
    EXPECT_FLOAT_EQ(at(51), 0.5f);
    EXPECT_FLOAT_EQ(at(51.5), 0.25f);
    EXPECT_FLOAT_EQ(at(52), 0.0f);
    EXPECT_TRUE(fired().empty());
    EXPECT_FLOAT_EQ(at(52.1), 0.0f);
    EXPECT_EQ(fired(), Names{"outDone"});
}

TEST_F(FadeTest, CommandsThatChangeNothing)
{
    // Each state reached, then the command that must leave it alone.
    fadeInAt(0);
    fired();
    fadeInAt(1);
    EXPECT_DOUBLE_EQ(fade->getLastOperation(entity), 0.0) << "fadeIn while fading in";
    at(3);
    fired();
    fadeInAt(4);
    EXPECT_EQ(fade->getState(entity), FadeInOutModul::stateOn) << "fadeIn while on";
    fadeOutAt(5);
    fired();
    fadeOutAt(6);
    EXPECT_DOUBLE_EQ(fade->getLastOperation(entity), 5.0) << "fadeOut while fading out";
    at(10);
    fired();
    fadeOutAt(11);
    EXPECT_EQ(fade->getState(entity), FadeInOutModul::stateOff) << "fadeOut while off";
    EXPECT_TRUE(fired().empty());
}

TEST_F(FadeTest, ValuesStayWithinZeroAndOne)
{
    // A fade-in completed but never read, then reversed: the fade-out starts
    // at 1, not above.
    fadeInAt(10);
    fadeOutAt(13);
    for (double t : {13.0, 13.5, 14.0, 15.0, 16.0, 17.0}) {
        const float v = at(t);
        EXPECT_GE(v, 0.0f) << t;
        EXPECT_LE(v, 1.0f) << t;
    }
    fadeInAt(20);
    EXPECT_FLOAT_EQ(at(20), 0.0f);

    // Fade times of 0 or less complete at the first read, also at the very
    // time of the start; reversing such fades gives no number that is none.
    fadeInTime.value = 0.0f;
    fadeOutTime.value = -1.0f;
    fadeInAt(30);
    fadeOutAt(30);
    EXPECT_FLOAT_EQ(at(30), 0.0f);
    fired();
    fadeInAt(31);
    EXPECT_FLOAT_EQ(at(31), 1.0f);
    EXPECT_EQ(fired(), (Names{"inStarted", "inDone"}));
    fadeOutAt(31);
    fadeInAt(31);
    EXPECT_FLOAT_EQ(at(31), 1.0f);
    fadeOutTime.value = 0.0f;
    fadeOutAt(32);
    fadeInAt(32);
    EXPECT_DOUBLE_EQ(fade->getLastOperation(entity), 32.0);
    EXPECT_FLOAT_EQ(at(32), 1.0f);
}

TEST_F(FadeTest, TheEventsAndTheUnlinkedTimes)
{
    gametest::expectRegisteredEvent(2034, "Event_FadeInOutModul_fadeIn");
    gametest::expectRegisteredEvent(2035, "Event_FadeInOutModul_fadeOut");
    std::unique_ptr<Event> in(gametest::registeredEvent("Event_FadeInOutModul_fadeIn", 2034));
    ASSERT_NE(in, nullptr);
    qel_refptr<entitytest::CountingModul> plain(new entitytest::CountingModul(cls));
    EXPECT_FALSE(in->isDirectCaller(entity, plain.get()));
    fade->setFadeInTime(nullptr);
    server->setGameTime(3);
    in->sendToModul(entity, entity, fade);
    EXPECT_EQ(fired(), Names{"inStarted"});
    EXPECT_FLOAT_EQ(at(3), 1.0f) << "no input: a fade time of 0";
}

// Players and monsters with a sense module whose shake receiver its builder
// registered for the shake class; a quake class with a shake emitter.
struct ShakeTest : ::testing::Test, gametest::GameFixture {
    ShakeTest()
    {
        QelGraph::SenseManager* senses = server->getSenseManager();
        shakes = senses->createTriggerClass(nullptr);
        shakes->setValues({0.1f, 1.0f, QelGraph::dtLinear, 0.0, false});
        listeners = makeClass(u"Players");
        modul = new SenseReceiverModul(listeners);
        modul->setName(u"senses");
        listeners->registerModul(modul);
        receiver = new ShakeReceiver(listeners);
        modul->registerUnit(shakes, receiver);
        listeners->compile();

        quakes = makeClass(u"Quake");
        emitter = new ShakeEmitter(quakes);
        emitter->setTriggerClass(shakes);
        emitter->setStrengthSource(&strength);
        quakes->registerModul(emitter);
        quakes->compile();
        quake = makePlacedEntity(quakes, CVector3(0, 0, 0));
    }
    // The listeners leave the world while their view is there.
    ~ShakeTest() override { gameServer()->removeEntities(false); }
    entitytest::TestEntity* listener(const CVector3& at, entitytest::RecordingNetPlayer* view)
    {
        entitytest::TestEntity* e = makePlacedEntity(listeners, at);
        e->player = view;
        e->create();
        e->setEntityState(esWorld);
        return e;
    }

    QelGraph::TriggerClass* shakes;
    EntityClass* listeners;
    SenseReceiverModul* modul;
    ShakeReceiver* receiver;
    EntityClass* quakes;
    ShakeEmitter* emitter;
    gametest::FixedValue<float> strength{8.0f};
    entitytest::TestEntity* quake;
    qel_refptr<entitytest::RecordingNetPlayer> view{new entitytest::RecordingNetPlayer()};
};

TEST_F(ShakeTest, APlayerShakesByTheSensedShareWhileItSensesTheTrigger)
{
    gametest::FixedValue<float> amplitude(2.0f), frequency(6.0f);
    emitter->setAmplitude(&amplitude);
    emitter->setFrequency(&frequency);
    listener(CVector3(4, 0, 0), view.get());
    entitytest::TestEntity* monster = listener(CVector3(2, 0, 0), nullptr);
    emitter->emitTrigger(quake);
    ASSERT_EQ(view->shakes.size(), 1u);
    const entitytest::RecordingNetPlayer::Shake shake = view->shakes[0];
    EXPECT_TRUE(shake.add);
    EXPECT_FLOAT_EQ(shake.strength, 1.0f) << "half the strength: half the amplitude";
    EXPECT_FLOAT_EQ(shake.frequency, 3.0f);
    ASSERT_NE(shake.key, nullptr);
    EXPECT_EQ(static_cast<const QelGraph::Trigger*>(shake.key)->getEntity(), quake);
    std::vector<QelGraph::TriggerConnection*> sensed;
    receiver->getConnections(monster, sensed);
    EXPECT_EQ(sensed.size(), 1u) << "the monster senses it, without a view to shake";

    // The trigger ends after its lifetime of 1 s: the shake goes.
    server->think(1.1);
    ASSERT_EQ(view->shakes.size(), 2u);
    EXPECT_FALSE(view->shakes[1].add);
    EXPECT_EQ(view->shakes[1].key, shake.key);
}

TEST_F(ShakeTest, TriggersThatShakeNothing)
{
    entitytest::TestEntity* player = listener(CVector3(1, 0, 0), view.get());
    // Another kind of trigger of the shake class: no shake, but its end
    // still removes its key.
    qel_refptr<QelGraph::Trigger> plain =
        server->getSenseManager()->emitTrigger(shakes, quake, nullptr, 8.0f, CVector3(0, 0, 0), 0.0);
    EXPECT_TRUE(view->shakes.empty());
    server->getSenseManager()->removeTrigger(plain.get());
    ASSERT_EQ(view->shakes.size(), 1u);
    EXPECT_FALSE(view->shakes[0].add);
    view->shakes.clear();

    // A trigger of no strength that a class with a negative minimum still
    // lets be sensed.
    shakes->setMinimumSense(-1.0f);
    strength.value = 0.0f;
    emitter->emitTrigger(quake);
    std::vector<QelGraph::TriggerConnection*> sensed;
    receiver->getConnections(player, sensed);
    EXPECT_EQ(sensed.size(), 1u) << "sensed, with nothing to share";
    EXPECT_TRUE(view->shakes.empty());

    // The default inputs: amplitude and frequency 1 at full strength.
    strength.value = 5.0f;
    shakes->setDecreasePerUnit(0.0f);
    emitter->emitTrigger(quake);
    ASSERT_EQ(view->shakes.size(), 1u);
    EXPECT_FLOAT_EQ(view->shakes[0].strength, 1.0f);
    EXPECT_FLOAT_EQ(view->shakes[0].frequency, 1.0f);
}

} // namespace
