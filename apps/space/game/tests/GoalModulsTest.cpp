/*
 * Follows goal modules from their descriptions in the store to a running tree that steers a
 * behaviour. The first tests compare keys, parents, defaults and registrations with tables. The
 * lifecycle tests then build goals by hand in a world of wolves: the modules belong to the class
 * and act as the pattern, while each entity gets a container with running goals of its own. The
 * container is built when the entity is made or when a think or a dump finds it missing, and
 * reading a saved state drops it. The last test takes the whole way through an XML file, from
 * stored instances linked by ID to a compiled class whose entity thinks.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/GoalAI.h"
#include "ai/GoalAIModul.h"
#include "ai/GoalAIModuls.h"
#include "core/RefPtr.h"
#include "entity/EntityInstance.h"
#include "entity/GameEntity.h"
#include "io/ClassRegistry.h"
#include "io/ObjectFile.h"
#include "io/XmlDocument.h"
#include "io/NodeItem.h"
#include "property/EntityInstanceProperty.h"
#include "steering/SeekBehaviours.h"
#include "store/Descriptions.h"
#include "store/GeneralStore.h"
#include "store/Instances.h"
#include "store/PropertyTypes.h"
#include "store/PropertyValues.h"
#include "support/DescribedMembers.h"
#include "support/DescribedModuls.h"
#include "support/EntityNodes.h"
#include "support/FixedValue.h"
#include "support/GameFixture.h"
#include "support/GoalWorld.h"
#include "support/RegisteredClass.h"
#include "system/TempFolder.h"
#include "text/TextConvert.h"

using namespace QelGame;

namespace {

using Keys = std::vector<std::string>;

// ----------------------------------------------------------- descriptions

TEST(GoalModulDescriptions, KeysParentsKindsAndDefaultTexts)
{
    // The keys are compared as ordered lists, so a reordered description fails as well. An empty
    // list means that the class adds no member of its own. The sub goal hangs below a different
    // parent than the goal modules, as it is a record and no module.
    const struct {
        int code;
        const char* parent;
        Keys keys;
    } classes[] = {
        {GoalAIContainerModul::classNumber, "EntityModulContainer", {"Root"}},
        {GoalAIModul::classNumber, "EntityModulContainer", {}},
        {GoalAI_MovementModul::classNumber, "GoalAIModul", {"MovementModul"}},
        {GoalAI_SelectorModul::classNumber, "GoalAIModul", {"Goal"}},
        {GoalAI_SequenceModul::classNumber, "GoalAIModul", {"Goal"}},
        {GoalAI_PriorityModul::classNumber, "GoalAIModul", {"Goal", "Repeat", "UpdateInterval"}},
        {GoalAI_AIControllerModul::classNumber, "GoalAIModul", {}},
        {GoalAI_SubGoal::classNumber, "ReferenceADR", {"Goal", "Condition", "Priority"}},
    };
    for (const auto& c : classes) {
        SCOPED_TRACE(c.code);
        EntityClassDesc* desc = gametest::describedClass(c.code);
        ASSERT_NE(desc, nullptr);
        EXPECT_EQ(toUtf8(desc->getParent()), c.parent);
        EXPECT_EQ(gametest::describedKeys(c.code), c.keys);
    }

    // For links to a single module the description also names the class that may be linked. The
    // cast in the loop checks the kind of member, the text its target.
    const struct {
        int code;
        const char* key;
        const char* type;
    } pointers[] = {
        {GoalAIContainerModul::classNumber, "Root", "GoalAIModul"},
        {GoalAI_MovementModul::classNumber, "MovementModul", "BaseAIMovementModul"},
        {GoalAI_SubGoal::classNumber, "Goal", "GoalAIModul"},
    };
    for (const auto& p : pointers) {
        SCOPED_TRACE(p.key);
        auto* member = dynamic_cast<EntityModulPointerPropertyDesc*>(
            gametest::describedClass(p.code)->findProperty(fromUtf8(p.key)));
        ASSERT_NE(member, nullptr);
        EXPECT_EQ(toUtf8(member->getType()), p.type);
    }

    // The three goals with children hold entries rather than goals: the list admits exactly one
    // type, the record that carries a goal together with its condition and priority.
    for (int code : {GoalAI_SelectorModul::classNumber, GoalAI_SequenceModul::classNumber,
                     GoalAI_PriorityModul::classNumber}) {
        auto* list = dynamic_cast<EntityModulListPropertyDesc*>(gametest::describedClass(code)->findProperty(u"Goal"));
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->getTypes().getCount(), 1);
        EXPECT_EQ(toUtf8(list->getTypes().get(0)->getType()), "GoalAI_SubGoal");
    }

    // Defaults are kept as text, a truth value as "1" and a float with six decimals, so the
    // spelling must match exactly. The mode tells a plain property of the module from an input
    // that can be connected to a value source.
    const struct {
        int code;
        const char* key;
        const char* text;
        int mode;
    } values[] = {
        {GoalAI_PriorityModul::classNumber, "Repeat", "1", pmProperty},
        {GoalAI_PriorityModul::classNumber, "UpdateInterval", "1000000.000000", pmProperty},
        {GoalAI_SubGoal::classNumber, "Condition", "1", pmInput},
        {GoalAI_SubGoal::classNumber, "Priority", "1.000000", pmInput},
    };
    for (const auto& v : values) {
        SCOPED_TRACE(v.key);
        EXPECT_EQ(gametest::describedDefault(v.code, v.key), v.text);
        auto* member = dynamic_cast<EntityModulNormalPropertyDesc*>(
            gametest::describedClass(v.code)->findProperty(fromUtf8(v.key)));
        ASSERT_NE(member, nullptr);
        EXPECT_EQ(member->getMode(), v.mode);
    }
}

TEST(GoalModulRegistration, EveryClassIsCreatableOnceByNameAndCode)
{
    // The codes are written out instead of being taken from the classNumber constants, so changing
    // a constant makes this test fail.
    const struct {
        int code;
        const char* name;
        const char* category; // null: no module
    } rows[] = {
        {4623455, "GoalAIContainerModul", "AI"}, {7453323, "GoalAIModul", "none"},
        {45325423, "GoalAI_MovementModul", "AI"}, {453432, "GoalAI_SubGoal", nullptr},
        {456343, "GoalAI_SelectorModul", "AI"},   {3452345, "GoalAI_SequenceModul", "AI"},
        {8463351, "GoalAI_PriorityModul", "AI"},  {8467218, "GoalAI_AIControllerModul", "AI"},
    };
    EntityGeneralStore* store = entitytest::describedStore();
    // Counted along the way to make sure that the branch for modules really ran.
    int modules = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        qel_refptr<ReferenceQelOB> made = gametest::expectRegisteredOnce(row.code, row.name);
        ASSERT_NE(made, nullptr);
        auto* modul = dynamic_cast<EntityModul*>(made.get());
        // Compares two truths, so it fails both for a module that is none and for a record that
        // has become one.
        EXPECT_EQ(modul != nullptr, row.category != nullptr);
        auto* described = dynamic_cast<EntityModulDesc*>(store->findType(SCode(row.code)).get());
        if (row.category) {
            ++modules;
            ASSERT_NE(described, nullptr) << "registered with the module store";
            EXPECT_EQ(toUtf8(described->getCategory()), row.category);
            EXPECT_EQ(toUtf8(modul->getCategory()), row.category);
        } else {
            EXPECT_EQ(described, nullptr) << "a record, no module";
        }
    }
    // Eight rows less the sub goal, which has no category.
    EXPECT_EQ(modules, 7);
}

// -------------------------------------------------------------- lifecycle

struct GoalModulsTest : ::testing::Test, gametest::GoalWorld {};

TEST_F(GoalModulsTest, TheTreeIsBuiltWhenTheEntityIsMadeAndNotSaved)
{
    // The movement goal is reached from the root through the priority goal's entry. The root is
    // set before the wolf is spawned, because the tree is built from it while the entity is being
    // made.
    auto* walk = addMovement("walk", seek);
    auto* priority = addGoal<GoalAI_PriorityModul>("priority");
    addEntry(priority, walk);
    goals->setRoot(priority);
    EntityInstance* wolf = spawnWolf();
    GoalAI_Container* container = goals->findContainer(wolf);
    ASSERT_NE(container, nullptr) << "built by the notification that the entity is made";
    ASSERT_NE(container->getRoot(), nullptr);
    // A running goal points back to the module it was made from and to the entity it runs for;
    // having no parent marks it as the root.
    EXPECT_EQ(container->getRoot()->getModul(), priority);
    EXPECT_EQ(container->getRoot()->getOwner(), wolf);
    EXPECT_EQ(container->getRoot()->getParent(), nullptr);
    EXPECT_EQ(container->getModul(), goals);
    EXPECT_TRUE(goals->needThink());

    // The server's think runs the tree.
    tick(0.1);
    // Up to here the tree merely existed. The first think activates the movement goal, which then
    // counts as one controller of the behaviour for this wolf.
    EXPECT_EQ(seek->getGoalControl(wolf), 1);

    // Saved and read back: the running tree is dropped, the loaded entity
    // builds a new one on its first think, and nothing is counted twice.
    CXMLDocument doc;
    CXNode* node = entitytest::saveEntityNode(wolf, doc);
    EntityInstance* back = makeInstance(nullptr);
    entitytest::loadEntityNode(back, node);
    // The instance was made without a class, so the class it has now was read from the node.
    ASSERT_EQ(back->getEntityClass(), wolves);
    // As it enters the world the loaded entity may have built its tree,
    // which has not run yet.
    EXPECT_EQ(rootOf(back)->getState(), gsInactive);
    EXPECT_EQ(seek->getGoalControl(back), 0);
    // Called on the module directly, so this step does not depend on whether the loaded entity
    // holds a think reference.
    goals->think(back, 0.1);
    EXPECT_EQ(seek->getGoalControl(back), 1);
    entitytest::loadEntityNode(back, node);
    EXPECT_EQ(goals->findContainer(back), nullptr) << "reading a saved state drops the tree";
    // Dropping the tree must also release the behaviour: the count goes from 1 back to 0.
    // Otherwise the entity would be steered on by a goal that no longer exists.
    EXPECT_EQ(seek->getGoalControl(back), 0);
}

TEST_F(GoalModulsTest, RootsThatMakeNoGoalLeaveTheContainerEmpty)
{
    // The base goal module can be set as a root but makes no running goal, so it ends in the same
    // state as having no root.
    auto* plain = addGoal<GoalAIModul>("plain");
    EntityInstance* first = spawnWolf();
    EXPECT_EQ(rootOf(first), nullptr);
    // A think without a root goal must simply pass. The dump afterwards shows the bare frame with
    // no entry in it.
    goals->think(first, 0.1);
    EXPECT_EQ(dump(first), (Keys{"AIController:<br>", "<ul>", "</ul>"}));
    goals->setRoot(plain);
    EntityInstance* second = spawnWolf();
    EXPECT_EQ(rootOf(second), nullptr);

    // The dump text makes a missing container first.
    auto* sequence = addGoal<GoalAI_SequenceModul>("sequence");
    goals->setRoot(sequence);
    // The wolf was made under the earlier root and has an empty container. Taking the container
    // away makes the dump build one from the new root, and the sequence without entries appears
    // with an empty inner list.
    goals->setContainer(second, nullptr);
    EXPECT_EQ(toUtf8(goals->getDebugHTML(second)), "AIController:<br>\n<ul>\n<li>GoalAI_Sequence: <br>\n<ul>\n</ul>\n</li>\n</ul>");
    EXPECT_NE(goals->findContainer(second), nullptr);
}

TEST_F(GoalModulsTest, AMovementModulEntersItselfOnceAmongItsBehavioursControllers)
{
    auto* walk = addMovement("walk", seek);
    // A movement goal without a behaviour has nobody to enter itself with and must get through the
    // registration all the same.
    addMovement("unbound", nullptr);
    spawnWolf();
    // Registered again, as by a second compilation of its tree.
    CNodeDescription again;
    walk->doRegister(&again);
    // The second registration finds the module already entered. A double entry would let one goal
    // appear as two controllers.
    ASSERT_EQ(seek->getGoalControllerCount(), 1);
    EXPECT_EQ(seek->getGoalController(0), walk);
}

TEST_F(GoalModulsTest, EntryListsAndTheirValues)
{
    auto* sequence = addGoal<GoalAI_SequenceModul>("sequence");
    qel_refptr<GoalAI_SubGoal> a(new GoalAI_SubGoal()), b(new GoalAI_SubGoal()), c(new GoalAI_SubGoal());
    sequence->addEntry(a.get());
    // Inserting at 0 moves the first entry back, giving b, a.
    sequence->insertEntry(0, b.get());
    // Index 5 lies beyond the two entries. The call is refused rather than turned into an append,
    // so c never enters the list.
    sequence->insertEntry(5, c.get());
    ASSERT_EQ(sequence->getEntryCount(), 2);
    EXPECT_EQ(sequence->getEntry(0), b.get());
    // One reference is the local a, the other the list's.
    EXPECT_EQ(a->getRefCount(), 2) << "the list holds its entries";
    sequence->removeEntry(c.get());
    EXPECT_EQ(sequence->getEntryCount(), 2) << "an entry that is not in the list changes nothing";
    sequence->removeEntry(b.get());
    // With b gone, a has moved up from index 1 to 0.
    EXPECT_EQ(sequence->indexOfEntry(a.get()), 0);
    EXPECT_EQ(b->getRefCount(), 1);
    sequence->clearEntries();
    EXPECT_EQ(sequence->getEntryCount(), 0);
    // Clearing gives back the list's references, and the local one remains.
    EXPECT_EQ(a->getRefCount(), 1);

    // Values: the defaults without sources; writes reach instance
    // properties only.
    auto* flag = new EntityInstanceValueProperty<bool>(wolves);
    flag->setName(u"flag");
    wolves->registerModul(flag);
    auto* stored = new EntityInstanceValueProperty<float>(wolves);
    stored->setName(u"weight");
    wolves->registerModul(stored);
    EntityInstance* wolf = spawnWolf();
    // An entry without sources always applies and has weight 1, so a goal can be added without
    // connecting anything.
    EXPECT_TRUE(a->getConditionValue(wolf));
    EXPECT_EQ(a->getPriorityValue(wolf), 1.0f);
    a->setConditionValue(wolf, false);
    // A fixed value can be read but not written: the 7 is dropped and the priority stays at 3.
    gametest::FixedValue<float> weight{3.0f};
    a->setPrioritySource(&weight);
    a->setPriorityValue(wolf, 7.0f);
    EXPECT_EQ(a->getPriorityValue(wolf), 3.0f);
    a->setCondition(flag);
    // The present value is read and its opposite written, so the change is visible whatever the
    // property starts with.
    const bool before = flag->getValue(wolf);
    a->setConditionValue(wolf, !before);
    EXPECT_EQ(flag->getValue(wolf), !before);
    EXPECT_EQ(a->getConditionValue(wolf), !before);
    // Takes the place of the fixed source. The same write of 7 now lands in the wolf's property
    // and comes back through the entry.
    a->setPrioritySource(stored);
    a->setPriorityValue(wolf, 7.0f);
    EXPECT_EQ(stored->getValue(wolf), 7.0f);
    EXPECT_EQ(a->getPriorityValue(wolf), 7.0f);
}

// -------------------------------------------------------------- class files

// A stored module of the class under the parent (none: the class itself).
EntityModulInstance* storeModul(GameEntityInstance* stored, EntityModulInstance* parent, int code,
                                const char16_t* name)
{
    // The returned plain pointer stays valid after this function because the parent or the stored
    // class keeps a reference; it must not be used beyond their life.
    qel_refptr<EntityModulInstance> m = entitytest::makeModulInstance(code, name);
    if (parent)
        parent->pushBackChild(m.get());
    else
        stored->pushBackModul(m.get());
    m->setEntityInstance(stored);
    return m.get();
}

void pointTo(EntityClassInstance* from, const char16_t* key, EntityModulInstance* to)
{
    // The link is stored as the target's ID and not as a pointer, which lets it survive the file.
    // The cast is unchecked, so the key has to name a module link of that instance.
    dynamic_cast<EntityModulIDSourceProperty*>(from->findProperty(key))->setID(to->getID());
}

struct GoalClassFileTest : ::testing::Test, gametest::GameFixture {};

TEST_F(GoalClassFileTest, AClassFileBuildsTheTreeThatDrivesItsBehaviour)
{
    qel_refptr<GameEntityInstance> stored(new GameEntityInstance());
    stored->setName(u"Hound");
    // The behaviour stands beside the goal container at the top level, while the goals are
    // children of the container.
    EntityModulInstance* seek = storeModul(stored.get(), nullptr, SeekModul::classNumber, u"seek");
    EntityModulInstance* goals = storeModul(stored.get(), nullptr, GoalAIContainerModul::classNumber, u"goals");
    EntityModulInstance* choose = storeModul(stored.get(), goals, GoalAI_PriorityModul::classNumber, u"choose");
    EntityModulInstance* walk = storeModul(stored.get(), goals, GoalAI_MovementModul::classNumber, u"walk");
    // The links give the way that control takes later: container to choose, its entry to walk, and
    // walk to seek. Being children of the container does not by itself make the goals part of the
    // tree.
    pointTo(goals, u"Root", choose);
    pointTo(walk, u"MovementModul", seek);
    auto* list = dynamic_cast<EntityModulListProperty*>(choose->findProperty(u"Goal"));
    ASSERT_NE(list, nullptr);
    EntityClassInstance* entry = list->addElement(0);
    ASSERT_NE(entry, nullptr);
    pointTo(entry, u"Goal", walk);

    testsupport::TempFolder folder;
    const CQelString file = folder.wide("hound.xmlentity");
    // Both file functions return 0 on success.
    ASSERT_EQ(saveObjectToXMLFile(file, stored.get()), 0);
    CQelOB* object = nullptr;
    ASSERT_EQ(loadObjectFromXMLFile(file, nullptr, &object), 0);
    qel_refptr<GameEntityInstance> loaded(dynamic_cast<GameEntityInstance*>(object));
    ASSERT_NE(loaded, nullptr);
    // Built from the loaded object and not from the one put together above, so the links have to
    // be found again from what the file holds.
    qel_refptr<EntityClass> built =
        entitytest::describedStore()->createEntityClass(server.get(), loaded.get(), u"Hound");
    ASSERT_NE(built, nullptr);
    classes.push_back(built);

    // Found by the names that went through the file.
    auto* container = dynamic_cast<GoalAIContainerModul*>(built->getEntityModulByName(u"goals"));
    auto* behaviour = dynamic_cast<SeekModul*>(built->getEntityModulByName(u"seek"));
    ASSERT_NE(container, nullptr);
    ASSERT_NE(behaviour, nullptr);
    auto* priority = dynamic_cast<GoalAI_PriorityModul*>(container->getRoot());
    ASSERT_NE(priority, nullptr);
    // Neither value was set on the stored module, so these are the described default texts "1" and
    // "1000000.000000" turned into values.
    EXPECT_TRUE(priority->getRepeat());
    EXPECT_EQ(priority->getUpdateInterval(), 1000000.0f);
    ASSERT_EQ(priority->getEntryCount(), 1);
    // The condition was left unconnected and stays null, which reads as true. The goal was linked
    // by its ID and must have been resolved.
    EXPECT_EQ(priority->getEntry(0)->getCondition(), nullptr);
    EXPECT_NE(priority->getEntry(0)->getGoal(), nullptr);

    built->compile();
    EntityInstance* hound = spawnInstance(built.get());
    // Modules think only for entities that hold a think reference; a
    // creature's movement or senses take one.
    hound->addThink("GoalClassFileTest");
    server->think(0.1);
    ASSERT_NE(container->findContainer(hound), nullptr);
    ASSERT_NE(container->findContainer(hound)->getRoot(), nullptr);
    // One think is enough for the whole chain: the root is active, the movement goal is the
    // behaviour's single controller, and the behaviour runs for this entity.
    EXPECT_EQ(container->findContainer(hound)->getRoot()->getState(), gsActive);
    EXPECT_EQ(behaviour->getGoalControllerCount(), 1);
    EXPECT_EQ(behaviour->getGoalControl(hound), 1);
    EXPECT_TRUE(behaviour->isActiveFor(hound));
}

} // namespace
