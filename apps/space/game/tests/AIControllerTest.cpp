/*
 * Runs the AI controller module in a small simulated world and checks which goal a wolf's
 * controller data picks from tick to tick. A test spawns a wolf, changes its needs, health, goal
 * modules or sensed sheep, advances time with tick(seconds, count), and then reads the goal list,
 * the current goal and the needs. Objects such as ai, rules, net, pack and wolves come from the
 * AIWorld base and are shared by the steps of a test. Inputs pointed at a test's local value are
 * set back to null before that value goes out of scope.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/AIController.h"
#include "ai/AIControllerData.h"
#include "ai/AIGoals.h"
#include "ai/GoalAIModul.h"
#include "core/RefPtr.h"
#include "entity/EntityInstance.h"
#include "io/NodeItem.h"
#include "io/ReferenceItem.h"
#include "io/XmlDocument.h"
#include "math/Vector.h"
#include "support/AIWorld.h"
#include "support/DescribedMembers.h"
#include "support/EntityNodes.h"
#include "support/FixedValue.h"
#include "text/TextConvert.h"

using namespace QelGame;

namespace {

// gtest constructs this object again for each test, so the world members inherited from AIWorld
// start afresh. The helpers below fetch the data through dataOf on each call, so they still work
// after a test has replaced it.
struct AIControllerTest : ::testing::Test, gametest::AIWorld {
    // The class names of the wolf's goals in list order.
    std::vector<std::string> goalNames(Entity* wolf)
    {
        std::vector<std::string> names;
        CAIControllerData* data = dataOf(wolf);
        for (int i = 0; i < data->getGoalCount(); ++i)
            names.push_back(toUtf8(data->getGoal(i)->getClassName()));
        return names;
    }
    // A wolf that has not been ticked yet has no current goal; the text "none" stands for that, so
    // comparisons need no null check and a failure prints something readable.
    std::string currentName(Entity* wolf)
    {
        CAIGoal* goal = dataOf(wolf)->getCurrentGoal();
        return goal ? toUtf8(goal->getClassName()) : std::string("none");
    }
    // The wolves' instance-data item of the name; null when none.
    CNodeItem* itemNamed(const char* name)
    {
        CNodeDescription* description = wolves->getStateDescription();
        for (int i = 0; i < description->getItemCount(); ++i)
            if (toUtf8(description->getItem(i)->getName()) == name)
                return description->getItem(i);
        return nullptr;
    }
    // Counts by dynamic_cast, so a goal derived from G would count too and a null entry counts as
    // 0. Each match adds the comparison's true as 1.
    template <class G>
    int countOf(Entity* wolf)
    {
        CAIControllerData* data = dataOf(wolf);
        int n = 0;
        for (int i = 0; i < data->getGoalCount(); ++i)
            n += dynamic_cast<G*>(data->getGoal(i)) != nullptr;
        return n;
    }
    // The pointer belongs to the goal list. It goes stale when a tick drops the goal, so the tests
    // ask again after such ticks instead of keeping it.
    template <class G>
    G* firstOf(Entity* wolf)
    {
        CAIControllerData* data = dataOf(wolf);
        for (int i = 0; i < data->getGoalCount(); ++i)
            if (auto* goal = dynamic_cast<G*>(data->getGoal(i)))
                return goal;
        return nullptr;
    }
};

// The order matters: it is the list order of a new entity, with idle at index 0 and dead at index
// 3. It is also what must remain once goals made for sensed entities are dropped.
const std::vector<std::string> kStandingGoals = {"CAIIdleGoal", "CAIStressIdleGoal", "CAIEatGoal", "CAIDeadGoal"};

TEST_F(AIControllerTest, ANewEntityHasTheStandingGoalsAndIdlesAfterItsFirstTick)
{
    EntityInstance* wolf = spawnWolf();
    CAIControllerData* data = dataOf(wolf);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->getEntity(), wolf);
    EXPECT_EQ(data->getController(), ai);
    EXPECT_EQ(goalNames(wolf), kStandingGoals);
    for (int i = 0; i < data->getGoalCount(); ++i) {
        CAIGoal* goal = data->getGoal(i);
        EXPECT_EQ(goal->getController(), data);
        // -1 is the time-out of a goal that was given none. Goals made for a sensed entity start
        // from a positive number of seconds instead.
        EXPECT_EQ(goal->getCurrentTimeOut(), -1);
        EXPECT_EQ(goal->getOriginalTimeOut(), -1);
        EXPECT_EQ(goal->getGoalState(), 1);
    }
    // Creating the entity chooses nothing; the choice is part of the tick, which is why this is
    // checked before the first one.
    EXPECT_EQ(data->getCurrentGoal(), nullptr);
    EXPECT_EQ(data->getHunger(), 0);
    EXPECT_EQ(data->getActivity(), 0);
    EXPECT_EQ(data->getFear(), 0);

    tick(0.1);
    EXPECT_EQ(currentName(wolf), "CAIIdleGoal");
    // Compares pointers: the current goal is the listed object itself, not a second goal of the
    // same class.
    EXPECT_EQ(data->getCurrentGoal(), data->getGoal(0));
}

TEST_F(AIControllerTest, ADeadEntityLiesDeadAndItsNeedsStay)
{
    EntityInstance* wolf = spawnWolf();
    CAIControllerData* data = dataOf(wolf);
    tick(0.5);
    ASSERT_EQ(currentName(wolf), "CAIIdleGoal");
    // Non-zero values, so that movement in either direction would show. For a living wolf the 2
    // seconds ticked below would add 2/60 to hunger and take about 2 from fear.
    data->setHunger(0.5f);
    data->setActivity(2);
    data->setFear(1);

    rules->setHealth(wolf, 0);
    ASSERT_TRUE(wolf->isDead());
    tick(0.5, 4);
    EXPECT_EQ(currentName(wolf), "CAIDeadGoal") << "urgency 10000 beats any lead";
    EXPECT_EQ(data->getHunger(), 0.5f);
    EXPECT_EQ(data->getActivity(), 2.0f);
    EXPECT_EQ(data->getFear(), 1.0f);

    // Brought back, it idles again: the dead goal is no candidate.
    rules->setHealth(wolf, 50);
    tick(0.5);
    EXPECT_EQ(currentName(wolf), "CAIIdleGoal");
    EXPECT_LT(data->getFear(), 1.0f);

    // Dead before its first tick, it never idles.
    EntityInstance* carcass = spawnWolf();
    rules->setHealth(carcass, 0);
    tick(0.5);
    EXPECT_EQ(currentName(carcass), "CAIDeadGoal");
    EXPECT_EQ(dataOf(carcass)->getHunger(), 0.0f);
}

TEST_F(AIControllerTest, HungerRisesInGameTimeAndStopsAtTwo)
{
    EntityInstance* wolf = spawnWolf();
    CAIControllerData* data = dataOf(wolf);
    // 60 game seconds a real second: one game hour a real minute.
    tick(1.0, 30);
    // 30 real seconds are half a game hour, and at the default rate of 1 per game hour hunger
    // reaches 0.5. No Eat module is set, so the eat goal stays at urgency -1 and cannot interrupt
    // the rise.
    EXPECT_NEAR(data->getHunger(), 30.0 / 60.0, 1e-4);
    // 200 more seconds would add 3.33 and bring hunger to 3.83, so the exact 2 shows the upper
    // bound at work.
    tick(10.0, 20);
    EXPECT_EQ(data->getHunger(), 2.0f);

    // The sky's time factor and the input both scale it.
    EntityInstance* fast = spawnWolf();
    net->skyTimeFactor = 2;
    gametest::FixedValue<float> perHour(3.0f);
    ai->setIncreaseHungerPerGameHour(&perHour);
    tick(1.0, 5);
    // 5 seconds * factor 2 * 3 per hour / 60 gives 0.5, well under the bound of 2, so that the cap
    // cannot hide a wrong scale.
    EXPECT_NEAR(dataOf(fast)->getHunger(), 5 * 2 * 3 / 60.0, 1e-4);
    // perHour is a local of this test while ai belongs to the fixture, so the input is cleared
    // before the local is destroyed.
    ai->setIncreaseHungerPerGameHour(nullptr);
}

TEST_F(AIControllerTest, EatingDisplacesIdleAboveTheLeadAndIdleReturnsBelowIt)
{
    setGoalModul(AIController::goalEat);
    EntityInstance* wolf = spawnWolf();
    CAIControllerData* data = dataOf(wolf);
    // The very short ticks move hunger by only about 0.00002 to 0.00003, so the values set by hand
    // stay on the intended side of the thresholds.
    tick(0.001);
    ASSERT_EQ(currentName(wolf), "CAIIdleGoal");

    // Idle runs with 0.5 + 0.2: eating must exceed 0.701.
    data->setHunger(0.7005f);
    tick(0.001);
    EXPECT_EQ(currentName(wolf), "CAIIdleGoal");
    data->setHunger(0.7015f);
    tick(0.001);
    EXPECT_EQ(currentName(wolf), "CAIEatGoal");

    // While it eats, hunger falls by 2 per game hour: 1/30 a real second.
    data->setHunger(1.0f);
    // 3 seconds at 1/30 a second take 0.1 from 1.0, leaving 0.9. That is still far above the point
    // where idle would win.
    tick(3.0);
    EXPECT_NEAR(data->getHunger(), 0.9, 1e-4);
    EXPECT_EQ(currentName(wolf), "CAIEatGoal");

    // Eating runs with hunger + 0.2: idle returns once hunger is below 0.299.
    data->setHunger(0.2995f);
    tick(0.001);
    EXPECT_EQ(currentName(wolf), "CAIEatGoal");
    // The challenger must beat the running goal's urgency plus its lead by more than 0.001. With
    // 0.2995 eating defends 0.6995 - 0.2 + 0.001 = 0.5005, which idle's 0.5 does not beat; with
    // 0.2985 it defends 0.4995 and loses.
    data->setHunger(0.2985f);
    tick(0.001);
    EXPECT_EQ(currentName(wolf), "CAIIdleGoal");
    const float fallen = data->getHunger();
    EXPECT_LT(fallen, 0.2985f) << "the tick's needs came before its choice";
    tick(0.001);
    EXPECT_GT(data->getHunger(), fallen) << "hunger rises again";

    // Eating never takes hunger below 0.
    data->setCurrentGoal(firstOf<CAIEatGoal>(wolf));
    data->setHunger(0.01f);
    gametest::FixedValue<float> fastEating(1000.0f);
    ai->setDecreaseHungerPerGameHour(&fastEating);
    data->updateNeeds(10.0);
    EXPECT_EQ(data->getHunger(), 0.0f);
    ai->setDecreaseHungerPerGameHour(nullptr);
}

TEST_F(AIControllerTest, ASensedEntityBecomesAnAttackAndAFleeGoalOnce)
{
    // The module is what gives the attack goal its urgency of 5. Without it the goal would still
    // be made but would answer -1, and the wolf would stay idle.
    setGoalModul(AIController::goalAttack);
    EntityInstance* wolf = spawnWolf();
    EntityInstance* lamb = spawnSheep();
    tick(0.1);
    ASSERT_EQ(currentName(wolf), "CAIIdleGoal");

    bleatOn(lamb);
    // No tick lies between the bleat and this check: the goals are added while the sense event is
    // delivered, and the next tick merely chooses among them.
    ASSERT_EQ(countOf<CAIAttackGoal>(wolf), 1);
    ASSERT_EQ(countOf<CAIFleeGoal>(wolf), 1);
    CAIAttackGoal* attack = firstOf<CAIAttackGoal>(wolf);
    CAIFleeGoal* flee = firstOf<CAIFleeGoal>(wolf);
    EXPECT_EQ(attack->getEntityCode(), lamb->getEntityCode());
    EXPECT_EQ(flee->getEntityCode(), lamb->getEntityCode());
    EXPECT_TRUE(attack->getVisible());
    EXPECT_EQ(attack->getOriginalTimeOut(), 120);
    EXPECT_EQ(flee->getCurrentTimeOut(), 120);
    EXPECT_EQ(attack->getController(), dataOf(wolf));

    tick(0.25);
    EXPECT_EQ(currentName(wolf), "CAIAttackGoal");
    // Sensing raises activity and fear to 3, and the tick then takes off 1 per real second, here
    // 0.25.
    EXPECT_NEAR(dataOf(wolf)->getActivity(), 3 - 0.25, 1e-5);
    EXPECT_NEAR(dataOf(wolf)->getFear(), 3 - 0.25, 1e-5);

    // Sensed again, it makes no more goals.
    bleatOff(lamb);
    bleatOn(lamb);
    EXPECT_EQ(countOf<CAIAttackGoal>(wolf), 1);
    EXPECT_EQ(countOf<CAIFleeGoal>(wolf), 1);
    // Four standing goals plus one attack and one flee goal. A second pair for the same entity
    // code would make it 8.
    EXPECT_EQ(dataOf(wolf)->getGoalCount(), 6);

    // The attack goal (urgency 5, lead 2) yields only to death.
    rules->setHealth(wolf, 0);
    tick(0.25);
    EXPECT_EQ(currentName(wolf), "CAIDeadGoal");
}

TEST_F(AIControllerTest, AnUnseenEntitysGoalsLastTheirTimeOutInRealSeconds)
{
    setGoalModul(AIController::goalAttack);
    gametest::FixedValue<float> fleeTime(30.0f);
    ai->setFleeTimeOut(&fleeTime);
    EntityInstance* wolf = spawnWolf();
    EntityInstance* lamb = spawnSheep();
    // If the sky's factor counted, the 20 seconds below would weigh 200 and both goals would be
    // gone at the first check.
    net->skyTimeFactor = 10; // game time does not count here
    bleatOn(lamb);
    tick(1.0);
    bleatOff(lamb);
    ASSERT_FALSE(firstOf<CAIAttackGoal>(wolf)->getVisible());

    // The attack goal goes from 120 to 100 and the flee goal from 30 to 10, so both survive until
    // the lamb is heard again.
    tick(10.0, 2);
    EXPECT_NEAR(firstOf<CAIAttackGoal>(wolf)->getCurrentTimeOut(), 100, 1e-4);
    // Seen again: the full time-out is back at the next check.
    bleatOn(lamb);
    tick(1.0);
    EXPECT_EQ(firstOf<CAIAttackGoal>(wolf)->getCurrentTimeOut(), 120);
    bleatOff(lamb);

    // The refill put the flee goal back to 30, which these 30 seconds use up exactly. The attack
    // goal still has 90.
    tick(10.0, 3);
    EXPECT_NEAR(firstOf<CAIFleeGoal>(wolf)->getCurrentTimeOut(), 0, 1e-4) << "0 is still valid";
    tick(0.1);
    EXPECT_EQ(countOf<CAIFleeGoal>(wolf), 0) << "dropped once below 0";
    ASSERT_EQ(countOf<CAIAttackGoal>(wolf), 1);
    EXPECT_EQ(currentName(wolf), "CAIAttackGoal");

    // 30.1 seconds have gone by unseen; 80 and 9.8 more make 119.9 and leave 0.1. The tick of 0.2
    // after that takes the rest below 0.
    tick(10.0, 8);
    tick(9.8);
    EXPECT_EQ(countOf<CAIAttackGoal>(wolf), 1) << "valid after 119.9 s";
    tick(0.2);
    EXPECT_EQ(countOf<CAIAttackGoal>(wolf), 0);
    EXPECT_EQ(currentName(wolf), "CAIIdleGoal") << "chosen in the tick that dropped the attack";
    ai->setFleeTimeOut(nullptr);
}

TEST_F(AIControllerTest, AnEntityThatIsGoneLosesItsGoalsInTheNextTick)
{
    setGoalModul(AIController::goalAttack);
    EntityInstance* wolf = spawnWolf();
    EntityInstance* lamb = spawnSheep();
    bleatOn(lamb);
    tick(0.1);
    ASSERT_EQ(currentName(wolf), "CAIAttackGoal");

    // Out of the world and gone.
    lamb->setEntityState(esNone);
    // The fixture's list holds a reference to the lamb, so it has to let go before the entity can
    // be gone. The loop stops right after erase, which invalidates the iterator, and lamb must not
    // be used from here on.
    for (auto it = spawned.begin(); it != spawned.end(); ++it)
        if (it->get() == lamb) {
            spawned.erase(it);
            break;
        }
    // The lamb was last heard as visible with the full 120 seconds left, so the time-out cannot be
    // what removes the goals here.
    tick(0.1);
    EXPECT_EQ(goalNames(wolf), kStandingGoals);
    EXPECT_EQ(currentName(wolf), "CAIIdleGoal");
}

TEST_F(AIControllerTest, FearMakesTheStressIdleGoalCurrentUntilItHasFallenOff)
{
    // Both modules are set so that the flee and stress idle goals have real urgencies. Flee's 0
    // cannot beat idle's 0.7, whereas stress idle takes its urgency from fear, up to 2.
    setGoalModul(AIController::goalFlee);
    setGoalModul(AIController::goalStressIdle);
    gametest::FixedValue<float> fleeTime(1.0f);
    ai->setFleeTimeOut(&fleeTime);
    EntityInstance* wolf = spawnWolf();
    EntityInstance* lamb = spawnSheep();
    tick(0.1);
    bleatOn(lamb);
    tick(0.1);
    // The flee goal (urgency 0) is no match for idle; its fear is.
    EXPECT_EQ(countOf<CAIAttackGoal>(wolf), 1) << "made without an Attack module too";
    EXPECT_EQ(currentName(wolf), "CAIStressIdleGoal");
    EXPECT_NEAR(dataOf(wolf)->getFear(), 2.9, 1e-5);

    bleatOff(lamb);
    // -1 means that the flee goal is still listed. The count of seconds starts with the tick that
    // drops it, because until then fear is held up near 3.
    double sinceDropped = -1;
    // The bound of 100 steps, 10 seconds, ends the loop with a failed check below if idle never
    // comes back.
    for (int step = 0; step < 100 && currentName(wolf) != "CAIIdleGoal"; ++step) {
        tick(0.1);
        if (sinceDropped < 0 && countOf<CAIFleeGoal>(wolf) == 0)
            sinceDropped = 0;
        else if (sinceDropped >= 0)
            sinceDropped += 0.1;
    }
    // Idle's 0.5 must exceed fear + 0.5 + 0.001, hence fear below -0.001. At 1 per second that
    // takes about 3 seconds from 3, and the tolerance of 0.15 leaves room for the 0.1 step.
    EXPECT_EQ(currentName(wolf), "CAIIdleGoal");
    // Fear falls from 3 and must pass -0.001 (stress idle's 0.5 lead).
    EXPECT_NEAR(sinceDropped, 3.0, 0.15);
    EXPECT_LT(dataOf(wolf)->getFear(), -0.001f);
    ai->setFleeTimeOut(nullptr);
}

TEST_F(AIControllerTest, TheListenerIsWithTheSenseUnitWhileTheEntityIsInTheWorld)
{
    setGoalModul(AIController::goalAttack);
    EntityInstance* wolf = spawnWolf();
    EntityInstance* lamb = spawnSheep();
    wolf->setEntityState(esInventory);
    ASSERT_NE(dataOf(wolf), nullptr);
    // The wolf keeps its record with the sense unit outside the world; it is the listener in the
    // record that goes, so the bleat below adds no goals.
    EXPECT_TRUE(pack->getRecord(wolf)->listeners.empty());
    bleatOn(lamb);
    EXPECT_EQ(dataOf(wolf)->getGoalCount(), 4);
    // Needs still count away from the world: the controller thinks on.
    const float hunger = dataOf(wolf)->getHunger();
    wolf->think(1.0);
    EXPECT_GT(dataOf(wolf)->getHunger(), hunger);

    wolf->setEntityState(esWorld);
    // Exactly one: coming back into the world must not register the listener twice, and it has to
    // be the one that the data itself owns.
    ASSERT_EQ(pack->getRecord(wolf)->listeners.size(), 1u);
    EXPECT_EQ(pack->getRecord(wolf)->listeners[0].get(), dataOf(wolf)->getSenseListener());

    // Without a sense unit nobody listens.
    ai->setSenseUnit(nullptr);
    // The listener is registered when the entity enters the world, so the sense unit has to be
    // taken away before this wolf is spawned.
    EntityInstance* deaf = spawnWolf();
    EXPECT_TRUE(pack->getRecord(deaf)->listeners.empty());
    ai->setSenseUnit(pack);
}

TEST_F(AIControllerTest, AListenerOfDataThatWentHearsNothing)
{
    EntityInstance* wolf = spawnWolf();
    EntityInstance* lamb = spawnSheep();
    // This extra reference keeps the listener alive when its data is destroyed below, which is
    // what makes the check of getData possible.
    qel_refptr<AIControllerSenseReceiverEvent> listener = dataOf(wolf)->getSenseListener();
    {
        // The wolf's data is replaced (as by reading a saved state) while
        // its listener is still with the sense unit.
        qel_refptr<CAIControllerData> fresh(new CAIControllerData());
        auto* item = dynamic_cast<CReferenceItemSubSystem<CAIControllerData>*>(itemNamed("brainAIControllerData"));
        ASSERT_NE(item, nullptr);
        item->set(wolf->getNode(), fresh.get());
    }
    // The dying data has cleared the listener's way back to it, so a late event finds null rather
    // than a destroyed object.
    EXPECT_EQ(listener->getData(), nullptr);
    bleatOn(lamb);
    // Four are the standing goals of the fresh data; the bleat that reached the old listener added
    // nothing to them.
    EXPECT_EQ(dataOf(wolf)->getGoalCount(), 4);
}

TEST_F(AIControllerTest, TheModulAddsItsFourItemsNamedByItsName)
{
    spawnWolf();
    CNodeDescription* description = wolves->getStateDescription();
    std::vector<std::string> names;
    for (int i = 0; i < description->getItemCount(); ++i) {
        const std::string name = toUtf8(description->getItem(i)->getName());
        // rfind with position 0 can match only at the start, so this is a prefix test that does
        // not search the rest of the name.
        if (name.rfind("brain", 0) == 0)
            names.push_back(name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"brainAIControllerClass", "brainAIControllerData", "brainGoalState",
                                                "brainMinEnemyDistance"}));
}

TEST_F(AIControllerTest, TheAccessObjectLivesWhileTheEntityIsInTheWorld)
{
    EntityInstance* wolf = spawnWolf();
    CAIControllerClass* access = ai->getEntityAccess(wolf);
    ASSERT_NE(access, nullptr);
    EXPECT_EQ(ai->getEntityAccess(wolf), access);
    wolf->setEntityState(esInventory);
    CAIControllerClass* again = ai->getEntityAccess(wolf);
    ASSERT_NE(again, nullptr) << "made again on request";
    // Released twice on purpose: the second call finds no access object and must simply return.
    ai->releaseEntityAccess(wolf);
    ai->releaseEntityAccess(wolf);
    // An entity laid out without the module's items has no access object and
    // no data.
    entitytest::TestEntity* stray = makeEntity(makeClass(u"Stray"));
    EXPECT_EQ(ai->getEntityAccess(stray), nullptr);
    EXPECT_EQ(ai->getData(stray), nullptr);
    // These three calls have no expectation of their own; the test is that they return for an
    // entity that has neither data nor access object.
    ai->think(stray, 1.0);
    ai->createEntity(stray);
    ai->destroyEntity(stray);
}

TEST_F(AIControllerTest, TheDataTravelsWithTheSavedEntityAndTheAccessObjectDoesNot)
{
    setGoalModul(AIController::goalAttack);
    EntityInstance* wolf = spawnWolf();
    EntityInstance* lamb = spawnSheep();
    bleatOn(lamb);
    tick(0.5);
    ASSERT_EQ(currentName(wolf), "CAIAttackGoal");
    // Asked for so that an access object exists while the wolf is saved and the writing has to
    // cope with it.
    ai->getEntityAccess(wolf);
    CXMLDocument doc;
    CXNode* node = entitytest::saveEntityNode(wolf, doc);

    // Made without a class: the saved node has to supply it, as the next check confirms.
    EntityInstance* back = makeInstance(nullptr);
    entitytest::loadEntityNode(back, node);
    ASSERT_EQ(back->getEntityClass(), wolves);
    CAIControllerData* data = dataOf(back);
    ASSERT_NE(data, dataOf(wolf));
    EXPECT_EQ(goalNames(back), goalNames(wolf));
    EXPECT_NEAR(data->getHunger(), dataOf(wolf)->getHunger(), 1e-6);
    EXPECT_NEAR(data->getActivity(), 2.5, 1e-5);
    EXPECT_EQ(currentName(back), "CAIAttackGoal");
    // The current goal must be resolved to the object in the read list. A separate copy would pass
    // the name check above but not this one.
    EXPECT_EQ(data->getCurrentGoal(), firstOf<CAIAttackGoal>(back));
    EXPECT_EQ(firstOf<CAIAttackGoal>(back)->getController(), data);
    EXPECT_EQ(firstOf<CAIAttackGoal>(back)->getEntityCode(), lamb->getEntityCode());

    // Reading a saved state into a live entity drops its access object (the
    // leak check would report one that was only forgotten).
    ASSERT_NE(ai->getEntityAccess(wolf), nullptr);
    CNodeItem* accessItem = itemNamed("brainAIControllerClass");
    ASSERT_NE(accessItem, nullptr);
    accessItem->xreadItem(wolf->getNode(), node, nullptr);
    EXPECT_NE(ai->getEntityAccess(wolf), nullptr);
}

TEST_F(AIControllerTest, TheSourcesAnswerForTheAskingEntity)
{
    EntityInstance* wolf = spawnWolf();
    EntityInstance* other = spawnWolf();
    EXPECT_EQ(ai->getGoalStateSource()->getValue(wolf), CQelString());
    EXPECT_EQ(ai->getMinEnemyDistanceSource()->getValue(wolf), 0.0f);
    ai->setGoalState(wolf, u"hunting");
    ai->setMinEnemyDistance(wolf, 4.5f);
    EXPECT_EQ(ai->getGoalStateSource()->getValue(wolf), CQelString(u"hunting"));
    EXPECT_EQ(ai->getMinEnemyDistanceSource()->getValue(wolf), 4.5f);
    EXPECT_EQ(ai->getGoalStateSource()->getValue(other), CQelString());

    // The position sources make sure of the data and answer the origin.
    CAIControllerData* data = dataOf(other);
    // Takes the entity away so that the sources have to put it back themselves before they answer;
    // the last check sees that they did.
    data->setEntity(nullptr);
    for (IValue<CVector3>* source : std::vector<IValue<CVector3>*>{
             ai->getEnemyPositionSource(), ai->getFleePositionSource(), ai->getGuardPositionSource()})
        EXPECT_EQ(source->getValue(other), CVector3(0, 0, 0));
    EXPECT_EQ(data->getEntity(), other);
}

TEST_F(AIControllerTest, TheInputsAnswerTheirDefaultsUntilSet)
{
    EntityInstance* wolf = spawnWolf();
    EXPECT_EQ(ai->getIncreaseHungerPerGameHourValue(wolf), 1.0f);
    EXPECT_EQ(ai->getDecreaseHungerPerGameHourValue(wolf), 2.0f);
    EXPECT_EQ(ai->getFleeTimeOutValue(wolf), 120.0f);
    EXPECT_EQ(ai->getAttackTimeOutValue(wolf), 120.0f);
    gametest::FixedValue<float> value(7.0f);
    ai->setAttackTimeOut(&value);
    EXPECT_EQ(ai->getAttackTimeOutValue(wolf), 7.0f);
    // The value 7 is shared by all who ask, so the write is refused and reported by the result.
    EXPECT_FALSE(ai->writeAttackTimeOut(wolf, 3.0f)) << "a fixed value takes no per-entity value";
    ai->setAttackTimeOut(nullptr);
}

// Needs no world, since the class description can be read by class number alone. The whole key
// list is compared, so adding, removing or moving a property means changing it here as well.
TEST(AIControllerDescription, TheModulDescribesItsPropertiesInOrder)
{
    EXPECT_EQ(gametest::describedKeys(AIController::classNumber),
              (std::vector<std::string>{"SenseUnit",
                                        "Attack",
                                        "Idle",
                                        "StressIdle",
                                        "Flee",
                                        "Eat",
                                        "WalkToPosition",
                                        "TalkToNPC",
                                        "TalkToPlayer",
                                        "Guard",
                                        "Dead",
                                        "GroupBehaviour",
                                        "CombatTeam",
                                        "Friend",
                                        "Enemy",
                                        "GoalState",
                                        "MinEnemyDistance",
                                        "EnemyPosition",
                                        "FleePosition",
                                        "GuardPosition",
                                        "IncreaseHungerPerGameHour",
                                        "DecreaseHungerPerGameHour",
                                        "FleeTimeOut",
                                        "AttackTimeOut"}));
    // Defaults are described as text, floats with six decimals, and must agree with the numbers
    // that the unset inputs answer in the test above.
    EXPECT_EQ(gametest::describedDefault(AIController::classNumber, "GroupBehaviour"), "0");
    EXPECT_EQ(gametest::describedDefault(AIController::classNumber, "IncreaseHungerPerGameHour"), "1.000000");
    EXPECT_EQ(gametest::describedDefault(AIController::classNumber, "DecreaseHungerPerGameHour"), "2.000000");
    EXPECT_EQ(gametest::describedDefault(AIController::classNumber, "FleeTimeOut"), "120.000000");
    EXPECT_EQ(gametest::describedDefault(AIController::classNumber, "AttackTimeOut"), "120.000000");
    EXPECT_EQ(toUtf8(gametest::describedClass(AIController::classNumber)->getParent()), "EntityModulContainer");
    EXPECT_EQ(toUtf8(gametest::describedClass(GoalAIModul::classNumber)->getParent()), "EntityModulContainer");
}

} // namespace
