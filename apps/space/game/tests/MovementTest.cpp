/*
 * Tests the base movement module and its rigid body and pushable variants against recording world
 * objects. The base module answers from an entity's world object or, for a carried item, from its
 * holder's, and falls back to fixed values when there is none; writing through a carried item
 * leaves the holder alone. The variants report a move type to the world object in createEntity.
 * Two further tests save an entity to XML, load it into a second one and check in a log of calls
 * that the move type came before the stored position.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "entity/EntityClass.h"
#include "io/ObjectArchive.h"
#include "io/XmlDocument.h"
#include "modul/Value.h"
#include "movement/BaseMovementModul.h"
#include "movement/PushableMovement.h"
#include "support/GameFixture.h"

using namespace QelGame;

namespace {

struct MovementTest : ::testing::Test, gametest::GameFixture {
    // Made after the GameFixture base is complete, which makeClass needs. Each test gets a new
    // fixture and with it a class of its own.
    EntityClass* cls = makeClass(u"Movers");
};

TEST_F(MovementTest, WithoutWorldObjectTheBaseAnswersFixedValues)
{
    qel_refptr<BaseMovementModul> movement(new BaseMovementModul(cls));
    // An entity from makeEntity has no world object, unlike one from makePlacedEntity, so the
    // answers below are the fallbacks: a unit cube around the origin, position zero and no turn.
    entitytest::TestEntity* loose = makeEntity(cls);
    EXPECT_EQ(movement->getBoundingBox(loose), CBox(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f));
    EXPECT_EQ(movement->getPosition(loose), CVector3(0, 0, 0));
    const NetRotation rotation = movement->getRotation(loose);
    EXPECT_FALSE(rotation.flag);
    EXPECT_EQ(rotation.angles, CVector3(0, 0, 0));
    movement->setPosition(loose, CVector3(1, 2, 3)); // nothing to move
    EXPECT_FALSE(movement->isPushable());
    EXPECT_FALSE(movement->getMoveFlag(loose));
}

TEST_F(MovementTest, AHeldItemReadsItsHoldersWorldObjectButNeverMovesIt)
{
    qel_refptr<BaseMovementModul> movement(new BaseMovementModul(cls));
    entitytest::TestEntity* holder = makePlacedEntity(cls, CVector3(4, 5, 6));
    entitytest::TestEntity* item = makeEntity(cls);
    // This is the link the module follows when an entity has no world object of its own.
    item->setInventoryParent(holder);
    EXPECT_EQ(movement->getPosition(item), CVector3(4, 5, 6));
    // The box is the one of the holder's world object, 32 wide, and not the unit cube of the
    // fallback.
    EXPECT_EQ(movement->getBoundingBox(item), CBox(-16, -16, -16, 16, 16, 16));

    // Reading goes through to the holder but writing must not, or a carried item would drag its
    // holder to 9, 9, 9.
    movement->setPosition(item, CVector3(9, 9, 9));
    NetRotation turned;
    turned.angles = CVector3(0, 90, 0);
    movement->setRotation(item, turned);
    EXPECT_EQ(netOf(holder)->position, CVector3(4, 5, 6));
    EXPECT_EQ(netOf(holder)->rotation.angles, CVector3(0, 0, 0));

    // The same calls made on the holder itself do take effect, and the item reads the new rotation
    // through it.
    movement->setPosition(holder, CVector3(1, 1, 1));
    movement->setRotation(holder, turned);
    EXPECT_EQ(netOf(holder)->position, CVector3(1, 1, 1));
    EXPECT_EQ(movement->getRotation(item).angles, CVector3(0, 90, 0));
}

TEST_F(MovementTest, AHolderCycleEndsTheWalk)
{
    qel_refptr<BaseMovementModul> movement(new BaseMovementModul(cls));
    entitytest::TestEntity* a = makeEntity(cls);
    entitytest::TestEntity* b = makeEntity(cls);
    // Neither entity has a world object and each is the other's holder, so simply following the
    // links would never end. The walk has to stop and give the fallback position.
    a->setInventoryParent(b);
    b->setInventoryParent(a);
    EXPECT_EQ(movement->getPosition(a), CVector3(0, 0, 0));
}

TEST_F(MovementTest, ARigidBodySetsItsMoveTypeWithTheFlagOfItsSource)
{
    qel_refptr<RigidBodyMovement> movement(new RigidBodyMovement(cls));
    EXPECT_TRUE(movement->isPushable());
    entitytest::TestEntity* body = makePlacedEntity(cls, CVector3(0, 0, 0));
    movement->createEntity(body);
    ASSERT_EQ(netOf(body)->moveTypes.size(), 1u);
    EXPECT_EQ(netOf(body)->moveTypes[0].type, 7);
    // With no source set for the move flag, false is reported.
    EXPECT_FALSE(netOf(body)->moveTypes[0].flag);
    EXPECT_EQ(netOf(body)->moveTypes[0].data, nullptr);

    qel_refptr<FixedModul<bool>> flag(new FixedModul<bool>(cls));
    flag->setValue(true);
    movement->moveFlag = flag.get();
    // The flag source is read during the call. A second call adds a second record and keeps the
    // first, hence index 1 below.
    movement->createEntity(body);
    ASSERT_EQ(netOf(body)->moveTypes.size(), 2u);
    EXPECT_TRUE(netOf(body)->moveTypes[1].flag);

    entitytest::TestEntity* loose = makeEntity(cls);
    movement->createEntity(loose); // no world object: nothing to tell
}

TEST_F(MovementTest, APushableIsTypeSixteenWithTheVariantFlagAndFifteenWithout)
{
    struct Case {
        bool variant;
        bool moveFlag;
        int type;
    };
    // The type follows the variant alone: {true, false} gives 16 and {false, true} gives 15. The
    // move flag is passed on as it is and does not change the type.
    const Case cases[] = {{false, false, 15}, {true, false, 16}, {false, true, 15}, {true, true, 16}};
    qel_refptr<FixedModul<bool>> flag(new FixedModul<bool>(cls));
    for (const Case& c : cases) {
        // Adds 100 when the move flag is set, so the four cases show up as 15, 16, 115 and 116
        // although they share two types.
        SCOPED_TRACE(c.type + (c.moveFlag ? 100 : 0));
        qel_refptr<PushableMovement> movement(new PushableMovement(cls));
        EXPECT_TRUE(movement->isPushable());
        EXPECT_FALSE(movement->getVariant());
        movement->setVariant(c.variant);
        flag->setValue(c.moveFlag);
        movement->moveFlag = flag.get();
        // A new body for each case, so its record holds exactly one move type.
        entitytest::TestEntity* body = makePlacedEntity(cls, CVector3(0, 0, 0));
        movement->createEntity(body);
        ASSERT_EQ(netOf(body)->moveTypes.size(), 1u);
        EXPECT_EQ(netOf(body)->moveTypes[0].type, c.type);
        EXPECT_EQ(netOf(body)->moveTypes[0].flag, c.moveFlag);
        EXPECT_EQ(netOf(body)->moveTypes[0].data, nullptr);
        movement->createEntity(makeEntity(cls)); // no world object: nothing to tell
    }
}

// Logs the move type and the stored movement in the order they arrive.
class OrderedNet : public entitytest::RecordingNetEntity {
public:
    // Starts at the origin, so a position of 1, 2, 3 after loading can only have come from the
    // stored movement.
    OrderedNet() : RecordingNetEntity(CVector3(0, 0, 0)) {}
    void setMoveType(int type, bool flag, CQelOB* moveData) override
    {
        // The base class still records the values. The log adds what its separate records cannot
        // show: which of the two calls came first.
        RecordingNetEntity::setMoveType(type, flag, moveData);
        order.push_back("movetype");
    }
    void setPositionData(const NetPositionData& d) override
    {
        RecordingNetEntity::setPositionData(d);
        order.push_back("movement");
    }
    std::vector<std::string> order;
};

// Saves an entity of a class moved by the module with its world object's
// movement, loads it again and checks that the module set the move type
// before the stored movement arrived.
void expectMoveTypeBeforeStoredMovement(MovementTest& t, BaseMovementModul* movement, int type)
{
    EntityClass* cls = t.cls;
    // Both entities are made after the module is registered and the class compiled, so the saved
    // and the loaded one use the same module.
    cls->registerModul(movement);
    cls->compile();
    entitytest::TestEntity* saved = t.makePlacedEntity(cls, CVector3(0, 0, 0));
    t.netOf(saved)->data.position = CVector3(1, 2, 3);
    saved->setEntity(saved->net); // the world object is stored with it
    saved->setEntityState(esWorld);
    CXMLDocument doc;
    CXNode* node = doc.getRoot()->addNode(u"Entity");
    qel_refptr<CWriteInfo> write(new CWriteInfo());
    saved->xwrite(node, write.get());
    // Comes after xwrite, so the entity is still in the world while it is being written.
    saved->setEntityState(esNone);

    entitytest::TestEntity* loaded = t.makeEntity(cls);
    qel_refptr<OrderedNet> net(new OrderedNet());
    // The logging world object is in place before xread, so it hears everything that loading sends
    // to it.
    loaded->net = net.get();
    loaded->setEntity(net.get());
    qel_refptr<CReadInfo> read(new CReadInfo());
    loaded->xread(node, read.get());
    read->resolveLinks();
    // Later calls are allowed; only the first two are fixed. The assertion also stops the function
    // before it would index a log that is too short.
    ASSERT_GE(net->order.size(), 2u);
    EXPECT_EQ(net->order[0], "movetype");
    EXPECT_EQ(net->order[1], "movement");
    EXPECT_EQ(net->data.position, CVector3(1, 2, 3));
    EXPECT_EQ(net->moveTypes[0].type, type);
}

TEST_F(MovementTest, ALoadedRigidBodyGetsItsMoveTypeBeforeItsStoredMovement)
{
    expectMoveTypeBeforeStoredMovement(*this, new RigidBodyMovement(cls), 7);
}

TEST_F(MovementTest, ALoadedPushableGetsItsMoveTypeBeforeItsStoredMovement)
{
    // The variant is left at its default of false, hence 15 and not 16.
    expectMoveTypeBeforeStoredMovement(*this, new PushableMovement(cls), 15);
}

} // namespace
