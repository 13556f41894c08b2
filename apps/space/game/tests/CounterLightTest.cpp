// The counter and the light module with their events.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "core/RefPtr.h"
#include "effect/LightEvents.h"
#include "effect/LightModul.h"
#include "entity/Entity.h"
#include "event/Event.h"
#include "event/EventSource.h"
#include "logic/Counter.h"
#include "logic/CounterEvents.h"
#include "math/Vector.h"
#include "modul/Value.h"
#include "server/ServerCore.h"
#include "support/FiringLog.h"
#include "support/FixedValue.h"
#include "support/GameFixture.h"
#include "support/RecordingNet.h"
#include "support/RegisteredEvent.h"

using namespace QelGame;
using gametest::FixedValue;

namespace {

// One class with a single counter module, shared by the entities of a test. The value belongs to
// the entity, which is why each counter call takes one.
struct CounterTest : ::testing::Test, gametest::GameFixture {
    // The module is named and registered before the class is compiled, and entities are made only
    // after that, because compiling lays out the room that they need for the module's value.
    CounterTest()
    {
        cls = makeClass(u"CounterClass");
        counter = new Counter(cls);
        counter->setName(u"c");
        cls->registerModul(counter);
        cls->compile();
        log.watch(counter->getZeroOutput(), counter, "zero");
    }
    // A new entity, set up as the server sets one up.
    entitytest::TestEntity* fresh()
    {
        entitytest::TestEntity* e = makeEntity(cls);
        // The two steps are called in this order, as for the restored entity further down.
        // Afterwards the counter holds its start value.
        e->create();
        e->aftercreate();
        return e;
    }
    // Firings since the log was last cleared.
    size_t fired() const { return log.firings.size(); }

    EntityClass* cls;
    Counter* counter;
    gametest::FiringLog log;
};

TEST_F(CounterTest, ANewCounterStartsAtTenAndFiresOnTheTenthDec)
{
    entitytest::TestEntity* e = fresh();
    EXPECT_EQ(counter->getValue(e), 10);
    // Nine steps lead from 10 to 1 without firing, and the tenth reaches 0. The step after it goes
    // on to -1 and must stay silent, so the counter neither stops at zero nor fires below it.
    for (int i = 1; i <= 9; ++i)
        counter->dec(e);
    EXPECT_EQ(fired(), 0u);
    counter->dec(e);
    ASSERT_EQ(fired(), 1u);
    EXPECT_EQ(log.firings[0].entity, e);
    counter->dec(e);
    EXPECT_EQ(counter->getValue(e), -1);
    EXPECT_EQ(fired(), 1u);
}

TEST_F(CounterTest, OnlyReachingZeroFiresAndTheLimitsWrapRound)
{
    struct Row {
        int start;
        bool inc;
        int after;
        bool fires;
    };
    // Zero fires when reached from either side, by inc from -1 or by dec from 1, but not when it
    // is left. At the ends of the int range the value wraps, which plain signed arithmetic in C++
    // does not promise.
    const Row rows[] = {
        {-1, true, 0, true},          {1, false, 0, true},         {0, true, 1, false},
        {0, false, -1, false},        {1, true, 2, false},         {-1, false, -2, false},
        {INT_MAX, true, INT_MIN, false}, {INT_MIN, false, INT_MAX, false},
    };
    entitytest::TestEntity* e = fresh();
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.start) + (row.inc ? " inc" : " dec"));
        // Cleared before setValue(), so a firing caused by merely setting the start value would be
        // counted too. The rows that start at 0 therefore also show that setting zero is silent.
        log.firings.clear();
        counter->setValue(e, row.start);
        if (row.inc)
            counter->inc(e);
        else
            counter->dec(e);
        EXPECT_EQ(counter->getValue(e), row.after);
        EXPECT_EQ(fired(), row.fires ? 1u : 0u);
    }
}

TEST_F(CounterTest, ResetTakesItsSourceFiresNothingAndSkipsRestoredEntities)
{
    FixedValue<int> initial(0);
    // The source replaces the default of 10 and must be in place before the entity is created,
    // since creation already reads it.
    counter->resetSource = &initial;
    entitytest::TestEntity* e = fresh();
    EXPECT_EQ(counter->getValue(e), 0);
    initial.value = 3;
    counter->reset(e);
    EXPECT_EQ(counter->getValue(e), 3);
    // Covers both the creation with 0 and the reset to 3: a start value of zero does not count as
    // reaching zero.
    EXPECT_EQ(fired(), 0u);

    entitytest::TestEntity* restored = makeEntity(cls);
    counter->setValue(restored, 3);
    initial.value = 7;
    // The value 3 is set first and the entity then marked as loaded before create(), as for one
    // read from a save. Creation must keep the 3 and ignore the source's 7.
    restored->setLoaded(true);
    restored->create();
    restored->aftercreate();
    EXPECT_EQ(counter->getValue(restored), 3);
}

TEST_F(CounterTest, TheEventsCallTheCounter)
{
    gametest::expectRegisteredEvent(2019, "Event_Counter_inc");
    gametest::expectRegisteredEvent(2020, "Event_Counter_dec");
    gametest::expectRegisteredEvent(2021, "Event_Counter_reset");
    entitytest::TestEntity* e = fresh();
    qel_refptr<Event> dec(new Event_Counter_dec());
    qel_refptr<Event> inc(new Event_Counter_inc());
    qel_refptr<Event> reset(new Event_Counter_reset());
    // The events act on the same entity as direct calls would: 10 - 1 - 1 + 1 = 9, and reset
    // brings back 10.
    dec->directCall(e, e, counter);
    dec->directCall(e, e, counter);
    inc->directCall(e, e, counter);
    EXPECT_EQ(counter->getValue(e), 9);
    reset->directCall(e, e, counter);
    EXPECT_EQ(counter->getValue(e), 10);
    // Without a module there is nothing to call, so a null one is refused.
    EXPECT_FALSE(inc->isDirectCaller(e, nullptr));
    EXPECT_EQ(qel_refptr<Event_Counter_incCreator>(new Event_Counter_incCreator())->getParamCount(), 0);
}

// Here the class is compiled in lamp() and not in the constructor, so a test can attach its
// sources to the module first.
struct LightTest : ::testing::Test, gametest::GameFixture {
    LightTest()
    {
        cls = makeClass(u"Lamp");
        light = new LightModul(cls);
        light->setName(u"bodylightmodul");
        cls->registerModul(light);
    }
    entitytest::TestEntity* lamp()
    {
        cls->compile();
        entitytest::TestEntity* e = makePlacedEntity(cls, CVector3(4, 5, 6));
        e->create();
        return e;
    }
    // The list keeps the lights already destroyed, so its size is the number ever made, and
    // destroys on each entry tells how often it was given back.
    std::vector<qel_refptr<entitytest::RecordingNetLight>>& lights() { return net->lights; }
    using Calls = std::vector<std::string>;

    EntityClass* cls;
    LightModul* light;
};

// The parameters of a light without sources, in the order they are pushed.
const std::vector<std::string> kDefaultParameters = {
    "position 0 0 0",      "ambient 0.1 0.1 0.1 1", "appearance ",          "appearancestep 0.2",
    "diffuse 0.8 0.8 0.8 1", "maxdistance 4",       "factor 1",             "attenuation 0 0 0.1",
    "spotdirection 0 0 1", "spotexponent 1",        "spotcutoff 180",       "specular 0.8 0.8 0.8 1",
    "randomstart true"};

TEST_F(LightTest, ALightWithoutSourcesHasTheDefaultsInOrder)
{
    entitytest::TestEntity* e = lamp();
    e->setEntityState(esWorld);
    ASSERT_EQ(lights().size(), 1u);
    entitytest::RecordingNetLight* made = lights()[0].get();
    // The entity stands at (4, 5, 6) but the light is at zero, so its position is an offset from
    // the parent object.
    EXPECT_EQ(made->position, CVector3(0, 0, 0));
    Calls expected = kDefaultParameters;
    // Creation pushes the parameters first and then these three calls, which an update of an
    // existing light does not repeat.
    expected.insert(expected.end(), {"parent", "lightgroup true", "shadow false"});
    EXPECT_EQ(made->calls, expected);
    EXPECT_EQ(made->parent, e->getEntity());
    EXPECT_TRUE(light->hasLight(e));
    EXPECT_EQ(light->getLightHandle(e), made);
}

TEST_F(LightTest, UpdateLightCreatesOnceRefreshesAndDestroysWhenInactive)
{
    FixedValue<bool> active(true);
    light->setActiveSource(&active);
    entitytest::TestEntity* e = lamp();
    light->updateLight(e);
    light->updateLight(e);
    ASSERT_EQ(lights().size(), 1u);
    entitytest::RecordingNetLight* made = lights()[0].get();
    // The first update creates the light with 13 parameters and 3 closing calls, the second pushes
    // the 13 parameters alone: 2 * 13 + 3 = 29.
    EXPECT_EQ(made->calls.size(), 2 * kDefaultParameters.size() + 3);
    EXPECT_EQ(made->calls.back(), "randomstart true");

    active.value = false;
    light->updateLight(e);
    // The second inactive update finds no light any more, so destroys stays at 1.
    light->updateLight(e);
    EXPECT_EQ(made->destroys, 1);
    EXPECT_FALSE(light->hasLight(e));
    // Leaving the world and going find no light left.
    e->setEntityState(esWorld);
    e->setEntityState(esInventory);
    entities.clear();
    // Entering the world while inactive made no new light, and leaving it did not destroy the old
    // one a second time.
    EXPECT_EQ(lights().size(), 1u);
    EXPECT_EQ(made->destroys, 1);
}

TEST_F(LightTest, AnInactiveEntityEntersTheWorldWithoutLightUntilUpdated)
{
    FixedValue<bool> active(false);
    light->setActiveSource(&active);
    entitytest::TestEntity* e = lamp();
    e->setEntityState(esWorld);
    EXPECT_TRUE(lights().empty());
    // Entering the world checked the source once. The light appears only when the event asks for
    // an update after the change.
    active.value = true;
    qel_refptr<Event> update(new Event_LightModul_updateLight());
    update->directCall(e, e, light);
    ASSERT_EQ(lights().size(), 1u);
    gametest::expectRegisteredEvent(3760, "Event_LightModul_updateLight");
}

TEST_F(LightTest, EveryLightIsDestroyedExactlyOnce)
{
    entitytest::TestEntity* leaves = lamp();
    entitytest::TestEntity* goes = lamp();
    leaves->setEntityState(esWorld);
    goes->setEntityState(esWorld);
    // Lights are listed in the order the entities entered the world: 0 belongs to leaves, 1 to
    // goes.
    ASSERT_EQ(lights().size(), 2u);
    leaves->setEntityState(esInventory);
    EXPECT_EQ(lights()[0]->destroys, 1);
    // An entity that goes from the world takes its light along.
    entities.clear();
    goes->setEntityState(esNone);
    EXPECT_EQ(lights()[0]->destroys, 1);
    EXPECT_EQ(lights()[1]->destroys, 1);
}

TEST_F(LightTest, SourcesFeedTheLightAndChooseHowItIsAttached)
{
    FixedValue<CVector3> at(CVector3(0, 1.5f, 0));
    FixedValue<CVector4> colour(CVector4(1, 0.5f, 0, 1));
    FixedValue<float> cutoff(45);
    FixedValue<float> exponent(16);
    FixedValue<bool> yes(true);
    FixedValue<CQelString> flicker(CQelString(u"mmamma"));
    light->setPositionSource(&at);
    light->setDiffuseSource(&colour);
    light->setSpotCutoffSource(&cutoff);
    light->setSpotExponentSource(&exponent);
    // Following the transform changes the attaching call from "parent" to "parentfollow". The same
    // source also turns the shadow on.
    light->setFollowTransformSource(&yes);
    light->setShadowSource(&yes);
    light->setAppearanceSource(&flicker);
    entitytest::TestEntity* e = lamp();
    e->setEntityState(esWorld);
    ASSERT_EQ(lights().size(), 1u);
    entitytest::RecordingNetLight* made = lights()[0].get();
    EXPECT_EQ(made->position, CVector3(0, 1.5f, 0));
    // Specular has no source here and takes the diffuse colour, 1 0.5 0 1, just as both are 0.8 in
    // the defaults. Parameters without a source keep their default and their place in the order.
    EXPECT_EQ(made->calls, (Calls{"position 0 1.5 0", "ambient 0.1 0.1 0.1 1", "appearance mmamma",
                                  "appearancestep 0.2", "diffuse 1 0.5 0 1", "maxdistance 4", "factor 1",
                                  "attenuation 0 0 0.1", "spotdirection 0 0 1", "spotexponent 16", "spotcutoff 45",
                                  "specular 1 0.5 0 1", "randomstart true", "parentfollow", "lightgroup true",
                                  "shadow true"}));
    EXPECT_EQ(light->getSpotCutoffSource(), &cutoff);
    EXPECT_EQ(light->getSpotCutoffValue(e), 45.0f);

    // Without a world object the light stays where it was made.
    entitytest::TestEntity* loose = makeEntity(cls);
    // This entity was made without being placed and createLight() is called directly, so there is
    // no object to attach to. The parent stays null, but the remaining calls are still made.
    light->createLight(loose);
    ASSERT_EQ(lights().size(), 2u);
    EXPECT_EQ(lights()[1]->parent, nullptr);
    EXPECT_EQ(lights()[1]->calls.back(), "shadow true");
}

TEST_F(LightTest, AnEntityThatCannotKeepALightGetsNone)
{
    // A module the class never laid out: the entity has no room for its
    // handle.
    entitytest::TestEntity* early = lamp();
    qel_refptr<LightModul> late(new LightModul(cls));
    late->updateLight(early);
    // The entity's own module made no light, as the lamp did not enter the world. The one listed
    // comes from the late module: it was created, could not be stored and was destroyed at once.
    ASSERT_EQ(lights().size(), 1u);
    EXPECT_EQ(lights()[0]->destroys, 1);
    EXPECT_FALSE(late->hasLight(early));
}

} // namespace
