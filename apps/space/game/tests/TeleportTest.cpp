/*
 * Checks that a teleport puts an entity at the position its input gives and loads the voxels
 * around it there, that targets it cannot move stay where they are, and that the event still works
 * after a trip through XML. The fixture builds a gate with the module and two possible targets,
 * one with a movement module and one without. Tests call teleport directly or let the event queue
 * do it, then read the positions and the areas the net has recorded. A position input is a bare
 * pointer to a local, so it must live until the last teleport that reads it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/LogCapture.h"
#include "core/RefPtr.h"
#include "entity/EntityInstance.h"
#include "entity/GameEntity.h"
#include "event/EventDeliver.h"
#include "event/EventRegistration.h"
#include "io/ObjectArchive.h"
#include "io/XmlDocument.h"
#include "logic/TeleportModul.h"
#include "movement/NoneMovementModul.h"
#include "store/Accessors.h"
#include "support/FixedValue.h"
#include "support/GameFixture.h"
#include "support/RecordingNet.h"
#include "support/RegisteredEvent.h"
#include "text/TextConvert.h"

using namespace QelGame;

namespace {

// A teleporter class holding the module "teleporter", a traveller class
// with a none movement and one without movement module, with one entity
// each in the world.
struct TeleportTest : ::testing::Test, gametest::GameFixture {
    TeleportTest()
    {
        // Modules and movement are added before compile, and an instance is spawned from its class
        // after it. Keep this order when adding another class.
        GameEntity* gates = makeGameClass(u"Teleporter", true);
        teleporter = new TeleportModul(gates);
        teleporter->setName(u"teleporter");
        gates->addModul(teleporter);
        gates->compile();
        gate = spawn(gates, CVector3(50, 0, 0));
        GameEntity* walkers = makeGameClass(u"Walker", true);
        walkers->compile();
        traveller = spawn(walkers, CVector3(1, 2, 3));
        GameEntity* fixed = makeGameClass(u"Fixed", false);
        fixed->compile();
        rooted = spawn(fixed, CVector3(0, 0, 0));
    }
    GameEntity* makeGameClass(const char16_t* name, bool movement)
    {
        auto* cls = new GameEntity(server.get(), CQelString(name, false));
        // The list takes the class over and keeps the order of creation, so classes.front() is the
        // teleporter class.
        classes.emplace_back(cls);
        if (movement)
            cls->setMovement(new NoneMovementModul(cls));
        return cls;
    }
    EntityInstance* spawn(GameEntity* cls, const CVector3& at) { return spawnInstance(cls, at); }
    // The event as its creator makes it with the entity as its parameter.
    Event* makeEvent(Entity* dest)
    {
        qel_refptr<Event_TeleportModul_teleportCreator> creator(new Event_TeleportModul_teleportCreator());
        // A member and not a local, so the source the creator was given stays valid after this
        // method returns. The caller receives a bare pointer and has to take the event over.
        destValue.value = dest;
        qel_refptr<CUniversalIVarSourceAccess> access(new CUniversalIVarSourceAccessTemplate<Entity*>(&destValue));
        creator->setParamSource(0, access.get());
        return creator->createEvent(gate);
    }

    testsupport::QuietLog quiet;
    gametest::FixedValue<Entity*> destValue{nullptr};
    TeleportModul* teleporter;
    EntityInstance* gate;
    EntityInstance* traveller;
    EntityInstance* rooted;
};

TEST_F(TeleportTest, MovesTheEntityToThePositionAndLoadsTheVoxelsAroundIt)
{
    gametest::FixedValue<CVector3> destination(CVector3(100, 20, -5));
    teleporter->setPositionInput(&destination);
    // The box is relative to the entity. Added to the destination (100, 20, -5) it gives (99, 20,
    // -6) to (101, 22, -4), so the voxels are asked for at the new place and not around the start
    // (1, 2, 3).
    traveller->getEntity()->setBoundingBox(CVector3(-1, 0, -1), CVector3(1, 2, 1));
    teleporter->teleport(gate, traveller);
    EXPECT_EQ(traveller->ei_getPosition(), CVector3(100, 20, -5));
    ASSERT_EQ(net->voxelAreas.size(), 1u);
    EXPECT_EQ(net->voxelAreas[0].box.m_min, CVector3(99, 20, -6));
    EXPECT_EQ(net->voxelAreas[0].box.m_max, CVector3(101, 22, -4));
    EXPECT_EQ(net->voxelAreas[0].flag, 1);

    // Without a position input: the origin.
    teleporter->setPositionInput(nullptr);
    teleporter->teleport(gate, traveller);
    EXPECT_EQ(traveller->ei_getPosition(), CVector3(0, 0, 0));
    // The areas add up over the test, so two means the move to the origin asked for its voxels as
    // well.
    EXPECT_EQ(net->voxelAreas.size(), 2u);
}

TEST_F(TeleportTest, OnlyEntityInstancesWithAMovementModuleAreMoved)
{
    // Differs from all starting positions, so a wrong move would be seen. For the rooted entity at
    // the origin this matters most.
    gametest::FixedValue<CVector3> destination(CVector3(7, 7, 7));
    teleporter->setPositionInput(&destination);
    // Its class does have a movement module. What keeps it in place is that it is no
    // EntityInstance.
    entitytest::TestEntity* plain = makePlacedEntity(classes.front().get(), CVector3(1, 1, 1));
    teleporter->teleport(gate, plain);
    teleporter->teleport(gate, nullptr);
    teleporter->teleport(gate, rooted);
    EXPECT_EQ(netOf(plain)->position, CVector3(1, 1, 1));
    EXPECT_EQ(rooted->getEntity()->getPosition(), CVector3(0, 0, 0));
    // A refused teleport must not load voxels either.
    EXPECT_TRUE(net->voxelAreas.empty());
}

TEST_F(TeleportTest, TheEventCarriesTheMovedEntityThroughAQueueSaveAndLoad)
{
    gametest::expectRegisteredEvent(2028, "Event_TeleportModul_teleport");
    qel_refptr<Event_TeleportModul_teleportCreator> creator(new Event_TeleportModul_teleportCreator());
    ASSERT_EQ(creator->getParamCount(), 1);
    EXPECT_EQ(toUtf8(creator->getParamName(0)), "dest");
    EXPECT_EQ(creator->getParamType(0), 15);
    // No parameter source is set, and the creator still makes an event, with an empty destination
    // entity. The unique_ptr takes over the bare pointer.
    std::unique_ptr<Event> unbound(creator->createEvent(gate));
    EXPECT_EQ(static_cast<Event_TeleportModul_teleport*>(unbound.get())->dest.get(), nullptr);

    gametest::FixedValue<CVector3> destination(CVector3(3, 4, 5));
    teleporter->setPositionInput(&destination);
    qel_refptr<EventDeliverElement> element(new EventDeliverElement());
    element->time = 2.0;
    element->source = gate->getEntityCode();
    element->destination = gate;
    element->destinationModul = teleporter;
    element->event = makeEvent(traveller);

    CXMLDocument doc;
    CXNode* node = doc.getRoot()->addNode(u"element");
    qel_refptr<CWriteInfo> write(new CWriteInfo());
    xwriteObject(node, write.get(), element.get());
    // Drops the original together with its event, so what is checked below can come from the XML
    // alone.
    element = nullptr;
    qel_refptr<CReadInfo> read(new CReadInfo());
    qel_refptr<DeliverElement> back(dynamic_cast<DeliverElement*>(xreadObject(node, read.get())));
    // Links are resolved as a second step, after the object is read and before the element is
    // used.
    read->resolveLinks();
    ASSERT_TRUE(back);
    EventDeliver* queue = server->getEventDeliver();
    queue->loadElements({back}, 0);
    // Leaves the element to the queue. The flush delivers it although its time is 2.0 and the test
    // never moves the clock.
    back = nullptr;
    queue->flush();
    // The event names the entity to move. The position comes from the input still set on the
    // living module, not from the XML.
    EXPECT_EQ(traveller->ei_getPosition(), CVector3(3, 4, 5));
}

} // namespace
