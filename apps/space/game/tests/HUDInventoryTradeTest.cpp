/*
 * Checks how items travel between the inventories shown by the two HUDs mine and other. A move
 * takes from the inventory its own HUD shows and puts into the one its partner shows; without a
 * usable foreign entity a HUD shows the player's own bag. The tests set up both sides, call a move
 * and compare the amounts on each side, so that lost or doubled items are noticed. Limits
 * registered for a class control how much room the receiving side has.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "entity/EntityInstance.h"
#include "entity/GameEntity.h"
#include "hud/HUDInventory.h"
#include "hud/HUDInventoryEvents.h"
#include "inventory/ComplexInventoryModul.h"
#include "inventory/InventoryData.h"
#include "item/ItemModul.h"
#include "item/ItemVisibility.h"
#include "support/HUDInventoryWorld.h"
#include "text/TextConvert.h"

namespace {

using namespace QelGame;
using gametest::HUDInventoryWorld;

// Counts additions by class to an inventory: how many calls, how many
// items in all.
class CountingInventory : public ComplexInventoryModul {
public:
    using ComplexInventoryModul::ComplexInventoryModul;
    // Counts the call and then lets the base class do the real work, so the amounts stay correct.
    // Items that arrive by another path leave the counter alone.
    void addItems(Entity* owner, EntityClass* itemClass, int count, bool announce = false) override
    {
        ++additions;
        ComplexInventoryModul::addItems(owner, itemClass, count, announce);
    }
    int additions = 0;
};

struct TradeTest : ::testing::Test, HUDInventoryWorld {
    TradeTest()
    {
        dust = makeGoods(u"Dust", true, ItemModul::icNormal64);
        pebbles = makeGoods(u"Pebble", true);
        lamps = makeGoods(u"Lamp", false);
        relics = makeGoods(u"Relic", false);
        relics->getItemModul()->addItemVisibility(new ItemNoTrade());
        // Player and chest are spawned here, but the trade is not open yet: a test has to call
        // openChest() or set foreign entities itself.
        e = spawnPlayer();
        chest = spawn(chests);
    }
    // The player trades with the chest: "otherinventory" shows it.
    void openChest() { other->setForeignEntity(e, chest); }
    int inChest(EntityClass* cls) { return held(chest, cls); }
    int inBag(EntityClass* cls) { return held(e, cls); }
    // Adds one existing entity instead of an amount of a class, and returns it so that a test can
    // follow that very item.
    EntityInstance* putInChest(GameEntity* cls)
    {
        EntityInstance* item = spawnItem(cls);
        chestInventory()->addItemFromWorld(chest, item);
        return item;
    }

    GameEntity* dust;
    GameEntity* pebbles;
    GameEntity* lamps;
    GameEntity* relics;
    EntityInstance* e;
    EntityInstance* chest;
};

TEST_F(TradeTest, TheShownInventoryIsTheForeignEntitysWhileItIsThere)
{
    EXPECT_EQ(other->getInventoryData(e).owner, e);
    EXPECT_EQ(other->getInventoryData(e).modul, bag);
    openChest();
    EXPECT_EQ(other->getInventoryData(e).owner, chest);
    EXPECT_EQ(other->getInventoryData(e).modul, chestInventory());
    EXPECT_EQ(mine->getInventoryData(e).owner, e);
    other->resetForeignEntity(e);
    EXPECT_EQ(other->getInventoryData(e).owner, e);

    // A destroyed chest, or one out of the world with no holder, is none,
    // though the reference still keeps it.
    openChest();
    chest->setEntityState(esNone);
    // The reference is kept while the chest is out of the world: putting it back below makes other
    // show it again without a new setForeignEntity().
    EXPECT_EQ(other->getInventoryData(e).owner, e);
    EXPECT_EQ(other->getForeignEntity(e), nullptr);
    chest->setEntityState(esWorld);
    EXPECT_EQ(other->getInventoryData(e).owner, chest);
    chest->setDeleteMe();
    EXPECT_EQ(other->getInventoryData(e).owner, e);
}

// Guards against a move from the bag into itself, which could lose or double the five pebbles.
TEST_F(TradeTest, NothingIsMovedIntoAChestThatIsGone)
{
    bag->addItems(e, pebbles, 5);
    openChest();
    chest->setDeleteMe();
    // Both sides now show the player's own bag: nothing moves anywhere.
    mine->moveClassToOther(e, pebbles, 5);
    mine->moveAllToOther(e);
    EXPECT_EQ(inBag(pebbles), 5);
    EXPECT_EQ(inChest(pebbles), 0);
}

TEST_F(TradeTest, MovingAllTakesStacksWholeAndSinglesWhileThereIsRoom)
{
    // The player's side takes 2 lamps; the chest's 30 pebbles arrive in
    // one addition.
    GameEntity* carriers = makeCarrierClass(u"Cart", [](EntityClass* cls) { return new CountingInventory(cls); });
    // The cast holds because the factory just above creates a CountingInventory for this class.
    auto* cart = static_cast<CountingInventory*>(carriers->getInventory());
    EntityInstance* wagon = spawn(carriers);
    cart->registerEntityClassLimit(lamps, 2);
    mine->setForeignEntity(e, wagon);
    other->setForeignEntity(e, chest);
    chestInventory()->addItems(chest, pebbles, 30);
    for (int i = 0; i < 3; ++i)
        putInChest(lamps);
    EntityInstance* relic = putInChest(relics);

    other->moveAllToOther(e);
    EXPECT_EQ(held(wagon, pebbles), 30);
    // The two lamps arrived as well, yet the counter stays at 1: single items are not moved by an
    // addition by class.
    EXPECT_EQ(cart->additions, 1);
    EXPECT_EQ(chestInventory()->getInventoryData(chest)->getItemByEntityClass(pebbles), nullptr);
    EXPECT_EQ(held(wagon, lamps), 2);
    EXPECT_EQ(inChest(lamps), 1);
    // An item that may not be traded stays.
    EXPECT_EQ(held(wagon, relics), 0);
    EXPECT_EQ(relic->getInventoryParent(), chest);
}

// The cases build on each other, since neither side is cleared between them. Limits of 12 pebbles
// and 2 lamps set the free places in the chest.
TEST_F(TradeTest, MovingAClassTakesTheLeastOfCountHeldAndFreePlaces)
{
    openChest();
    chestInventory()->registerEntityClassLimit(pebbles, 12);
    chestInventory()->registerEntityClassLimit(lamps, 2);
    bag->addItems(e, pebbles, 20);
    for (int i = 0; i < 3; ++i)
        giveItem(e, lamps);
    struct Case {
        GameEntity* cls;
        int count;
        int bagAfter, chestAfter;
    };
    // Counts of 0 and -5 move nothing. Asking for 50 moves min(50, 20, 12) = 12 and leaves 8; the
    // same request again finds no free place. For lamps it is min(5, 3, 2) = 2.
    for (const Case& c : {Case{pebbles, 0, 20, 0}, Case{pebbles, -5, 20, 0}, Case{pebbles, 50, 8, 12},
                          Case{pebbles, 50, 8, 12}, Case{lamps, 5, 1, 2}}) {
        SCOPED_TRACE(toUtf8(c.cls->getEntityName()) + " " + std::to_string(c.count));
        mine->moveClassToOther(e, c.cls, c.count);
        EXPECT_EQ(inBag(c.cls), c.bagAfter);
        EXPECT_EQ(inChest(c.cls), c.chestAfter);
    }
    // A null class must simply return; there is nothing to check afterwards.
    mine->moveClassToOther(e, nullptr, 5);
}

TEST_F(TradeTest, MovingByNameNeedsAClassOfTheServer)
{
    openChest();
    bag->addItems(e, pebbles, 20);
    // Neither an empty name nor an unknown one finds a class, so the chest stays empty until the
    // real name is used.
    mine->moveToOtherString(e, CQelString(), 5);
    mine->moveToOtherString(e, CQelString(u"Boulder"), 5);
    EXPECT_EQ(inChest(pebbles), 0);
    mine->moveToOtherString(e, CQelString(u"Pebble"), 5);
    EXPECT_EQ(inChest(pebbles), 5);
    EXPECT_EQ(inBag(pebbles), 15);
}

TEST_F(TradeTest, MovingTheSelectionMovesExactlyTheSelectedSingleItem)
{
    openChest();
    giveItem(e, lamps);
    EntityInstance* second = giveItem(e, lamps);
    select(mine, e, lamps, 1);
    // The amount 7 has no effect on a single item: the selected lamp moves and the other one
    // stays.
    mine->moveSelectedToOther(e, 7);
    EXPECT_EQ(second->getInventoryParent(), chest);
    EXPECT_EQ(inBag(lamps), 1);
    EXPECT_EQ(inChest(lamps), 1);
    // No room on the other side: nothing.
    chestInventory()->registerEntityClassLimit(lamps, 1);
    select(mine, e, lamps, 0);
    mine->moveSelectedToOther(e, 1);
    EXPECT_EQ(inBag(lamps), 1);
}

// Type 0 takes one small step (64 or 1), type 1 a large one (640 or 10), type 3 half of the
// amount, and types 2 and 7 everything. No case moves more than is held: 30 dust with type 0 give
// 30. Halves round down, so 5 pebbles give 2 and a single one gives 0.
TEST_F(TradeTest, TheIntelligentMoveTakesTheTypesAmount)
{
    openChest();
    struct Case {
        GameEntity* cls;
        int held;
        int type;
        int moved;
    };
    for (const Case& c : {Case{dust, 200, 0, 64}, Case{dust, 200, 1, 200}, Case{dust, 2000, 1, 640},
                          Case{dust, 200, 3, 100}, Case{dust, 200, 2, 200}, Case{dust, 30, 0, 30},
                          Case{pebbles, 5, 0, 1}, Case{pebbles, 5, 1, 5}, Case{pebbles, 25, 1, 10},
                          Case{pebbles, 5, 3, 2}, Case{pebbles, 1, 3, 0}, Case{pebbles, 5, 7, 5}}) {
        SCOPED_TRACE(toUtf8(c.cls->getEntityName()) + " " + std::to_string(c.held) + " type " +
                     std::to_string(c.type));
        // Both sides are emptied for each case, as otherwise the amounts of earlier cases would
        // add up.
        bag->clearInventory(e);
        chestInventory()->clearInventory(chest);
        bag->addItems(e, c.cls, c.held);
        select(mine, e, c.cls);
        mine->moveIntelligentSelectedToOther(e, c.type);
        EXPECT_EQ(inChest(c.cls), c.moved);
        EXPECT_EQ(inBag(c.cls), c.held - c.moved);
    }
}

TEST_F(TradeTest, AMoveOnTheForeignSideTakesFromTheForeignEntity)
{
    openChest();
    chestInventory()->addItems(chest, pebbles, 9);
    // The player selects in the chest's list and takes from it.
    select(other, e, pebbles);
    ASSERT_NE(other->getEventItem(e), nullptr);
    other->moveSelectedToOther(e, 4);
    EXPECT_EQ(inChest(pebbles), 5);
    EXPECT_EQ(inBag(pebbles), 4);
    other->moveIntelligentSelectedToOther(e, 2);
    EXPECT_EQ(inChest(pebbles), 0);
    EXPECT_EQ(inBag(pebbles), 9);
}

// Calls the events directly on the HUD and adds up in the chest: 3 by name, 10 more with the
// default type, 1 more with the default count, and then the remaining 6 to reach 20.
TEST_F(TradeTest, EventsReachTheMovesWithTheirParameters)
{
    openChest();
    bag->addItems(e, pebbles, 20);
    Event_HUDInventory_moveToOtherString byName;
    byName.name = CQelString(u"Pebble");
    byName.amount = 3;
    byName.directCall(e, nullptr, mine);
    EXPECT_EQ(inChest(pebbles), 3);
    select(mine, e, pebbles);
    Event_HUDInventory_moveIntelligentSelectedToOther().directCall(e, nullptr, mine); // type 1: ten
    EXPECT_EQ(inChest(pebbles), 13);
    Event_HUDInventory_moveSelectedToOther().directCall(e, nullptr, mine); // count 1
    EXPECT_EQ(inChest(pebbles), 14);
    Event_HUDInventory_moveAllToOther().directCall(e, nullptr, mine);
    EXPECT_EQ(inChest(pebbles), 20);
    Event_HUDInventory_resetForeignEntity().directCall(e, nullptr, other);
    EXPECT_EQ(other->getInventoryData(e).owner, e);
}

} // namespace
