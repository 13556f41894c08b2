/*
 * Exercises an inventory that keeps its contents per entity, in a data record with one list per
 * item class. An ordinary class gets one entry per stored entity, while a group-able class gets
 * one entry with a count and a single representative entity. Items taken out for use are tracked
 * apart from the stored ones, and changes raise a counter that readers can compare. The fixture
 * supplies an owner of class Chest and three item classes, and its short helpers look into the
 * owner's record so that the tests can check both the public answers and the stored structure.
 */
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "core/LogCapture.h"
#include "core/RefPtr.h"
#include "entity/ClassSystem.h"
#include "entity/EntityInstance.h"
#include "entity/GameEntity.h"
#include "inventory/ComplexInventoryModul.h"
#include "inventory/InventoryData.h"
#include "modul/Value.h"
#include "support/InventoryWorld.h"
#include "text/TextConvert.h"

using namespace QelGame;

namespace {

// Compared as a piece of the log line, so it has to match the wording of the message letter for
// letter.
const char* const kMoveWarning =
    "Warnung: InventoryModul::moveItemTo ist zu langsam, kann bei GroupAble Items optimiert werden";

// The three item classes cover the cases: apples do not stack, pebbles stack but have no group
// class, and coins stack and have Sack as the class that holds a dropped group.
struct ComplexInventoryTest : ::testing::Test, gametest::InventoryWorld {
    ComplexInventoryTest()
    {
        chests = makeCarrierClass(u"Chest", [](EntityClass* cls) { return new ComplexInventoryModul(cls); });
        inventory = static_cast<ComplexInventoryModul*>(chests->getInventory());
        sacks = makeCarrierClass(u"Sack", [](EntityClass* cls) { return new ComplexInventoryModul(cls); });
        apples = makeItemClass(u"Apple", 2.5f);
        coins = makeItemClass(u"Coin", 0.5f, true, sacks);
        pebbles = makeItemClass(u"Pebble", 1.0f, true);
        owner = spawn(chests);
        owner->ei_setPosition(CVector3(4, 5, 6));
    }
    EntityInstance* item(EntityClass* cls) { return spawn(cls, esWorld); }
    // ASSERT_TRUE leaves only this helper when an item is refused. The calling test goes on, so
    // its later counts may fail as well. Without who the items go to the owner.
    void store(EntityClass* cls, int n, Entity* who = nullptr)
    {
        for (int i = 0; i < n; ++i)
            ASSERT_TRUE(inventory->addItemFromWorld(who ? who : owner, item(cls)));
    }
    CInventoryData* data(Entity* who = nullptr) { return inventory->getInventoryData(who ? who : owner); }
    // Gives null when the owner holds nothing of the class, because the list goes away with its
    // last item. Tests that read entries must have stored something first.
    CInventoryDataItems* list(EntityClass* cls) { return data()->getItemByEntityClass(cls); }
    // The false leaves out items that are out for use; with true they are counted in.
    int stored(EntityClass* cls) { return inventory->getItemCount(owner, cls, false); }

    GameEntity* chests;
    GameEntity* sacks;
    GameEntity* apples;
    GameEntity* coins;
    GameEntity* pebbles;
    ComplexInventoryModul* inventory;
    EntityInstance* owner;
};

TEST_F(ComplexInventoryTest, EveryEntityOwnsOneDataRecordUnderTheModulsName)
{
    ASSERT_NE(data(), nullptr);
    CNodeDescription* description = chests->getStateDescription();
    int named = 0;
    // Counts the fields of that name instead of stopping at the first, so a record registered
    // twice would show up as 2.
    for (int i = 0; i < description->getItemCount(); ++i)
        named += toUtf8(description->getItem(i)->getName()) == "baginventorydata";
    EXPECT_EQ(named, 1);
    // Two entities of one class must not share a record, or storing in one chest would fill the
    // other.
    EXPECT_NE(data(spawn(chests)), data());
    EXPECT_EQ(inventory->getInventoryData(nullptr), nullptr);
    EXPECT_EQ(toUtf8(inventory->getClassName()), "ComplexInventoryModul");
    EXPECT_FALSE(inventory->needThink());
    EXPECT_TRUE(inventory->needEvents());
}

TEST_F(ComplexInventoryTest, TheWeightTestsAgainstTheMaximum)
{
    // The anvil weighs exactly as much as the default maximum. The limit is therefore inclusive:
    // 1000000 against 1000000 still counts as under the maximum and not as overweight.
    GameEntity* anvils = makeItemClass(u"Anvil", 1000000.0f);
    store(anvils, 1);
    EXPECT_FLOAT_EQ(inventory->getMaxWeight(owner), 1000000.0f);
    EXPECT_TRUE(inventory->isUnderMaxWeight(owner));
    EXPECT_FALSE(inventory->isOverweight(owner));
    FixedModul<float> limit(nullptr);
    limit.setValue(10.0f);
    inventory->setMaxWeightSource(&limit);
    EXPECT_FALSE(inventory->isUnderMaxWeight(owner));
    EXPECT_TRUE(inventory->isOverweight(owner));
    // The nested sources answer the same.
    EXPECT_FLOAT_EQ(inventory->getWeightSource()->getValue(owner), 1000000.0f);
    EXPECT_FLOAT_EQ(inventory->getMaxWeightExternSource()->getValue(owner), 10.0f);
    EXPECT_FALSE(inventory->getUnderMaxWeightSource()->getValue(owner));
    EXPECT_TRUE(inventory->getOverMaxWeightSource()->getValue(owner));
    // Build mode switches the limit off: the same 1000000 against a maximum of 10 now passes.
    owner->setModifyFlags(QEL_MODIFYFLAGS_BUILD_MODE);
    EXPECT_TRUE(inventory->isUnderMaxWeight(owner));
    EXPECT_FALSE(inventory->isOverweight(owner));
    // The limit is a local object while the inventory belongs to the fixture, so the source is
    // taken off before the limit is destroyed.
    inventory->setMaxWeightSource(nullptr);
}

TEST_F(ComplexInventoryTest, GroupAbleItemsStackAndTakingOneLeavesAFreshRepresentative)
{
    store(pebbles, 1);
    Entity* first = list(pebbles)->getItemList(0)->getEntity();
    // The two further pebbles only raise the count from 1 to 3. The entity stored first stays the
    // representative.
    store(pebbles, 2);
    ASSERT_EQ(list(pebbles)->getItemListCount(), 1);
    EXPECT_EQ(list(pebbles)->getItemList(0)->getCount(), 3);
    EXPECT_EQ(list(pebbles)->getItemList(0)->getEntity(), first);

    // Taking hands out the representative itself, not a copy. As two pebbles remain, the entry
    // needs a new entity to stand for them, and that one must have the state and parent of a
    // stored item.
    qel_refptr<Entity> taken = inventory->takeItemOfClass(owner, pebbles);
    EXPECT_EQ(taken.get(), first);
    EXPECT_EQ(taken->getInventoryParent(), nullptr);
    ASSERT_NE(list(pebbles), nullptr);
    EXPECT_EQ(list(pebbles)->getItemList(0)->getCount(), 2);
    Entity* fresh = list(pebbles)->getItemList(0)->getEntity();
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, first);
    EXPECT_EQ(fresh->getEntityClass(), pebbles);
    EXPECT_EQ(fresh->getEntityState(), esInventory);
    EXPECT_EQ(fresh->getInventoryParent(), owner);

    // Removing the representative takes one pebble off the stack and not the whole stack: 2
    // becomes 1, the next take makes it 0 and the list disappears, and a further take finds
    // nothing.
    EXPECT_TRUE(inventory->removeItem(owner, fresh));
    EXPECT_TRUE(inventory->takeItemOfClass(owner, pebbles));
    EXPECT_EQ(list(pebbles), nullptr);
    EXPECT_FALSE(inventory->takeItemOfClass(owner, pebbles));
}

TEST_F(ComplexInventoryTest, OrdinaryItemsKeepOneEntryEach)
{
    store(apples, 3);
    ASSERT_EQ(list(apples)->getItemListCount(), 3);
    Entity* middle = list(apples)->getItemList(1)->getEntity();
    EXPECT_TRUE(inventory->removeItem(owner, middle));
    EXPECT_EQ(list(apples)->getItemListCount(), 2);
    EXPECT_EQ(list(apples)->indexOfEntity(middle), -1);
    // A second removal of the same entity must fail and leave the other two entries alone.
    EXPECT_FALSE(inventory->removeItem(owner, middle));
    // Two apples of 2.5 each are left.
    EXPECT_FLOAT_EQ(inventory->getCarriedWeight(owner), 5.0f);
}

TEST_F(ComplexInventoryTest, CountsAndFreePlaces)
{
    store(apples, 5);
    // Moves one apple from the stored entries to the use items, where it gets index 0. Stored
    // drops from 5 to 4, and addItemFromUse brings it back to 5.
    qel_refptr<Entity> held = inventory->extractItemOfClassForUse(owner, apples);
    ASSERT_TRUE(held);
    EXPECT_EQ(inventory->getUseItemIndex(owner, held.get()), 0);
    // 4 stored plus one out for use.
    EXPECT_EQ(inventory->getItemCount(owner, apples, true), 5);
    EXPECT_EQ(stored(apples), 4);
    EXPECT_TRUE(inventory->addItemFromUse(owner, held.get()));
    EXPECT_EQ(inventory->getUseItemIndex(owner, held.get()), -1);
    EXPECT_EQ(stored(apples), 5);

    GameEntity* pears = makeItemClass(u"Pear", 1.0f);
    inventory->registerEntityClassLimit(pears, 10);
    store(pears, 8);
    // With a limit of 10 and 8 stored, 2 more fit exactly and 3 do not.
    EXPECT_TRUE(inventory->hasFreePlaces(owner, pears, 2));
    EXPECT_FALSE(inventory->hasFreePlaces(owner, pears, 3));
    // The sum 8 + INT_MAX does not fit into an int. A check that simply added the two could wrap
    // to a negative number and report free places.
    EXPECT_FALSE(inventory->hasFreePlaces(owner, pears, INT_MAX));
    GameEntity* plums = makeItemClass(u"Plum", 1.0f);
    inventory->registerEntityClassLimit(plums, 1);
    EXPECT_FALSE(inventory->hasFreePlaces(owner, plums, 2));
    EXPECT_TRUE(inventory->hasFreePlaces(owner, plums, 1));
}

TEST_F(ComplexInventoryTest, DeletingFromAStack)
{
    inventory->addItems(owner, pebbles, 5);
    inventory->deleteItems(owner, pebbles, 3);
    EXPECT_EQ(stored(pebbles), 2);

    // The stack goes from 2 to 5, down to 4 when one is taken out for use, and back to 5 with the
    // single one added after that.
    inventory->addItems(owner, pebbles, 3);
    // One more out for use, handed back after the stack is gone.
    qel_refptr<Entity> held = inventory->extractItemOfClassForUse(owner, pebbles);
    inventory->addItems(owner, pebbles, 1);
    ASSERT_EQ(stored(pebbles), 5);
    // Seven is two more than the stack holds. The five stored ones go, and the rest of the request
    // reaches the item that is out for use, which is marked for deletion.
    inventory->deleteItems(owner, pebbles, 7);
    EXPECT_EQ(list(pebbles), nullptr);
    EXPECT_TRUE(held->getDeleteMe());
    // The return is accepted, but an item marked for deletion is not stored again, so no new stack
    // appears.
    EXPECT_TRUE(inventory->addItemFromUse(owner, held.get()));
    EXPECT_EQ(list(pebbles), nullptr);

    // Ordinary classes go one by one.
    store(apples, 3);
    inventory->deleteItems(owner, apples, 2);
    EXPECT_EQ(stored(apples), 1);
}

TEST_F(ComplexInventoryTest, AddingManyOfAGroupAbleClassMakesOneEntry)
{
    inventory->addItems(owner, pebbles, 4);
    ASSERT_NE(list(pebbles), nullptr);
    ASSERT_EQ(list(pebbles)->getItemListCount(), 1);
    EXPECT_EQ(list(pebbles)->getItemList(0)->getCount(), 4);
    EXPECT_EQ(list(pebbles)->getItemList(0)->getEntity()->getInventoryParent(), owner);
    // A second call adds to the entry already there, 4 + 6 = 10, which at 1.0 each also gives the
    // carried weight.
    inventory->addItems(owner, pebbles, 6);
    EXPECT_EQ(stored(pebbles), 10);
    EXPECT_FLOAT_EQ(inventory->getCarriedWeight(owner), 10.0f);
}

TEST_F(ComplexInventoryTest, DroppingAGroupMakesOneGroupEntityAtTheOwner)
{
    inventory->addItems(owner, coins, 25);
    // The warning is written once per process, so an earlier test may have used it up. Rearming
    // makes the count below independent of the test order.
    InventoryModul::rearmMoveWarning();
    testsupport::LogCapture log;
    // Ten of the 25 coins go into one new Sack in the world, placed at the position the fixture
    // gave the owner. The owner keeps 15.
    qel_refptr<Entity> group = inventory->dropItemsOfClass(owner, coins, 10);
    ASSERT_TRUE(group);
    EXPECT_EQ(group->getEntityClass(), sacks);
    EXPECT_EQ(group->getEntityState(), esWorld);
    EXPECT_EQ(group->ei_getPosition(), CVector3(4, 5, 6));
    EXPECT_EQ(inventory->getItemCount(group.get(), coins, false), 10);
    EXPECT_EQ(stored(coins), 15);
    // The single warning shows that the coins reach the sack by way of moveItemTo.
    EXPECT_EQ(log.countContaining(kMoveWarning), 1);
}

TEST_F(ComplexInventoryTest, DroppingWithoutAGroupClassDropsAtMostCountSingleItems)
{
    store(apples, 4);
    // The empty result does not mean failure here. Without a group class there is no group entity
    // to return, yet three of the four apples have been dropped.
    EXPECT_FALSE(inventory->dropItemsOfClass(owner, apples, 3));
    EXPECT_EQ(stored(apples), 1);
    inventory->addItems(owner, pebbles, 5);
    EXPECT_FALSE(inventory->dropItemsOfClass(owner, pebbles, 2));
    EXPECT_EQ(stored(pebbles), 3);
    // Zero and negative counts drop nothing, so the stack stays at 3.
    EXPECT_FALSE(inventory->dropItemsOfClass(owner, pebbles, 0));
    EXPECT_FALSE(inventory->dropItemsOfClass(owner, pebbles, -4));
    EXPECT_EQ(stored(pebbles), 3);
}

TEST_F(ComplexInventoryTest, CountsOfZeroOrLessDoNothingAndStacksCannotOverflow)
{
    const int before = inventory->getChangeCounter(owner);
    inventory->addItems(owner, pebbles, 0);
    inventory->addItems(owner, pebbles, -3);
    inventory->deleteItems(owner, pebbles, -1);
    EXPECT_EQ(list(pebbles), nullptr);
    // A call that does nothing must not raise the counter either, or a reader would see a change
    // where there is none.
    EXPECT_EQ(inventory->getChangeCounter(owner), before);

    inventory->addItems(owner, pebbles, INT_MAX - 1);
    testsupport::LogCapture log;
    // Refused as a whole: one pebble would still fit, but two would pass INT_MAX, and the stack is
    // not filled up part of the way.
    inventory->addItems(owner, pebbles, 2);
    EXPECT_EQ(stored(pebbles), INT_MAX - 1);
    // The last free place can still be used, which brings the count to INT_MAX exactly. The next
    // single pebble is refused.
    store(pebbles, 1);
    EXPECT_EQ(stored(pebbles), INT_MAX);
    EXPECT_FALSE(inventory->addItemFromWorld(owner, item(pebbles)));
    EXPECT_EQ(stored(pebbles), INT_MAX);
    // One line for the refused addItems and one for the refused addItemFromWorld.
    EXPECT_EQ(log.countContaining("the stack of Pebble is full"), 2);
}

TEST_F(ComplexInventoryTest, AnEntityCannotGoIntoItsOwnInventoryOrOneItHolds)
{
    EntityInstance* chest = spawn(chests);
    EXPECT_FALSE(inventory->addItem(owner, owner));
    ASSERT_TRUE(inventory->addItem(owner, chest));
    // The chest already lies in the owner, so this would make each the holder of the other. The
    // refusal leaves both inventories as they were.
    EXPECT_FALSE(inventory->addItem(chest, owner));
    EXPECT_EQ(stored(chests), 1);
    EXPECT_EQ(inventory->getItemCount(chest, chests, false), 0);
}

TEST_F(ComplexInventoryTest, EveryHookCallRaisesTheChangeIdAndCountingDoesNot)
{
    Entity* apple = item(apples);
    // The rows build on each other and must keep their order: the apple is stored, then taken out,
    // and only then is the second unstore a call for a missing item. Such calls raise the counter
    // too, by exactly one, although they find nothing to change.
    const std::vector<std::pair<const char*, std::function<void()>>> calls{
        {"store", [&] { inventory->storeItem(owner, apple); }},
        {"unstore", [&] { inventory->unstoreItem(owner, apple); }},
        {"unstore missing", [&] { inventory->unstoreItem(owner, apple); }},
        {"take of class", [&] { inventory->takeStoredItemOfClass(owner, apples); }},
        {"take of group", [&] { inventory->takeStoredItemOfGroup(owner, nullptr); }},
        {"taken for use", [&] { inventory->itemTakenForUse(owner, apple); }},
        {"returned from use", [&] { inventory->itemReturnedFromUse(owner, apple); }},
        {"returned missing", [&] { inventory->itemReturnedFromUse(owner, apple); }},
        {"clear", [&] { inventory->clearInventory(owner); }},
        {"mark", [&] { inventory->markChanged(owner); }},
    };
    for (const auto& [name, call] : calls) {
        const int before = inventory->getChangeCounter(owner);
        call();
        EXPECT_EQ(inventory->getChangeCounter(owner), before + 1) << name;
    }
    // Pure queries must leave the counter alone; otherwise looking at an inventory would itself
    // count as a change.
    const int before = inventory->getChangeCounter(owner);
    inventory->getItemCount(owner, apples, true);
    inventory->hasFreePlaces(owner, apples, 1);
    inventory->getCarriedWeight(owner);
    EXPECT_EQ(inventory->getChangeCounter(owner), before);
}

TEST_F(ComplexInventoryTest, ClearingKeepsTheUseItems)
{
    store(apples, 2);
    qel_refptr<Entity> held = inventory->extractItemOfClassForUse(owner, apples);
    // One apple is still stored and one is out for use. Clearing removes the first together with
    // its list and leaves the second at use index 0.
    inventory->clearInventory(owner);
    EXPECT_EQ(data()->getListCount(), 0);
    EXPECT_EQ(inventory->getUseItemIndex(owner, held.get()), 0);
}

TEST_F(ComplexInventoryTest, TakingOfAGroupFollowsTheClassDescriptions)
{
    qel_refptr<GameClassDescription> fruit(new GameClassDescription(u"Fruit"));
    // Fruit is passed as the parent of Berry, so a request for fruit also matches berries. The
    // apples are stored first, but this test gives their class no description and the take passes
    // over them.
    qel_refptr<GameClassDescription> berry(new GameClassDescription(u"Berry", fruit.get()));
    GameEntity* berries = makeItemClass(u"Berry", 0.1f, true);
    berries->setClassDescription(berry.get());
    store(apples, 1);
    inventory->addItems(owner, berries, 3);
    qel_refptr<Entity> taken = inventory->takeStoredItemOfGroup(owner, fruit.get());
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->getEntityClass(), berries);
    EXPECT_EQ(stored(berries), 2);
    qel_refptr<GameClassDescription> stone(new GameClassDescription(u"Stone"));
    // A description unrelated to Fruit and Berry matches none of the stored classes, so the result
    // is empty.
    EXPECT_FALSE(inventory->takeStoredItemOfGroup(owner, stone.get()));
    // The description is held by a local reference and the class by the fixture, so the link is
    // cut before the test ends.
    berries->setClassDescription(nullptr);
}

TEST_F(ComplexInventoryTest, ItemsOfAClassByNameAndIndex)
{
    store(apples, 2);
    Entity* second = list(apples)->getItemList(1)->getEntity();
    // Index 1 is the last apple, and 2 and -1 lie just outside. Pebble is a known class with
    // nothing stored, and Nothing is no class at all; both give null.
    const std::vector<std::pair<std::pair<const char16_t*, int>, Entity*>> rows{
        {{u"Apple", 1}, second}, {{u"Apple", 2}, nullptr}, {{u"Apple", -1}, nullptr},
        {{u"Pebble", 0}, nullptr}, {{u"Nothing", 0}, nullptr}};
    for (const auto& [query, expected] : rows)
        EXPECT_EQ(inventory->getItemOfClass(owner, CQelString(query.first, false), query.second), expected)
            << query.second;
}

TEST_F(ComplexInventoryTest, TheInputDescriptionsFindTheFirstFittingRecord)
{
    qel_refptr<GameClassDescription> fruit(new GameClassDescription(u"Fruit"));
    qel_refptr<GameClassDescription> berry(new GameClassDescription(u"Berry", fruit.get()));
    InventoryInputDescription* parent = inventory->addInputDescription(fruit.get(), 3);
    InventoryInputDescription* own = inventory->addInputDescription(berry.get(), 4);
    EXPECT_EQ(parent->index, 0);
    EXPECT_EQ(own->index, 1);
    // Berry fits both records, its own and that of its parent Fruit. The one added first wins and
    // not the closest one, so the order of addInputDescription calls decides the result.
    EXPECT_EQ(inventory->findInputDescription(berry.get()), parent);
    EXPECT_EQ(inventory->findInputDescription(nullptr), nullptr);
}

TEST_F(ComplexInventoryTest, OnlyTheFirstMoveOfTheProcessWritesTheSlownessWarning)
{
    EntityInstance* other = spawn(chests);
    store(apples, 3);
    InventoryModul::rearmMoveWarning();
    testsupport::LogCapture log;
    EXPECT_TRUE(inventory->moveItemTo(owner, apples, other, 2));
    // Moving zero items succeeds and moves nothing: the owner keeps 3 - 2 = 1 and the other chest
    // has 2.
    EXPECT_TRUE(inventory->moveItemTo(owner, apples, other, 0));
    EXPECT_EQ(log.countContaining(kMoveWarning), 1);
    EXPECT_EQ(stored(apples), 1);
    EXPECT_EQ(inventory->getItemCount(other, apples, false), 2);
}

} // namespace
