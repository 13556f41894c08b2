/*
 * Tests the branching modul: a trigger asks the condition for the entity and fires either the true
 * or the false output, which the log records by name. The trigger comes in directly or through an
 * event created for a connected modul.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/RefPtr.h"
#include "entity/EntityInstance.h"
#include "entity/GameEntity.h"
#include "event/EventSource.h"
#include "support/FiringLog.h"
#include "support/FixedValue.h"
#include "support/GameFixture.h"
#include "value/IfModul.h"
#include "value/IfModulEvents.h"
#include "value/ScalarValues.h"

using namespace QelGame;

namespace {

// As the first base of IfWorld this is built before GameFixture and destroyed after it, so the log
// outlives the fixture. As a member of IfWorld it would be destroyed first.
struct IfLogHolder {
    gametest::FiringLog log;
};

// A class with one IfModul whose outputs are logged as "true" and "false".
struct IfWorld : IfLogHolder, gametest::GameFixture {
    IfWorld()
    {
        cls = makeGameClass(u"Branches");
        branch = new IfModul(cls);
        branch->setName(u"if");
        cls->registerModul(branch);
        log.watch(branch->getTrueEvent(), branch, "true");
        log.watch(branch->getFalseEvent(), branch, "false");
        entity = spawnInWorld(cls);
    }
    GameEntity* cls = nullptr;
    IfModul* branch = nullptr;
    EntityInstance* entity = nullptr;
};

TEST(IfModul, FiresTheOutputTheConditionNames)
{
    IfWorld world;
    // No condition has been set yet, and that counts as true.
    world.branch->trigger(world.entity);
    world.branch->trigger(world.entity);
    EXPECT_EQ(world.log.names(), (std::vector<std::string>{"true", "true"}));

    gametest::ValueByEntity<bool> condition(false);
    world.branch->setCondition(&condition);
    world.log.firings.clear();
    world.branch->trigger(world.entity);
    world.branch->trigger(world.entity);
    EXPECT_EQ(world.log.names(), (std::vector<std::string>{"false", "false"}));
    // Two triggers, two questions: the answer is not kept from one trigger to the next.
    EXPECT_EQ(condition.asks, 2);

    // Changes the answer for this entity alone; others would still get the default of false.
    condition.values[world.entity] = true;
    world.log.firings.clear();
    world.branch->trigger(world.entity);
    EXPECT_EQ(world.log.names(), (std::vector<std::string>{"true"}));
    EXPECT_EQ(world.log.firings[0].entity, world.entity);
}

// Another module's output connected to the method "trigger" reaches the
// IfModul through the event it creates; the event calls no other module.
TEST(IfModul, TheTriggerEventCallsOnlyAnIfModul)
{
    IfWorld world;
    auto* sender = new EventSource(world.cls, nullptr);
    qel_refptr<EventSource> holdSender(sender);
    sender->addEventToModul(world.branch, new Event_IfModul_triggerCreator(), 0, 0);
    sender->sendEvents(world.entity);
    EXPECT_EQ(world.log.names(), (std::vector<std::string>{"true"}));

    qel_refptr<Event> event(Event_IfModul_triggerCreator().createEvent(world.entity));
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->getEventID(), 16542);
    const uint8_t zero[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_TRUE(event->GetTypeCode() == SCode(16542, 0x1000, 0x1000, zero));
    qel_refptr<AddFloatModul> other(new AddFloatModul(world.cls));
    EXPECT_TRUE(event->isDirectCaller(world.entity, world.branch));
    EXPECT_FALSE(event->isDirectCaller(world.entity, other.get()));
    EXPECT_FALSE(event->isDirectCaller(world.entity, nullptr));
    // The wrong kind of modul is ignored, so the log still holds the one firing from sendEvents.
    event->directCall(world.entity, world.entity, other.get());
    EXPECT_EQ(world.log.names().size(), 1u);
    EXPECT_EQ(Event_IfModul_triggerCreator().getParamCount(), 0);
}

} // namespace
