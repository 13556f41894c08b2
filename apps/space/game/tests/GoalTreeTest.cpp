/*
 * Drives goal trees step by step and compares the lines their scripted leaves log with the
 * expected order of activate, process, terminate and gone. Goal modules describe a tree and its
 * entries; createGoal turns a module into a running goal object for one entity, called directly
 * through treeOf or by way of the entity's container. The tests set the outcome that a scripted
 * module reports, call process or think, and then read states, counts and the log. Reading the log
 * with takeLog also empties it, so an expectation covers only what happened since the previous
 * read.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/AIController.h"
#include "ai/AIControllerData.h"
#include "ai/AIGoals.h"
#include "ai/GoalAI.h"
#include "ai/GoalAIModuls.h"
#include "core/LogCapture.h"
#include "core/RefPtr.h"
#include "entity/EntityInstance.h"
#include "support/FixedValue.h"
#include "support/GoalWorld.h"
#include "text/StringList.h"
#include "text/TextConvert.h"

using namespace QelGame;

namespace {

using Lines = std::vector<std::string>;

struct GoalTreeTest : ::testing::Test, gametest::GoalWorld {
    // A tree of the module for the wolf, outside any container.
    qel_refptr<GoalAI> treeOf(GoalAIModul* modul, EntityInstance* wolf)
    {
        // The handle owns the new tree, which has no parent. Assigning nullptr or another tree to
        // it destroys the old goals, and several tests use this to see what destruction alone
        // does, without a terminate.
        return qel_refptr<GoalAI>(modul->createGoal(wolf, nullptr, wolf, nullptr));
    }
};

// ----------------------------------------------------------- composites

TEST_F(GoalTreeTest, CompositesWithoutEntriesEndOnTheirFirstProcess)
{
    auto* sequence = addGoal<GoalAI_SequenceModul>("sequence");
    auto* selector = addGoal<GoalAI_SelectorModul>("selector");
    auto* repeating = addGoal<GoalAI_PriorityModul>("repeating");
    auto* once = addGoal<GoalAI_PriorityModul>("once");
    once->setRepeat(false);
    // Neither entry of this goal can be chosen: one has a condition that is false, the other has
    // no module. It must therefore end just like the non-repeating goal that has no entries.
    auto* onlyFalse = addGoal<GoalAI_PriorityModul>("only a false condition");
    onlyFalse->setRepeat(false);
    gametest::FixedValue<bool> no{false};
    addEntry(onlyFalse, addScripted("never"), &no);
    addEntry(onlyFalse, nullptr); // no goal module: no candidate
    EntityInstance* wolf = spawnWolf();
    const struct {
        GoalAIModul* modul;
        GoalState after;
    } cases[] = {
        {sequence, gsCompleted},
        {selector, gsCompleted},
        // Fails its activation, stores the empty list's completed, then
        // selects again and fails.
        {repeating, gsFailed},
        {once, gsCompleted},
        {onlyFalse, gsCompleted},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(toUtf8(c.modul->getName()));
        qel_refptr<GoalAI> goal = treeOf(c.modul, wolf);
        EXPECT_EQ(goal->getState(), gsInactive);
        goal->process(0.1);
        EXPECT_EQ(goal->getState(), c.after);
        EXPECT_EQ(static_cast<GoalAI_Group*>(goal.get())->getSubgoalCount(), 0);
    }
    // The scripted module "never" would log as soon as its goal was activated, so an empty log
    // shows that a false condition keeps the goal from running.
    EXPECT_TRUE(takeLog().empty());
}

TEST_F(GoalTreeTest, ASequenceWalksOnWhileEntriesCompleteAndASelectorWhileTheyFail)
{
    gametest::FixedValue<bool> no{false};
    auto* a = addScripted("A");
    auto* b = addScripted("B");
    auto* sequence = addGoal<GoalAI_SequenceModul>("sequence");
    addEntry(sequence, a);
    addEntry(sequence, b);
    auto* selector = addGoal<GoalAI_SelectorModul>("selector");
    addEntry(selector, a);
    addEntry(selector, b);
    EntityInstance* wolf = spawnWolf();

    // A scripted goal takes its outcome from the module at the time it is processed. Changing
    // b->outcome further down therefore steers a B that already exists.
    a->outcome = gsCompleted;
    qel_refptr<GoalAI> seq = treeOf(sequence, wolf);
    seq->process(0.1);
    // The finished A goes at once, B is built but not yet run; the sequence
    // keeps A's result until B's is stored.
    EXPECT_EQ(takeLog(), (Lines{"A activate", "A process", "A terminate", "A gone"}));
    EXPECT_EQ(seq->getState(), gsCompleted);
    seq->process(0.1);
    EXPECT_EQ(takeLog(), (Lines{"B activate", "B process"}));
    EXPECT_EQ(seq->getState(), gsActive);
    b->outcome = gsFailed;
    seq->process(0.1);
    EXPECT_EQ(takeLog(), (Lines{"B process"}));
    EXPECT_EQ(seq->getState(), gsFailed) << "a failed entry ends the sequence";
    // The failed B is still in the list at this point. Releasing the sequence frees it without a
    // terminate, so "B gone" is the only line.
    seq = nullptr;
    EXPECT_EQ(takeLog(), (Lines{"B gone"}));

    a->outcome = gsFailed;
    b->outcome = gsCompleted;
    qel_refptr<GoalAI> sel = treeOf(selector, wolf);
    sel->process(0.1);
    // The failure of A shows as the selector's own state for one process although B has yet to
    // run. A single gsFailed read from outside is therefore not the selector's final result.
    EXPECT_EQ(sel->getState(), gsFailed);
    sel->process(0.1);
    EXPECT_EQ(sel->getState(), gsCompleted) << "the first completed entry ends the selector";
    EXPECT_EQ(takeLog(), (Lines{"A activate", "A process", "A terminate", "A gone", "B activate", "B process"}));
    sel->process(0.1);
    EXPECT_EQ(sel->getState(), gsCompleted);
    EXPECT_EQ(static_cast<GoalAI_Group*>(sel.get())->getSubgoalCount(), 0);
    EXPECT_EQ(takeLog(), (Lines{"B terminate", "B gone"})) << "the finished B goes on the next process";

    // An entry whose condition is false is passed over within the same
    // process: by the sequence to the next entry, while it ends a selector.
    auto* skipping = addGoal<GoalAI_SequenceModul>("skipping");
    addEntry(skipping, b, &no);
    addEntry(skipping, a);
    a->outcome = gsActive;
    qel_refptr<GoalAI> skip = treeOf(skipping, wolf);
    skip->process(0.1);
    EXPECT_EQ(skip->getState(), gsCompleted);
    // The index stands behind the entry in hand: entry 0 was passed over and entry 1 taken, which
    // gives 2. A itself first runs in the next process, and until then the state reads completed.
    EXPECT_EQ(static_cast<GoalAI_EntryWalk*>(skip.get())->getIndex(), 2);
    skip->process(0.1);
    EXPECT_EQ(skip->getState(), gsActive);
    EXPECT_EQ(takeLog(), (Lines{"A activate", "A process"}));
}

TEST_F(GoalTreeTest, AGroupRemovesOneFinishedSubgoalPerCall)
{
    auto* a = addScripted("A");
    auto* b = addScripted("B");
    auto* c = addScripted("C");
    EntityInstance* wolf = spawnWolf();
    qel_refptr<GoalAI_Group> group(new GoalAI_Group(wolf, nullptr, wolf, nullptr, nullptr));
    for (GoalAIModul* m : {static_cast<GoalAIModul*>(a), static_cast<GoalAIModul*>(b), static_cast<GoalAIModul*>(c)})
        group->addSubgoal(m->createGoal(wolf, group.get(), wolf, nullptr));
    // A null goal is ignored, so the count stays at 3.
    group->addSubgoal(nullptr);
    ASSERT_EQ(group->getSubgoalCount(), 3);
    EXPECT_TRUE(group->getFront()->isInList());
    // The states are set by hand and neither goal has run. That is why A and B log a terminate
    // below with no activate before it.
    group->getFront()->setState(gsCompleted);
    group->getFront()->getNext()->setState(gsFailed);
    c->outcome = gsCompleted;

    // The list holds A completed, B failed and C inactive. The first call removes A only and
    // returns active, because the finished B still waits for its own call; the count goes from 3
    // to 2.
    EXPECT_EQ(group->processSubgoals(0.1), gsActive) << "the next front has failed already";
    EXPECT_EQ(takeLog(), (Lines{"A terminate", "A gone"}));
    EXPECT_EQ(group->getSubgoalCount(), 2);
    // The second call removes B, which makes C the front, and runs C in the same call. C completes
    // but stays in the list, so the result is completed with a count of 1; the third call then
    // takes C out.
    EXPECT_EQ(group->processSubgoals(0.1), gsCompleted);
    EXPECT_EQ(takeLog(), (Lines{"B terminate", "B gone", "C activate", "C process"}));
    EXPECT_EQ(group->getSubgoalCount(), 1);
    EXPECT_EQ(group->getFront(), group->getBack());
    EXPECT_EQ(group->processSubgoals(0.1), gsCompleted);
    EXPECT_EQ(group->getSubgoalCount(), 0);
    EXPECT_EQ(group->getFront(), nullptr);
    // Throws away the lines logged while C was removed, so that the next part starts with an empty
    // log.
    takeLog();

    // Termination terminates the running ones and empties the list; a
    // group that goes releases its sub-goals without terminating them.
    group->addSubgoal(a->createGoal(wolf, group.get(), wolf, nullptr));
    group->addSubgoal(b->createGoal(wolf, group.get(), wolf, nullptr));
    group->getFront()->setState(gsActive);
    // This extra reference keeps B alive after the list is emptied, so that its cleared links can
    // be checked. B was never active and is still held here, hence it logs neither terminate nor
    // gone.
    qel_refptr<GoalAI> kept(group->getBack());
    group->terminate();
    EXPECT_EQ(takeLog(), (Lines{"A terminate", "A gone"}));
    EXPECT_FALSE(kept->isInList());
    EXPECT_EQ(kept->getNext(), nullptr);
    group->addSubgoal(c->createGoal(wolf, group.get(), wolf, nullptr));
    group->getFront()->setState(gsActive);
    group = nullptr;
    EXPECT_EQ(takeLog(), (Lines{"C gone"}));
}

// -------------------------------------------------------------- priority

TEST_F(GoalTreeTest, PrioritySelectsTheBestScoreAndTheEarliestOfEqualOnes)
{
    auto* a = addScripted("A");
    auto* b = addScripted("B");
    auto* c = addScripted("C");
    auto* priority = addGoal<GoalAI_PriorityModul>("priority");
    // The entries are given the addresses of these values. Writing to value inside the loop
    // changes the next selection without building the goal again.
    gametest::FixedValue<float> weightA{1.0f}, weightB{1.0f};
    gametest::FixedValue<bool> conditionC{false};
    // An entry without a module is no candidate but still takes up index 0. The chosen numbers in
    // the table are therefore 1 for A, 2 for B and 3 for C.
    addEntry(priority, nullptr);
    addEntry(priority, a, nullptr, &weightA);
    addEntry(priority, b, nullptr, &weightB);
    addEntry(priority, c, &conditionC);
    EntityInstance* wolf = spawnWolf();
    qel_refptr<GoalAI> goal = treeOf(priority, wolf);
    auto* selector = static_cast<GoalAI_Priority*>(goal.get());
    const struct {
        const char* what;
        float modulA, weightA, modulB, weightB, modulC;
        bool conditionC;
        int chosen;
    } cases[] = {
        {"equal scores: the earlier entry", 1, 1, 1, 1, 9, false, 1},
        {"the module's weight times the entry's", 2, 1, 1, 3, 9, false, 2},
        {"only strictly greater replaces", 1, 3, 3, 1, 9, false, 1},
        {"a candidate once its condition holds", 1, 1, 1, 1, 9, true, 3},
        {"negative scores compete as well", -2, 1, -1, 1, -5, false, 2},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        a->priority = k.modulA;
        weightA.value = k.weightA;
        b->priority = k.modulB;
        weightB.value = k.weightB;
        c->priority = k.modulC;
        conditionC.value = k.conditionC;
        // In the second case A scores 2 * 1 = 2 and B 1 * 3 = 3, so B wins; in the third both
        // reach 3 and A stays. In the last case -1 beats -2, which would fail if the search
        // started from a best score of 0. C has no weight value, and its 9 counts only while its
        // condition holds.
        EXPECT_EQ(selector->selectSubGoal(), k.chosen);
    }
}

TEST_F(GoalTreeTest, PriorityReselectsWhenTheChildEndsOrTheIntervalHasPassed)
{
    auto* a = addScripted("A");
    auto* priority = addGoal<GoalAI_PriorityModul>("priority");
    addEntry(priority, a);
    EntityInstance* wolf = spawnWolf();

    // The default interval: only the end of the child re-selects.
    qel_refptr<GoalAI> goal = treeOf(priority, wolf);
    // 500 seconds pass in total while A stays active, and A is still built only once.
    for (int i = 0; i < 5; ++i)
        goal->process(100.0);
    EXPECT_EQ(a->made, 1);
    a->outcome = gsCompleted;
    goal->process(0.1);
    // The completed child is replaced within the same process that saw it end. The goal's state
    // keeps the outcome of the old child, and the selection puts the timer back to 0.
    EXPECT_EQ(a->made, 2) << "a new goal object for the same entry";
    EXPECT_EQ(goal->getState(), gsCompleted);
    EXPECT_EQ(static_cast<GoalAI_Priority*>(goal.get())->getTimer(), 0.0);

    // Every 0.5 s a running child is replaced.
    a->outcome = gsActive;
    priority->setUpdateInterval(0.5f);
    goal = treeOf(priority, wolf);
    // The assignment above has just released the old tree along with its A. Counter and log are
    // cleared after it, so that they cover the new tree only.
    a->made = 0;
    takeLog();
    goal->process(0.25);
    goal->process(0.25);
    EXPECT_EQ(a->made, 1) << "0.5 s is not more than 0.5 s";
    // The timer stands at 0.25 + 0.25 = 0.5, which binary floating point holds exactly, so the
    // comparison above is not blurred by rounding. This step brings it to 0.51 and past the
    // interval. The running A is processed a third time before it is terminated and replaced, and
    // its successor does not run yet.
    goal->process(0.01);
    EXPECT_EQ(a->made, 2);
    EXPECT_EQ(takeLog(), (Lines{"A activate", "A process", "A process", "A process", "A terminate", "A gone"}));
    EXPECT_EQ(goal->getState(), gsActive);

    // Without Repeat the outcome of the child is kept.
    priority->setRepeat(false);
    goal = treeOf(priority, wolf);
    a->outcome = gsCompleted;
    goal->process(1.0);
    goal->process(1.0);
    goal->process(1.0);
    EXPECT_EQ(goal->getState(), gsCompleted);
    // The count was 2 before this tree was made, so 3 means that A was built just once over three
    // processes, although every step of 1.0 is longer than the interval of 0.5.
    EXPECT_EQ(a->made, 3);
}

TEST_F(GoalTreeTest, AFailedRootIsTerminatedAndBuiltAgainOnTheNextThink)
{
    auto* a = addScripted("A");
    auto* priority = addGoal<GoalAI_PriorityModul>("priority");
    addEntry(priority, a);
    goals->setRoot(priority);
    priority->setRepeat(false);
    EntityInstance* wolf = spawnWolf();
    a->outcome = gsFailed;
    // One think activates the root, sees it fail and terminates it at once. From outside the root
    // therefore reads inactive, not failed, and the next think activates it again with a new A.
    goals->getContainer(wolf)->think(0.1);
    EXPECT_EQ(rootOf(wolf)->getState(), gsInactive);
    EXPECT_EQ(takeLog(), (Lines{"A activate", "A process", "A terminate", "A gone"}));
    a->outcome = gsActive;
    goals->getContainer(wolf)->think(0.1);
    EXPECT_EQ(rootOf(wolf)->getState(), gsActive);
    EXPECT_EQ(takeLog(), (Lines{"A activate", "A process"}));
}

// --------------------------------------------------------- movement leaf

TEST_F(GoalTreeTest, AMovementLeafCountsGoalControlWhileActiveAndGivesItBack)
{
    auto* walk = addMovement("walk", seek);
    auto* idle = addMovement("idle", nullptr);
    EntityInstance* wolf = spawnWolf();
    ASSERT_EQ(seek->getGoalControllerCount(), 1);
    // Starting at 3 shows that the leaf adds and removes exactly one. A leaf that merely wrote 1
    // and 0 would pass if the count started at 0.
    seek->setGoalControl(wolf, 3);

    qel_refptr<GoalAI> leaf = treeOf(walk, wolf);
    // The second round reuses the same leaf object, so a terminated leaf must be able to take goal
    // control again: 3, 4, 3 both times.
    for (int round = 0; round < 2; ++round) {
        leaf->process(0.1);
        EXPECT_EQ(seek->getGoalControl(wolf), 4);
        leaf->setState(gsActive);
        leaf->process(0.1);
        EXPECT_EQ(seek->getGoalControl(wolf), 4) << "active twice counts once";
        leaf->terminate();
        EXPECT_EQ(seek->getGoalControl(wolf), 3);
    }
    leaf->setState(gsCompleted);
    EXPECT_EQ(seek->getGoalControl(wolf), 3) << "only leaving the active state gives back";

    // Destroyed while active, alone or with its parent.
    leaf = treeOf(walk, wolf);
    leaf->process(0.1);
    EXPECT_EQ(seek->getGoalControl(wolf), 4);
    leaf = nullptr;
    EXPECT_EQ(seek->getGoalControl(wolf), 3);
    auto* sequence = addGoal<GoalAI_SequenceModul>("sequence");
    addEntry(sequence, walk);
    qel_refptr<GoalAI> parent = treeOf(sequence, wolf);
    parent->process(0.1);
    EXPECT_EQ(seek->getGoalControl(wolf), 4);
    parent = nullptr;
    EXPECT_EQ(seek->getGoalControl(wolf), 3);
    // Or with the entity's container, replaced while the leaf runs.
    goals->setRoot(sequence);
    // Clearing the container makes the next think create a new one from the root that was just
    // set.
    goals->setContainer(wolf, nullptr);
    goals->think(wolf, 0.1);
    EXPECT_EQ(seek->getGoalControl(wolf), 4);
    goals->setContainer(wolf, nullptr);
    EXPECT_EQ(seek->getGoalControl(wolf), 3);

    // The count never goes below 0, and a leaf without behaviour counts
    // nothing.
    leaf = treeOf(walk, wolf);
    leaf->process(0.1);
    // The count is forced to 0 while the leaf still counts itself as active. Giving back its one
    // on terminate would lead to -1 if the count were not held at 0.
    seek->setGoalControl(wolf, 0);
    leaf->terminate();
    EXPECT_EQ(seek->getGoalControl(wolf), 0);
    qel_refptr<GoalAI> still = treeOf(idle, wolf);
    still->process(0.1);
    EXPECT_EQ(still->getState(), gsActive);
    EXPECT_EQ(seek->getGoalControl(wolf), 0);
}

TEST_F(GoalTreeTest, AnEntityThatGoesTakesItsRunningTreeWithIt)
{
    auto* walk = addMovement("walk", seek);
    auto* a = addScripted("A");
    auto* sequence = addGoal<GoalAI_SequenceModul>("sequence");
    addEntry(sequence, walk);
    auto* priority = addGoal<GoalAI_PriorityModul>("priority");
    addEntry(priority, sequence);
    addEntry(priority, a);
    goals->setRoot(priority);
    EntityInstance* wolf = spawnWolf();
    qel_refptr<GoalAI_Container> container(goals->getContainer(wolf));
    container->think(0.1);
    container->think(0.1);
    ASSERT_EQ(seek->getGoalControl(wolf), 1);
    qel_refptr<GoalAI> root(container->getRoot());
    // A is the second entry and was not selected, so no goal was made for it. The same check at
    // the end of the test shows that the think after the wolf has gone selects nothing either.
    EXPECT_EQ(a->made, 0);

    // The wolf goes while a container and the root are still held
    // elsewhere: the leaves stop touching its data, the container forgets
    // it and its think does nothing more.
    removeFromWorld(wolf);
    EXPECT_EQ(container->getEntity(), nullptr);
    EXPECT_EQ(container->getRoot(), nullptr);
    EXPECT_EQ(root->getEntity(), nullptr);
    container->think(0.1);
    // The container has already let go of its root, so dropping this handle destroys the tree when
    // there is no longer an entity behind it. The walk leaf was still active and has nothing left
    // to give goal control back to.
    root = nullptr;
    container = nullptr;
    EXPECT_EQ(a->made, 0);
}

// ---------------------------------------------------- AI controller goal

struct GoalTreeControllerTest : GoalTreeTest {
    // Gives the wolf's AI one tree for its idle goal and another for its attack goal, and makes
    // the controller goal the root that picks between them. This happens before a test spawns a
    // wolf, so the wolf's container has this root from the start.
    GoalTreeControllerTest()
    {
        idle = addScripted("idle");
        hunt = addScripted("hunt");
        ai->setIdle(idle);
        ai->setAttack(hunt);
        root = addGoal<GoalAI_AIControllerModul>("brain goal");
        goals->setRoot(root);
    }
    gametest::ScriptedGoalModul* idle;
    gametest::ScriptedGoalModul* hunt;
    GoalAI_AIControllerModul* root;
};

TEST_F(GoalTreeControllerTest, RunsTheTreeOfTheCurrentGoalAndFollowsItsChanges)
{
    EntityInstance* wolf = spawnWolf();
    CAIControllerData* data = dataOf(wolf);
    GoalAI_Container* container = goals->getContainer(wolf);
    auto* brainGoal = static_cast<GoalAI_AIController*>(container->getRoot());

    // No current goal yet: no child, and active all the same.
    data->setCurrentGoal(nullptr);
    container->think(0.1);
    EXPECT_EQ(brainGoal->getState(), gsActive);
    EXPECT_EQ(brainGoal->getSubgoalCount(), 0);
    EXPECT_EQ(brainGoal->getAIGoal(), nullptr);

    data->think(0.1);
    ASSERT_NE(dynamic_cast<CAIIdleGoal*>(data->getCurrentGoal()), nullptr);
    // This think only takes up the idle goal and builds its tree; the tree first runs in the
    // following think. Two thinks therefore log a single activate and process.
    container->think(0.1);
    EXPECT_EQ(brainGoal->getAIGoal(), data->getCurrentGoal());
    container->think(0.1);
    EXPECT_EQ(takeLog(), (Lines{"idle activate", "idle process"}));

    // The idle tree completes: the outcome goes into the idle goal and its
    // tree is built anew; the controller goal stays active.
    idle->outcome = gsCompleted;
    container->think(0.1);
    EXPECT_EQ(data->getCurrentGoal()->getGoalState(), gsCompleted);
    EXPECT_EQ(brainGoal->getState(), gsActive);
    EXPECT_EQ(idle->made, 2);
    // Lets the newly built idle tree keep running, so that the later switch ends it by a terminate
    // while it is active.
    idle->outcome = gsActive;

    // A sensed sheep makes the attack goal current: the next process
    // switches trees.
    EntityInstance* sheep = spawnSheep();
    bleatOn(sheep);
    data->think(0.1);
    CAIGoal* attack = data->getCurrentGoal();
    ASSERT_NE(dynamic_cast<CAIAttackGoal*>(attack), nullptr);
    // Drops the lines from the idle tree that completed, leaving only those of its successor for
    // the check below.
    takeLog();
    container->think(0.1);
    EXPECT_EQ(brainGoal->getAIGoal(), attack);
    // The existing child is processed before the current goal is compared with the one in hand.
    // The second idle tree thus still gets its activation and one process before it is terminated,
    // and hunt starts in the next think.
    EXPECT_EQ(takeLog(), (Lines{"idle activate", "idle process", "idle terminate", "idle gone"}));
    container->think(0.1);
    EXPECT_EQ(takeLog(), (Lines{"hunt activate", "hunt process"}));

    // The sheep leaves the world: validation drops the attack goal while its
    // tree runs. The controller goal keeps the goal alive, stores the
    // tree's outcome into it and then follows the new current goal.
    qel_refptr<CAIGoal> watch(attack);
    removeFromWorld(sheep);
    data->think(0.1);
    EXPECT_LT(data->indexOfGoal(attack), 0);
    // One reference is watch, the other belongs to the controller goal, since the data has already
    // dropped the goal from its list. The controller needs its own reference to store the tree's
    // outcome below; it releases it when it moves on, which leaves 1.
    EXPECT_EQ(attack->getRefCount(), 2) << "held by the controller goal";
    hunt->outcome = gsFailed;
    container->think(0.1);
    EXPECT_EQ(attack->getGoalState(), gsFailed);
    EXPECT_EQ(brainGoal->getAIGoal(), data->getCurrentGoal());
    EXPECT_EQ(attack->getRefCount(), 1);
    EXPECT_EQ(takeLog(), (Lines{"hunt process", "hunt terminate", "hunt gone"}));
}

TEST_F(GoalTreeControllerTest, WithoutAnAIControllerNoTreeRuns)
{
    GameEntity* plain = makeGameClass(u"Plain");
    auto* container = new GoalAIContainerModul(plain);
    container->setName(u"goals");
    plain->registerModul(container);
    auto* brainGoal = new GoalAI_AIControllerModul(plain);
    container->registerModul(brainGoal);
    container->setRoot(brainGoal);
    EntityInstance* thing = spawnInWorld(plain);
    GoalAI_Container* tree = container->getContainer(thing);
    for (int i = 0; i < 3; ++i)
        tree->think(0.1);
    // Lacking an AI controller is not a failure: the controller goal stays active without a child
    // through all three thinks.
    EXPECT_EQ(tree->getRoot()->getState(), gsActive);
    EXPECT_EQ(static_cast<GoalAI_Group*>(tree->getRoot())->getSubgoalCount(), 0);
    CStringList lines;
    tree->writeDebugHTML(lines);
    // With no sub-goals the item of the root contains no inner list. The text has a line break
    // between lines but none after the last.
    EXPECT_EQ(lines.getText(), CQelString(u"AIController:<br>\n<ul>\n<li>GoalAI_AIController: <br>\n</li>\n</ul>"));
}

// ----------------------------------------------------- cycles and dumps

TEST_F(GoalTreeTest, AGoalGraphThatLeadsBackToItselfStopsAtTheDepthCap)
{
    // A sequence that is its own entry would build and process itself
    // within one process without end.
    auto* loop = addGoal<gametest::DepthProbe<GoalAI_SequenceModul>>("loop");
    addEntry(loop, loop);
    auto* root = addGoal<GoalAI_PriorityModul>("root");
    addEntry(root, loop);
    goals->setRoot(root);
    EntityInstance* wolf = spawnWolf();
    testsupport::LogCapture log;
    for (int i = 0; i < 3; ++i)
        goals->think(wolf, 0.1);
    // The deepest level seen is exactly the cap, so the recursion is allowed to run up to it and
    // no further.
    EXPECT_EQ(loop->deepest, GoalAI::maxDepth);
    EXPECT_EQ(log.countContaining("deeper than 64"), 1) << "one line per container";
    EXPECT_TRUE(log.contains("\"loop\""));

    // Through a priority goal, and in a new container, which reports once
    // more.
    auto* again = addGoal<gametest::DepthProbe<GoalAI_PriorityModul>>("again");
    addEntry(again, again);
    goals->setRoot(again);
    goals->setContainer(wolf, nullptr);
    goals->think(wolf, 0.1);
    goals->think(wolf, 0.1);
    EXPECT_EQ(again->deepest, GoalAI::maxDepth);
    // The same capture is still running: one line came from the first container and one from its
    // replacement, although the replacement was asked to think twice.
    EXPECT_EQ(log.countContaining("deeper than 64"), 2);
}

TEST_F(GoalTreeTest, TheDumpListsTheTreeAsNestedLists)
{
    auto* walk = addMovement("walk", seek);
    auto* priority = addGoal<GoalAI_PriorityModul>("priority");
    addEntry(priority, walk);
    EntityInstance* wolf = spawnWolf();
    EXPECT_EQ(dump(wolf), (Lines{"AIController:<br>", "<ul>", "</ul>"})) << "no root";

    goals->setRoot(priority);
    goals->setContainer(wolf, nullptr);
    goals->think(wolf, 0.1);
    // The group prints its class name, while the movement leaf has an empty one and shows only the
    // break. An inner list is written only where a goal has sub-goals.
    EXPECT_EQ(dump(wolf), (Lines{"AIController:<br>", "<ul>", "<li>GoalAI_Priority: <br>", "<ul>", "<li><br>",
                                 "</li>", "</ul>", "</li>", "</ul>"}));

    auto* sequence = addGoal<GoalAI_SequenceModul>("sequence");
    auto* selector = addGoal<GoalAI_SelectorModul>("selector");
    addEntry(sequence, selector);
    addEntry(selector, addScripted("leaf"));
    goals->setRoot(sequence);
    goals->setContainer(wolf, nullptr);
    goals->think(wolf, 0.1);
    goals->think(wolf, 0.1);
    EXPECT_EQ(dump(wolf), (Lines{"AIController:<br>", "<ul>", "<li>GoalAI_Sequence: <br>", "<ul>",
                                 "<li>GoalAI_Selector: <br>", "<ul>", "<li><br>", "</li>", "</ul>", "</li>", "</ul>",
                                 "</li>", "</ul>"}));
    // The module's text joins the lines.
    std::string joined;
    // The line break goes in front of every line but the first, so the expected text does not end
    // with one.
    for (const std::string& line : dump(wolf))
        joined += (joined.empty() ? "" : "\n") + line;
    EXPECT_EQ(toUtf8(goals->getDebugHTML(wolf)), joined);
}

} // namespace
