/*
 * Drives a game class through its named module slots, its forwarding of placement to the movement
 * module, and the state changes of entities that carry an item module. The fixture makes a class
 * "Lamp", and tests fill it through slot setters or addModul and read it back by getter, list
 * index and event target kind. The item tests add a counting module, compile the class and watch
 * six item outputs in one log, so that setting an entity's state shows what fired and in which
 * order. The recording net keeps the world objects it made, so their creation and destruction can
 * be checked afterwards. The last test starts from stored instances and lets the store build the
 * classes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/AIController.h"
#include "core/RefPtr.h"
#include "entity/Entity.h"
#include "entity/GameClassFactory.h"
#include "entity/GameEntity.h"
#include "entity/GameEntityEditor.h"
#include "event/EventSource.h"
#include "hud/HUDManager.h"
#include "inventory/InventoryModul.h"
#include "item/ItemModul.h"
#include "key/KeyToEventModul.h"
#include "model/ModelModul.h"
#include "model/PlayerModelModul.h"
#include "movement/NoneMovementModul.h"
#include "movement/SpecialMovementControl.h"
#include "remote/RemoteEventReceiver.h"
#include "rules/GameRulesModul.h"
#include "store/GeneralStore.h"
#include "store/Instances.h"
#include "support/DescribedModuls.h"
#include "support/FiringLog.h"
#include "support/GameFixture.h"
#include "support/RecordingNet.h"
#include "team/TeamModul.h"
#include "useitem/UseItemModul.h"
#include "voxeltool/VoxelBlock.h"

using namespace QelGame;

namespace {

// A model module that records its name when it joins a class and whether
// it was disposed.
class WatchedModel : public ModelModul {
public:
    // A null pointer switches the report off. A flag that is passed must outlive the module,
    // because the destructor writes through the pointer.
    WatchedModel(EntityClass* owner, bool* gone) : ModelModul(owner), m_gone(gone) {}
    ~WatchedModel() override
    {
        if (m_gone)
            *m_gone = true;
    }
    void doRegisterModul(CQelOB* parent) override
    {
        // The name is read before the base class does its work, so the list shows what the module
        // was called on entering the registration. Calls with a null parent are left out, which
        // makes the list's size the number of joins.
        if (parent)
            namesAtRegistration.push_back(getName());
        ModelModul::doRegisterModul(parent);
    }
    std::vector<CQelString> namesAtRegistration;

private:
    bool* m_gone;
};

struct GameEntityTest : ::testing::Test, gametest::GameFixture {
    // Counts the list positions that hold this very module, each comparison adding 0 or 1. A
    // result of 2 would mean that the module was registered twice, which getModulCount alone could
    // not tell from a stranger in the list.
    int registrations(EntityClass* cls, EntityModul* modul)
    {
        int n = 0;
        for (int i = 0; i < cls->getModulCount(); ++i)
            n += cls->getModul(i) == modul;
        return n;
    }

    // The base GameFixture is constructed before these members, so net and makeGameClass can be
    // used in their initialisers.
    entitytest::RecordingNetSystem& netSystem = *net;
    GameEntity* lamp = makeGameClass(u"Lamp");
};

TEST_F(GameEntityTest, UnnamedModulesTakeTheSlotNameBeforeTheyAreRegistered)
{
    // The module is created without a name on purpose: the setter then gives it "default_"
    // followed by the slot's word, here "movement" and below "model".
    auto* movement = new NoneMovementModul(lamp);
    lamp->setMovement(movement);
    EXPECT_EQ(movement->getName(), CQelString(u"default_movement"));
    EXPECT_EQ(lamp->getMovement(), movement);

    // The class outlives the test body: no flag to set when it goes.
    auto* model = new WatchedModel(lamp, nullptr);
    lamp->setModel(model);
    ASSERT_EQ(model->namesAtRegistration.size(), 1u);
    EXPECT_EQ(model->namesAtRegistration[0], CQelString(u"default_model"));

    // A name that was set beforehand wins: the team stays "blue" and gets no default name.
    auto* named = new TeamModul(lamp);
    named->setName(u"blue");
    lamp->setTeam(named);
    EXPECT_EQ(named->getName(), CQelString(u"blue"));
    // Movement, model and team, one registration for each setter call.
    EXPECT_EQ(lamp->getModulCount(), 3);
    EXPECT_EQ(GameEntity::slotName(GameEntity::slotCommandTerminalModul), std::u16string(u"commandterminalmodul"));
}

TEST_F(GameEntityTest, ReplacingAModuleDisposesTheOldOneAndSettingTheSameOneKeepsIt)
{
    // Made without owner, so that the module list holds the only class
    // reference (a class keeps the modules made for it).
    bool firstGone = false, secondGone = false;
    auto* first = new WatchedModel(nullptr, &firstGone);
    lamp->setModel(first);
    // Setting the present module again must not take it out first. The list may hold the last
    // reference, so the module would be destroyed while it is being set. The single recorded name
    // also shows that it did not join a second time.
    lamp->setModel(first);
    EXPECT_FALSE(firstGone);
    EXPECT_EQ(registrations(lamp, first), 1);
    EXPECT_EQ(first->namesAtRegistration.size(), 1u);

    // This module must be gone before the test body ends, since its destructor writes to the local
    // secondGone. The replacement by kept further down sees to that.
    auto* second = new WatchedModel(nullptr, &secondGone);
    lamp->setModel(second);
    // The list held the last reference to first, so its destructor has already run when the setter
    // returns.
    EXPECT_TRUE(firstGone);
    EXPECT_EQ(lamp->getModel(), second);
    EXPECT_EQ(registrations(lamp, second), 1);
    EXPECT_EQ(lamp->getModulCount(), 1);

    // A module someone else holds survives the replacement.
    qel_refptr<WatchedModel> kept(new WatchedModel(nullptr, nullptr));
    // Two references now exist, the one of kept and the one of the module list; replacing the
    // module gives back the second only.
    lamp->setModel(kept.get());
    EXPECT_TRUE(secondGone);
    // This last module stays in the class beyond the test body, so it is given no flag.
    lamp->setModel(new WatchedModel(lamp, nullptr));
    // An index of -1 means that the module is in no list any more, although the object itself
    // lives on.
    EXPECT_EQ(kept->getModulIndex(), -1);
    EXPECT_EQ(lamp->getModulCount(), 1);
}

TEST_F(GameEntityTest, AddModulFilesTheFirstOfASlotTypeAndOnlyRegistersTheRest)
{
    auto* model = new ModelModul(lamp);
    // Fits the same slot as the plain model module before it. The order of the list below
    // therefore decides which of the two becomes the class's model.
    auto* secondModel = new PlayerModelModul(lamp);
    auto* rules = new GameRulesModul(lamp);
    auto* keys = new KeyToEventModul(lamp);
    auto* receiver = new RemoteEventReceiver(lamp);
    auto* hud = new HUDManager(lamp);
    auto* special = new SpecialMovementControl(lamp);
    auto* plain = new entitytest::CountingModul(lamp);
    for (EntityModul* m : std::vector<EntityModul*>{model, secondModel, rules, keys, receiver, hud, special, plain})
        lamp->addModul(m);
    // A module already present and a null pointer are both accepted without effect: eight modules
    // were offered in the loop, and the count checked below is still 8.
    lamp->addModul(model);
    lamp->addModul(nullptr);

    EXPECT_EQ(lamp->getModel(), model);
    EXPECT_EQ(lamp->getGameRules(), rules);
    EXPECT_EQ(lamp->getKeyModul(), keys);
    EXPECT_EQ(lamp->getRemoteReceiver(), receiver);
    EXPECT_EQ(lamp->getHUDManager(), hud);
    EXPECT_EQ(lamp->getSpecialMovement(), special);
    EXPECT_EQ(lamp->getInventory(), nullptr);
    // It took no slot and so received no default name, but it is a full member of the list, at
    // index 1 right behind the first model.
    EXPECT_EQ(secondModel->getName(), CQelString());
    EXPECT_EQ(lamp->getModulCount(), 8);
    EXPECT_EQ(registrations(lamp, model), 1);
    EXPECT_EQ(lamp->getModul(1), secondModel);

    // Event targets by kind.
    EXPECT_TRUE(lamp->isGameEntity());
    // The lookup by target kind gives the same modules as the getters. An empty slot, the entity
    // kind and the number 13 all answer null, so callers must check the result.
    EXPECT_EQ(lamp->getStandardModul(EventSource::tkModel), model);
    EXPECT_EQ(lamp->getStandardModul(EventSource::tkGameRules), rules);
    EXPECT_EQ(lamp->getStandardModul(EventSource::tkKeyModul), keys);
    EXPECT_EQ(lamp->getStandardModul(EventSource::tkRemoteReceiver), receiver);
    EXPECT_EQ(lamp->getStandardModul(EventSource::tkHUDManager), hud);
    EXPECT_EQ(lamp->getStandardModul(EventSource::tkTeam), nullptr);
    EXPECT_EQ(lamp->getStandardModul(EventSource::tkEntity), nullptr);
    EXPECT_EQ(lamp->getStandardModul(13), nullptr);

    // A module that leaves the list leaves its slot.
    lamp->unregisterModul(keys);
    EXPECT_EQ(lamp->getKeyModul(), nullptr);
}

TEST_F(GameEntityTest, EditorVisibleNameAndThisValue)
{
    ASSERT_NE(lamp->getEditor(), nullptr);
    EXPECT_EQ(lamp->getEditor()->getDeclarations(), CQelString(u"string name;\n"));
    // Marks the name and returns whether it had been marked before: false on the first call, true
    // on the second.
    EXPECT_FALSE(lamp->getEditor()->markDeclared(u"power"));
    EXPECT_TRUE(lamp->getEditor()->markDeclared(u"power"));

    // The name is worked out in steps: nothing at first, then the item's name once an item module
    // is set, and an explicit visible name before both.
    EXPECT_EQ(lamp->getCalcedVisibleName(), CQelString());
    auto* item = new ItemModul(lamp);
    item->setItemName(u"Lamp of the hall");
    lamp->setItemModul(item);
    EXPECT_EQ(lamp->getCalcedVisibleName(), CQelString(u"Lamp of the hall"));
    lamp->setVisibleName(u"Lamp");
    EXPECT_EQ(lamp->getCalcedVisibleName(), CQelString(u"Lamp"));

    entitytest::TestEntity* e = makeEntity(lamp);
    // The "this" value is owned by the class but answers for the entity it is asked about, so one
    // value serves the entities of the class.
    EXPECT_EQ(lamp->getThisValue()->getValue(e), e);
    EXPECT_EQ(lamp->getThisValue()->getOwner(), lamp);
}

TEST_F(GameEntityTest, WithoutMovementTheForwardingAnswersNeutrally)
{
    entitytest::TestEntity* e = makeEntity(lamp);
    // There is no movement module to take the position, so the write is dropped and the read below
    // gives the origin instead of (1, 2, 3).
    lamp->setEntityPosition(e, CVector3(1, 2, 3));
    EXPECT_EQ(lamp->getEntityPosition(e), CVector3(0, 0, 0));
    EXPECT_EQ(lamp->getEntityRotation(e).angles, CVector3(0, 0, 0));
    EXPECT_EQ(lamp->getEntityBoundingBox(e), CBox(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f));
}

// An item class with recorded state outputs and a counting module.
struct ItemStateTest : GameEntityTest {
    // Item and counter are both in place before compile. All six outputs then report to one log,
    // because the tests compare the order between different outputs and not just whether each one
    // fired.
    ItemStateTest()
    {
        item = new ItemModul(lamp);
        lamp->setItemModul(item);
        counter = new entitytest::CountingModul(lamp);
        lamp->addModul(counter);
        lamp->compile();
        log.watch(item->getOnPickUpSource(), counter, "pickup");
        log.watch(item->getOnDropSource(), counter, "drop");
        log.watch(item->getOnEquipSource(), counter, "equip");
        log.watch(item->getOnUnEquipSource(), counter, "unequip");
        log.watch(item->getOnUseSource(), counter, "use");
        log.watch(item->getOnUnUseSource(), counter, "unuse");
    }
    ItemModul* item;
    entitytest::CountingModul* counter;
    gametest::FiringLog log;
};

TEST_F(ItemStateTest, EnteringTheWorldMakesAWorldObjectAndFiresNothing)
{
    entitytest::TestEntity* e = makeEntity(lamp);
    e->setEntityState(esWorld);
    // An assertion that ends the test, because the next lines read the first element.
    ASSERT_EQ(netSystem.made.size(), 1u);
    EXPECT_EQ(e->getEntity(), netSystem.made[0].get());
    // The world object leads back to its entity through its user data, and the entity leads to the
    // world object: both directions must be set.
    EXPECT_EQ(e->getEntity()->getUserData(), e);
    // Entering the world from the starting state is no drop, so the item stays silent.
    EXPECT_TRUE(log.firings.empty());
    EXPECT_EQ(counter->createEntities, 1);
    EXPECT_EQ(counter->notified, (std::vector<int>{6, 8}));
}

TEST_F(ItemStateTest, StepsUpFireInOrderAfterTheWorldObjectWent)
{
    entitytest::TestEntity* holder = makeEntity(makeClass(u"Holder"));
    entitytest::TestEntity* e = makeEntity(lamp);
    e->setEntityState(esWorld);
    // Must come before the state change: the outputs hand over the inventory parent as their first
    // parameter, and the loop below expects the holder in each firing.
    e->setInventoryParent(holder);
    // One call jumps over the states in between, yet the outputs of the skipped steps fire as
    // well, from the lowest to the highest.
    e->setEntityState(esUsed);
    EXPECT_EQ(log.names(), (std::vector<std::string>{"pickup", "equip", "use"}));
    for (const gametest::Firing& f : log.firings) {
        // The world object was already gone at the first firing, so whatever hangs on these
        // outputs must not count on having one.
        EXPECT_FALSE(f.hadWorldObject) << f.source;
        EXPECT_EQ(f.p1, holder) << f.source;
    }
    // The net system still keeps the object it made, so the count can be read although the entity
    // has let go of it.
    EXPECT_EQ(netSystem.made[0]->destroys, 1);
    EXPECT_EQ(e->getEntity(), nullptr);
    // The first two entries stem from entering the world, the last two from leaving it.
    EXPECT_EQ(counter->notified, (std::vector<int>{6, 8, 9, 7}));
}

TEST_F(ItemStateTest, StepsDownToNoneFireWithoutTouchingTheWorldObject)
{
    entitytest::TestEntity* e = makeEntity(lamp);
    e->setEntityState(esUsed);
    // Forgets what fired on the way up, so that the comparison covers the way down alone.
    log.firings.clear();
    e->setEntityState(esNone);
    // The mirror image of the way up: use, equip and pickup are undone in reverse order.
    EXPECT_EQ(log.names(), (std::vector<std::string>{"unuse", "unequip", "drop"}));
    EXPECT_TRUE(netSystem.made.empty());
    // The entity never was in the world, so the modules hear neither of a world object made nor of
    // one destroyed.
    EXPECT_EQ(counter->createEntities + counter->destroyEntities, 0);
    // No inventory parent was set, and the firing passes that on as null.
    EXPECT_EQ(log.firings[0].p1, nullptr);
}

TEST_F(ItemStateTest, BackIntoTheWorldMakesTheWorldObjectBeforeTheDrop)
{
    entitytest::TestEntity* e = makeEntity(lamp);
    e->setEntityState(esInventory);
    log.firings.clear();
    // Moving between the inventory and this state has no output of its own. The way back is just
    // as silent, since the log compared below holds the drop alone.
    e->setEntityState(esUseAble);
    EXPECT_TRUE(log.firings.empty());
    e->setEntityState(esInventory);
    e->setEntityState(esWorld);
    EXPECT_EQ(log.names(), (std::vector<std::string>{"drop"}));
    // When an item is put down the order is reversed: the world object comes first and the output
    // second, so receivers of the drop can already work with the object.
    EXPECT_TRUE(log.firings[0].hadWorldObject);
}

TEST_F(ItemStateTest, WithoutNeedEntityNoWorldObjectIsMadeOrReleased)
{
    // Switches off the net object only. The modules are still told once that the entity enters the
    // world and once that it leaves, as the two counts show.
    lamp->setNeedEntity(false);
    entitytest::TestEntity* e = makeEntity(lamp);
    e->setEntityState(esWorld);
    e->setEntityState(esNone);
    EXPECT_TRUE(netSystem.made.empty());
    EXPECT_EQ(counter->createEntities, 1);
    EXPECT_EQ(counter->destroyEntities, 1);
}

TEST_F(GameEntityTest, NoneMovementKeepsPlacementInTheEntityAndMirrorsIt)
{
    auto* movement = new NoneMovementModul(lamp);
    lamp->setMovement(movement);
    lamp->compile();
    entitytest::TestEntity* e = makeEntity(lamp);
    // The entity has no world object yet. The position is kept all the same, because the movement
    // stores it with the entity.
    lamp->setEntityPosition(e, CVector3(1, 2, 3));
    EXPECT_EQ(lamp->getEntityPosition(e), CVector3(1, 2, 3));
    // Flag, angles and number each get a value of their own, so that a part lost on the way
    // through the store is noticed.
    NetRotation turned;
    turned.flag = true;
    turned.angles = CVector3(10, 20, 30);
    turned.number = 0.5f;
    lamp->setEntityRotation(e, turned);
    const NetRotation back = lamp->getEntityRotation(e);
    EXPECT_TRUE(back.flag);
    EXPECT_EQ(back.angles, CVector3(10, 20, 30));
    EXPECT_EQ(back.number, 0.5f);

    // With a world object: stored and passed on; reading stays with the store.
    e->setEntityState(esWorld);
    // This local hides the fixture's member of the same name; from here on it means the world
    // object.
    auto* net = netSystem.made.at(0).get();
    lamp->setEntityPosition(e, CVector3(4, 5, 6));
    EXPECT_EQ(net->position, CVector3(4, 5, 6));
    // Changes the world object behind the movement's back. The read still gives (4, 5, 6), which
    // proves that it comes from the store and not from the object.
    net->position = CVector3(9, 9, 9);
    EXPECT_EQ(lamp->getEntityPosition(e), CVector3(4, 5, 6));
    // Only the flag changes, so the second write must replace the stored rotation and also reach
    // the world object.
    turned.flag = false;
    lamp->setEntityRotation(e, turned);
    EXPECT_FALSE(net->rotation.flag);
    EXPECT_FALSE(lamp->getEntityRotation(e).flag);
}

// Stored classes become game entity classes: modules filed into their
// slots, a none movement "default_movement" when they store no movement.
TEST_F(GameEntityTest, StoredClassesBecomeGameEntitiesWithAMovement)
{
    EntityGeneralStore* store = entitytest::describedStore();
    // The casts to GameEntity below depend on this factory, as the store builds the classes
    // through it.
    EXPECT_EQ(store->getClassFactory(), GameClassFactory::getInstance());
    qel_refptr<GameEntityInstance> stored(new GameEntityInstance());
    stored->pushBackModul(entitytest::makeModulInstance(ItemModul::classNumber, u"Item").get());
    qel_refptr<EntityClass> built = store->createEntityClass(server.get(), stored.get(), u"Apple");
    auto* apple = dynamic_cast<GameEntity*>(built.get());
    ASSERT_NE(apple, nullptr);
    // The fixture now holds a reference as well. Without it the class could go when built is
    // reassigned for the walker, while apple still points to it.
    classes.push_back(built);
    ASSERT_NE(apple->getItemModul(), nullptr);
    EXPECT_EQ(apple->getItemModul()->getName(), CQelString(u"Item"));
    auto* movement = dynamic_cast<NoneMovementModul*>(apple->getMovement());
    ASSERT_NE(movement, nullptr);
    EXPECT_EQ(movement->getName(), CQelString(u"default_movement"));
    // The stored item plus the movement that was added on building.
    EXPECT_EQ(apple->getModulCount(), 2);

    qel_refptr<GameEntityInstance> walking(new GameEntityInstance());
    walking->pushBackModul(entitytest::makeModulInstance(NoneMovementModul::classNumber, u"Feet").get());
    built = store->createEntityClass(server.get(), walking.get(), u"Walker");
    auto* walker = dynamic_cast<GameEntity*>(built.get());
    ASSERT_NE(walker, nullptr);
    classes.push_back(built);
    ASSERT_NE(walker->getMovement(), nullptr);
    EXPECT_EQ(walker->getMovement()->getName(), CQelString(u"Feet"));
    // The stored movement "Feet" fills the slot, so no default movement is added and the count
    // stays at 1.
    EXPECT_EQ(walker->getModulCount(), 1);
}

} // namespace
