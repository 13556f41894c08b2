/*
 * Tests a controller that fills, empties and counts the inventory of an entity which can itself
 * lie in another entity's inventory. Items get in when the entity is created or when a death
 * notice arrives; they move between the entity and its holder by direct calls or by events, and
 * can go into a backpack at death. Clips have one counted item class, bullets, while sacks have
 * none and so deal with every tradeable item. Settings made on the shared controller hold for all
 * entities of its class, so tests set them before they spawn. Where chance plays a part, a test
 * seeds the generator, draws the expected number itself and seeds again.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/LogCapture.h"
#include "core/Random.h"
#include "core/RefPtr.h"
#include "entity/EntityInstance.h"
#include "entity/GameEntity.h"
#include "event/EventSource.h"
#include "inventory/ComplexInventoryModul.h"
#include "inventory/InventoryControllerEvents.h"
#include "inventory/InventoryEntityController.h"
#include "io/XmlDocument.h"
#include "item/ItemModul.h"
#include "math/Box.h"
#include "math/Numeric.h"
#include "modul/Value.h"
#include "server/EntityFactory.h"
#include "server/Server.h"
#include "support/InventoryWorld.h"
#include "text/TextConvert.h"
#include "useitem/UseItemModul.h"

using namespace QelGame;

namespace {

// Bullets (stacking), apples and keys (never traded); players and chests
// with a complex inventory; clips and sacks that are items themselves and
// carry a complex inventory with a controller "iec" over it.
struct ControllerWorld : ::testing::Test, gametest::InventoryWorld {
    // The item classes come first because the clip's controller is given the bullets class.
    // Players also get a use-item module, through which returnUsedItem puts an item back.
    ControllerWorld()
    {
        qelSrand(1);
        bullets = makeItemClass(u"Bullet", 0.01f, true);
        apples = makeItemClass(u"Apple", 1.0f);
        keys = makeItemClass(u"Key", 0.1f);
        keys->getItemModul()->addItemVisibility(new ItemNoTrade());
        players = makeCarrierClass(u"Player", [](EntityClass* cls) {
            static_cast<GameEntity*>(cls)->setUseItemModul(new UseItemModul(cls));
            return new ComplexInventoryModul(cls);
        });
        clips = makeControlledClass(u"Clip", &clip, bullets);
        sacks = makeControlledClass(u"Sack", &sack, nullptr);
    }
    // A carrier that is an item, with a controller over its inventory.
    GameEntity* makeControlledClass(const char16_t* name, InventoryEntityController** made, EntityClass* itemClass)
    {
        return makeCarrierClass(name, [&](EntityClass* cls) {
            auto* inventory = new ComplexInventoryModul(cls);
            auto* controller = new InventoryEntityController(cls);
            controller->setName(u"iec");
            // The controller works on the same module that the class uses as its inventory. A test
            // can set this pointer to null to get a controller without an inventory of its own.
            controller->inventory = inventory;
            controller->itemClass = itemClass;
            cls->registerModul(controller);
            static_cast<GameEntity*>(cls)->setItemModul(new ItemModul(cls));
            *made = controller;
            return inventory;
        });
    }
    // Created as one read from a save is: its loaded flag set before it is
    // set up.
    EntityInstance* spawnLoaded(EntityClass* cls)
    {
        // The list holds the reference; the plain pointer returned is good until instances is
        // cleared.
        instances.emplace_back(new EntityInstance(server.get(), cls));
        EntityInstance* e = instances.back().get();
        e->create();
        e->setLoaded(true);
        e->setEntityState(esWorld);
        e->aftercreate();
        return e;
    }
    // The last argument leaves out items taken out for use. With six bullets added, one of them in
    // hand and one removed, this gives 4.
    static int count(Entity* owner, EntityClass* cls)
    {
        return InventoryModul::inventoryOf(owner)->getItemCount(owner, cls, false);
    }
    // A clip with n bullets inside a player's inventory.
    void clipInPlayer(int n)
    {
        // Results go into player and held because the ASSERT macros can only be used in a function
        // that returns void.
        player = spawn(players);
        // Has to come before the spawn, since the start items are added while the clip is being
        // created.
        clip->setStartCount(n);
        held = spawn(clips);
        // With no inventory of its own the clip counts its holder's items, and as it has no holder
        // yet the value is 0.
        ASSERT_EQ(clip->getValue(held), clip->inventory ? n : 0);
        ASSERT_TRUE(InventoryModul::inventoryOf(player)->addItemFromWorld(player, held));
    }

    GameEntity* bullets;
    GameEntity* apples;
    GameEntity* keys;
    GameEntity* players;
    GameEntity* clips;
    GameEntity* sacks;
    InventoryEntityController* clip = nullptr;
    InventoryEntityController* sack = nullptr;
    EntityInstance* player = nullptr;
    EntityInstance* held = nullptr;
};

TEST_F(ControllerWorld, StartItemsFillTheOwnInventoryOfNewEntitiesOnly)
{
    struct Row {
        int start;
        int random;
        bool loaded;
        int seed;
    };
    const Row rows[] = {
        {16, 0, false, 1}, {16, 0, true, 1}, {0, 0, false, 1}, {2, 3, false, 5}, {2, 3, false, 9}, {-3, 0, false, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.start << "+" << row.random << (row.loaded ? " loaded" : ""));
        qelSrand(static_cast<uint32_t>(row.seed));
        // Draws the number the controller is expected to draw. Seeding again below makes the
        // controller repeat it, which works only as long as its draw uses the same range and comes
        // first after the seed.
        const int extra = row.random ? randomInt(row.random + 1) : 0;
        // A loaded clip gets nothing, whatever its start count, and a start count of -3 counts as
        // none. For 2 with a random part of 3 the result is 2 plus the number drawn.
        const int expected = row.loaded || row.start <= 0 ? 0 : row.start + extra;
        qelSrand(static_cast<uint32_t>(row.seed));
        clip->setStartCount(row.start);
        clip->setStartCountRandom(row.random);
        EntityInstance* e = row.loaded ? spawnLoaded(clips) : spawn(clips);
        EXPECT_EQ(count(e, bullets), expected);
        EXPECT_EQ(clip->getValue(e), expected);
    }
    // Without an own inventory nothing is added, and the count is the
    // parent's.
    clip->setStartCount(4);
    clip->inventory = nullptr;
    clipInPlayer(0);
    // The bullets go to the player, yet the clip's value becomes 3, as the controller now looks at
    // the holder.
    InventoryModul::inventoryOf(player)->addItems(player, bullets, 3);
    EXPECT_EQ(clip->getValue(held), 3);
}

TEST_F(ControllerWorld, AClipReadBackWithItsHoldersSaveIsNotRefilled)
{
    // The start count of 16 stays set on the controller during the load, so a second filling would
    // show as 32 bullets.
    clipInPlayer(16);
    CXMLDocument doc;
    EntityInstance* back = load(save(player, doc));
    auto* inventory = static_cast<ComplexInventoryModul*>(InventoryModul::inventoryOf(back));
    Entity* clipBack = inventory->getItemOfClass(back, u"Clip", 0);
    ASSERT_NE(clipBack, nullptr);
    // Makes sure that the clip inspected is the one read back and not the one that was saved.
    ASSERT_NE(clipBack, held);
    EXPECT_EQ(count(clipBack, bullets), 16);
    EXPECT_EQ(clip->getValue(clipBack), 16);
}

TEST_F(ControllerWorld, ASimpleFillerAddsItsCountAndLooksUpOnlyWhenItAddsSome)
{
    EntityInstance* chest = spawn(players);
    InventoryModul* inventory = InventoryModul::inventoryOf(chest);
    struct Row {
        const char16_t* name;
        int count;
        int random;
        int seed;
        // Tells whether the class name is looked up. Only the rows with the unknown name can show
        // it: with count 0 nothing is logged, with count 1 the missing class is.
        bool lookedUp;
    };
    const Row rows[] = {
        {u"Apple", 1, 0, 1, true}, {u"Apple", 0, 0, 1, false}, {u"Nothing", 0, 0, 1, false},
        {u"Nothing", 1, 0, 1, true}, {u"Apple", 1, 2, 3, true}, {u"Apple", 0, 4, 8, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << toUtf8(CQelString(row.name)) << " " << row.count << "+" << row.random);
        qelSrand(static_cast<uint32_t>(row.seed));
        // The same draw as the filler's, made ahead of it from the same seed.
        const int n = row.count + (row.random ? randomInt(row.random + 1) : 0);
        qelSrand(static_cast<uint32_t>(row.seed));
        // All rows fill the same chest, so each one is measured by what it adds.
        const int before = count(chest, apples);
        qel_refptr<InventorySimpleItemFiller> filler(new InventorySimpleItemFiller());
        filler->setItemClassName(row.name);
        filler->setCount(row.count);
        filler->setRandomCount(row.random);
        testsupport::LogCapture log;
        filler->fill(chest, inventory);
        const bool known = CQelString(row.name) == CQelString(u"Apple");
        EXPECT_EQ(count(chest, apples) - before, known ? n : 0);
        // An unknown name is reported when it is looked up.
        EXPECT_EQ(log.contains("InventorySimpleItemFiller: no entity class Nothing"), row.lookedUp && !known);
    }
    InventorySimpleItemFiller fresh;
    EXPECT_EQ(fresh.getCount(), 1);
    EXPECT_EQ(fresh.getRandomCount(), 0);
    EXPECT_EQ(toUtf8(fresh.getClassName()), "InventorySimpleItemFiller");
}

TEST_F(ControllerWorld, FillersRunAtCreationOrOncePerDeathNotice)
{
    qel_refptr<InventorySimpleItemFiller> twoApples(new InventorySimpleItemFiller());
    twoApples->setItemClassName(u"Apple");
    twoApples->setCount(2);
    // The sack's controller now has a base filler in front of the one for apples, so the apples
    // arrive only if the whole list is run through.
    sack->addFiller(twoApples.get());
    sack->insertFiller(0, new InventoryItemFiller()); // adds nothing

    EntityInstance* onCreate = spawn(sacks);
    EXPECT_EQ(count(onCreate, apples), 2);
    // Notice 0 is the death notice. In the default mode the fillers have already run at creation,
    // and the death adds nothing.
    sacks->notifyAll(onCreate, 0, nullptr);
    EXPECT_EQ(count(onCreate, apples), 2);

    // The mode belongs to the controller and so to the class; a new sack is spawned to see a
    // creation under this mode.
    sack->setFillMode(InventoryEntityController::fillOnDeath);
    EntityInstance* onDeath = spawn(sacks);
    EXPECT_EQ(count(onDeath, apples), 0);
    // A notice other than 0 does not start the fillers.
    sacks->notifyAll(onDeath, 3, nullptr);
    EXPECT_EQ(count(onDeath, apples), 0);
    sacks->notifyAll(onDeath, 0, nullptr);
    EXPECT_EQ(count(onDeath, apples), 2);
    // Nothing remembers that the fillers have run: each death notice adds two more apples, 2 + 2 =
    // 4.
    sacks->notifyAll(onDeath, 0, nullptr);
    EXPECT_EQ(count(onDeath, apples), 4);
}

TEST_F(ControllerWorld, TheFillerListKeepsOneReferencePerEntryAndChecksIndices)
{
    qel_refptr<InventoryItemFiller> a(new InventoryItemFiller());
    qel_refptr<InventoryItemFiller> b(new InventoryItemFiller());
    qel_refptr<InventoryItemFiller> stranger(new InventoryItemFiller());
    sack->addFiller(a.get());
    // Inserting at 0 moves the first filler to index 1.
    sack->insertFiller(0, b.get());
    // One reference is held by the local pointer and one by the list.
    EXPECT_EQ(a->getRefCount(), 2);
    EXPECT_EQ(sack->getFiller(0), b.get());
    EXPECT_EQ(sack->indexOfFiller(a.get()), 1);
    // Removing a filler that is not in the list changes nothing and does not throw, unlike a bad
    // index.
    sack->removeFiller(stranger.get());
    EXPECT_EQ(sack->getFillerCount(), 2);
    EXPECT_EQ(sack->indexOfFiller(stranger.get()), -1);
    // With two entries the valid indices are 0 and 1, so these are the nearest values outside on
    // either side.
    for (int bad : {-1, 2})
        EXPECT_THROW(sack->getFiller(bad), CQelRangeException) << bad;
    EXPECT_THROW(sack->deleteFiller(2), CQelRangeException);
    EXPECT_THROW(sack->insertFiller(3, a.get()), CQelRangeException);
    // The list gives back its reference, so only the local one is left on b, and a moves down to
    // index 0.
    sack->deleteFiller(0);
    EXPECT_EQ(sack->getFiller(0), a.get());
    EXPECT_EQ(b->getRefCount(), 1);
    sack->clearFillers();
    EXPECT_EQ(sack->getFillerCount(), 0);
    EXPECT_EQ(a->getRefCount(), 1);
}

TEST_F(ControllerWorld, ADeathWithTheBackPackSetLeavesTheTradeableItemsInABackPackBesideTheEntity)
{
    GameEntity* backPacks = makeCarrierClass(u"Item_BackPack", [](EntityClass* cls) { return new ComplexInventoryModul(cls); });
    // The controller finds the backpack class by this name in the server's entity factory, so
    // making the class alone is not enough.
    gameServer()->getEntityFactory()->addEntityClass(u"Item_BackPack", backPacks);
    sack->setDropBackPack(true);
    net->madeBox = CBox(-0.5f, 0, -0.5f, 0.5f, 2, 0.5f); // their world objects' size
    EntityInstance* monster = spawn(sacks);
    monster->ei_setPosition(CVector3(4, 5, 6));
    InventoryModul* own = InventoryModul::inventoryOf(monster);
    own->addItems(monster, apples, 3);
    // The key is of a class with ItemNoTrade and has to stay behind, while apples and bullets go.
    own->addItems(monster, keys, 1);
    own->addItems(monster, bullets, 20);

    // Works out the expected angle ahead of time; the controller must draw it first after the
    // seed, with the same range of 360.
    qelSrand(11);
    const float angle = static_cast<float>(randomInt(360));
    qelSrand(11);
    std::vector<Entity*> made;
    sacks->notifyAll(monster, 2, nullptr); // not a death
    gameServer()->getEntitiesOfClass(backPacks, &made);
    ASSERT_EQ(made.size(), 0u);
    sacks->notifyAll(monster, 0, nullptr);
    gameServer()->getEntitiesOfClass(backPacks, &made);
    // Guards the access to made[0] and shows that one death makes one backpack.
    ASSERT_EQ(made.size(), 1u);
    Entity* backPack = made[0];
    EXPECT_EQ(backPack->getEntityState(), esWorld);
    const NetRotation rotation = backPack->ei_getRotation();
    EXPECT_FALSE(rotation.flag);
    EXPECT_EQ(rotation.angles, CVector3(0, angle, 0));
    EXPECT_EQ(count(backPack, apples), 3);
    EXPECT_EQ(count(backPack, bullets), 20);
    EXPECT_EQ(count(monster, apples) + count(monster, bullets), 0);
    EXPECT_EQ(count(monster, keys), 1);
    EXPECT_EQ(count(backPack, keys), 0);
    // The death notice alone does not take the monster out of the world; the controller only moves
    // its items.
    EXPECT_EQ(monster->getEntityState(), esWorld);
    // Beside the monster, not on it.
    const CVector3 offset = backPack->ei_getPosition() - monster->ei_getPosition();
    // Adds up the distances along x and z and leaves out the height. The sum must lie between 0.25
    // and 4, so the backpack is near the monster but not in the same spot.
    EXPECT_GT(std::fabs(offset.x) + std::fabs(offset.z), 0.25f);
    EXPECT_LT(std::fabs(offset.x) + std::fabs(offset.z), 4.0f);

    // The server holds the backpack.
    qel_refptr<Entity> watch(backPack);
    // Drops the fixture's references. watch accounts for one reference itself, so a count above 1
    // means that something else still holds the backpack.
    instances.clear();
    EXPECT_GT(watch->getRefCount(), 1);
}

TEST_F(ControllerWorld, WithoutABackPackClassTheDeadKeepTheirItems)
{
    // The fixture registers no class as Item_BackPack, so the look-up at death fails. This must
    // show before any item is taken out, or the two apples would be lost.
    sack->setDropBackPack(true);
    EntityInstance* monster = spawn(sacks);
    InventoryModul::inventoryOf(monster)->addItems(monster, apples, 2);
    testsupport::LogCapture log;
    sacks->notifyAll(monster, 0, nullptr);
    EXPECT_TRUE(log.contains("no entity class is registered as Item_BackPack"));
    EXPECT_EQ(count(monster, apples), 2);
}

TEST_F(ControllerWorld, PickingUpAClipEmptiesItIntoThePicker)
{
    qel_refptr<Event_InventoryEntityController_copyAllToParentCreator> creator(
        new Event_InventoryEntityController_copyAllToParentCreator());
    // The event is tied to the clip class's pick-up source before clipInPlayer runs, because that
    // helper does the picking up.
    clips->getItemModul()->getOnPickUpSource()->addEventToModul(clip, creator.get(), 0, 0);
    clipInPlayer(16);
    EXPECT_EQ(count(player, bullets), 16);
    EXPECT_EQ(count(held, bullets), 0);
    EXPECT_EQ(clip->getValue(held), 0);
    // Only the bullets move on; the emptied clip itself stays in the player's inventory.
    EXPECT_EQ(held->getInventoryParent(), player);
}

TEST_F(ControllerWorld, TheSixEventsMoveItemsBetweenTheEntityAndItsParent)
{
    clipInPlayer(5);
    struct Row {
        int id;
        int count; // -1: no source, the default
        int inClip;
        int inPlayer;
    };
    // Applied in turn.
    const Row rows[] = {
        {1101, 2, 3, 2},  // copyToParent
        {1102, -1, 4, 1}, // copyFromParent, one by default
        {1105, 5, 4, 0},  // eatParent: only one was there
        {1100, -1, 3, 0}, // eat
        {1104, 4, 7, 0},  // insert
        {1103, -1, 0, 7}, // copyAllToParent: as many as the clip counts
        {1102, 10, 7, 0}, // copyFromParent: all the parent has
    };
    // Starts with 5 bullets in the clip and 0 with the player, and each row works on what the row
    // before left. Copying 2 out gives 3 and 2, one back gives 4 and 1, eating 5 from the parent
    // takes the only one there, and eating one leaves 3. Inserting 4 gives 7, copying all moves
    // the 7 over, and asking for 10 brings back those 7.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        qel_refptr<Event> event(EventRegistry::getInstance()->createEventById(row.id));
        ASSERT_NE(event, nullptr);
        ASSERT_TRUE(event->isDirectCaller(held, clip));
        // The count reaches the event the way an archive would give it, through an XML node. For
        // -1 nothing is read, and the event keeps its default.
        if (row.count >= 0) {
            qel_refptr<CXMLDocument> doc(new CXMLDocument());
            CXNode* node = doc->getRoot()->addNode(u"Event");
            node->setPropInt(u"count", row.count);
            event->xread(node, nullptr);
        }
        event->directCall(held, held, clip);
        EXPECT_EQ(count(held, bullets), row.inClip);
        EXPECT_EQ(count(player, bullets), row.inPlayer);
    }
    // Another module is no target, and none is called.
    qel_refptr<Event> eat(EventRegistry::getInstance()->createEventById(1100));
    EXPECT_FALSE(eat->isDirectCaller(held, clips->getItemModul()));
    // Called in spite of the refusal above, with a wrong module and with none: both calls must
    // return without touching the seven bullets.
    eat->directCall(held, held, clips->getItemModul());
    eat->directCall(held, held, nullptr);
    EXPECT_EQ(count(held, bullets), 7);
}

TEST_F(ControllerWorld, WithoutAParentTheParentOperationsDoNothing)
{
    clip->setStartCount(3);
    EntityInstance* loose = spawn(clips);
    testsupport::LogCapture log;
    // This clip lies in no inventory. Moving out must not take its own three bullets away, since
    // nobody would receive them.
    clip->copyToParent(loose, 2, true);
    clip->copyFromParent(loose, 2, true);
    clip->copyAllToParent(loose);
    clip->eatParent(loose, 2);
    EXPECT_EQ(count(loose, bullets), 3);
    EXPECT_EQ(clip->countInHolder(loose), 0);
    EXPECT_EQ(clip->getParentCountSource()->getValue(loose), 0);
    EXPECT_FALSE(clip->getParentHasFreeSource()->getValue(loose));
    EXPECT_EQ(clip->takeFromHolder(loose), nullptr);
    EXPECT_FALSE(InventoryEntityController::holderHasFreePlaces(loose, bullets, 1));
    EXPECT_FALSE(InventoryEntityController::addEntityToHolder(loose, spawn(apples), false));
    InventoryEntityController::addItemsToHolder(loose, apples, 2, false);
    // Having no holder is an ordinary state, so none of the calls above may log anything.
    EXPECT_TRUE(log.lines.empty());
    // A parent whose class has no inventory counts as none.
    loose->setInventoryParent(spawn(apples));
    clip->copyAllToParent(loose);
    EXPECT_EQ(count(loose, bullets), 3);
    EXPECT_FALSE(clip->holderHasFreePlace(loose));
}

TEST_F(ControllerWorld, TheHolderOperationsWorkOnTheParentsInventory)
{
    clipInPlayer(0);
    InventoryModul* playerInventory = InventoryModul::inventoryOf(player);
    InventoryEntityController::addItemsToHolder(held, bullets, 6, false);
    EXPECT_EQ(count(player, bullets), 6);
    // One taken out for use still counts.
    qel_refptr<Entity> inHand = playerInventory->extractItemOfClassForUse(player, bullets);
    ASSERT_NE(inHand, nullptr);
    EXPECT_EQ(clip->getParentCountSource()->getValue(held), 6);
    // Five stored against a limit of six leaves one place: one more bullet fits, two do not.
    playerInventory->registerEntityClassLimit(bullets, 6); // the complex inventory counts the stored five
    EXPECT_TRUE(clip->getParentHasFreeSource()->getValue(held));
    EXPECT_TRUE(InventoryEntityController::holderHasFreePlaces(held, bullets, 1));
    EXPECT_FALSE(InventoryEntityController::holderHasFreePlaces(held, bullets, 2));
    qel_refptr<Entity> taken = clip->takeFromHolder(held);
    ASSERT_NE(taken, nullptr);
    // An item taken from the holder no longer has a parent. Four bullets stay stored, as the one
    // in hand is still out.
    EXPECT_EQ(taken->getInventoryParent(), nullptr);
    EXPECT_EQ(count(player, bullets), 4);
    EXPECT_TRUE(InventoryEntityController::addEntityToHolder(held, spawn(apples), false));
    EXPECT_EQ(count(player, apples), 1);

    // An item in use goes back through the holder's use-item module; one
    // already stored is left alone.
    inHand->setEntityState(esUsed);
    InventoryEntityController::returnUsedItem(held, inHand.get());
    EXPECT_EQ(inHand->getEntityState(), esInventory);
    EXPECT_EQ(count(player, bullets), 5);
    EXPECT_EQ(playerInventory->getItemCount(player, bullets, true), 5);
    InventoryEntityController::returnUsedItem(held, inHand.get());
    EXPECT_EQ(count(player, bullets), 5);
}

TEST_F(ControllerWorld, CopyAllWithoutAnItemClassMovesEveryTradeableItem)
{
    EntityInstance* picker = spawn(players);
    EntityInstance* bag = spawn(sacks);
    InventoryModul* own = InventoryModul::inventoryOf(bag);
    own->addItems(bag, apples, 2);
    own->addItems(bag, keys, 1);
    own->addItems(bag, bullets, 30);
    ASSERT_TRUE(InventoryModul::inventoryOf(picker)->addItemFromWorld(picker, bag));
    // Leaves room for just one of the bag's two apples, so the copying has to deal with an item
    // that is refused.
    InventoryModul::inventoryOf(picker)->registerEntityClassLimit(apples, 1);
    sack->copyAllToParent(bag);
    // What the parent has no room for stays, with its holder.
    EXPECT_EQ(count(picker, apples), 1);
    EXPECT_EQ(count(bag, apples), 1);
    // The refused apple must still name the bag as its parent; an item taken out for the move and
    // not put back properly would fail here.
    EXPECT_EQ(static_cast<ComplexInventoryModul*>(own)->getItemOfClass(bag, u"Apple", 0)->getInventoryParent(), bag);
    // Makes room again. The second copy brings over the apple that was left, so the picker is back
    // at 1 and the bag has none.
    InventoryModul::inventoryOf(picker)->deleteItems(picker, apples, 1);
    sack->copyAllToParent(bag);
    EXPECT_EQ(count(picker, apples), 1);
    EXPECT_EQ(count(picker, bullets), 30);
    // The key is not tradeable and stays in the bag through both copies, although there was no
    // limit on keys.
    EXPECT_EQ(count(picker, keys), 0);
    EXPECT_EQ(count(bag, keys), 1);
    EXPECT_EQ(count(bag, apples) + count(bag, bullets), 0);
    EXPECT_EQ(count(bag, keys), 1);
}

TEST_F(ControllerWorld, EventsOfUnboundCreatorsEatOneAndCopyAllMovesOnlyTheCountedClass)
{
    clipInPlayer(5);
    InventoryModul::inventoryOf(held)->addItems(held, apples, 2);
    // With no source bound to its parameter the creator makes an event with the default count of
    // one, so 5 bullets become 4.
    Event_InventoryEntityController_eatCreator eat;
    std::unique_ptr<Event> one(eat.createEvent(held));
    one->directCall(held, held, clip);
    EXPECT_EQ(count(held, bullets), 4);

    Event_InventoryEntityController_copyAllToParentCreator copyAll;
    std::unique_ptr<Event> all(copyAll.createEvent(held));
    // The clip's controller has bullets as its item class, so copying all is limited to them: the
    // remaining four go and the two apples stay. A sack, which has no item class, would pass on
    // the apples as well.
    all->directCall(held, held, clip);
    EXPECT_EQ(count(player, bullets), 4);
    EXPECT_EQ(count(held, bullets), 0);
    // Items of another class stay with the clip.
    EXPECT_EQ(count(held, apples), 2);
    EXPECT_EQ(count(player, apples), 0);
}

// Registration, parameters and archive: the table of ModulEventsTest.
TEST(InventoryControllerEvents, ABoundCountIsReadForEveryEventAndExactKeepsItsDefault)
{
    qel_refptr<Event_InventoryEntityController_copyToParentCreator> copy(
        new Event_InventoryEntityController_copyToParentCreator());
    qel_refptr<FixedModul<int>> three(new FixedModul<int>(nullptr));
    three->setValue(3);
    copy->setParamSource(0, three.get());
    // An index outside the parameters is ignored without an error, and the source bound at 0 stays
    // in force, as the count of 3 below shows.
    copy->setParamSource(2, three.get()); // outside: nothing changes
    std::unique_ptr<Event> bound(copy->createEvent(nullptr));
    EXPECT_EQ(static_cast<Event_InventoryEntityController_copyToParent*>(bound.get())->count, 3);
    EXPECT_TRUE(static_cast<Event_InventoryEntityController_copyToParent*>(bound.get())->exact);
    // The source is read when an event is created, not when it is bound, so the next event gets 4
    // from the same creator.
    three->setValue(4);
    std::unique_ptr<Event> again(copy->createEvent(nullptr));
    EXPECT_EQ(static_cast<Event_InventoryEntityController_copyToParent*>(again.get())->count, 4);
    // A source of another type unbinds the parameter.
    qel_refptr<FixedModul<bool>> flag(new FixedModul<bool>(nullptr));
    // A bool source does not fit the integer count. It is not merely refused: the earlier source
    // goes too, and the count falls back to its default of 1 instead of staying at 4.
    copy->setParamSource(0, flag.get());
    std::unique_ptr<Event> unbound(copy->createEvent(nullptr));
    EXPECT_EQ(static_cast<Event_InventoryEntityController_copyToParent*>(unbound.get())->count, 1);
}

} // namespace
