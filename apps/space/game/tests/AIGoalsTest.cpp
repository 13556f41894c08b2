/*
 * Checks the goal classes and the controller data directly, mostly without running the world:
 * urgency, lead, validity, debug text, archiving and the operations on the goal list. The fixture
 * spawns one wolf and works on its data, whose four standing goals are the starting point of the
 * list checks. Goals come either from the class registry by name, standing alone, or from addGoal,
 * which puts them into the data's list. Archive checks write the data, read it into a new object
 * and compare the two, in places after altering the written node.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/AIController.h"
#include "ai/AIControllerData.h"
#include "ai/AIGoals.h"
#include "ai/GoalAI.h"
#include "ai/GoalAIModul.h"
#include "ai/GoalAIModuls.h"
#include "core/Exception.h"
#include "core/RefPtr.h"
#include "entity/EntityInstance.h"
#include "io/ClassRegistry.h"
#include "io/ObjectArchive.h"
#include "io/ValueText.h"
#include "io/XmlDocument.h"
#include "support/AIWorld.h"
#include "support/ArchiveBytes.h"
#include "support/RegisteredClass.h"
#include "text/StringList.h"
#include "text/TextConvert.h"

using namespace QelGame;

namespace {

// A goal made by the class registry from its class name; null when no
// creator has the name.
qel_refptr<CAIGoal> makeGoal(const char* name)
{
    // Walks the registered creators rather than using new, so a goal class without a creator shows
    // up as null. The cast also gives null if the name belongs to something that is not a goal.
    CRTTIManager* registry = CRTTIManager::getInstance();
    for (int i = 0; i < registry->getCreatorCount(); ++i)
        if (toUtf8(registry->getCreator(i)->getClassName()) == name)
            return qel_refptr<CAIGoal>(dynamic_cast<CAIGoal*>(registry->getCreator(i)->createInstance(nullptr)));
    return nullptr;
}

// The wolf is spawned but not ticked, so every test starts with needs at 0 and no current goal.
// Both pointers are plain ones into the fixture's world and end with the wolf.
struct AIGoalsTest : ::testing::Test, gametest::AIWorld {
    AIGoalsTest()
    {
        wolf = spawnWolf();
        data = dataOf(wolf);
    }
    // A goal of the wolf's data, as the data makes them.
    template <class G>
    G* addGoal()
    {
        // The data's list keeps the goal, so the pointer returned is good only as long as the goal
        // stays listed or a test holds its own reference.
        auto* goal = new G();
        data->addGoal(goal);
        return goal;
    }
    EntityInstance* wolf;
    CAIControllerData* data;
};

TEST_F(AIGoalsTest, UrgenciesFollowTheNeedsAndTheGoalModules)
{
    struct Row {
        const char* goal;
        int modul; // -1: none set
        float hunger, fear;
        float urgency;
    };
    // Eating follows hunger up to 1, so 1.7 gives 1. Stress idle follows fear up to 2 but has no
    // lower bound, so -5 stays -5. A kind that needs a module answers -1 without it, which keeps
    // it below idle's 0.5.
    const Row rows[] = {
        {"CAIEatGoal", AIController::goalEat, 0.3f, 0, 0.3f},
        {"CAIEatGoal", AIController::goalEat, 1.7f, 0, 1.0f},
        {"CAIEatGoal", -1, 0.3f, 0, -1.0f},
        {"CAIStressIdleGoal", AIController::goalStressIdle, 0, 3.0f, 2.0f},
        {"CAIStressIdleGoal", AIController::goalStressIdle, 0, -5.0f, -5.0f},
        {"CAIStressIdleGoal", -1, 0, 1.0f, -1.0f},
        {"CAIIdleGoal", -1, 0, 0, 0.5f},
        {"CAIAttackGoal", AIController::goalAttack, 0, 0, 5.0f},
        {"CAIAttackGoal", -1, 0, 0, -1.0f},
        {"CAIFleeGoal", AIController::goalFlee, 0, 0, 0.0f},
        {"CAIFleeGoal", -1, 0, 0, -1.0f},
        {"CAITalkGoal", -1, 0, 0, -1.0f},
        {"CAIQuestGoal", -1, 0, 0, -1.0f},
        {"CAIGoal", -1, 0, 0, 0.0f},
        {"CAIAttackFleeGoal", -1, 0, 0, 0.0f},
    };
    GoalAI_MovementModul modul(nullptr);
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.goal) + " with hunger " + std::to_string(row.hunger) + ", fear " +
                     std::to_string(row.fear));
        // Sets the row's module and clears the other kinds in one pass, so that nothing from the
        // previous row can lend a goal its urgency.
        for (int kind = 0; kind < AIController::goalModulKindCount; ++kind)
            ai->setGoalModul(kind, kind == row.modul ? &modul : nullptr);
        qel_refptr<CAIGoal> goal = makeGoal(row.goal);
        ASSERT_NE(goal, nullptr);
        goal->setController(data);
        data->setHunger(row.hunger);
        data->setFear(row.fear);
        EXPECT_EQ(goal->getUrgency(), row.urgency);
        // The goal of a kind with a module builds that module's tree node.
        qel_refptr<GoalAI> tree(goal->createGoalAI(wolf, 0, nullptr, wolf, nullptr));
        // The rows with a module are exactly those that must yield a tree; for the others a null
        // tree is the right answer.
        EXPECT_EQ(tree != nullptr, row.modul >= 0);
        if (tree) {
            EXPECT_EQ(tree->getModul(), &modul);
            EXPECT_EQ(tree->getEntity(), wolf);
            EXPECT_EQ(tree->getState(), gsInactive);
        }
        goal->setController(nullptr);
        // The goal reaches its module through the data, so a kind with a module falls back to -1.
        // Idle and the base goal do not ask the data and keep their 0.5 and 0.
        EXPECT_EQ(goal->getUrgency(), row.modul >= 0 ? -1.0f : row.urgency) << "without data no module is reached";
    }
    // The module is a local of this test, so the controller must drop its pointer before the test
    // ends.
    for (int kind = 0; kind < AIController::goalModulKindCount; ++kind)
        ai->setGoalModul(kind, nullptr);
}

TEST_F(AIGoalsTest, PrioritiesAndEatingByClass)
{
    // The priority is the lead that a goal gets while it is current: it is added to its urgency
    // when others compete. An attack with 5 + 2 therefore holds until something exceeds 7.
    struct Row {
        const char* goal;
        float priority;
        bool eating;
    };
    const Row rows[] = {
        {"CAIGoal", 0.2f, false},          {"CAIIdleGoal", 0.2f, false},       {"CAIEatGoal", 0.2f, true},
        {"CAIDeadGoal", 0.2f, false},      {"CAIStressIdleGoal", 0.5f, false}, {"CAIAttackFleeGoal", 0.2f, false},
        {"CAIAttackGoal", 2.0f, false},    {"CAIFleeGoal", 1.0f, false},       {"CAITalkGoal", 100.0f, false},
        {"CAIQuestGoal", 1.0f, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.goal);
        qel_refptr<CAIGoal> goal = makeGoal(row.goal);
        ASSERT_NE(goal, nullptr);
        EXPECT_EQ(goal->getPriority(), row.priority);
        // Eating is what makes hunger fall instead of rise while the goal is current, so a second
        // class answering true would change the needs as well.
        EXPECT_EQ(goal->isEating(), row.eating);
        EXPECT_EQ(toUtf8(goal->getClassName()), row.goal);
    }
}

TEST_F(AIGoalsTest, TheDeadGoalAsksTheGameRules)
{
    // Index 3 is the last of the standing goals. The cast guards the test against a changed order.
    CAIDeadGoal* dead = dynamic_cast<CAIDeadGoal*>(data->getGoal(3));
    ASSERT_NE(dead, nullptr);
    EXPECT_EQ(dead->getUrgency(), -1.0f);
    rules->setHealth(wolf, 0);
    EXPECT_EQ(dead->getUrgency(), 10000.0f);
    // An entity whose class has no game rules is not dead.
    entitytest::TestEntity* ghost = makeEntity(makeClass(u"Ghost"));
    // The goal asks about the data's entity, not about the wolf it was made for, so exchanging the
    // entity changes the answer without touching the goal.
    data->setEntity(ghost);
    EXPECT_EQ(dead->getUrgency(), -1.0f);
    data->setEntity(nullptr);
    EXPECT_EQ(dead->getUrgency(), -1.0f);
}

TEST_F(AIGoalsTest, TheTimeOutRuleCountsRealSecondsWhileUnseen)
{
    EntityInstance* lamb = spawnSheep();
    auto* attack = addGoal<CAIAttackGoal>();
    attack->setEntityCode(lamb->getEntityCode());
    attack->init(120);
    EXPECT_EQ(attack->getCurrentTimeOut(), 120);
    EXPECT_EQ(attack->getOriginalTimeOut(), 120);

    // Visible: the full time-out on every check.
    attack->setCurrentTimeOut(50);
    // A visible goal is refilled rather than counted down: the 50 becomes 120 again although a
    // second has passed.
    EXPECT_TRUE(attack->isValid(1.0f, false));
    EXPECT_EQ(attack->getCurrentTimeOut(), 120);

    attack->setVisible(false);
    // 1199 steps of 0.1 use 119.9 of the 120 seconds. The steps are summed in floating point,
    // which is why the remainder is compared with a tolerance; the next 0.2 takes it to about
    // -0.1.
    for (int i = 0; i < 1199; ++i)
        ASSERT_TRUE(attack->isValid(0.1f, true)) << "after " << (i + 1) * 0.1 << " s";
    EXPECT_NEAR(attack->getCurrentTimeOut(), 0.1, 1e-3);
    EXPECT_FALSE(attack->isValid(0.2f, false));
    // Below 0 it stays invalid, visible or not.
    attack->setVisible(true);
    EXPECT_FALSE(attack->isValid(0.0f, false));

    // An entity that is gone, or no entity at all: invalid at once.
    auto* flee = addGoal<CAIFleeGoal>();
    // init sets the time but no entity, so this goal fails on its code alone with the full 120
    // seconds left.
    flee->init(120);
    EXPECT_FALSE(flee->isValid(0.0f, false)) << "the zero code names nobody";
    flee->setEntityCode(lamb->getEntityCode());
    EXPECT_TRUE(flee->isValid(0.0f, false));
    flee->setController(nullptr);
    EXPECT_TRUE(flee->isValid(0.0f, false)) << "found through the running server";

    // The standing goals and the rare ones are always valid.
    for (const char* name : {"CAIGoal", "CAIIdleGoal", "CAIEatGoal", "CAIDeadGoal", "CAIStressIdleGoal",
                             "CAITalkGoal", "CAIQuestGoal"}) {
        qel_refptr<CAIGoal> goal = makeGoal(name);
        EXPECT_TRUE(goal->isValid(1000.0f, false)) << name;
    }
}

TEST_F(AIGoalsTest, TheDebugLineNamesClassUrgencyPositionAndTimeOut)
{
    qel_refptr<CStringList> lines(new CStringList());
    CAIGoal* idle = data->getGoal(0);
    idle->writeDebugHTML(*lines);
    ASSERT_EQ(lines->size(), 1);
    const std::string line = toUtf8(lines->get(0));
    EXPECT_EQ(line.rfind("CAIIdleGoal(", 0), 0u) << line;
    // The expected text is built with the same conversion helpers, so the test fixes the layout of
    // the line and not how vectors and time-outs are printed.
    EXPECT_EQ(line, "CAIIdleGoal(0.500000) Position = " + toUtf8(vector3ToString(CVector3(0, 0, 0))) +
                        " TimeOut = " + toUtf8(doubleToString(-1)));

    auto* attack = addGoal<CAIAttackGoal>();
    attack->setPosition(CVector3(1, 2, 3));
    attack->init(12.5);
    attack->writeDebugHTML(*lines);
    // The list was not cleared, so the new line is at index 1. The urgency is -1 because no Attack
    // module is set.
    EXPECT_EQ(toUtf8(lines->get(1)), "CAIAttackGoal(-1.000000) Position = " +
                                         toUtf8(vector3ToString(CVector3(1, 2, 3))) + " TimeOut = " +
                                         toUtf8(doubleToString(12.5)));
}

TEST_F(AIGoalsTest, TheDatasDebugTextListsTheCurrentGoalAndEveryGoal)
{
    qel_refptr<CStringList> lines(new CStringList());
    data->writeDebugHTML(*lines);
    // Four lines up to the opening of the list, three for each of the four goals, the closing line
    // at 4 + 3 * 4 = 16, and one more after it make 18.
    ASSERT_EQ(lines->size(), 18);
    EXPECT_EQ(toUtf8(lines->get(1)), "CurrentGoal: <br>");
    EXPECT_EQ(toUtf8(lines->get(2)), "None: <br>");
    EXPECT_EQ(toUtf8(lines->get(3)), "<ul>");
    EXPECT_EQ(toUtf8(lines->get(4)), "<li>");
    EXPECT_EQ(toUtf8(lines->get(5)).rfind("CAIIdleGoal(", 0), 0u);
    EXPECT_EQ(toUtf8(lines->get(16)), "</ul>");

    // One think is enough to choose idle, and its line then takes the place of the "None" entry.
    data->think(0.1);
    lines->clear();
    data->writeDebugHTML(*lines);
    EXPECT_EQ(toUtf8(lines->get(2)).rfind("CAIIdleGoal(", 0), 0u) << "the current goal's own line";
}

TEST_F(AIGoalsTest, TheDataReadsBackEqualWithItsGoals)
{
    EntityInstance* lamb = spawnSheep();
    data->setHunger(0.75f);
    data->setActivity(-2.5f);
    data->setFear(3);
    auto* attack = addGoal<CAIAttackGoal>();
    attack->setEntityCode(lamb->getEntityCode());
    attack->setPosition(CVector3(4, 5, 6));
    attack->init(90);
    // Values such as 33.25, 0.75 and -2.5 are exact in binary, so the checks after reading can ask
    // for equality. Current and original time-out differ, so a mix-up of the two would show.
    attack->setCurrentTimeOut(33.25);
    attack->setVisible(false);
    attack->setGoalState(3);
    addGoal<CAITalkGoal>();
    data->setCurrentGoal(attack);

    qel_refptr<CAIControllerData> back = entitytest::rereadObject<CAIControllerData>(data);
    ASSERT_NE(back, nullptr);
    // Comparing the bytes of a second save also covers members that have no check of their own
    // below.
    EXPECT_EQ(entitytest::savedBytes(back.get()), entitytest::savedBytes(data));
    ASSERT_EQ(back->getGoalCount(), 6);
    for (int i = 0; i < back->getGoalCount(); ++i) {
        EXPECT_EQ(back->getGoal(i)->getClassName(), data->getGoal(i)->getClassName());
        EXPECT_EQ(back->getGoal(i)->getController(), back.get());
    }
    // The attack goal was added after the four standing goals, so it is read back at index 4 and
    // the talk goal at 5.
    auto* readAttack = dynamic_cast<CAIAttackGoal*>(back->getGoal(4));
    ASSERT_NE(readAttack, nullptr);
    EXPECT_EQ(back->getCurrentGoal(), readAttack);
    EXPECT_EQ(readAttack->getEntityCode(), lamb->getEntityCode());
    EXPECT_EQ(readAttack->getPosition(), CVector3(4, 5, 6));
    EXPECT_EQ(readAttack->getCurrentTimeOut(), 33.25);
    EXPECT_EQ(readAttack->getOriginalTimeOut(), 90);
    EXPECT_FALSE(readAttack->getVisible());
    EXPECT_EQ(readAttack->getGoalState(), 3);
    EXPECT_EQ(back->getHunger(), 0.75f);
    EXPECT_EQ(back->getActivity(), -2.5f);
    EXPECT_EQ(back->getFear(), 3.0f);
    EXPECT_EQ(back->getEntity(), nullptr) << "set by the controller before use";
    // The listener is not a leftover of the written data: it must exist and point to the new
    // object, or sense events would go to the wrong one.
    ASSERT_NE(back->getSenseListener(), nullptr);
    EXPECT_EQ(back->getSenseListener()->getData(), back.get());

    // A goal archived alone reads back without data.
    qel_refptr<CAIAttackGoal> alone = entitytest::rereadObject<CAIAttackGoal>(attack);
    ASSERT_NE(alone, nullptr);
    EXPECT_EQ(alone->getController(), nullptr);
    EXPECT_EQ(alone->getCurrentTimeOut(), 33.25);
    EXPECT_EQ(alone->getUrgency(), -1.0f);
}

// The "AIGoal" list and "CurrentGoal" of a data written to an XML node.
struct DataNode {
    CXMLDocument doc;
    CXNode* node = nullptr;
    // Saves at once, so the node is a snapshot: the test may restore the live data or alter the
    // node before read is called.
    explicit DataNode(CAIControllerData* data)
    {
        node = doc.getRoot()->addNode(u"Data");
        EXPECT_EQ(saveObjectToNode(node, data), 0);
    }
    // Makes a new data on each call and leaves the node as it is. A result of another class ends
    // up null and fails the check.
    qel_refptr<CAIControllerData> read()
    {
        CQelOB* read = nullptr;
        EXPECT_EQ(loadObjectFromNode(node, nullptr, &read), 0);
        qel_refptr<CAIControllerData> data(dynamic_cast<CAIControllerData*>(read));
        EXPECT_NE(data, nullptr);
        return data;
    }
    CXNode* list() { return node->getNodeByName(u"AIGoal"); }
};

TEST_F(AIGoalsTest, ReadGoalListsAreCleanedAndBounded)
{
    {
        // A current goal that is none of the listed goals is dropped.
        qel_refptr<CAIGoal> stranger(new CAIQuestGoal());
        // The stranger is current but not listed. It is taken off the live data again right after
        // saving, so that the later blocks start from a clean state.
        data->setCurrentGoal(stranger.get());
        DataNode saved(data);
        data->setCurrentGoal(nullptr);
        qel_refptr<CAIControllerData> back = saved.read();
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->getCurrentGoal(), nullptr);
        EXPECT_EQ(back->getGoalCount(), 4);
    }
    {
        // Entries of another class and empty entries are left out.
        data->addGoal(nullptr);
        DataNode saved(data);
        data->removeGoalAt(4);
        // Child 1 is the stress idle goal. Given the type code of the data class it no longer
        // reads as a goal, so idle, eat and dead remain, in their old order.
        saved.list()->getChild(1)->setPropCode(u"qelreserved_typecode", SCode(CAIControllerData::classNumber));
        qel_refptr<CAIControllerData> back = saved.read();
        ASSERT_NE(back, nullptr);
        std::vector<std::string> names;
        for (int i = 0; i < back->getGoalCount(); ++i)
            names.push_back(toUtf8(back->getGoal(i)->getClassName()));
        EXPECT_EQ(names, (std::vector<std::string>{"CAIIdleGoal", "CAIEatGoal", "CAIDeadGoal"}));
        // The shortened list must still be fit for use: thinking on it chooses idle as usual.
        back->think(0.1);
        EXPECT_EQ(toUtf8(back->getCurrentGoal()->getClassName()), "CAIIdleGoal");
    }
    {
        // More goals than a data takes: the first ones stay.
        for (int i = 0; i < CAIControllerData::maxArchivedGoals; ++i)
            addGoal<CAIQuestGoal>();
        DataNode saved(data);
        qel_refptr<CAIControllerData> back = saved.read();
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->getGoalCount(), CAIControllerData::maxArchivedGoals);
        EXPECT_EQ(toUtf8(back->getGoal(0)->getClassName()), "CAIIdleGoal");
    }
}

TEST_F(AIGoalsTest, TheGoalListOperationsCheckTheirIndexes)
{
    auto* talk = new CAITalkGoal();
    data->insertGoal(0, talk);
    EXPECT_EQ(data->getGoal(0), talk);
    EXPECT_EQ(talk->getController(), data);
    EXPECT_EQ(data->indexOfGoal(talk), 0);
    // After the insert there are five goals at indexes 0 to 4, so 5 is the first index past the
    // end.
    EXPECT_THROW(data->getGoal(5), CQelRangeException);
    EXPECT_THROW(data->insertGoal(7, nullptr), CQelRangeException);
    EXPECT_THROW(data->removeGoalAt(-1), CQelRangeException);

    // A goal that leaves the list no longer answers for the data.
    qel_refptr<CAIGoal> kept(talk);
    data->setCurrentGoal(talk);
    data->removeGoal(talk);
    EXPECT_EQ(data->getCurrentGoal(), nullptr);
    EXPECT_EQ(talk->getController(), nullptr);
    // Removing a goal that is no longer listed changes nothing: the count stays at four and
    // nothing is thrown.
    data->removeGoal(talk);
    EXPECT_EQ(data->getGoalCount(), 4);

    // Goals that outlive their data forget it.
    qel_refptr<CAIGoal> idle(data->getGoal(0));
    {
        // The data ends with this block while kept still holds the goal, so the destructor has to
        // clear the goal's link to it.
        qel_refptr<CAIControllerData> lone(new CAIControllerData());
        lone->addGoal(talk);
        EXPECT_EQ(talk->getController(), lone.get());
    }
    EXPECT_EQ(talk->getController(), nullptr);
    EXPECT_EQ(talk->getUrgency(), -1.0f);
    data->clearGoals();
    EXPECT_EQ(data->getGoalCount(), 0);
    EXPECT_EQ(idle->getController(), nullptr);
    // With an empty list the think must neither fail nor keep an old choice.
    data->think(1.0);
    EXPECT_EQ(data->getCurrentGoal(), nullptr) << "nothing to choose";
}

TEST(AIRecordRegistration, EveryGoalClassAndTheDataAreCreatableOnce)
{
    struct Row {
        int code;
        const char* name;
    };
    // Codes and names must stay paired as they are: archived objects are recognised by their type
    // code, and makeGoal finds its class by name.
    const Row rows[] = {
        {85457434, "CAIGoal"},         {46546459, "CAIIdleGoal"},     {4564564, "CAIEatGoal"},
        {3964564, "CAIDeadGoal"},      {1476453, "CAIStressIdleGoal"}, {4242458, "CAIAttackFleeGoal"},
        {84636534, "CAIAttackGoal"},   {654533, "CAIFleeGoal"},        {5847312, "CAITalkGoal"},
        {4367712, "CAIQuestGoal"},     {6738812, "CAIControllerData"},
    };
    for (const Row& row : rows)
        gametest::expectRegisteredOnce(row.code, row.name);
}

} // namespace
