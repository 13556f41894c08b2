// The client entity and its simple movement kinds: the move-type table and
// its rebuild rules, the pose across model switches, boxes, children and
// the propagation of moves, group enumeration, the end of an entity and
// what hears of it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "mirror/LocalEntityModel.h"
#include "mirror/LocalEntityMove.h"
#include "mirror/LocalEntityMovePhysic.h"
#include "mirror/LocalJoint.h"
#include "scenegraph/Animated.h"
#include "support/ManagerFixture.h"
#include "text/TextConvert.h"

using namespace QelGame;

namespace {

// GoogleTest builds a new fixture object for each test, so the manager, its physics world and the
// entities made in one test never reach the next. The world is created in the constructor because
// several tests need bodies, and a body needs a world to live in.
struct LocalEntityTest : ::testing::Test, sessiontest::ManagerFixture {
    LocalEntityTest() { manager->createPhysicsWorld(CBox(-50, -50, -50, 50, 50, 50)); }
};

// Fills the angles and leaves the other members of the rotation at their defaults. A rotation read
// back can carry its flag set, and its values are then not degrees, as the child test shows.
NetRotation euler(float x, float y, float z)
{
    NetRotation r;
    r.angles = CVector3(x, y, z);
    return r;
}

// Records what an attachment hears.
struct RecordingAttachment : LocalEntityAttachment {
    void entityMoved(LocalEntity*) override { ++moves; }
    void entityGone(LocalEntity* e) override { gone = e; }
    int moves = 0;
    LocalEntity* gone = nullptr;
};

struct RecordingListener : LocalEntityDestroyListener {
    void entityDestroyed(LocalEntity* e) override { destroyed = e; }
    LocalEntity* destroyed = nullptr;
};

// The answer tells the enumeration whether to go on. With stopAt 2 the first call gives 1 < 2,
// true, and the second gives 2 < 2, false, so seen ends at 2. A stopAt far above the number of
// groups lets the walk run to its end.
struct NamesEnumerator : NetGroupEnumerator {
    explicit NamesEnumerator(int stopAt) : stopAt(stopAt) {}
    bool onGroup(CQelOB*) override { return ++seen < stopAt; }
    int stopAt;
    int seen = 0;
};

// The test can flip want between calls. Enters and exits are counted apart, so a filter that is
// asked for one of them but not the other would show.
struct RecordingSensor : NetSensorModul {
    CQelString getClassName() override { return CQelString(u"RecordingSensor"); }
    bool wantEntity(NetEntity*) override { return want; }
    void enterObject(NetEntity*) override { ++enters; }
    void exitObject(NetEntity*) override { ++exits; }
    void objectInEntity(NetEntity*) override {}
    bool want = true;
    int enters = 0;
    int exits = 0;
};

TEST_F(LocalEntityTest, ANewEntityHasTheDefaultsAndAnEmptyMovement)
{
    LocalEntity* e = entity(CVector3(1, 2, 3));
    EXPECT_EQ(e->getMoveType(), 14);
    EXPECT_EQ(e->getPosition(), CVector3(1, 2, 3));
    EXPECT_EQ(e->getPriority(), 100);
    EXPECT_EQ(e->getCollisionType(), 1);
    EXPECT_EQ(e->getCollisionGroup(), -1);
    EXPECT_EQ(e->getEntityMeshMode(), 0);
    EXPECT_EQ(e->getNode(), nullptr);
    EXPECT_EQ(e->getBoundingBox(), CBox(0, 0, 0, 0.25f, 0.25f, 0.25f));
    EXPECT_EQ(e->getCurrentRail(), nullptr);
    EXPECT_EQ(e->getReferenz(), nullptr);
    EXPECT_EQ(e->railFrontDir(), CVector3(0, 0, 0));
    std::vector<NetRail*> rails;
    e->findPossibleRails(rails);
    EXPECT_TRUE(rails.empty());
    // An entity that stands on nothing still reports an upward normal, so code that reads the
    // normal without checking onGround gets a unit vector, not zero.
    const SQelPHGroundInfo ground = e->getGround();
    EXPECT_FALSE(ground.onGround);
    EXPECT_EQ(ground.normal, CVector3(0, 1, 0));
    // Without a scene node the transforms add the position.
    EXPECT_EQ(e->toWorld(CVector3(1, 0, 0)), CVector3(2, 2, 3));
    // The way back subtracts the position: (1, 2, 3) less the entity's own (1, 2, 3) is the
    // origin. Normals are directions and pass through unchanged.
    EXPECT_EQ(e->toGroup(CVector3(1, 2, 3)), CVector3(0, 0, 0));
    EXPECT_EQ(e->toWorldNormal(CVector3(0, 0, 1)), CVector3(0, 0, 1));
    EXPECT_EQ(e->toWorldFromView(CVector3(4, 5, 6)), CVector3(4, 5, 6));
}

TEST_F(LocalEntityTest, TheMoveTypeTableGivesTheKindAndTheReportedCode)
{
    // The code asked for and the code reported are separate columns because they differ for many
    // rows: 4 is answered as 2, 16 as 15, 1 as 0. The group is a column of its own since two codes
    // with the same kind can still collide differently, as 0 with group 4 and 1 with group 12 do.
    struct Row {
        int code;
        const char* kind;
        int reported;
        int group;
    };
    const Row rows[] = {
        {0, "LocalEntityMove_None", 0, 4},       {1, "LocalEntityMove_None", 0, 12},
        {2, "LocalEntityMove_Player", 2, 3},     {3, "LocalEntityMove_Monster", 3, 2},
        {4, "LocalEntityMove_Player", 2, 3},     {5, "LocalEntityMove_Empty", 14, 4},
        {6, "LocalEntityMove_Empty", 14, 4},     {7, "LocalEntityMove_Bounce", 7, 1},
        {8, "LocalEntityMove_Empty", 14, 4},     {9, "LocalEntityMove_Empty", 14, 4},
        {10, "LocalEntityMove_FixedItem", 10, 3}, {11, "LocalEntityMove_Empty", 14, 4},
        {12, "LocalEntityMove_Empty", 14, 4},    {13, "LocalEntityMove_Empty", 14, 4},
        {14, "LocalEntityMove_Empty", 14, 4},    {15, "LocalEntityMove_Pushable", 15, 10},
        {16, "LocalEntityMove_Pushable", 15, 14}, {17, "LocalEntityMove_Empty", 14, 4},
        {-1, "LocalEntityMove_Empty", 14, 4},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        // Each row starts from a fresh entity because the result also depends on the movement
        // already set. Code 5 asked of a bouncing entity, for example, leaves the bounce in place,
        // so one shared entity would make the rows depend on their order.
        LocalEntity* e = entity();
        e->setMoveType(row.code, false, nullptr);
        EXPECT_EQ(toUtf8(e->getMoveModel()->getClassName()), row.kind);
        EXPECT_EQ(e->getMoveType(), row.reported);
        EXPECT_EQ(e->getMoveModel()->getCollisionGroup(), row.group);
        e->Destroy();
    }
    // Monster data reach the monster model.
    LocalEntity* e = entity();
    NetMonsterData data(true, 45);
    e->setMoveType(3, false, &data);
    // The cast is the check of the kind here. It gives null for any other model, and the ASSERT
    // then ends the test before the pointer is used.
    auto* monster = dynamic_cast<LocalEntityMove_Monster*>(e->getMoveModel());
    ASSERT_NE(monster, nullptr);
    EXPECT_TRUE(monster->getAlignToGround());
    EXPECT_EQ(monster->getMaxGroundAngle(), 45);
    // The contact flag reaches the kinds that keep net flags.
    e->setMoveType(7, true, nullptr);
    EXPECT_TRUE(e->getMoveModel()->hasContactReport());
    // The same true is passed as for kind 7, yet the player kind reports no contacts. A caller
    // can't take the flag for granted after setting it.
    e->setMoveType(2, true, nullptr);
    EXPECT_FALSE(e->getMoveModel()->hasContactReport());
}

TEST_F(LocalEntityTest, AskingAgainRebuildsOnlyTheKindsThatReportAnotherCode)
{
    // The request is compared with the code the current model reports. Asking for 1 gives a model
    // that reports 0, so a second 1 looks like a change and builds anew; 4 and 16 behave alike. 0,
    // 2, 7 and 15 report themselves and are left as they are.
    for (int code : {0, 1, 2, 4, 7, 15, 16}) {
        SCOPED_TRACE(code);
        LocalEntity* e = entity();
        e->setMoveType(code, false, nullptr);
        // The position serves as the probe: a new movement starts at the origin, so finding (5, 0,
        // 5) afterwards shows that the old model was kept.
        e->setPosition(CVector3(5, 0, 5));
        e->setMoveType(code, false, nullptr);
        const bool rebuilt = code == 1 || code == 4 || code == 16;
        EXPECT_EQ(e->getPosition(), rebuilt ? CVector3(0, 0, 0) : CVector3(5, 0, 5));
        e->Destroy();
    }
    // 5 keeps the old model with its pose.
    LocalEntity* e = entity();
    e->setMoveType(7, false, nullptr);
    e->setPosition(CVector3(1, 1, 1));
    // On a fresh entity code 5 gives the empty kind, which reports 14. Here it neither replaces
    // the bounce nor resets anything, so it can't be used to take a movement away.
    e->setMoveType(5, false, nullptr);
    EXPECT_EQ(e->getMoveType(), 7);
    EXPECT_EQ(e->getPosition(), CVector3(1, 1, 1));
}

TEST_F(LocalEntityTest, AMovementSwitchStartsAtTheOriginAVisualSwitchKeepsThePose)
{
    LocalEntity* moved = entity(CVector3(5, 0, 5));
    // The pose belongs to the movement model, so replacing that model loses it. Code that sets
    // both has to set the move type first and the position after it.
    moved->setMoveType(7, false, nullptr);
    EXPECT_EQ(moved->getPosition(), CVector3(0, 0, 0));

    LocalEntity* shown = entity(CVector3(5, 0, 5));
    CGroup* node = group(u"Crate");
    // The visual model is replaced while the movement stays, so the pose outlives the switch and
    // is handed on to the new node.
    shown->setStaticModel(node);
    EXPECT_EQ(shown->getPosition(), CVector3(5, 0, 5));
    EXPECT_EQ(shown->getEntityMeshMode(), 1);
    EXPECT_EQ(shown->getStaticModel(), node);
    // The node stands at the stored pose and moves with the entity.
    EXPECT_EQ(node->getCoordinateSystem()->getPosition(), CVector3(5, 0, 5));
    shown->setPosition(CVector3(1, 2, 3));
    EXPECT_EQ(node->getCoordinateSystem()->getPosition(), CVector3(1, 2, 3));
    // With a node the transform gives the same sum as without one: (1, 0, 0) plus the position (1,
    // 2, 3) is (2, 2, 3).
    EXPECT_EQ(shown->toWorld(CVector3(1, 0, 0)), CVector3(2, 2, 3));
    // Back to none: the group is hidden and left to its maker.
    shown->setNone();
    EXPECT_EQ(shown->getNode(), nullptr);
    EXPECT_FALSE(node->isVisible());
    // Hiding the model is a visual switch too, so the pose survives it as well.
    EXPECT_EQ(shown->getPosition(), CVector3(1, 2, 3));
}

TEST_F(LocalEntityTest, ANoneEntityGetsAStaticBodyFromItsNodeThatFollowsIt)
{
    LocalEntity* e = entity();
    // The model is set before the movement here, so the new movement finds a node to take the
    // shape from. The sensor test goes the other way round and gets its body as well.
    e->setStaticModel(solidGroup(u"Wall", 1.0f));
    e->setMoveType(0, true, nullptr);
    // The qualified name calls the base class version directly. The plain call would reach the
    // override of this kind, which answers null even though a body exists.
    CQelPHBody* body = e->getMoveModel()->LocalEntityMove::getBody();
    ASSERT_NE(body, nullptr);
    // The mask looks at these two bits alone, so other flags on the body would not fail the test.
    EXPECT_EQ(body->getFlags() & (QELPH_BODY_STATIC | QELPH_BODY_IMPACTS), QELPH_BODY_STATIC | QELPH_BODY_IMPACTS);
    // The user data leads from a body back to its entity, which is how a physics result can be
    // tied to a game object.
    EXPECT_EQ(body->getUserData(), e);
    // None answers no body to the free-box test.
    EXPECT_EQ(e->getMoveModel()->getBody(), nullptr);
    e->setPosition(CVector3(3, 0, 0));
    // No physics step lies between the move and this check, so the static body has to be moved by
    // setPosition itself.
    EXPECT_EQ(body->getPosition(), CVector3(3, 0, 0));
    // The collision type 0 moves it to the group of none.
    e->setCollisionType(0);
    EXPECT_EQ(e->getMoveModel()->getCollisionGroup(), COLLIDE_CLASS_NONE);
    EXPECT_FALSE(e->getNode()->isPickable());
    // Without a shape there is no body, but the node is placed.
    LocalEntity* bare = entity(CVector3(2, 2, 2));
    CGroup* empty = group(u"Empty");
    bare->setStaticModel(empty);
    bare->setMoveType(0, false, nullptr);
    EXPECT_EQ(bare->getMoveModel()->LocalEntityMove::getBody(), nullptr);
    bare->setPosition(CVector3(4, 4, 4));
    EXPECT_EQ(empty->getCoordinateSystem()->getPosition(), CVector3(4, 4, 4));
}

TEST_F(LocalEntityTest, BoundingBoxRules)
{
    LocalEntity* e = entity(CVector3(10, 0, 0));
    // The own box is relative to the entity: it is read back unchanged although the entity stands
    // at x = 10. It is set before there is a node, so the model set later has to pick it up.
    e->setBoundingBox(CVector3(-1, -1, -1), CVector3(1, 2, 1));
    EXPECT_EQ(e->getBoundingBox(), CBox(-1, -1, -1, 1, 2, 1));
    CGroup* node = solidGroup(u"Box", 0.5f);
    e->setStaticModel(node);
    // The own box goes onto the node with box picking.
    EXPECT_EQ(node->getGroupBox(), CBox(-1, -1, -1, 1, 2, 1));
    EXPECT_NE(node->getGroupFlags() & CGroup::kGroupBoxPicking, 0);
    e->resetBoundingBox();
    EXPECT_EQ(node->getGroupFlags() & CGroup::kGroupBoxPicking, 0);
    // Without own box: the node's world box less the position.
    const CBox box = e->getBoundingBox();
    EXPECT_NEAR(box.m_min.x, -0.5f, 1e-4f);
    EXPECT_NEAR(box.m_max.y, 0.5f, 1e-4f);
}

TEST_F(LocalEntityTest, AChildFollowsItsParentAsItsChildTypeSays)
{
    LocalEntity* parent = entity();
    parent->setStaticModel(group(u"Parent"));
    LocalEntity* follower = entity();
    LocalEntity* turner = entity(CVector3(3, 0, 0));
    NetChildType full;
    full.subPosition = CVector3(0, 1, 0);
    NetChildType turnOnly;
    // Just the position is switched off; the rotation is still taken from the parent. The first
    // child type keeps its defaults apart from the offset, so that child follows in position.
    turnOnly.applyPosition = false;
    parent->addChild(follower, full);
    parent->addChild(turner, turnOnly);
    EXPECT_EQ(follower->getParent(), parent);
    EXPECT_EQ(parent->getChildren().size(), 2u);

    parent->setPosition(CVector3(10, 0, 0));
    // The parent's (10, 0, 0) plus the offset (0, 1, 0). The other child keeps the place it was
    // given, even though its parent moved.
    EXPECT_EQ(follower->getPosition(), CVector3(10, 1, 0));
    EXPECT_EQ(turner->getPosition(), CVector3(3, 0, 0));
    parent->setRotation(euler(0, 90, 0));
    EXPECT_EQ(turner->getPosition(), CVector3(3, 0, 0));
    const NetRotation turned = turner->getRotation();
    EXPECT_TRUE(turned.flag);
    // With the flag set the values are those of a quaternion. A turn of 90 degrees about y has
    // sin(45°), about 0.7071, as its y part. The absolute value is taken because a quaternion and
    // its negative mean the same turn.
    EXPECT_NEAR(std::fabs(turned.angles.y), std::sqrt(0.5f), 1e-4f);
    // setChildPosition on an entity without parent only stores the value.
    LocalEntity* loose = entity(CVector3(7, 7, 7));
    loose->setChildPosition(CVector3(1, 1, 1));
    EXPECT_EQ(loose->getPosition(), CVector3(7, 7, 7));
    EXPECT_EQ(loose->getChildType().subPosition, CVector3(1, 1, 1));
    // removeChild of a non-child only clears that entity's parent.
    parent->removeChild(loose);
    EXPECT_EQ(parent->getChildren().size(), 2u);

    // A destroyed child leaves the set; a destroyed parent leaves its
    // children alive, in place and without parent.
    turner->Destroy();
    EXPECT_EQ(parent->getChildren().size(), 1u);
    const CVector3 before = follower->getPosition();
    // The position is read before this call, because afterwards the test must show that the child
    // was not moved by losing its parent.
    parent->Destroy();
    EXPECT_EQ(follower->getParent(), nullptr);
    EXPECT_EQ(follower->getPosition(), before);
    // Four entities were made and two destroyed, so the follower and the loose one remain.
    EXPECT_EQ(manager->getEntityCount(), 2);
}

TEST_F(LocalEntityTest, EnumGroupsByNameVisitsDirectChildrenUntilTheFirstFalse)
{
    LocalEntity* e = entity();
    CGroup* node = group(u"Model");
    // The odd name between the lights shows that a child that doesn't match is skipped and does
    // not end the walk.
    for (const char16_t* name : {u"light", u"door", u"light", u"light"})
        group(name, node);
    group(u"light", node->findChild(u"door", false));  // a grandchild: not visited
    e->setStaticModel(node);
    NamesEnumerator all(100);
    e->enumGroupsByName(CQelString(u"light"), &all);
    EXPECT_EQ(all.seen, 3);
    NamesEnumerator stop(2);
    e->enumGroupsByName(CQelString(u"light"), &stop);
    EXPECT_EQ(stop.seen, 2);
    NamesEnumerator none(100);
    e->enumGroupsByName(CQelString(), &none);
    // The capital letter is enough to find nothing, so names are compared with regard to case.
    e->enumGroupsByName(CQelString(u"Light"), &none);
    EXPECT_EQ(none.seen, 0);
}

TEST_F(LocalEntityTest, DestroyTellsListenersJointsLightsAndMarkers)
{
    LocalEntity* e = entity(CVector3(1, 0, 0));
    e->setStaticModel(group(u"Lamp"));
    RecordingListener listener;
    RecordingAttachment light;
    RecordingAttachment marker;
    e->addDestroyListener(&listener);
    e->addLight(&light);
    e->addMarker(&marker);
    // The counted pointer keeps the joint alive past the entity's end, so its state can still be
    // read after Destroy.
    qel_refptr<LocalJoint> joint(static_cast<LocalJoint*>(manager->createJoint()));
    joint->setEntity1(e);
    joint->ensurePhysicsJoint();
    e->setPosition(CVector3(2, 0, 0));
    // One move in total: being added to the entity does not itself count as a move.
    EXPECT_EQ(light.moves, 1);
    EXPECT_EQ(marker.moves, 1);
    e->Destroy();
    // Just the addresses are compared from here on. The entity has been destroyed, so nothing may
    // be read through e.
    EXPECT_EQ(listener.destroyed, e);
    EXPECT_EQ(light.gone, e);
    EXPECT_EQ(marker.gone, e);
    EXPECT_EQ(joint->getEntity1(), nullptr);
    EXPECT_TRUE(joint->isDirty());
    EXPECT_EQ(manager->getEntityCount(), 0);
}

TEST_F(LocalEntityTest, TheSensorKindKeepsItsFirstModuleAndAsksBeforeReporting)
{
    LocalEntity* e = entity();
    RecordingSensor first;
    RecordingSensor second;
    e->setSensorMoveType(&first);
    // The second module is dropped without a sign to the caller. Whoever wants another module has
    // to bring the entity to another movement first.
    e->setSensorMoveType(&second);
    auto* sensor = dynamic_cast<LocalEntityMove_Sensor*>(e->getMoveModel());
    ASSERT_NE(sensor, nullptr);
    EXPECT_EQ(sensor->getSensor(), &first);
    EXPECT_TRUE(sensor->isSensor());
    EXPECT_EQ(sensor->getCollisionGroup(), COLLIDE_CLASS_TRIGGER);
    LocalEntity* visitor = entity();
    sensor->sensorEnter(visitor);
    sensor->sensorExit(visitor);
    // From now on the module refuses the visitor. Both counters must stay at 1, so the question is
    // put before an exit as well as before an enter.
    first.want = false;
    sensor->sensorEnter(visitor);
    sensor->sensorExit(visitor);
    EXPECT_EQ(first.enters, 1);
    EXPECT_EQ(first.exits, 1);
    // The sensor body lets others pass and only reports.
    e->setStaticModel(solidGroup(u"Trigger", 1.0f));
    CQelPHBody* body = e->getMoveModel()->LocalEntityMove::getBody();
    ASSERT_NE(body, nullptr);
    // The whole flag word is compared here, so any further flag on a sensor body would fail this
    // line.
    EXPECT_EQ(body->getFlags(), QELPH_BODY_STATIC | QELPH_BODY_SENSOR);
    // Water keeps its model when asked again.
    e->setWaterMoveType(2.0f);
    LocalEntityMove* water = e->getMoveModel();
    e->setWaterMoveType(3.0f);
    EXPECT_EQ(e->getMoveModel(), water);
    // The water kind reports 13, but setMoveType(13) gives the empty kind that reports 14. The
    // reported code therefore can't be fed back to make another water entity.
    EXPECT_EQ(e->getMoveType(), 13);
}

TEST_F(LocalEntityTest, PositionDataAndCallbacks)
{
    LocalEntity* e = entity();
    NetPositionData data;
    data.position = CVector3(1, 2, 3);
    data.rotation = euler(0, 45, 0);
    e->setPositionData(data);
    const NetPositionData back = e->getPositionData();
    EXPECT_EQ(back.position, CVector3(1, 2, 3));
    // The angles come back in degrees, just as they were set. No parent has written this rotation.
    EXPECT_EQ(back.rotation.angles, CVector3(0, 45, 0));
    qel_refptr<NetEntityCallback> callback(new NetEntityCallback());
    e->setMessageCallback(callback.get());
    EXPECT_EQ(e->getMessageCallback(), callback.get());
    e->setMessageCallback(nullptr);
    EXPECT_EQ(e->getMessageCallback(), nullptr);
}

} // namespace
