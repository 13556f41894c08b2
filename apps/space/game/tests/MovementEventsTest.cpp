/*
 * Covers the events that make a movement module look, jump, crouch or lie: how they are
 * registered, how the module's methods are described, and what delivering an event does. For a
 * delivery, a creator or the test itself makes the event, isDirectCaller decides whether the
 * module is its receiver, and directCall carries it out on the walker. The outcome is then read
 * from the module or from the recording net entity behind the walker, which keeps the rotation and
 * the impulses it was given.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/RefPtr.h"
#include "entity/EntityInstance.h"
#include "entity/GameEntity.h"
#include "event/Event.h"
#include "event/EventRegistration.h"
#include "io/ClassRegistry.h"
#include "io/ObjectArchive.h"
#include "io/XmlDocument.h"
#include "movement/MovementEvents.h"
#include "store/Descriptions.h"
#include "store/GeneralStore.h"
#include "movement/WalkMovement.h"
#include "support/DescribedModuls.h"
#include "support/GameFixture.h"
#include "support/RecordingNet.h"
#include "text/TextConvert.h"

using namespace QelGame;

namespace {

struct EventRow {
    int id;
    const char* name;
    int params;
    const char16_t* firstParam;
    int firstType;
};

// Parameter types: 1 float, 6 vector.
const EventRow kEvents[] = {
    {100, "Event_MovementModul_setLookSpeed", 1, u"rotation", 6},
    {101, "Event_MovementModul_addLookSpeed", 1, u"rotation", 6},
    {102, "Event_MovementModul_applyImpulseIfOnGround", 1, u"direction", 6},
    {103, "Event_MovementModul_setLookMovement", 1, u"direction", 6},
    {104, "Event_MovementModul_addLookMovement", 1, u"direction", 6},
    {105, "Event_MovementModul_addLook", 2, u"x", 1},
    {106, "Event_MovementModul_beginCrouch", 0, nullptr, 0},
    {107, "Event_MovementModul_endCrouch", 0, nullptr, 0},
    {108, "Event_MovementModul_beginLie", 0, nullptr, 0},
    {109, "Event_MovementModul_endLie", 0, nullptr, 0},
    {2110, "Event_MovementModul_dojump", 0, nullptr, 0},
};

TEST(MovementEvents, RegisteredByIdAndNameWithTheirCodes)
{
    // Each event is made twice, once by id and once by name. The one made by name must report the
    // id, the one made by id must have the type code that eventClassCode gives for it, and the
    // same code must lead the RTTI manager to a creator with that name. A mismatch in one of these
    // tables therefore fails under the event's own trace.
    for (const EventRow& row : kEvents) {
        SCOPED_TRACE(row.name);
        // The unique_ptr deletes the event outright instead of releasing a reference, so nothing
        // else may hold on to it.
        std::unique_ptr<Event> byId(EventRegistry::getInstance()->createEventById(row.id));
        std::unique_ptr<Event> byName(EventRegistry::getInstance()->createEventByName(row.name));
        ASSERT_NE(byId, nullptr);
        ASSERT_NE(byName, nullptr);
        EXPECT_EQ(byName->getEventID(), row.id);
        EXPECT_TRUE(byId->GetTypeCode() == eventClassCode(row.id));
        CClassRTTI* creator = CRTTIManager::getInstance()->findCreator(eventClassCode(row.id));
        ASSERT_NE(creator, nullptr);
        EXPECT_EQ(toUtf8(creator->getClassName()), row.name);
    }
    // The creators' parameters.
    Event_MovementModul_addLookCreator look;
    EXPECT_EQ(look.getParamCount(), 2);
    // Index 1 is the second parameter: y, a float like x.
    EXPECT_EQ(look.getParamName(1), CQelString(u"y"));
    EXPECT_EQ(look.getParamType(1), 1);
    Event_MovementModul_setLookSpeedCreator speed;
    EXPECT_EQ(speed.getParamCount(), 1);
    EXPECT_EQ(speed.getParamName(0), CQelString(u"rotation"));
    EXPECT_EQ(speed.getParamType(0), 6);
    EXPECT_EQ(Event_MovementModul_dojumpCreator().getParamCount(), 0);
}

TEST(MovementEvents, TheMethodsAreDescribedInOrder)
{
    EntityGeneralStore* store = entitytest::describedStore();
    // The class is looked up by the module's class number, not by its name.
    qel_refptr<EntityClassDesc> described = store->findType(SCode(MovementModul::classNumber));
    ASSERT_NE(described, nullptr);
    std::vector<std::string> methods;
    // Methods and properties share one list, and the cast picks out the methods. List order is
    // kept, so the comparison fixes the order of the methods as well as their names.
    for (int i = 0; i < described->getProperties().getCount(); ++i)
        if (auto* m = dynamic_cast<EntityModulMethodDesc*>(described->getProperties().get(i)))
            methods.push_back(toUtf8(m->getName()));
    EXPECT_EQ(methods, (std::vector<std::string>{"doJump", "beginCrouch", "endCrouch", "beginLie", "endLie",
                                                 "addLookDirection", "setLookSpeed", "applyImpulseIfOnGround"}));
    EXPECT_EQ(toUtf8(described->getParent()), "BaseMovementModul");
    // The properties come first, in the table's order.
    std::vector<std::string> names;
    // The second pass takes what the first one skipped. A property that is added, renamed or moved
    // in the description has to change at the same place in the expected names.
    for (int i = 0; i < described->getProperties().getCount(); ++i)
        if (!dynamic_cast<EntityModulMethodDesc*>(described->getProperties().get(i)))
            names.push_back(toUtf8(described->getProperties().get(i)->getName()));
    EXPECT_EQ(names, (std::vector<std::string>{"StepLength", "JumpHeight", "JumpHeightWater", "BeginFallDamage",
                                               "DeadFallDamage", "EyePosition", "CrouchEyePosition",
                                               "LieEyePosition", "AllowCrouch", "Step", "StepLeft", "StepRight",
                                               "Fall", "Jump", "Hit", "MaxUnderWaterTime", "Fish",
                                               "UnderWaterHurtPerSecond", "SpeedModifier", "CrouchSpeedModifier",
                                               "LieSpeedModifier", "Bobbing", "BobbingAmount", "BobbingDistance"}));
}

// Sets up one walker that is already in the world and hands it events directly, so a test sees the
// effect of a single event.
struct MovementEventDelivery : ::testing::Test, gametest::GameFixture {
    MovementEventDelivery()
    {
        // The order counts: the class gets its movement before it is compiled, and the instance is
        // created from the compiled class. The net entity is fetched last, after create and the
        // change to the world state.
        walkers = new GameEntity(server.get(), u"Walker");
        classes.emplace_back(walkers);
        movement = new WalkMovement(walkers);
        walkers->setMovement(movement);
        walkers->compile();
        walker = new EntityInstance(server.get(), walkers);
        walker->create();
        walker->setEntityState(esWorld);
        // The cast is not checked at run time; it needs the walker's world object to be a
        // RecordingNetEntity.
        net = static_cast<entitytest::RecordingNetEntity*>(walker->getEntity());
    }
    // Lets go of the walker before any member or base is destroyed, while the fixture's server and
    // the walker's class still exist.
    ~MovementEventDelivery() override { walker = nullptr; }
    void deliver(Event* event)
    {
        // Holds the event for the length of the call. One fresh from a creator, with no other
        // holder, is freed at the end, while one that the test also holds lives on.
        qel_refptr<Event> hold(event);
        // An event that the module does not claim is dropped here without a word, so the test
        // would see unchanged state and no error.
        if (event->isDirectCaller(walker.get(), movement))
            event->directCall(walker.get(), walker.get(), movement);
    }

    entitytest::RecordingNetSystem& netSystem = *NetHolder::net;
    GameEntity* walkers;
    WalkMovement* movement;
    qel_refptr<EntityInstance> walker;
    entitytest::RecordingNetEntity* net;
};

TEST_F(MovementEventDelivery, EventsWithoutSourcesCarryZerosAndJumpsRespectThePause)
{
    Event_MovementModul_addLookCreator look;
    // The creator was given no sources for x and y, so the event turns the look by zero and the
    // angles stay where they were.
    deliver(look.createEvent(walker.get()));
    EXPECT_EQ(net->rotation.angles, CVector3(0, 0, 0));

    // Starts from 30 so that the zero written by the event can be told from a speed that was never
    // set.
    movement->setLookSpeed(walker.get(), CVector3(0, 30, 0));
    Event_MovementModul_setLookSpeedCreator speed;
    deliver(speed.createEvent(walker.get()));
    EXPECT_EQ(movement->getLookSpeed(walker.get()), CVector3(0, 0, 0));

    net->ground.inGroundContact = true;
    // The two jumps are 0.1 apart in game time, at 5 and 5.1. The first gives an impulse; the
    // second falls within the pause and adds none, so one impulse is recorded.
    server->setGameTime(5);
    Event_MovementModul_dojumpCreator jump;
    deliver(jump.createEvent(walker.get()));
    server->setGameTime(5.1);
    deliver(jump.createEvent(walker.get()));
    EXPECT_EQ(net->impulses.size(), 1u);

    // Not for other modules.
    qel_refptr<Event> other(jump.createEvent(walker.get()));
    // A module of another kind is refused even though the entity is the same walker.
    qel_refptr<entitytest::CountingModul> counting(new entitytest::CountingModul(nullptr));
    EXPECT_FALSE(other->isDirectCaller(walker.get(), counting.get()));
}

TEST_F(MovementEventDelivery, ArchivedValuesThatAreNoNumberReadAsZero)
{
    CXMLDocument doc;
    CXNode* node = doc.getRoot()->addNode(u"Event");
    // Only x is bad. The 20 in y must still arrive, which shows that a value that is no number is
    // replaced by itself and does not spoil the whole event.
    node->setPropFloat(u"x", std::numeric_limits<float>::quiet_NaN());
    node->setPropFloat(u"y", 20);
    qel_refptr<Event_MovementModul_addLook> event(new Event_MovementModul_addLook());
    qel_refptr<CReadInfo> read(new CReadInfo());
    event->xread(node, read.get());
    deliver(event.get());
    EXPECT_EQ(net->rotation.angles.x, 0);
    EXPECT_EQ(net->rotation.angles.y, 20);

    // A missing key reads 0.
    CXNode* empty = doc.getRoot()->addNode(u"Event");
    qel_refptr<Event_MovementModul_addLookMovement> move(new Event_MovementModul_addLookMovement());
    move->xread(empty, read.get());
    // Read straight from the event, without a delivery, so this checks the reading alone.
    EXPECT_EQ(move->value, CVector3(0, 0, 0));
}

} // namespace
