/*
 * Checks how activator modules place a trigger for an entity in the server's sense manager and
 * withdraw it again. Both fixtures register an activator with a class, compile that class, and
 * only then make an entity one unit away from a recording receiver at the origin. One activator
 * serves all entities of its class, so each call names the entity it is for. The tests follow the
 * effect through the trigger, the begins and ends the receiver counted, and the entity's think
 * count, which has to return to its old value after switching off. The last test covers the
 * registered description and the events that drive activators.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/RefPtr.h"
#include "entity/Entity.h"
#include "entity/EntityClass.h"
#include "event/Event.h"
#include "io/ClassRegistry.h"
#include "logic/TriggerActivator.h"
#include "math/Vector.h"
#include "sense/SenseManager.h"
#include "sense/Trigger.h"
#include "store/Descriptions.h"
#include "support/DescribedMembers.h"
#include "support/FixedValue.h"
#include "support/GameFixture.h"
#include "support/RecordingNet.h"
#include "support/RegisteredEvent.h"
#include "support/SenseFixture.h"
#include "text/TextConvert.h"

using namespace QelGame;

namespace {

// An activator class with a trigger class of its own, and a receiver at the
// origin that senses every class.
struct TriggerActivatorTest : ::testing::Test, gametest::GameFixture {
    TriggerActivatorTest()
    {
        noise = senses()->createTriggerClass(nullptr);
        cls = makeClass(u"Beacons");
        activator = new TriggerActivator(cls);
        activator->setName(u"beacon");
        activator->setTriggerClass(noise);
        cls->registerModul(activator);
        cls->compile();
        beacon = placed(CVector3(1, 0, 0));
        listener = std::make_unique<sensetest::RecordingReceiver>(0, CVector3(0, 0, 0));
        senses()->addSenseReceiver(listener.get());
    }
    // The receiver goes first, while the base fixture's server and the sense manager it was added
    // to still exist.
    ~TriggerActivatorTest() override { listener.reset(); }
    QelGraph::SenseManager* senses() { return server->getSenseManager(); }
    entitytest::TestEntity* placed(const CVector3& at)
    {
        entitytest::TestEntity* e = makePlacedEntity(cls, at);
        e->create();
        // The entity is created before it enters the world. Entering is the moment at which an
        // activator with a condition may switch on, so entities placed later in a test take that
        // path as well.
        e->setEntityState(esWorld);
        return e;
    }

    QelGraph::TriggerClass* noise;
    EntityClass* cls;
    TriggerActivator* activator;
    entitytest::TestEntity* beacon;
    std::unique_ptr<sensetest::RecordingReceiver> listener;
};

TEST_F(TriggerActivatorTest, ActivateTwiceDeactivateOnceIsBalanced)
{
    const int thinksBefore = beacon->getThinkCount();
    activator->activate(beacon);
    // The second call must change nothing: one trigger, one begin and one think request. A second
    // request would be left over, because a single `deactivate` gives back only one.
    activator->activate(beacon);
    EXPECT_TRUE(activator->isActive(beacon));
    EXPECT_EQ(senses()->getTriggerCount(), 1);
    EXPECT_EQ(beacon->getThinkCount(), thinksBefore + 1);
    EXPECT_EQ(listener->begins, 1);
    QelGraph::Trigger* trigger = activator->getTrigger(beacon);
    ASSERT_NE(trigger, nullptr);
    EXPECT_EQ(trigger->getEntity(), beacon);
    // No strength source is set, so 1 is the default, and this kind of activator attaches no data.
    EXPECT_FLOAT_EQ(trigger->getStrength(), 1.0f);
    EXPECT_EQ(trigger->getData(), nullptr);

    activator->deactivate(beacon);
    // A repeated switch-off must not give back a request it does not hold, or the count below
    // would fall under `thinksBefore`.
    activator->deactivate(beacon);
    EXPECT_FALSE(activator->isActive(beacon));
    EXPECT_EQ(senses()->getTriggerCount(), 0);
    EXPECT_EQ(listener->ends, 1);
    EXPECT_EQ(beacon->getThinkCount(), thinksBefore);
}

TEST_F(TriggerActivatorTest, SwapSwitchesOnAndOff)
{
    gametest::FixedValue<float> strength(4.0f);
    activator->setStrength(&strength);
    activator->swap(beacon);
    ASSERT_TRUE(activator->isActive(beacon));
    EXPECT_FLOAT_EQ(activator->getTrigger(beacon)->getStrength(), 4.0f);
    activator->swap(beacon);
    EXPECT_FALSE(activator->isActive(beacon));
    // The beacon has no other reason to think in this test, so a full on and off ends at exactly
    // 0.
    EXPECT_EQ(beacon->getThinkCount(), 0);
}

TEST_F(TriggerActivatorTest, WorldEntryWithTheConditionAndLeaving)
{
    gametest::FixedValue<bool> condition(true);
    activator->setSwitchOnCondition(&condition);
    // Placed after the condition was set, unlike the beacon. The condition is asked when an entity
    // enters the world, and setting it later does not switch on those already there.
    entitytest::TestEntity* lamp = placed(CVector3(2, 0, 0));
    EXPECT_TRUE(activator->isActive(lamp)) << "switched on entering the world";
    EXPECT_FALSE(activator->isActive(beacon)) << "entered before the condition was set";

    lamp->setEntityState(esInventory);
    EXPECT_FALSE(activator->isActive(lamp)) << "a picked-up entity loses its trigger";
    EXPECT_EQ(lamp->getThinkCount(), 0);
    lamp->setEntityState(esWorld);
    EXPECT_TRUE(activator->isActive(lamp));

    // The trigger goes with the move to the inventory, and the return to the world asks the
    // condition again, which now says no.
    condition.value = false;
    lamp->setEntityState(esInventory);
    lamp->setEntityState(esWorld);
    EXPECT_FALSE(activator->isActive(lamp)) << "dropped again without the condition";
}

TEST_F(TriggerActivatorTest, TheTriggerFollowsOnTheNextTick)
{
    activator->activate(beacon);
    QelGraph::Trigger* trigger = activator->getTrigger(beacon);
    // Moves the world object directly, without telling the activator. The trigger therefore stays
    // at x = 1 until the server's think brings it up to date.
    netOf(beacon)->position = CVector3(5, 0, 3);
    EXPECT_FLOAT_EQ(trigger->getPosition().x, 1.0f);
    server->think(0.05);
    gametest::expectNear(trigger->getPosition(), CVector3(5, 0, 3));
}

TEST_F(TriggerActivatorTest, AnEntityThatGoesWhileOnWithdrawsItsTrigger)
{
    activator->activate(beacon);
    EXPECT_EQ(listener->begins, 1);
    // Gives up the fixture's references, so that leaving the world on the next line ends the
    // entity's life. `beacon` must not be used after that; only the receiver and the trigger count
    // are read.
    entities.clear();
    beacon->setEntityState(esNone); // the world's reference was the last
    EXPECT_EQ(listener->ends, 1);
    EXPECT_EQ(senses()->getTriggerCount(), 0);
}

// DefaultActivator: the class from its name, the data from its inputs.
struct DefaultActivatorTest : ::testing::Test, gametest::GameFixture {
    DefaultActivatorTest()
    {
        wolves = server->getSenseManager()->createTriggerClass(nullptr);
        // The name given here is what `setTriggerClassName` finds the class by. Without this step
        // the activator would have no class for "Wolves".
        server->registerTriggerClass(u"Wolves", wolves);
        cls = makeClass(u"Wolf");
        activator = new DefaultActivator(cls);
        cls->registerModul(activator);
        cls->compile();
        // The wolf is not moved into the world here, so nothing switches on by itself and the
        // tests call `activate` directly.
        wolf = makePlacedEntity(cls, CVector3(1, 0, 0));
        listener = std::make_unique<sensetest::RecordingReceiver>(0, CVector3(0, 0, 0));
        server->getSenseManager()->addSenseReceiver(listener.get());
    }
    ~DefaultActivatorTest() override { listener.reset(); }

    QelGraph::TriggerClass* wolves;
    EntityClass* cls;
    DefaultActivator* activator;
    entitytest::TestEntity* wolf;
    std::unique_ptr<sensetest::RecordingReceiver> listener;
};

TEST_F(DefaultActivatorTest, ANamedClassCarriesNameAndNumber)
{
    gametest::FixedValue<CQelString> name(CQelString(u"Akela"));
    gametest::FixedValue<int> tag(7);
    activator->setNameObject(&name);
    activator->setTagObject(&tag);
    activator->setTriggerClassName(u"Wolves");
    activator->activate(wolf);
    QelGraph::Trigger* trigger = activator->getTrigger(wolf);
    ASSERT_NE(trigger, nullptr);
    EXPECT_EQ(trigger->getTriggerClass(), wolves);
    // The data comes back as a base pointer. The cast checks that this activator attaches its own
    // kind, where the plain one leaves the data null.
    auto* data = dynamic_cast<DefaultUserData*>(trigger->getData());
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->getName(), CQelString(u"Akela"));
    EXPECT_EQ(data->getNumber(), 7);
    EXPECT_EQ(listener->begins, 1);
}

TEST_F(DefaultActivatorTest, WithoutAClassNameItIsSensedByNobody)
{
    // An empty name, the one-character string that is also the described default, and a name
    // nobody registered must all behave alike.
    for (const CQelString& name : {CQelString(), CQelString(char16_t(1)), CQelString(u"NoSuchClass")}) {
        activator->setTriggerClassName(name);
        activator->activate(wolf);
        QelGraph::Trigger* trigger = activator->getTrigger(wolf);
        // Activation still succeeds: a trigger exists and the entity thinks, only the trigger
        // class is missing. The data is attached as well, with an empty name and 0, because no
        // sources are set.
        ASSERT_NE(trigger, nullptr);
        EXPECT_EQ(trigger->getTriggerClass(), nullptr);
        auto* data = dynamic_cast<DefaultUserData*>(trigger->getData());
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->getName(), CQelString());
        EXPECT_EQ(data->getNumber(), 0);
        EXPECT_EQ(wolf->getThinkCount(), 1);
        activator->deactivate(wolf);
        // Every round has to end at 0, since the next one again expects exactly 1.
        EXPECT_EQ(wolf->getThinkCount(), 0);
    }
    EXPECT_EQ(listener->begins, 0);
    EXPECT_EQ(listener->created, 0) << "never even connected";
}

TEST(TriggerActivatorRegistration, DescriptionAndEvents)
{
    CClassRTTI* creator = CRTTIManager::getInstance()->findCreator(SCode(DefaultActivator::classNumber));
    ASSERT_NE(creator, nullptr);
    EXPECT_EQ(toUtf8(creator->getClassName()), "DefaultActivator");
    // Only the three members this class adds are listed. The strength, which the plain activator
    // has too, is not among them, and the description names that class as its parent.
    EXPECT_EQ(gametest::describedKeys(DefaultActivator::classNumber),
              (std::vector<std::string>{"TriggerClass", "NameObject", "TagObject"}));
    auto* desc = dynamic_cast<EntityModulDesc*>(gametest::describedClass(DefaultActivator::classNumber));
    ASSERT_NE(desc, nullptr);
    EXPECT_EQ(toUtf8(desc->getParent()), "TriggerActivator");
    EXPECT_EQ(toUtf8(desc->getCategory()), "AI");
    // The same one-character string as in the test above, so an activator left at this default
    // gets no trigger class.
    EXPECT_EQ(gametest::describedDefault(DefaultActivator::classNumber, "TriggerClass"), "\x01");
    EXPECT_EQ(gametest::describedDefault(DefaultActivator::classNumber, "NameObject"), "");
    EXPECT_EQ(gametest::describedDefault(DefaultActivator::classNumber, "TagObject"), "0");

    gametest::expectRegisteredEvent(2016, "Event_TriggerActivator_activate");
    gametest::expectRegisteredEvent(2017, "Event_TriggerActivator_deactivate");
    gametest::expectRegisteredEvent(2018, "Event_TriggerActivator_swap");

    // Accepted by every activator kind and by nothing else; a delivered
    // swap switches on.
    gametest::GameFixture world;
    EntityClass* cls = world.makeClass(u"Any");
    qel_refptr<EnemyActivator> enemy(new EnemyActivator(cls));
    cls->registerModul(enemy.get());
    cls->compile();
    // This module is never registered with the class. That does not matter, because the event
    // judges the module it is handed.
    qel_refptr<entitytest::CountingModul> plain(new entitytest::CountingModul(cls));
    entitytest::TestEntity* e = world.makeEntity(cls);
    // Made through the registry by name and number rather than directly, so the registered entry
    // itself is shown to produce a working event. The test owns the result.
    std::unique_ptr<Event> swap(gametest::registeredEvent("Event_TriggerActivator_swap", 2018));
    ASSERT_NE(swap, nullptr);
    EXPECT_FALSE(swap->isDirectCaller(e, plain.get()));
    EXPECT_TRUE(swap->isDirectCaller(e, enemy.get()));
    // The activator is off at this point, so one swap has to turn it on.
    swap->sendToModul(e, e, enemy.get());
    EXPECT_TRUE(enemy->isActive(e));
    EXPECT_EQ(enemy->getTrigger(e)->getData(), nullptr);
}

} // namespace
