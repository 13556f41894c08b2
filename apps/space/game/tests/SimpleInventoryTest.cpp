/*
 * Stores items in a carrier's simple inventory, takes them out and saves them, and checks the
 * rows, counts and references this leaves behind. One inventory module belongs to the carrier
 * class and is handed the owner on each call, so the contents belong to the entity and not to the
 * module. An item is either in the stored rows or, after extraction, in the use rows, and holds
 * one reference in both places. A last test covers the precache module, which collects names in
 * lists and passes them to the net system when asked.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/RefPtr.h"
#include "entity/ClassSystem.h"
#include "entity/EntityInstance.h"
#include "entity/GameEntity.h"
#include "inventory/SimpleInventoryModul.h"
#include "precache/PrecacheModul.h"
#include "support/InventoryWorld.h"
#include "support/RecordingNet.h"
#include "text/TextConvert.h"

using namespace QelGame;

namespace {

// Each test gets a new cart class with its inventory, an item class and one spawned cart.
struct SimpleInventoryTest : ::testing::Test, gametest::InventoryWorld {
    SimpleInventoryTest()
    {
        carriers = makeCarrierClass(u"Cart", [](EntityClass* cls) { return new SimpleInventoryModul(cls); });
        // The static cast relies on the lambda above, which makes exactly this type of module.
        inventory = static_cast<SimpleInventoryModul*>(carriers->getInventory());
        apples = makeItemClass(u"Apple", 1.0f);
        owner = spawn(carriers);
    }

    GameEntity* carriers;
    GameEntity* apples;
    // The class's module, shared by all its carts. The second cart in the tests below is served by
    // this same object.
    SimpleInventoryModul* inventory;
    EntityInstance* owner;
};

TEST_F(SimpleInventoryTest, RowsWithoutCountsAndTheBasesCountOfZero)
{
    EXPECT_EQ(toUtf8(inventory->getClassName()), "InventoryModul");
    EntityInstance* apple = spawn(apples);
    ASSERT_TRUE(inventory->addItem(owner, apple));
    // The same instance may be added twice and takes two rows. Rows are not merged, and each
    // removal below takes out just one.
    ASSERT_TRUE(inventory->addItem(owner, apple));
    EXPECT_EQ(inventory->getStoredRowCount(owner), 2);
    EXPECT_TRUE(inventory->holdsItems(owner));
    EXPECT_EQ(inventory->countItemsOfClass(owner, apples), 2);
    // This query answers 0 although two apples are stored. countItemsOfClass() is the one that
    // looks at the rows.
    EXPECT_EQ(inventory->getItemCount(owner, apples, true), 0);
    EXPECT_TRUE(inventory->removeItem(owner, apple));
    EXPECT_EQ(inventory->getStoredRowCount(owner), 1);
    EXPECT_EQ(inventory->countItemsOfClass(owner, apples), 1);
    EXPECT_TRUE(inventory->removeItem(owner, apple));
    EXPECT_FALSE(inventory->holdsItems(owner));
    // Taking from an empty inventory is no error: both calls answer false and change nothing.
    EXPECT_FALSE(inventory->removeItem(owner, apple));
    EXPECT_FALSE(inventory->takeItemOfClass(owner, apples));
}

TEST_F(SimpleInventoryTest, UseRowsFollowExtractionAndReturn)
{
    EntityInstance* apple = spawn(apples);
    inventory->addItem(owner, apple);
    // Extraction moves the item: the stored row goes and a use row appears at index 0.
    // addItemFromUse() moves it back, after which the index is -1.
    inventory->extractItemForUse(owner, apple);
    EXPECT_EQ(inventory->getStoredRowCount(owner), 0);
    EXPECT_EQ(inventory->getUseItemIndex(owner, apple), 0);
    EXPECT_TRUE(inventory->addItemFromUse(owner, apple));
    EXPECT_EQ(inventory->getUseItemIndex(owner, apple), -1);
    EXPECT_EQ(inventory->getStoredRowCount(owner), 1);
    // The item is already back in the stored rows, so this notice must not add a second row for
    // it.
    inventory->itemReturnedFromUse(owner, apple);
    EXPECT_EQ(inventory->getStoredRowCount(owner), 1);
}

TEST_F(SimpleInventoryTest, TheClassLimitReducesToTheAskedCount)
{
    inventory->registerEntityClassLimit(apples, 2);
    for (int i = 0; i < 4; ++i)
        inventory->addItem(owner, spawn(apples));
    // The limit is compared with the number asked for, not with what is already held. Four apples
    // are stored, yet asking for 2 passes and only 3 exceeds the limit.
    EXPECT_FALSE(inventory->hasFreePlaces(owner, apples, 3));
    EXPECT_TRUE(inventory->hasFreePlaces(owner, apples, 2));
}

TEST_F(SimpleInventoryTest, TheFirstRecordFittingTheDescriptionIsFound)
{
    qel_refptr<GameClassDescription> fruit(new GameClassDescription(u"Fruit"));
    qel_refptr<GameClassDescription> apple(new GameClassDescription(u"AppleKind", fruit.get()));
    // The record for the parent kind is added first. A search for the apple kind stops there,
    // although the later record fits exactly, so the order of adding decides.
    InventoryInputDescription* parent = inventory->addInputDescription(fruit.get(), 1);
    inventory->addInputDescription(apple.get(), 2);
    EXPECT_EQ(inventory->findInputDescription(apple.get()), parent);
    qel_refptr<GameClassDescription> stone(new GameClassDescription(u"Stone"));
    EXPECT_EQ(inventory->findInputDescription(stone.get()), nullptr);
}

TEST_F(SimpleInventoryTest, DestroyingTheOwnerReleasesEveryItemOnce)
{
    qel_refptr<EntityInstance> kept(new EntityInstance(server.get(), apples));
    qel_refptr<EntityInstance> used(new EntityInstance(server.get(), apples));
    // The counts are taken while only the test holds the items. They are the level to which
    // everything must return.
    const int keptRefs = kept->getRefCount();
    const int usedRefs = used->getRefCount();
    {
        qel_refptr<EntityInstance> cart(new EntityInstance(server.get(), carriers));
        cart->create();
        inventory->addItem(cart.get(), kept.get());
        inventory->addItem(cart.get(), used.get());
        // One item is now stored and the other is in use, so destroying the cart has to release
        // both lists.
        inventory->extractItemForUse(cart.get(), used.get());
        EXPECT_EQ(kept->getRefCount(), keptRefs + 1);
        EXPECT_EQ(used->getRefCount(), usedRefs + 1);
        carriers->destroy(cart.get());
        EXPECT_EQ(kept->getRefCount(), keptRefs);
        EXPECT_EQ(used->getRefCount(), usedRefs);
        // The cart was destroyed directly through its class, so its created flag is cleared by
        // hand before the block drops the reference to it.
        cart->setCreated(false);
    }
    // Checked again after the cart itself has gone: a second release would bring the counts below
    // their starting level.
    EXPECT_EQ(kept->getRefCount(), keptRefs);
    EXPECT_EQ(used->getRefCount(), usedRefs);
}

TEST_F(SimpleInventoryTest, StoredItemsAreSavedWithTheOwner)
{
    inventory->addItem(owner, spawn(apples));
    inventory->addItem(owner, spawn(apples));
    CXMLDocument doc;
    // Loading makes a new cart from the document, and both apples must be found in that one, not
    // in the original owner.
    EntityInstance* read = load(save(owner, doc));
    EXPECT_EQ(inventory->countItemsOfClass(read, apples), 2);
}

struct PrecacheTest : ::testing::Test, gametest::GameFixture {};

TEST_F(PrecacheTest, ListsGoToTheNetSystemKindByKindInOrder)
{
    EntityClass* cls = makeClass(u"Breakable");
    auto* precache = new PrecacheModul(cls);
    cls->registerModul(precache);
    // With empty lists nothing at all is sent.
    precache->precache();
    EXPECT_TRUE(net->precached.empty());
    // The names are added with the kinds mixed. They leave as models, skeletons, sounds and
    // materials, and the two models keep the order in which they were added.
    precache->addSound(u"s1");
    precache->addMaterial(u"m1");
    precache->addModel(u"models/breakables.qel3d");
    precache->addSkelet(u"k1");
    precache->addModel(u"b2");
    precache->precache();
    std::vector<std::string> got;
    for (const CQelString& line : net->precached)
        got.push_back(toUtf8(line));
    EXPECT_EQ(got, (std::vector<std::string>{"model:models/breakables.qel3d", "model:b2", "skelet:k1", "sound:s1",
                                              "material:m1"}));
}

} // namespace
