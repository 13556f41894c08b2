/*
 * Tests three small parts of the game code on entities built in memory: an inventory goal that
 * counts stored items, a damage sensor that passes thinking on to its child modules, and AI record
 * classes held through their base types. The fixture joins the gtest base with the shared
 * inventory world, so tests make their own entity classes and spawn from them.
 */
#include <gtest/gtest.h>

#include "ai/AIRecords.h"
#include "core/RefPtr.h"
#include "entity/EntityInstance.h"
#include "entity/GameEntity.h"
#include "inventory/ComplexInventoryModul.h"
#include "inventory/GoalObjects.h"
#include "sense/DamageSensor.h"
#include "support/EntityFixture.h"
#include "support/InventoryWorld.h"
#include "text/TextConvert.h"

using namespace QelGame;

namespace {

struct GoalObjectsTest : ::testing::Test, gametest::InventoryWorld {};

TEST_F(GoalObjectsTest, AGoalCountsTheStoredItemsWithoutThoseInUse)
{
    GameEntity* players = makeCarrierClass(u"Player", [](EntityClass* cls) { return new ComplexInventoryModul(cls); });
    GameEntity* logs = makeItemClass(u"Log", 1.0f);
    EntityInstance* player = spawn(players);
    InventoryModul* inventory = players->getInventory();
    qel_refptr<CNaturalBlockGoal> goal(new CNaturalBlockGoal(player, logs, 3));
    EXPECT_EQ(goal->getEntityClass(), logs);
    EXPECT_EQ(goal->getCount(), 3);
    EXPECT_TRUE(goal->getGoalText().isEmpty());
    for (int i = 0; i < 3; ++i)
        inventory->addItem(player, spawn(logs));
    EXPECT_TRUE(goal->isReached());
    // With one of three logs taken out for use, the count that includes used items stays at 3. The
    // goal asks for 3 stored ones and finds 2, so it is no longer reached.
    qel_refptr<Entity> held = inventory->extractItemOfClassForUse(player, logs);
    EXPECT_EQ(inventory->getItemCount(player, logs, true), 3);
    EXPECT_FALSE(goal->isReached());
    // Without an inventory nothing is reached.
    EXPECT_FALSE(CPlantBlockGoal(spawn(logs), logs, 0).isReached());
}

TEST_F(GoalObjectsTest, ADamageSensorLetsItsChildrenThinkOnlyInTheWorld)
{
    EntityClass* cls = makeClass(u"Barrel");
    auto* sensor = new DamageSensor(cls);
    auto* child = new entitytest::CountingModul(cls, true);
    sensor->registerModul(child);
    cls->registerModul(sensor);
    cls->compile();
    EXPECT_EQ(toUtf8(sensor->getClassName()), "DamageSensor");
    EXPECT_TRUE(sensor->needThink());
    entitytest::TestEntity* barrel = makeEntity(cls);
    barrel->setEntityState(esInventory);
    // Both calls are identical; the entity's state alone decides whether the sensor hands the
    // think on to its child.
    sensor->think(barrel, 0.1);
    EXPECT_EQ(child->thinks, 0);
    barrel->setEntityState(esWorld);
    sensor->think(barrel, 0.1);
    EXPECT_EQ(child->thinks, 1);
}

TEST_F(GoalObjectsTest, AnimationRecordsKeepTheirValue)
{
    qel_refptr<CAIBaseAnimation> animation(new CAIDefaultAnimation(7));
    EXPECT_EQ(animation->getValue(), 7);
    qel_refptr<CAIBaseAI> ai(new CAIDefaultMonster());
    EXPECT_NE(dynamic_cast<CAIDefaultMonster*>(ai.get()), nullptr);
}

} // namespace
