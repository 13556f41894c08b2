/*
 * Drives a door movement module through its states with a scripted drive and compares what the
 * module calls, fires and counts with fixed expectations. The scripted drive and a recording
 * control append to one shared call log, while the module's output events go to a separate firing
 * log, so the order within each log can be checked. Tests put the entity into a state, set the
 * drive's arrival flags, trigger a method, an event or a think, and then read the state, the think
 * references and both logs. The numbers stand for at rest at the source (0), at rest at the
 * destination (1), moving to the source (2) and moving to the destination (3). A moving entity
 * holds one think reference, and much of the checking is about that reference being neither
 * doubled nor lost.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/LogCapture.h"
#include "core/RefPtr.h"
#include "entity/Entity.h"
#include "entity/EntityClass.h"
#include "event/Event.h"
#include "event/EventRegistration.h"
#include "io/NodeItem.h"
#include "movement/SolidMovementModul.h"
#include "support/FiringLog.h"
#include "support/GameFixture.h"
#include "support/RecordingNet.h"
#include "support/RegisteredEvent.h"
#include "text/TextConvert.h"

using namespace QelGame;

namespace {

// Everything the movement and its control do, in one log.
using Calls = std::vector<std::string>;

// A drive that arrives when the test says so.
class ScriptedSolid : public SolidMovementModul {
public:
    // The log is borrowed: the pointer must stay valid as long as the module can be called. In the
    // initialiser the inner name is the parameter and the outer one the member.
    ScriptedSolid(EntityClass* owner, Calls* log) : SolidMovementModul(owner), log(log) {}
    // The answer ignores the entity, so one flag speaks for whichever entity is asked about, and a
    // test must reset it before a case that should not arrive.
    bool isAtSource(EntityInterface*) override { return atSource; }
    bool isAtDest(EntityInterface*) override { return atDest; }
    void stopMoving(EntityInterface*) override { log->push_back("stopMoving"); }
    void startMoveToDest(EntityInterface*) override { log->push_back("startMoveToDest"); }
    void startMoveToSource(EntityInterface*) override { log->push_back("startMoveToSource"); }
    // The flag is written into the entry so that a test can tell a rebuild that keeps the state
    // from one that resets it.
    void updatePath(EntityInterface*, bool keepState) override
    {
        log->push_back(keepState ? "updatePath keep" : "updatePath reset");
    }
    bool atSource = false;
    bool atDest = false;
    Calls* log;
};

// Writes the control's callbacks into the same log as the drive's calls, which makes the order
// between the two visible, such as stopMoving before onStopMove.
class RecordingControl : public MovementControl {
public:
    RecordingControl(EntityClass* owner, Calls* log) : MovementControl(owner), log(log) {}
    void onArriveDest(EntityInterface*) override { log->push_back("onArriveDest"); }
    void onArriveSource(EntityInterface*) override { log->push_back("onArriveSource"); }
    void onArrive(EntityInterface*) override { log->push_back("onArrive"); }
    // Counted instead of logged, so a poll without an arrival leaves the call log empty and the
    // think rows of the state table can expect an empty list.
    void onMoveThink(EntityInterface*, double) override { ++thinks; }
    void onStartMove(EntityInterface*) override { log->push_back("onStartMove"); }
    void onStopMove(EntityInterface*) override { log->push_back("onStopMove"); }
    int thinks = 0;
    Calls* log;
};

// Builds one class with the scripted movement and its control, and one placed entity of that
// class. GoogleTest creates a new fixture for each test, so state and logs don't carry over
// between tests, though they do between the rows of a loop.
struct SolidMovementTest : ::testing::Test, gametest::GameFixture {
    SolidMovementTest()
    {
        cls = makeClass(u"Doors");
        movement = new ScriptedSolid(cls, &calls);
        movement->setName(u"door");
        cls->registerModul(movement);
        control = new RecordingControl(cls, &calls);
        cls->registerModul(control);
        movement->setMovementControl(control);
        // The modules, the name and the control are set before compile(), and the entity is made
        // from the compiled class afterwards. A module added later would not be part of what was
        // compiled.
        cls->compile();
        // The labels are the words that the expected firing lists use; changing one here means
        // changing those lists as well.
        outputs.watch(movement->getArriveSourceEvent(), control, "arrivedSource");
        outputs.watch(movement->getArriveDestEvent(), control, "arrivedDest");
        outputs.watch(movement->getArriveEvent(), control, "arrived");
        outputs.watch(movement->getStartMoveEvent(), control, "started");
        outputs.watch(movement->getStopEvent(), control, "stopped");
        door = makePlacedEntity(cls, CVector3(0, 0, 0));
        door->setEntityState(esWorld);
    }
    // The entity in the state, holding the reference a moving one holds.
    void putInState(int state)
    {
        movement->setMovementState(door, state);
        // States 2 and 3 are the moving ones. Setting the state directly takes no reference, so it
        // is added by hand; without it an arrival would have nothing to give back.
        if (state >= 2)
            door->addThink(SolidMovementModul::thinkReason);
        // Clearing comes last, so that nothing done while preparing the state shows up in what the
        // test compares.
        calls.clear();
        outputs.firings.clear();
    }
    Calls fired() const { return outputs.names(); }

    testsupport::QuietLog quiet;
    // Base classes are constructed before members, so the net of the game fixture can already be
    // dereferenced here.
    entitytest::RecordingNetSystem& netSystem = *net;
    EntityClass* cls;
    ScriptedSolid* movement;
    RecordingControl* control;
    gametest::FiringLog outputs;
    entitytest::TestEntity* door;
    Calls calls;
};

// One transition: the starting state, the trigger, and what must hold afterwards. The two lists
// are compared with their order.
struct Row {
    int from;
    const char* trigger;
    int to;
    int thinks; // the references held afterwards
    Calls calls;
    Calls fired;
};

TEST_F(SolidMovementTest, EveryRowOfTheStateTable)
{
    // The order differs between the two arrivals: at the source the control hears onStopMove last,
    // at the destination before onArriveDest. The outputs fire "stopped" first in both. A move
    // towards the place where the entity already rests reports the arrival at once, without
    // starting the drive or taking a reference.
    const Row rows[] = {
        {0, "moveToSource", 0, 0, {"onArriveSource"}, {"arrivedSource"}},
        {0, "moveToDest", 3, 1, {"startMoveToDest", "onStartMove"}, {"started"}},
        {1, "moveToDest", 1, 0, {"onArriveDest"}, {"arrivedDest"}},
        {1, "moveToSource", 2, 1, {"startMoveToSource", "onStartMove"}, {"started"}},
        {2, "moveToDest", 3, 1, {"startMoveToDest", "onStartMove"}, {"started"}},
        {3, "moveToSource", 2, 1, {"startMoveToSource", "onStartMove"}, {"started"}},
        {2, "moveToSource", 2, 1, {"startMoveToSource", "onStartMove"}, {"started"}},
        {3, "moveToDest", 3, 1, {"startMoveToDest", "onStartMove"}, {"started"}},
        {2, "arriveSource", 0, 0, {"stopMoving", "onArriveSource", "onArrive", "onStopMove"},
         {"stopped", "arrivedSource", "arrived"}},
        {3, "arriveDest", 1, 0, {"stopMoving", "onStopMove", "onArriveDest", "onArrive"},
         {"stopped", "arrivedDest", "arrived"}},
        {2, "stopCurrentMove", 2, 1, {"stopMoving"}, {"stopped"}},
        {3, "stopCurrentMove", 3, 1, {"stopMoving"}, {"stopped"}},
        {2, "continueCurrentMove", 2, 1, {"startMoveToSource", "onStartMove"}, {"started"}},
        {3, "continueCurrentMove", 3, 1, {"startMoveToDest", "onStartMove"}, {"started"}},
        {0, "continueCurrentMove", 0, 0, {}, {}},
        {1, "continueCurrentMove", 1, 0, {}, {}},
        // Polling before the arrival changes nothing.
        {2, "think", 2, 1, {}, {}},
        {3, "think", 3, 1, {}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.from) + " " + row.trigger);
        putInState(row.from);
        const std::string trigger = row.trigger;
        // Both flags are set anew for each row, so an arrival of one row cannot leak into the
        // next. For "think" both stay false, and the final branch then polls without arriving.
        movement->atSource = trigger == "arriveSource";
        movement->atDest = trigger == "arriveDest";
        if (trigger == "moveToSource")
            movement->moveToSource(door);
        else if (trigger == "moveToDest")
            movement->moveToDest(door);
        else if (trigger == "stopCurrentMove")
            movement->stopCurrentMove(door);
        else if (trigger == "continueCurrentMove")
            movement->continueCurrentMove(door);
        else
            movement->think(door, 0.1);
        EXPECT_EQ(movement->getMovementState(door), row.to);
        EXPECT_EQ(door->getThinkCount(), row.thinks);
        EXPECT_EQ(calls, row.calls);
        EXPECT_EQ(fired(), row.fired);
        // The same entity serves all rows, so references left by a moving end state are dropped
        // here. Otherwise a row that ends in state 3 with one reference, followed by one that
        // starts in state 2, would begin with two.
        while (door->getThinkCount() > 0)
            door->decThink(SolidMovementModul::thinkReason);
    }
}

// The count stays at 1 through the states 3, 2 and 3, because a reversal takes over the reference
// of the running move instead of adding another.
TEST_F(SolidMovementTest, AReversedMoveHoldsOneReferenceAndTheArrivalGivesItBack)
{
    putInState(0);
    movement->moveToDest(door);
    movement->moveToSource(door);
    movement->moveToDest(door);
    EXPECT_EQ(door->getThinkCount(), 1);
    movement->think(door, 0.1); // not there yet
    EXPECT_EQ(control->thinks, 1);
    movement->atDest = true;
    movement->think(door, 0.1);
    EXPECT_EQ(movement->getMovementState(door), 1);
    EXPECT_EQ(door->getThinkCount(), 0);
    // The destination flag is still true here, so it is the resting state that must keep a second
    // arrival from giving back a reference that is no longer held.
    movement->think(door, 0.1); // at rest: nothing more
    EXPECT_EQ(door->getThinkCount(), 0);
}

// Stopping leaves both the state 2 and the reference in place. That remembered state is how
// continuing knows to start towards the source again.
TEST_F(SolidMovementTest, StopThenContinueResumesTheSameDirection)
{
    putInState(1);
    movement->moveToSource(door);
    movement->stopCurrentMove(door);
    movement->continueCurrentMove(door);
    EXPECT_EQ(calls, (Calls{"startMoveToSource", "onStartMove", "stopMoving", "startMoveToSource", "onStartMove"}));
    EXPECT_EQ(movement->getMovementState(door), 2);
    EXPECT_EQ(door->getThinkCount(), 1);
}

TEST_F(SolidMovementTest, DestroyGivesBackOnlyAMovingEntitysReference)
{
    putInState(3);
    movement->destroy(door);
    EXPECT_EQ(door->getThinkCount(), 0);

    putInState(1);
    // This reference belongs to someone else. In state 1 the movement holds none, so destroying it
    // must leave the count at 1.
    door->addThink("another module");
    movement->destroy(door);
    EXPECT_EQ(door->getThinkCount(), 1);
}

TEST_F(SolidMovementTest, ArrivalsWriteTheirLogLines)
{
    testsupport::LogCapture log;
    putInState(3);
    movement->atDest = true;
    movement->think(door, 0.1);
    // The first arrival gave its reference back, so this state starts with one again. The
    // destination flag remains set, which must not matter to a move towards the source.
    putInState(2);
    movement->atSource = true;
    movement->think(door, 0.1);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"SolidMovement::doArriveDest", "SolidMovement::doArriveSource"}));
}

TEST_F(SolidMovementTest, WithoutWorldObjectThinkDoesNothing)
{
    // Made without being placed, unlike the fixture's door. The state and the destination flag
    // would otherwise be enough for an arrival, and the control's counter shows that the think
    // ends before the control is told.
    entitytest::TestEntity* loose = makeEntity(cls);
    loose->setEntityState(esWorld);
    movement->setMovementState(loose, 3);
    movement->atDest = true;
    calls.clear();
    movement->think(loose, 0.1);
    EXPECT_EQ(movement->getMovementState(loose), 3);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(control->thinks, 0);
}

TEST_F(SolidMovementTest, LifeCycleBuildsTheDriveAndTakesTheReferenceAgainAfterLoading)
{
    movement->init(door);
    movement->stopMovement(door); // the body was rebuilt
    EXPECT_EQ(calls, (Calls{"updatePath keep", "updatePath keep"}));

    // The state is saved, the reference count is not.
    movement->setMovementState(door, 2);
    // State 2 in the world takes the reference again. The same call with state 1 must take none,
    // and state 3 inside an inventory must take none either, so both the movement state and the
    // entity state decide.
    movement->afterLoad(door);
    EXPECT_EQ(door->getThinkCount(), 1);
    door->decThink(SolidMovementModul::thinkReason);
    movement->setMovementState(door, 1);
    movement->afterLoad(door);
    EXPECT_EQ(door->getThinkCount(), 0);
    door->setEntityState(esInventory);
    movement->setMovementState(door, 3);
    movement->afterLoad(door);
    EXPECT_EQ(door->getThinkCount(), 0);
}

TEST_F(SolidMovementTest, TheItemsAreNamedAfterTheModule)
{
    // The item names are the module's name "door" followed by a fixed ending, for example "door"
    // and "pathmodul_state". Other items may be present, so the names are searched for instead of
    // compared as a list.
    CNodeDescription* description = cls->getStateDescription();
    ASSERT_NE(description, nullptr);
    std::vector<std::string> names;
    for (int i = 0; i < description->getItemCount(); ++i)
        names.push_back(toUtf8(description->getItem(i)->getName()));
    for (const char* name : {"doorpathmodul_state", "doorpathmodul_source", "doorpathmodul_destination"})
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
    movement->storePositions(door, CVector3(1, 2, 3), CVector3(4, 5, 6));
    EXPECT_EQ(movement->getStoredSource(door), CVector3(1, 2, 3));
    EXPECT_EQ(movement->getStoredDest(door), CVector3(4, 5, 6));
    // The eight outputs are the first children.
    ASSERT_GE(movement->getModulCount(), 8);
    // Children are found by position, so adding an output in front of these would shift them.
    // Indices 2 to 4 are not compared here.
    EXPECT_EQ(movement->getModul(0), movement->getArriveSourceEvent());
    EXPECT_EQ(movement->getModul(1), movement->getArriveDestEvent());
    EXPECT_EQ(movement->getModul(5), movement->getArriveEvent());
    EXPECT_EQ(movement->getModul(6), movement->getStartMoveEvent());
    EXPECT_EQ(movement->getModul(7), movement->getStopEvent());
    // Unset inputs.
    EXPECT_EQ(movement->getForce(door), 100.0f);
    EXPECT_EQ(movement->getSpeed(door), 1.0f);
    EXPECT_EQ(movement->getSourcePosition(door), CVector3(0, 0, 0));
    EXPECT_EQ(movement->getDestPosition(door), CVector3(0, 1, 0));
}

TEST_F(SolidMovementTest, TheEventsCallTheMethods)
{
    struct EventCase {
        int id;
        const char* name;
        Calls calls;
    };
    // The cases build on each other and must keep this order: 111 brings the door from state 0 to
    // 3, 112 stops it there, 113 therefore resumes towards the destination, and 110 reverses it to
    // state 2.
    const EventCase cases[] = {
        {111, "Event_SolidMovementModul_moveToDest", {"startMoveToDest", "onStartMove"}},
        {112, "Event_SolidMovementModul_stopCurrentMove", {"stopMoving"}},
        {113, "Event_SolidMovementModul_continueCurrentMove", {"startMoveToDest", "onStartMove"}},
        {110, "Event_SolidMovementModul_moveToSource", {"startMoveToSource", "onStartMove"}},
        {2068, "Event_SolidMovementModul_updatePath", {"updatePath reset"}},
    };
    putInState(0);
    for (const EventCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<Event> event = gametest::registeredEvent(c.name, c.id);
        ASSERT_NE(event, nullptr);
        // The event must accept the movement module as its direct caller and refuse the control,
        // although both belong to the same class.
        EXPECT_FALSE(event->isDirectCaller(door, control));
        EXPECT_TRUE(event->isDirectCaller(door, movement));
        calls.clear();
        event->directCall(door, nullptr, movement);
        EXPECT_EQ(calls, c.calls);
    }
}

} // namespace
