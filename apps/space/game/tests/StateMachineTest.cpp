/*
 * Drives trees of state modules on spawned monsters and compares the exact order of enters, exits
 * and outputs that the world's log records. The tree belongs to the entity class, while the
 * current child of each machine is kept per entity as an index into the machine's module list.
 * That index moves by a direct call, a notify id, a change action evaluated in server->think, or
 * an event, and the tests cover each way. Most of them build the states first, then spawn, then
 * clear the log, so that the enters of spawning don't mix with the step under test.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ai/AIController.h"
#include "ai/ChangeActions.h"
#include "ai/StateMachine.h"
#include "ai/StateMachineEvents.h"
#include "core/LogCapture.h"
#include "core/RefPtr.h"
#include "entity/EntityInstance.h"
#include "event/Event.h"
#include "event/EventSource.h"
#include "io/XmlDocument.h"
#include "store/Accessors.h"
#include "support/FixedValue.h"
#include "support/StateWorld.h"

using namespace QelGame;
using gametest::FixedValue;
using Names = std::vector<std::string>;

namespace {

// A leaf state that records its parent's current index when it is entered.
class IndexAtEnter : public BaseStateMachine {
public:
    explicit IndexAtEnter(EntityClass* owner) : BaseStateMachine(owner) {}
    // Reads the parent's index before passing the call on, so `seen` shows what was stored at the
    // moment of entering. Under a parent that is no StateMachineModul the cast gives null and
    // nothing is recorded.
    void sendEnterEvent(Entity* entity) override
    {
        if (auto* machine = dynamic_cast<StateMachineModul*>(getEntityParent()))
            seen.push_back(machine->getCurrentChildIndex(entity));
        BaseStateMachine::sendEnterEvent(entity);
    }
    std::vector<int> seen;
};

// A machine that drives the animation trace 2: condition transitions of its
// children set the trace's blending time.
class TraceMachine : public StateMachineModul {
public:
    explicit TraceMachine(EntityClass* owner) : StateMachineModul(owner) {}
    int getBlendTraceIndex() override { return 2; }
};

// A change action towards the state whose conditions hold when `holds`.
qel_refptr<ConditionsChangeAction> actionTo(BaseStateMachine* next, bool holds = true)
{
    qel_refptr<ConditionsChangeAction> action(new ConditionsChangeAction());
    qel_refptr<ActionBoolCondition> condition(new ActionBoolCondition());
    condition->setActive(true);
    // The condition holds when its input equals the value set here. For holds = true the value is
    // false and matches the missing input; for holds = false the value is true and does not.
    condition->setValue(!holds); // no input reads false
    action->addCondition(condition.get());
    // May be null or a state outside the machine; the two cases end differently, see
    // AChangeActionWithoutNextStateLeavesTheStateAsItIs.
    action->setNextState(next);
    return action;
}

// Sends an event of type T with the entity as both entity arguments. T needs a default constructor
// and a member `v` that takes an int; the local reference keeps the event alive during the call.
template <class T>
void sendEvent(EntityInstance* entity, EntityModul* target, int v)
{
    qel_refptr<T> event(new T());
    event->v = v;
    event->sendToModul(entity, entity, target);
}

// GoogleTest builds a new fixture for each test, so each one starts with its own world, root
// machine and empty tree of states.
struct StateMachineTest : gametest::StateWorld, ::testing::Test {};

// ------------------------------------------------------------ start index

TEST_F(StateMachineTest, StartIndexCountsTheEventOutputs)
{
    auto* a = addState(root, "A");
    auto* b = addState(root, "B");
    // Modules that are no states fill the slots 0 to 2, so the first state sits at 3 and the
    // second at 4. The literal indices in the tests below rest on this.
    ASSERT_EQ(root->getIndexOfModul(a), 3);
    EXPECT_EQ(root->getStartIndex(), 3);
    root->setStartState(b);
    EXPECT_EQ(root->getStartIndex(), 4);
    // A start state that is no child falls back to the first state child.
    auto* stranger = new BaseStateMachine(monsters);
    // The state is not registered anywhere, so this reference is what keeps it alive while the
    // machine points to it.
    qel_refptr<BaseStateMachine> hold(stranger);
    root->setStartState(stranger);
    EXPECT_EQ(root->getStartIndex(), 3);

    auto* empty = new StateMachineModul(monsters);
    qel_refptr<StateMachineModul> holdEmpty(empty);
    // An output takes a slot in the module list but is no state, so the machine still has nothing
    // to start with.
    empty->addNotifyEvent(7);
    EXPECT_EQ(empty->getStartIndex(), -1);
}

TEST_F(StateMachineTest, AMachineWithoutStateChildEntersOnlyItself)
{
    EntityInstance* monster = spawnMonster();
    EXPECT_EQ(log.names(), Names({"root enter"}));
    EXPECT_EQ(root->getCurrentChildIndex(monster), -1);
}

// ------------------------------------------------------------ changes of state

TEST_F(StateMachineTest, ASwitchExitsStoresThenEnters)
{
    auto* a = addState(root, "A");
    auto* b = addState<IndexAtEnter>(root, "B");
    EntityInstance* monster = spawnMonster();
    EXPECT_EQ(log.names(), Names({"root enter", "A enter"}));
    EXPECT_TRUE(a->isCurrentState(monster));
    EXPECT_FALSE(b->isCurrentState(monster));

    log.firings.clear();
    // The call goes to the child, but it is the parent's index that moves: root goes from 3 (A) to
    // 4 (B).
    a->changeToNewParentState(monster, b->getStateIndex());
    EXPECT_EQ(log.names(), Names({"A exit", "B enter"}));
    // One entry, and it is 4: the new index was stored after A's exit and before B's enter. An
    // enter sent before the store would have recorded 3.
    EXPECT_EQ(b->seen, std::vector<int>({4}));
    EXPECT_TRUE(b->isCurrentState(monster));

    // The current index again: nothing; -1: the child leaves, none enters.
    log.firings.clear();
    root->setCurrentChild(monster, 4);
    EXPECT_TRUE(log.firings.empty());
    root->setCurrentChild(monster, -1);
    EXPECT_EQ(log.names(), Names({"B exit"}));
    EXPECT_EQ(root->getCurrentChild(monster), nullptr);
    EXPECT_FALSE(a->isCurrentState(monster));
}

TEST_F(StateMachineTest, AnInactiveMachineOnlyMovesItsIndex)
{
    addState(root, "A");
    auto* inner = addState<StateMachineModul>(root, "inner");
    auto* x = addState(inner, "X");
    auto* y = addState(inner, "Y");
    EntityInstance* monster = spawnMonster();
    log.firings.clear();

    // root is in A, so inner is not active: its index moves to Y, with no exit or enter sent.
    inner->setCurrentChild(monster, y->getStateIndex());
    EXPECT_TRUE(log.firings.empty());
    // Being the current child of inner is not enough; inner itself has to be current in root as
    // well.
    EXPECT_FALSE(y->isCurrentState(monster));
    // Entering inner goes on into the child its index names, here the Y chosen while it was
    // inactive, not the start state X.
    root->setCurrentChild(monster, inner->getStateIndex());
    EXPECT_EQ(log.names(), Names({"A exit", "inner enter", "Y enter"}));

    // With ResetOnEnter the machine starts over at its start state.
    root->setCurrentChild(monster, 3);
    // Now the remembered Y is dropped on entering, and the same switch as before ends in X.
    inner->setResetOnEnter(true);
    log.firings.clear();
    root->setCurrentChild(monster, inner->getStateIndex());
    EXPECT_EQ(log.names(), Names({"A exit", "inner enter", "X enter"}));
    EXPECT_EQ(inner->getCurrentChild(monster), x);
}

// A state asked before it has a parent counts as current and is its own
// root; registered under a machine, it answers for its place there, its
// root is the machine's and a change of state moves that machine (what it
// found its parent to be goes with the registration).
TEST_F(StateMachineTest, AStateAnswersForItsParentOfTheMoment)
{
    auto* a = addState(root, "A");
    auto* inner = addState<StateMachineModul>(root, "inner");
    auto* loose = new BaseStateMachine(monsters);
    qel_refptr<BaseStateMachine> hold(loose);
    EntityInstance* monster = spawnMonster();
    EXPECT_TRUE(loose->isCurrentState(monster));
    EXPECT_EQ(loose->getRootStateMachine(), loose);
    // Made on purpose before registering: the state looks for its parent and finds none. If that
    // answer were kept, the checks after registerModul would fail.
    loose->changeToNewParentState(monster, 0);
    inner->registerModul(loose);
    EXPECT_EQ(loose->getRootStateMachine(), root);
    // Moves inner although root is still in A; the index changes, but loose does not become
    // current until root switches to inner below.
    loose->changeToNewParentState(monster, loose->getStateIndex());
    EXPECT_EQ(inner->getCurrentChildIndex(monster), loose->getStateIndex());
    // The machine it joined is not current in the root.
    EXPECT_FALSE(loose->isCurrentState(monster));
    root->setCurrentChild(monster, inner->getStateIndex());
    EXPECT_TRUE(loose->isCurrentState(monster));
    // A state under a plain state finds its root through it.
    auto* under = new BaseStateMachine(monsters);
    qel_refptr<BaseStateMachine> holdUnder(under);
    EXPECT_EQ(under->getRootStateMachine(), under);
    a->registerModul(under);
    EXPECT_EQ(under->getRootStateMachine(), root);
    // Called on inner, so inner's parent is the one to switch: root goes back to A.
    inner->changeToNewParentState(monster, a->getStateIndex());
    EXPECT_EQ(root->getCurrentChildIndex(monster), a->getStateIndex());
}

TEST_F(StateMachineTest, NestedMachinesEnterOutsideInAndLeaveInsideOut)
{
    auto* inner = addState<StateMachineModul>(root, "inner");
    addState(inner, "leaf");
    EntityInstance* monster = spawnMonster();
    EXPECT_EQ(log.names(), Names({"root enter", "inner enter", "leaf enter"}));
    log.firings.clear();
    // Leaving the world exits the active states from the leaf up to the root, the reverse of the
    // order they were entered in.
    monster->setEntityState(esNone);
    EXPECT_EQ(log.names(), Names({"leaf exit", "inner exit", "root exit"}));
}

TEST_F(StateMachineTest, AParallelStateRunsEveryStateChild)
{
    auto* both = addState<ParallelStateModul>(root, "both");
    auto* left = addState(both, "left");
    addState(both, "right");
    // Index 99 names nothing, and the parallel state has no current index to move. The transition
    // therefore has no effect, and left's output for the same id still fires.
    left->addTransition(2001, 99); // a notify reaching left: its parent is no machine
    EventSource* heard = both->addNotifyEvent(2001);
    log.watch(heard, both, "both heard");
    EventSource* leftHeard = left->addNotifyEvent(2001);
    log.watch(leftHeard, left, "left heard");
    EntityInstance* monster = spawnMonster();
    EXPECT_EQ(log.names(), Names({"root enter", "left enter", "right enter"}));
    // Under a parallel parent no index picks one child, so left counts as current together with
    // right.
    EXPECT_TRUE(left->isCurrentState(monster));

    log.firings.clear();
    root->trigger_notifyEvent(monster, 2001);
    // Children before the parallel state itself.
    EXPECT_EQ(log.names(), Names({"left heard", "both heard"}));
    log.firings.clear();
    monster->setEntityState(esNone);
    // Siblings exit in list order, the same order they were entered in; just the nesting is
    // reversed, with root last.
    EXPECT_EQ(log.names(), Names({"left exit", "right exit", "root exit"}));
}

TEST_F(StateMachineTest, TheDieNotificationSwitchesToTheDieStateOnce)
{
    addState(root, "A");
    auto* dead = addState(root, "dead");
    root->setDieState(dead);
    EntityInstance* monster = spawnMonster();
    log.firings.clear();
    root->trigger_notifyEvent(monster, BaseStateMachine::dieNotifyId);
    EXPECT_EQ(log.names(), Names({"A exit", "dead enter"}));
    log.firings.clear();
    // The monster is already in the die state, so the second notification neither exits nor enters
    // it again.
    root->trigger_notifyEvent(monster, BaseStateMachine::dieNotifyId);
    EXPECT_TRUE(log.firings.empty());
}

TEST_F(StateMachineTest, NotifyIdsReachTransitionsAndOutputsOfTheCurrentStates)
{
    auto* a = addState(root, "A");
    auto* b = addState(root, "B");
    auto* c = addState(root, "C");
    // Two transitions for one id: the one to B at 4 was made first and is the one used, so C at 5
    // is not reached.
    a->addTransition(2002, b->getStateIndex());
    a->addTransition(2002, c->getStateIndex()); // the first transition stays
    EventSource* first = b->addNotifyEvent(2002);
    EventSource* second = b->addNotifyEvent(2002);
    log.watch(first, b, "B first");
    log.watch(second, b, "B second");
    EXPECT_EQ(b->getIndexInParent(b), 4);
    // Both outputs are registered although they share an id: the three modules in front plus these
    // two make 5.
    EXPECT_EQ(b->getModulCount(), 5);
    EntityInstance* monster = spawnMonster();
    log.firings.clear();

    root->trigger_notifyEvent(monster, 2002);
    // B has an output for 2002 too, but it stays silent here: the notification was handled by A,
    // the state current when it arrived, and does not go on to the state just entered.
    EXPECT_EQ(log.names(), Names({"A exit", "B enter"}));
    EXPECT_EQ(root->getCurrentChild(monster), b);
    // The first output made for the id fires, the second never does.
    log.firings.clear();
    root->trigger_notifyEvent(monster, 2002);
    EXPECT_EQ(log.names(), Names({"B first"}));
    log.firings.clear();
    root->trigger_notifyEvent(monster, 4711);
    EXPECT_TRUE(log.firings.empty());
}

TEST_F(StateMachineTest, EachNotifyIdFindsItsOwnOutputAndTransition)
{
    auto* a = addState(root, "A");
    auto* b = addState(root, "B");
    // Made out of id order; 3003 has an output and a transition.
    for (int id : {3005, 3001, 3003})
        log.watch(a->addNotifyEvent(id), a, "A " + std::to_string(id));
    a->addTransition(3003, b->getStateIndex());
    EntityInstance* monster = spawnMonster();
    // Ids with an output alternate with ids without one: 3002 lies between two entries and 3006
    // above the last. 3003 waits for its own step, because it would move the monster to B, which
    // has no outputs.
    for (int id : {3001, 3002, 3005, 3006}) {
        log.firings.clear();
        root->trigger_notifyEvent(monster, id);
        EXPECT_EQ(log.names(), id == 3001 || id == 3005 ? Names({"A " + std::to_string(id)}) : Names()) << id;
    }
    log.firings.clear();
    root->trigger_notifyEvent(monster, 3003);
    // The transition first, then the output of the state that handled it.
    EXPECT_EQ(log.names(), Names({"A exit", "B enter", "A 3003"}));
}

TEST_F(StateMachineTest, EveryChangeActionThatHoldsTransitionsAndTheLastDecides)
{
    auto* a = addState(root, "A");
    auto* b = addState(root, "B");
    auto* c = addState(root, "C");
    a->addChangeAction(actionTo(b).get());
    a->addChangeAction(actionTo(c, false).get());
    EntityInstance* monster = spawnMonster();
    log.firings.clear();
    // The actions are evaluated in think. The one towards C does not hold, so the monster stops in
    // B.
    server->think(0.1);
    EXPECT_EQ(log.names(), Names({"A exit", "B enter"}));

    root->setCurrentChild(monster, a->getStateIndex());
    // A now has three actions: to B (holds), to C (does not hold), to C (holds). Leaving A for B
    // does not end the pass over them, so B is entered and left again before C.
    a->addChangeAction(actionTo(c).get());
    log.firings.clear();
    server->think(0.1);
    EXPECT_EQ(log.names(), Names({"A exit", "B enter", "B exit", "C enter"}));
    EXPECT_EQ(root->getCurrentChild(monster), c);
}

TEST_F(StateMachineTest, AChangeActionWithoutNextStateLeavesTheStateAsItIs)
{
    auto* a = addState(root, "A");
    auto* b = addState(root, "B");
    a->addChangeAction(actionTo(nullptr).get());
    // Registered under no machine, so it has no index among root's children; the reference keeps
    // it alive while the action points to it.
    qel_refptr<BaseStateMachine> stranger(new BaseStateMachine(monsters));
    b->addChangeAction(actionTo(stranger.get()).get());
    EntityInstance* monster = spawnMonster();
    server->think(0.1);
    // The condition held, yet a null NextState caused no switch at all, unlike the stranger below,
    // which empties the machine.
    EXPECT_EQ(root->getCurrentChild(monster), a);

    // A NextState that is no sibling resolves to -1: no child is current.
    root->setCurrentChild(monster, b->getStateIndex());
    log.firings.clear();
    server->think(0.1);
    EXPECT_EQ(log.names(), Names({"B exit"}));
    EXPECT_EQ(root->getCurrentChildIndex(monster), -1);
}

TEST_F(StateMachineTest, AConditionTransitionUnderATraceSetsTheBlendingTime)
{
    auto* trace = addState<TraceMachine>(root, "trace");
    auto* a = addState(trace, "A");
    auto* b = addState(trace, "B");
    qel_refptr<ConditionsChangeAction> action = actionTo(b);
    FixedValue<float> time(0.4f);
    // The action is given a pointer to the local `time`, so `time` has to live until think has
    // run.
    action->setTransitionTime(&time);
    a->addChangeAction(action.get());
    // An action that does not hold must leave the trace alone. If it set a time as well, there
    // would be more than one entry in blendTimes.
    b->addChangeAction(actionTo(a, false).get());
    EntityInstance* monster = spawnMonster();
    // Has to exist before think: the blending time is sent to the net entity, and this recording
    // one keeps it for the checks.
    auto* world = static_cast<entitytest::RecordingNetEntity*>(monster->createNetEntity());
    ASSERT_NE(world, nullptr);
    server->think(0.1);
    EXPECT_EQ(trace->getCurrentChild(monster), b);
    ASSERT_EQ(world->blendTimes.size(), 1u);
    EXPECT_EQ(world->blendTimes[0].trace, 2);
    EXPECT_FLOAT_EQ(world->blendTimes[0].seconds, 0.4f);
}

// ------------------------------------------------------------ events and bad indices

TEST_F(StateMachineTest, TheChangeEventSwitchesTheMachineThroughItsCurrentChild)
{
    addState(root, "A");
    auto* b = addState(root, "B");
    EntityInstance* monster = spawnMonster();
    log.firings.clear();
    // The event is addressed to root, yet root's own children switch: its current child A takes
    // the change, as if a->changeToNewParentState(monster, 4) had been called.
    sendEvent<Event_BaseStateMachine_changeToNewParentState>(monster, root, 4);
    EXPECT_EQ(log.names(), Names({"A exit", "B enter"}));
    EXPECT_EQ(root->getCurrentChild(monster), b);

    root->setCurrentChild(monster, -1);
    log.firings.clear();
    // With no current child there is nothing to hand the change to, so even 3, a valid state
    // index, has no effect.
    sendEvent<Event_BaseStateMachine_changeToNewParentState>(monster, root, 3);
    EXPECT_TRUE(log.firings.empty());
    EXPECT_EQ(root->getCurrentChildIndex(monster), -1);
}

TEST_F(StateMachineTest, TheNotifyEventHandsItsIdToTheState)
{
    auto* a = addState(root, "A");
    auto* b = addState(root, "B");
    a->addTransition(2003, b->getStateIndex());
    EntityInstance* monster = spawnMonster();
    // Sent to root, the id goes down to the current state A, whose transition leads to B.
    sendEvent<Event_BaseStateMachine_trigger_notifyEvent>(monster, root, 2003);
    EXPECT_EQ(root->getCurrentChild(monster), b);
}

TEST_F(StateMachineTest, AnIndexThatNamesNoStateIsIgnoredWithOneLogLine)
{
    auto* a = addState(root, "A");
    addState(root, "B");
    EntityInstance* monster = spawnMonster();
    log.firings.clear();
    // 99 lies past the end of the list, 0 and 2 are slots in front of the first state, and -5 is
    // negative. -1 is left out because it has a meaning of its own: no current child.
    for (int bad : {99, 0, 2, -5}) {
        SCOPED_TRACE(bad);
        // A new capture for each index, so the count of 1 holds for that index alone.
        testsupport::LogCapture capture;
        sendEvent<Event_BaseStateMachine_changeToNewParentState>(monster, root, bad);
        EXPECT_EQ(capture.countContaining("is no state"), 1);
        EXPECT_EQ(root->getCurrentChild(monster), a);
    }
    EXPECT_TRUE(log.firings.empty());
}

// A notification that switches to a state whose enter notifies again loops
// through events and notifications; the nesting guard ends it.
TEST_F(StateMachineTest, ANotificationLoopStopsAtTheNestingGuard)
{
    auto* a = addState(root, "A");
    auto* b = addState(root, "B");
    a->addTransition(2004, b->getStateIndex());
    b->addTransition(2004, a->getStateIndex());
    qel_refptr<EventCreator> again(new Event_BaseStateMachine_trigger_notifyEventCreator());
    // The value and its access object are locals read whenever the creator makes an event, so both
    // have to outlive the loop of notifications.
    FixedValue<int> id(2004);
    qel_refptr<CUniversalIVarSourceAccess> idAccess(new CUniversalIVarSourceAccessTemplate<int>(&id));
    again->setParamSource(0, idAccess.get());
    // Both enter events share one creator: entering A sends 2004 to root, which leads to B, whose
    // enter sends 2004 again, which leads back to A.
    a->getEnterEvent()->addEventToModul(root, again.get(), 0, 0);
    b->getEnterEvent()->addEventToModul(root, again.get(), 0, 0);
    EntityInstance* monster = spawnMonster();
    // Opened after spawning, because entering A already fires the enter event; just the messages
    // of the explicit notification are to be counted.
    testsupport::LogCapture capture;
    root->trigger_notifyEvent(monster, 2004);
    EXPECT_GE(capture.countContaining("nesting too deep"), 1);
    // Where the guard cuts the loop decides between A and B, so the test asks merely that the
    // machine is left in some state.
    EXPECT_NE(root->getCurrentChild(monster), nullptr);
}

// ------------------------------------------------------------ save and load

TEST_F(StateMachineTest, ALoadedEntityResumesInItsStatesWithoutEntering)
{
    addState(root, "A");
    auto* inner = addState<StateMachineModul>(root, "inner");
    addState(inner, "X");
    auto* y = addState(inner, "Y");
    EntityInstance* monster = spawnMonster();
    root->setCurrentChild(monster, inner->getStateIndex());
    // Both machines are moved off their start states A and X, so a load that started over would be
    // noticed.
    inner->setCurrentChild(monster, y->getStateIndex());
    log.firings.clear();

    CXMLDocument doc;
    EntityInstance* back = saveAndLoad(monster, doc);
    EXPECT_EQ(back->getEntityState(), esWorld);
    EXPECT_EQ(root->getCurrentChild(back), inner);
    EXPECT_EQ(inner->getCurrentChild(back), y);
    EXPECT_TRUE(log.firings.empty());
}

TEST_F(StateMachineTest, ASavedIndexThatNamesNoStateLoadsAtTheStartIndex)
{
    addState(root, "A");
    auto* b = addState(root, "B");
    // The start state is B at 4, not the first state at 3, so falling back to the start index can
    // be told from falling back to the first state or keeping the saved A.
    root->setStartState(b);
    EntityInstance* monster = spawnMonster();
    root->setCurrentChild(monster, 3);

    CXMLDocument doc;
    CXNode* node = entitytest::saveEntityNode(monster, doc);
    CXNode* values = node->getNodeByName(u"propertynode");
    ASSERT_NE(values, nullptr);
    // The default -7 is no index used here, so a missing property cannot pass for the saved 3.
    EXPECT_EQ(values->getPropInt(u"rootCurrentChild", -7), 3);
    values->setPropInt(u"rootCurrentChild", 99);
    testsupport::LogCapture capture;
    EntityInstance* back = loadMonster(node);
    EXPECT_EQ(root->getCurrentChild(back), b);
    EXPECT_EQ(capture.countContaining("is no state"), 1);
}

// ------------------------------------------------------------ kept tables

TEST_F(StateMachineTest, ANotifyTableOfAnySizeAnswersItsOwnIdsAndNoOther)
{
    // Tables of 1 to 8 ids (10, 20, ...), made out of order, asked for ids
    // below, between, on and above them.
    for (int size = 1; size <= 8; ++size) {
        // Each size gets its own world next to the fixture's, so A's table holds exactly the ids
        // made in this round.
        gametest::StateWorld world;
        auto* a = world.addState(world.root, "A");
        for (int k = size; k >= 1; --k)
            world.log.watch(a->addNotifyEvent(10 * k), a, std::to_string(10 * k));
        EntityInstance* monster = world.spawnMonster();
        // Steps of 5 hit each id and each gap. For size 2 the ids are 5, 10, 15, 20 and 25, and
        // just 10 and 20 have an output.
        for (int id = 5; id <= 10 * size + 5; id += 5) {
            world.log.firings.clear();
            world.root->trigger_notifyEvent(monster, id);
            EXPECT_EQ(world.log.names(), id % 10 == 0 ? Names({std::to_string(id)}) : Names())
                << "size " << size << ", id " << id;
        }
    }
}

TEST_F(StateMachineTest, ATableThatGrowsWhileItsIdIsHandledStillFiresItsOutput)
{
    // A's exit, during the transition of 3001, gives A two more ids, one on
    // either side: the entry being handled moves twice.
    auto* a = addState(root, "A");
    auto* b = addState(root, "B");
    a->addTransition(3001, b->getStateIndex());
    log.watch(a->addNotifyEvent(3001), a, "A 3001");
    EntityInstance* monster = spawnMonster();
    log.onFire = [&](const std::string& name) {
        // The count is 1 until the two ids are added, so a later exit of A would not add them
        // again.
        if (name == "A exit" && a->getNotifyCallerCount() == 1)
            for (int id : {3000, 3002})
                log.watch(a->addNotifyEvent(id), a, "A " + std::to_string(id));
    };
    log.firings.clear();
    root->trigger_notifyEvent(monster, 3001);
    log.onFire = nullptr;
    // A 3001 still fires after the switch, so the entry being handled is not lost when the table
    // changes under it.
    EXPECT_EQ(log.names(), Names({"A exit", "B enter", "A 3001"}));
    // Back in A, the ids added during the transition have to be found like those made beforehand.
    root->setCurrentChild(monster, a->getStateIndex());
    for (int id : {3000, 3002}) {
        log.firings.clear();
        root->trigger_notifyEvent(monster, id);
        EXPECT_EQ(log.names(), Names({"A " + std::to_string(id)})) << id;
    }
}

TEST_F(StateMachineTest, StatesAddedAfterAWalkOrDuringOneAreMet)
{
    auto* both = addState<ParallelStateModul>(root, "both");
    auto* left = addState(both, "left");
    log.watch(left->addNotifyEvent(2001), left, "left heard");
    EntityInstance* monster = spawnMonster();
    log.firings.clear();
    root->trigger_notifyEvent(monster, 2001);
    EXPECT_EQ(log.names(), Names({"left heard"}));

    // Added after a walk: the next walk meets it.
    auto* right = addState(both, "right");
    log.watch(right->addNotifyEvent(2001), right, "right heard");
    log.firings.clear();
    root->trigger_notifyEvent(monster, 2001);
    EXPECT_EQ(log.names(), Names({"left heard", "right heard"}));

    // Added by a handler during a walk, behind the others: met in that walk.
    BaseStateMachine* late = nullptr;
    log.onFire = [&](const std::string& name) {
        // Without the check on `late`, each further "left heard" would add another state.
        if (name == "left heard" && !late) {
            late = addState(both, "late");
            log.watch(late->addNotifyEvent(2001), late, "late heard");
        }
    };
    log.firings.clear();
    root->trigger_notifyEvent(monster, 2001);
    log.onFire = nullptr;
    // The new state hears the notification, but there is no "late enter": joining an active
    // parallel state does not enter it.
    EXPECT_EQ(log.names(), Names({"left heard", "right heard", "late heard"}));

    // A state added to the machine after its walks can be switched to.
    auto* after = addState(root, "after");
    log.firings.clear();
    root->setCurrentChild(monster, after->getStateIndex());
    EXPECT_EQ(root->getCurrentChild(monster), after);
    // Leaving the parallel state exits each child it has by now, including late, which was added
    // while the state was active.
    EXPECT_EQ(log.names(), Names({"left exit", "right exit", "late exit", "after enter"}));
}

// ------------------------------------------------------------ AI body

TEST_F(StateMachineTest, TheAIControllerOfAStateIsTheEntityAccessOfTheAIModule)
{
    auto* a = addState(root, "A");
    auto* ai = new AIController(monsters);
    ai->setName(u"brain");
    monsters->setAI(ai);
    EntityInstance* monster = spawnMonster();
    // Has to be checked first: the comparison that follows would also pass if both sides were
    // null.
    ASSERT_NE(a->getAIController(monster), nullptr);
    EXPECT_EQ(a->getAIController(monster), ai->getEntityAccess(monster));

    // A second world whose class has no AI module set, where the state has no controller to give
    // and answers null.
    gametest::StateWorld bare;
    auto* lonely = bare.addState(bare.root, "lonely");
    EXPECT_EQ(lonely->getAIController(bare.spawnMonster()), nullptr);
}

} // namespace
