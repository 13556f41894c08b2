/*
 * Checks entity instances against a recording net system: loading and saving by class name, boxes,
 * nested inventories, abilities and death, player binding, life cycle and mods. makeGameClass
 * builds a compiled class, make or spawn puts an instance of it into the fixture's list, and save
 * and load carry instances through an XML node. The world holds a reference of its own, so a test
 * that wants a spawned instance gone sets its state to esNone and also clears the list. World
 * objects show up in netSystem.made, where the tests inspect and alter them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/LogCapture.h"
#include "core/RefPtr.h"
#include "entity/EntityInstance.h"
#include "entity/GameEntity.h"
#include "inventory/InventoryModul.h"
#include "io/ClassRegistry.h"
#include "io/ObjectArchive.h"
#include "io/XmlDocument.h"
#include "item/ItemModul.h"
#include "ModHooks.h"
#include "movement/NoneMovementModul.h"
#include "rules/FirstPersonGameRules.h"
#include "rules/GameRulesModul.h"
#include "support/EntityNodes.h"
#include "support/GameFixture.h"
#include "support/RecordingNet.h"
#include "support/TableAbilities.h"
#include "text/TextConvert.h"

using namespace QelGame;

namespace {

using gametest::TableAbilities;

// Rules that say an entity is dead when told so.
class DeadRules : public GameRulesModul {
public:
    explicit DeadRules(EntityClass* owner) : GameRulesModul(owner) {}
    bool isDead(EntityInterface*) override { return true; }
};

struct EntityInstanceTest : ::testing::Test, gametest::GameFixture {
    // The instances go first, while the server, the classes and the net system of the base fixture
    // still exist.
    ~EntityInstanceTest() override { instances.clear(); }

    // A compiled game class with a none movement and a counting module.
    GameEntity* makeGameClass(const char16_t* name)
    {
        // Movement and counter are in place before compile. Some tests add rules, an inventory or
        // an item module to the compiled class later, and its existing instances must pick these
        // up at once.
        auto* cls = new GameEntity(server.get(), CQelString(name, false));
        classes.emplace_back(cls);
        cls->setMovement(new NoneMovementModul(cls));
        auto* counter = new entitytest::CountingModul(cls);
        cls->addModul(counter);
        cls->compile();
        return cls;
    }
    EntityInstance* make(EntityClass* cls)
    {
        // The list holds the counted reference and the caller gets a plain pointer. That pointer
        // is good only while the list or the world still holds the instance.
        instances.emplace_back(new EntityInstance(server.get(), cls));
        return instances.back().get();
    }
    // Spawned as the server does: create, into the world, placed, set up.
    EntityInstance* spawn(EntityClass* cls, const CVector3& at)
    {
        EntityInstance* e = make(cls);
        e->create();
        // Entering the world is what makes the net object, so the position is set afterwards and
        // reaches that object too.
        e->setEntityState(esWorld);
        e->ei_setPosition(at);
        e->aftercreate();
        return e;
    }
    CXNode* save(Entity* entity, CXDocument& doc) { return entitytest::saveEntityNode(entity, doc); }
    // A class-less instance read from the node.
    EntityInstance* load(CXNode* node)
    {
        // The instance starts with no class, and the entityclass property of the node decides
        // which one it gets.
        EntityInstance* e = make(nullptr);
        entitytest::loadEntityNode(e, node);
        return e;
    }
    static entitytest::CountingModul* counterOf(EntityClass* cls)
    {
        // The counting module is looked up under the name EntityModul. The cast gives null if the
        // module found there is of another type.
        return dynamic_cast<entitytest::CountingModul*>(cls->getEntityModulByClassName(u"EntityModul"));
    }

    // Bound to an object of the base fixture, which is fully constructed before this member is
    // initialised.
    entitytest::RecordingNetSystem& netSystem = *net;
    // Counted references, so clearing the list destroys exactly those instances that nobody else
    // holds.
    std::vector<qel_refptr<EntityInstance>> instances;
};

TEST_F(EntityInstanceTest, TheRegistryMakesAnUncountedInstanceWithoutClass)
{
    // If the registry made nothing, or something of another type, the casts give null and the
    // assertion below ends the test before the instance is used.
    qel_refptr<ReferenceQelOB> made(
        dynamic_cast<ReferenceQelOB*>(CRTTIManager::getInstance()->createObject(SCode(644300), nullptr)));
    auto* instance = dynamic_cast<EntityInstance*>(made.get());
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(toUtf8(instance->getClassName()), "EntityInstance");
    EXPECT_EQ(instance->getEntityClass(), nullptr);
    EXPECT_EQ(instance->getNode(), nullptr);
}

TEST_F(EntityInstanceTest, AnOldClassNameLoadsAsItsRenameAndIsWrittenBackRenamed)
{
    GameEntity* lamp = makeGameClass(u"Voxel_Lamp");
    EntityInstance* original = spawn(lamp, CVector3(1, 2, 3));
    CXMLDocument doc;
    CXNode* node = save(original, doc);
    EXPECT_EQ(node->getPropString(u"entityclass", CQelString()), CQelString(u"Voxel_Lamp"));
    ASSERT_NE(node->getNodeByName(u"propertynode"), nullptr);
    // Puts the old name into a node that was saved under the new one, so everything else in it is
    // a genuine save.
    node->setPropString(u"entityclass", u"Lamp");
    // The world and the list both have to let go of the original. Otherwise it would still be
    // counted, and the instance count of 1 below would not stand for the loaded one alone.
    original->setEntityState(esNone);
    instances.clear();

    EntityInstance* back = load(node);
    EXPECT_FALSE(back->hasReadFailed());
    EXPECT_EQ(back->getEntityClass(), lamp);
    EXPECT_EQ(lamp->getInstancedEntityCount(), 1);
    EXPECT_EQ(back->ei_getPosition(), CVector3(1, 2, 3));
    EXPECT_EQ(back->getEntityState(), esWorld);
    CXMLDocument again;
    // Saving writes the name of the class actually found, so an old name disappears with the next
    // save.
    EXPECT_EQ(save(back, again)->getPropString(u"entityclass", CQelString()), CQelString(u"Voxel_Lamp"));
}

TEST_F(EntityInstanceTest, NamesAreMatchedExactlyAndRenamedOnlyWhenMissing)
{
    struct Row {
        const char16_t* stored;
        const char16_t* loadsAs; // null: no class
    };
    // Registered names win over renames. Axe is registered and stays Axe, Lamp is not and becomes
    // Voxel_Lamp, lamp differs in case and finds nothing, and Shovel ends without a class.
    makeGameClass(u"Voxel_Lamp");
    makeGameClass(u"Axe");
    makeGameClass(u"Item_Plant_Tool");
    const Row rows[] = {
        {u"Lamp", u"Voxel_Lamp"}, {u"lamp", nullptr},     {u"Axe", u"Axe"},
        {u"Shovel", nullptr},     {u"Voxel_Lamp", u"Voxel_Lamp"}, {u"", nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(toUtf8(CQelString(row.stored)));
        CXMLDocument doc;
        CXNode* node = doc.getRoot()->addNode(u"Entity");
        node->setPropString(u"entityclass", row.stored);
        // A new capture for each row keeps the counts apart: no missing class line when the row
        // loads, exactly one when it does not.
        testsupport::LogCapture log;
        EntityInstance* e = load(node);
        if (row.loadsAs) {
            ASSERT_NE(e->getEntityClass(), nullptr);
            EXPECT_EQ(e->getEntityClass()->getEntityName(), CQelString(row.loadsAs));
            EXPECT_EQ(log.countStartingWith("Missing Entityclass: "), 0);
        } else {
            EXPECT_TRUE(e->hasReadFailed());
            EXPECT_EQ(e->getEntityClass(), nullptr);
            ASSERT_EQ(log.countStartingWith("Missing Entityclass: "), 1);
            EXPECT_TRUE(log.contains("Missing Entityclass: " + toUtf8(CQelString(row.stored))));
        }
    }
}

TEST_F(EntityInstanceTest, AnInstanceWithoutClassReachesNoModuleListOrCount)
{
    // The lamp class serves as a witness: a failed load must change neither its instance count nor
    // its counting module.
    GameEntity* lamp = makeGameClass(u"Voxel_Lamp");
    CXMLDocument doc;
    CXNode* node = doc.getRoot()->addNode(u"Entity");
    // The node claims that the entity was in the world. Without a class this state must not be
    // taken over, so the instance stays at esNone and the world stays empty.
    node->setPropInt(u"entitystate", esWorld);
    testsupport::LogCapture log;
    EntityInstance* e = load(node);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], "Missing Entityclass: ");
    EXPECT_EQ(e->getNode(), nullptr);
    EXPECT_EQ(e->getEntityState(), esNone);
    EXPECT_EQ(server->getWorldCount(), 0);
    EXPECT_FALSE(e->isCreated());
    EXPECT_EQ(lamp->getInstancedEntityCount(), 0);
    // Without class the interface answers neutrally.
    EXPECT_EQ(e->ei_getPosition(), CVector3(0, 0, 0));
    // The fallback is a box of edge length 1 centred on the origin, not an empty one.
    EXPECT_EQ(e->ei_getBox(), CBox(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f));
    EXPECT_FALSE(e->isDead());
    EXPECT_EQ(e->getAbilityAsInt(u"strength"), 0);
    // Destroys the instance before the counter is read, so the check covers its end as well.
    instances.clear();
    EXPECT_EQ(counterOf(lamp)->creates, 0);
}

TEST_F(EntityInstanceTest, TheTransformedBoxIsTheMovementBoxAtThePosition)
{
    GameEntity* lamp = makeGameClass(u"Voxel_Lamp");
    EntityInstance* e = spawn(lamp, CVector3(10, 0, 5));
    ASSERT_EQ(netSystem.made.size(), 1u);
    EXPECT_EQ(netSystem.made[0]->position, CVector3(10, 0, 5));
    // The box is changed on the recorded net object after spawning, and the instance must report
    // the new values rather than a copy taken earlier.
    netSystem.made[0]->box = CBox(-0.5f, 0, -0.5f, 0.5f, 2, 0.5f);
    EXPECT_EQ(e->ei_getBox(), CBox(-0.5f, 0, -0.5f, 0.5f, 2, 0.5f));
    // The position is added to both corners: x runs from -0.5 + 10 = 9.5 to 0.5 + 10 = 10.5, z
    // from -0.5 + 5 = 4.5 to 0.5 + 5 = 5.5, and y is unchanged.
    EXPECT_EQ(e->ei_getTransformedBox(), CBox(9.5f, 0, 4.5f, 10.5f, 2, 5.5f));
    EXPECT_EQ(e->getPosition(), CVector3(10, 0, 5));
    EXPECT_EQ(e->getGameEntity(), lamp);
}

TEST_F(EntityInstanceTest, AnItemInNestedInventoriesUsesItsOutermostCarriersWorldObject)
{
    GameEntity* people = makeGameClass(u"People");
    GameEntity* bags = makeGameClass(u"Bag");
    // The bags are made but never enter the world, so they have no world object of their own and
    // must borrow one.
    bags->setNeedEntity(false);
    EntityInstance* carrier = spawn(people, CVector3(0, 0, 0));
    EntityInstance* outer = make(bags);
    EntityInstance* inner = make(bags);
    EntityInstance* item = make(bags);
    outer->setInventoryParent(carrier);
    inner->setInventoryParent(outer);
    item->setInventoryParent(inner);
    EXPECT_EQ(item->ei_getEntity(), nullptr);
    // The walk goes from item to inner to outer to carrier, the first without a parent, and uses
    // the carrier's world object.
    EXPECT_EQ(item->ei_getUseEntity(), carrier->getEntity());
    EXPECT_NE(carrier->getEntity(), nullptr);
    // Parents from a damaged save may form a ring: the walk ends.
    outer->setInventoryParent(item);
    // The chain is now item, inner, outer and item again. It no longer leads to the carrier, so
    // there is no object to use.
    EXPECT_EQ(item->ei_getUseEntity(), nullptr);
}

TEST_F(EntityInstanceTest, AbilitiesAndDeathComeFromTheClassRules)
{
    GameEntity* smiths = makeGameClass(u"Smith");
    EntityInstance* e = spawn(smiths, CVector3(0, 0, 0));
    EXPECT_EQ(e->getAbilityAsString(u"title"), CQelString());
    // The class has no rules yet, so this call must be harmless and leave no trace. The table
    // later holds a single addition, the one made after the rules were set.
    e->addIntToAbility(u"strength", 2);

    auto* rules = new FirstPersonGameRules(smiths);
    qel_refptr<TableAbilities> table(new TableAbilities());
    rules->setAbilities(table.get());
    smiths->setGameRules(rules);
    // The rules were given to the class after the instance was spawned, and the instance still
    // answers from them. The 7 comes from the table.
    EXPECT_EQ(e->getAbilityAsInt(u"strength"), 7);
    EXPECT_EQ(table->asked, e);
    EXPECT_EQ(e->getAbilityAsString(u"title"), CQelString(u"Smith"));
    e->addIntToAbility(u"strength", 2);
    ASSERT_EQ(table->added.size(), 1u);
    EXPECT_EQ(table->added[0].second, 2);
    EXPECT_FALSE(e->isDead());

    // Rules that are not first-person ones have no abilities.
    GameEntity* ghosts = makeGameClass(u"Ghost");
    // DeadRules derives from the general rules module. Death is asked there, while abilities need
    // first-person rules and fall back to 0.
    ghosts->setGameRules(new DeadRules(ghosts));
    EntityInstance* ghost = make(ghosts);
    EXPECT_TRUE(ghost->isDead());
    EXPECT_EQ(ghost->getAbilityAsInt(u"strength"), 0);
}

TEST_F(EntityInstanceTest, QueriesAnswerTheGameClassAndItsInventory)
{
    GameEntity* chests = makeGameClass(u"Chest");
    EntityInstance* e = make(chests);
    Entity* self = nullptr;
    EntityClass* cls = nullptr;
    // A pointer that is not null and is never dereferenced. It shows that a query that finds no
    // inventory still overwrites the output with null.
    EntityModul* inventory = reinterpret_cast<EntityModul*>(1);
    EXPECT_TRUE(e->queryGameEntity(&self, &cls));
    EXPECT_EQ(self, e);
    EXPECT_EQ(cls, chests);
    EXPECT_FALSE(e->queryInventory(&self, &inventory));
    EXPECT_EQ(inventory, nullptr);
    auto* own = new InventoryModul(chests);
    chests->setInventory(own);
    EXPECT_TRUE(e->queryInventory(&self, &inventory));
    EXPECT_EQ(inventory, own);

    EXPECT_FALSE(e->isGroupAble());
    auto* item = new ItemModul(chests);
    item->setGroupAble(true);
    chests->setItemModul(item);
    EXPECT_TRUE(e->isGroupAble());

    // A plain entity class is no game class.
    EntityInstance* plain = make(makeClass(u"Plain"));
    // cls still holds the chest class from the first query, so the null below proves that a
    // failing query clears it.
    EXPECT_FALSE(plain->queryGameEntity(&self, &cls));
    EXPECT_EQ(cls, nullptr);
}

TEST_F(EntityInstanceTest, ThePlayerViewFollowsTheWorldObject)
{
    GameEntity* people = makeGameClass(u"People");
    EntityInstance* e = make(people);
    entitytest::RecordingNetPlayer first, second;
    // The player is bound before there is a world object: he gets the entity at once, and the net
    // object follows when the entity enters the world.
    e->setPlayer(&first);
    EXPECT_EQ(first.boundEntity(), e);
    EXPECT_EQ(first.boundNet(), nullptr);
    e->setEntityState(esWorld);
    EXPECT_EQ(first.boundNet(), netSystem.made.at(0).get());
    // A change of player has to release the first one completely, both entity and net object,
    // before only the second one sees them.
    e->setPlayer(&second);
    EXPECT_EQ(first.boundEntity(), nullptr);
    EXPECT_EQ(first.boundNet(), nullptr);
    EXPECT_EQ(second.boundNet(), netSystem.made.at(0).get());
    EXPECT_EQ(second.boundEntity(), e);
    EXPECT_EQ(e->ei_getPlayer(), &second);
    // Moving into an inventory destroys the world object, and the player must not keep pointing to
    // it.
    e->setEntityState(esInventory);
    EXPECT_EQ(second.boundNet(), nullptr);
    EXPECT_EQ(netSystem.made[0]->destroys, 1);
    e->setEntityState(esWorld);
    // From here on only the world keeps the instance alive. Setting esNone below ends it, so e
    // must not be used after that line.
    instances.clear();
    e->setEntityState(esNone); // the world's reference was the last
    EXPECT_EQ(second.boundNet(), nullptr);
}

TEST_F(EntityInstanceTest, LifeCycleFlagsAndCounts)
{
    GameEntity* lamp = makeGameClass(u"Voxel_Lamp");
    entitytest::CountingModul* counter = counterOf(lamp);
    EntityInstance* e = make(lamp);
    EXPECT_EQ(lamp->getInstancedEntityCount(), 1);
    EXPECT_FALSE(e->isCreated() || e->isInitialised() || e->isDestroyed());
    e->create();
    EXPECT_TRUE(e->isCreated());
    EXPECT_EQ(counter->creates, 1);
    e->aftercreate();
    EXPECT_TRUE(e->isInitialised());
    e->setEntityState(esWorld);
    // Entering the world a second time must do nothing, hence the single createEntity counted
    // below.
    e->setEntityState(esWorld);
    EXPECT_EQ(counter->createEntities, 1);
    e->destroy();
    EXPECT_TRUE(e->isDestroyed());
    EXPECT_FALSE(e->isCreated() || e->isInitialised());

    // Never created: no module's destroy; the count goes with the instance.
    make(lamp);
    // The destroyed instance is still counted, because the count follows the lifetime of the
    // object and not the call to destroy.
    EXPECT_EQ(lamp->getInstancedEntityCount(), 2);
    e->setEntityState(esNone); // the world lets go of it
    instances.clear();
    EXPECT_EQ(lamp->getInstancedEntityCount(), 0);
}

// Mods receive the game's entity instances as the entity interface they
// declare.
TEST_F(EntityInstanceTest, ModsReceiveTheInstanceAsTheirEntityInterface)
{
    // Records the arguments of the call and does nothing else, so the test can compare them
    // afterwards.
    struct SavingMod : Orbendal::CModServer {
        void savePlayer(EntityInterface* player, CXNode* node, ReferenceADR*) override
        {
            saved = player;
            savedNode = node;
        }
        EntityInterface* saved = nullptr;
        CXNode* savedNode = nullptr;
    };
    qel_refptr<SavingMod> mod(new SavingMod());
    EntityInstance* e = make(makeGameClass(u"People"));
    CXMLDocument doc;
    // Calling through the base type makes the call depend on the override, which would be bypassed
    // if the signatures did not match.
    Orbendal::CModServer* part = mod.get();
    part->savePlayer(e, doc.getRoot(), nullptr);
    // Both sides are compared as EntityInterface pointers, so the check holds even if the
    // conversion shifts the address.
    EXPECT_EQ(mod->saved, e);
    EXPECT_EQ(mod->savedNode, doc.getRoot());
}

} // namespace
