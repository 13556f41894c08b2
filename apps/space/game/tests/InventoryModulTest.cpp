/*
 * Exercises InventoryModul against an inventory that keeps its items in a plain per-owner list.
 * The fixture gives a holder class that inventory and an apple class an item module, then places
 * one owner, and the tests move apples between storage, use, world and other holders. The pickup
 * and drop outputs of the apple module go into one log, whose first parameter shows the parent an
 * item had at the moment of firing; that is how the tests check the order of parent and state
 * changes. The last test runs the base class by itself, to separate what it does from what the
 * list adds.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/LogCapture.h"
#include "core/RefPtr.h"
#include "entity/ClassSystem.h"
#include "entity/Entity.h"
#include "entity/EntityInstance.h"
#include "entity/GameEntity.h"
#include "hud/HUDInventoryList.h"
#include "inventory/InventoryModul.h"
#include "item/ItemModul.h"
#include "support/FiringLog.h"
#include "support/GameFixture.h"
#include "support/ListInventory.h"
#include "text/TextConvert.h"

using namespace QelGame;

namespace {

// Matched as part of a logged line by countContaining, so it has to agree letter for letter with
// the text moveItemTo logs, or the count in the move test drops to 0.
const char* const kMoveWarning =
    "Warnung: InventoryModul::moveItemTo ist zu langsam, kann bei GroupAble Items optimiert werden";

// Records the announcements instead of passing them on to HUDInventoryList, so a test can tell one
// call for three items from three calls for one.
class RecordingHUDList : public HUDInventoryList {
public:
    explicit RecordingHUDList(EntityClass* owner) : HUDInventoryList(owner, nullptr) {}
    void addItem(Entity* owner, const CQelString& className, int count) override
    {
        // The name is stored as UTF-8 so that it compares with a plain literal; the owner is a
        // bare pointer that is compared and not kept alive.
        calls.push_back({owner, toUtf8(className), count});
    }
    struct Call {
        Entity* owner;
        std::string name;
        int count;
    };
    std::vector<Call> calls;
};

struct InventoryTest : ::testing::Test, gametest::GameFixture {
    InventoryTest()
    {
        // Has to exist before makeHolderClass, which stores the pointer in the class and in the
        // list the destructor walks.
        inventory = new gametest::ListInventory(nullptr);
        holders = makeHolderClass(u"Holders", inventory.get());
        apples = makeGameClass(u"Apple");
        appleModul = new ItemModul(apples);
        apples->setItemModul(appleModul.get());
        // A position away from the origin, so the drop test can tell a copied owner position from
        // the (0, 0, 0) its net entity starts with.
        owner = makePlacedEntity(holders, CVector3(4, 5, 6));
        firings.watch(appleModul->getOnPickUpSource(), appleModul.get(), "pickup");
        firings.watch(appleModul->getOnDropSource(), appleModul.get(), "drop");
    }
    GameEntity* makeGameClass(const char16_t* name)
    {
        auto* cls = new GameEntity(server.get(), CQelString(name, false));
        classes.emplace_back(cls);
        return cls;
    }
    // Runs before the members and the base fixture are destroyed, so the stored items are let go
    // while the server and the classes are still there.
    ~InventoryTest() override
    {
        for (const auto& held : inventories)
            held->clear();
    }
    // Besides setting the inventory on the class, this notes it for the destructor to clear. The
    // pointer must not be null, because clear() is called on it there.
    GameEntity* makeHolderClass(const char16_t* name, gametest::ListInventory* holderInventory)
    {
        GameEntity* cls = makeGameClass(name);
        cls->setInventory(holderInventory);
        inventories.emplace_back(holderInventory);
        return cls;
    }
    // n apples stored in the owner's inventory.
    std::vector<entitytest::TestEntity*> store(int n, Entity* who = nullptr)
    {
        // The result is in storing order, so items[0] is the apple that went in first. These are
        // bare pointers: a test that looks at an item after its deletion takes a reference of its
        // own.
        std::vector<entitytest::TestEntity*> made;
        for (int i = 0; i < n; ++i) {
            made.push_back(makeEntity(apples));
            inventory->addItem(who ? who : owner, made.back());
        }
        return made;
    }

    qel_refptr<gametest::ListInventory> inventory;
    GameEntity* holders;
    GameEntity* apples;
    qel_refptr<ItemModul> appleModul;
    entitytest::TestEntity* owner;
    gametest::FiringLog firings;
    std::vector<qel_refptr<gametest::ListInventory>> inventories;
};

TEST_F(InventoryTest, TheFirstClassLimitStays)
{
    // Registering a class again changes nothing: 5 and then 9 leaves 5. The limit variable starts
    // at 0, so the 5 must come from the lookup.
    inventory->registerEntityClassLimit(apples, 5);
    inventory->registerEntityClassLimit(apples, 9);
    int limit = 0;
    ASSERT_TRUE(inventory->getEntityClassLimit(apples, &limit));
    EXPECT_EQ(limit, 5);
}

TEST_F(InventoryTest, FreePlacesCountStoredAndUsedItemsAgainstTheLimit)
{
    inventory->registerEntityClassLimit(apples, 5);
    // The limit is full after these five, yet the next two are still stored: addItem as used by
    // store() is not stopped by it. Once those two are taken out for use, 5 are stored and 2 in
    // use, so the free places are 5 - 7, reported as 0 and not as -2.
    store(5);
    // Two more, out for use: they count as well.
    for (entitytest::TestEntity* used : store(2))
        inventory->extractItemForUse(owner, used);
    EXPECT_EQ(inventory->getItemCount(owner, apples, false), 5);
    EXPECT_EQ(inventory->getItemCount(owner, apples, true), 7);
    EXPECT_EQ(inventory->getFreePlaces(owner, apples), 0);
    EXPECT_FALSE(inventory->hasFreePlaces(owner, apples, 1));

    // The limit belongs to the class but is counted per owner: this second holder shares the
    // inventory, has 3 of 5, and so has 2 places left whatever the first one carries.
    entitytest::TestEntity* other = makeEntity(holders);
    store(3, other);
    EXPECT_EQ(inventory->getFreePlaces(other, apples), 2);
    EXPECT_TRUE(inventory->hasFreePlaces(other, apples, 2));
    EXPECT_FALSE(inventory->hasFreePlaces(other, apples, 3));
    EXPECT_FALSE(inventory->hasFreePlaces(other, apples, 0x7fffffff)); // no wrap into room

    EntityClass* pears = makeClass(u"Pear");
    // A class without a limit reports this fixed large number, but hasFreePlaces does not compare
    // with it: a request for 2147483647 is above 100000000 and still granted.
    EXPECT_EQ(inventory->getFreePlaces(owner, pears), 100000000);
    EXPECT_TRUE(inventory->hasFreePlaces(owner, pears, 0x7fffffff));
}

TEST_F(InventoryTest, MoveItemToStopsAtTheFirstItemThatDoesNotFit)
{
    qel_refptr<gametest::ListInventory> chestInventory(new gametest::ListInventory(nullptr));
    GameEntity* chests = makeHolderClass(u"Chests", chestInventory.get());
    // Two places for five requested apples: the first two move, the third finds no room and ends
    // the move with false, and three stay behind. What was moved before the stop is not taken
    // back.
    chestInventory->registerEntityClassLimit(apples, 2);
    entitytest::TestEntity* chest = makeEntity(chests);
    std::vector<entitytest::TestEntity*> items = store(5);
    for (entitytest::TestEntity* item : items)
        item->setEntityState(esInventory);

    // The warning is logged once per process, so an earlier test may have used it up. Rearming
    // makes the count of 1 below independent of the test order.
    InventoryModul::rearmMoveWarning();
    testsupport::LogCapture log;
    EXPECT_FALSE(inventory->moveItemTo(owner, apples, chest, 5));
    EXPECT_EQ(chestInventory->count(chest), 2);
    EXPECT_EQ(inventory->count(owner), 3);
    for (const auto& moved : chestInventory->stored[chest]) {
        EXPECT_EQ(moved->getInventoryParent(), chest);
        EXPECT_EQ(moved->getEntityState(), esInventory);
    }
    for (const auto& kept : inventory->stored[owner])
        EXPECT_EQ(kept->getInventoryParent(), owner);
    // Asking for zero items succeeds even though the chest is full. It also serves as a second
    // call that must not log the warning again.
    EXPECT_TRUE(inventory->moveItemTo(owner, apples, chest, 0));
    // Once per process, however often it is called.
    EXPECT_EQ(log.countContaining(kMoveWarning), 1);

    // A target that takes nothing: the item goes back to the owner.
    qel_refptr<gametest::ListInventory> looseInventory(new gametest::ListInventory(nullptr));
    // No limit is registered here, so there is room by count and the refusal comes from the
    // storing itself. By then the item has been taken from the owner, and the unchanged count of 3
    // shows it was put back.
    looseInventory->refuseStore = true;
    GameEntity* sacks = makeHolderClass(u"Sacks", looseInventory.get());
    entitytest::TestEntity* sack = makeEntity(sacks);
    EXPECT_FALSE(inventory->moveItemTo(owner, apples, sack, 1));
    EXPECT_EQ(inventory->count(owner), 3);
    // A target without an inventory receives nothing.
    EXPECT_FALSE(inventory->moveItemTo(owner, apples, makeEntity(makeClass(u"Rock")), 1));
    EXPECT_EQ(log.countContaining(kMoveWarning), 1);
}

TEST_F(InventoryTest, AnItemFromTheWorldGetsItsParentBeforeItsState)
{
    qel_refptr<RecordingHUDList> hud(new RecordingHUDList(holders));
    inventory->setHUDInventoryList(hud.get());
    entitytest::TestEntity* apple = makeEntity(apples);
    // Starting in the world makes the later change to esInventory a real pickup. The output fires
    // on that change, so p1 being the owner proves the parent was set first.
    apple->setEntityState(esWorld);
    // The third argument asks for the HUD announcement; the call further down leaves it out, and
    // the number of recorded calls stays at 1.
    EXPECT_TRUE(inventory->addItemFromWorld(owner, apple, true));
    EXPECT_EQ(apple->getEntityState(), esInventory);
    EXPECT_EQ(apple->getInventoryParent(), owner);
    ASSERT_EQ(firings.names(), std::vector<std::string>{"pickup"});
    EXPECT_EQ(firings.firings[0].p1, owner);
    ASSERT_EQ(hud->calls.size(), 1u);
    EXPECT_EQ(hud->calls[0].owner, owner);
    EXPECT_EQ(hud->calls[0].name, "Apple");
    EXPECT_EQ(hud->calls[0].count, 1);
    EXPECT_TRUE(inventory->addItemFromWorld(owner, makeEntity(apples))); // not announced
    EXPECT_EQ(hud->calls.size(), 1u);
}

TEST_F(InventoryTest, DroppingPutsTheItemIntoTheWorldAtTheOwner)
{
    std::vector<entitytest::TestEntity*> items = store(2);
    qel_refptr<entitytest::RecordingNetEntity> net(new entitytest::RecordingNetEntity(CVector3(0, 0, 0)));
    items[0]->net = net.get();
    for (entitytest::TestEntity* item : items)
        item->setEntityState(esInventory);
    // Putting the apples into esInventory fires the pickup output, so the log is emptied to leave
    // just what dropping fires.
    firings.firings.clear();

    EXPECT_TRUE(inventory->dropItem(owner, items[0]));
    EXPECT_EQ(items[0]->getEntityState(), esWorld);
    EXPECT_EQ(items[0]->getInventoryParent(), nullptr);
    EXPECT_EQ(net->position, CVector3(4, 5, 6));
    ASSERT_EQ(firings.names(), std::vector<std::string>{"drop"});
    EXPECT_EQ(firings.firings[0].p1, nullptr); // the parent went first
    EXPECT_FALSE(inventory->dropItem(owner, items[0])); // no longer held

    // By class: the on-drop output still sees the owner.
    firings.firings.clear();
    // Dropping by class keeps the parent until the output has fired and clears it afterwards, the
    // reverse of dropItem. Listeners of the drop output therefore get the owner on this path and
    // null on the other.
    qel_refptr<Entity> dropped = inventory->dropItemOfClass(owner, apples);
    EXPECT_EQ(dropped.get(), items[1]);
    EXPECT_EQ(dropped->getInventoryParent(), nullptr);
    ASSERT_EQ(firings.names(), std::vector<std::string>{"drop"});
    EXPECT_EQ(firings.firings[0].p1, owner);
    EXPECT_EQ(inventory->dropItemOfClass(owner, apples), nullptr);
}

TEST_F(InventoryTest, ItemsComeBackFromUseUnlessMarkedForDeletion)
{
    std::vector<entitytest::TestEntity*> items = store(2);
    for (entitytest::TestEntity* item : items)
        inventory->extractItemForUse(owner, item);
    EXPECT_EQ(items[0]->getEntityState(), esUseAble);
    EXPECT_EQ(items[0]->getInventoryParent(), owner);
    EXPECT_EQ(inventory->count(owner), 0);

    // A marked item is still accepted with true but is not stored. It also leaves the in-use
    // count: two were out, one came back and one is gone, so the total including used items is 1.
    items[0]->setDeleteMe();
    EXPECT_TRUE(inventory->addItemFromUse(owner, items[0]));
    EXPECT_TRUE(inventory->addItemFromUse(owner, items[1]));
    ASSERT_EQ(inventory->count(owner), 1);
    EXPECT_EQ(inventory->stored[owner][0].get(), items[1]);
    EXPECT_EQ(items[1]->getEntityState(), esInventory);
    EXPECT_EQ(inventory->getItemCount(owner, apples, true), 1);
}

TEST_F(InventoryTest, ExtractingByClassOrGroupTakesItemsOutForUse)
{
    qel_refptr<GameClassDescription> food(new GameClassDescription(u"Food"));
    // An item's group is the class description of its class, so this puts the apples into the food
    // group. The search with the tools group finds nothing and takes nothing, which leaves the
    // second apple for the food search.
    apples->setClassDescription(food.get());
    store(2);
    qel_refptr<Entity> byClass = inventory->extractItemOfClassForUse(owner, apples);
    ASSERT_NE(byClass, nullptr);
    EXPECT_EQ(byClass->getEntityState(), esUseAble);
    EXPECT_EQ(byClass->getInventoryParent(), owner);
    qel_refptr<GameClassDescription> tools(new GameClassDescription(u"Tools"));
    EXPECT_EQ(inventory->extractItemOfGroupForUse(owner, tools.get()), nullptr);
    qel_refptr<Entity> byGroup = inventory->extractItemOfGroupForUse(owner, food.get());
    ASSERT_NE(byGroup, nullptr);
    EXPECT_EQ(inventory->getItemCount(owner, apples, true), 2);
    EXPECT_EQ(inventory->getItemCount(owner, apples, false), 0);
    EXPECT_EQ(inventory->extractItemOfClassForUse(owner, apples), nullptr);
    // The description is a local of this test while the class belongs to the fixture and lives
    // longer, so the link is cut before the test ends.
    apples->setClassDescription(nullptr);
}

TEST_F(InventoryTest, DeletedItemsLeaveWithoutAParent)
{
    std::vector<entitytest::TestEntity*> items = store(3);
    qel_refptr<Entity> keep(items[0]); // someone else still holds one
    const int takesBefore = inventory->takes;
    // Ten are requested with three in store: the loop ends at the first empty take, after 4 takes
    // and not 10.
    inventory->deleteItems(owner, apples, 10);
    EXPECT_EQ(inventory->count(owner), 0);
    EXPECT_EQ(inventory->takes - takesBefore, 4); // three items, then none
    EXPECT_EQ(keep->getInventoryParent(), nullptr);
    EXPECT_EQ(keep->getEntityState(), esNone);
}

TEST_F(InventoryTest, RemovingAndTakingClearTheParent)
{
    std::vector<entitytest::TestEntity*> items = store(2);
    EXPECT_TRUE(inventory->removeItem(owner, items[0]));
    EXPECT_EQ(items[0]->getInventoryParent(), nullptr);
    EXPECT_FALSE(inventory->removeItem(owner, items[0]));
    qel_refptr<Entity> taken = inventory->takeItemOfClass(owner, apples);
    EXPECT_EQ(taken.get(), items[1]);
    EXPECT_EQ(taken->getInventoryParent(), nullptr);
    EXPECT_EQ(inventory->takeItemOfClass(owner, apples), nullptr);
}

TEST_F(InventoryTest, AddItemsMakesNewItemsOfTheClass)
{
    qel_refptr<RecordingHUDList> hud(new RecordingHUDList(holders));
    inventory->setHUDInventoryList(hud.get());
    // The new items are made from the class, so it is compiled before addItems is called.
    apples->compile();
    inventory->addItems(owner, apples, 3, true);
    ASSERT_EQ(inventory->count(owner), 3);
    for (const auto& item : inventory->stored[owner]) {
        EXPECT_NE(dynamic_cast<EntityInstance*>(item.get()), nullptr);
        EXPECT_TRUE(item->isCreated());
        EXPECT_EQ(item->getEntityClass(), apples);
        EXPECT_EQ(item->getEntityState(), esInventory);
        EXPECT_EQ(item->getInventoryParent(), owner);
    }
    // The new items walk into the inventory before they have a parent.
    ASSERT_EQ(firings.names(), (std::vector<std::string>{"pickup", "pickup", "pickup"}));
    EXPECT_EQ(firings.firings[0].p1, nullptr);
    // One announcement carries the whole number, 3, where a call per item would have recorded
    // three entries.
    ASSERT_EQ(hud->calls.size(), 1u);
    EXPECT_EQ(hud->calls[0].count, 3);
}

TEST_F(InventoryTest, TheBaseStoresNothingButSetsParentsAndStates)
{
    qel_refptr<InventoryModul> bare(new InventoryModul(nullptr));
    entitytest::TestEntity* apple = makeEntity(apples);
    // False means that nothing was stored, not that nothing happened: the parent is set all the
    // same, and addItemFromWorld goes on to set the state. A derived inventory has to supply the
    // storing.
    EXPECT_FALSE(bare->addItem(owner, apple));
    EXPECT_EQ(apple->getInventoryParent(), owner);
    EXPECT_FALSE(bare->addItemFromWorld(owner, apple));
    EXPECT_EQ(apple->getEntityState(), esInventory);
    EXPECT_FALSE(bare->removeItem(owner, apple));
    EXPECT_EQ(bare->takeItemOfClass(owner, apples), nullptr);
    EXPECT_EQ(bare->dropItemsOfClass(owner, apples, 2), nullptr);
    EXPECT_EQ(bare->getItemCount(owner, apples, true), 0);
    EXPECT_FALSE(bare->getForeignAccessValue(owner));
    EXPECT_TRUE(bare->isUnderMaxWeight(owner));
    EXPECT_FALSE(bare->isOverweight(owner));
    EXPECT_TRUE(bare->validateInventory(owner));
    EXPECT_EQ(toUtf8(bare->getClassName()), "InventoryModul");
    // The inventory is found through the entity's class: the owner's class was given one in the
    // fixture, the apple's class was not.
    EXPECT_EQ(InventoryModul::inventoryOf(owner), inventory.get());
    EXPECT_EQ(InventoryModul::inventoryOf(apple), nullptr);
}

} // namespace
